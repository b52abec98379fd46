/*
 * Shows one maintenance request to the landlord, picked by the id of the route. The record itself
 * stays with the controller: the page asks for a load, listens for changes of the selected record,
 * and rebuilds its whole content from it whenever the tracker says so or the width crosses into
 * another size class. Editing, deleting and going back run as detached coroutines started from the
 * scaffold's signals. The last two end by returning to the list, and what they need after a wait
 * is held in locals, not read from the page.
 */
#include "portal_maintenance/screens/landlord_maintenance_details_screen.h"

#include "foundation/async.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/formatting/string_format.h"
#include "foundation/list/followed_detail.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "portal_maintenance/controllers/landlord_maintenance_controller.h"
#include "portal_maintenance/screens/landlord_maintenance_dialogs.h"
#include "portal_maintenance/screens/landlord_maintenance_screen.h"
#include "portal_maintenance/screens/maintenance_documents_card.h"
#include "portal_maintenance/screens/portal_chips.h"
#include "ui/dialogs/busy_confirm_dialog.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/scroll_content.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QString kDetailsTag = QStringLiteral("LandlordMaintenanceDetailsScreen");

// Back to the list this page was opened from: opening that location anew would
// drop it from the history, and with it the controller with the landlord's search and filters.
void showList()
{
    RouterDelegate::goBackTo(QStringLiteral("/landlord/maintenance"));
}

// Lets a helper hand back both the card, which the caller puts into the page, and the inner layout
// that is filled with rows. The layout belongs to the card, so it must not be used once the card
// is deleted.
struct CardParts {
    Card* card;
    QVBoxLayout* rows;
};

// The rows get a layout of their own below the title, so they stand 8 apart while the title keeps
// its distance of 10. The fill is picked when the card is made; a theme change shows only once the
// card is built again.
CardParts detailCard(const QString& title, const QString& name, const LandlordMaintenanceDetailsScreen::Sizes& s)
{
    QVBoxLayout* column = nullptr;
    Card* card = UiKit::card(&column, 20);
    card->setObjectName(name);
    card->setRadius(16);
    card->setFill(ThemeController::currentIsDark() ? QColor(0x1E1E1E) : QColor(Qt::white));
    column->setSpacing(10);
    column->addWidget(PlainLabel::make(title, s.cardTitle, QFont::DemiBold, ThemeController::current().textPrimary, QStringLiteral("cardTitle")));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    column->addLayout(rows);
    return {card, rows};
}

// Side by side, the label's fixed width of 140 lines the values up across rows; otherwise the
// label stands above its value and the value is set bolder. The value's accessible name is the
// label, so it can be told apart though all values share one object name.
void infoRow(QVBoxLayout* rows, const QString& label, const QString& value, const LandlordMaintenanceDetailsScreen::Sizes& s)
{
    auto* l = PlainLabel::make(label, s.label, QFont::Normal, Material::grey600, QStringLiteral("infoLabel"));
    auto* v = PlainLabel::make(value, s.value, s.sideBySide ? QFont::DemiBold : QFont::Bold, ThemeController::current().textPrimary,
                               QStringLiteral("infoValue"));
    v->setAccessibleName(label);
    v->setWordWrap(true);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (s.sideBySide) {
        auto* line = new QHBoxLayout;
        l->setFixedWidth(140);
        line->addWidget(l, 0, Qt::AlignTop);
        line->addWidget(v, 1);
        rows->addLayout(line);
    } else {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(3);
        stack->addWidget(l);
        stack->addWidget(v);
        rows->addLayout(stack);
    }
}

// Only a missing value drops the row. A string that is present but empty still gets one, with
// nothing beside the label.
void infoRowIf(QVBoxLayout* rows, const QString& label, const std::optional<QString>& value, const LandlordMaintenanceDetailsScreen::Sizes& s)
{
    if (value)
        infoRow(rows, label, *value, s);
}

// A missing date stays missing instead of becoming a text, so that infoRowIf can leave out its
// row.
std::optional<QString> dateIf(const std::optional<QDateTime>& at)
{
    return at ? std::optional<QString>(DateUtils::shownDay(at)) : std::nullopt;
}

// Works as dateIf does, with the list page's money format. An amount of zero is a value and gets
// its row.
std::optional<QString> moneyIf(const std::optional<Money>& amount)
{
    return amount ? std::optional<QString>(LandlordMaintenanceScreen::money(*amount)) : std::nullopt;
}

QWidget* textCard(const QString& title, const QString& name, const QString& text, const LandlordMaintenanceDetailsScreen::Sizes& s)
{
    CardParts parts = detailCard(title, name, s);
    auto* body = PlainLabel::make(text, s.body, QFont::Normal, ThemeController::current().textPrimary, QStringLiteral("cardText"));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    parts.rows->addWidget(body);
    return parts.card;
}

} // namespace

// The wide test comes first and the very small one second; any width that passes neither is
// Regular.
LandlordMaintenanceDetailsScreen::SizeClass LandlordMaintenanceDetailsScreen::sizeClassFor(int w)
{
    if (Responsive::isWideWidth(w))
        return SizeClass::Desktop;
    return Responsive::isVerySmallWidth(w) ? SizeClass::Compact : SizeClass::Regular;
}

// The values are matched to the fields of Sizes by position, so a reordered or inserted field
// there needs all three sets changed here. Only the desktop set turns on the side-by-side rows.
LandlordMaintenanceDetailsScreen::Sizes LandlordMaintenanceDetailsScreen::sizesFor(int w)
{
    switch (sizeClassFor(w)) {
    case SizeClass::Desktop:
        return {24, 14, 16, 14, 12, 13, 13, 12, 150, true};
    case SizeClass::Compact:
        return {15, 9, 12.5, 11, 9, 9.5, 10.5, 8.5, 130, false};
    // Regular leaves the switch and gets the set below it, which also gives the function a return
    // value on each path.
    case SizeClass::Regular:
        break;
    }
    return {17, 10, 13.5, 12.5, 10, 10.5, 11.5, 9.5, 130, false};
}

// The parameter has been moved from by the time the detail state is made, which is why that reads
// _id. Members are initialised in the order the class declares them, so _id has to be declared
// before _detail.
LandlordMaintenanceDetailsScreen::LandlordMaintenanceDetailsScreen(QString maintenanceId, QWidget* parent)
    : QWidget(parent), _id(std::move(maintenanceId)), _detail(new DetailState(_id, DetailState::integerIds(), this))
{
    setObjectName(QStringLiteral("LandlordMaintenanceDetailsScreen"));
    Registry::instance().lazyPut<LandlordMaintenanceController>();
    _controller = &Registry::instance().find<LandlordMaintenanceController>();
    // The controller's load of another route never holds this page back.
    _follow = new FollowedDetail(_detail, [this] { return _controller->selectedMaintenanceFor(_id).has_value(); },
                                 [this] { return _controller->isLoadingDetails() && _controller->details()->routeId() == _id; }, this);
    DetailPageScaffold::Options o;
    o.title = QStringLiteral("Maintenance Details");
    o.notFoundText = QStringLiteral("Maintenance request not found");
    o.notFoundIcon = QStringLiteral("tool");
    o.hideSingleTab = true;
    o.errorsReportedElsewhere = true;
    _scaffold = new DetailPageScaffold(o, _detail);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->addWidget(_scaffold);
    // An empty widget holds the place until the first record arrives; rebuild then swaps in the
    // real content.
    _scroll = UiKit::transparentScroll(new QWidget);
    _scroll->setObjectName(QStringLiteral("detailsScroll"));
    _scaffold->addTab(QStringLiteral("Details"), _scroll);
    _scaffold->addAction(QStringLiteral("edit"), QStringLiteral("Edit"));
    _scaffold->addAction(QStringLiteral("delete"), QStringLiteral("Delete"), Material::red);
    // The keys are those given to addAction above and must stay the same in both places; any other
    // key does nothing. A slot cannot await, so both operations are started detached.
    connect(_scaffold, &DetailPageScaffold::actionRequested, this, [this](const QString& key) {
        if (key == QLatin1String("edit"))
            fireAndForget(openEdit(), kDetailsTag);
        else if (key == QLatin1String("delete"))
            fireAndForget(confirmDelete(), kDetailsTag);
    });
    connect(_scaffold, &DetailPageScaffold::backRequested, this, [this] { fireAndForget(goBack(), kDetailsTag); });
    // Connected before the load is started below, so that a change made while the load is being
    // started is not missed.
    connect(_controller, &LandlordMaintenanceController::selectedMaintenanceChanged, this, [this] {
        if (_follow->track())
            rebuild();
    });
    WidthFollower* width = followWidth(this, [this] { followSize(); });
    // The compact sizes start under 375 px, inside the mobile class: every resize checks.
    connect(width, &WidthFollower::resized, this, &LandlordMaintenanceDetailsScreen::followSize);
    // Loaded at once, not after the first frame: the page opens on its spinner.
    fireAndForget(_controller->fetchMaintenanceDetails(_id), kDetailsTag);
    // Asked once by hand, because a state that was there before the connection was made sends no
    // signal.
    if (_follow->track())
        rebuild();
}

// Reads the text from the scaffold's own label, so it tells what is on screen and not what was
// last set. It relies on that label being named "detailTitle" and gives an empty string if none is
// found.
QString LandlordMaintenanceDetailsScreen::titleText() const
{
    const auto* title = _scaffold->findChild<PlainLabel*>(QStringLiteral("detailTitle"));
    return title ? title->text() : QString();
}

// Runs on every resize but rebuilds only when the size class differs from the one last built.
// _size is written by build alone, so while no record is there a differing class merely sets the
// title again.
void LandlordMaintenanceDetailsScreen::followSize()
{
    if (sizeClassFor(Responsive::screenWidth(this)) != _size)
        rebuild();
}

// Fetches the record anew each time, so a record of another route is never drawn here. Without a
// record the title falls back to the general one and the rest of the page is left as it is.
void LandlordMaintenanceDetailsScreen::rebuild()
{
    const std::optional<Maintenance> m = _controller->selectedMaintenanceFor(_id);
    _scaffold->setTitle(m && m->title ? *m->title : QStringLiteral("Maintenance Details"));
    if (!m)
        return;
    // Decided anew for each record, since an update of the request can change whether it may be
    // deleted.
    _scaffold->setActionShown(QStringLiteral("delete"), LandlordMaintenanceController::mayDelete(*m));
    // Makes the content follow the viewport's width; the wrapped labels then break their lines
    // instead of running out to the side.
    _scroll->setWidgetResizable(true);
    ScrollContent::replace(_scroll, build(*m));
}

QWidget* LandlordMaintenanceDetailsScreen::build(const Maintenance& m)
{
    const int width = Responsive::screenWidth(this);
    // Noted here so that followSize compares against the class these widgets were really built
    // for. The width is read once, so the class and the sizes cannot disagree.
    _size = sizeClassFor(width);
    const Sizes s = sizesFor(width);
    const AppTheme theme = ThemeController::current();
    auto* page = new QWidget;
    page->setObjectName(s.sideBySide ? QStringLiteral("desktopLayout") : QStringLiteral("narrowLayout"));
    auto* column = new QVBoxLayout(page);
    column->setSpacing(16);

    // Header: the title, the property, the status chip; the priority and request-type chips below.
    QVBoxLayout* head = nullptr;
    Card* header = UiKit::card(&head, 20);
    header->setObjectName(QStringLiteral("maintenanceHeader"));
    header->setRadius(16);
    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = PlainLabel::make(m.title.value_or(QStringLiteral("N/A")), s.title, QFont::Bold, theme.textPrimary,
                                   QStringLiteral("headerTitle"));
    title->setWordWrap(true);
    titles->addWidget(title);
    if (m.propertyName) {
        auto* place = new QHBoxLayout;
        // The icon is 2 px larger than the text beside it, and the cast drops any fraction: a text
        // size of 12.5 would give 14.
        place->addWidget(UiKit::iconLabel(QStringLiteral("map-pin"), QStringLiteral("map-pin"), Material::grey600, int(s.property + 2)));
        auto* name = PlainLabel::make(*m.propertyName, s.property, QFont::Normal, Material::grey600, QStringLiteral("headerProperty"));
        name->setWordWrap(true);
        place->addWidget(name, 1);
        titles->addLayout(place);
    }
    top->addLayout(titles, 1);
    top->addWidget(PortalChips::chip(PortalChips::statusText(m.status), PortalChips::statusShades(m.status), QStringLiteral("statusChip"),
                                     s.chip),
                   0, Qt::AlignTop);
    head->addLayout(top);
    // The source wins and the requester is used only when there is no source at all; a source that
    // is present but empty still wins. The same choice feeds the chip here and the "Request Type"
    // row below.
    const std::optional<QString> requestType = m.requestSource ? m.requestSource : m.requestedBy;
    // Without this check a request with neither value would get an empty strip, and the header's
    // spacing with it.
    if (m.priority || requestType) {
        auto* chips = new QWidget;
        auto* flow = new FlowLayout(chips, 12, 10);
        if (m.priority)
            flow->addWidget(PortalChips::chip(PortalChips::priorityText(m.priority), PortalChips::priorityShades(m.priority),
                                              QStringLiteral("priorityChip"), s.chip));
        if (requestType)
            flow->addWidget(PortalChips::chip(valueInWords(*requestType), PortalChips::greyShades(), QStringLiteral("requestTypeChip"), s.chip));
        head->addWidget(chips);
    }
    column->addWidget(header);
    // Comes on top of the column's spacing of 16, setting the header further apart than the cards
    // are from each other.
    column->addSpacing(8);

    CardParts basic = detailCard(QStringLiteral("Basic Information"), QStringLiteral("basicInfoCard"), s);
    // The id row is always shown, with "N/A" for a missing id; the other rows of this card vanish
    // when their value is missing.
    infoRow(basic.rows, QStringLiteral("Request ID"), m.id ? QString::number(*m.id) : QStringLiteral("N/A"), s);
    infoRowIf(basic.rows, QStringLiteral("Request Type"), requestType ? std::optional(valueInWords(*requestType)) : std::nullopt, s);
    infoRowIf(basic.rows, QStringLiteral("Property"), m.propertyName, s);
    infoRowIf(basic.rows, QStringLiteral("Unit"), m.unitLabel, s);
    infoRowIf(basic.rows, QStringLiteral("Tenant"), m.tenantName, s);
    infoRowIf(basic.rows, QStringLiteral("Vendor"), m.vendorName, s);
    infoRowIf(basic.rows, QStringLiteral("Requested Date"), dateIf(m.requestedAt), s);
    infoRowIf(basic.rows, QStringLiteral("Scheduled Date"), dateIf(m.scheduledAt), s);
    infoRowIf(basic.rows, QStringLiteral("Completed Date"), dateIf(m.completedAt), s);
    column->addWidget(basic.card);

    CardParts status = detailCard(QStringLiteral("Status Information"), QStringLiteral("statusInfoCard"), s);
    // Status and priority keep their rows even without a value, which then goes through the same
    // wording function as "N/A".
    infoRow(status.rows, QStringLiteral("Status"), valueInWords(m.status.value_or(QStringLiteral("N/A"))), s);
    infoRow(status.rows, QStringLiteral("Priority"), valueInWords(m.priority.value_or(QStringLiteral("N/A"))), s);
    infoRowIf(status.rows, QStringLiteral("Created At"), dateIf(m.createdAt), s);
    infoRowIf(status.rows, QStringLiteral("Last Updated"), dateIf(m.updatedAt), s);
    column->addWidget(status.card);

    CardParts cost = detailCard(QStringLiteral("Cost Information"), QStringLiteral("costInfoCard"), s);
    infoRowIf(cost.rows, QStringLiteral("Estimated Cost"), moneyIf(m.costEstimate), s);
    infoRowIf(cost.rows, QStringLiteral("Actual Cost"), moneyIf(m.actualCost), s);
    // Keeps the card from standing empty. An estimate alone gives one row and no "Not specified",
    // and a cost of zero counts as given.
    if (!m.costEstimate && !m.actualCost)
        infoRow(cost.rows, QStringLiteral("Cost"), QStringLiteral("Not specified"), s);
    column->addWidget(cost.card);

    CardParts attachments = detailCard(QStringLiteral("Attachments"), QStringLiteral("attachmentsCard"), s);
    MaintenanceDocumentsCard::Options docs;
    docs.thumbnail = s.thumbnail;
    docs.bodyPixels = s.body;
    docs.metaPixels = s.meta;
    // A missing document list is passed on as an empty one, so the attachments card is part of the
    // page in either case.
    attachments.rows->addWidget(new MaintenanceDocumentsCard(m.documents.value_or(QList<QJsonObject>()), docs));
    column->addWidget(attachments.card);

    // Here an empty text counts as missing, unlike in infoRowIf: a card with only a heading would
    // tell nothing.
    if (m.description && !m.description->isEmpty())
        column->addWidget(textCard(QStringLiteral("Description"), QStringLiteral("descriptionCard"), *m.description, s));
    if (m.notes && !m.notes->isEmpty())
        column->addWidget(textCard(QStringLiteral("Notes"), QStringLiteral("notesCard"), *m.notes, s));
    // Takes up the height left over on a tall window, so the cards stay together at the top
    // instead of being spread apart.
    column->addStretch(1);
    return page;
}

QCoro::Task<void> LandlordMaintenanceDetailsScreen::goBack()
{
    // A second press while the list reloads does nothing.
    if (_leaving)
        co_return;
    // Not reset here, as this path ends by leaving the page.
    _leaving = true;
    // Held as a local because the page may be destroyed during the reload; after the await nothing
    // of the page or the controller is read.
    QPointer<LandlordMaintenanceController> c(_controller);
    if (c)
        co_await c->refreshMaintenance();
    showList();
}

QCoro::Task<void> LandlordMaintenanceDetailsScreen::openEdit()
{
    // The optional is dereferenced below, which needs a record, so the request to edit is dropped
    // while the page shows none.
    if (!_follow->shows())
        co_return;
    co_await landlord::EditMaintenanceRequestDialog::open(this, *_controller->selectedMaintenanceFor(_id), true);
}

QCoro::Task<void> LandlordMaintenanceDetailsScreen::confirmDelete()
{
    if (!_follow->shows())
        co_return;
    // Copied out before the question is asked: the controller's selected record can change while
    // the dialog is open, and the deletion has to go to the request that was confirmed.
    const QString id = QString::number(*_controller->selectedMaintenanceFor(_id)->id);
    QPointer<LandlordMaintenanceController> c(_controller);
    BusyConfirm::Options o;
    o.title = QStringLiteral("Delete Maintenance Request");
    o.message = QStringLiteral("Are you sure you want to delete this maintenance request? This action cannot be undone.");
    o.confirmText = QStringLiteral("Delete");
    o.cancelText = QStringLiteral("Cancel");
    o.confirmColour = Material::red;
    o.objectName = QStringLiteral("deleteMaintenanceConfirm");
    // "Delete" spins while the deletion runs; the controller reports its outcome.
    std::function<QCoro::Task<bool>()> action = [c, id]() -> QCoro::Task<bool> {
        // A lambda's captures live in the lambda object and not in its coroutine's frame. The
        // named local keeps them alive for as long as this function awaits the dialog.
        if (c)
            co_await c->deleteMaintenanceRequest(id);
        // The deletion's own result is not passed on, so the action ends as true even when the
        // controller is gone and nothing was sent.
        co_return true;
    };
    // Only an empty answer keeps the landlord on this page; the bool inside is not looked at.
    const std::optional<bool> answer = co_await BusyConfirm::ask(this, o, action);
    if (!answer)
        co_return;
    // The list opens whatever the deletion answered.
    showList();
}
