/*
 * Shows reconciled payments in a list page and keeps its filters, rows and export in step with one
 * shared payment query. That query lives in the BillingController's payment list, not in the
 * widgets: a filter control copies it, changes one field and applies it, and the list's signals
 * then run sync(), which writes rows and filter values back to the screen. The wide filter row and
 * the filter sheet are two sets of controls built by the same code. The tab itself keeps just the
 * picked tenant and property names, since the query holds ids alone.
 */
#include "financials/screens/reconciled_payments_tab.h"
#include "financials/controllers/payment_download.h"

#include "billing/controllers/billing_controller.h"
#include "billing/models/payment_methods.h"
#include "financials/screens/record_tenant_payment_dialog.h"
#include "financials/screens/view_payment_details_dialog.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/registry.h"
#include "foundation/json_readers.h"
#include "services/tenants/tenant_controller.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/filter_sheet.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHash>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextDocument>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Passed to fireAndForget with every task this tab starts and does not wait for.
const QString kReconciledTag = QStringLiteral("ReconciledPaymentsTab");
QString reconciledOrNa(const std::optional<QString>& v) { return v.value_or(QStringLiteral("N/A")); }
} // namespace

// PaymentMethods::family gives a colour name, which is looked up here; a name that is not in the
// table gets grey. A new family therefore needs an entry here to have its own colour.
QColor ReconciledPaymentsTab::methodColor(const std::optional<QString>& method)
{
    static const QHash<QString, QColor> colours{
        {"green", Material::green600}, {"blue", Material::blue},     {"teal", Material::teal},
        {"orange", Material::orange},  {"purple", Material::purple}, {"brown", QColor(0x79, 0x55, 0x48)},
        {"indigo", Material::indigo},
    };
    return colours.value(PaymentMethods::family(method), Material::grey600);
}

QString ReconciledPaymentsTab::methodText(const std::optional<QString>& method) { return PaymentMethods::text(method); }

// A missing amount stays visible as "N/A" here, whereas cardAmount turns it into a zero amount.
QString ReconciledPaymentsTab::tableAmount(const std::optional<Money>& amount)
{
    return Money::shown(amount, QStringLiteral("N/A"));
}

QString ReconciledPaymentsTab::cardAmount(const std::optional<Money>& amount)
{
    return amount.value_or(Money()).shown();
}

// A date that shownDay cannot put into words falls back to its ISO text, so "N/A" stands for a
// missing date alone.
QString ReconciledPaymentsTab::_formatDate(const std::optional<JsonDateTime>& date)
{
    if (!date)
        return QStringLiteral("N/A");
    const QString text = DateUtils::shownDay(std::optional<QDateTime>(date->at));
    return text.isEmpty() ? date->toIsoString() : text;
}

// The order of the returned list is the column order. Each text function serves as the general
// text, and cardText replaces it where a card words a value differently: a payment without a
// tenant reads "N/A" in the table and "Unassigned" on the card. The functions receive just the
// payment, so they can stay static and need no tab.
QList<ReconciledPaymentsModel::Column> ReconciledPaymentsTab::columns()
{
    using Column = ReconciledPaymentsModel::Column;
    const QColor money = Material::green600;
    Column reference{.headerKey = "reference", .weight = QFont::DemiBold};
    reference.text = [](const PaymentListItem& p) { return reconciledOrNa(p.paymentReference); };
    Column tenant{.headerKey = "tenant"};
    tenant.text = [](const PaymentListItem& p) { return reconciledOrNa(p.tenantName); };
    tenant.cardLabel = QStringLiteral("Paid by");
    tenant.cardText = [](const PaymentListItem& p) { return p.tenantName.value_or(QStringLiteral("Unassigned")); };
    Column bill{.headerKey = "bill_code"};
    bill.text = [](const PaymentListItem& p) { return reconciledOrNa(p.billCode); };
    bill.cardLabel = QStringLiteral("Bill Code");
    Column property{.headerKey = "property"};
    property.text = [](const PaymentListItem& p) { return reconciledOrNa(p.propertyName); };
    property.cardLabel = QStringLiteral("Property");
    property.cardText = [](const PaymentListItem& p) { return p.propertyName.value_or(QStringLiteral("Unassigned")); };
    Column amount{.headerKey = "amount", .weight = QFont::DemiBold};
    amount.text = [](const PaymentListItem& p) { return tableAmount(p.amount); };
    amount.cardText = [](const PaymentListItem& p) { return cardAmount(p.amount); };
    amount.color = [money](const PaymentListItem&) { return money; };
    Column method{.headerKey = "payment_method", .badge = true};
    method.text = [](const PaymentListItem& p) { return methodText(p.paymentMethod); };
    method.color = [](const PaymentListItem& p) { return methodColor(p.paymentMethod); };
    method.cardLabel = QStringLiteral("Method");
    Column paid{.headerKey = "paid_on"};
    paid.text = [](const PaymentListItem& p) { return _formatDate(p.paidOn); };
    paid.cardLabel = QStringLiteral("Date");
    Column actions = ReconciledPaymentsModel::keyedActionsCell(QStringLiteral("actions"));
    return {reference, tenant, bill, property, amount, method, paid, actions};
}

QList<RowAction> ReconciledPaymentsTab::rowActions(const PaymentListItem& p)
{
    // The tooltips name the payment, so a screen reader tells the rows' buttons
    // apart; the reference is server text, so it reaches the tooltip as plain text.
    const QString ref = reconciledOrNa(p.paymentReference);
    const auto tip = [&ref](const QString& action) { return PlainLabel::plainToolTip(action + ref); };
    QList<RowAction> actions{{.key = QStringLiteral("view"), .text = QStringLiteral("View Details"), .color = Material::blue,
                              .tooltip = tip(QStringLiteral("View details of payment "))}};
    // The receipt is requested by payment id, so a payment without one gets no such button.
    if (p.id)
        actions.append({.key = QStringLiteral("receipt"), .text = QStringLiteral("Receipt"), .color = Material::green600,
                        .tooltip = tip(QStringLiteral("Download receipt of payment "))});
    return actions;
}

bool ReconciledPaymentsTab::_hasActiveFilters(const BillingController& c)
{
    return c.payments()->hasFilters();
}

// Lists the values as the query holds them, so a tenant or property appears by its id and not by
// its name. The method comes first, then tenant, property and the two dates.
QList<QPair<QString, QString>> ReconciledPaymentsTab::appliedFilters(const BillingController& c)
{
    QList<QPair<QString, QString>> out;
    // The midnight part is fixed text: 5 March 2024 becomes "2024-03-05 00:00:00.000".
    const auto dayText = [](const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00.000"); };
    const PaymentQuery& q = c.payments()->query();
    if (q.method)
        out.append({QStringLiteral("Method"), *q.method});
    if (q.tenantId)
        out.append({QStringLiteral("Tenant"), *q.tenantId});
    if (q.propertyId)
        out.append({QStringLiteral("Property"), *q.propertyId});
    // An invalid QDate is how the query says that this end of the range is open.
    if (q.startDate.isValid())
        out.append({QStringLiteral("Start Date"), dayText(q.startDate)});
    if (q.endDate.isValid())
        out.append({QStringLiteral("End Date"), dayText(q.endDate)});
    return out;
}

// The format pair is always there, even when the format is empty; a filter is added only when its
// text is not empty. With a tenant id of "7" and no other filter the result is format, then
// tenant_id=7.
QList<QPair<QString, QString>> ReconciledPaymentsTab::exportQuery(const BillingController& c, const QString& format)
{
    QList<QPair<QString, QString>> out{{QStringLiteral("format"), format}};
    const auto add = [&out](const char* key, const QString& v) {
        if (!v.isEmpty())
            out.append({QLatin1String(key), v});
    };
    const PaymentQuery& q = c.payments()->query();
    add("payment_method", q.method.value_or(QString()));
    add("tenant_id", q.tenantId.value_or(QString()));
    add("property_id", q.propertyId.value_or(QString()));
    add("start_date", BillingController::_formatDateOnly(q.startDate));
    add("end_date", BillingController::_formatDateOnly(q.endDate));
    return out;
}

ExportSpec ReconciledPaymentsTab::exportSpec()
{
    ExportSpec spec = paymentDownload(AgentBillingApiService::basePath() + QStringLiteral("/payments"),
                                      QStringLiteral("Reconciled_Payments_"), QStringLiteral("reconciled payments"));
    // Sent with every export whatever the filters are; the filters themselves are handed to
    // ExportFlow::run separately.
    spec.fixedQuery = {{QStringLiteral("download"), QStringLiteral("true")}};
    return spec;
}

// The order of the steps matters: the controller is found first because the export flow, the page
// and the filter controls all use it, the page is placed before its header and toolbar are
// touched, and the filter row is built before the first sync() writes to it.
ReconciledPaymentsTab::ReconciledPaymentsTab(QWidget* parent)
    : ColumnListPage(QStringLiteral("ReconciledPaymentsTab"), columns(), &ReconciledPaymentsTab::rowActions, parent)
{
    Registry& registry = Registry::instance();
    // Registers the controller only when nobody has done so, so that this tab shares the payment
    // list, its filters and its rows with other users of the same controller.
    if (!registry.isRegistered<BillingController>())
        registry.lazyPut<BillingController>();
    _controller = &registry.find<BillingController>();
    // Uses the HTTP client of the controller's own API service, and is a child of the tab, so it
    // goes away with it.
    _export = new ExportFlow(&_controller->api().http(), this);
    BillingController* c = _controller;
    ListPageScaffold::Options o{.title = QStringLiteral("Reconciled Payments"), .refresh = false, .clearFilters = true,
                                .download = true, .primaryText = QStringLiteral("Record Tenant Payment"),
                                .emptyIcon = QStringLiteral("receipt"), .emptyTitle = QStringLiteral("No payments found"),
                                .emptyMessage = QStringLiteral("Payment history will appear here once payments are recorded")};
    o.primaryNarrowText = QStringLiteral("Record Payment");
    o.narrowFiltersSheet = true;
    place(new ListPageScaffold(o, _model, c->payments()->state(), this));
    // headerButton can give null, so the texts are set only on a button that exists.
    if (QToolButton* reset = _page->headerButton(QStringLiteral("clearFiltersButton"))) {
        reset->setToolTip(QStringLiteral("Reset"));
        reset->setAccessibleName(QStringLiteral("Reset"));
    }
    if (QToolButton* download = _page->headerButton(QStringLiteral("downloadButton"))) {
        download->setToolTip(QStringLiteral("Download"));
        download->setAccessibleName(QStringLiteral("Download"));
    }

    auto* toolbar = new QWidget();
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    _bar = buildFilterControls();
    for (QWidget* control : _bar.widgets())
        bar->addWidget(control);
    bar->addStretch();
    _page->setToolbar(toolbar);
    connect(_page, &ListPageScaffold::filtersRequested, this, &ReconciledPaymentsTab::_showMobileFiltersSheet);

    // Both signals lead to the same full refresh: new rows, or a query changed by a filter
    // control, by the reset or by other code that uses this controller.
    connect(c->payments(), &PagedListBase::rowsChanged, this, &ReconciledPaymentsTab::sync);
    connect(c->payments(), &PagedListBase::queryChanged, this, &ReconciledPaymentsTab::sync);
    // The shared controller may already hold rows and filters, and no signal announces those to a
    // new tab.
    sync();
    connect(_page, &ListPageScaffold::clearFiltersRequested, this, &ReconciledPaymentsTab::_clearAllFilters);
    PaymentList* list = c->payments();
    // The list is both the captured pointer and the connection's context, so the handler cannot
    // run after the list is gone.
    connect(_page, &ListPageScaffold::retryRequested, list, [list] { fireAndForget(list->showPage(1), kReconciledTag); });
    connect(_page, &ListPageScaffold::pageRequested, list, &PagedListBase::goToPage);
    connect(_page, &ListPageScaffold::pageSizeRequested, list, &PagedListBase::changePageSize);
    connect(_page, &ListPageScaffold::loadMoreRequested, list, [list] { fireAndForget(list->loadMore(), kReconciledTag); });
    connect(_page, &ListPageScaffold::downloadRequested, this, &ReconciledPaymentsTab::_showExportReconciledPaymentsDialog);
    connect(_page, &ListPageScaffold::primaryRequested, this, [this] { RecordTenantPaymentDialog::show(this); });
    if (QPushButton* record = _page->primaryButton())
        UiKit::styleFilledButton(record, Material::green600, 10, 14);
}

// Every key but "receipt" opens the details. The id is tested again although rowActions offers the
// receipt only with an id, because it is dereferenced here.
void ReconciledPaymentsTab::rowAction(const PaymentListItem& p, const QString& key)
{
    if (key != QLatin1String("receipt"))
        ViewPaymentDetailsDialog::show(p, this);
    else if (p.id && _controller)
        fireAndForget(_controller->downloadPaymentReceipt(QString::number(*p.id)), kReconciledTag);
}

// Makes a fresh set of controls on each call, once for the wide row and again for each filter
// sheet. The controls start without values, so the caller has to run syncFilters on them. None of
// them talks to the other set: each changes the controller's query, and sync() brings both sets up
// to date.
ReconciledPaymentsTab::FilterControls ReconciledPaymentsTab::buildFilterControls()
{
    FilterControls f;
    BillingController* billing = _controller;
    // The tenants' controller is found when a search runs, as the list opens.
    const SearchablePickList::RowsSearch tenants = [](std::optional<QString> q) {
        Registry& registry = Registry::instance();
        if (!registry.isRegistered<TenantController>())
            registry.lazyPut<TenantController>();
        return registry.find<TenantController>().searchTenantsForDropdowns(q);
    };
    // The first pass builds the tenant field and the second the property field; they differ in
    // texts, search and the query field that choose() sets.
    for (bool tenant : {true, false}) {
        SearchablePickList::Options options;
        options.title = tenant ? QStringLiteral("Select Tenant") : trKey(QStringLiteral("select_property"));
        options.searchHint = tenant ? QStringLiteral("Search tenants...") : QStringLiteral("Search properties...");
        options.allLabel = tenant ? QStringLiteral("All Tenants") : trKey(QStringLiteral("all_properties"));
        options.objectName = tenant ? QStringLiteral("tenantSearchDialog") : QStringLiteral("propertySearchDialog");
        const SearchablePickList::RowsSearch properties = [billing](std::optional<QString> q) { return billing->getLightProperties(q); };
        const SearchablePickList::Loader loader = SearchablePickList::rowsLoader(
            tenant ? static_cast<QObject*>(this) : billing, tenant ? tenants : properties,
            [tenant](const QList<QJsonObject>& rows) { return pickItems(rows, tenant); });
        auto* field = new PickField(tenant ? QStringLiteral("tenantFilter") : QStringLiteral("propertyFilter"),
                                    options.allLabel, loader, options);
        connect(field, &PickField::picked, this,
                [this, tenant](const QVariant& id, const QString& name) { choose(tenant, id, name); });
        (tenant ? f.tenant : f.property) = field;
    }
    f.method = new QComboBox();
    f.method->setObjectName(QStringLiteral("methodFilter"));
    f.method->setAccessibleName(QStringLiteral("All Methods"));
    f.method->setStyleSheet(UiKit::fieldStyle());
    // The entry carries an empty string, which syncFilters finds again when the query has no
    // method.
    f.method->addItem(QStringLiteral("All Methods"), QString());
    for (const BillingOption& option : BillingController::paymentMethodOptions())
        f.method->addItem(option.label, option.value);
    QComboBox* method = f.method;
    // activated is emitted for a choice by the user and not for setCurrentIndex, so syncFilters
    // can set the box without applying the filter again.
    connect(method, &QComboBox::activated, this, [this, method](int index) {
        // Works on a copy of the current query, so the other filters keep their values when this
        // one is applied.
        PaymentQuery q = _controller->payments()->query();
        q.method = textOrNone(method->itemData(index).toString()); // "All Methods" is none
        fireAndForget(_controller->payments()->applyFilters(q), kReconciledTag);
    });
    for (bool start : {true, false}) {
        auto* field = new DateField(start ? QStringLiteral("startDateFilter") : QStringLiteral("endDateFilter"),
                                    start ? QStringLiteral("Start Date") : QStringLiteral("End Date"));
        // From 1 January 2020 up to today; the picked day alone, no check against the other date.
        field->setBounds(QDate(2020, 1, 1), QDate::currentDate());
        field->setDateFormat(QStringLiteral("dd/MM/yyyy"));
        field->setEmptyText(QStringLiteral("Select date"));
        field->setPickerTitle(QStringLiteral("Select Date"));
        field->setClearable(false);
        // No day becomes an invalid QDate, which the query reads as no limit on that side.
        connect(field, &DateField::dateEdited, this, [this, start](std::optional<QDate> day) {
            PaymentQuery q = _controller->payments()->query();
            (start ? q.startDate : q.endDate) = day.value_or(QDate());
            fireAndForget(_controller->payments()->applyFilters(q), kReconciledTag);
        });
        (start ? f.start : f.end) = field;
    }
    return f;
}

// The three accessors below use the wide row without a null check; the constructor fills it before
// anyone can call them.
QPushButton* ReconciledPaymentsTab::dateFilter(bool start) const { return (start ? _bar.start : _bar.end)->button(); }
QPushButton* ReconciledPaymentsTab::tenantFilter() const { return _bar.tenant->button(); }
QPushButton* ReconciledPaymentsTab::propertyFilter() const { return _bar.property->button(); }
// The sheet itself is not stored. It is found as the parent of its method box, and the QPointer to
// that box turns null once the box is deleted, which also tells that no sheet is open.
QWidget* ReconciledPaymentsTab::filtersSheet() const { return _sheet.method ? _sheet.method->parentWidget() : nullptr; }

// Writes the query into one set of controls. The method box stands for the whole set: when it is
// null the set was never built or is already deleted, which is the usual state of _sheet.
void ReconciledPaymentsTab::syncFilters(const FilterControls& f)
{
    if (!f.method || !_controller)
        return;
    const PaymentQuery& q = _controller->payments()->query();
    // findData gives -1 for a method that is not among the options, and the box then shows its
    // first entry, "All Methods".
    const int index = f.method->findData(q.method.value_or(QString()));
    f.method->setCurrentIndex(index < 0 ? 0 : index);
    // A filter set elsewhere has no name here.
    f.tenant->setValue(q.tenantId ? QVariant(*q.tenantId) : QVariant(), _selectedTenantName.value_or(QStringLiteral("Tenant")));
    f.property->setValue(q.propertyId ? QVariant(*q.propertyId) : QVariant(),
                         _selectedPropertyName.value_or(QStringLiteral("Property")));
    // Turns the query's invalid date into no value, the form the date fields take for an empty
    // field.
    const auto day = [](const QDate& d) { return d.isValid() ? std::optional(d) : std::nullopt; };
    f.start->setDate(day(q.startDate));
    f.end->setDate(day(q.endDate));
}

// The one path from the controller to the screen. It may run at any time and as often as needed,
// since it copies the current state and starts no request itself. The page is refreshed last, when
// the rows and the filter mark are already the new ones.
void ReconciledPaymentsTab::sync()
{
    if (!_controller)
        return;
    _model->setRows(_controller->payments()->rows());
    _page->setFiltersActive(_hasActiveFilters(*_controller));
    syncFilters(_bar);
    syncFilters(_sheet);
    _page->refreshView();
}

void ReconciledPaymentsTab::_showMobileFiltersSheet()
{
    // A living method box means a sheet is already open; a second set would overwrite _sheet and
    // leave the first sheet's controls without updates.
    if (!_controller || _sheet.method)
        return;
    _sheet = buildFilterControls();
    // Opening the sheet changes no query, so no signal would fill the new controls with the
    // filters in force.
    syncFilters(_sheet);
    // Every control applies its change at once: "Apply Filters" asks for page 1 again.
    FilterSheet sheet{.name = QStringLiteral("reconciledFiltersSheet"), .clearText = QStringLiteral("Clear All"),
                      .clearName = QStringLiteral("filtersClearAll"), .applyName = QStringLiteral("filtersApply"),
                      .clearDisabledWhenIdle = true};
    // The controls are added in the order of widgets(), tenant first and end date last, each with
    // an empty label.
    for (QWidget* control : _sheet.widgets())
        sheet.fields.append({QString(), control});
    sheet.clearAll = [this] { _clearAllFilters(); };
    PaymentList* list = _controller->payments();
    // Captures the list and not the tab, because nothing else is needed to ask for the page.
    sheet.apply = [list] { fireAndForget(list->showPage(1), kReconciledTag); };
    fireAndForget(sheet.open(this, list), kReconciledTag);
}

// Qt sends a show event each time the tab becomes visible again, so _started limits the opening
// request to the first one. Later visits keep the rows that are there.
void ReconciledPaymentsTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    // After the first frame: page 1 with the filters and page size the controller holds, even while a fetch runs.
    QTimer::singleShot(0, this, [this] {
        if (_controller)
            fireAndForget(_controller->payments()->showPage(1), kReconciledTag);
    });
}

// The id is read as text and must parse completely as a whole number: "12" is kept, while "12.5"
// or an empty text drops the row. A row with a usable id is never dropped for lack of a name, it
// gets a general one instead.
QList<SearchablePickList::Item> ReconciledPaymentsTab::pickItems(const QList<QJsonObject>& rows, bool tenants)
{
    QList<SearchablePickList::Item> items;
    for (const QJsonObject& row : rows) {
        bool whole = false;
        const qint64 id = json::str(row.value(QStringLiteral("id"))).toLongLong(&whole);
        if (!whole)
            continue;
        QString label = tenants ? json::str(row.value(QStringLiteral("name")))
                                : json::str(row.value(QStringLiteral("property_name")));
        // Properties alone have this second source; a tenant row has already been read by "name".
        if (label.isEmpty() && !tenants)
            label = json::str(row.value(QStringLiteral("name")));
        if (label.isEmpty())
            label = tenants ? QStringLiteral("Tenant") : QStringLiteral("Property");
        // The id goes back to text because the query stores its tenant and property ids as
        // strings, and it is written anew from the number, so "007" becomes "7".
        items.append({label, QString::number(id)});
    }
    return items;
}

// Handles a pick from either field, in the row or in the sheet. An invalid or empty id removes the
// filter, and the stored name goes with it, so an id and a name from different picks never stand
// together. The name is set before the filters are applied, because the change of query runs
// syncFilters, which reads it.
void ReconciledPaymentsTab::choose(bool tenant, const QVariant& id, const QString& name)
{
    if (!_controller)
        return;
    const std::optional<QString> value = id.isValid() ? textOrNone(id.toString()) : std::nullopt;
    PaymentQuery q = _controller->payments()->query();
    (tenant ? _selectedTenantName : _selectedPropertyName) = value ? std::optional(name) : std::nullopt;
    (tenant ? q.tenantId : q.propertyId) = value;
    fireAndForget(_controller->payments()->applyFilters(q), kReconciledTag);
}

// Serves the header's reset button and the sheet's "Clear All". The names are dropped and the
// empty query is stored before the search starts, so the request goes out without the old filters.
void ReconciledPaymentsTab::_clearAllFilters()
{
    if (!_controller)
        return;
    _selectedTenantName.reset();
    _selectedPropertyName.reset();
    _controller->payments()->storeFilters(PaymentQuery{});
    // Empties the search too and fetches page 1 at the first page size.
    fireAndForget(_controller->searchPayments(QString()), kReconciledTag);
}

// The same query is used twice: appliedFilters words it for the user to read, and exportQuery
// gives the parameters that are sent.
void ReconciledPaymentsTab::_showExportReconciledPaymentsDialog()
{
    if (!_controller)
        return;
    // The filters as the payments request sends them (the flow adds the format itself).
    QueryParams filters;
    // The format is not chosen yet, so an empty one is passed and its pair is skipped again here;
    // leaving it in would hand the flow a second format.
    for (const auto& [key, value] : exportQuery(*_controller, QString()))
        if (key != QLatin1String("format"))
            filters.append({key, value});
    ExportFormatChooser::Options options;
    options.title = QStringLiteral("Export Reconciled Payments");
    options.appliedFilters = appliedFilters(*_controller);
    options.noFiltersText = QStringLiteral("No filters applied (all payments)");
    ExportFlow* flow = _export;
    // The filters are captured by value, so the export uses those in force when the dialog opened,
    // the same ones it lists. The flow is captured directly because the tab itself is not needed
    // to run it.
    ExportFormatChooser::chooseThen(this, options, [flow, filters](ExportFormat format) {
        return flow->run(exportSpec(), format, filters);
    });
}
