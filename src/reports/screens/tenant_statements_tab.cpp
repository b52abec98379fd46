/*
 * Lets the user choose a tenant and a period, then shows that tenant's statement as a balance
 * header and a ledger. The tenant's id and name live here, while the period and the statement live
 * in the controller: a choice is stored, fetchStatement() starts the request, and the controller's
 * signals bring the result back. Those signals lead to rebuildStatementArea(), which replaces the
 * whole lower area, or to updateLedger(), which only refills the rows and pager. syncFilters()
 * brings the filter widgets into line with the present state and is called after each rebuild. The
 * filter row must be built before the statement area, because syncFilters() uses the tenant field
 * unchecked. Dialogs are coroutines that check the tab still exists once they resume.
 */
#include "reports/screens/tenant_statements_tab.h"

#include "foundation/async.h"
#include "foundation/json_readers.h"
#include "foundation/list/export_flow.h"
#include "reports/api/agent_reports_api_service.h"
#include "reports/models/report_figures.h"
#include "foundation/formatting/string_format.h"
#include "services/tenants/tenant_controller.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Passed along with each task this tab starts without awaiting it.
const QString kStatementsTag = QStringLiteral("tenant statements");
using EntryKind = StatementText::Kind;
using LedgerModel = ColumnTableModel<LedgerEntry>;

// The colour of an entry's amount, in the cards and in the details dialog. A charge leaves the
// switch and gets the final red, as would a kind not listed; having no default lets the compiler
// warn when a kind is added.
QColor statementKindColour(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Payment:
        return Material::green;
    case EntryKind::Adjustment:
        return Material::blue;
    case EntryKind::Charge:
        break;
    }
    return Material::red;
}

// Returns a button without a parent; the layout it is added to takes it over. The theme's colour
// is read at the call and fixed in the stylesheet.
QPushButton* statementTextButton(const QString& name, const QString& text, const QString& icon)
{
    const AppTheme theme = ThemeController::current();
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setAccessibleName(text);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(UiKit::icon(icon, QStringLiteral("x"), theme.primary, 18));
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; padding: 8px 10px; border: none; }").arg(UiKit::css(theme.primary)));
    return b;
}

// Turns raw tenant rows into pick list items with the name as label and the id, as text, as value.
QList<SearchablePickList::Item> statementTenantItems(const QList<QJsonObject>& rows)
{
    QList<SearchablePickList::Item> items;
    for (const QJsonObject& row : rows) {
        bool whole = false;
        const qint64 id = json::str(row.value(QStringLiteral("id"))).toLongLong(&whole);
        // A row whose id is not a whole number is left out, as it could not be asked for later.
        // The text "12" is kept and "abc" is skipped.
        if (!whole)
            continue;
        // A missing, non-text or empty name becomes "Tenant", so the row can still be read and
        // picked.
        QString name = row.value(QStringLiteral("name")).isString() ? row.value(QStringLiteral("name")).toString() : QString();
        if (name.isEmpty())
            name = QStringLiteral("Tenant");
        items.append({name, QString::number(id)});
    }
    return items;
}

} // namespace

TenantStatementsTab::TenantStatementsTab(ReportsController* controller, QScrollArea* scroll, QWidget* parent)
    : QWidget(parent), _controller(controller), _scroll(scroll)
{
    setObjectName(QStringLiteral("TenantStatementsTab"));
    Registry& registry = Registry::instance();
    // Registers the tenant controller if no one has yet. It has to be registered before it is
    // looked up and held.
    if (!registry.isRegistered<TenantController>())
        registry.lazyPut<TenantController>();
    registry.find<TenantController>();
    _tenants = registry.hold<TenantController>();
    _export = new ExportFlow(&registry.find<AgentReportsApiService>().http(), this);

    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(16);

    const AppTheme theme = ThemeController::current();
    QVBoxLayout* filterColumn = nullptr;
    Card* filters = UiKit::card(&filterColumn, 16);
    filters->setObjectName(QStringLiteral("statementFilters"));
    _filterColumn = filterColumn;
    _filterColumn->setSpacing(12);
    // Made once and kept for the tab's life; buildFilterRow() moves it from one heading to the
    // next. The ignored width policy stops a long period text from widening the card.
    _period = PlainLabel::make(QString(), 13, 500, Material::grey600, QStringLiteral("statementPeriod"));
    _period->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _column->addWidget(filters);
    (void)theme;

    // Both parts take another form at another width, so both are rebuilt. The filter row goes
    // first, because rebuildStatementArea() ends in syncFilters(), which writes to the tenant
    // field.
    _width = followWidth(this, [this] {
        buildFilterRow();
        rebuildStatementArea();
    });
    _wide = _width->isWide();
    buildFilterRow();
    rebuildStatementArea();

    if (_controller) {
        connect(_controller, &ReportsController::tenantStatementChanged, this, [this] {
            // A new statement (or its emptying at a fetch's start) starts at page 1; the size stays.
            _paging.restart();
            rebuildStatementArea();
            syncFilters();
        });
        // With no statement, the area switches between the spinner and the empty card, so it is
        // rebuilt. With one on screen, only the pager's loading state has to change, and the rows
        // can stay.
        connect(_controller, &ReportsController::isLoadingTenantStatementChanged, this, [this] {
            if (!_controller->tenantStatement())
                rebuildStatementArea();
            else
                updateLedger();
        });
        // Only the period line, the date fields and the filter mark depend on this. The fetch is
        // started by the methods that set the period.
        connect(_controller, &ReportsController::statementPeriodChanged, this, &TenantStatementsTab::syncFilters);
    }
    if (_tenants)
        connect(_tenants.get(), &TenantController::isLoadingDropdownTenantsChanged, this, &TenantStatementsTab::syncFilters);
    // Asked for through a callback because each buildFilterRow() makes a new tenant field.
    PageFocus::setFirst(this, [this]() -> QWidget* { return _tenantField; });

}

// Starts the tenant list fetch once. _started is set before the timer fires, so a second show
// event in between does not queue another fetch.
void TenantStatementsTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    // After the first frame on screen: the light tenant list.
    QTimer::singleShot(0, this, [this] {
        // The tab was hidden again before its turn came. Clearing the flag lets the next show
        // event try again.
        if (!isVisible()) {
            _started = false;
            return;
        }
        if (_tenants)
            fireAndForget(_tenants->fetchTenantsForDropdowns(), kStatementsTag);
    });
}

bool TenantStatementsTab::isWide() const
{
    return _width->isWide();
}

// The full ledger of the current statement, not just the rows on screen. The static empty list
// gives the returned reference something to refer to when there is no controller, statement or
// ledger. Use the result at once and do not keep it past a change of statement.
const QList<LedgerEntry>& TenantStatementsTab::entries() const
{
    static const QList<LedgerEntry> none;
    if (!_controller || !_controller->tenantStatement() || !_controller->tenantStatement()->ledger)
        return none;
    return *_controller->tenantStatement()->ledger;
}

// Replaces the heading and the filter row with those for the current width. It can run any number
// of times; the choices survive because they are kept in this tab's fields and in the controller,
// not in the widgets.
void TenantStatementsTab::buildFilterRow()
{
    const AppTheme theme = ThemeController::current();
    const bool wide = _width->isWide();
    // The period line moves into the new heading.
    _period->setParent(nullptr);
    // The period label was detached just above, since as a child of the old heading it would be
    // discarded with it.
    UiKit::discard(_heading);
    UiKit::discard(_filterRow);
    // These exist in one of the two forms only. Nulling them lets syncFilters() skip what the new
    // form lacks instead of touching discarded widgets. The tenant field and its spinner are made
    // in both forms.
    _start = nullptr;
    _end = nullptr;
    _exportButton = nullptr;
    _exportIcon = nullptr;
    _filterButton = nullptr;
    _filterDot = nullptr;

    _heading = new QWidget();
    _heading->setObjectName(QStringLiteral("statementHeading"));
    auto* title = PlainLabel::make(QStringLiteral("Select Tenant"), 15, 600, theme.textPrimary, QStringLiteral("selectTenantTitle"));
    if (wide) {
        auto* row = new QHBoxLayout(_heading);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(title);
        row->addStretch();
        // The label's width hint is ignored, so the stretch of 1 is what gives it room beside the
        // spacer.
        row->addWidget(_period, 1);
        _period->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    } else {
        auto* col = new QVBoxLayout(_heading);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        col->addWidget(title);
        col->addWidget(_period);
        _period->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    _filterColumn->addWidget(_heading);

    _filterRow = new QWidget();
    _filterRow->setObjectName(QStringLiteral("statementFilterRow"));
    auto* row = new QHBoxLayout(_filterRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    _tenantField = new QPushButton();
    _tenantField->setObjectName(QStringLiteral("tenantField"));
    _tenantField->setAccessibleName(QStringLiteral("Tenant"));
    _tenantField->setCursor(Qt::PointingHandCursor);
    _tenantField->setIcon(UiKit::icon(QStringLiteral("user"), QStringLiteral("user"), Material::grey600, 18));
    // With no minimum and an ignored width hint, a long tenant name is cut off in the field
    // instead of pushing the other controls aside.
    _tenantField->setMinimumWidth(0);
    _tenantField->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Borrows the look of the input fields by swapping their selector for QPushButton. The
    // searched text has to match the selector in fieldStyle() exactly; if that changes, nothing is
    // replaced and the button loses the look.
    _tenantField->setStyleSheet(UiKit::fieldStyle().replace(QStringLiteral("QLineEdit, QComboBox, QPlainTextEdit"),
                                                            QStringLiteral("QPushButton")) +
                                QStringLiteral(" QPushButton { text-align: left; }"));
    _tenantBusy = new DotSpinner(theme.primary, 16);
    _tenantBusy->setObjectName(QStringLiteral("tenantFieldBusy"));
    // A layout inside the button keeps the spinner at its right edge, over the same field that
    // shows the tenant's name.
    auto* inField = new QHBoxLayout(_tenantField);
    inField->setContentsMargins(0, 0, 10, 0);
    inField->addStretch();
    inField->addWidget(_tenantBusy, 0, Qt::AlignVCenter);
    connect(_tenantField, &QPushButton::clicked, this,
            [this] { fireAndForget(_showTenantSearchDialog(), kStatementsTag); });
    QWidget* tenant = FilterWidgets::labelledField(QStringLiteral("Tenant"), _tenantField);
    tenant->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* refresh = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"),
                                      theme.textPrimary, 20);
    refresh->setObjectName(QStringLiteral("statementRefresh"));
    connect(refresh, &QToolButton::clicked, this, &TenantStatementsTab::refresh);

    // On wide screens the dates stand in the row and each edit takes effect at once. Below that
    // they move to a sheet, where they wait for "Apply Filters".
    if (wide) {
        row->addWidget(tenant, 3);
        const QDate today = QDate::currentDate();
        _start = new DateField(QStringLiteral("statementStartDate"), QStringLiteral("Start Date"));
        _end = new DateField(QStringLiteral("statementEndDate"), QStringLiteral("End Date"));
        // Both fields accept dates from 1 January 2020 to the day the row was built. They cannot
        // be cleared one by one; Reset clears the two together.
        for (DateField* f : {_start, _end}) {
            f->setBounds(QDate(2020, 1, 1), today);
            f->setDateFormat(QStringLiteral("d/M/yyyy"));
            f->setClearable(false);
        }
        connect(_start, &DateField::dateEdited, this, [this](std::optional<QDate> d) { setStartDate(d); });
        connect(_end, &DateField::dateEdited, this, [this](std::optional<QDate> d) { setEndDate(d); });
        row->addWidget(FilterWidgets::labelledField(QStringLiteral("Start Date"), _start), 1);
        row->addWidget(FilterWidgets::labelledField(QStringLiteral("End Date"), _end), 1);
        auto* reset = statementTextButton(QStringLiteral("statementReset"), QStringLiteral("Reset"), QStringLiteral("filter-off"));
        connect(reset, &QPushButton::clicked, this, &TenantStatementsTab::_clearDateFilter);
        row->addWidget(reset, 0, Qt::AlignBottom);
        row->addWidget(refresh, 0, Qt::AlignBottom);
        // Made with the row in any case; syncFilters() decides whether it is visible.
        _exportButton = new QPushButton(QStringLiteral("Export"));
        _exportButton->setObjectName(QStringLiteral("statementExport"));
        _exportButton->setAccessibleName(QStringLiteral("Export"));
        _exportButton->setIcon(UiKit::icon(QStringLiteral("download"), QStringLiteral("download"), Qt::white, 18));
        UiKit::styleFilledButton(_exportButton, theme.primary, 10, 13);
        connect(_exportButton, &QPushButton::clicked, this, [this] { fireAndForget(_showDownloadDialog(), kStatementsTag); });
        row->addWidget(_exportButton, 0, Qt::AlignBottom);
    } else {
        row->addWidget(tenant, 1);
        _filterButton = UiKit::iconButton(QStringLiteral("filter"), QStringLiteral("filter"), QStringLiteral("Filters"),
                                          theme.textPrimary, 20);
        _filterButton->setObjectName(QStringLiteral("statementFiltersButton"));
        // The dot is a child of the button, placed by hand outside any layout: 8 pixels wide from
        // x = 24, so it ends at 32. A radius of 4, half its size, makes it round.
        _filterDot = new QWidget(_filterButton);
        _filterDot->setObjectName(QStringLiteral("filtersDot"));
        _filterDot->setFixedSize(8, 8);
        _filterDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(UiKit::css(Material::orange)));
        _filterDot->move(24, 2);
        connect(_filterButton, &QToolButton::clicked, this, [this] { fireAndForget(_showMobileFiltersSheet(), kStatementsTag); });
        row->addWidget(_filterButton, 0, Qt::AlignBottom);
        row->addWidget(refresh, 0, Qt::AlignBottom);
        _exportIcon = UiKit::iconButton(QStringLiteral("download"), QStringLiteral("download"), QStringLiteral("Export"),
                                        theme.primary, 20);
        _exportIcon->setObjectName(QStringLiteral("statementExportIcon"));
        connect(_exportIcon, &QToolButton::clicked, this, [this] { fireAndForget(_showDownloadDialog(), kStatementsTag); });
        row->addWidget(_exportIcon, 0, Qt::AlignBottom);
    }
    _filterColumn->addWidget(_filterRow);
    // The new widgets have no tenant name, dates or visibility yet; this call fills them from the
    // current state.
    syncFilters();
}

// Writes the current tenant, period and loading state to whichever filter widgets exist. It starts
// no fetch itself, so it can be called after any change. The tenant field and its spinner are used
// without a check and must have been built.
void TenantStatementsTab::syncFilters()
{
    const std::optional<QDate> start = _controller ? _controller->statementStartDate() : std::nullopt;
    const std::optional<QDate> end = _controller ? _controller->statementEndDate() : std::nullopt;
    _period->setText(StatementText::periodText(start, end));
    if (_start)
        _start->setDate(start);
    if (_end)
        _end->setDate(end);
    const bool loading = _tenants && _tenants->isLoadingDropdownTenants();
    _tenantField->setText(_tenantName.value_or(QStringLiteral("Choose tenant")));
    QPalette p = _tenantField->palette();
    p.setColor(QPalette::ButtonText, _tenantName ? ThemeController::current().textPrimary : Material::grey600);
    _tenantField->setPalette(p);
    // While the light list loads the field shows a ring and takes no taps.
    _tenantField->setEnabled(!loading);
    _tenantBusy->setVisible(loading);
    // An export needs an id to ask for and a statement on screen. After "All Tenants" the
    // statement stays but the id is gone, so the export buttons disappear.
    const bool canExport = _tenantId && _controller && _controller->tenantStatement();
    if (_exportButton)
        _exportButton->setVisible(canExport);
    if (_exportIcon)
        _exportIcon->setVisible(canExport);
    // This one stays visible without a tenant and is only disabled. It exists just while a
    // statement header is on screen.
    if (_headerDownload) {
        _headerDownload->setEnabled(_tenantId.has_value());
    }
    if (_filterButton) {
        // Below desktop widths the dates are out of sight in the sheet, so a custom range is
        // marked on the button: filled background, white icon and the dot.
        const bool custom = StatementText::_isCustomDateRange(start, end, now());
        const AppTheme theme = ThemeController::current();
        _filterButton->setStyleSheet(custom ? QStringLiteral("QToolButton { background: %1; border-radius: 8px; }").arg(UiKit::css(theme.primary))
                                            : QString());
        _filterButton->setIcon(UiKit::icon(QStringLiteral("filter"), QStringLiteral("filter"),
                                           custom ? QColor(Qt::white) : theme.textPrimary, 20));
        _filterDot->setVisible(custom);
    }
}

// Does nothing until a tenant is chosen, so the period can be set beforehand. Only the id is
// passed on, which is why callers store a new period in the controller first.
void TenantStatementsTab::fetchStatement()
{
    if (_tenantId && _controller)
        fireAndForget(_controller->fetchTenantStatement(*_tenantId), kStatementsTag);
}

// Takes over the choice from the search dialog. No id means no tenant: the name is dropped as
// well, and nothing is fetched.
void TenantStatementsTab::pickTenant(std::optional<QString> id, std::optional<QString> name)
{
    _tenantId = std::move(id);
    // The test is on _tenantId, as id has just been moved from. A name given without an id is not
    // kept, so the field cannot show a tenant that no request would use.
    _tenantName = _tenantId ? std::move(name) : std::nullopt;
    // Shows the new name right away, before the fetch has an answer.
    syncFilters();
    if (_tenantId)
        fetchStatement();
}

// Stores the date, then fetches; in the other order the request would start with the old period. A
// null controller leaves everything as it is.
void TenantStatementsTab::setStartDate(std::optional<QDate> date)
{
    if (!_controller)
        return;
    _controller->setStatementStartDate(date);
    fetchStatement();
}

// Same order as for the start date. The two dates are not compared here.
void TenantStatementsTab::setEndDate(std::optional<QDate> date)
{
    if (!_controller)
        return;
    _controller->setStatementEndDate(date);
    fetchStatement();
}

// Clears both dates in one call to the controller, followed by a single fetch. Used by the Reset
// button in the row and by the one in the sheet.
void TenantStatementsTab::_clearDateFilter()
{
    if (!_controller)
        return;
    _controller->setStatementPeriod(std::nullopt, std::nullopt);
    fetchStatement();
}

// Starts both requests without waiting for the first to end. With no tenant chosen, only the
// tenant list is fetched again.
void TenantStatementsTab::refresh()
{
    if (_tenants)
        fireAndForget(_tenants->fetchTenantsForDropdowns(), kStatementsTag);
    fetchStatement();
}

// Waits for the search dialog and hands its answer to pickTenant(). The dialog can outlast the
// tab, so the guarded pointer is checked before any member is used again.
QCoro::Task<void> TenantStatementsTab::_showTenantSearchDialog()
{
    QPointer<TenantStatementsTab> self(this);
    TenantController* tenants = _tenants.get();
    // Each search goes to the tenant controller with the typed text, and statementTenantItems()
    // turns the rows that come back into items.
    const SearchablePickList::Loader loader = SearchablePickList::rowsLoader(
        tenants, [tenants](std::optional<QString> q) { return tenants->searchTenantsForDropdowns(q); }, statementTenantItems);
    SearchablePickList::Options options;
    options.title = QStringLiteral("Select Tenant");
    options.searchHint = QStringLiteral("Search tenants...");
    options.allLabel = QStringLiteral("All Tenants");
    options.objectName = QStringLiteral("statementTenantSearch");
    if (_tenantId)
        options.selected = *_tenantId;
    const std::optional<SearchablePickList::Item> item = co_await SearchablePickList::pick(this, loader, options);
    // No item means the dialog was closed without a choice, and the tenant stays as it was. That
    // differs from "All Tenants", which comes back as an item without a valid value.
    if (!self || !item)
        co_return;
    if (!item->value.isValid()) {
        // "All Tenants": no tenant; the statement on screen stays.
        self->pickTenant(std::nullopt, std::nullopt);
        co_return;
    }
    self->pickTenant(item->value.toString(), item->label);
}

// Edits the period on a sheet for widths without date fields in the row. Its buttons close the
// panel with a result code, and the work is done after the await, so nothing changes while the
// sheet is open.
QCoro::Task<void> TenantStatementsTab::_showMobileFiltersSheet()
{
    if (!_controller)
        co_return;
    QPointer<TenantStatementsTab> self(this);
    const AppTheme theme = ThemeController::current();
    // The sheet edits a copy; only "Apply Filters" puts it in force.
    _draft = DraftPeriod{_controller->statementStartDate(), _controller->statementEndDate()};
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("statementFiltersSheet"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(12);
    auto* head = new QHBoxLayout();
    head->addWidget(PlainLabel::make(QStringLiteral("Statement Filters"), 17, 700, theme.textPrimary), 1);
    auto* reset = statementTextButton(QStringLiteral("sheetReset"), QStringLiteral("Reset"), QStringLiteral("filter-off"));
    head->addWidget(reset);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary);
    close->setObjectName(QStringLiteral("sheetClose"));
    head->addWidget(close);
    col->addLayout(head);
    col->addWidget(PlainLabel::make(QStringLiteral("Date Range"), 14, 600, theme.textPrimary));
    auto* dates = new QHBoxLayout();
    auto* start = new DateField(QStringLiteral("sheetStartDate"), QStringLiteral("Start Date"));
    auto* end = new DateField(QStringLiteral("sheetEndDate"), QStringLiteral("End Date"));
    // The same limits and format as the date fields of the wide row, so both forms accept the same
    // periods.
    for (DateField* f : {start, end}) {
        f->setBounds(QDate(2020, 1, 1), QDate::currentDate());
        f->setDateFormat(QStringLiteral("d/M/yyyy"));
        f->setClearable(false);
        f->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        dates->addWidget(f, 1);
    }
    start->setDate(_draft->start);
    end->setDate(_draft->end);
    // The edit goes to the draft, not to the controller. The check covers an edit that arrives
    // after the draft has been reset, and with content as context the connection ends with the
    // sheet.
    connect(start, &DateField::dateEdited, content, [this](std::optional<QDate> d) {
        if (_draft)
            _draft->start = d;
    });
    connect(end, &DateField::dateEdited, content, [this](std::optional<QDate> d) {
        if (_draft)
            _draft->end = d;
    });
    col->addLayout(dates);
    auto* apply = new QPushButton(QStringLiteral("Apply Filters"));
    apply->setObjectName(QStringLiteral("sheetApply"));
    UiKit::styleFilledButton(apply, theme.primary, 10, 14);
    col->addWidget(apply);

    // The sheet's own answers, beside the host's.
    static constexpr int Apply = 100;
    // Reset needs a code of its own, because it acts on the period, while Dismissed just drops the
    // draft.
    static constexpr int Reset = 101;
    SlideUpPanel::Options o;
    o.objectName = QStringLiteral("statementFiltersPanel");
    auto* panel = new SlideUpPanel(content, o);
    connect(apply, &QPushButton::clicked, panel, [panel] { panel->close(Apply); });
    connect(reset, &QPushButton::clicked, panel, [panel] { panel->close(Reset); });
    connect(close, &QToolButton::clicked, panel, [panel] { panel->close(ModalHost::Dismissed); });
    PageFocus::setFirst(content, start->button());
    const int result = co_await SlideUpPanel::open(panel, this);
    if (!self)
        co_return;
    // The draft is copied out and cleared first, so no result leaves an old one behind.
    const std::optional<DraftPeriod> draft = _draft;
    _draft.reset();
    // Both dates are set together and followed by one fetch, even if the user changed both. The
    // draft can hold an empty date, which is passed on as it is.
    if (result == Apply && draft) {
        if (_controller)
            _controller->setStatementPeriod(draft->start, draft->end);
        fetchStatement();
    } else if (result == Reset) {
        _clearDateFilter();
    }
}

// Shows which tenant and dates the download will cover and asks for a format. The conditions are
// checked here as well as in syncFilters(), since the header button and both export buttons all
// lead to this method.
QCoro::Task<void> TenantStatementsTab::_showDownloadDialog()
{
    if (!_tenantId || !_controller || !_controller->tenantStatement())
        co_return;
    QPointer<TenantStatementsTab> self(this);
    ExportFormatChooser::Options o;
    o.title = QStringLiteral("Download Tenant Statement");
    o.filtersHeading = QStringLiteral("You are about to download tenant statement data with these filters:");
    o.formatHeading = QStringLiteral("Select download format:");
    o.confirmText = QStringLiteral("Download");
    o.formatHint = QStringLiteral("Format");
    o.formats = ExportFormats::named();
    o.appliedFilters.append({QStringLiteral("Tenant"), _tenantName.value_or(QStringLiteral("Tenant"))});
    // A date that is not set gets no line in the list of applied filters.
    if (_controller->statementStartDate())
        o.appliedFilters.append({QStringLiteral("Start Date"), StatementText::_formatDate(_controller->statementStartDate())});
    if (_controller->statementEndDate())
        o.appliedFilters.append({QStringLiteral("End Date"), StatementText::_formatDate(_controller->statementEndDate())});
    const std::optional<ExportFormat> format = co_await ExportFormatChooser::choose(this, o);
    // No format means the chooser was closed without confirming, so nothing is downloaded.
    if (!self || !format)
        co_return;
    co_await self->_downloadTenantStatement(format->value);
}

// Runs the export for the chosen format. The format's value is sent with the request, and the
// export flow gets a description of the file beside it.
QCoro::Task<void> TenantStatementsTab::_downloadTenantStatement(QString format)
{
    if (!_tenantId || !_controller)
        co_return;
    // The parts are label, value and file extension: "pdf" gives "PDF", "pdf", "pdf", while
    // "excel" gives "EXCEL", "excel", "xlsx", because there the extension differs from the value.
    ExportFormat chosen{format.toUpper(), format, format == QLatin1String("excel") ? QStringLiteral("xlsx") : format};
    const ExportSpec spec = ExportSpec::fileDownload(QStringLiteral("tenant_statement"),
                                                     QStringLiteral("Failed to download tenant statement: "),
                                                     QStringLiteral("[ReportsController] Statement download failed: "));
    // The fetch gets its own copies and does not touch this tab. The guarded pointer shows whether
    // the controller is still there when the fetch is called, and the copied id keeps the download
    // on this tenant even if another is picked meanwhile.
    QPointer<ReportsController> controller = _controller;
    const QString id = *_tenantId;
    ExportFlow::Fetch fetch = [controller, id, format]() -> QCoro::Task<HttpResponse> {
        // A controller that has gone is reported as an exception, as this function has to return a
        // response task.
        if (!controller)
            throw AppException(QStringLiteral("The statement is no longer open"));
        // The period in force, named: a default argument's temporary would reach the coroutine.
        const std::optional<ReportsController::Period> inForce = std::nullopt;
        return controller->downloadTenantStatement(id, format, inForce);
    };
    co_await _export->runFetched(spec, chosen, fetch);
}

// Replaces everything under the filters with one of three things: the statement, a spinner or the
// empty card. It takes the current width into _wide, which the cards, the ledger and the details
// dialog then go by.
void TenantStatementsTab::rebuildStatementArea()
{
    const bool wide = _width->isWide();
    _wide = wide;
    // The old area is hidden now and deleted from the event loop, since this can be running in a
    // signal handler reached from one of its own widgets.
    if (_area) {
        _area->hide();
        _area->deleteLater();
    }
    // All of these point into the old area, which lives on for a moment. Nulling them keeps
    // syncFilters() and updateLedger() away from it, and in the states without a ledger
    // updateLedger() returns at once.
    _table = nullptr;
    _cards = nullptr;
    _pager = nullptr;
    _revealMark = nullptr;
    _ledger = nullptr;
    _headerDownload = nullptr;
    const AppTheme theme = ThemeController::current();
    const std::optional<TenantStatementReport> statement =
        _controller ? _controller->tenantStatement() : std::optional<TenantStatementReport>();
    // A statement takes precedence over the loading flag, so one that is still held during a fetch
    // stays readable and is not replaced by the spinner.
    if (statement) {
        _area = statementView(*statement);
    } else if (_controller && _controller->isLoadingTenantStatement()) {
        _area = new QWidget();
        _area->setMinimumHeight(200);
        auto* col = new QVBoxLayout(_area);
        auto* spin = new DotSpinner(theme.primary, 32);
        spin->setObjectName(QStringLiteral("statementLoading"));
        col->addWidget(spin, 0, Qt::AlignCenter);
    } else {
        // Shown before the first choice, and also when a fetch ends without leaving a statement.
        QVBoxLayout* col = nullptr;
        Card* empty = UiKit::card(&col, 32);
        _area = empty;
        col->setSpacing(8);
        col->addWidget(UiKit::iconLabel(QStringLiteral("file-text"), QStringLiteral("file-text"), Material::grey400, 56), 0,
                       Qt::AlignHCenter);
        auto* title = PlainLabel::make(QStringLiteral("No statement generated"), 16, 600, Material::grey600,
                                       QStringLiteral("statementEmptyTitle"));
        title->setAlignment(Qt::AlignCenter);
        col->addWidget(title);
        auto* hint = PlainLabel::make(QStringLiteral("Select a tenant to view their account statement"), 13, 400,
                                      Material::grey500, QStringLiteral("statementEmptyHint"));
        hint->setAlignment(Qt::AlignCenter);
        hint->wrapped();
        col->addWidget(hint);
    }
    _area->setObjectName(QStringLiteral("statementArea"));
    _column->addWidget(_area);
    // The export buttons depend on whether there is a statement, which may just have changed.
    syncFilters();
}

QWidget* TenantStatementsTab::statementView(const TenantStatementReport& statement)
{
    auto* view = new QWidget();
    auto* col = new QVBoxLayout(view);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    col->addWidget(headerCard(statement));
    col->addWidget(ledgerCard(statement));
    return view;
}

// The title, the tenant and the balance box with its download button. Tenant and email are
// optional in the report, and their lines are left out when missing.
QWidget* TenantStatementsTab::headerCard(const TenantStatementReport& statement)
{
    const AppTheme theme = ThemeController::current();
    const bool wide = _wide;
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 20);
    card->setObjectName(QStringLiteral("statementHeader"));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    titles->addWidget(PlainLabel::make(QStringLiteral("Tenant Statement"), 18, 700, theme.textPrimary,
                                       QStringLiteral("statementTitle")));
    if (statement.tenant) {
        titles->addWidget(PlainLabel::make(QStringLiteral("Tenant: ") + statement.tenant->fullName(), 14, 500,
                                           theme.textPrimary, QStringLiteral("statementTenant")));
        if (statement.tenant->email && !statement.tenant->email->isEmpty()) {
            auto* email = PlainLabel::make(QStringLiteral("Email: ") + StringFormatExtension::shortEmail(*statement.tenant->email),
                                           13, 400, Material::grey600, QStringLiteral("statementEmail"));
            email->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            titles->addWidget(email);
        }
    }
    // A missing balance is shown as a default Money value, so the box has the same form for every
    // statement.
    const Money balance = statement.currentBalance.value_or(Money());
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("balanceBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border on the box itself and off the labels inside it.
    box->setStyleSheet(QStringLiteral("#balanceBox { border: 1px solid %1; border-radius: 10px; }")
                           .arg(UiKit::css(theme.dark ? Material::grey700 : Material::grey300)));
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 8, 8, 8);
    boxRow->addWidget(UiKit::iconLabel(QStringLiteral("wallet"), QStringLiteral("wallet"), theme.primary, 20));
    boxRow->addWidget(PlainLabel::make(QStringLiteral("Current Balance: "), 13, 500, theme.textPrimary));
    // Red is for a negative balance; anything else, zero included, is green.
    auto* amount = PlainLabel::make(StatementText::money(balance), 15, 700,
                                    balance.isNegative() ? QColor(Material::red) : QColor(Material::green),
                                    QStringLiteral("statementBalance"));
    amount->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    boxRow->addWidget(amount, 1);
    _headerDownload = new QPushButton();
    _headerDownload->setObjectName(QStringLiteral("downloadStatement"));
    _headerDownload->setToolTip(QStringLiteral("Download Statement"));
    _headerDownload->setAccessibleName(QStringLiteral("Download Statement"));
    _headerDownload->setIcon(UiKit::icon(QStringLiteral("download"), QStringLiteral("download"), theme.primary, 20));
    _headerDownload->setFlat(true);
    _headerDownload->setCursor(Qt::PointingHandCursor);
    // Without a tenant chosen it would do nothing: shown, but not offered.
    _headerDownload->setEnabled(_tenantId.has_value());
    connect(_headerDownload, &QPushButton::clicked, this, [this] { fireAndForget(_showDownloadDialog(), kStatementsTag); });
    boxRow->addWidget(_headerDownload);
    // Side by side, the box needs a set minimum width, because the amount's ignored width policy
    // keeps the figure out of the box's own size hint. Stacked, it has the full width of the card.
    if (wide) {
        auto* row = new QHBoxLayout();
        row->addLayout(titles, 1);
        box->setMinimumWidth(280);
        row->addWidget(box, 0, Qt::AlignVCenter);
        col->addLayout(row);
    } else {
        col->addLayout(titles);
        col->addWidget(box);
    }
    return card;
}

// Builds the ledger as a table with a pager or as cards that reveal more on scrolling. Both read
// the same model, which holds just the rows on show; updateLedger() fills it at the end, once the
// views and their pager or mark exist.
QWidget* TenantStatementsTab::ledgerCard(const TenantStatementReport& statement)
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 20);
    card->setObjectName(QStringLiteral("ledgerCard"));
    col->setSpacing(12);
    col->addWidget(PlainLabel::make(QStringLiteral("Ledger Entries"), 16, 600, theme.textPrimary, QStringLiteral("ledgerTitle")));
    // Returning here leaves _ledger null, so later calls to updateLedger() have nothing to do.
    if (!statement.ledger || statement.ledger->isEmpty()) {
        auto* none = PlainLabel::make(QStringLiteral("No ledger entries"), 14, 400, Material::grey600, QStringLiteral("ledgerEmpty"));
        none->setAlignment(Qt::AlignCenter);
        col->addWidget(none);
        return card;
    }
    QList<LedgerModel::Column> columns;
    // Sets a column's header and text function; alignment and tooltip are added afterwards where
    // needed. The header is read as Latin-1, so other characters would come out wrong.
    const auto column = [](const char* header, std::function<QString(const LedgerEntry&)> text) {
        LedgerModel::Column c;
        c.headerText = QLatin1String(header);
        c.text = std::move(text);
        return c;
    };
    columns.append(column("Date", [](const LedgerEntry& e) { return StatementText::entryDate(e); }));
    columns.append(column("Entry Type", [](const LedgerEntry& e) { return StatementText::typeLabel(e); }));
    columns.append(column("Reference", [](const LedgerEntry& e) { return StatementText::referenceText(e); }));
    // A dash stands for a description that is absent; one that is present but empty shows as an
    // empty cell. The tooltip carries the whole text for when the column is too narrow.
    LedgerModel::Column description = column("Description", [](const LedgerEntry& e) {
        return e.description ? *e.description : QStringLiteral("—");
    });
    description.tooltip = [](const LedgerEntry& e) { return e.description.value_or(QString()); };
    columns.append(description);
    LedgerModel::Column amount =
        column("Amount", [](const LedgerEntry& e) { return StatementText::money(StatementText::displayedAmount(e)); });
    amount.alignment = Qt::AlignRight | Qt::AlignVCenter;
    columns.append(amount);
    LedgerModel::Column balance =
        column("Balance After", [](const LedgerEntry& e) { return StatementText::money(e.balanceAfter.value_or(Money())); });
    balance.alignment = Qt::AlignRight | Qt::AlignVCenter;
    columns.append(balance);
    columns.append(LedgerModel::actionsCell(QStringLiteral("Actions")));
    const LedgerModel::Actions actions = [](const LedgerEntry&) {
        RowAction view;
        // This key is repeated in the showRowButtons() call below, and the two have to match.
        view.key = QStringLiteral("view");
        view.text = QStringLiteral("View details");
        view.icon = QStringLiteral("eye");
        return QList<RowAction>{view};
    };
    _ledger = new LedgerModel(columns, actions, card);
    // The row counts within the model, not within the full ledger: on a second page of 10, row 0
    // is entry 10. As the model holds just that page, looking the row up there gives the right
    // entry. The range check covers a row that has gone in the meantime.
    connect(_ledger, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) {
        if (_ledger && row >= 0 && row < _ledger->rowCount())
            _showEntryDetailsDialog(_ledger->row(row));
    });
    if (_wide) {
        _table = new ListTableView();
        _table->setObjectName(QStringLiteral("ledgerTable"));
        _table->setModel(_ledger);
        // updateLedger() makes the table as tall as its rows, so the page scrolls and the table
        // needs no bar of its own.
        _table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        showRowButtons(_table, {QStringLiteral("view")}, QStringLiteral("ledgerView_"));
        col->addWidget(_table);
        _pager = new UnifiedTablePagination();
        _pager->setObjectName(QStringLiteral("ledgerPager"));
        col->addWidget(_pager);
    } else {
        _cards = new ListCardView();
        _cards->setObjectName(QStringLiteral("ledgerCards"));
        _cards->setFitsContent(true);
        // The delegate gets its own copy of the pointer. _ledger moves on to another model at the
        // next rebuild, while these cards still belong to this one.
        LedgerModel* model = _ledger;
        _cards->setItemDelegate(new AccentCardDelegate(
            [model](int row) {
                AccentCard c;
                // A row outside the model gives a blank card instead of reading past the end.
                if (!model || row < 0 || row >= model->rowCount())
                    return c;
                const LedgerEntry& e = model->row(row);
                const EntryKind kind = StatementText::kindOf(e);
                const Money shown = StatementText::displayedAmount(e);
                // A charge has an orange accent and tile but a red amount; the other kinds use one
                // colour for both.
                c.accent = kind == EntryKind::Charge ? QColor(Material::orange) : statementKindColour(kind);
                c.icon = kind == EntryKind::Payment ? QStringLiteral("cash")
                         : kind == EntryKind::Adjustment ? QStringLiteral("adjustments")
                                                    : QStringLiteral("receipt");
                c.tile = c.accent;
                c.title = StatementText::typeLabel(e);
                c.subtitle = StatementText::entryDate(e);
                c.trailing = StatementText::money(shown);
                c.trailingColour = statementKindColour(kind);
                c.trailingIcon = QStringLiteral("eye");
                c.rows = {{QStringLiteral("Reference"), StatementText::referenceText(e)}};
                // A description of spaces only gets no line, so the card stays short.
                if (e.description && !e.description->trimmed().isEmpty())
                    c.rows.append({QStringLiteral("Details"), *e.description});
                c.panel = {{QStringLiteral("Balance After"), StatementText::money(e.balanceAfter.value_or(Money()))}};
                return c;
            },
            _cards));
        _cards->setModel(_ledger);
        // The cards follow the page's scroll area if one was given, and their nearEnd signal then
        // asks for more entries.
        if (_scroll)
            _cards->followScroll(_scroll);
        connect(_cards, &ListCardView::nearEnd, this, &TenantStatementsTab::revealMore);
        col->addWidget(_cards);
        // Stands under the last card; updateLedger() shows it for as long as there are entries
        // left to reveal.
        _revealMark = new QWidget();
        _revealMark->setObjectName(QStringLiteral("tenant-statements-load-more"));
        auto* markRow = new QHBoxLayout(_revealMark);
        markRow->addWidget(new DotSpinner(theme.primary, 20), 0, Qt::AlignCenter);
        col->addWidget(_revealMark);
    }
    updateLedger();
    return card;
}

// Puts the right part of the ledger into the model and brings the pager or the load-more mark up
// to date. Run it after any change to _paging or to the loading flag. It does not rebuild views: a
// new statement goes through rebuildStatementArea() first.
void TenantStatementsTab::updateLedger()
{
    if (!_ledger)
        return;
    const QList<LedgerEntry>& all = entries();
    const int n = int(all.size());
    if (_wide) {
        // The current page is passed in again with the present count, so that _paging settles on a
        // page before its bounds are read.
        _paging.goTo(_paging.page, n);
        // last() is exclusive: with first 20 and last 23, mid(20, 3) takes entries 20, 21 and 22.
        _ledger->setRows(all.mid(_paging.first(n), _paging.last(n) - _paging.first(n)));
        // Header, 52 pixels for each row and 4 to spare: ten rows need 524 pixels plus the header.
        // It is set again each time because a last page can be shorter.
        if (_table)
            _table->setFixedHeight(_table->horizontalHeader()->sizeHint().height() + 52 * _ledger->rowCount() + 4);
        if (_pager) {
            _pager->setVisible(_paging.needsPager(n));
            PagerState state;
            state.currentPage = _paging.page;
            state.totalPages = _paging.pageCount(n);
            state.totalItems = n;
            state.pageSize = _paging.size;
            state.isLoading = _controller && _controller->isLoadingTenantStatement();
            // The callbacks read the page when clicked, not when the state was set, so they step
            // from wherever the user is by then.
            state.onPrevious = [this] { goToPage(_paging.page - 1); };
            state.onNext = [this] { goToPage(_paging.page + 1); };
            state.onPageChanged = [this](int p) { goToPage(p); };
            state.onPageSizeChanged = [this](int s) { changePageSize(s); };
            state.padding = QMargins(0, 8, 0, 0);
            _pager->setState(state);
        }
    } else {
        const int shown = _paging.revealed(n);
        // When cards are already there, only the missing ones are appended and those on screen are
        // left alone: with 20 loaded and 40 to show, entries 20 to 39 are added. This relies on
        // the loaded rows being the start of the same ledger, which holds because a new statement
        // gets a new model. An empty model, or one with too many rows, is filled from the start.
        if (_ledger->rowCount() < shown && _ledger->rowCount() > 0 && _ledger->rowCount() <= shown)
            _ledger->appendRows(all.mid(_ledger->rowCount(), shown - _ledger->rowCount()));
        else if (_ledger->rowCount() != shown)
            _ledger->setRows(all.mid(0, shown));
        if (_revealMark)
            _revealMark->setVisible(_paging.canReveal(n));
    }
}

// A copy of what the model holds: the current page on wide screens, the entries revealed so far on
// others, and an empty list without a ledger.
QList<LedgerEntry> TenantStatementsTab::shownEntries() const
{
    return _ledger ? _ledger->rows() : QList<LedgerEntry>{};
}

// Answers the cards' nearEnd signal. That can still arrive when all is shown, so the call ends
// early if nothing is left, or if the table is in use.
void TenantStatementsTab::revealMore()
{
    const int n = int(entries().size());
    if (_wide || !_paging.canReveal(n))
        return;
    _paging.reveal(n);
    updateLedger();
}

// Page changes need no request: the statement holds the full ledger, and the model is refilled
// from it.
void TenantStatementsTab::goToPage(int page)
{
    _paging.goTo(page, int(entries().size()));
    updateLedger();
}

// The current page may not exist at the new size; updateLedger() passes it through goTo() again
// before cutting out the rows.
void TenantStatementsTab::changePageSize(int size)
{
    _paging.setSize(size);
    updateLedger();
}

// Shows one entry in full. Every text is taken from the entry before the dialog opens and no
// connection captures it, so the model may be refilled or replaced while the dialog is up.
void TenantStatementsTab::_showEntryDetailsDialog(const LedgerEntry& entry)
{
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    // Only the wide form has a fixed width; otherwise the host decides.
    if (_wide)
        content->setFixedWidth(450);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(8);
    auto* head = new QHBoxLayout();
    head->addWidget(PlainLabel::make(QStringLiteral("Entry Details"), 17, 700, theme.textPrimary, QStringLiteral("entryTitle")), 1);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary);
    close->setObjectName(QStringLiteral("entryDetailsClose"));
    head->addWidget(close);
    col->addLayout(head);
    col->addWidget(UiKit::divider());
    const EntryKind kind = StatementText::kindOf(entry);
    const Money shown = StatementText::displayedAmount(entry);
    const Money balance = entry.balanceAfter.value_or(Money());
    // Writes the sign separately, before the absolute amount: -1250 becomes "- " followed by the
    // text for 1250, and a positive amount gets no sign.
    const auto signedText = [](const Money& v) {
        return (v.isNegative() ? QStringLiteral("- ") : QString()) + StatementText::absoluteMoney(v);
    };
    const QList<std::pair<QString, QString>> rows{{QStringLiteral("Type"), StatementText::typeLabel(entry)},
                                                  {QStringLiteral("Date"), StatementText::entryDate(entry)},
                                                  {QStringLiteral("Reference"), StatementText::referenceText(entry)},
                                                  {QStringLiteral("Amount"), signedText(shown)},
                                                  {QStringLiteral("Balance After"), signedText(balance)}};
    for (const auto& [label, value] : rows) {
        // Spaces are removed for the object name, so "Balance After" gives "entry_BalanceAfter".
        // The label is copied first, because remove() changes the string it is called on.
        QWidget* row = UiKit::detailRow(label, value, QStringLiteral("entry_") + QString(label).remove(QLatin1Char(' ')));
        // Only the amount is coloured by kind. This depends on detailRow() naming its value label
        // "rowValue"; if it is not found, the amount keeps the normal colour.
        if (label == QLatin1String("Amount"))
            if (auto* v = row->findChild<QLabel*>(QStringLiteral("rowValue")))
                v->setStyleSheet(QStringLiteral("color: %1;").arg(UiKit::css(statementKindColour(kind))));
        col->addWidget(row);
    }
    col->addWidget(UiKit::detailSection(QStringLiteral("Description"), theme.primary));
    // The replacement text is for an absent description; an empty one is shown as it is.
    auto* description = PlainLabel::make(entry.description ? *entry.description : QStringLiteral("No description provided."), 13,
                                         400, theme.textPrimary, QStringLiteral("entryDescription"));
    description->setWordWrap(true);
    description->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:8px;padding:8px;}")
                                   .arg(UiKit::css(theme.dark ? Material::grey800 : Material::blue50)));
    col->addWidget(description);
    UiKit::dialogSurface(content, QStringLiteral("entryDetailsDialog"), QStringLiteral("Entry Details"), 20);
    ModalHost::Options o;
    o.barrierDismissible = true;
    // The host is looked up at the click, since the content is handed to a dialog only at the end
    // of this method.
    connect(close, &QToolButton::clicked, content, [content] {
        if (ModalHost* host = ModalHost::hostOf(content))
            host->finish(ModalHost::Rejected);
    });
    // Not awaited, as nothing here depends on how the dialog is closed.
    fireAndForget(DialogUtils::showDialog(content, o, this), kStatementsTag);
}
