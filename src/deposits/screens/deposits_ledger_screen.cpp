/*
 * Shows the deposits ledger as a table or cards with filters by search text, tenant, lease and
 * dates, and exports it. One set of LedgerFilterControls is made for the bar and another for the
 * filter sheet; both write to the same controller and read their state back in sync(), so the two
 * agree. A user's choice sets the filter on the controller and then applies it; the controller's
 * signals run the screen's sync(), which refreshes rows, total and the controls. A reset must
 * cancel waiting searches before it clears the filters.
 */
#include "deposits/screens/deposits_ledger_screen.h"

#include "deposits/api/deposits_ledger_api_service.h"
#include "deposits/controllers/deposits_ledger_controller.h"
#include "deposits/deposits_timings.h"
#include "deposits/screens/deposits_register_parts.h"
#include "deposits/screens/deposits_section_nav.h"
#include "deposits/screens/deposits_text.h"
#include "foundation/async.h"
#include "foundation/json_readers.h"
#include "foundation/list/export_flow.h"
#include "foundation/registry.h"
#include "services/tenants/tenant_controller.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/filter_set.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

namespace {
const QString kLedgerPageTag = QStringLiteral("deposits-ledger");

using LedgerModel = ColumnTableModel<QJsonObject>;

// The tenant pick-list's rows: only ids that read as integers, "Tenant" for a missing name.
QList<SearchablePickList::Item> tenantItems(const QList<QJsonObject>& rows)
{
    QList<SearchablePickList::Item> items;
    for (const QJsonObject& row : rows) {
        // A row without a whole-number id is left out, as the id is what the tenant filter works
        // with. An id of 12 becomes the value "12".
        const std::optional<qint64> n = JsonReaders::wholeNumberOf(row.value(QStringLiteral("id")));
        if (!n)
            continue;
        const QJsonValue name = row.value(QStringLiteral("name"));
        items.append({name.isString() ? name.toString() : QStringLiteral("Tenant"), QString::number(*n), {}});
    }
    return items;
}

QDate today() { return QDate::currentDate(); }

} // namespace

// ---------------------------------------------------------------- filter controls

LedgerFilterControls::LedgerFilterControls(DepositsLedgerController* ledger, TenantController* tenants, const QString& prefix,
                                           QObject* parent)
    : QObject(parent), _ledger(ledger), _tenants(tenants)
{
    DelayedSearchField::Options so;
    so.placeholder = QStringLiteral("Search...");
    so.objectName = prefix + QStringLiteral("Search");
    so.quickPause = true;
    _search = new DelayedSearchField(so);
    _search->setAccessibleName(QStringLiteral("Search"));
    connect(_search, &DelayedSearchField::searchRequested, this, [this](const QString& text) {
        if (_ledger)
            fireAndForget(_ledger->search(text), kLedgerPageTag); // as typed
    });

    SearchablePickList::Options po;
    po.title = QStringLiteral("Select Tenant");
    po.searchHint = QStringLiteral("Search tenants...");
    po.allLabel = QStringLiteral("All Tenants");
    po.emptyText = QStringLiteral("Choose tenant");
    po.debounce = DepositsTimings::current().tenantSearchDelay;
    po.cancelButton = true;
    po.objectName = QStringLiteral("tenantSearchDialog");
    // The loader gets its own guarded copy of the pointer and doesn't use this. An empty search is
    // sent as no term at all, and the controller is tested again after the wait, because it may
    // have gone while the tenants were loading.
    QPointer<TenantController> t = _tenants;
    SearchablePickList::Loader loader = [t](QString search) -> QCoro::Task<QList<SearchablePickList::Item>> {
        if (!t)
            co_return {};
        const std::optional<QString> term = search.isEmpty() ? std::nullopt : std::optional<QString>(search);
        co_await t->fetchTenantsForDropdowns(term);
        co_return t ? tenantItems(t->dropdownTenants()) : QList<SearchablePickList::Item>{};
    };
    _tenant = new PickField(prefix + QStringLiteral("Tenant"), QStringLiteral("Tenant"), loader, po);
    connect(_tenant, &PickField::picked, this, [this](const QVariant& value, const QString& label) {
        if (!_ledger)
            return;
        // An invalid value means no tenant: id and name are cleared together, so the field can't
        // show the name of a filter that is no longer set. The filter has to be set before
        // applyFilters() runs, or the old choice would be applied.
        if (value.isValid())
            _ledger->setTenantFilter(value.toString(), label);
        else
            _ledger->setTenantFilter(std::nullopt, std::nullopt);
        fireAndForget(_ledger->applyFilters(), kLedgerPageTag);
    });
    if (_tenants) {
        // Carries the controller's loading flag and tenant rows into the field. It runs on both
        // signals and once by hand below, since rows loaded before these controls existed raise no
        // signal for them.
        auto busy = [this] {
            if (!_tenants)
                return;
            _tenant->setLoading(_tenants->isLoadingDropdownTenants());
            // The dialog opens on the rows held; it loads only when typed in.
            _tenant->setInitialItems(tenantItems(_tenants->dropdownTenants()));
        };
        connect(_tenants, &TenantController::isLoadingDropdownTenantsChanged, _tenant, busy);
        connect(_tenants, &TenantController::dropdownTenantsChanged, _tenant, busy);
        busy();
    }

    _lease = new QComboBox();
    _lease->setObjectName(prefix + QStringLiteral("Lease"));
    _lease->setAccessibleName(QStringLiteral("Lease"));
    _lease->setPlaceholderText(QStringLiteral("Leases"));
    _lease->addItem(QStringLiteral("Leases"), QStringLiteral("All"));
    // activated fires for a user's choice and not for setCurrentIndex(), so the index that sync()
    // sets doesn't come back as a new filter.
    connect(_lease, &QComboBox::activated, this, [this](int index) {
        if (!_ledger)
            return;
        const QString value = _lease->itemData(index).toString();
        // "All" stands for no lease filter.
        _ledger->setLeaseFilter(value == QLatin1String("All") ? std::nullopt : std::optional<QString>(value));
        fireAndForget(_ledger->applyFilters(), kLedgerPageTag);
    });

    // Makes either date field; start decides which end of the range an edit sets. A cleared field
    // is passed on as no date. prefix is held by reference and used during the call alone, while
    // the connected lambda keeps its own copy of start.
    auto dateField = [this, &prefix](const QString& name, const QString& label, bool start) {
        auto* field = new DateField(prefix + name, label);
        field->setDateFormat(QStringLiteral("d/M/yyyy"));
        field->setEmptyText(QStringLiteral("Date"));
        // Days run from 1 January 2020 to the day the controls are made.
        field->setBounds(QDate(2020, 1, 1), today());
        connect(field, &DateField::dateEdited, this, [this, start](std::optional<QDate> day) {
            if (!_ledger)
                return;
            if (start)
                _ledger->setStartDate(day);
            else
                _ledger->setEndDate(day);
            fireAndForget(_ledger->applyFilters(), kLedgerPageTag);
        });
        return field;
    };
    _start = dateField(QStringLiteral("StartDate"), QStringLiteral("Start Date"), true);
    _end = dateField(QStringLiteral("EndDate"), QStringLiteral("End Date"), false);

    _download = UiKit::iconButton(QStringLiteral("download"), QStringLiteral("download"), QStringLiteral("Download"),
                                  ThemeController::current().primary, 20);
    _download->setObjectName(prefix + QStringLiteral("Download"));
    connect(_download, &QToolButton::clicked, this, &LedgerFilterControls::downloadRequested);
    if (_ledger)
        FilterWidgets::restWhileExporting(_download, _ledger->exportFlow());
    // The ledger may already hold filters, as when the sheet is made after the bar was used, so
    // new controls start from its state, search text included.
    sync(true);
}

// The screen's refreshes pass false, so that a reload doesn't overwrite text the user is still
// typing; the constructor passes true to take over the recorded query.
void LedgerFilterControls::sync(bool searchToo)
{
    if (!_ledger)
        return;
    const std::optional<QString>& id = _ledger->selectedTenantId();
    // Without a tenant the value is an invalid QVariant, the same form in which the field's picked
    // signal reports a cleared choice.
    _tenant->setValue(id ? QVariant(*id) : QVariant(), _ledger->selectedTenantName().value_or(QStringLiteral("Tenant")));
    _start->setDate(_ledger->startDate());
    _end->setDate(_ledger->endDate());
    // The box holds a single row, "Leases" at index 0, for no filter. A lease selected on the
    // controller has no row here, so -1 deselects and the placeholder shows.
    _lease->setCurrentIndex(_ledger->selectedLeaseId() ? -1 : 0);
    if (searchToo && _search->text() != _ledger->searchQuery())
        _search->setTextQuietly(_ledger->searchQuery());
}

void LedgerFilterControls::cancelPendingSearch() { _search->cancelPending(); }

// ---------------------------------------------------------------- page

ExportSpec DepositsLedgerScreen::exportSpec()
{
    ExportSpec spec = ExportSpec::fileDownload(QStringLiteral("deposits_ledger"),
                                               QStringLiteral("Failed to download deposits ledger: "),
                                               QStringLiteral("[DepositsLedger] Download failed: "));
    spec.path = QString::fromLatin1(DepositsLedgerApiService::kBase);
    return spec;
}

QList<LedgerModel::Column> DepositsLedgerScreen::columns()
{
    using Col = LedgerModel::Column;
    // Amounts stand at the right, as figures, and are never cut.
    constexpr Qt::Alignment figure = Qt::AlignRight | Qt::AlignVCenter;
    // Makes the text function for one amount. The inner lambda keeps the key's pointer, not a copy
    // of its text, so the key must outlive the column; the string literals passed below do.
    auto money = [](const char* key) { return [key](const QJsonObject& r) { return DepositsText::ledgerMoney(r, key); }; };
    Col tenant{.headerKey = "tenant", .weight = QFont::DemiBold};
    tenant.text = DepositsText::ledgerTenant;
    // A key the row lacks (or holds null) reads "N/A".
    auto orNone = [](const char* key) {
        return [key](const QJsonObject& r) {
            const QJsonValue v = r.value(QLatin1String(key));
            return v.isUndefined() || v.isNull() ? QStringLiteral("N/A") : DepositsText::textOf(v);
        };
    };
    Col lease{.headerKey = "lease_code"};
    lease.text = orNone("lease_code");
    Col property{.headerKey = "property"};
    property.text = orNone("property_name");
    Col required{.headerText = "REQUIRED", .alignment = figure};
    required.text = money("required_amount");
    Col paid{.headerText = "PAID", .alignment = figure};
    paid.text = money("paid_amount");
    Col held{.headerText = "HELD DEPOSIT", .alignment = figure};
    held.text = money("held_deposit");
    Col total{.headerText = "TOTAL TENANT DEPOSIT", .alignment = figure, .weight = QFont::DemiBold};
    total.text = money("total_tenant_balance");
    // The colour is fixed and doesn't depend on the amount.
    total.color = [](const QJsonObject&) { return Material::blue; };
    Col unpaid{.headerText = "UNPAID BALANCE", .alignment = figure};
    unpaid.text = money("unpaid_balance");
    Col deposited{.headerKey = "deposited_at"};
    // The day shown under this header comes from the row's created_at.
    deposited.text = [](const QJsonObject& r) { return DepositsText::shortDay(r.value(QStringLiteral("created_at"))); };
    return {tenant, lease, property, required, paid, held, total, unpaid, deposited};
}

DepositsLedgerScreen::DepositsLedgerScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DepositsLedgerScreen"));
    followTheme(this);
    // The first lookup makes the controller, which starts loading page 1.
    _c = &DepositsLedgerController::registered();
    _tenants = &TenantController::registered();
    DepositsLedgerController* c = _c;

    // The ledger has no row actions, so the callback gives an empty list for any row.
    _model = new LedgerModel(columns(), [](const QJsonObject&) { return QList<RowAction>{}; }, this);
    ListPageScaffold::Options o = DepositsRegister::scaffoldOptions(DepositsSectionBar::Deposits, QStringLiteral("No deposits found"));
    o.title = QStringLiteral("Deposits");
    // "Deposits" over "<n> total deposits".
    const DepositsRegister::Frame frame = DepositsRegister::frame(
        this, DepositsSectionBar::Deposits, o, _model, c->ledger(),
        {QStringLiteral("Deposits"), QStringLiteral("ledgerTitle"), QStringLiteral("ledgerTotal")}, [](const QJsonObject& r) {
            AccentCard card;
            card.accent = DepositsText::ledgerEdge(r);
            card.title = DepositsText::ledgerTenant(r).trimmed();
            // The subtitle joins property and lease: "Elm House" with lease "L-7" gives "Elm House
            // - L-7", without a lease "Elm House", and without a property name "N/A - L-7".
            const QJsonValue property = r.value(QStringLiteral("property_name"));
            card.subtitle = property.isString() ? property.toString() : QStringLiteral("N/A");
            const QString lease = DepositsText::textOf(r.value(QStringLiteral("lease_code")));
            if (!lease.isEmpty())
                card.subtitle += QStringLiteral(" - ") + lease;
            card.panel = {{QStringLiteral("Required"), DepositsText::ledgerMoney(r, "required_amount")},
                          {QStringLiteral("Paid"), DepositsText::ledgerMoney(r, "paid_amount")}};
            card.rows = {{QStringLiteral("Unpaid Bal."), DepositsText::ledgerMoney(r, "unpaid_balance")},
                         {QStringLiteral("Total Bal."), DepositsText::ledgerMoney(r, "total_tenant_balance")}};
            return card;
        });
    _bar = frame.bar;
    _page = frame.page;
    _total = frame.total;

    // The filter bar, on desktop widths (below them the sheet holds the same controls).
    _barControls = new LedgerFilterControls(c, _tenants, QStringLiteral("ledgerBar"), this);
    // As high as the fields beside it, with the padding that leaves its text room.
    FilterWidgets::fitBarField(_barControls->search());
    _reset = DepositsRegister::resetButton(QStringLiteral("ledgerReset"));
    _page->setToolbar(FilterWidgets::labelledStrip(
        QStringLiteral("ledgerFilterBar"),
        {{QStringLiteral("Search"), _barControls->search()}, {QStringLiteral("Tenant"), _barControls->tenant()},
         {QStringLiteral("Lease"), _barControls->lease()}, {QStringLiteral("Start Date"), _barControls->startDate()},
         {QStringLiteral("End Date"), _barControls->endDate()}},
        {_barControls->download(), _reset}));
    _page->setSearchField(_barControls->search());

    connect(_barControls, &LedgerFilterControls::downloadRequested, this, [this] { fireAndForget(openExport(), kLedgerPageTag); });
    connect(_reset, &QPushButton::clicked, this, [this] { fireAndForget(resetFilters(), kLedgerPageTag); });
    connect(_page, &ListPageScaffold::filtersRequested, this, [this] { fireAndForget(openFilterSheet(), kLedgerPageTag); });
    connect(c->ledger(), &PagedListBase::rowsChanged, this, &DepositsLedgerScreen::sync);
    connect(c->ledger()->state(), &PagedListState::changed, this, &DepositsLedgerScreen::sync);
    connect(c, &DepositsLedgerController::filtersChanged, this, &DepositsLedgerScreen::sync);
    // The signals report later changes alone, so what the controller already holds is shown once
    // here. The model, total, page and bar controls must exist by now, as sync() uses them.
    sync();

    // The tenant pick-list without a search, once the page shows; the
    // ledger's own first page (the start-up load, when it still runs, is it).
    fireAndForgetLater(this, _tenants.data(), [](TenantController* t) { return t->fetchTenantsForDropdowns(); },
                       kLedgerPageTag);
    // Detached, so the constructor returns while the page is still loading; the rows arrive
    // through the signals connected above.
    fireAndForget(c->openLedger(), kLedgerPageTag);
}

void DepositsLedgerScreen::sync()
{
    if (!_c)
        return;
    _model->showRows(_c->ledger()->rows()); // a next page keeps the cards' scroll
    _total->setText(QStringLiteral("%1 total deposits").arg(_c->ledger()->state()->total()));
    _page->setFiltersActive(_c->hasActiveFilters());
    _barControls->sync(false);
    if (_sheetControls)
        _sheetControls->sync(false);
}

QWidget* DepositsLedgerScreen::filterSheet() const
{
    // The sheet is found from the controls living in it: no controls, no sheet. openFilterSheet()
    // relies on this to avoid opening a second one.
    return _sheetControls ? SlideUpPanel::panelOf(_sheetControls->search()) : nullptr;
}

QCoro::Task<void> DepositsLedgerScreen::resetFilters()
{
    QPointer<DepositsLedgerScreen> self(this);
    // A search still waiting would record its text after the reset.
    _barControls->cancelPendingSearch();
    // The fields are emptied by hand, since the screen's sync() leaves search text alone when
    // clearFilters() signals its change.
    _barControls->search()->setTextQuietly(QString());
    if (_sheetControls) {
        _sheetControls->cancelPendingSearch();
        _sheetControls->search()->setTextQuietly(QString());
    }
    if (!_c)
        co_return;
    co_await _c->clearFilters();
}

QCoro::Task<void> DepositsLedgerScreen::openExport()
{
    QPointer<DepositsLedgerController> c = _c;
    if (!c)
        co_return;
    ExportFormatChooser::Options options;
    options.title = QStringLiteral("Export Ledger");
    // Describes the filters as they stand when the chooser opens.
    options.appliedFilters = DepositsText::ledgerSummary(*c);
    // The guarded pointer is captured by value, so the download doesn't go through the screen,
    // which may be deleted while the chooser or the download runs.
    const ExportFormatChooser::Download download = [c](QString format) { return c->downloadDepositsLedger(format); };
    const ExportSpec spec = exportSpec();
    co_await ExportFormatChooser::chooseAndRun(this, options, c->exportFlow(), spec, download);
}

QCoro::Task<void> DepositsLedgerScreen::openFilterSheet()
{
    // Stops a second sheet over an open one; without a controller there is nothing to filter.
    if (filterSheet() || !_c)
        co_return;
    QPointer<DepositsLedgerScreen> self(this);
    const AppTheme theme = ThemeController::current();
    // The sheet's controls go with it: they are made with its first row and
    // live as long as its search field.
    const std::function<LedgerFilterControls*()> controls = [this]() -> LedgerFilterControls* {
        // Whichever field is made first creates the controls, and the others get the same set
        // back. While the sheet is up, sync() refreshes them through _sheetControls.
        if (!_sheetControls) {
            auto* made = new LedgerFilterControls(_c, _tenants, QStringLiteral("ledgerSheet"), this);
            made->setParent(made->search());
            _sheetControls = made;
            // The sheet's search shares the bar's text.
            DelayedSearchField::mirror(made->search(), _barControls->search());
            // The controls' constructor has filled in the recorded query, but the bar may hold
            // newer text whose search is still waiting. With "smi" recorded and "smith" typed, the
            // sheet opens with "smith".
            made->search()->setTextQuietly(_barControls->search()->text());
            made->download()->hide(); // the sheet's own full-width button stands in
        }
        return _sheetControls;
    };
    FilterSet sheet;
    sheet.add(FilterSet::Field{.label = QStringLiteral("Search"), .make = [controls] { return controls()->search(); }});
    sheet.add(FilterSet::Field{.label = QStringLiteral("Tenant"), .make = [controls] { return controls()->tenant(); }});
    sheet.add(FilterSet::Field{.label = QStringLiteral("Lease"), .make = [controls] { return controls()->lease(); }});
    sheet.add(FilterSet::Field{.make = [controls] {
        return FilterWidgets::labelledStrip(
            {}, {{QStringLiteral("Start Date"), controls()->startDate()}, {QStringLiteral("End Date"), controls()->endDate()}},
            {controls()->download()});
    }});
    sheet.add(FilterSet::Field{.make = [this, theme] {
        auto* download = new QPushButton(UiKit::icon(QStringLiteral("download"), QStringLiteral("download"), theme.primary, 18),
                                         QStringLiteral("Download"));
        download->setObjectName(QStringLiteral("ledgerSheetDownload"));
        // This button is tied to the same flow as the bar's, so an export started from one place
        // affects both.
        FilterWidgets::restWhileExporting(download, _c->exportFlow());
        connect(download, &QPushButton::clicked, this, [this] { fireAndForget(openExport(), kLedgerPageTag); });
        return static_cast<QWidget*>(download);
    }});
    FilterSet::SheetOptions o = FilterSet::applyAndClose(QStringLiteral("ledger"));
    // Reads the filter state at the time of the call, whereas the flag passed to openSheet() below
    // is the state at opening. This callback and clearAll test self, since the screen may have
    // gone by the time they are called.
    o.activeNow = [self] { return self && self->_c && self->_c->hasActiveFilters(); };
    const std::function<void()> clearAll = [self] {
        if (self)
            fireAndForget(self->resetFilters(), kLedgerPageTag);
    };
    // sheet and o are locals of this coroutine, so awaiting here keeps them alive until
    // openSheet() has finished.
    co_await sheet.openSheet(this, o, _c->hasActiveFilters(), clearAll);
}
