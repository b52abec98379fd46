/*
 * Connects the type, tenant, property and date controls to the cash ledger's filters. A user's
 * change goes straight to a setter on the controller, and the controller's signals bring the
 * stored filters back into the controls through sync(). Because the controller holds the filters,
 * the controls in the bar and those in the filter sheet can exist side by side and show the same
 * values. One factory, registered by controlSet(), builds either set.
 */
#include "banking/screens/cash_filters.h"

#include "banking/controllers/cash_controller.h"
#include "foundation/async.h"
#include "foundation/formatting/date_utils.h"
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
    // Returned empty when the controller is gone, before or after the fetch, so the picker gets no
    // rows instead of an error.
    QList<SearchablePickList::Item> items;
    if (!c)
        co_return items;
    if (tenants)
        co_await c->fetchTenantsForDropdown(true, search);
    else
        co_await c->fetchPropertiesForDropdown(true, search);
    // Tested again because the controller may have been destroyed while the fetch was awaited.
    if (!c)
        co_return items;
    // The fetch returns nothing itself; its result is read from the controller's list afterwards.
    // A row without a usable id is left out, since picking it could not set a filter.
    for (const QJsonObject& row : tenants ? c->tenantsForDropdown() : c->propertiesForDropdown())
        if (const std::optional<qint64> id = CashController::pickRowId(row))
            items.append({tenants ? CashController::tenantLabel(row) : CashController::propertyLabel(row), QVariant(*id)});
    co_return items;
}

// An invalid QVariant means nothing is picked and becomes nullopt, while QVariant(42) becomes 42.
// An id of 0 is still a picked id, as validity is tested and not the number. sync() makes the
// reverse conversion.
std::optional<qint64> cashPickedId(const QVariant& v) { return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt; }

// The one flag chooses the texts, the object names and the list to fetch, so the two fields cannot
// be mixed up. The search callback keeps a QPointer because the field may outlive the controller.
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

// The object belongs to owner, and its connections end with it. The widgets are created without a
// parent; the factory in controlSet() hands them on to be placed.
CashFilterControls::CashFilterControls(CashController* controller, QWidget* owner) : QObject(owner), _c(controller)
{
    _type = new QComboBox();
    _type->setObjectName(QStringLiteral("cashTypeFilter"));
    _type->setPlaceholderText(QStringLiteral("Select"));
    _type->setStyleSheet(UiKit::fieldStyle(10, QStringLiteral("6px 10px")));
    // The item data, not the label, is what goes to the controller. This entry carries an empty
    // type, which sync() shows as no selection, so after choosing it the box displays the "Select"
    // placeholder.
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
        // Tested at the time of each change, since the controls can outlive the controller.
        // change() starts the setter's coroutine, which then runs detached.
        if (_c)
            fireAndForget(change(_c), kCashFiltersTag);
    };
    // activated fires only for a choice by the user, not for setCurrentIndex(), so sync() can set
    // the box without sending the type back to the controller.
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
    // The dates are kept in the controller as text: isoText() converts on the way out and isoDay()
    // on the way back in sync().
    connect(_start, &DateField::dateEdited, this, [apply](std::optional<QDate> d) {
        apply([iso = DateUtils::isoText(d)](CashController* c) { return c->setStartDate(iso); });
    });
    connect(_end, &DateField::dateEdited, this, [apply](std::optional<QDate> d) {
        apply([iso = DateUtils::isoText(d)](CashController* c) { return c->setEndDate(iso); });
    });
    if (controller) {
        // Follows the ledger's query, so a change made in another set of controls or by a reset
        // shows here too. The tenant and property lists are followed because sync() also reads the
        // texts for the chosen ones.
        connect(controller->ledger(), &PagedListBase::queryChanged, this, &CashFilterControls::sync);
        connect(controller, &CashController::tenantsChanged, this, &CashFilterControls::sync);
        connect(controller, &CashController::propertiesChanged, this, &CashFilterControls::sync);
    }
    // Shows filters that were already set before these controls existed, as when the sheet opens
    // over a filtered ledger.
    sync();
}

// Copies the stored filters into all five controls, whichever signal called it.
void CashFilterControls::sync()
{
    if (!_c)
        return;
    const CashFilters& f = _c->filters();
    // Index -1 shows the placeholder. "debit" finds index 2; a type not in the box also gives -1.
    _type->setCurrentIndex(f.transactionType.isEmpty() ? -1 : _type->findData(f.transactionType));
    _tenant->setValue(f.tenantId ? QVariant(*f.tenantId) : QVariant(), _c->tenantFilterText());
    _property->setValue(f.propertyId ? QVariant(*f.propertyId) : QVariant(), _c->propertyFilterText());
    _start->setDate(DateUtils::isoDay(f.startDate));
    _end->setDate(DateUtils::isoDay(f.endDate));
}

// ---------------------------------------------------------------- the bar

FilterSet CashDesktopFilterBar::controlSet(CashDesktopFilterBar* bar, CashController* controller)
{
    // Called while the base class is still waiting for its arguments, so bar is not constructed
    // yet: it may be captured here but not used until the group's function runs.
    QPointer<CashController> c(controller);
    FilterSet set;
    set.add(FilterSet::Group{[bar, c](QWidget* owner, bool inSheet) -> QList<QPair<QString, QWidget*>> {
        auto* controls = new CashFilterControls(c, owner);
        QList<QPair<QString, QWidget*>> fields{{QStringLiteral("Transaction Type"), controls->typeBox()},
                                               {QStringLiteral("Tenant"), controls->tenantField()},
                                               {QStringLiteral("Property"), controls->propertyField()}};
        if (!inSheet) {
            // Only the bar's own controls are remembered. A sheet's set belongs to the owner it
            // was built for and must not replace them.
            bar->_controls = controls;
            return fields << QPair<QString, QWidget*>{QStringLiteral("Start Date"), controls->startField()}
                          << QPair<QString, QWidget*>{QStringLiteral("End Date"), controls->endField()};
        }
        // In the sheet both dates share one row under a single caption, giving four fields where
        // the bar has five.
        auto* dates = new QWidget();
        auto* dateRow = new QHBoxLayout(dates);
        dateRow->setContentsMargins(0, 0, 0, 0);
        dateRow->setSpacing(12);
        dateRow->addWidget(controls->startField(), 1);
        dateRow->addWidget(controls->endField(), 1);
        return fields << QPair<QString, QWidget*>{QStringLiteral("Date Range"), dates};
    }});
    return set;
}

namespace {
FilterBar::Options cashBarOptions(CashController* controller)
{
    FilterSheet sheet;
    sheet.name = QStringLiteral("cashFilter");
    sheet.clearName = QStringLiteral("cashClearAllButton");
    sheet.applyName = QStringLiteral("cashApplyFiltersButton");
    sheet.closeName = QStringLiteral("cashFilterSheetClose");
    FilterBar::Options options;
    options.prefix = QStringLiteral("cashDesktop");
    options.wideFrom = FilterBar::WideFrom::Always;
    // Set before the next line, which passes it to the sheet, so bar and sheet work on the same
    // list. It is null without a controller.
    options.list = controller ? controller->ledger() : nullptr;
    options.sheet = sheet.options(options.list);
    return options;
}
} // namespace

CashDesktopFilterBar::CashDesktopFilterBar(CashController* controller, QWidget* parent)
    : FilterBar(controlSet(this, controller), cashBarOptions(controller), parent), _c(controller)
{
    const AppTheme theme = ThemeController::current();
    layout()->setContentsMargins(16, 16, 16, 12);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    wideForm()->addLayout(row);
    addControls(row, {}, true);

    QPushButton* adjustment = FilterWidgets::commandButton(QStringLiteral("cashAdjustmentButton"), QStringLiteral("Adjustment"));
    // Passed on as the bar's own signal, as is the download below; the bar opens no dialog and
    // starts no download itself.
    connect(adjustment, &QPushButton::clicked, this, &CashDesktopFilterBar::adjustmentRequested);
    // Captures theme by reference, which holds because the lambda is used only inside this
    // constructor.
    auto tool = [&theme](const char* icon, const char* fallback, const QString& tip, const QString& name) {
        QToolButton* b = UiKit::iconButton(QLatin1String(icon), QLatin1String(fallback), tip, theme.textPrimary, 20);
        b->setObjectName(name);
        b->setFixedSize(40, 40);
        return b;
    };
    QToolButton* download = tool("download", "file-text", QStringLiteral("Download"), QStringLiteral("cashDownloadButton"));
    connect(download, &QToolButton::clicked, this, &CashDesktopFilterBar::downloadRequested);
    // Despite its refresh icon this button is wired to clear the filters, like the Clear link
    // after it.
    QToolButton* reset = tool("refresh", "refresh", QStringLiteral("Reset Filters"), QStringLiteral("cashResetFiltersButton"));
    _clear = FilterWidgets::linkButton(QStringLiteral("cashClearButton"), QStringLiteral("Clear"), Material::red, QStringLiteral("x"));
    clearsFilters(reset);
    clearsFilters(_clear, true);
    for (QWidget* b : std::initializer_list<QWidget*>{adjustment, download, reset, _clear})
        row->addWidget(b, 0, Qt::AlignBottom);
}
