/*
 * Declares the bill filters once, as a set of fields working on a target they read the query from
 * and write it to, and opens them in a draft sheet. Each edit reads the query afresh, changes its
 * own part and writes the whole back, so fields don't undo one another. Tenant and property share
 * one picker, told apart by a flag, and the two dates form one field because they are cleared
 * together. Each hand-built field has a `make` that builds the control and a `sync` that brings it
 * back to the query.
 */
#include "billing/screens/bills_filter_sheet.h"

#include "foundation/async.h"
#include "foundation/json_readers.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/searchable_pick_list.h"

#include <QHBoxLayout>
#include <QPointer>

namespace {
const QString kSheetTag = QStringLiteral("billing");

std::optional<QDate> sheetDay(const std::optional<QString>& iso)
{
    return iso ? std::optional(QDate::fromString(*iso, Qt::ISODate)) : std::nullopt;
}

// Puts the query's choice into the field. An id the field already has is left alone: the option
// lists change with each picker search, and looking the name up again could replace a good name
// with the bare id.
void sheetShowPick(PickField* field, BillingController* c, bool tenant, const std::optional<QString>& chosen)
{
    if (!chosen)
        field->setValue(QVariant(), QString());
    else if (field->value().toString() != *chosen)
        field->setValue(*chosen, BillsFilterSheet::optionName(tenant ? c->tenantOptions() : c->propertyOptions(), *chosen,
                                                              tenant, tenant ? QStringLiteral("Unknown Tenant")
                                                                             : QStringLiteral("Property")));
}

// A pick field over one of the controller's light lists (active rows, names as the picker shows them).
PickField* sheetPicker(BillingController* c, bool tenant, const std::optional<QString>& chosen)
{
    QPointer<BillingController> ctl = c;
    // `search` is taken by value so that the coroutine keeps its own copy across the awaits. The
    // captures live in the loader itself, which must therefore outlive a running load.
    SearchablePickList::Loader loader = [ctl, tenant](QString search) -> QCoro::Task<QList<SearchablePickList::Item>> {
        QList<SearchablePickList::Item> items;
        if (!ctl)
            co_return items;
        // Named first: GCC 12 mishandles a conditional's temporary inside a co_await.
        const std::optional<QString> term = search.isEmpty() ? std::nullopt : std::optional<QString>(search);
        // The fetch leaves its rows in the controller's own option list, which is read after the
        // await.
        if (tenant)
            co_await ctl->fetchTenantsForDropdown(term);
        else
            co_await ctl->fetchPropertiesForDropdown(term);
        // The controller may have been deleted while the load was suspended; the guarded pointer
        // is then null and the list comes back empty.
        if (!ctl)
            co_return items;
        for (const QJsonObject& o : tenant ? ctl->tenantOptions() : ctl->propertyOptions()) {
            const QJsonValue id = o.value(QStringLiteral("id"));
            // A row without an id can't be used as a filter, so it is left out.
            if (id.isUndefined() || id.isNull())
                continue;
            const QString n = BillsFilterSheet::displayName(o, tenant);
            // The id is stored as text, the same form the query holds and sheetShowPick()
            // compares.
            items.append({n.isEmpty() ? (tenant ? QStringLiteral("Unknown") : QStringLiteral("Property")) : n, json::str(id)});
        }
        co_return items;
    };
    // Stem of the object names: "billTenant" becomes "billTenantPicker" and "billTenantField", the
    // latter being also the key in filters().
    const QString name = tenant ? QStringLiteral("billTenant") : QStringLiteral("billProperty");
    SearchablePickList::Options o;
    o.title = tenant ? QStringLiteral("Select Tenant") : QStringLiteral("Select Property");
    o.searchHint = tenant ? QStringLiteral("Search tenants...") : QStringLiteral("Search properties...");
    o.allLabel = tenant ? QStringLiteral("All Tenants") : QStringLiteral("All Properties");
    o.objectName = name + QStringLiteral("Picker");
    auto* field = new PickField(name, tenant ? QStringLiteral("Tenant") : QStringLiteral("Property"), loader, o);
    field->setObjectName(name + QStringLiteral("Field"));
    sheetShowPick(field, c, tenant, chosen);
    return field;
}

// "Start Date" and "End Date" side by side: a range loads once both ends are
// set, and clearing either end clears both (loading once when a range was set).
QWidget* sheetDates(BillFilterTarget target)
{
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("billDates"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* start = new DateField(QStringLiteral("billStartDate"), QStringLiteral("Start Date"), box);
    auto* end = new DateField(QStringLiteral("billEndDate"), QStringLiteral("End Date"), box);
    start->setObjectName(QStringLiteral("billStartDateField"));
    end->setObjectName(QStringLiteral("billEndDateField"));
    const BillQuery now = target.read();
    // The dates are filled in before dateEdited is connected, so the first values can't pass for
    // edits by the user.
    start->setDate(sheetDay(now.startDate));
    end->setDate(sheetDay(now.endDate));
    row->addWidget(start);
    row->addWidget(end);
    auto edited = [target, start, end](bool isStart, std::optional<QDate> day) {
        BillQuery q = target.read();
        // Taken before the change, because afterwards a cleared range looks the same as one that
        // was never complete.
        const bool hadRange = q.startDate && q.endDate;
        if (!day) {
            q.startDate = q.endDate = std::nullopt;
            start->setDate(std::nullopt);
            end->setDate(std::nullopt);
        } else {
            (isStart ? q.startDate : q.endDate) = day->toString(Qt::ISODate);
        }
        // The flag is true for a full range and for the loss of one. A start of 2025-03-01 alone
        // gives false, adding the end 2025-03-31 gives true, and clearing either then empties both
        // and gives true. Clearing a lone start gives false, as no range was in force.
        target.write(q, (q.startDate && q.endDate) || (!q.startDate && !q.endDate && hadRange));
    };
    QObject::connect(start, &DateField::dateEdited, box, [edited](std::optional<QDate> d) { edited(true, d); });
    QObject::connect(end, &DateField::dateEdited, box, [edited](std::optional<QDate> d) { edited(false, d); });
    return box;
}
} // namespace

// Takes `name` when it has text. A tenant without one is put together from first and last name,
// where trimming removes the space left by a missing part: "Jane" and nothing give "Jane". A
// property falls back to `property_name`. The result may be empty, so callers supply their own
// placeholder.
QString BillsFilterSheet::displayName(const QJsonObject& o, bool tenant)
{
    const QString name = json::str(o.value(QStringLiteral("name")));
    if (!name.isEmpty())
        return tenant ? name.trimmed() : name;
    if (!tenant)
        return json::str(o.value(QStringLiteral("property_name")));
    return (json::str(o.value(QStringLiteral("first_name"))) + QLatin1Char(' ')
            + json::str(o.value(QStringLiteral("last_name"))))
        .trimmed();
}

// Looks the id up among the loaded rows; `unnamed` serves a row that is found but has no name.
QString BillsFilterSheet::optionName(const QList<QJsonObject>& options, const QString& id, bool tenant,
                                     const QString& unnamed)
{
    for (const QJsonObject& o : options)
        if (json::str(o.value(QStringLiteral("id"))) == id) {
            const QString n = displayName(o, tenant);
            return n.isEmpty() ? unnamed : n;
        }
    // A filter shown is a filter applied, even when its option is not loaded.
    return id;
}

// Builds the set in display order: tenant, property, dates, type, status. The lambdas hold `c` as
// a plain pointer, so the set must not outlive the controller.
FilterSet BillsFilterSheet::filters(BillingController* c, BillFilterTarget target)
{
    FilterSet set;
    for (const bool tenant : {true, false}) {
        FilterSet::Field picker;
        picker.key = tenant ? QStringLiteral("billTenantField") : QStringLiteral("billPropertyField");
        picker.make = [c, target, tenant]() -> QWidget* {
            PickField* field = sheetPicker(c, tenant, tenant ? target.read().tenantId : target.read().propertyId);
            QObject::connect(field, &PickField::picked, field, [target, tenant](const QVariant& v, const QString&) {
                // Read at the moment of picking, not when the field was made, so edits made
                // meanwhile in other fields are kept. An invalid value means no choice and removes
                // the filter.
                BillQuery q = target.read();
                (tenant ? q.tenantId : q.propertyId) = v.isValid() ? std::optional(v.toString()) : std::nullopt;
                target.write(q, true);
            });
            return field;
        };
        picker.sync = [c, target, tenant](QWidget* control) {
            if (auto* field = qobject_cast<PickField*>(control))
                sheetShowPick(field, c, tenant, tenant ? target.read().tenantId : target.read().propertyId);
        };
        set.add(picker);
    }
    FilterSet::Field dates;
    dates.key = QStringLiteral("billDates");
    dates.make = [target] { return sheetDates(target); };
    // Finds the two fields by the object names sheetDates() gave them; rename them in both places
    // or the dates stop following the query.
    dates.sync = [target](QWidget* control) {
        const BillQuery q = target.read();
        if (auto* start = control->findChild<DateField*>(QStringLiteral("billStartDateField")))
            start->setDate(sheetDay(q.startDate));
        if (auto* end = control->findChild<DateField*>(QStringLiteral("billEndDateField")))
            end->setDate(sheetDay(q.endDate));
    };
    set.add(dates);
    set.add(target.choice(&BillQuery::billType,
                          {.key = QStringLiteral("billType"), .label = QStringLiteral("Bill Type"),
                           .barName = QStringLiteral("Bill Type"), .allText = QStringLiteral("All Types"),
                           .options = [] { return BillingController::pairsOf(BillingController::billTypeOptions()); }}));
    set.add(target.choice(&BillQuery::status,
                          {.key = QStringLiteral("billStatus"), .label = QStringLiteral("Status"),
                           .barName = QStringLiteral("Status"), .allText = QStringLiteral("All Statuses"),
                           .options = [] { return BillingController::pairsOf(BillingController::billStatusOptions()); }}));
    return set;
}

// Not a coroutine itself: it prepares the arguments and passes on the task of openDraftSheet().
// `c` must not be null, as its bills list is read at once.
QCoro::Task<void> BillsFilterSheet::open(QWidget* context, BillingController* c)
{
    QPointer<BillingController> ctl(c);
    const std::function<FilterSet(BillFilterTarget)> declared = [c](BillFilterTarget t) { return filters(c, t); };
    // "Clear All" may be pressed long after opening, so it goes through the guarded pointer and
    // does nothing once the controller is gone.
    const std::function<void()> clearAll = [ctl] {
        if (ctl)
            fireAndForget(ctl->clearBillFilters(), kSheetTag);
    };
    return openDraftSheet(context, c->bills(), declared, sheetOptions("billFilterPanel", "Bill Filters"), clearAll);
}

// Shared with the payment filters, so both sheets have the same button texts and differ just in
// object name and title.
FilterSet::SheetOptions BillsFilterSheet::sheetOptions(const char* objectName, const char* title)
{
    return {.objectName = QLatin1String(objectName), .title = QLatin1String(title), .clearText = QStringLiteral("Clear All"),
            .clearAlways = true, .applyText = QStringLiteral("Apply Filters")};
}
