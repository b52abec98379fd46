/*
 * Shows either the landlord's settlements or the settlement ledger as a list with search, filters
 * and download; the tab is chosen once, in the constructor. Building runs in a fixed order, since
 * each step uses what the one before made: the model, the page around it, the filters, the two
 * toolbars, then the wiring. The controller holds the lists, filters and export state, and its
 * signals all lead to sync(), which copies that state into the model and the controls. Loads,
 * resets, downloads and the filter sheet run as coroutines.
 */
#include "landlord_portal/screens/settlements_screen.h"

#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "landlord_portal/controllers/landlord_portal_settlements_controller.h"
#include "landlord_portal/landlord_portal_timings.h"
#include "landlord_portal/models/settlement_text.h"
#include "landlord_portal/screens/settlement_look.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/status_chip_delegate.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/filter_widgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using SModel = ColumnTableModel<Settlement>;
using LModel = ColumnTableModel<QJsonObject>;
namespace ST = SettlementText;

// Goes with each coroutine this screen starts without awaiting it.
const QString kScreenTag = QStringLiteral("SettlementsScreen");
// The STATUS column of the settlements table and the TYPE column of the ledger.
constexpr int kSettlementChipColumn = 3;
// Both constants are zero-based positions in the column lists returned below: STATUS follows
// landlord, period and net amount, TYPE follows the date. Moving a column means changing its
// constant, or the chip is drawn in the wrong one.
constexpr int kLedgerChipColumn = 1;

// Only a missing text becomes a dash; an empty one stays empty.
QString orDash(const std::optional<QString>& text) { return text ? *text : QStringLiteral("-"); }

QString ledgerField(const QJsonObject& e, const char* key) { return ST::ledgerText(e.value(QLatin1String(key))); }

// Tells a field that is there from one that is null or absent. An empty string or a zero counts as
// there, so the dash in the table means that no value was given.
bool ledgerHas(const QJsonObject& e, const char* key)
{
    const QJsonValue v = e.value(QLatin1String(key));
    return !v.isNull() && !v.isUndefined();
}

// A reset empties both search fields at once and without a search of its own,
// also the one being typed in (a focused field does not follow the list).
void emptySearchFields(DelayedSearchField* wide, DelayedSearchField* narrow)
{
    for (DelayedSearchField* field : {wide, narrow}) {
        // Cancelled before the text changes: a search still waiting out its delay would otherwise
        // send the old words after the reset.
        field->cancelPending();
        field->setTextQuietly(QString());
    }
}

// A choice of the bar and the sheet whose bar name is its label, over one of
// the controller's option lists.
FilterSet::Choice tabChoice(const QString& key, const QString& label, const QString& allText,
                            const QList<ChoiceOption>& (*options)())
{
    FilterSet::Choice choice{.key = key, .label = label, .barName = label, .allText = allText};
    // The option list is fetched when the choice asks for it and not when the choice is made; the
    // function pointer is copied into the lambda, which outlives this call.
    choice.options = [options] { return SettlementLook::pairs(options()); };
    return choice;
}

// The table form of a settlement, used from the wide layout on. The order of the returned list is
// the order on screen and must agree with kSettlementChipColumn.
QList<SModel::Column> settlementColumns()
{
    using Col = SModel::Column;
    Col landlord{.headerText = "LANDLORD", .weight = QFont::DemiBold};
    landlord.text = [](const Settlement& s) { return orDash(s.landlordName); };
    Col period{.headerText = "PERIOD"};
    period.text = [](const Settlement& s) { return ST::periodText(s); };
    Col net{.headerText = "NET AMOUNT", .weight = QFont::DemiBold};
    net.text = [](const Settlement& s) { return ST::money(s.netOf()); };
    Col status{.headerText = "STATUS"};
    status.text = [](const Settlement& s) { return ST::chipText(s.status); };
    // An absent status is looked up as an empty string, since the colour functions take plain
    // text. The colour is the text's own, while the value below carries the chip's fill and text
    // colours for the delegate.
    status.color = [](const Settlement& s) { return SettlementLook::listColour(s.status.value_or(QString())); };
    status.value = [](const Settlement& s) { return SettlementLook::listChip(s.status.value_or(QString())); };
    Col date{.headerText = "DATE"};
    date.text = [](const Settlement& s) { return ST::formatDate(ST::settlementDateOf(s)); };
    Col actions = SModel::actionsCell(QStringLiteral("ACTIONS"));
    return {landlord, period, net, status, date, actions};
}

// Offers a single action. The handler connected in buildSettlements() ignores the action's key, so
// a second action here needs a check of the key there.
QList<RowAction> settlementActions(const Settlement& s)
{
    RowAction view{.key = QStringLiteral("view"), .text = QStringLiteral("View Details"), .icon = QStringLiteral("eye")};
    view.tooltip = QStringLiteral("View Details");
    if (!s.id) {
        // Nothing to open without an id.
        view.enabled = false;
        view.tooltip = QStringLiteral("This settlement has no id to open");
    }
    return {view};
}

// The table form of a ledger entry, read from raw JSON by key. The position of TYPE must agree
// with kLedgerChipColumn.
QList<LModel::Column> ledgerColumns()
{
    using Col = LModel::Column;
    Col date{.headerText = "DATE"};
    date.text = [](const QJsonObject& e) { return ST::ledgerDay(e.value(QStringLiteral("created_at"))); };
    Col type{.headerText = "TYPE"};
    type.text = [](const QJsonObject& e) {
        return ledgerHas(e, "entry_type") ? ST::chipText(ledgerField(e, "entry_type")) : QStringLiteral("-");
    };
    type.color = [](const QJsonObject& e) { return SettlementLook::listColour(ledgerField(e, "entry_type")); };
    type.value = [](const QJsonObject& e) { return SettlementLook::listChip(ledgerField(e, "entry_type")); };
    Col amount{.headerText = "AMOUNT", .weight = QFont::DemiBold};
    // Shown without a sign, whatever the entry holds; the card in SettlementLook::ledgerCard()
    // puts "+" or "-" before it.
    amount.text = [](const QJsonObject& e) { return ST::money(ST::ledgerNumber(e.value(QStringLiteral("amount"))).abs()); };
    Col balance{.headerText = "BALANCE AFTER"};
    balance.text = [](const QJsonObject& e) { return ST::money(ST::ledgerNumber(e.value(QStringLiteral("balance_after")))); };
    Col reference{.headerText = "REFERENCE TYPE"};
    reference.text = [](const QJsonObject& e) {
        return ledgerHas(e, "reference_type") ? ledgerField(e, "reference_type") : QStringLiteral("-");
    };
    reference.worded = true;
    Col description{.headerText = "DESCRIPTION"};
    description.text = [](const QJsonObject& e) {
        return ledgerHas(e, "description") ? ledgerField(e, "description") : QStringLiteral("-");
    };
    // Takes the field as it is, without the dash the cell shows for an absent description.
    description.tooltip = [](const QJsonObject& e) { return ledgerField(e, "description"); };
    return {date, type, amount, balance, reference, description};
}

} // namespace

// Only 1 opens the ledger; any other index, such as 0, -1 or 7, opens the settlements.
SettlementsScreen::SettlementsScreen(int tabIndex, QWidget* parent)
    : QWidget(parent), _tab(tabIndex == 1 ? 1 : 0), _c(&LandlordPortalSettlementsController::registered())
{
    setObjectName(QStringLiteral("SettlementsScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    if (showsLedger())
        buildLedger();
    else
        buildSettlements();
    // _page is made by whichever build method ran, so it can be added only now.
    col->addWidget(_page);
    connect(_c, &LandlordPortalSettlementsController::exportingChanged, this, &SettlementsScreen::sync);
    connect(_page, &ListPageScaffold::filtersRequested, this, [this] { fireAndForget(openFilterSheet(), kScreenTag); });
    // Shows what the controller already holds; the signals report only later changes.
    sync();
    // The first page of the tab once the page shows (the controller's start-up
    // load of the settlements, while it runs, is that load).
    fireAndForgetLater(
        this, _c.data(),
        [this](LandlordPortalSettlementsController* c) { return showsLedger() ? c->fetchLedger() : c->fetchSettlements(); },
        kScreenTag);
}

// The wiring both tabs share. It uses _page, both search fields and _reset, so frameTab() and
// buildBars() must have run. The tabs differ in row type and in the signals that report their
// filters and search, which is why those come in as a template parameter and as member pointers.
template <class List, class Row, class CardOf>
void SettlementsScreen::wireTab(List* list, ColumnTableModel<Row>* model, int chipColumn,
                                std::function<QCoro::Task<void>(QString)> search, std::function<QCoro::Task<void>()> reset,
                                CardOf cardOf, void (LandlordPortalSettlementsController::*filtersChanged)(),
                                void (LandlordPortalSettlementsController::*searchChanged)())
{
    // The wide and the narrow field are bound to the same list and the same search, so either
    // layout can start it.
    followListSearch<List>(_search, list, search);
    followListSearch<List>(_narrowSearch, list, search);
    // The fields are emptied before the reset starts, so no search text waits behind it. reset is
    // captured by value because the lambda is used long after this call has returned.
    connect(_reset, &QPushButton::clicked, this, [this, reset] {
        emptySearchFields(_search, _narrowSearch);
        fireAndForget(reset(), kScreenTag);
    });
    // The view does not take ownership of a delegate, so the table is passed as its parent to have
    // it deleted with the table.
    _page->table()->setItemDelegateForColumn(chipColumn, new StatusChipDelegate(_page->table()));
    auto* cards = new AccentCardDelegate(
        [model, cardOf](int row) {
            // A row outside the model gives an empty card instead of reading past the rows.
            if (row < 0 || row >= model->rowCount())
                return AccentCard{};
            return cardOf(model->row(row));
        },
        _page->cards());
    _page->cards()->setItemDelegate(cards);
    // Rows, filters and search text all go to the same slot, which reads everything afresh, so it
    // does not matter which signal comes first.
    connect(list, &PagedListBase::rowsChanged, this, &SettlementsScreen::sync);
    connect(_c, filtersChanged, this, &SettlementsScreen::sync);
    connect(_c, searchChanged, this, &SettlementsScreen::sync);
}

// Creates _page around a model that already exists. Toolbars and delegates are attached to it
// later, so this comes before buildBars() and wireTab().
void SettlementsScreen::frameTab(ColumnModelBase* model, PagedListBase* list, const QString& title, const QString& emptyText,
                                 const QString& name)
{
    _page = new ListPageScaffold(SettlementLook::scaffoldOptions(title, emptyText), model, list, this);
    _page->setObjectName(name);
}

// Sets up the settlements tab in the order the later steps rely on: model, page, filters, bars,
// wiring. Only this tab connects row actions.
void SettlementsScreen::buildSettlements()
{
    LandlordPortalSettlementsController* c = _c;
    _settlementsModel = new SModel(settlementColumns(), settlementActions, this);
    // A row is named by its settlement's id where there is one, so the name follows the settlement
    // when the order changes: id 42 gives "settlement-row-42". Without an id the row's position is
    // used.
    _settlementsModel->setRowName([this](int row) {
        const Settlement& s = _settlementsModel->row(row);
        return QStringLiteral("settlement-row-") + (s.id ? QString::number(*s.id) : QString::number(row));
    });
    frameTab(_settlementsModel, c->settlementsList(), QStringLiteral("Settlements"), QStringLiteral("No settlements found"),
             QStringLiteral("landlordSettlementsList"));
    using C = LandlordPortalSettlementsController;
    // Both filters are added before buildBars(), which makes one control for each filter it finds.
    // Each is tied to a field of the list's query.
    _filters.add(FilterSet::ofQuery(c->settlementsList(), &LandlordSettlementsQuery::status,
                                    tabChoice(QStringLiteral("settlementStatus"), QStringLiteral("Status"),
                                              QStringLiteral("All statuses"), &C::statusOptions)));
    _filters.add(FilterSet::ofQuery(c->settlementsList(), &LandlordSettlementsQuery::period,
                                    tabChoice(QStringLiteral("settlementPeriod"), QStringLiteral("Period"),
                                              QStringLiteral("All time"), &C::periodOptions)));
    buildBars(QStringLiteral("Search settlements"), QStringLiteral("Download Settlements"));
    wireTab(
        c->settlementsList(), _settlementsModel, kSettlementChipColumn, [c](QString text) { return c->searchSettlements(std::move(text)); },
        [c] { return c->resetSettlementFilters(); }, [](const Settlement& s) { return SettlementLook::settlementCard(s); },
        &LandlordPortalSettlementsController::filtersChanged, &LandlordPortalSettlementsController::searchQueryChanged);
    connect(_settlementsModel, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) { openRow(row); });
}

// The ledger's counterpart of buildSettlements(), in the same order. It passes no row actions, so
// its rows open nothing.
void SettlementsScreen::buildLedger()
{
    LandlordPortalSettlementsController* c = _c;
    _ledgerModel = new LModel(ledgerColumns(), {}, this);
    _ledgerModel->setRowName([this](int row) {
        // Only a numeric id is used for the name; an absent one or one held as text falls back to
        // the row's position.
        const QJsonValue id = _ledgerModel->row(row).value(QStringLiteral("id"));
        return QStringLiteral("ledger-row-") + (id.isDouble() ? ST::ledgerText(id) : QString::number(row));
    });
    frameTab(_ledgerModel, c->ledgerList(), QStringLiteral("Settlement Ledger"), QStringLiteral("No ledger entries found"),
             QStringLiteral("landlordLedgerList"));
    using C = LandlordPortalSettlementsController;
    // Must precede buildBars() here as well, for the same reason.
    _filters.add(FilterSet::ofQuery(c->ledgerList(), &LandlordLedgerQuery::entryType,
                                    tabChoice(QStringLiteral("ledgerEntryType"), QStringLiteral("Entry type"),
                                              QStringLiteral("All types"), &C::entryTypeOptions)));
    _filters.add(FilterSet::ofQuery(c->ledgerList(), &LandlordLedgerQuery::period,
                                    tabChoice(QStringLiteral("ledgerPeriod"), QStringLiteral("Period"),
                                              QStringLiteral("All time"), &C::periodOptions)));
    buildBars(QStringLiteral("Search ledger"), QStringLiteral("Download Ledger"));
    // The ledger has its own filter and search signals, so a change on the settlements side does
    // not refresh this tab through them.
    wireTab(
        c->ledgerList(), _ledgerModel, kLedgerChipColumn, [c](QString text) { return c->searchLedger(std::move(text)); },
        [c] { return c->resetLedgerFilters(); }, [](const QJsonObject& e) { return SettlementLook::ledgerCard(e); },
        &LandlordPortalSettlementsController::ledgerFiltersChanged, &LandlordPortalSettlementsController::ledgerSearchQueryChanged);
}

// Makes the toolbar for wide layouts and the one for narrow layouts, and hands both to _page. Both
// exist all the time, each with its own search field and download button, so code that changes one
// has to change the other too.
void SettlementsScreen::buildBars(const QString& searchText, const QString& downloadNarrowText)
{
    // Captures searchText by reference, which is fine as the lambda is used only inside this
    // method.
    const auto makeSearch = [&searchText](const QString& name) {
        DelayedSearchField::Options so;
        so.placeholder = searchText;
        so.objectName = name;
        // A function and not a number, so the delay is read from the current timings when the
        // field asks for it.
        so.delay = [] { return LandlordPortalTimings::current().searchDelay; };
        auto* field = new DelayedSearchField(so);
        field->setAccessibleName(searchText);
        return field;
    };
    _search = makeSearch(QStringLiteral("settlementSearch"));
    _search->setFixedWidth(240);
    _toolbar = new QWidget();
    _toolbar->setObjectName(QStringLiteral("settlementFilterBar"));
    auto* bar = new QHBoxLayout(_toolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(12);
    FilterWidgets::fitBarField(_search, 240);
    bar->addWidget(FilterWidgets::labelledField(searchText, _search), 0, Qt::AlignBottom);
    // The controls are made with _toolbar as parent; sync() later passes the same widget to
    // refresh them.
    const QList<QPair<QString, QWidget*>> controls = _filters.labelledControls(_toolbar);
    for (const auto& [label, control] : controls) {
        FilterWidgets::fitBarField(control, 170);
        bar->addWidget(FilterWidgets::labelledField(label, control), 0, Qt::AlignBottom);
    }
    _reset = new QPushButton(QStringLiteral("Reset"));
    _reset->setObjectName(QStringLiteral("settlementResetButton"));
    _reset->setAccessibleName(QStringLiteral("Reset"));
    SettlementLook::styleOutlined(_reset);
    bar->addWidget(_reset, 0, Qt::AlignBottom);
    // The stretch separates the filters on the left from Download at the right edge.
    bar->addStretch(1);
    _download = FilterWidgets::downloadButton(QStringLiteral("settlementDownloadButton"));
    _download->setText(QStringLiteral("Download"));
    _download->setAccessibleName(QStringLiteral("Download"));
    bar->addWidget(_download, 0, Qt::AlignBottom);
    _page->setToolbar(_toolbar);
    _page->setSearchField(_search);

    // The narrow bar has only search and download. The filters and their reset are reached through
    // the sheet that openFilterSheet() shows.
    auto* narrow = new QWidget();
    narrow->setObjectName(QStringLiteral("settlementNarrowBar"));
    auto* narrowCol = new QVBoxLayout(narrow);
    narrowCol->setContentsMargins(0, 0, 0, 0);
    narrowCol->setSpacing(8);
    _narrowSearch = makeSearch(QStringLiteral("settlementNarrowSearch"));
    narrowCol->addWidget(_narrowSearch);
    _narrowDownload = FilterWidgets::downloadButton(QStringLiteral("settlementNarrowDownloadButton"));
    _narrowDownload->setText(downloadNarrowText);
    _narrowDownload->setAccessibleName(downloadNarrowText);
    _narrowDownload->setToolTip(downloadNarrowText);
    narrowCol->addWidget(_narrowDownload, 0, Qt::AlignRight);
    _page->setNarrowToolbar(narrow);

    // Both buttons start the same download(), which takes the tab into account itself.
    for (QPushButton* button : {_download, _narrowDownload})
        connect(button, &QPushButton::clicked, this, [this] { fireAndForget(download(), kScreenTag); });
}

// Brings the whole screen in line with the controller: rows, filter marks, the Reset button,
// filter controls and download buttons. It only reads from the controller, so it can be called at
// any time after the build, and calling it again changes nothing further.
void SettlementsScreen::sync()
{
    if (!_c)
        return;
    const bool filtered = showsLedger() ? _c->hasLedgerFilters() : _c->hasSettlementFilters();
    if (showsLedger())
        _ledgerModel->showRows(_c->ledgerList()->rows());
    else
        _settlementsModel->showRows(_c->settlementsList()->rows());
    _page->setFiltersActive(filtered);
    // Reset is in the bar only while there is something to reset.
    _reset->setVisible(filtered);
    _filters.refresh(_toolbar);
    const bool exporting = _c->isExporting();
    for (QPushButton* button : {_download, _narrowDownload}) {
        FilterWidgets::setDownloading(button, exporting);
        // Blocks a second export from either layout while one runs; download() checks the same
        // state again on its own.
        button->setEnabled(!exporting);
    }
}

// Opens the settlement behind a row. The model check covers the ledger tab, which builds no
// settlements model, and the range check a row that is no longer there. A settlement without an id
// is passed over.
void SettlementsScreen::openRow(int row)
{
    if (!_c || !_settlementsModel || row < 0 || row >= _settlementsModel->rowCount())
        return;
    const Settlement& s = _settlementsModel->row(row);
    if (s.id)
        _c->navigateToSettlementDetails(QString::number(*s.id));
}

// Asks for a format in a dialog that lists the filters in force, then has the controller export
// the tab's list. It returns without a dialog when an export is already running.
QCoro::Task<void> SettlementsScreen::download()
{
    if (!_c || _c->isExporting())
        co_return;
    // The dialog suspends this coroutine for as long as the user likes, so the controller is held
    // by a guarded pointer and tested again afterwards.
    QPointer<LandlordPortalSettlementsController> c = _c;
    using L = LandlordPortalSettlementsController;
    ExportFormatChooser::Options o;
    o.formats = L::exportFormats();
    o.formatHeading = QStringLiteral("Select download format:");
    o.confirmText = QStringLiteral("Download");
    if (showsLedger()) {
        o.title = QStringLiteral("Download Settlement Ledger");
        o.filtersHeading = QStringLiteral("You are about to download settlement ledger with these filters:");
        // The labels are read before the dialog opens and serve only as its text; the download
        // call below is given nothing but the format.
        o.appliedFilters = {{QStringLiteral("Entry Type"), L::filterLabel(c->selectedEntryType(), L::entryTypeOptions(),
                                                                          QStringLiteral("All types"))},
                            {QStringLiteral("Period"), L::filterLabel(c->selectedLedgerPeriod(), L::periodOptions(),
                                                                      QStringLiteral("All time"))},
                            {QStringLiteral("Search"), SettlementLook::searchLine(c->ledgerSearchQuery())}};
    } else {
        o.title = QStringLiteral("Download Settlements");
        o.filtersHeading = QStringLiteral("You are about to download settlements with these filters:");
        o.appliedFilters = {{QStringLiteral("Status"), L::filterLabel(c->selectedStatus(), L::statusOptions(),
                                                                      QStringLiteral("All statuses"))},
                            {QStringLiteral("Period"), L::filterLabel(c->selectedPeriod(), L::periodOptions(),
                                                                      QStringLiteral("All time"))},
                            {QStringLiteral("Search"), SettlementLook::searchLine(c->searchQuery())}};
    }
    // An empty result means that no format was chosen, and the export is dropped without a
    // message.
    const std::optional<ExportFormat> format = co_await ExportFormatChooser::choose(this, o);
    if (!format || !c)
        co_return;
    if (showsLedger())
        co_await c->downloadLedger(*format);
    else
        co_await c->downloadSettlements(*format);
}

// Shows the tab's filters in a sheet for layouts whose bar has no room for them, and completes
// when the sheet's own task does.
QCoro::Task<void> SettlementsScreen::openFilterSheet()
{
    if (!_c)
        co_return;
    QPointer<LandlordPortalSettlementsController> c = _c;
    // Copied into a local so that the lambdas below can tell the tab without touching the screen.
    const bool ledger = showsLedger();
    FilterSet::SheetOptions sheet;
    sheet.objectName = QStringLiteral("settlementFilterSheet");
    sheet.applyInPlace = true;
    sheet.doneText = QStringLiteral("Apply Filters");
    sheet.closeName = QStringLiteral("closeFilterSheetButton");
    // Asked while the sheet is open, so it reads the controller each time; with the controller
    // gone it answers false.
    sheet.activeNow = [c, ledger] { return c && (ledger ? c->hasLedgerFilters() : c->hasSettlementFilters()); };
    QPointer<SettlementsScreen> self(this);
    // Empties the search fields before the reset, as the Reset button does. Screen and controller
    // are tested separately, so the filters are still reset when only the screen has gone.
    const std::function<void()> clearAll = [self, c, ledger] {
        if (self)
            emptySearchFields(self->_search, self->_narrowSearch);
        if (c)
            fireAndForget(ledger ? c->resetLedgerFilters() : c->resetSettlementFilters(), kScreenTag);
    };
    // The state at opening; later changes reach the sheet through activeNow.
    const bool active = ledger ? _c->hasLedgerFilters() : _c->hasSettlementFilters();
    // Awaited here, so that the options and clearAll stay alive in this coroutine's frame while
    // the sheet uses them.
    co_await _filters.openSheet(this, sheet, active, clearAll);
}
