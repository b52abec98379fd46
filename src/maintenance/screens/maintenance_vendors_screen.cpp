/*
 * Shows the vendor directory in two forms, a table for wide windows and lettered cards for narrow
 * ones, both filled from one paged list that the controller owns. Searches, filters and resets go
 * to that list; its rowsChanged signal refills both models and queryChanged refreshes the bars, so
 * the widgets don't hold results of their own. Row actions come back as a row number and a key,
 * and the handlers in the constructor turn them into navigation, the form dialog or the archive
 * question. Those last two are coroutines started with fireAndForget, so they can outlast the
 * screen and check for that after waiting.
 */
#include "maintenance/screens/maintenance_vendors_screen.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "maintenance/screens/maintenance_list_controls.h"
#include "maintenance/screens/vendor_form_dialog.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/list/card_painter.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/rating_stars.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kVendorsTag = QStringLiteral("MaintenanceVendorsScreen");
// directoryCard takes 4 pixels off the top and bottom, which leaves an 80-pixel card. The last
// text line in paint ends 70 pixels below the card's top, so a smaller height would squeeze it.
constexpr int kVendorCardHeight = 88;
constexpr int kVendorHeadingHeight = 32;

// An absent name and an empty one are treated alike; a name of blanks only is returned as it
// stands.
QString vendorNameOrNA(const MaintenanceVendor& v)
{
    return v.name && !v.name->isEmpty() ? *v.name : trKey(QStringLiteral("not_available"));
}

// The initials avatar ("Vendor" stands in for a missing name).
QPixmap vendorAvatar(const std::optional<QString>& name, int radius)
{
    return AvatarUtils::badgeIcon(name ? name->trimmed() : QStringLiteral("Vendor"), radius * 2, int(radius * 0.52 * 1.3))
        .pixmap(radius * 2, radius * 2);
}

} // namespace

// ---- pure parts ----

namespace VendorDirectory {

// Turns vendors into a flat list in which a heading entry (letter set, no vendor) comes before
// each run of vendors sharing a first letter. For "Baraka", "amani", "Bahati" the result is A,
// amani, B, Bahati, Baraka. The list is taken by value, so sorting leaves the caller's order
// alone.
QList<VendorDirectoryEntry> lettered(QList<MaintenanceVendor> vendors)
{
    // Comparing lower-cased names puts "amani" before "Baraka" despite the capital. The sort is
    // stable, so vendors with equal names keep the order the list gave them. A missing name counts
    // as empty and sorts ahead of the others.
    std::stable_sort(vendors.begin(), vendors.end(), [](const MaintenanceVendor& a, const MaintenanceVendor& b) {
        return a.name.value_or(QString()).toLower() < b.name.value_or(QString()).toLower();
    });
    QList<VendorDirectoryEntry> out;
    QString previous;
    bool first = true;
    for (const MaintenanceVendor& v : vendors) {
        const QString trimmed = v.name.value_or(QString()).trimmed();
        // Missing and blank names share the "#" heading. Upper-casing the letter keeps "amani" and
        // "Asha" under one A.
        const QString letter = trimmed.isEmpty() ? QStringLiteral("#") : trimmed.left(1).toUpper();
        // A heading is written only when the letter changes, so this relies on the sort above
        // having brought equal letters together.
        if (first || letter != previous) {
            out.append({letter, std::nullopt});
            previous = letter;
            first = false;
        }
        out.append({QString(), v});
    }
    return out;
}

// The total is preferred whenever it is present, even at zero: 2 open jobs, a total of 0 and a
// completedJobs of 5 give "2 open / 0 done". completedJobs counts only when the total is absent.
QString jobsText(const MaintenanceVendor& v)
{
    const qint64 done = v.completedJobsTotal ? *v.completedJobsTotal : v.completedJobs.value_or(0);
    return QStringLiteral("%1 open / %2 done").arg(v.openJobsCount.value_or(0)).arg(done);
}

QString cardSummary(const MaintenanceVendor& v)
{
    // The first service is shown as stored, while the table's trade column passes its services
    // through trKey.
    const QString trade = v.services && !v.services->isEmpty() ? v.services->first() : QStringLiteral("General");
    // Only the first letter stays upper-case, so "ACTIVE" reads "Active".
    const QString status = v.status && !v.status->isEmpty() ? v.status->left(1).toUpper() + v.status->mid(1).toLower()
                                                            : QStringLiteral("Unknown");
    return trade + QStringLiteral(" \u2022 ") + status + QStringLiteral(" \u2022 ") + RatingStars::valueText(v.rating.value_or(0))
           + QStringLiteral(" stars");
}

QString cardContact(const MaintenanceVendor& v)
{
    // An empty contact name falls through to the phone, but "No contact" appears only when the
    // phone is absent; an empty phone gives an empty line.
    if (v.contactName && !v.contactName->isEmpty())
        return *v.contactName;
    return v.contactPhone.value_or(QStringLiteral("No contact"));
}

} // namespace VendorDirectory

QList<MaintenanceVendorTableModel::Column> MaintenanceVendorsScreen::columns()
{
    using Col = MaintenanceVendorTableModel::Column;
    Col name{.headerKey = QStringLiteral("vendor_name"), .weight = QFont::DemiBold};
    // The line break makes a two-line cell, with the name above and the emergency standing below.
    name.text = [](const MaintenanceVendor& v) {
        return vendorNameOrNA(v) + QLatin1Char('\n')
               + (v.supportsEmergencyJobs ? QStringLiteral("Emergency vendor") : QStringLiteral("Standard vendor"));
    };
    name.decoration = [](const MaintenanceVendor& v) { return QVariant(vendorAvatar(v.name, 18)); };
    Col contact{.headerKey = QStringLiteral("contact")};
    contact.text = [](const MaintenanceVendor& v) { return v.contactName.value_or(QStringLiteral("N/A")); };
    Col phone{.headerKey = QStringLiteral("phone")};
    phone.text = [](const MaintenanceVendor& v) {
        QString text = v.contactPhone.value_or(QStringLiteral("N/A"));
        // The e-mail becomes a second line only when there is one, so cells without it stay on a
        // single line.
        if (v.contactEmail && !v.contactEmail->isEmpty())
            text += QLatin1Char('\n') + *v.contactEmail;
        return text;
    };
    Col trade{.headerKey = QStringLiteral("trade")};
    trade.text = [](const MaintenanceVendor& v) {
        const QStringList services = v.services.value_or(QStringList());
        if (services.isEmpty())
            return QStringLiteral("-");
        QStringList shown;
        // At most three services are listed, each translated; a vendor with five shows the first
        // three and no sign of the rest.
        for (const QString& s : services.mid(0, 3))
            shown << trKey(s);
        return shown.join(QStringLiteral(" \u00B7 "));
    };
    trade.color = [](const MaintenanceVendor&) { return Material::blue; };
    Col jobs{.headerKey = QStringLiteral("jobs")};
    jobs.text = [](const MaintenanceVendor& v) { return VendorDirectory::jobsText(v); };
    Col rating{.headerKey = QStringLiteral("rating"), .weight = QFont::Bold};
    rating.text = [](const MaintenanceVendor& v) { return RatingStars::valueText(v.rating.value_or(0)); };
    rating.decoration = [](const MaintenanceVendor& v) { return QVariant(RatingStars::pixmap(v.rating.value_or(0), 14)); };
    // The raw number is handed over beside the formatted text; a vendor without a rating counts as
    // 0 in the text, stars and value alike.
    rating.value = [](const MaintenanceVendor& v) { return QVariant(v.rating.value_or(0)); };
    Col status{.headerKey = QStringLiteral("status"), .badge = true};
    status.text = [](const MaintenanceVendor& v) {
        return v.status ? v.status->toUpper() : trKey(QStringLiteral("not_available")).toUpper();
    };
    status.color = [](const MaintenanceVendor& v) { return FilterWidgets::statusChipColor(v.status); };
    return {name, contact, phone, trade, jobs, rating, status,
            MaintenanceVendorTableModel::keyedActionsCell(QStringLiteral("actions"))};
}

// ---- narrow cards ----

namespace {

// The cast is unchecked, so the index must come from a VendorDirectoryModel. That holds because
// the constructor gives the card list that model along with this delegate.
const VendorDirectoryEntry& directoryEntry(const QModelIndex& index)
{
    return static_cast<const VendorDirectoryModel*>(index.model())->row(index.row());
}

// Room on the right stays for the letter index.
QRect directoryCard(const QRect& row) { return row.adjusted(12, 4, -36, -4); }
// A 32-pixel square near the card's right edge, centred vertically. In a row 400 wide and 88 high
// starting at 0,0, the card spans x 12 to 363 and the square x 327 to 358. Painting and hit
// testing both use this function, so the dots and the area that answers a click stay together.
QRect directoryMenu(const QRect& card) { return {card.right() - 36, card.center().y() - 16, 32, 32}; }

// The narrow directory's entries: letter headings, and vendor cards with a menu button.
class VendorDirectoryDelegate : public CardActionDelegate {
public:
    using CardActionDelegate::CardActionDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Headings and cards differ in height, which is why the constructor turns uniform item
        // sizes off for this list.
        return {option.rect.width(), directoryEntry(index).vendor ? kVendorCardHeight : kVendorHeadingHeight};
    }
    QString actionAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos) const override
    {
        // Headings have no menu, so the vendor test comes first. The "menu" key must match the one
        // compared in the constructor's handler for _directory.
        return directoryEntry(index).vendor && directoryMenu(directoryCard(option.rect)).contains(pos) ? QStringLiteral("menu")
                                                                                                      : QString();
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        using CardPainter::text;
        const VendorDirectoryEntry& e = directoryEntry(index);
        const AppTheme theme = ThemeController::current();
        painter->save();
        painter->setFont(option.font);
        // A heading draws just its letter and leaves early, so it needs its own restore to balance
        // the save above.
        if (!e.vendor) {
            text(painter, option.rect.adjusted(16, 0, 0, 0), e.header, 14, QFont::Bold, theme.primary);
            painter->restore();
            return;
        }
        const MaintenanceVendor& v = *e.vendor;
        const QRect card = directoryCard(option.rect);
        CardPainter::frame(painter, card, option.state & QStyle::State_HasFocus);
        painter->drawPixmap(card.left() + 12, card.center().y() - 24, vendorAvatar(v.name, 24));
        // Text starts to the right of the 48-pixel avatar and ends 48 pixels short of the card's
        // right edge, which keeps long names clear of the menu square starting 36 pixels from that
        // edge.
        const int x = card.left() + 72, w = card.right() - 48 - x;
        text(painter, QRect(x, card.top() + 10, w, 20), vendorNameOrNA(v), 14, QFont::Bold, theme.textPrimary);
        text(painter, QRect(x, card.top() + 32, w, 18), VendorDirectory::cardContact(v), 12, QFont::Normal, Material::grey600);
        // The line is 16 pixels narrower than the others to leave room for the emergency triangle,
        // which is placed just after it using the returned value.
        const int summary = text(painter, QRect(x, card.top() + 52, w - 16, 18), VendorDirectory::cardSummary(v), 12, QFont::Normal,
                                 Material::grey600);
        if (v.supportsEmergencyJobs)
            UiKit::icon(QStringLiteral("alert-triangle"), QStringLiteral("alert-triangle"), Material::orange, 14)
                .paint(painter, QRect(x + summary + 4, card.top() + 54, 14, 14));
        text(painter, directoryMenu(card), QStringLiteral("\u22EE"), 18, QFont::Bold, Material::grey700, Qt::AlignCenter);
        painter->restore();
    }
};

} // namespace

// ---- page ----

MaintenanceVendorsScreen::MaintenanceVendorsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MaintenanceVendorsScreen"));
    // The controller has to be registered before find asks for it; the list taken from it next is
    // the controller's, not a child of this page.
    Registry::instance().lazyPut<MaintenanceController>();
    _c = &Registry::instance().find<MaintenanceController>();
    _list = _c->vendors();
    _model = new MaintenanceVendorTableModel(
        columns(), [](const MaintenanceVendor&) { return QList<RowAction>{{QStringLiteral("view"), trKey(QStringLiteral("view"))}}; },
        this);
    VendorDirectoryModel::Column entry{.headerText = QStringLiteral("VENDOR")};
    entry.text = [](const VendorDirectoryEntry& e) { return e.vendor ? vendorNameOrNA(*e.vendor) : e.header; };
    // Headings get no actions. For vendors, "open" has no branch of its own in the handler below
    // and lands in its final else, which opens the vendor.
    _directory = new VendorDirectoryModel({entry}, [](const VendorDirectoryEntry& e) {
        if (!e.vendor)
            return QList<RowAction>{};
        return QList<RowAction>{{QStringLiteral("open"), trKey(QStringLiteral("view"))},
                                {QStringLiteral("edit"), trKey(QStringLiteral("edit"))},
                                {QStringLiteral("archive"), trKey(QStringLiteral("archive")), Material::red600}};
    }, this);

    ListPageScaffold::Options o;
    o.primaryText = trKey(QStringLiteral("add_vendor"));
    o.primaryOnWideOnly = true;
    o.floatingPrimary = true;
    o.floatingOnWide = true;
    o.emptyIcon = QStringLiteral("truck");
    o.emptyTitle = trKey(QStringLiteral("no_vendors_found"));
    // Wide: the table's header stays, the empty state and the loading ring under it.
    o.tableKeepsHeader = true;
    o.errorsReportedElsewhere = true;
    _scaffold = new ListPageScaffold(o, _model, _list);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The scaffold was made without a parent; adding it to this page's layout makes the page its
    // owner.
    column->addWidget(_scaffold);
    _scaffold->table()->setObjectName(QStringLiteral("vendorsTable"));
    _scaffold->table()->setIconSize(QSize(70, 36));
    _scaffold->pager()->setObjectName(QStringLiteral("vendorsPager"));
    _scaffold->floatingButton()->setObjectName(QStringLiteral("addVendorFab"));
    // The narrow list: letter headings between the cards, the letters down its edge.
    ListCardView* cards = _scaffold->cards();
    cards->setObjectName(QStringLiteral("vendorDirectory"));
    // The cards read the lettered entries instead of the table's rows. The delegate set below
    // casts to this model's type, so the two have to be changed together.
    cards->setModel(_directory);
    cards->setUniformItemSizes(false);
    cards->setItemDelegate(new VendorDirectoryDelegate(cards));
    _scaffold->markCardsIndex();

    using MaintenanceListControls::filterOf;
    using MaintenanceListControls::optionTexts;
    FilterSet filters;
    FilterSet::Choice trade = filterOf(_list, &VendorDirectoryQuery::trade, QStringLiteral("trade"), QStringLiteral("all_trades"),
                                       [] { return optionTexts(MaintenanceController::vendorTrades()); });
    trade.chipText = [](const QString& trade) { return trade; }; // the trade as stored
    filters.add(trade);
    filters.add(filterOf(_list, &VendorDirectoryQuery::status, QStringLiteral("status"), QStringLiteral("all_statuses"),
                         [] { return optionTexts(MaintenanceController::vendorStatusOptions()); }));
    // There is a single choice, "true"; leaving the filter unset covers all vendors, so standard
    // vendors can't be singled out.
    filters.add(filterOf(_list, &VendorDirectoryQuery::emergency, QStringLiteral("emergency"), QStringLiteral("all"), [] {
        return QList<QPair<QString, QString>>{{QStringLiteral("true"), trKey(QStringLiteral("emergency_only"))}};
    }));
    FilterSet::Choice rating = filterOf(_list, &VendorDirectoryQuery::minRating, QStringLiteral("rating"), QStringLiteral("any_rating"), [] {
        return QList<QPair<QString, QString>>{{QStringLiteral("4.0"), trKey(QStringLiteral("4_plus_stars"))},
                                              {QStringLiteral("4.5"), trKey(QStringLiteral("4_5_plus_stars"))}};
    });
    rating.barName = trKey(QStringLiteral("min_rating"));
    filters.add(rating);

    // The keys in the number list repeat those given to filterOf above, so renaming a filter means
    // changing both places.
    _bars = MaintenanceListControls::listBars(
        _scaffold, filters, QStringLiteral("vendorSearch"), QStringLiteral("search_vendors"),
        {{QStringLiteral("trade"), 160}, {QStringLiteral("status"), 150}, {QStringLiteral("emergency"), 150},
         {QStringLiteral("rating"), 140}},
        QStringLiteral("vendorResetButton"), QStringLiteral("Reset"),
        [this](const FilterSet::Choice& c) { MaintenanceListControls::showChoiceSheet(this, c); });
    // The button is looked up by the name just passed to listBars, so this must follow that call
    // and use the same name. sync relies on the pointer as well.
    _reset = _scaffold->findChild<QPushButton*>(QStringLiteral("vendorResetButton"));
    _reset->setStyleSheet(QStringLiteral("color: %1;").arg(UiKit::css(Material::red600)));
    PageFocus::setSearchField(this, [this]() -> QWidget* { return searchField(); });

    connect(_bars, &RegisterBars::searchRequested, this, &MaintenanceVendorsScreen::searchAsked);
    // The clear button (or the last character gone): the list without a term at once.
    connect(_bars, &RegisterBars::searchCleared, this, [this] { searchAsked(QString()); });
    connect(_bars, &RegisterBars::resetRequested, this, [this] { fireAndForget(_list->clearFilters(), kVendorsTag); });
    // The narrow reset: no filters and no term, one load.
    connect(_bars, &RegisterBars::resetChipRequested, this, [this] {
        _bars->setSearchText(QString());
        // The filters are stored first because clearSearch is what starts the load, and that load
        // has to see them already emptied.
        _list->storeFilters(VendorDirectoryQuery{});
        fireAndForget(_list->clearSearch(), kVendorsTag);
    });
    connect(_scaffold, &ListPageScaffold::primaryRequested, this, [this] { fireAndForget(openForm(std::nullopt), kVendorsTag); });
    // A refresh drops the term: the fields follow.
    connect(_scaffold, &ListPageScaffold::refreshRequested, _bars, [this] { _bars->setSearchText(QString()); });
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) {
        // The key is ignored, since the table offers only "view". The row is checked because the
        // rows can be replaced while the page is open.
        if (row >= 0 && row < _model->rowCount())
            openVendor(_model->row(row));
    });
    connect(_directory, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString& key) {
        if (row < 0 || row >= _directory->rowCount() || !_directory->row(row).vendor)
            return;
        // A copy, because a later rowsChanged replaces the directory's entries while a form or
        // question for this vendor may still be open.
        const MaintenanceVendor v = *_directory->row(row).vendor;
        if (key == QLatin1String("menu"))
            openCardMenu(row);
        else if (key == QLatin1String("edit"))
            fireAndForget(openForm(v), kVendorsTag);
        else if (key == QLatin1String("archive"))
            fireAndForget(archiveFromCard(v), kVendorsTag);
        else
            openVendor(v);
    });
    connect(_list, &PagedListBase::rowsChanged, this, [this] {
        _model->setRows(_list->rows());
        // The table keeps the list's own order; the cards get the same rows regrouped by letter.
        _directory->setRows(VendorDirectory::lettered(_list->rows()));
    });
    connect(_list, &PagedListBase::queryChanged, this, &MaintenanceVendorsScreen::sync);
    // The list may hold rows from before this page connected to it, so both models are filled once
    // by hand instead of waiting for a signal.
    _model->setRows(_list->rows());
    _directory->setRows(VendorDirectory::lettered(_list->rows()));
    sync();

    // Each visit starts on page 1 of five without a term; the filters held stay and show.
    QTimer::singleShot(0, this, [this] {
        VendorDirectoryQuery q = _list->query();
        q.search.clear();
        fireAndForget(_list->restart(q), kVendorsTag);
    });
}

// Needs both the bars and the reset button, so it may run only once the constructor has set them.
void MaintenanceVendorsScreen::sync()
{
    _bars->refresh();
    _reset->setVisible(_list->hasFilters());
}

void MaintenanceVendorsScreen::searchAsked(const QString& text)
{
    // Blanks around the term are dropped: "  juma " searches for "juma", and a term of blanks only
    // clears the search.
    const QString term = text.trimmed();
    fireAndForget(term.isEmpty() ? _list->clearSearch() : _list->search(term), kVendorsTag);
}

void MaintenanceVendorsScreen::openVendor(const MaintenanceVendor& v)
{
    // A vendor without an id has no detail route, so the click does nothing.
    if (!v.id)
        return;
    if (auto* router = RouterDelegate::root())
        router->toNamed(Routes::agentMaintenanceVendorDetailPath(QString::number(*v.id)));
}

void MaintenanceVendorsScreen::openCardMenu(int row)
{
    const QList<RowAction> entries{
        {.key = QStringLiteral("edit"), .text = trKey(QStringLiteral("edit")), .color = Material::blue, .icon = QStringLiteral("edit")},
        {.key = QStringLiteral("archive"), .text = trKey(QStringLiteral("archive")), .color = Material::red600,
         .icon = QStringLiteral("trash")}};
    // The chosen key goes back through the directory model under the same row, so "edit" and
    // "archive" end in the constructor's handler, which checks the row again.
    QMenu* menu = rowActionsMenu(this, entries, [this, row](const QString& key) { _directory->requestRowAction(row, key); });
    menu->setObjectName(QStringLiteral("vendorCardMenu"));
    const QRect at = list()->visualRect(_directory->index(row, 0));
    // visualRect is in viewport coordinates, hence the mapping from the viewport. With a row
    // ending at x 399 the menu opens at 339, over the dots of the card.
    menu->popup(list()->viewport()->mapToGlobal(QPoint(at.right() - 60, at.center().y())));
}

// No vendor means the add form, a vendor means editing it.
QCoro::Task<void> MaintenanceVendorsScreen::openForm(std::optional<MaintenanceVendor> vendor)
{
    // The page can be destroyed while the dialog is awaited. The guard notices that, and the local
    // controller pointer avoids reading a member through this afterwards.
    QPointer<MaintenanceVendorsScreen> self(this);
    MaintenanceController* c = _c;
    const bool saved = co_await VendorFormDialog::openFor(c, vendor, this);
    // The controller reloaded the list already; its message says what was done.
    if (self && saved)
        co_await SuccessUtils::showSuccess(c->lastVendorMessage().value_or(QString()));
}

// The vendor is taken by value so that the coroutine keeps its own copy while the question is
// open, whatever happens to the rows.
QCoro::Task<void> MaintenanceVendorsScreen::archiveFromCard(MaintenanceVendor vendor)
{
    QPointer<MaintenanceVendorsScreen> self(this);
    const QString name = vendor.name && !vendor.name->isEmpty() ? *vendor.name : QStringLiteral("this vendor");
    const QString message = trKey(QStringLiteral("archive_vendor_confirmation")).replace(QStringLiteral("@name"), name);
    const std::optional<bool> confirmed = co_await DialogUtils::showConfirmDialog(
        trKey(QStringLiteral("archive")), message, trKey(QStringLiteral("archive_vendor")), trKey(QStringLiteral("cancel")));
    // The guard is tested before _c is touched. Comparing with true makes a dismissed question,
    // which has no value, count as a refusal just like false.
    if (!self || confirmed != true || !vendor.id)
        co_return;
    co_await _c->archiveVendor(*vendor.id);
}
