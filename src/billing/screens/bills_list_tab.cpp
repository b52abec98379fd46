/*
 * Shows the controller's bills list as a table or cards under a toolbar, and words the list's
 * filters for the export dialog. The list holds the query, the rows and the total; the tab keeps
 * no query of its own. Typing and filter choices act on the list, and its signals then refill the
 * model, redraw the filter controls and run sync(). The constructor builds the toolbar, connects
 * those signals, then fills the model and syncs once by hand, because signals report only later
 * changes. The export runs as its own task and can outlive the tab.
 */
#include "billing/screens/bills_list_tab.h"

#include "billing/screens/bill_details_values.h"
#include "billing/screens/bills_filter_sheet.h"
#include "foundation/async.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kBillsTag = QStringLiteral("billing");

// A missing amount reads N/A, so it cannot be mistaken for a bill of zero.
QString billsMoney(const std::optional<Money>& v) { return Money::shown(v, QStringLiteral("N/A")); }

}

// The order of the returned list is the column order. Each text has to say something for a missing
// value; tenant, property and due date also carry a cardText that names what is missing, such as
// "Unassigned tenant" in place of N/A.
QList<BillsModel::Column> BillsListTab::columns()
{
    BillsModel::Column code{.headerText = "BILL CODE", .weight = QFont::DemiBold};
    code.text = [](const BillListItem& b) { return b.billCode.value_or("N/A"); };
    BillsModel::Column tenant{.headerText = "TENANT"};
    tenant.text = [](const BillListItem& b) { return b.tenantName.value_or("N/A"); };
    tenant.cardText = [](const BillListItem& b) { return b.tenantName.value_or("Unassigned tenant"); };
    BillsModel::Column property{.headerText = "PROPERTY"};
    property.text = [](const BillListItem& b) { return b.propertyName.value_or("N/A"); };
    property.cardText = [](const BillListItem& b) { return b.propertyName.value_or("Unassigned property"); };
    BillsModel::Column type{.headerText = "TYPE"};
    type.text = [](const BillListItem& b) { return b.billType.value_or(QStringLiteral("N/A")); };
    type.worded = true;
    BillsModel::Column amount{.headerText = "AMOUNT", .alignment = Qt::AlignRight | Qt::AlignVCenter,
                              .weight = QFont::DemiBold};
    amount.text = [](const BillListItem& b) { return billsMoney(b.amount); };
    BillsModel::Column status{.headerText = "STATUS", .badge = true};
    status.text = [](const BillListItem& b) { return b.status.value_or(QStringLiteral("N/A")); };
    // Badge text and ink both come from b.status, so they change together.
    status.color = [](const BillListItem& b) { return BillDetailsValues::statusColors(b.status).ink; };
    BillsModel::Column due{.headerText = "DUE DATE"};
    due.text = [](const BillListItem& b) { return BillDetailsValues::localDay(b.dueDate); };
    due.cardText = [](const BillListItem& b) {
        return b.dueDate ? BillDetailsValues::localDay(b.dueDate) : QStringLiteral("No due date");
    };
    BillsModel::Column outstanding{.headerText = "OUTSTANDING", .alignment = Qt::AlignRight | Qt::AlignVCenter,
                                   .weight = QFont::DemiBold};
    outstanding.text = [](const BillListItem& b) { return billsMoney(b.outstandingBalance); };
    // Red marks a balance above zero, green one that is settled. A missing balance is judged as a
    // default Money(), although its text reads N/A.
    outstanding.color = [](const BillListItem& b) {
        return b.outstandingBalance.value_or(Money()).isPositive() ? Material::red800 : Material::green800;
    };
    return {code, tenant, property, type, amount, status, due, outstanding, BillsModel::actionsCell("ACTIONS")};
}

// Reads the list's query rather than the controls, so the dialog names the filters in force. An
// unset filter still gets its line, such as "All Tenants" or "Any".
QList<QPair<QString, QString>> BillsListTab::exportSummary(const BillingController& c)
{
    // A name that is not loaded, or comes out empty, shows as the id itself.
    auto nameOf = [&c](const QString& id, bool tenant) {
        return BillsFilterSheet::optionName(tenant ? c.tenantOptions() : c.propertyOptions(), id, tenant, id);
    };
    const BillQuery& q = c.bills()->query();
    // A search of spaces alone trims to empty and is listed as "None"; " june " is listed as
    // "june".
    const QString search = q.search.trimmed();
    return {
        {"Status", q.status.value_or(QStringLiteral("All Statuses"))},
        {"Type", q.billType.value_or(QStringLiteral("All Types"))},
        {"Tenant", q.tenantId ? nameOf(*q.tenantId, true) : QStringLiteral("All Tenants")},
        {"Property", q.propertyId ? nameOf(*q.propertyId, false) : QStringLiteral("All Properties")},
        {"Start Date", q.startDate.value_or(QStringLiteral("Any"))},
        {"End Date", q.endDate.value_or(QStringLiteral("Any"))},
        {"Search", search.isEmpty() ? QStringLiteral("None") : search},
        // Every matching bill goes into the file, not only the page shown.
        {"Rows", QStringLiteral("All matching bills")},
    };
}

void openBillsExport(QWidget* context, BillingController* c)
{
    // The tab disables its button during an export, but this function can be called without that
    // button, so it checks for itself.
    if (c->isExportingBills())
        return;
    // The lambda captures nothing and takes its pointers as parameters: a coroutine copies
    // parameters into its own frame, while captures would die with the temporary lambda at the
    // first suspension.
    fireAndForget([](QPointer<QWidget> self, QPointer<BillingController> c) -> QCoro::Task<void> {
        ExportFormatChooser::Options o;
        o.title = QStringLiteral("Export Bills");
        // Built before the first co_await, while the controller is still known to exist. The lines
        // shown do not follow filters changed while the dialog is open.
        o.appliedFilters = BillsListTab::exportSummary(*c);
        const auto format = co_await ExportFormatChooser::choose(self, o);
        // No format means the dialog was closed without a choice. The controller is tested again
        // because it may have been destroyed while the dialog was open.
        if (format && c)
            co_await c->exportBills(format->value);
    }(context, c), kBillsTag);
}

// The controller must not be null, as its bills list is read before the body runs. The filter set
// is bound to that list itself, unlike the sheet, which works on a draft.
BillsListTab::BillsListTab(BillingController* c, QWidget* parent)
    : QWidget(parent), _c(c), _filterSet(BillsFilterSheet::filters(c, BillFilterTarget::onList(c->bills())))
{
    BillList* list = c->bills();
    _model = new BillsModel(columns(),
                            [](const BillListItem&) { return QList<RowAction>{{"view", "View details"}}; }, this);
    ListPageScaffold::Options o{.title = "Bills", .refresh = false, .emptyTitle = "No bills found",
                                .emptyMessage = "Try creating a new bill", .keepRowsOnError = true,
                                .pagerOnlyWithRows = true, .loadingRow = true};
    _page = new ListPageScaffold(o, _model, list, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_page);

    // Starts as a child of the tab and moves under the toolbar once toolColumn takes it below.
    _bar = new QWidget(this);
    _bar->setObjectName(QStringLiteral("billsFilterBar"));
    auto* row = new QHBoxLayout(_bar);
    row->setContentsMargins(0, 0, 0, 0);
    DelayedSearchField::Options so;
    so.placeholder = QStringLiteral("Search bills...");
    so.objectName = QStringLiteral("billsSearch");
    so.atOnce = true;
    _search = new DelayedSearchField(so, _bar);
    // As high as the filters beside it, with the padding that leaves its text room.
    FilterWidgets::fitBarField(_search);
    followListSearch(_search, list, [c](QString text) { return c->searchBills(std::move(text)); });
    row->addWidget(_search, 1);
    _filters = new QWidget(_bar);
    auto* controls = new QHBoxLayout(_filters);
    controls->setContentsMargins(0, 0, 0, 0);
    for (QWidget* control : _filterSet.barControls(_filters)) {
        // The date control is told apart by its object name, so renaming it in the filter set
        // would lose its fixed width here.
        const bool dates = control->objectName() == QLatin1String("billDates");
        if (dates)
            control->setFixedWidth(240);
        // Stretch 0 keeps the dates at 240; the other filters share the remaining width equally.
        controls->addWidget(control, dates ? 0 : 1);
    }
    // Search and filters split the width left by the buttons 1 to 5: of 1200 pixels, about 200 go
    // to the search and 1000 to the filters, as far as their minimum sizes allow.
    row->addWidget(_filters, 5);
    _reset = new QPushButton(QStringLiteral("Reset"), _bar);
    _reset->setObjectName(QStringLiteral("billsReset"));
    row->addWidget(_reset);
    auto* refresh = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"),
                                      QColor(0x61, 0x61, 0x61));
    refresh->setObjectName(QStringLiteral("billsRefresh"));
    row->addWidget(refresh);
    _download = new QPushButton(QStringLiteral("Download"), _bar);
    _download->setObjectName(QStringLiteral("billsDownload"));
    _download->setMinimumHeight(48);
    row->addWidget(_download);
    auto* add = new QPushButton(QStringLiteral("Add Bill"), _bar);
    add->setObjectName(QStringLiteral("billsAddBill"));
    add->setIcon(UiKit::icon(QStringLiteral("plus"), QStringLiteral("plus"), Qt::white, 18));
    row->addWidget(add);
    _count = PlainLabel::make(QString(), QStringLiteral("billsCount"), this);
    auto* toolbar = new QWidget(this);
    auto* toolColumn = new QVBoxLayout(toolbar);
    toolColumn->setContentsMargins(0, 0, 0, 0);
    toolColumn->addWidget(_bar);
    toolColumn->addWidget(_count);
    _page->setToolbar(toolbar);
    _page->setSearchField(_search);

    // The empty state words itself after the search field.
    auto emptyTexts = [this](const QString& text) {
        if (text.isEmpty())
            _page->setEmptyTexts(QStringLiteral("No bills found"), QStringLiteral("Try creating a new bill"));
        else
            _page->setEmptyTexts(QStringLiteral("No bills match search"), QString());
    };
    connect(_search, &QLineEdit::textChanged, this, emptyTexts);
    // textChanged fires only on a change, so the starting text is handled here.
    emptyTexts(_search->text());
    connect(_reset, &QPushButton::clicked, this, &BillsListTab::reset);
    connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(_c->bills()->refresh(), kBillsTag); });
    connect(_download, &QPushButton::clicked, this, &BillsListTab::openExport);
    connect(add, &QPushButton::clicked, this, &BillsListTab::addBillRequested);
    // The key is ignored because "view" is the only action the model offers. Every row offers it,
    // so a bill without an id is caught here and opens nothing.
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int r, const QString&) {
        if (const auto id = _model->row(r).id)
            _c->navigateToBillDetails(QString::number(*id));
    });

    connect(list, &PagedListBase::rowsChanged, this, [this, list] { _model->setRows(list->rows()); });
    // The query can also change from outside the bar, as through the sheet or a reset, so the
    // controls are redrawn from it.
    connect(list, &PagedListBase::queryChanged, this, [this] { _filterSet.refresh(_filters); });
    connect(list->state(), &PagedListState::changed, this, &BillsListTab::sync);
    connect(c, &BillingController::isExportingBillsChanged, this, &BillsListTab::sync);
    followWidth(this, [this] { sync(); });
    _model->setRows(list->rows());
    sync();
}

// Sets everything from current state and keeps nothing between calls, so its callers (list state,
// export flag, width) may run it in any order and any number of times.
void BillsListTab::sync()
{
    _download->setEnabled(!_c->isExportingBills());
    _count->setText(QString::number(_c->bills()->state()->total()) + QStringLiteral(" bills"));
    const bool wide = Responsive::isWide(this);
    _bar->setVisible(wide);
    _count->setVisible(!wide);
}

void BillsListTab::reset()
{
    // A typed search that is still waiting goes first; run after the reset, it would bring the old
    // text back.
    _search->cancelPending();
    // Set quietly so that emptying the field does not start a search beside the reload below.
    _search->setTextQuietly(QString());
    fireAndForget(_c->resetBills(), kBillsTag);
}

void BillsListTab::openExport() { openBillsExport(this, _c); }
