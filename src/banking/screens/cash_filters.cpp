#include "banking/screens/cash_filters.h"

#include "banking/controllers/cash_controller.h"
#include "foundation/async.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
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
    for (const QJsonObject& row : tenants ? c->tenantsForDropdown() : c->propertiesForDropdown()) {
        const std::optional<qint64> id = CashController::pickRowId(row);
        if (!id)
            continue;
        items.append({tenants ? CashController::tenantLabel(row) : CashController::propertyLabel(row), QVariant(*id)});
    }
    co_return items;
}

std::optional<qint64> cashPickedId(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
}

std::optional<QString> cashIso(std::optional<QDate> date)
{
    return date ? std::optional<QString>(date->toString(QStringLiteral("yyyy-MM-dd"))) : std::nullopt;
}

std::optional<QDate> cashDate(const std::optional<QString>& iso)
{
    if (!iso)
        return std::nullopt;
    const QDate d = QDate::fromString(*iso, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QWidget* cashLabelled(const QString& label, QWidget* control)
{
    auto* box = new QWidget();
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* text = new PlainLabel(label);
    text->styled(12, 700, ThemeController::current().textPrimary);
    col->addWidget(text);
    control->setMinimumHeight(40);
    col->addWidget(control);
    return box;
}
} // namespace

CashFilterControls::CashFilterControls(CashController* controller, QWidget* owner) : QObject(owner), _c(controller)
{
    _type = new QComboBox();
    _type->setObjectName(QStringLiteral("cashTypeFilter"));
    _type->setAccessibleName(QStringLiteral("Transaction Type"));
    _type->setPlaceholderText(QStringLiteral("Select"));
    _type->setStyleSheet(UiKit::fieldStyle(10, QStringLiteral("6px 10px")));
    _type->addItem(QStringLiteral("All Types"), QString());
    _type->addItem(QStringLiteral("Credit (Cash In)"), QStringLiteral("credit"));
    _type->addItem(QStringLiteral("Debit (Cash Out)"), QStringLiteral("debit"));
    _type->addItem(QStringLiteral("Adjustment"), QStringLiteral("adjustment"));
    connect(_type, &QComboBox::activated, this, [this](int index) {
        if (_c)
            fireAndForget(_c->setTransactionType(_type->itemData(index).toString()), kCashFiltersTag);
    });

    QPointer<CashController> c(controller);
    SearchablePickList::Options tenantOptions;
    tenantOptions.title = QStringLiteral("Select Tenant");
    tenantOptions.searchHint = QStringLiteral("Search tenants...");
    tenantOptions.allLabel = QStringLiteral("All Tenants");
    tenantOptions.width = 420;
    tenantOptions.objectName = QStringLiteral("cashTenantPicker");
    _tenant = new PickField(QStringLiteral("cashTenantFilter"), QStringLiteral("Tenant"),
                            [c](QString search) { return cashPickItems(c, true, search); }, tenantOptions);
    connect(_tenant, &PickField::picked, this, [this](const QVariant& value, const QString&) {
        if (_c)
            fireAndForget(_c->setTenantId(cashPickedId(value)), kCashFiltersTag);
    });

    SearchablePickList::Options propertyOptions;
    propertyOptions.title = QStringLiteral("Select Property");
    propertyOptions.searchHint = QStringLiteral("Search properties...");
    propertyOptions.allLabel = QStringLiteral("All Properties");
    propertyOptions.width = 420;
    propertyOptions.objectName = QStringLiteral("cashPropertyPicker");
    _property = new PickField(QStringLiteral("cashPropertyFilter"), QStringLiteral("Property"),
                              [c](QString search) { return cashPickItems(c, false, search); }, propertyOptions);
    connect(_property, &PickField::picked, this, [this](const QVariant& value, const QString&) {
        if (_c)
            fireAndForget(_c->setPropertyId(cashPickedId(value)), kCashFiltersTag);
    });

    const QDate last = QDate::currentDate().addDays(365);
    _start = new DateField(QStringLiteral("cashStartDate"), QStringLiteral("Start Date"));
    _start->setBounds(QDate(2020, 1, 1), last);
    connect(_start, &DateField::dateEdited, this, [this](std::optional<QDate> d) {
        if (_c)
            fireAndForget(_c->setStartDate(cashIso(d)), kCashFiltersTag);
    });
    _end = new DateField(QStringLiteral("cashEndDate"), QStringLiteral("End Date"));
    _end->setBounds(QDate(2020, 1, 1), last);
    connect(_end, &DateField::dateEdited, this, [this](std::optional<QDate> d) {
        if (_c)
            fireAndForget(_c->setEndDate(cashIso(d)), kCashFiltersTag);
    });

    if (controller) {
        connect(controller, &CashController::filtersChanged, this, &CashFilterControls::sync);
        connect(controller, &CashController::tenantsChanged, this, &CashFilterControls::sync);
        connect(controller, &CashController::propertiesChanged, this, &CashFilterControls::sync);
    }
    sync();
}

void CashFilterControls::sync()
{
    if (!_c)
        return;
    const int index = _type->findData(_c->selectedTransactionType());
    if (_c->selectedTransactionType().isEmpty())
        _type->setCurrentIndex(-1);
    else if (index >= 0)
        _type->setCurrentIndex(index);
    const auto tenant = _c->selectedTenantId();
    _tenant->setValue(tenant ? QVariant(*tenant) : QVariant(), _c->tenantFilterText());
    const auto property = _c->selectedPropertyId();
    _property->setValue(property ? QVariant(*property) : QVariant(), _c->propertyFilterText());
    _start->setDate(cashDate(_c->startDate()));
    _end->setDate(cashDate(_c->endDate()));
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
    row->addWidget(cashLabelled(QStringLiteral("Transaction Type"), _controls->typeBox()), 1, Qt::AlignBottom);
    row->addWidget(cashLabelled(QStringLiteral("Tenant"), _controls->tenantField()), 1, Qt::AlignBottom);
    row->addWidget(cashLabelled(QStringLiteral("Property"), _controls->propertyField()), 1, Qt::AlignBottom);
    row->addWidget(cashLabelled(QStringLiteral("Start Date"), _controls->startField()), 1, Qt::AlignBottom);
    row->addWidget(cashLabelled(QStringLiteral("End Date"), _controls->endField()), 1, Qt::AlignBottom);

    auto* adjustment = new QPushButton(QStringLiteral("Adjustment"));
    adjustment->setObjectName(QStringLiteral("cashAdjustmentButton"));
    UiKit::styleFilledButton(adjustment, theme.primary, 10, 14);
    adjustment->setFixedHeight(40);
    connect(adjustment, &QPushButton::clicked, this, &CashDesktopFilterBar::adjustmentRequested);
    row->addWidget(adjustment, 0, Qt::AlignBottom);

    auto* download = UiKit::iconButton(QStringLiteral("download"), QStringLiteral("file-text"), QStringLiteral("Download"),
                                       theme.textPrimary, 20);
    download->setObjectName(QStringLiteral("cashDownloadButton"));
    download->setFixedSize(40, 40);
    connect(download, &QToolButton::clicked, this, &CashDesktopFilterBar::downloadRequested);
    row->addWidget(download, 0, Qt::AlignBottom);

    auto* reset = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Reset Filters"),
                                    theme.textPrimary, 20);
    reset->setObjectName(QStringLiteral("cashResetFiltersButton"));
    reset->setFixedSize(40, 40);
    connect(reset, &QToolButton::clicked, this, [this] {
        if (_c)
            fireAndForget(_c->clearFilters(), kCashFiltersTag);
    });
    row->addWidget(reset, 0, Qt::AlignBottom);

    _clear = new QPushButton(UiKit::icon(QStringLiteral("x"), QStringLiteral("x"), Material::red, 16), QStringLiteral("Clear"));
    _clear->setObjectName(QStringLiteral("cashClearButton"));
    _clear->setFlat(true);
    _clear->setFixedHeight(40);
    _clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; }").arg(UiKit::css(Material::red)));
    connect(_clear, &QPushButton::clicked, this, [this] {
        if (_c)
            fireAndForget(_c->clearFilters(), kCashFiltersTag);
    });
    row->addWidget(_clear, 0, Qt::AlignBottom);

    if (controller)
        connect(controller, &CashController::filtersChanged, this, &CashDesktopFilterBar::sync);
    sync();
}

void CashDesktopFilterBar::sync() { _clear->setVisible(_c && _c->hasFiltersApplied()); }

// ---------------------------------------------------------------- mobile bar

CashMobileActionBar::CashMobileActionBar(CashController* controller, QWidget* parent) : QWidget(parent), _c(controller)
{
    setObjectName(QStringLiteral("cashMobileActionBar"));
    const AppTheme theme = ThemeController::current();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    auto* download = UiKit::iconButton(QStringLiteral("download"), QStringLiteral("file-text"), QStringLiteral("Download"),
                                       theme.textPrimary, 20);
    download->setObjectName(QStringLiteral("cashMobileDownloadButton"));
    connect(download, &QToolButton::clicked, this, &CashMobileActionBar::downloadRequested);
    row->addWidget(download);

    _filters = UiKit::iconButton(QStringLiteral("filter"), QStringLiteral("list-details"), QStringLiteral("Filters"),
                                 theme.textPrimary, 20);
    _filters->setObjectName(QStringLiteral("cashFiltersButton"));
    _filters->setFixedSize(40, 40);
    row->addWidget(_filters);
    _dot = new QWidget(_filters);
    _dot->setObjectName(QStringLiteral("cashFiltersDot"));
    _dot->setFixedSize(8, 8);
    _dot->move(29, 3);
    _dot->setAttribute(Qt::WA_StyledBackground);
    _dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(UiKit::css(Material::orange)));
    connect(_filters, &QToolButton::clicked, this, [this] {
        if (_c)
            fireAndForget(openFilterSheet(this, _c), kCashFiltersTag);
    });
    if (controller)
        connect(controller, &CashController::filtersChanged, this, &CashMobileActionBar::sync);
    sync();
}

void CashMobileActionBar::sync()
{
    const AppTheme theme = ThemeController::current();
    const bool active = _c && _c->hasFiltersApplied();
    _dot->setVisible(active);
    _filters->setProperty("filled", active);
    _filters->setIcon(UiKit::icon(QStringLiteral("filter"), QStringLiteral("list-details"), active ? Qt::white : theme.textPrimary, 20));
    _filters->setStyleSheet(active ? QStringLiteral("QToolButton { background: %1; border: 1px solid %1; border-radius: 8px; }")
                                         .arg(UiKit::css(theme.primary))
                                   : QStringLiteral("QToolButton { background: transparent; border: 1px solid %1; border-radius: 8px; }")
                                         .arg(UiKit::css(theme.divider)));
}

QCoro::Task<void> CashMobileActionBar::openFilterSheet(QWidget* context, CashController* controller)
{
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("cashFilterSheet"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 24);
    col->setSpacing(10);
    auto* header = new QHBoxLayout();
    auto* title = new PlainLabel(QStringLiteral("Filters"));
    title->styled(18, 700, theme.textPrimary);
    header->addWidget(title, 1);
    auto* clearAll = new QPushButton(QStringLiteral("Clear all"));
    clearAll->setObjectName(QStringLiteral("cashClearAllButton"));
    clearAll->setFlat(true);
    clearAll->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; }").arg(UiKit::css(Material::red)));
    header->addWidget(clearAll);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 20);
    close->setObjectName(QStringLiteral("cashFilterSheetClose"));
    header->addWidget(close);
    col->addLayout(header);

    auto* controls = new CashFilterControls(controller, content);
    const std::function<PlainLabel*(const QString&)> label = [&theme](const QString& text) {
        auto* l = new PlainLabel(text);
        l->styled(13, 600, theme.textPrimary);
        return l;
    };
    col->addWidget(label(QStringLiteral("Transaction Type")));
    col->addWidget(controls->typeBox());
    col->addWidget(label(QStringLiteral("Tenant")));
    col->addWidget(controls->tenantField());
    col->addWidget(label(QStringLiteral("Property")));
    col->addWidget(controls->propertyField());
    col->addWidget(label(QStringLiteral("Date Range")));
    auto* dates = new QHBoxLayout();
    dates->setSpacing(12);
    dates->addWidget(controls->startField(), 1);
    dates->addWidget(controls->endField(), 1);
    col->addLayout(dates);
    auto* apply = new QPushButton(QStringLiteral("Apply Filters"));
    apply->setObjectName(QStringLiteral("cashApplyFiltersButton"));
    UiKit::styleFilledButton(apply, theme.primary, 10, 14);
    apply->setMinimumHeight(44);
    col->addSpacing(8);
    col->addWidget(apply);

    QPointer<CashController> c(controller);
    const std::function<void()> syncClear = [clearAll, c] { clearAll->setVisible(c && c->hasFiltersApplied()); };
    syncClear();
    if (controller)
        QObject::connect(controller, &CashController::filtersChanged, clearAll, syncClear);

    SlideUpPanel::Options options;
    options.objectName = QStringLiteral("cashFilterPanel");
    auto* panel = new SlideUpPanel(content, options);
    QPointer<SlideUpPanel> guard(panel);
    // Every filter applies as it changes: the buttons only close the sheet.
    QObject::connect(apply, &QPushButton::clicked, panel, [guard] {
        if (guard)
            guard->close(ModalHost::Accepted);
    });
    QObject::connect(close, &QToolButton::clicked, panel, [guard] {
        if (guard)
            guard->close(ModalHost::Rejected);
    });
    QObject::connect(clearAll, &QPushButton::clicked, panel, [guard, c] {
        if (c)
            fireAndForget(c->clearFilters(), kCashFiltersTag);
        if (guard)
            guard->close(ModalHost::Accepted);
    });
    co_await SlideUpPanel::open(panel, context);
}
