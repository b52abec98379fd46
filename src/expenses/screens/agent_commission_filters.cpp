#include "expenses/screens/agent_commission_filters.h"

#include "expenses/controllers/agent_commissions_controller.h"
#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "settlements/models/settlement_rows.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kCommissionFiltersTag = QStringLiteral("commissions");

PropertyFilterFields::Options commissionPlaceOptions(AgentCommissionsController* controller)
{
    PropertyFilterFields::Options options;
    options.prefix = QStringLiteral("commission");
    options.unitText = [](const QString& name) { return SettlementRows::formatUnitLabel(name); };
    options.offerChosenUnit = true;
    QPointer<AgentCommissionsController> c(controller);
    options.chosenPropertyName = [c] { return c ? c->chosenPropertyName() : QString(); };
    return options;
}
} // namespace

// ---------------------------------------------------------------- the controls

CommissionFilterControls::CommissionFilterControls(AgentCommissionsController* controller, QWidget* owner)
    : PropertyFilterFields(controller, commissionPlaceOptions(controller), owner)
{
    QPointer<AgentCommissionsController> c(controller);
    Choice entry;
    entry.name = QStringLiteral("commissionEntryTypeFilter");
    entry.accessibleName = QStringLiteral("Entry Type");
    entry.allText = QStringLiteral("All Types");
    entry.items = {{QStringLiteral("Credit"), QStringLiteral("credit")},
                   {QStringLiteral("Debit"), QStringLiteral("debit")},
                   {QStringLiteral("Adjustment"), QStringLiteral("adjustment")}};
    entry.current = [c] { return c ? c->filters().entryType : std::nullopt; };
    entry.choose = [c](std::optional<QString> type) { return c->setEntryType(std::move(type)); };
    entry.unknownShowsAll = true;
    addChoice(entry);
    Choice reference;
    reference.name = QStringLiteral("commissionReferenceTypeFilter");
    reference.accessibleName = QStringLiteral("Reference Type");
    reference.allText = QStringLiteral("All References");
    reference.items = {{QStringLiteral("Tenant Payment"), QStringLiteral("tenant_payment")}};
    reference.current = [c] { return c ? c->filters().referenceType : std::nullopt; };
    reference.choose = [c](std::optional<QString> type) { return c->setReferenceType(std::move(type)); };
    reference.unknownShowsAll = true;
    addChoice(reference);
}

// ---------------------------------------------------------------- the bar

CommissionFilterBar::CommissionFilterBar(AgentCommissionsController* controller, QWidget* parent)
    : PropertyFilterBar(controller, {QStringLiteral("commission"), true, Material::red600, true}, parent), _c(controller)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    assemble(col);
}

QWidget* CommissionFilterBar::wideForm()
{
    auto* form = new QWidget();
    auto* row = new QHBoxLayout(form);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addLayout(titleBlock(QStringLiteral("Agent Commissions")));
    row->addStretch(1);

    _controls = new CommissionFilterControls(_c, form);
    _controls->propertyField()->setFixedWidth(170);
    _controls->unitField()->setFixedWidth(130);
    _controls->dateRange()->setFixedWidth(250);
    _controls->entryTypeBox()->setFixedWidth(120);
    _controls->referenceTypeBox()->setFixedWidth(140);
    row->addWidget(_controls->propertyField());
    row->addWidget(_controls->unitField());
    row->addWidget(_controls->dateRange());
    row->addWidget(_controls->entryTypeBox());
    row->addWidget(_controls->referenceTypeBox());

    row->addWidget(wideDownload());
    const QString clearText = trKey(QStringLiteral("clear_filters_tooltip"));
    _clear = UiKit::iconButton(QStringLiteral("filter-off"), QStringLiteral("x"), clearText, Material::red600, 20);
    _clear->setObjectName(QStringLiteral("commissionClearFiltersButton"));
    _clear->setAccessibleName(clearText);
    _clear->setFixedSize(40, 40);
    connect(_clear, &QToolButton::clicked, this, [this] {
        if (_c)
            fireAndForget(_c->clearFilters(), kCommissionFiltersTag);
    });
    row->addWidget(_clear);
    addWideRefresh(row);
    return form;
}

QList<QWidget*> CommissionFilterBar::sheetControls(QWidget* owner)
{
    auto* controls = new CommissionFilterControls(_c, owner);
    return {controls->propertyField(), controls->unitField(), controls->entryTypeBox(), controls->referenceTypeBox(),
            controls->dateRange()};
}

void CommissionFilterBar::sync()
{
    if (!_c)
        return;
    // Always the plural, as the ledger words it.
    countText()->setText(QString::number(_c->total().value_or(0)) + QStringLiteral(" commissions"));
    syncFrame();
}
