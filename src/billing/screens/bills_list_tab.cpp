#include "billing/screens/bills_list_tab.h"

#include "billing/controllers/billing_controller.h"
#include "billing/screens/bills_filter_sheet.h"
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kBillsTag = QStringLiteral("billing");

QString billsMoney(const std::optional<double>& v)
{
    if (!v)
        return QStringLiteral("N/A");
    return QStringLiteral("KSh ") + QString::number(*v, 'f', 2);
}

QString billsWhole(const std::optional<double>& v)
{
    return QStringLiteral("KSh ") + QString::number(qint64(std::llround(v.value_or(0))));
}

QColor billsFamilyColor(const QString& family)
{
    if (family == QLatin1String("green"))
        return QColor(0x2E, 0x7D, 0x32);
    if (family == QLatin1String("blue"))
        return QColor(0x15, 0x65, 0xC0);
    if (family == QLatin1String("orange"))
        return QColor(0xEF, 0x6C, 0x00);
    if (family == QLatin1String("red"))
        return QColor(0xC6, 0x28, 0x28);
    return QColor(0x61, 0x61, 0x61);
}

QString billsDate(const std::optional<JsonDateTime>& d)
{
    if (!d)
        return QStringLiteral("N/A");
    return d->at.toLocalTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

void billsFillCombo(QComboBox* box, const QString& first, const QList<BillingOption>& options)
{
    box->addItem(first, QString());
    for (const BillingOption& o : options)
        box->addItem(o.label, o.value);
}

void billsSelect(QComboBox* box, const QString& value)
{
    const QSignalBlocker block(box);
    const int i = box->findData(value);
    box->setCurrentIndex(i < 0 ? 0 : i);
}
}

QString BillsListTab::statusFamily(const std::optional<QString>& status)
{
    const QString s = status.value_or(QString()).toLower();
    if (s == QLatin1String("paid"))
        return QStringLiteral("green");
    if (s == QLatin1String("partial") || s == QLatin1String("partially_paid"))
        return QStringLiteral("blue");
    if (s == QLatin1String("pending") || s == QLatin1String("draft") || s == QLatin1String("issued"))
        return QStringLiteral("orange");
    if (s == QLatin1String("overdue"))
        return QStringLiteral("red");
    return QStringLiteral("grey");
}

QString BillsListTab::tenantDisplayName(const QJsonObject& o)
{
    const QString name = json::str(o.value(QStringLiteral("name")));
    if (!name.isEmpty())
        return name.trimmed();
    return (json::str(o.value(QStringLiteral("first_name"))) + QLatin1Char(' ')
            + json::str(o.value(QStringLiteral("last_name"))))
        .trimmed();
}

QString BillsListTab::propertyDisplayName(const QJsonObject& o)
{
    const QString name = json::str(o.value(QStringLiteral("name")));
    if (!name.isEmpty())
        return name;
    const QString property = json::str(o.value(QStringLiteral("property_name")));
    return property.isEmpty() ? QStringLiteral("Property") : property;
}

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
    type.text = [](const BillListItem& b) { return b.billType ? b.billType->toUpper() : QStringLiteral("N/A"); };
    type.cardText = [](const BillListItem& b) {
        return b.billType ? b.billType->toUpper().replace(QLatin1Char('_'), QLatin1Char(' ')) : QStringLiteral("N/A");
    };
    BillsModel::Column amount{.headerText = "AMOUNT", .alignment = Qt::AlignRight | Qt::AlignVCenter,
                              .weight = QFont::DemiBold};
    amount.text = [](const BillListItem& b) { return billsMoney(b.amount); };
    amount.cardText = [](const BillListItem& b) { return billsWhole(b.amount); };
    BillsModel::Column status{.headerText = "STATUS", .badge = true};
    status.text = [](const BillListItem& b) { return b.status ? b.status->toUpper() : QStringLiteral("N/A"); };
    status.color = [](const BillListItem& b) { return billsFamilyColor(statusFamily(b.status)); };
    BillsModel::Column due{.headerText = "DUE DATE"};
    due.text = [](const BillListItem& b) { return billsDate(b.dueDate); };
    due.cardText = [](const BillListItem& b) {
        return b.dueDate ? billsDate(b.dueDate) : QStringLiteral("No due date");
    };
    BillsModel::Column outstanding{.headerText = "OUTSTANDING", .alignment = Qt::AlignRight | Qt::AlignVCenter,
                                   .weight = QFont::DemiBold};
    outstanding.text = [](const BillListItem& b) { return billsMoney(b.outstandingBalance); };
    outstanding.cardText = [](const BillListItem& b) { return billsWhole(b.outstandingBalance); };
    outstanding.color = [](const BillListItem& b) {
        return b.outstandingBalance.value_or(0) > 0 ? QColor(0xC6, 0x28, 0x28) : QColor(0x2E, 0x7D, 0x32);
    };
    return {code, tenant, property, type, amount, status, due, outstanding, BillsModel::actionsCell("ACTIONS")};
}

QList<QPair<QString, QString>> BillsListTab::exportSummary(const BillingController& c)
{
    auto nameOf = [](const QList<QJsonObject>& options, const QString& id, bool tenant) {
        for (const QJsonObject& o : options)
            if (json::str(o.value(QStringLiteral("id"))) == id) {
                const QString n = tenant ? tenantDisplayName(o) : propertyDisplayName(o);
                return n.isEmpty() || (!tenant && n == QLatin1String("Property") && o.value("name").isUndefined()
                                        && o.value("property_name").isUndefined())
                           ? id
                           : n;
            }
        return id;
    };
    const QString search = c.billSearchQuery().trimmed();
    return {
        {"Status", c.billStatusFilter().isEmpty() ? QStringLiteral("All Statuses") : c.billStatusFilter()},
        {"Type", c.billTypeFilter().isEmpty() ? QStringLiteral("All Types") : c.billTypeFilter()},
        {"Tenant", c.billTenantFilter().isEmpty() ? QStringLiteral("All Tenants")
                                                  : nameOf(c.tenantOptions(), c.billTenantFilter(), true)},
        {"Property", c.billPropertyFilter().isEmpty() ? QStringLiteral("All Properties")
                                                      : nameOf(c.propertyOptions(), c.billPropertyFilter(), false)},
        {"Start Date", c.billStartDate().isEmpty() ? QStringLiteral("Any") : c.billStartDate()},
        {"End Date", c.billEndDate().isEmpty() ? QStringLiteral("Any") : c.billEndDate()},
        {"Search", search.isEmpty() ? QStringLiteral("None") : search},
        // Every matching bill goes into the file, not only the page shown.
        {"Rows", QStringLiteral("All matching bills")},
    };
}

void openBillsExport(QWidget* context, BillingController* c)
{
    if (c->isExportingBills())
        return;
    fireAndForget([](QPointer<QWidget> self, QPointer<BillingController> c) -> QCoro::Task<void> {
        ExportFormatChooser::Options o;
        o.title = QStringLiteral("Export Bills");
        o.appliedFilters = BillsListTab::exportSummary(*c);
        const auto format = co_await ExportFormatChooser::choose(self, o);
        if (format && c)
            co_await c->exportBills(format->value);
    }(context, c), kBillsTag);
}

BillsListTab::BillsListTab(BillingController* c, QWidget* parent) : QWidget(parent), _c(c)
{
    _model = new BillsModel(columns(),
                            [](const BillListItem&) { return QList<RowAction>{{"view", "View details"}}; }, this);
    ListPageScaffold::Options o{.title = "Bills", .refresh = false, .emptyTitle = "No bills found",
                                .emptyMessage = "Try creating a new bill", .keepRowsOnError = true,
                                .pagerOnlyWithRows = true, .loadingRow = true};
    _page = new ListPageScaffold(o, _model, c->billsState(), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_page);

    _bar = new QWidget(this);
    _bar->setObjectName(QStringLiteral("billsFilterBar"));
    auto* row = new QHBoxLayout(_bar);
    row->setContentsMargins(0, 0, 0, 0);
    _search = new QLineEdit(_bar);
    _search->setObjectName(QStringLiteral("billsSearch"));
    _search->setPlaceholderText(QStringLiteral("Search bills..."));
    _search->setClearButtonEnabled(true);
    _search->setText(c->billSearchQuery());
    row->addWidget(_search, 1);
    _tenant = SearchablePickListLoaders::tenantPicker(c, QStringLiteral("billsTenant"), _bar);
    _property = SearchablePickListLoaders::propertyPicker(c, QStringLiteral("billsProperty"), _bar);
    row->addWidget(_tenant, 1);
    row->addWidget(_property, 1);
    connect(_tenant, &PickField::picked, this, [this](const QVariant& v, const QString&) {
        fireAndForget(_c->onTenantChanged(v.isValid() ? v.toString() : QString()), kBillsTag);
    });
    connect(_property, &PickField::picked, this, [this](const QVariant& v, const QString&) {
        fireAndForget(_c->onPropertyChanged(v.isValid() ? v.toString() : QString()), kBillsTag);
    });
    _start = new DateField(QStringLiteral("billsStartDate"), QStringLiteral("Start Date"), _bar);
    _end = new DateField(QStringLiteral("billsEndDate"), QStringLiteral("End Date"), _bar);
    auto* dates = new QWidget(_bar);
    dates->setFixedWidth(240);
    auto* dateRow = new QHBoxLayout(dates);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->addWidget(_start);
    dateRow->addWidget(_end);
    row->addWidget(dates);
    _type = new QComboBox(_bar);
    _type->setObjectName(QStringLiteral("billsTypeBox"));
    billsFillCombo(_type, QStringLiteral("All Types"), BillingController::billTypeOptions());
    row->addWidget(_type, 1);
    _status = new QComboBox(_bar);
    _status->setObjectName(QStringLiteral("billsStatusBox"));
    billsFillCombo(_status, QStringLiteral("All Statuses"), BillingController::billStatusOptions());
    row->addWidget(_status, 1);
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

    // The narrow empty state words itself after the search field.
    auto emptyTexts = [this](const QString& text) {
        if (text.isEmpty())
            _page->setEmptyTexts(QStringLiteral("No bills found"), QStringLiteral("Try creating a new bill"));
        else
            _page->setEmptyTexts(QStringLiteral("No bills match search"), QString());
    };
    connect(_search, &QLineEdit::textChanged, this, emptyTexts);
    emptyTexts(_search->text());

    _debounce = new QTimer(this);
    _debounce->setSingleShot(true);
    _debounce->setInterval(int(Durations::current().kit.listSearchDebounce.count()));
    // Only a text that differs from the search in force reloads: focus and caret moves do nothing.
    connect(_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text != _c->billSearchQuery())
            fireAndForget(_c->searchBills(text), kBillsTag);
        _debounce->start();
    });
    connect(_debounce, &QTimer::timeout, this, [this] {
        if (_search->text() != _c->billSearchQuery())
            fireAndForget(_c->searchBills(_search->text()), kBillsTag);
    });
    connect(_type, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        _c->setBillTypeFilter(_type->itemData(i).toString());
        fireAndForget(_c->applyBillFilters(), kBillsTag);
    });
    connect(_status, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        _c->setBillStatusFilter(_status->itemData(i).toString());
        fireAndForget(_c->applyBillFilters(), kBillsTag);
    });
    connect(_start, &DateField::dateEdited, this, [this](std::optional<QDate> d) {
        if (!d) {
            // Clearing either end clears the whole range.
            _end->setDate(std::nullopt);
        }
        dateChanged();
    });
    connect(_end, &DateField::dateEdited, this, [this](std::optional<QDate> d) {
        if (!d)
            _start->setDate(std::nullopt);
        dateChanged();
    });
    connect(_reset, &QPushButton::clicked, this, &BillsListTab::reset);
    connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(_c->refreshBills(true), kBillsTag); });
    connect(_download, &QPushButton::clicked, this, &BillsListTab::openExport);
    connect(add, &QPushButton::clicked, this, &BillsListTab::addBillRequested);
    connect(_page, &ListPageScaffold::pageRequested, this,
            [this](int p) { fireAndForget(_c->fetchBills(p, false), kBillsTag); });
    connect(_page, &ListPageScaffold::pageSizeRequested, this,
            [this](int s) { fireAndForget(_c->setBillPageSize(s), kBillsTag); });
    connect(_page, &ListPageScaffold::loadMoreRequested, this,
            [this] { fireAndForget(_c->loadNextBillPage(), kBillsTag); });
    connect(_page, &ListPageScaffold::retryRequested, this,
            [this] { fireAndForget(_c->retryBills(), kBillsTag); });
    connect(_page, &ListPageScaffold::emptyActionRequested, this, &BillsListTab::addBillRequested);
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int r, const QString&) {
        if (const auto id = _model->row(r).id)
            _c->navigateToBillDetails(QString::number(*id));
    });

    auto syncRows = [this] {
        _model->setRows(_c->filteredBills());
        _page->refreshView();
    };
    connect(c, &BillingController::billsChanged, this, syncRows);
    connect(c, &BillingController::billFiltersChanged, this, &BillsListTab::syncFilters);
    connect(c, &BillingController::billPagingChanged, this, &BillsListTab::syncFilters);
    connect(c, &BillingController::isExportingBillsChanged, this, &BillsListTab::syncFilters);
    connect(c, &BillingController::billSearchQueryChanged, this, [this] {
        if (!_search->hasFocus() && _search->text() != _c->billSearchQuery())
            _search->setText(_c->billSearchQuery());
    });
    syncRows();
    syncFilters();
}

void BillsListTab::syncFilters()
{
    billsSelect(_type, _c->billTypeFilter());
    billsSelect(_status, _c->billStatusFilter());
    _start->setDate(_c->billStartDate().isEmpty() ? std::nullopt
                                                  : std::optional<QDate>(QDate::fromString(_c->billStartDate(), Qt::ISODate)));
    _end->setDate(_c->billEndDate().isEmpty() ? std::nullopt
                                              : std::optional<QDate>(QDate::fromString(_c->billEndDate(), Qt::ISODate)));
    _download->setEnabled(!_c->isExportingBills());
    if (_c->billTenantFilter().isEmpty())
        _tenant->setValue(QVariant(), QString());
    else if (_tenant->value().toString() != _c->billTenantFilter())
        _tenant->setValue(_c->billTenantFilter(), _c->billTenantFilter());
    if (_c->billPropertyFilter().isEmpty())
        _property->setValue(QVariant(), QString());
    else if (_property->value().toString() != _c->billPropertyFilter())
        _property->setValue(_c->billPropertyFilter(), _c->billPropertyFilter());
    _count->setText(QString::number(_c->billTotalItems()) + QStringLiteral(" bills"));
    const bool wide = Responsive::isDesktop(this);
    _bar->setVisible(wide);
    _count->setVisible(!wide);
}

void BillsListTab::dateChanged()
{
    const QString start = _start->isoText();
    const QString end = _end->isoText();
    const bool hadRange = !_c->billStartDate().isEmpty() && !_c->billEndDate().isEmpty();
    _c->setBillStartDate(start);
    _c->setBillEndDate(end);
    // A range reloads once both ends are set; clearing it reloads once without dates.
    if ((!start.isEmpty() && !end.isEmpty()) || (start.isEmpty() && end.isEmpty() && hadRange))
        fireAndForget(_c->applyBillFilters(), kBillsTag);
}

void BillsListTab::reset()
{
    _debounce->stop();
    _search->clear();
    fireAndForget(_c->resetBillSearchAndFilters(), kBillsTag);
}

void BillsListTab::openExport() { openBillsExport(this, _c); }
