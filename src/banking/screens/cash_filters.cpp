#include "banking/screens/cash_filters.h"

#include "banking/controllers/cash_controller.h"
#include "foundation/async.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/filter_sheet.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {
const QString kCashFiltersTag = QStringLiteral("cash");

// The pick-list is reloaded (forced) for every search, the back end searches.
QCoro::Task<QList<SearchablePickList::Item>> cashPickItems(QPointer<CashController> c, bool tenants, QString search)
{
    QList<SearchablePickList::Item> items;
    if (!c)
        co_return items;
    if (tenants)
        co_await c->fetchTenantsForDropdown(true, search);
    else
        co_await c->fetchPropertiesForDropdown(true, search);
    if (!c)
        co_return items;
    for (const QJsonObject& row : tenants ? c->tenantsForDropdown() : c->propertiesForDropdown())
        if (const std::optional<qint64> id = CashController::pickRowId(row))
            items.append({tenants ? CashController::tenantLabel(row) : CashController::propertyLabel(row), QVariant(*id)});
    co_return items;
}

std::optional<qint64> cashPickedId(const QVariant& v) { return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt; }

std::optional<QString> cashIso(std::optional<QDate> date)
{
    return date ? std::optional<QString>(date->toString(QStringLiteral("yyyy-MM-dd"))) : std::nullopt;
}

std::optional<QDate> cashDay(const std::optional<QString>& iso)
{
    const QDate d = iso ? QDate::fromString(*iso, QStringLiteral("yyyy-MM-dd")) : QDate();
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

PickField* cashPickField(QPointer<CashController> c, bool tenants)
{
    SearchablePickList::Options o;
    o.title = tenants ? QStringLiteral("Select Tenant") : QStringLiteral("Select Property");
    o.searchHint = tenants ? QStringLiteral("Search tenants...") : QStringLiteral("Search properties...");
    o.allLabel = tenants ? QStringLiteral("All Tenants") : QStringLiteral("All Properties");
    o.width = 420;
    o.objectName = tenants ? QStringLiteral("cashTenantPicker") : QStringLiteral("cashPropertyPicker");
    return new PickField(tenants ? QStringLiteral("cashTenantFilter") : QStringLiteral("cashPropertyFilter"),
                         tenants ? QStringLiteral("Tenant") : QStringLiteral("Property"),
                         [c, tenants](QString search) { return cashPickItems(c, tenants, search); }, o);
}

} // namespace

CashFilterControls::CashFilterControls(CashController* controller, QWidget* owner) : QObject(owner), _c(controller)
{
    _type = new QComboBox();
    _type->setObjectName(QStringLiteral("cashTypeFilter"));
    _type->setPlaceholderText(QStringLiteral("Select"));
    _type->setStyleSheet(UiKit::fieldStyle(10, QStringLiteral("6px 10px")));
    _type->addItem(QStringLiteral("All Types"), QString());
    _type->addItem(QStringLiteral("Credit (Cash In)"), QStringLiteral("credit"));
    _type->addItem(QStringLiteral("Debit (Cash Out)"), QStringLiteral("debit"));
    _type->addItem(QStringLiteral("Adjustment"), QStringLiteral("adjustment"));
    _type->setAccessibleName(QStringLiteral("Transaction Type"));
    _tenant = cashPickField(_c, true);
    _property = cashPickField(_c, false);
    _start = new DateField(QStringLiteral("cashStartDate"), QStringLiteral("Start Date"));
    _end = new DateField(QStringLiteral("cashEndDate"), QStringLiteral("End Date"));
    for (DateField* field : {_start, _end})
        field->setBounds(QDate(2020, 1, 1), QDate::currentDate().addDays(365));

    // Each change goes to the controller at once; none is kept here.
    auto apply = [this](const std::function<QCoro::Task<void>(CashController*)>& change) {
        if (_c)
            fireAndForget(change(_c), kCashFiltersTag);
    };
    connect(_type, &QComboBox::activated, this, [this, apply](int index) {
        const QString type = _type->itemData(index).toString();
        apply([type](CashController* c) { return c->setTransactionType(type); });
    });
    connect(_tenant, &PickField::picked, this, [apply](const QVariant& value, const QString&) {
        apply([id = cashPickedId(value)](CashController* c) { return c->setTenantId(id); });
    });
    connect(_property, &PickField::picked, this, [apply](const QVariant& value, const QString&) {
        apply([id = cashPickedId(value)](CashController* c) { return c->setPropertyId(id); });
    });
    connect(_start, &DateField::dateEdited, this, [apply](std::optional<QDate> d) {
        apply([iso = cashIso(d)](CashController* c) { return c->setStartDate(iso); });
    });
    connect(_end, &DateField::dateEdited, this, [apply](std::optional<QDate> d) {
        apply([iso = cashIso(d)](CashController* c) { return c->setEndDate(iso); });
    });
    if (controller) {
        connect(controller->ledger(), &PagedListBase::queryChanged, this, &CashFilterControls::sync);
        connect(controller, &CashController::tenantsChanged, this, &CashFilterControls::sync);
        connect(controller, &CashController::propertiesChanged, this, &CashFilterControls::sync);
    }
    sync();
}

void CashFilterControls::sync()
{
    if (!_c)
        return;
    const CashFilters& f = _c->filters();
    _type->setCurrentIndex(f.transactionType.isEmpty() ? -1 : _type->findData(f.transactionType));
    _tenant->setValue(f.tenantId ? QVariant(*f.tenantId) : QVariant(), _c->tenantFilterText());
    _property->setValue(f.propertyId ? QVariant(*f.propertyId) : QVariant(), _c->propertyFilterText());
    _start->setDate(cashDay(f.startDate));
    _end->setDate(cashDay(f.endDate));
}

// ---------------------------------------------------------------- desktop bar

CashDesktopFilterBar::CashDesktopFilterBar(CashController* controller, QWidget* parent)
    : QWidget(parent), _c(controller), _controls(new CashFilterControls(controller, this))
{
    setObjectName(QStringLiteral("cashDesktopFilterBar"));
    const AppTheme theme = ThemeController::current();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 12);
    row->setSpacing(12);
    const QList<QPair<QString, QWidget*>> fields{{QStringLiteral("Transaction Type"), _controls->typeBox()},
                                                 {QStringLiteral("Tenant"), _controls->tenantField()},
                                                 {QStringLiteral("Property"), _controls->propertyField()},
                                                 {QStringLiteral("Start Date"), _controls->startField()},
                                                 {QStringLiteral("End Date"), _controls->endField()}};
    for (const auto& [label, field] : fields) {
        field->setMinimumHeight(40);
        row->addWidget(FilterWidgets::labelledField(label, field), 1, Qt::AlignBottom);
    }

    auto* adjustment = new QPushButton(QStringLiteral("Adjustment"));
    adjustment->setObjectName(QStringLiteral("cashAdjustmentButton"));
    UiKit::styleFilledButton(adjustment, theme.primary, 10, 14);
    connect(adjustment, &QPushButton::clicked, this, &CashDesktopFilterBar::adjustmentRequested);
    auto tool = [&theme](const char* icon, const char* fallback, const QString& tip, const QString& name) {
        QToolButton* b = UiKit::iconButton(QLatin1String(icon), QLatin1String(fallback), tip, theme.textPrimary, 20);
        b->setObjectName(name);
        b->setFixedWidth(40);
        return b;
    };
    QToolButton* download = tool("download", "file-text", QStringLiteral("Download"), QStringLiteral("cashDownloadButton"));
    connect(download, &QToolButton::clicked, this, &CashDesktopFilterBar::downloadRequested);
    QToolButton* reset = tool("refresh", "refresh", QStringLiteral("Reset Filters"), QStringLiteral("cashResetFiltersButton"));
    _clear = new QPushButton(UiKit::icon(QStringLiteral("x"), QStringLiteral("x"), Material::red, 16), QStringLiteral("Clear"));
    _clear->setObjectName(QStringLiteral("cashClearButton"));
    _clear->setFlat(true);
    _clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; }").arg(UiKit::css(Material::red)));
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{adjustment, download, reset, _clear}) {
        b->setFixedHeight(40);
        row->addWidget(b, 0, Qt::AlignBottom);
        if (b == reset || b == _clear)
            connect(b, &QAbstractButton::clicked, this, [this] {
                if (_c)
                    fireAndForget(_c->ledger()->clearFilters(), kCashFiltersTag);
            });
    }
    auto sync = [this] { _clear->setVisible(_c && _c->ledger()->hasFilters()); };
    if (controller)
        connect(controller->ledger(), &PagedListBase::queryChanged, this, sync);
    sync();
}

// ---------------------------------------------------------------- sheet

QCoro::Task<void> CashFilterSheet::open(QWidget* context, CashController* controller)
{
    auto* dates = new QWidget();
    // The controls go with the sheet.
    auto* controls = new CashFilterControls(controller, dates);
    auto* dateRow = new QHBoxLayout(dates);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(12);
    dateRow->addWidget(controls->startField(), 1);
    dateRow->addWidget(controls->endField(), 1);
    FilterSheet sheet;
    sheet.name = QStringLiteral("cashFilter");
    sheet.fields = {{QStringLiteral("Transaction Type"), controls->typeBox()},
                    {QStringLiteral("Tenant"), controls->tenantField()},
                    {QStringLiteral("Property"), controls->propertyField()},
                    {QStringLiteral("Date Range"), dates}};
    sheet.clearName = QStringLiteral("cashClearAllButton");
    sheet.applyName = QStringLiteral("cashApplyFiltersButton");
    sheet.closeName = QStringLiteral("cashFilterSheetClose");
    co_await sheet.open(context, controller ? controller->ledger() : nullptr);
}
