#include "billing/screens/bills_filter_sheet.h"

#include "billing/controllers/billing_controller.h"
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

namespace {
const QString kSheetTag = QStringLiteral("billing");

void sheetFill(QComboBox* box, const QString& first, const QList<BillingOption>& options, const QString& value)
{
    box->addItem(first, QString());
    for (const BillingOption& o : options)
        box->addItem(o.label, o.value);
    const int at = box->findData(value);
    box->setCurrentIndex(at < 0 ? 0 : at);
}

std::optional<QDate> sheetDate(const QString& iso)
{
    if (iso.isEmpty())
        return std::nullopt;
    return QDate::fromString(iso, Qt::ISODate);
}

// The name of the loaded option with this id, else the id itself: a filter
// shown is a filter applied, even when its option is not loaded.
QString sheetOptionName(const QList<QJsonObject>& options, const QString& id, bool tenant)
{
    for (const QJsonObject& o : options)
        if (json::str(o.value(QStringLiteral("id"))) == id) {
            const QString n = tenant ? BillsListTab::tenantDisplayName(o) : BillsListTab::propertyDisplayName(o);
            return n.isEmpty() ? QStringLiteral("Unknown Tenant") : n;
        }
    return id;
}
}

PickField* SearchablePickListLoaders::tenantPicker(BillingController* c, const QString& name, QWidget* parent)
{
    QPointer<BillingController> ctl = c;
    SearchablePickList::Loader loader = [ctl](QString search) -> QCoro::Task<QList<SearchablePickList::Item>> {
        QList<SearchablePickList::Item> items;
        if (!ctl)
            co_return items;
        // Named first: GCC 12 mishandles a conditional's temporary inside a co_await.
        const std::optional<QString> term = search.isEmpty() ? std::nullopt : std::optional<QString>(search);
        co_await ctl->fetchTenantsForDropdown(term);
        if (!ctl)
            co_return items;
        for (const QJsonObject& o : ctl->tenantOptions())
            if (!o.value(QStringLiteral("id")).isUndefined() && !o.value(QStringLiteral("id")).isNull()) {
                const QString n = BillsListTab::tenantDisplayName(o);
                items.append({n.isEmpty() ? QStringLiteral("Unknown") : n, json::str(o.value(QStringLiteral("id")))});
            }
        co_return items;
    };
    auto* field = new PickField(name, QStringLiteral("Tenant"), loader,
                                {.title = QStringLiteral("Select Tenant"), .searchHint = QStringLiteral("Search tenants..."),
                                 .allLabel = QStringLiteral("All Tenants"), .objectName = name + QStringLiteral("Picker")},
                                parent);
    if (!c->billTenantFilter().isEmpty())
        field->setValue(c->billTenantFilter(), sheetOptionName(c->tenantOptions(), c->billTenantFilter(), true));
    return field;
}

PickField* SearchablePickListLoaders::propertyPicker(BillingController* c, const QString& name, QWidget* parent)
{
    QPointer<BillingController> ctl = c;
    SearchablePickList::Loader loader = [ctl](QString search) -> QCoro::Task<QList<SearchablePickList::Item>> {
        QList<SearchablePickList::Item> items;
        if (!ctl)
            co_return items;
        // Named first: GCC 12 mishandles a conditional's temporary inside a co_await.
        const std::optional<QString> term = search.isEmpty() ? std::nullopt : std::optional<QString>(search);
        co_await ctl->fetchPropertiesForDropdown(term);
        if (!ctl)
            co_return items;
        for (const QJsonObject& o : ctl->propertyOptions())
            if (!o.value(QStringLiteral("id")).isUndefined() && !o.value(QStringLiteral("id")).isNull())
                items.append({BillsListTab::propertyDisplayName(o), json::str(o.value(QStringLiteral("id")))});
        co_return items;
    };
    auto* field = new PickField(name, QStringLiteral("Property"), loader,
                                {.title = QStringLiteral("Select Property"), .searchHint = QStringLiteral("Search properties..."),
                                 .allLabel = QStringLiteral("All Properties"), .objectName = name + QStringLiteral("Picker")},
                                parent);
    if (!c->billPropertyFilter().isEmpty())
        field->setValue(c->billPropertyFilter(), sheetOptionName(c->propertyOptions(), c->billPropertyFilter(), false));
    return field;
}

BillsFilterSheet::BillsFilterSheet(BillingController* c, QWidget* parent) : QWidget(parent), _c(c)
{
    setObjectName(QStringLiteral("BillsFilterSheet"));
    auto* col = new QVBoxLayout(this);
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

    _status = new QComboBox(this);
    _status->setObjectName(QStringLiteral("billFiltersStatus"));
    sheetFill(_status, QStringLiteral("All Statuses"), BillingController::billStatusOptions(), c->billStatusFilter());
    _type = new QComboBox(this);
    _type->setObjectName(QStringLiteral("billFiltersType"));
    sheetFill(_type, QStringLiteral("All Types"), BillingController::billTypeOptions(), c->billTypeFilter());
    _tenant = SearchablePickListLoaders::tenantPicker(c, QStringLiteral("billFiltersTenant"), this);
    _property = SearchablePickListLoaders::propertyPicker(c, QStringLiteral("billFiltersProperty"), this);
    _start = new DateField(QStringLiteral("billFiltersStart"), QStringLiteral("Start Date"), this);
    _end = new DateField(QStringLiteral("billFiltersEnd"), QStringLiteral("End Date"), this);
    _start->setDate(sheetDate(c->billStartDate()));
    _end->setDate(sheetDate(c->billEndDate()));
    col->addWidget(PlainLabel::make(QStringLiteral("Status"), QString(), this));
    col->addWidget(_status);
    col->addWidget(PlainLabel::make(QStringLiteral("Bill Type"), QString(), this));
    col->addWidget(_type);
    col->addWidget(_tenant);
    col->addWidget(_property);
    auto* dates = new QHBoxLayout();
    dates->addWidget(_start);
    dates->addWidget(_end);
    col->addLayout(dates);
    _apply = new QPushButton(QStringLiteral("Apply Filters"), this);
    _apply->setObjectName(QStringLiteral("billFiltersApply"));
    col->addWidget(_apply);

    connect(_apply, &QPushButton::clicked, this, &BillsFilterSheet::apply);
    connect(_clearAll, &QPushButton::clicked, this, &BillsFilterSheet::clearAll);
    connect(close, &QToolButton::clicked, this, [this] {
        if (SlideUpPanel* p = SlideUpPanel::panelOf(this))
            p->close(ModalHost::Rejected);
    });
}

void BillsFilterSheet::apply()
{
    _c->setBillStatusFilter(_status->currentData().toString());
    _c->setBillTypeFilter(_type->currentData().toString());
    _c->setBillTenantFilter(_tenant->value().isValid() ? _tenant->value().toString() : QString());
    _c->setBillPropertyFilter(_property->value().isValid() ? _property->value().toString() : QString());
    _c->setBillStartDate(_start->isoText());
    _c->setBillEndDate(_end->isoText());
    fireAndForget(_c->applyBillFilters(), kSheetTag);
    Q_EMIT done();
    if (SlideUpPanel* p = SlideUpPanel::panelOf(this))
        p->close(ModalHost::Accepted);
}

void BillsFilterSheet::clearAll()
{
    fireAndForget(_c->clearBillFilters(), kSheetTag);
    Q_EMIT done();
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
