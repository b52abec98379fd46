/*
 * Builds the commission ledger's filter fields and the bar that holds them. The controls add two
 * drop-downs to the inherited property, unit and date fields, and read the current choices back
 * from the controller instead of keeping copies. The bar supplies a wide row, a set of controls
 * for either the row or the sheet, and the count text, while its base class does the assembling.
 */
#include "expenses/screens/agent_commission_filters.h"

#include "expenses/controllers/agent_commissions_controller.h"
#include "foundation/async.h"
#include "foundation/i18n/translations.h"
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
PropertyFilterFields::Options commissionPlaceOptions(AgentCommissionsController* controller)
{
    PropertyFilterFields::Options options;
    options.prefix = QStringLiteral("commission");
    options.offerChosenUnit = true;
    // The callback keeps a guarded pointer, so once the controller is destroyed it returns an
    // empty name instead of reading a dead object.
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
    // Each pair is the shown text followed by its lower-case key. These three keys are also the
    // ones CommissionLook::typeColour() gives a colour of their own.
    entry.items = {{QStringLiteral("Credit"), QStringLiteral("credit")},
                   {QStringLiteral("Debit"), QStringLiteral("debit")},
                   {QStringLiteral("Adjustment"), QStringLiteral("adjustment")}};
    entry.current = [c] { return c ? c->filters().entryType : std::nullopt; };
    entry.choose = [c](std::optional<QString> type) { return c->setEntryType(std::move(type)); };
    entry.unknownShowsAll = true;
    // The order of the addChoice() calls matters: entryTypeBox() reads choice 0 and
    // referenceTypeBox() reads choice 1. A new drop-down belongs after these two, or the accessors
    // return the wrong box.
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
    // This runs here and not in the base constructor because virtual calls made there would not
    // reach this class's overrides, and filterControls() needs _c to be set already.
    assemble();
}

void CommissionFilterBar::fillWideForm(QVBoxLayout* form)
{
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    addTitleBlock(row, QStringLiteral("Agent Commissions"));
    // The stretch takes up the spare width, keeping the title at the left and pushing the filters
    // and buttons to the right.
    row->addStretch(1);
    // Aligned at their bottoms, under the pick-lists' labels.
    for (QWidget* control : addControls(row, {170, 130, 250, 120, 140}))
        row->setAlignment(control, Qt::AlignBottom);

    row->addWidget(wideDownload());
    // One text serves as both the button's hint and its accessible name, since the button shows
    // only an icon.
    const QString clearText = trKey(QStringLiteral("clear_filters_tooltip"));
    _clear = UiKit::iconButton(QStringLiteral("filter-off"), QStringLiteral("x"), clearText, Material::red600, 20);
    _clear->setObjectName(QStringLiteral("commissionClearFiltersButton"));
    _clear->setAccessibleName(clearText);
    _clear->setFixedSize(40, 40);
    clearsFilters(_clear);
    row->addWidget(_clear);
    addWideRefresh(row);
    form->addLayout(row);
}

QList<QWidget*> CommissionFilterBar::filterControls(QWidget* owner, bool inSheet)
{
    // A new set is built on every call, so the row and the sheet never share widgets; both sets
    // read their choices from the same controller. Only the row's set is kept in _controls,
    // because the screen takes its first focus target from controls() when the bar is wide.
    auto* controls = new CommissionFilterControls(_c, owner);
    // The two pick-lists carry their labels over them.
    QWidget* entry = FilterWidgets::labelledField(QStringLiteral("Entry Type"), controls->entryTypeBox());
    QWidget* reference = FilterWidgets::labelledField(QStringLiteral("Reference Type"), controls->referenceTypeBox());
    // The sheet lists them in the row's order.
    if (!inSheet)
        _controls = controls;
    // The wide row's widths follow this order: property 170, unit 130, date range 250, entry type
    // 120, reference type 140. Changing the list means changing those widths too.
    return {controls->propertyField(), controls->unitField(), controls->dateRange(), entry, reference};
}

void CommissionFilterBar::sync()
{
    // The controller may be null from the start or destroyed before the bar. The count then keeps
    // its last text.
    if (!_c)
        return;
    // Always the plural, as the ledger words it.
    countText()->setText(QString::number(_c->total().value_or(0)) + QStringLiteral(" commissions"));
    syncFrame();
}
