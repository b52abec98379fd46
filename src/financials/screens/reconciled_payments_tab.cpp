#include "financials/screens/reconciled_payments_tab.h"
#include "financials/controllers/payment_download.h"
#include "ui/theme/appearance_notifier.h"

#include "billing/controllers/billing_controller.h"
#include "financials/screens/record_tenant_payment_dialog.h"
#include "financials/screens/view_payment_details_dialog.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/registry.h"
#include "foundation/json_readers.h"
#include "tenants/controllers/tenant_controller.h"
#include "ui/forms/date_range_picker.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/material_colors.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QString kReconciledTag = QStringLiteral("ReconciledPaymentsTab");
QString reconciledOrNa(const std::optional<QString>& v) { return v.value_or(QStringLiteral("N/A")); }
} // namespace

QColor ReconciledPaymentsTab::methodColor(const std::optional<QString>& method)
{
    const QString m = method.value_or(QString()).toLower();
    if (m == QLatin1String("cash"))
        return Material::green600;
    if (m == QLatin1String("bank_transfer") || m == QLatin1String("bank"))
        return Material::blue;
    if (m == QLatin1String("paybill"))
        return Material::teal;
    if (m == QLatin1String("mpesa_manual") || m == QLatin1String("mobile_money"))
        return Material::orange;
    if (m == QLatin1String("check") || m == QLatin1String("cheque"))
        return Material::purple;
    if (m == QLatin1String("adjustment"))
        return QColor(0x79, 0x55, 0x48); // brown
    if (m == QLatin1String("card"))
        return Material::indigo;
    return Material::grey600;
}

QString ReconciledPaymentsTab::methodText(const std::optional<QString>& method)
{
    return method.value_or(QStringLiteral("N/A")).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
}

QString ReconciledPaymentsTab::tableAmount(const std::optional<double>& amount)
{
    return amount ? QStringLiteral("KSh ") + QString::number(*amount, 'f', 2) : QStringLiteral("N/A");
}

QString ReconciledPaymentsTab::cardAmount(const std::optional<double>& amount)
{
    return QStringLiteral("KSh ") + QString::number(std::round(amount.value_or(0)), 'f', 0);
}

QString ReconciledPaymentsTab::_formatDate(const std::optional<JsonDateTime>& date)
{
    if (!date)
        return QStringLiteral("N/A");
    const QString text = DateUtils::formatDate(std::optional<QDateTime>(date->at));
    return text.isEmpty() ? date->toIsoString() : text;
}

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
    return {reference, tenant, bill, property, amount, method, paid, ReconciledPaymentsModel::actionsCell(QStringLiteral("ACTIONS"))};
}

QList<RowAction> ReconciledPaymentsTab::rowActions(const PaymentListItem& p)
{
    // The tooltips name the payment, so a screen reader tells the rows' buttons
    // apart; the reference is server text, so it reaches the tooltip as plain text.
    const QString ref = reconciledOrNa(p.paymentReference);
    const auto tip = [&ref](const QString& action) { return Qt::convertFromPlainText(action + ref); };
    QList<RowAction> actions{{.key = QStringLiteral("view"), .text = QStringLiteral("View Details"), .color = Material::blue,
                              .tooltip = tip(QStringLiteral("View details of payment "))}};
    if (p.id)
        actions.append({.key = QStringLiteral("receipt"), .text = QStringLiteral("Receipt"), .color = Material::green600,
                        .tooltip = tip(QStringLiteral("Download receipt of payment "))});
    return actions;
}

bool ReconciledPaymentsTab::_hasActiveFilters(const BillingController& c)
{
    return c.payments()->hasFilters();
}

QList<QPair<QString, QString>> ReconciledPaymentsTab::appliedFilters(const BillingController& c)
{
    QList<QPair<QString, QString>> out;
    const auto dayText = [](const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00.000"); };
    const PaymentQuery& q = c.payments()->query();
    if (q.method)
        out.append({QStringLiteral("Method"), *q.method});
    if (q.tenantId)
        out.append({QStringLiteral("Tenant"), *q.tenantId});
    if (q.propertyId)
        out.append({QStringLiteral("Property"), *q.propertyId});
    if (q.startDate.isValid())
        out.append({QStringLiteral("Start Date"), dayText(q.startDate)});
    if (q.endDate.isValid())
        out.append({QStringLiteral("End Date"), dayText(q.endDate)});
    return out;
}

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
    spec.fixedQuery = {{QStringLiteral("download"), QStringLiteral("true")}};
    return spec;
}

ReconciledPaymentsTab::ReconciledPaymentsTab(QWidget* parent) : QWidget(parent)
{
    followTheme(this);
    setObjectName(QStringLiteral("ReconciledPaymentsTab"));
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<BillingController>())
        registry.lazyPut<BillingController>();
    _controller = &registry.find<BillingController>();
    _export = new ExportFlow(&_controller->api().http(), this);
    BillingController* c = _controller;
    _model = new ReconciledPaymentsModel(columns(), &ReconciledPaymentsTab::rowActions, this);
    ListPageScaffold::Options o{.title = QStringLiteral("Reconciled Payments"), .refresh = false, .clearFilters = true,
                                .download = true, .primaryText = QStringLiteral("Record Tenant Payment"),
                                .emptyIcon = QStringLiteral("receipt"), .emptyTitle = QStringLiteral("No payments found"),
                                .emptyMessage = QStringLiteral("Payment history will appear here once payments are recorded")};
    o.primaryNarrowText = QStringLiteral("Record Payment");
    o.narrowFiltersSheet = true;
    _page = new ListPageScaffold(o, _model, c->payments()->state(), this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_page);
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
    _bar = buildFilterControls(bar, toolbar);
    _method = _bar.method;
    bar->addStretch();
    _page->setToolbar(toolbar);
    connect(_page, &ListPageScaffold::filtersRequested, this, &ReconciledPaymentsTab::_showMobileFiltersSheet);

    connect(c->payments(), &PagedListBase::rowsChanged, this, &ReconciledPaymentsTab::sync);
    connect(c->payments(), &PagedListBase::queryChanged, this, &ReconciledPaymentsTab::sync);
    sync();
    connect(_page, &ListPageScaffold::clearFiltersRequested, this, &ReconciledPaymentsTab::_clearAllFilters);
    PaymentList* list = c->payments();
    connect(_page, &ListPageScaffold::retryRequested, list, [list] { fireAndForget(list->showPage(1), kReconciledTag); });
    connect(_page, &ListPageScaffold::pageRequested, list, &PagedListBase::goToPage);
    connect(_page, &ListPageScaffold::pageSizeRequested, list, &PagedListBase::changePageSize);
    connect(_page, &ListPageScaffold::loadMoreRequested, list, [list] { fireAndForget(list->loadMore(), kReconciledTag); });
    connect(_page, &ListPageScaffold::downloadRequested, this, &ReconciledPaymentsTab::_showExportReconciledPaymentsDialog);
    connect(_page, &ListPageScaffold::primaryRequested, this, [this] { RecordTenantPaymentDialog::show(this); });
    if (QPushButton* record = _page->primaryButton())
        UiKit::styleFilledButton(record, Material::green600, 10, 14);
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString& key) {
        if (row < 0 || row >= _model->rows().size())
            return;
        const PaymentListItem p = _model->row(row);
        if (key == QLatin1String("receipt")) {
            if (p.id && _controller)
                fireAndForget(_controller->downloadPaymentReceipt(QString::number(*p.id)), kReconciledTag);
            return;
        }
        ViewPaymentDetailsDialog::show(p, this);
    });
}

ReconciledPaymentsTab::FilterControls ReconciledPaymentsTab::buildFilterControls(QBoxLayout* layout, QWidget* box)
{
    FilterControls f;
    f.box = box;
    for (bool tenant : {true, false}) {
        auto* b = new QPushButton();
        b->setObjectName(tenant ? QStringLiteral("tenantFilter") : QStringLiteral("propertyFilter"));
        b->setStyleSheet(UiKit::fieldStyle());
        connect(b, &QPushButton::clicked, this, [this, tenant] {
            if (tenant)
                _showTenantSearchDialog();
            else
                _showPropertySearchDialog();
        });
        layout->addWidget(b);
        (tenant ? f.tenant : f.property) = b;
    }
    f.method = new QComboBox();
    f.method->setObjectName(QStringLiteral("methodFilter"));
    f.method->setAccessibleName(QStringLiteral("All Methods"));
    f.method->setStyleSheet(UiKit::fieldStyle());
    f.method->addItem(QStringLiteral("All Methods"), QString());
    for (const BillingOption& option : BillingController::paymentMethodOptions())
        f.method->addItem(option.label, option.value);
    QComboBox* method = f.method;
    connect(method, &QComboBox::activated, this, [this, method](int index) {
        if (!_controller)
            return;
        PaymentQuery q = _controller->payments()->query();
        q.method = textOrNone(method->itemData(index).toString()); // "All Methods" is none
        fireAndForget(_controller->payments()->applyFilters(q), kReconciledTag);
    });
    layout->addWidget(f.method);
    for (bool start : {true, false}) {
        auto* b = new QPushButton(QStringLiteral("Select date"));
        b->setObjectName(start ? QStringLiteral("startDateFilter") : QStringLiteral("endDateFilter"));
        b->setAccessibleName(start ? QStringLiteral("Start Date") : QStringLiteral("End Date"));
        b->setIcon(UiKit::icon(QStringLiteral("calendar"), QStringLiteral("calendar"), Material::grey600, 18));
        b->setStyleSheet(UiKit::fieldStyle());
        connect(b, &QPushButton::clicked, this, [this, start] { _selectPaymentDate(start); });
        layout->addWidget(b);
        (start ? f.start : f.end) = b;
    }
    return f;
}

void ReconciledPaymentsTab::syncFilters(const FilterControls& f)
{
    if (!f.box || !_controller)
        return;
    const PaymentQuery& q = _controller->payments()->query();
    const int index = f.method->findData(q.method.value_or(QString()));
    f.method->setCurrentIndex(index < 0 ? 0 : index);
    const auto dateText = [](const QDate& d) {
        return d.isValid() ? _formatDate(JsonDateTime{d.startOfDay()}) : QStringLiteral("Select date");
    };
    const auto shown = [](const std::optional<QString>& filter, const std::optional<QString>& name, const QString& all,
                          const QString& fallback) { return !filter ? all : name.value_or(fallback); };
    f.tenant->setText(shown(q.tenantId, _selectedTenantName, QStringLiteral("All Tenants"), QStringLiteral("Tenant")));
    f.tenant->setAccessibleName(f.tenant->text());
    f.property->setText(shown(q.propertyId, _selectedPropertyName,
                              trKey(QStringLiteral("all_properties")), QStringLiteral("Property")));
    f.property->setAccessibleName(f.property->text());
    f.start->setText(dateText(q.startDate));
    f.end->setText(dateText(q.endDate));
    if (f.clearAll)
        f.clearAll->setEnabled(_hasActiveFilters(*_controller));
}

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
    if (!_controller || _sheet.box)
        return;
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("reconciledFiltersSheet"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(12);
    auto* head = new QHBoxLayout();
    auto* title = new PlainLabel(QStringLiteral("Filters"));
    title->styled(18, 700, theme.textPrimary);
    head->addWidget(title, 1);
    auto* clearAll = new QPushButton(QStringLiteral("Clear All"));
    clearAll->setObjectName(QStringLiteral("filtersClearAll"));
    clearAll->setFlat(true);
    head->addWidget(clearAll);
    col->addLayout(head);
    auto* fields = new QWidget();
    auto* fieldColumn = new QVBoxLayout(fields);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(12);
    _sheet = buildFilterControls(fieldColumn, content);
    _sheet.clearAll = clearAll;
    col->addWidget(UiKit::transparentScroll(fields), 1);
    auto* apply = new QPushButton(QStringLiteral("Apply Filters"));
    apply->setObjectName(QStringLiteral("filtersApply"));
    UiKit::styleFilledButton(apply, theme.primary, 10, 14);
    col->addWidget(apply);
    syncFilters(_sheet);

    auto* panel = new SlideUpPanel(content, {.objectName = QStringLiteral("reconciledFiltersPanel")});
    QPointer<SlideUpPanel> guard(panel);
    connect(clearAll, &QPushButton::clicked, this, [this, guard] {
        _clearAllFilters();
        if (guard)
            guard->close(ModalHost::Accepted);
    });
    connect(apply, &QPushButton::clicked, this, [this, guard] {
        if (_controller)
            fireAndForget(_controller->payments()->showPage(1), kReconciledTag);
        if (guard)
            guard->close(ModalHost::Accepted);
    });
    // Every control applied its change already: closing the sheet otherwise keeps them.
    fireAndForget([](SlideUpPanel* p, QPointer<QWidget> context) -> QCoro::Task<void> {
        co_await SlideUpPanel::open(p, context);
    }(panel, this), kReconciledTag);
}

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

void ReconciledPaymentsTab::_selectPaymentDate(bool start)
{
    if (!_controller)
        return;
    const QDate current = start ? _controller->payments()->query().startDate : _controller->payments()->query().endDate;
    fireAndForget([](QPointer<ReconciledPaymentsTab> self, bool start, QDate current) -> QCoro::Task<void> {
        // From 1 January 2020 up to today; the picked day alone, no check against the other date.
        const auto picked = co_await DateRangePicker::pickDate(self, QDate(2020, 1, 1), QDate::currentDate(),
                                                               current.isValid() ? std::optional<QDate>(current) : std::nullopt);
        if (!picked || !self || !self->_controller)
            co_return;
        PaymentQuery q = self->_controller->payments()->query();
        (start ? q.startDate : q.endDate) = *picked;
        co_await self->_controller->payments()->applyFilters(q);
    }(this, start, current), kReconciledTag);
}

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
        if (label.isEmpty() && !tenants)
            label = json::str(row.value(QStringLiteral("name")));
        if (label.isEmpty())
            label = tenants ? QStringLiteral("Tenant") : QStringLiteral("Property");
        items.append({label, QString::number(id)});
    }
    return items;
}

void ReconciledPaymentsTab::choose(bool tenant, const std::optional<SearchablePickList::Item>& item)
{
    if (!item || !_controller)
        return;
    const QString id = item->value.isValid() ? item->value.toString() : QString();
    const std::optional<QString> name = id.isEmpty() ? std::nullopt : std::optional<QString>(item->label);
    PaymentQuery q = _controller->payments()->query();
    (tenant ? _selectedTenantName : _selectedPropertyName) = name;
    (tenant ? q.tenantId : q.propertyId) = id.isEmpty() ? std::nullopt : std::optional(id);
    fireAndForget(_controller->payments()->applyFilters(q), kReconciledTag);
}

void ReconciledPaymentsTab::_showTenantSearchDialog()
{
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<TenantController>())
        registry.lazyPut<TenantController>();
    QPointer<TenantController> tenants = &registry.find<TenantController>();
    SearchablePickList::Loader loader = [tenants](QString search) -> QCoro::Task<QList<SearchablePickList::Item>> {
        if (!tenants)
            co_return QList<SearchablePickList::Item>{};
        std::optional<QString> wanted;
        if (!search.isEmpty())
            wanted = search;
        const QList<QJsonObject> rows = co_await tenants->searchTenantsForDropdowns(wanted);
        co_return pickItems(rows, true);
    };
    SearchablePickList::Options options;
    options.title = QStringLiteral("Select Tenant");
    options.searchHint = QStringLiteral("Search tenants...");
    options.allLabel = QStringLiteral("All Tenants");
    options.objectName = QStringLiteral("tenantSearchDialog");
    fireAndForget([](QPointer<ReconciledPaymentsTab> self, SearchablePickList::Loader loader,
                     SearchablePickList::Options options) -> QCoro::Task<void> {
        const auto item = co_await SearchablePickList::pick(self, loader, options);
        if (self)
            self->choose(true, item);
    }(this, loader, options), kReconciledTag);
}

void ReconciledPaymentsTab::_showPropertySearchDialog()
{
    QPointer<BillingController> billing = _controller;
    SearchablePickList::Loader loader = [billing](QString search) -> QCoro::Task<QList<SearchablePickList::Item>> {
        if (!billing)
            co_return QList<SearchablePickList::Item>{};
        // A named value, not a conditional's temporary: GCC 12 destroys such a
        // temporary twice when it is passed to a coroutine.
        std::optional<QString> wanted;
        if (!search.isEmpty())
            wanted = search;
        const QList<QJsonObject> rows = co_await billing->getLightProperties(wanted);
        co_return pickItems(rows, false);
    };
    SearchablePickList::Options options;
    options.title = trKey(QStringLiteral("select_property"));
    options.searchHint = QStringLiteral("Search properties...");
    options.allLabel = trKey(QStringLiteral("all_properties"));
    options.objectName = QStringLiteral("propertySearchDialog");
    fireAndForget([](QPointer<ReconciledPaymentsTab> self, SearchablePickList::Loader loader,
                     SearchablePickList::Options options) -> QCoro::Task<void> {
        const auto item = co_await SearchablePickList::pick(self, loader, options);
        if (self)
            self->choose(false, item);
    }(this, loader, options), kReconciledTag);
}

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

void ReconciledPaymentsTab::_showExportReconciledPaymentsDialog()
{
    if (!_controller)
        return;
    // The filters as the payments request sends them (the flow adds the format itself).
    QueryParams filters;
    for (const auto& [key, value] : exportQuery(*_controller, QString()))
        if (key != QLatin1String("format"))
            filters.append({key, value});
    fireAndForget([](QPointer<ReconciledPaymentsTab> self, QList<QPair<QString, QString>> applied,
                     QueryParams filters) -> QCoro::Task<void> {
        ExportFormatChooser::Options options;
        options.title = QStringLiteral("Export Reconciled Payments");
        options.appliedFilters = applied;
        options.noFiltersText = QStringLiteral("No filters applied (all payments)");
        const auto format = co_await ExportFormatChooser::choose(self, options);
        if (!format || !self)
            co_return;
        const ExportSpec spec = exportSpec();
        const ExportFormat chosen = *format;
        co_await self->_export->run(spec, chosen, filters);
    }(this, appliedFilters(*_controller), filters), kReconciledTag);
}
