/*
 * Shows one vendor: a profile made of cards above the list of the vendor's jobs, plus a drawer of
 * actions. The id given at construction drives two separate loads in the controller, whose change
 * signals bring the data back: rebuild() replaces the whole profile, while syncJobs() refills one
 * lasting model shared by the job table and the job cards. The controller's state is not this
 * page's own, so both check first that it belongs to the page's id. Job and drawer actions run as
 * coroutines that test a QPointer to the page after an await before they touch it again.
 */
#include "maintenance/screens/maintenance_vendor_detail_screen.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/http/api_path.h"
#include "foundation/i18n/translations.h"
#include "foundation/list/detail_state.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/maintenance_assignment_dialogs.h"
#include "maintenance/screens/vendor_form_dialog.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/actions_drawer.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/rating_stars.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kVendorPageTag = QStringLiteral("MaintenanceVendorDetailScreen");

QString vendorOrNA(const std::optional<QString>& v) { return v && !v->isEmpty() ? *v : QStringLiteral("N/A"); }

// Job values such as in_progress double as translation keys.
QString jobChipText(const QString& value) { return trKey(value); }

// The name serves twice, as object name and as the #id selector of the style sheet. The selector
// keeps the tinted background off the labels inside, so each tile needs a name that is valid
// there.
QWidget* vendorTile(const QString& icon, const QString& value, const QString& label, const QColor& colour, const QString& name)
{
    auto* tile = new QWidget();
    tile->setObjectName(name);
    // A plain QWidget does not paint a style sheet background without this attribute.
    tile->setAttribute(Qt::WA_StyledBackground);
    QColor soft = colour;
    soft.setAlphaF(0.1);
    tile->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 12px; }").arg(name, UiKit::css(soft)));
    auto* col = new QVBoxLayout(tile);
    col->setContentsMargins(14, 10, 14, 10);
    col->addWidget(UiKit::iconLabel(icon, QStringLiteral("circle-check"), colour, 20));
    col->addWidget(PlainLabel::make(value, 20, 800, colour, QStringLiteral("tileValue")));
    col->addWidget(PlainLabel::make(label, 11, 500, Material::grey600, QStringLiteral("tileLabel")));
    return tile;
}

// Hands back the card's inner column through rows, with the heading already in it, so the caller
// appends beneath. The card has no parent yet; it gets one when the caller adds it to a widget's
// layout.
QWidget* vendorCard(const QString& title, const QString& icon, QVBoxLayout** rows)
{
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 16);
    auto* head = new QHBoxLayout();
    head->addWidget(UiKit::iconLabel(icon, QStringLiteral("info-circle"), ThemeController::current().primary, 20));
    head->addWidget(PlainLabel::make(title, 15, 700, ThemeController::current().textPrimary, QStringLiteral("cardTitle")), 1);
    col->addLayout(head);
    *rows = col;
    return card;
}

// The service names double as translation keys. An empty list gives an empty box, so callers check
// for that first.
QWidget* tradeChips(const QStringList& services)
{
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("tradeChips"));
    auto* flow = new FlowLayout(box, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& s : services) {
        auto* chip = PlainLabel::make(trKey(s), 12, 600, Material::blue, QStringLiteral("tradeChip"));
        chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; padding: 3px 10px;")
                                .arg(UiKit::css(Material::withOpacity(Material::blue, 0.1))));
        flow->addWidget(chip);
    }
    return box;
}

// Prefers the total and falls back to the other count: 12 and 5 give 12, no total and 5 give 5,
// neither gives 0. A total of 0 is a value too and wins over the count.
qint64 completedForTile(const MaintenanceVendor& v)
{
    return v.completedJobsTotal ? *v.completedJobsTotal : v.completedJobs.value_or(0);
}

} // namespace

// ---- texts ----

namespace VendorDetailText {

// Takes the first letter of at most two words, split at runs of whitespace: "north side plumbing"
// gives NS, "plumbing" gives P, and a missing or blank name gives V.
QString initials(const std::optional<QString>& name)
{
    const QStringList words = name.value_or(QString()).trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("V");
    QString out;
    // The type of std::min is spelled out because size() is a qsizetype and the literal 2 an int,
    // from which the template could not deduce one type.
    for (int i = 0; i < std::min<qsizetype>(2, words.size()); ++i)
        out += words[i].left(1).toUpper();
    return out;
}

// A missing amount is formatted as a default Money, so the row shows a figure here, where
// jobCost() would say N/A.
QString earnings(const std::optional<Money>& amount)
{
    return amount.value_or(Money()).shownWhole();
}

// The actual cost wins as soon as it is present, even when it is zero. An estimate carries the
// prefix "Est: " so that it is not taken for a final cost.
QString jobCost(const MaintenanceListItem& job)
{
    if (job.actualCost)
        return job.actualCost->shown();
    if (job.costEstimate)
        return QStringLiteral("Est: ") + job.costEstimate->shown();
    return QStringLiteral("N/A");
}

// A date can be present and still invalid, so both cases are tested before formatting.
QString longDate(const std::optional<QDateTime>& at)
{
    if (!at || !at->isValid())
        return QStringLiteral("N/A");
    return DateUtils::shownDay(at);
}

// Parts are collected and then joined, so a missing one leaves no stray bullet: a vendor with no
// services and no contact but with emergency support reads "Vendor • Emergency support". Of
// several services only the first is named.
QString heroSubtitle(const MaintenanceVendor& v)
{
    QStringList parts;
    parts << (v.services && !v.services->isEmpty() ? trKey(v.services->first()) : QStringLiteral("Vendor"));
    if (v.contactName && !v.contactName->isEmpty())
        parts << *v.contactName;
    if (v.supportsEmergencyJobs)
        parts << QStringLiteral("Emergency support");
    return parts.join(QStringLiteral(" \u2022 "));
}

// handleJobAction() branches on these keys, so change both together. A completed job without a
// rating gets view, rate and reassign; a pending one gets view, finish and reassign; a cancelled
// one gets view and reassign.
QList<RowAction> jobActions(const MaintenanceListItem& job)
{
    // Compared in lower case, as the chips are, so a "Completed" job can still be rated.
    const QString status = job.status.value_or(QString()).toLower();
    QList<RowAction> out{{QStringLiteral("view"), trKey(QStringLiteral("view_details"))}};
    const bool finished = status == QLatin1String("completed") || status == QLatin1String("closed");
    // A rating of 0 counts as not rated yet.
    if (finished && (!job.rating || *job.rating == 0))
        out.append({QStringLiteral("rate"), trKey(QStringLiteral("rate_this_job")), Material::amber});
    if (status == QLatin1String("in_progress") || status == QLatin1String("pending"))
        out.append({QStringLiteral("finish"), trKey(QStringLiteral("mark_as_finished")), Material::green});
    out.append({QStringLiteral("reassign"), trKey(QStringLiteral("reassign_vendor"))});
    return out;
}

// Used for the badge in the bar and the one in the hero card, so the two agree. A missing or
// unknown status is grey.
QColor statusBadgeColor(const std::optional<QString>& status)
{
    const QString s = status.value_or(QString()).toLower();
    if (s == QLatin1String("active"))
        return Material::green;
    if (s == QLatin1String("inactive"))
        return Material::orange;
    if (s == QLatin1String("blacklisted"))
        return Material::red600;
    return Material::grey600;
}

// An unknown requester is grey; a missing one never gets here as such, because jobColumns() passes
// "agent" for it.
QColor requesterColor(const QString& requestedBy)
{
    const QString s = requestedBy.toLower();
    if (s == QLatin1String("tenant"))
        return Material::purple;
    if (s == QLatin1String("landlord"))
        return Material::teal;
    if (s == QLatin1String("agent"))
        return Material::blue;
    return Material::grey600;
}

// Grey covers "low" as well as any value not listed.
QColor jobPriorityColor(const QString& priority)
{
    const QString s = priority.toLower();
    if (s == QLatin1String("urgent"))
        return Material::red600;
    if (s == QLatin1String("high"))
        return Material::orange;
    if (s == QLatin1String("medium"))
        return Material::blue;
    return Material::grey600;
}

// The fallback is orange, not grey as in the other colour helpers, so "pending" and an unknown
// status look the same.
QColor jobStatusColor(const QString& status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("completed") || s == QLatin1String("closed"))
        return Material::green;
    if (s == QLatin1String("in_progress"))
        return Material::blue;
    if (s == QLatin1String("cancelled"))
        return Material::red600;
    return Material::orange;
}

} // namespace VendorDetailText

// ---- page ----

QList<VendorJobsModel::Column> MaintenanceVendorDetailScreen::jobColumns()
{
    using Col = VendorJobsModel::Column;
    Col title{.headerKey = QStringLiteral("title"), .weight = QFont::DemiBold};
    title.text = [](const MaintenanceListItem& j) { return vendorOrNA(j.title); };
    Col property{.headerKey = QStringLiteral("property")};
    property.text = [](const MaintenanceListItem& j) { return vendorOrNA(j.propertyName); };
    Col requester{.headerKey = QStringLiteral("requested_by"), .badge = true};
    // A missing requester reads as "agent", and the colour lambda below must use the same default
    // or text and tint would disagree. The priority ("medium") and status ("pending") columns
    // follow the same rule.
    requester.text = [](const MaintenanceListItem& j) { return jobChipText(j.requestedBy.value_or(QStringLiteral("agent"))); };
    requester.color = [](const MaintenanceListItem& j) {
        return VendorDetailText::requesterColor(j.requestedBy.value_or(QStringLiteral("agent")));
    };
    requester.onCard = false;
    Col priority{.headerKey = QStringLiteral("priority"), .badge = true};
    priority.text = [](const MaintenanceListItem& j) { return jobChipText(j.priority.value_or(QStringLiteral("medium"))); };
    priority.color = [](const MaintenanceListItem& j) {
        return VendorDetailText::jobPriorityColor(j.priority.value_or(QStringLiteral("medium")));
    };
    Col status{.headerKey = QStringLiteral("status"), .badge = true};
    status.text = [](const MaintenanceListItem& j) { return jobChipText(j.status.value_or(QStringLiteral("pending"))); };
    status.color = [](const MaintenanceListItem& j) {
        return VendorDetailText::jobStatusColor(j.status.value_or(QStringLiteral("pending")));
    };
    Col requested{.headerKey = QStringLiteral("requested_at")};
    requested.text = [](const MaintenanceListItem& j) { return VendorDetailText::longDate(j.requestedAt); };
    Col cost{.headerKey = QStringLiteral("cost")};
    cost.text = [](const MaintenanceListItem& j) { return VendorDetailText::jobCost(j); };
    Col actions = VendorJobsModel::keyedActionsCell(QStringLiteral("actions"));
    // The stars share the cell with the row's actions and appear for a rating above 0, which is
    // also when jobActions() no longer offers "rate".
    actions.decoration = [](const MaintenanceListItem& j) {
        return j.rating && *j.rating > 0 ? QVariant(RatingStars::pixmap(*j.rating, 10)) : QVariant();
    };
    return {title, property, requester, priority, status, requested, cost, actions};
}

// Builds the widgets, connects the signals, fills the page and then starts the loads. rebuild()
// and syncJobs() write to the badge, the profile slot and the job widgets, so these must exist
// before either runs. _detail is initialised from _vendorId, which therefore has to be declared
// before it.
MaintenanceVendorDetailScreen::MaintenanceVendorDetailScreen(QString vendorId, QWidget* parent)
    : QWidget(parent), _c(&Registry::instance().find<MaintenanceController>()), _vendorId(std::move(vendorId)),
      _detail(new DetailState(_vendorId, DetailState::integerIds(), this))
{
    setObjectName(QStringLiteral("MaintenanceVendorDetailScreen"));
    DetailPageScaffold::Options o;
    o.title = trKey(QStringLiteral("vendor_details"));
    o.notFoundText = trKey(QStringLiteral("vendor_not_found"));
    o.notFoundRetry = trKey(QStringLiteral("retry"));
    o.hideSingleTab = true;
    _scaffold = new DetailPageScaffold(o, _detail, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scaffold);
    _badge = PlainLabel::make(QString(), 12, 700, Material::grey600, QStringLiteral("vendorStatusBadge"));
    _scaffold->addBarWidget(_badge);
    _scaffold->setActionsHandler([this] { openActionsDrawer(); }, QStringLiteral("more_actions"));

    // Has to exist before buildJobsSection() below, which sets it as the model of both job views.
    _jobs = new VendorJobsModel(jobColumns(), [](const MaintenanceListItem& j) { return VendorDetailText::jobActions(j); }, this);

    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("vendorProfileScroll"));
    // Makes the page widget follow the viewport's width instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget();
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 16, 20, 24);
    col->setSpacing(16);
    // An empty slot above the jobs that rebuild() fills, so the profile can be swapped without
    // touching the job views.
    _profileBox = new QVBoxLayout();
    _profileBox->setContentsMargins(0, 0, 0, 0);
    col->addLayout(_profileBox);
    col->addWidget(buildJobsSection());
    col->addStretch(1);
    scroll->setWidget(page);
    _scaffold->addTab(trKey(QStringLiteral("vendor_details")), scroll);

    connect(_scaffold, &DetailPageScaffold::backRequested, this,
            [] { RouterDelegate::goBackTo(QStringLiteral("/agent/maintenance/vendors")); });
    // "Retry" reloads the vendor only.
    connect(_scaffold, &DetailPageScaffold::loadRequested, this, [this] { fireAndForget(load(), kVendorPageTag); });
    // The page is refreshed by signals and not by the loads' return values, so a change of the
    // same controller made elsewhere reaches it too.
    connect(_c, &MaintenanceController::selectedVendorChanged, this, &MaintenanceVendorDetailScreen::rebuild);
    connect(_c, &MaintenanceController::vendorJobsChanged, this, &MaintenanceVendorDetailScreen::syncJobs);
    // The row number is checked against the model as it is now, because the rows may have been
    // replaced. A job without an id is ignored, since the actions address the job by it.
    connect(_jobs, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString& key) {
        if (row >= 0 && row < _jobs->rowCount() && _jobs->row(row).id)
            fireAndForget(handleJobAction(*_jobs->row(row).id, key), kVendorPageTag);
    });
    // Acts only when the layout flips between wide and narrow, not on each resize, because
    // rebuild() throws the whole profile away.
    WidthFollower* width = followWidth(this, [this] {
        const bool wide = Responsive::isWide(this);
        if (wide != _wide) {
            _wide = wide;
            rebuild();
            syncJobs();
        }
    });
    // Has to be known before the first rebuild(), which chooses the profile's layout by it.
    _wide = width->isWide();
    rebuild();
    syncJobs();

    // Both loads together; an id that is not a whole number sends nothing and reads as not found.
    if (ApiPath::isIntegerId(_vendorId))
        fireAndForget(_c->fetchVendorJobs(_vendorId), kVendorPageTag);
    fireAndForget(load(), kVendorPageTag);
}

MaintenanceVendorDetailScreen::~MaintenanceVendorDetailScreen() = default;

SlideUpPanel* MaintenanceVendorDetailScreen::actionsDrawer() const { return _drawer; }

// The controller holds one selected vendor, which may be another page's. With 42 as this page's id
// and vendor 7 selected, the result is nullopt, as it is for a vendor without an id or a page id
// that is not an integer. Callers get a copy, so it stays valid across an await.
std::optional<MaintenanceVendor> MaintenanceVendorDetailScreen::shownVendor() const
{
    const auto wanted = ApiPath::strictInteger(_vendorId);
    const auto& v = _c->selectedVendor();
    if (!wanted || !v || v->id != *wanted)
        return std::nullopt;
    return v;
}

QCoro::Task<void> MaintenanceVendorDetailScreen::load()
{
    QPointer<MaintenanceVendorDetailScreen> self(this);
    // begin() can decline, and then nothing is fetched. The ticket it gives is handed back with
    // the outcome, so DetailState knows which load is being answered.
    const std::optional<DetailState::Load> started = _detail->begin();
    if (!started)
        co_return;
    const DetailState::Load ticket = *started;
    co_await _c->fetchVendorDetails(_vendorId);
    if (!self)
        co_return;
    // The outcome is judged by whether the controller now holds this page's vendor, not by a
    // result of the fetch itself.
    if (shownVendor())
        _detail->show(ticket, _vendorId);
    else
        _detail->showNotFound(ticket);
    // Runs even if selectedVendorChanged has rebuilt the page already, so the widgets match the
    // outcome however the fetch ended.
    rebuild();
}

void MaintenanceVendorDetailScreen::rebuild()
{
    const std::optional<MaintenanceVendor> v = shownVendor();
    // A named vendor gives its name, an unnamed one "Details", and no vendor the general heading.
    _scaffold->setTitle(v ? (v->name && !v->name->isEmpty() ? *v->name : QStringLiteral("Details"))
                          : trKey(QStringLiteral("vendor_details")));
    if (v) {
        const QColor c = VendorDetailText::statusBadgeColor(v->status);
        _badge->setText(v->status ? trKey(*v->status) : QStringLiteral("N/A"));
        // %1 occurs twice, for text and border, and the one arg() call fills both; %2 is the same
        // colour at an opacity of 0.12.
        _badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %1; border-radius: 10px; padding: 2px 10px;")
                                  .arg(UiKit::css(c), UiKit::css(Material::withOpacity(c, 0.12))));
    }
    if (_profile) {
        // deleteLater() puts the deletion off until control is back in the event loop, so a
        // rebuild started from inside the old profile does not pull it away under running code.
        // The pointer is cleared at once, so the next rebuild cannot reach the dying widget.
        _profile->deleteLater();
        _profile = nullptr;
    }
    if (v) {
        _profile = buildProfile(*v);
        _profileBox->addWidget(_profile);
    }
}

QWidget* MaintenanceVendorDetailScreen::buildHero(const MaintenanceVendor& v)
{
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 20);
    card->setObjectName(QStringLiteral("vendorHero"));
    // The avatar is 64 px wide on a wide page and 56 px on a narrow one. A corner radius of half
    // the side makes it a circle, and the initials scale with it: 32 * 0.52 = 16.64.
    const int radius = _wide ? 32 : 28;
    auto* avatar = PlainLabel::make(VendorDetailText::initials(v.name), radius * 0.52, 800, Qt::white, QStringLiteral("vendorAvatar"));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(radius * 2, radius * 2);
    // The colour is derived from the trimmed name, so spaces around it make no difference.
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                              .arg(UiKit::css(AvatarUtils::getColorFromName(v.name.value_or(QString()).trimmed())))
                              .arg(radius));
    auto* names = new QVBoxLayout();
    auto* nameRow = new QHBoxLayout();
    nameRow->addWidget(PlainLabel::make(vendorOrNA(v.name), 20, 800, ThemeController::current().textPrimary,
                                        QStringLiteral("heroName"))->wrapped());
    const QColor badgeColour = VendorDetailText::statusBadgeColor(v.status);
    auto* badge = PlainLabel::make(v.status ? trKey(*v.status) : QStringLiteral("N/A"), 12, 700, badgeColour,
                                   QStringLiteral("heroStatusBadge"));
    badge->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 10px; padding: 2px 10px;")
                             .arg(UiKit::css(Material::withOpacity(badgeColour, 0.12)), UiKit::css(badgeColour)));
    nameRow->addWidget(badge);
    nameRow->addStretch(1);
    names->addLayout(nameRow);
    auto* subtitle = PlainLabel::make(VendorDetailText::heroSubtitle(v), 13, 400, Material::grey600, QStringLiteral("heroSubtitle"));
    subtitle->setWordWrap(true);
    // Caps the wrapped subtitle at two lines: a line spacing of 17 gives 36 px, and text beyond
    // that is cut off.
    subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2 + 2);
    names->addWidget(subtitle);
    // The open and rating tiles are built up front because both layouts place them. The completed
    // tile is made in the wide branch alone; made here, it would be left without a parent on a
    // narrow page.
    QWidget* open = vendorTile(QStringLiteral("tool"), QString::number(v.openJobsCount.value_or(0)),
                               trKey(QStringLiteral("open_jobs")), Material::orange, QStringLiteral("openJobsTile"));
    QWidget* rating = vendorTile(QStringLiteral("circle-check"), RatingStars::valueText(v.rating.value_or(0)),
                                 trKey(QStringLiteral("rating")), ThemeController::current().primary, QStringLiteral("ratingTile"));
    if (_wide) {
        auto* row = new QHBoxLayout();
        row->setSpacing(16);
        row->addWidget(avatar, 0, Qt::AlignTop);
        row->addLayout(names, 1);
        row->addWidget(open);
        row->addWidget(vendorTile(QStringLiteral("circle-check"), QString::number(completedForTile(v)),
                                  trKey(QStringLiteral("completed_jobs")), Material::green, QStringLiteral("completedJobsTile")));
        row->addWidget(rating);
        col->addLayout(row);
    } else {
        auto* first = new QHBoxLayout();
        first->addWidget(avatar, 0, Qt::AlignTop);
        first->addLayout(names, 1);
        col->addLayout(first);
        auto* second = new QHBoxLayout();
        second->addWidget(open, 1);
        second->addWidget(rating, 1);
        col->addLayout(second);
    }
    return card;
}

QWidget* MaintenanceVendorDetailScreen::buildProfile(const MaintenanceVendor& v)
{
    // The cards are built first and placed at the end, since the two layouts share nearly all of
    // them. A new card needs a place in both branches there, or it stays without a parent and does
    // not show.
    auto* box = new QWidget();
    box->setObjectName(_wide ? QStringLiteral("desktopVendorProfile") : QStringLiteral("mobileVendorProfile"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    col->addWidget(buildHero(v));
    const QString status = v.status ? trKey(*v.status) : QStringLiteral("N/A");
    // A missing rating reads N/A in this text, while the stars and the hero tile take it as 0.
    const QString ratingText = v.rating ? RatingStars::valueText(*v.rating) : QStringLiteral("N/A");
    const QString notes = v.notes.value_or(QString());
    // The performance figures read completed_jobs_total alone, as the card does on both layouts.
    const QString completed = v.completedJobsTotal ? QString::number(*v.completedJobsTotal) : QStringLiteral("0");
    const QString emergency = v.supportsEmergencyJobs ? trKey(QStringLiteral("yes")) : trKey(QStringLiteral("no"));

    // One pointer serves all the cards: each vendorCard() call turns it to the new card, so a
    // card's rows must be added before the next call.
    QVBoxLayout* rows = nullptr;
    QWidget* basic = vendorCard(trKey(QStringLiteral("basic_information")), QStringLiteral("user"), &rows);
    basic->setObjectName(QStringLiteral("basicInformation"));
    rows->addWidget(UiKit::detailRow(trKey(QStringLiteral("name")), vendorOrNA(v.name), QStringLiteral("infoName")));
    rows->addWidget(UiKit::detailRow(trKey(QStringLiteral("status")), status, QStringLiteral("infoStatus")));
    rows->addWidget(UiKit::detailRow(trKey(QStringLiteral("rating")), ratingText, QStringLiteral("infoRating")));
    if (_wide)
        rows->addWidget(new RatingStars(v.rating.value_or(0), 14, false));
    // A wide page shows the trades inside this card and skips them when there are none; a narrow
    // page gives them a card of their own, with N/A for an empty list.
    const QStringList services = v.services.value_or(QStringList());
    if (_wide && !services.isEmpty())
        rows->addWidget(tradeChips(services));
    rows->addWidget(UiKit::detailRow(trKey(QStringLiteral("created_at")), VendorDetailText::longDate(v.createdAt),
                                     QStringLiteral("infoCreated")));

    QWidget* contact = vendorCard(trKey(QStringLiteral("contact_information")), QStringLiteral("phone"), &rows);
    contact->setObjectName(QStringLiteral("contactInformation"));
    rows->addWidget(UiKit::detailRow(trKey(QStringLiteral("contact_name")), vendorOrNA(v.contactName), QStringLiteral("infoContact")));
    rows->addWidget(UiKit::detailRow(trKey(QStringLiteral("email")), vendorOrNA(v.contactEmail), QStringLiteral("infoEmail")));
    rows->addWidget(UiKit::detailRow(trKey(QStringLiteral("phone")), vendorOrNA(v.contactPhone), QStringLiteral("infoPhone")));

    // Stays null on a wide page, whose placement branch does not use it. The narrow branch adds it
    // to the layout and relies on it being set here.
    QWidget* servicesSection = nullptr;
    if (!_wide) {
        servicesSection = vendorCard(QStringLiteral("services"), QStringLiteral("tool"), &rows);
        servicesSection->setObjectName(QStringLiteral("servicesSection"));
        if (services.isEmpty())
            rows->addWidget(UiKit::detailRow(QStringLiteral("services"), QStringLiteral("N/A")));
        else
            rows->addWidget(tradeChips(services));
    }

    QWidget* performance = vendorCard(trKey(QStringLiteral("performance_metrics")), QStringLiteral("trending-down"), &rows);
    performance->setObjectName(QStringLiteral("performanceMetrics"));
    rows->addWidget(UiKit::detailRow(trKey(QStringLiteral("open_jobs")), QString::number(v.openJobsCount.value_or(0)),
                                     QStringLiteral("infoOpenJobs")));
    rows->addWidget(UiKit::detailRow(trKey(QStringLiteral("completed_jobs")), completed, QStringLiteral("infoCompletedJobs")));
    rows->addWidget(UiKit::detailRow(trKey(QStringLiteral("total_earnings")), VendorDetailText::earnings(v.totalEarnings),
                                     QStringLiteral("infoEarnings")));
    rows->addWidget(UiKit::detailRow(trKey(QStringLiteral("emergency_support")), emergency, QStringLiteral("infoEmergency")));

    QWidget* notesCard = vendorCard(trKey(QStringLiteral("internal_notes")), QStringLiteral("file-text"), &rows);
    notesCard->setObjectName(QStringLiteral("internalNotes"));
    auto* notesText = PlainLabel::make(notes.isEmpty() ? trKey(QStringLiteral("no_notes")) : notes, 13, 400,
                                       notes.isEmpty() ? Material::grey600 : ThemeController::current().textPrimary,
                                       QStringLiteral("notesText"));
    // Italic as well as grey, so the placeholder does not read as a real note. font() returns a
    // copy, which has to be set back to take effect.
    if (notes.isEmpty()) {
        QFont italic = notesText->font();
        italic.setItalic(true);
        notesText->setFont(italic);
    }
    rows->addWidget(notesText->wrapped());

    if (_wide) {
        auto* first = new QHBoxLayout();
        // The stretch factors divide what is left after the gap: of 516 px the gap takes 16, and
        // the remaining 500 split 3 to 2 into 300 and 200 where the cards' size hints allow.
        first->setSpacing(16);
        first->addWidget(basic, 3);
        first->addWidget(contact, 2);
        col->addLayout(first);
        auto* second = new QHBoxLayout();
        second->setSpacing(16);
        second->addWidget(performance, 1);
        second->addWidget(notesCard, 1);
        col->addLayout(second);
    } else {
        for (QWidget* w : {basic, contact, servicesSection, performance, notesCard})
            col->addWidget(w);
    }
    return box;
}

// Creates the widgets for each state once: spinner, empty note, table and cards. Which one is seen
// is left to syncJobs(). The table and the cards sit on the same model, so the constructor's
// single rowActionRequested connection serves both.
QWidget* MaintenanceVendorDetailScreen::buildJobsSection()
{
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 16);
    card->setObjectName(QStringLiteral("vendorJobsSection"));
    auto* head = new QHBoxLayout();
    head->addWidget(UiKit::iconLabel(QStringLiteral("list-details"), QStringLiteral("list-details"), ThemeController::current().primary, 20));
    _jobsHeading = PlainLabel::make(QString(), 15, 700, ThemeController::current().textPrimary, QStringLiteral("jobsHeading"));
    head->addWidget(_jobsHeading, 1);
    col->addLayout(head);
    _jobsSpinner = new QWidget();
    auto* spin = new QHBoxLayout(_jobsSpinner);
    spin->addStretch();
    spin->addWidget(new DotSpinner(Material::blue, 20));
    spin->addStretch();
    col->addWidget(_jobsSpinner);
    _jobsEmpty = new QWidget();
    _jobsEmpty->setObjectName(QStringLiteral("jobsEmpty"));
    auto* empty = new QVBoxLayout(_jobsEmpty);
    empty->addWidget(UiKit::iconLabel(QStringLiteral("tool"), QStringLiteral("tool"), Material::grey500, 40), 0, Qt::AlignHCenter);
    empty->addWidget(PlainLabel::make(trKey(QStringLiteral("no_jobs_assigned")), 13, 400, Material::grey600), 0, Qt::AlignHCenter);
    col->addWidget(_jobsEmpty);
    _jobsTable = new ListTableView();
    _jobsTable->setObjectName(QStringLiteral("vendorJobsTable"));
    _jobsTable->setAccessibleName(QStringLiteral("Jobs"));
    _jobsTable->setModel(_jobs);
    // Goes with the size of 10 that jobColumns() passes for the rating stars, as the view fits
    // decorations to this size.
    _jobsTable->setIconSize(QSize(50, 10));
    col->addWidget(_jobsTable);
    _jobsList = new ListCardView();
    _jobsList->setObjectName(QStringLiteral("vendorJobsList"));
    _jobsList->setAccessibleName(QStringLiteral("Jobs"));
    _jobsList->setModel(_jobs);
    _jobsList->setFitsContent(true);
    col->addWidget(_jobsList);
    return card;
}

void MaintenanceVendorDetailScreen::syncJobs()
{
    // Jobs of another vendor never show here.
    const bool ours = _c->vendorJobsId() == _vendorId;
    const QList<MaintenanceListItem> rows = ours ? _c->vendorJobs() : QList<MaintenanceListItem>();
    _jobs->setRows(rows);
    // Every job of the vendor is loaded, so the count is the list's total.
    _jobsHeading->setText(trKey(QStringLiteral("vendor_jobs")) + QStringLiteral(" (%1)").arg(rows.size()));
    // One of the four widgets ends up visible: the spinner while loading, the empty note when
    // there are no rows, otherwise the table or the cards depending on _wide.
    const bool loading = ours && _c->isLoadingVendorJobs();
    _jobsSpinner->setVisible(loading);
    _jobsEmpty->setVisible(!loading && rows.isEmpty());
    _jobsTable->setVisible(!loading && !rows.isEmpty() && _wide);
    _jobsList->setVisible(!loading && !rows.isEmpty() && !_wide);
    // isVisibleTo() tells whether the table would show once the page does; isVisible() would still
    // be false during the constructor's call, and no height would be set. Three rows give 52 * 4 +
    // 4 = 212 px, with one extra 52 for the header, so the whole table stands open inside the
    // scrolling page.
    if (_jobsTable->isVisibleTo(this))
        _jobsTable->setFixedHeight(52 * (int(rows.size()) + 1) + 4);
}

// The id and the key are taken by value, because the signal's arguments may be gone once the
// coroutine has suspended.
QCoro::Task<void> MaintenanceVendorDetailScreen::handleJobAction(qint64 jobId, QString key)
{
    QPointer<MaintenanceVendorDetailScreen> self(this);
    // Both keys open the job's own page; nothing is reassigned from here.
    if (key == QLatin1String("view") || key == QLatin1String("reassign")) {
        if (auto* router = RouterDelegate::root())
            router->toNamed(Routes::agentMaintenanceDetailPath(QString::number(jobId)));
        co_return;
    }
    if (key == QLatin1String("rate")) {
        // The page keeps its id as text, while the dialog takes a number; text that is not a whole
        // number becomes 0.
        const qint64 vendorId = ApiPath::strictInteger(_vendorId).value_or(0);
        auto* dialog = new JobRatingDialog(_c, vendorId, jobId, JobRatingDialog::vendorPageStyle(), this);
        co_await FormDialog::open(dialog, this);
        co_return;
    }
    if (key == QLatin1String("finish")) {
        // One finish at a time: a second press while it runs does nothing.
        if (_finishing)
            co_return;
        _finishing = true;
        const QJsonObject change{{QStringLiteral("status"), QStringLiteral("completed")}};
        const bool done = co_await _c->updateMaintenanceRequest(QString::number(jobId), change);
        if (!self)
            co_return;
        // Cleared after a failure too, so the job can be tried again, but not before the page is
        // known to exist, since the flag is its member.
        _finishing = false;
        // A failed change leaves the list as it is. After a successful one the jobs are fetched
        // again, and with the new status jobActions() offers "rate" in place of "finish".
        if (done)
            co_await _c->fetchVendorJobs(_vendorId);
    }
}

void MaintenanceVendorDetailScreen::openActionsDrawer()
{
    // One drawer at a time: _drawer is filled through the address runDrawer() gives to choose().
    // Without a loaded vendor there is nothing to act on.
    if (_drawer || !shownVendor())
        return;
    fireAndForget(runDrawer(QPointer<SlideUpPanel>()), kVendorPageTag);
}

QCoro::Task<void> MaintenanceVendorDetailScreen::runDrawer(QPointer<SlideUpPanel>)
{
    QPointer<MaintenanceVendorDetailScreen> self(this);
    // A copy taken before the drawer opens. It is what confirmThen() receives, so a new selection
    // in the controller meanwhile cannot turn an archive onto another vendor.
    const std::optional<MaintenanceVendor> v = shownVendor();
    if (!v)
        co_return;
    const QString status = v->status.value_or(QString()).toLower();
    QList<ActionsDrawer::Tile> tiles{
        {QStringLiteral("editVendor"), trKey(QStringLiteral("edit_vendor")), trKey(QStringLiteral("edit_vendor_subtitle")),
         QStringLiteral("edit"), Material::blue},
        {QStringLiteral("refreshDetails"), trKey(QStringLiteral("refresh_details")), trKey(QStringLiteral("refresh_details_subtitle")),
         QStringLiteral("refresh"), Material::green},
    };
    // Suspend and reinstate exclude each other. A status such as "blacklisted", or none at all,
    // gets neither and leaves edit, refresh and archive.
    if (status == QLatin1String("active"))
        tiles.append({QStringLiteral("suspendVendor"), trKey(QStringLiteral("suspend_vendor")),
                      trKey(QStringLiteral("suspend_vendor_subtitle")), QStringLiteral("lock"), Material::orange});
    else if (status == QLatin1String("inactive"))
        tiles.append({QStringLiteral("reinstateVendor"), trKey(QStringLiteral("reinstate_vendor")),
                      trKey(QStringLiteral("reinstate_vendor_subtitle")), QStringLiteral("shield-check"), Material::green});
    tiles.append({QStringLiteral("archiveVendor"), trKey(QStringLiteral("archive_vendor")), trKey(QStringLiteral("archive_vendor_subtitle")),
                  QStringLiteral("trash"), Material::red600, true});
    ActionsDrawer::Options o;
    o.title = trKey(QStringLiteral("vendor_actions"));
    o.subtitle = trKey(QStringLiteral("vendor_management"));
    o.closeText = trKey(QStringLiteral("close_actions"));
    o.objectName = QStringLiteral("vendorActionsDrawer");
    // Empty when the drawer closes without a choice, which ends the action.
    const std::optional<QString> chosen = co_await ActionsDrawer::choose(this, tiles, o, &_drawer);
    if (!self || !chosen)
        co_return;
    if (*chosen == QLatin1String("editVendor")) {
        co_await editVendor();
    } else if (*chosen == QLatin1String("refreshDetails")) {
        // Both loads are started side by side and not awaited, as in the constructor.
        fireAndForget(_c->fetchVendorJobs(_vendorId), kVendorPageTag);
        fireAndForget(load(), kVendorPageTag);
    } else {
        co_await confirmThen(*chosen, *v);
    }
}

QCoro::Task<void> MaintenanceVendorDetailScreen::editVendor()
{
    QPointer<MaintenanceVendorDetailScreen> self(this);
    // Read again and not taken from the drawer's copy, so the form starts from the vendor as
    // loaded now. A vendor without an id is not edited.
    const std::optional<MaintenanceVendor> v = shownVendor();
    if (!v || !v->id)
        co_return;
    MaintenanceController* c = _c;
    const bool saved = co_await VendorFormDialog::openFor(c, v, this);
    if (!self || !saved)
        co_return;
    // The controller's own message from the save comes first; the translated text stands in when
    // there is none.
    const QString message = c->lastVendorMessage().value_or(trKey(QStringLiteral("maintenance_updated_successfully")));
    co_await SuccessUtils::showSuccess(message);
    if (!self)
        co_return;
    // Started once the success message's await is over, so that the saved values reach the title,
    // the badge and the profile.
    fireAndForget(load(), kVendorPageTag);
}

// The key chooses the texts, the colour and the request. Both chains of conditions take any key
// other than archive and reinstate as suspend, so a new tile that ends up here needs a branch in
// each.
QCoro::Task<void> MaintenanceVendorDetailScreen::confirmThen(QString which, MaintenanceVendor vendor)
{
    QPointer<MaintenanceVendorDetailScreen> self(this);
    // The tiles act on the vendor the drawer was built from.
    const std::optional<MaintenanceVendor> v = vendor;
    const QString name = v->name && !v->name->isEmpty() ? *v->name : QStringLiteral("this vendor");
    QString title, message, confirm;
    QColor colour = Material::red;
    if (which == QLatin1String("archiveVendor")) {
        title = trKey(QStringLiteral("archive_vendor"));
        message = trKey(QStringLiteral("archive_vendor_confirmation"));
        confirm = QStringLiteral("Archive"); // the translation tables hold no "archive" row
    } else if (which == QLatin1String("reinstateVendor")) {
        title = trKey(QStringLiteral("reinstate_vendor"));
        message = trKey(QStringLiteral("reinstate_vendor_confirmation"));
        confirm = trKey(QStringLiteral("reinstate"));
        colour = Material::green;
    } else {
        title = trKey(QStringLiteral("suspend_vendor"));
        message = trKey(QStringLiteral("suspend_vendor_confirmation"));
        confirm = trKey(QStringLiteral("suspend"));
        colour = Material::orange;
    }
    // Filled in after translation, so each language can put @name where its sentence needs it.
    message.replace(QStringLiteral("@name"), name);
    // A refusal and a dialog closed without an answer both fail the comparison with true. self is
    // tested first, because _vendorChanging may only be read while the page exists.
    const std::optional<bool> answer =
        co_await DialogUtils::showConfirmDialog(confirm, message, title, trKey(QStringLiteral("cancel")), colour);
    // One vendor change at a time: a confirmation while another runs does nothing.
    if (!self || answer != true || !v->id || _vendorChanging)
        co_return;
    // Set after the confirmation and not before it, so a cancelled dialog never blocks another
    // change.
    _vendorChanging = true;
    bool ok = false;
    if (which == QLatin1String("archiveVendor"))
        ok = co_await _c->archiveVendor(*v->id);
    else if (which == QLatin1String("reinstateVendor"))
        ok = co_await _c->reinstateVendor(*v->id);
    else
        ok = co_await _c->suspendVendor(*v->id);
    if (!self)
        co_return;
    // Cleared before the result is looked at, so a failed request leaves the vendor open to
    // another try.
    _vendorChanging = false;
    if (!ok)
        co_return;
    // After archiving, the page leaves for the vendor list instead of reloading.
    if (which == QLatin1String("archiveVendor")) {
        if (auto* router = RouterDelegate::root())
            router->toNamed(QStringLiteral("/agent/maintenance/vendors"));
        co_return;
    }
    // Fetches the changed status, by which the badge is coloured and the next drawer picks between
    // suspend and reinstate.
    fireAndForget(load(), kVendorPageTag);
}
