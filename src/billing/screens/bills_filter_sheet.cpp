#include "billing/screens/bills_filter_sheet.h"

#include "billing/screens/bills_list_tab.h"
#include "foundation/async.h"
#include "foundation/json_readers.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

namespace {
const QString kSheetTag = QStringLiteral("billing");

std::optional<QDate> sheetDay(const std::optional<QString>& iso)
{
    if (!iso)
        return std::nullopt;
    return QDate::fromString(*iso, Qt::ISODate);
}

std::optional<QString> sheetIso(const std::optional<QDate>& d)
{
    if (!d)
        return std::nullopt;
    return d->toString(Qt::ISODate);
}

QList<QPair<QString, QString>> sheetOptions(const QList<BillingOption>& options)
{
    QList<QPair<QString, QString>> out;
    for (const BillingOption& o : options)
        out.append({o.value, o.label});
    return out;
}

void sheetShowPick(PickField* field, BillingController* c, bool tenant, const std::optional<QString>& chosen)
{
    if (!chosen)
        field->setValue(QVariant(), QString());
    else if (field->value().toString() != *chosen)
        field->setValue(*chosen, BillsFilterSheet::optionName(tenant ? c->tenantOptions() : c->propertyOptions(), *chosen,
                                                              tenant));
}

// A pick field over one of the controller's light lists (active rows, names as the picker shows them).
PickField* sheetPicker(BillingController* c, bool tenant, const std::optional<QString>& chosen)
{
    QPointer<BillingController> ctl = c;
    SearchablePickList::Loader loader = [ctl, tenant](QString search) -> QCoro::Task<QList<SearchablePickList::Item>> {
        QList<SearchablePickList::Item> items;
        if (!ctl)
            co_return items;
        // Named first: GCC 12 mishandles a conditional's temporary inside a co_await.
        const std::optional<QString> term = search.isEmpty() ? std::nullopt : std::optional<QString>(search);
        if (tenant)
            co_await ctl->fetchTenantsForDropdown(term);
        else
            co_await ctl->fetchPropertiesForDropdown(term);
        if (!ctl)
            co_return items;
        for (const QJsonObject& o : tenant ? ctl->tenantOptions() : ctl->propertyOptions()) {
            const QJsonValue id = o.value(QStringLiteral("id"));
            if (id.isUndefined() || id.isNull())
                continue;
            const QString n = tenant ? BillsListTab::tenantDisplayName(o) : BillsListTab::propertyDisplayName(o);
            items.append({n.isEmpty() ? QStringLiteral("Unknown") : n, json::str(id)});
        }
        co_return items;
    };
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

// "Start Date" and "End Date" side by side in 240 px: a range loads once both
// ends are set, and clearing either end clears both (loading once when a range was set).
QWidget* sheetDates(BillFilterTarget target)
{
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("billDates"));
    box->setFixedWidth(240);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* start = new DateField(QStringLiteral("billStartDate"), QStringLiteral("Start Date"), box);
    auto* end = new DateField(QStringLiteral("billEndDate"), QStringLiteral("End Date"), box);
    start->setObjectName(QStringLiteral("billStartDateField"));
    end->setObjectName(QStringLiteral("billEndDateField"));
    const BillQuery now = target.read();
    start->setDate(sheetDay(now.startDate));
    end->setDate(sheetDay(now.endDate));
    row->addWidget(start);
    row->addWidget(end);
    auto edited = [target, start, end](bool isStart, std::optional<QDate> day) {
        BillQuery q = target.read();
        const bool hadRange = q.startDate && q.endDate;
        if (!day) {
            q.startDate = q.endDate = std::nullopt;
            start->setDate(std::nullopt);
            end->setDate(std::nullopt);
        } else {
            (isStart ? q.startDate : q.endDate) = sheetIso(day);
        }
        target.write(q, (q.startDate && q.endDate) || (!q.startDate && !q.endDate && hadRange));
    };
    QObject::connect(start, &DateField::dateEdited, box, [edited](std::optional<QDate> d) { edited(true, d); });
    QObject::connect(end, &DateField::dateEdited, box, [edited](std::optional<QDate> d) { edited(false, d); });
    return box;
}
} // namespace

QString BillsFilterSheet::optionName(const QList<QJsonObject>& options, const QString& id, bool tenant)
{
    for (const QJsonObject& o : options)
        if (json::str(o.value(QStringLiteral("id"))) == id) {
            const QString n = tenant ? BillsListTab::tenantDisplayName(o) : BillsListTab::propertyDisplayName(o);
            return n.isEmpty() ? QStringLiteral("Unknown Tenant") : n;
        }
    // A filter shown is a filter applied, even when its option is not loaded.
    return id;
}

FilterSet BillsFilterSheet::filters(BillingController* c, BillFilterTarget target)
{
    FilterSet set;
    for (const bool tenant : {true, false}) {
        FilterSet::Field picker;
        picker.key = tenant ? QStringLiteral("billTenantField") : QStringLiteral("billPropertyField");
        picker.make = [c, target, tenant]() -> QWidget* {
            PickField* field = sheetPicker(c, tenant, tenant ? target.read().tenantId : target.read().propertyId);
            QObject::connect(field, &PickField::picked, field, [target, tenant](const QVariant& v, const QString&) {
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
    dates.sync = [target](QWidget* control) {
        const BillQuery q = target.read();
        if (auto* start = control->findChild<DateField*>(QStringLiteral("billStartDateField")))
            start->setDate(sheetDay(q.startDate));
        if (auto* end = control->findChild<DateField*>(QStringLiteral("billEndDateField")))
            end->setDate(sheetDay(q.endDate));
    };
    set.add(dates);
    const QList<std::tuple<QString, QString, QString, const QList<BillingOption>*, std::optional<QString> BillQuery::*>>
        choices{{QStringLiteral("billType"), QStringLiteral("Bill Type"), QStringLiteral("All Types"),
                 &BillingController::billTypeOptions(), &BillQuery::billType},
                {QStringLiteral("billStatus"), QStringLiteral("Status"), QStringLiteral("All Statuses"),
                 &BillingController::billStatusOptions(), &BillQuery::status}};
    for (const auto& entry : choices) {
        const QList<BillingOption>* options = std::get<3>(entry);
        std::optional<QString> BillQuery::*member = std::get<4>(entry);
        FilterSet::Choice choice;
        choice.key = std::get<0>(entry);
        choice.label = choice.barName = std::get<1>(entry);
        choice.allText = std::get<2>(entry);
        choice.options = [options] { return sheetOptions(*options); };
        choice.current = [target, member] { return target.read().*member; };
        choice.choose = [target, member](std::optional<QString> value) {
            BillQuery q = target.read();
            q.*member = std::move(value);
            target.write(q, true);
        };
        set.add(choice);
    }
    return set;
}

BillsFilterSheet::BillsFilterSheet(BillingController* c, QWidget* parent)
    : QWidget(parent), _c(c), _draft(c->bills()->query())
{
    setObjectName(QStringLiteral("BillsFilterSheet"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    auto* head = new QHBoxLayout();
    head->addWidget(PlainLabel::make(QStringLiteral("Bill Filters"), 18, QFont::Bold, QColor(0x21, 0x21, 0x21)));
    head->addStretch();
    _clearAll = new QPushButton(QStringLiteral("Clear All"), this);
    _clearAll->setObjectName(QStringLiteral("billFiltersClearAll"));
    _clearAll->setFlat(true);
    head->addWidget(_clearAll);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"),
                                    QColor(0x61, 0x61, 0x61));
    close->setObjectName(QStringLiteral("billFiltersClose"));
    head->addWidget(close);
    col->addLayout(head);
    // Every choice goes to the draft; nothing loads until "Apply Filters".
    for (const auto& [label, control] : filters(c, BillFilterTarget::onDraft(&_draft)).labelledControls(this)) {
        if (!label.isEmpty())
            col->addWidget(PlainLabel::make(label, QString(), this));
        control->setParent(this);
        // The dates take the sheet's width, not the bar's 240.
        if (control->objectName() == QLatin1String("billDates")) {
            control->setMinimumWidth(0);
            control->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        col->addWidget(control);
    }
    _apply = new QPushButton(QStringLiteral("Apply Filters"), this);
    _apply->setObjectName(QStringLiteral("billFiltersApply"));
    _apply->setMinimumHeight(48);
    col->addSpacing(12);
    col->addWidget(_apply);

    connect(_apply, &QPushButton::clicked, this, &BillsFilterSheet::apply);
    connect(_clearAll, &QPushButton::clicked, this, &BillsFilterSheet::clearAll);
    connect(close, &QToolButton::clicked, this, [this] {
        if (SlideUpPanel* p = SlideUpPanel::panelOf(this))
            p->close(ModalHost::Rejected);
    });
}

QComboBox* BillsFilterSheet::statusBox() const { return findChild<QComboBox*>(QStringLiteral("billStatusBox")); }
QComboBox* BillsFilterSheet::typeBox() const { return findChild<QComboBox*>(QStringLiteral("billTypeBox")); }
PickField* BillsFilterSheet::tenantPicker() const { return findChild<PickField*>(QStringLiteral("billTenantField")); }
PickField* BillsFilterSheet::propertyPicker() const { return findChild<PickField*>(QStringLiteral("billPropertyField")); }
DateField* BillsFilterSheet::startField() const { return findChild<DateField*>(QStringLiteral("billStartDateField")); }
DateField* BillsFilterSheet::endField() const { return findChild<DateField*>(QStringLiteral("billEndDateField")); }

void BillsFilterSheet::apply()
{
    fireAndForget(_c->bills()->applyFilters(_draft), kSheetTag);
    if (SlideUpPanel* p = SlideUpPanel::panelOf(this))
        p->close(ModalHost::Accepted);
}

void BillsFilterSheet::clearAll()
{
    fireAndForget(_c->clearBillFilters(), kSheetTag);
    if (SlideUpPanel* p = SlideUpPanel::panelOf(this))
        p->close(ModalHost::Accepted);
}

void BillsFilterSheet::open(QWidget* context, BillingController* controller)
{
    auto* sheet = new BillsFilterSheet(controller);
    auto* panel = new SlideUpPanel(sheet, {.objectName = QStringLiteral("billFilterPanel")});
    fireAndForget([](SlideUpPanel* p, QPointer<QWidget> ctx) -> QCoro::Task<void> {
        co_await SlideUpPanel::open(p, ctx);
    }(panel, context), kSheetTag);
}
