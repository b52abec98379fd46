/*
 * Builds the filter controls and the bar of the settlements list on top of the shared property
 * filter classes. Choices are passed to the LandlordSettlementsController, and its signals bring
 * the fields, the count and the batch state back up to date, so the controller holds the filter
 * state. The bar makes its controls through filterControls(), for itself or for a sheet, and has
 * separate Aggregate buttons for the wide and the narrow layout. Pressing either one only emits
 * aggregateRequested; the batch itself is started elsewhere.
 */
#include "settlements/screens/settlement_filter_bar.h"

#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "settlements/controllers/landlord_settlements_controller.h"
#include "settlements/models/settlement_rows.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
PropertyFilterFields::Options settlePlaceOptions()
{
    PropertyFilterFields::Options options;
    options.prefix = QStringLiteral("settlement");
    options.startLabel = QStringLiteral("Start date");
    options.endLabel = QStringLiteral("End date");
    options.selectPlaceholder = true;
    return options;
}
} // namespace

// ---------------------------------------------------------------- the controls

SettlementFilterControls::SettlementFilterControls(LandlordSettlementsController* controller, QWidget* owner)
    : PropertyFilterFields(controller, settlePlaceOptions(), owner), _settlements(controller)
{
    // The callbacks below hold this guarded pointer instead of the raw one, because they can run,
    // or resume after a wait, when the controller has been destroyed.
    QPointer<LandlordSettlementsController> c(controller);
    EntryPick landlord;
    landlord.name = QStringLiteral("settlementLandlordFilter");
    landlord.pickerName = QStringLiteral("settlementLandlordPicker");
    landlord.label = trKey(QStringLiteral("landlord"));
    landlord.title = trKey(QStringLiteral("select_landlord"));
    landlord.searchHint = QStringLiteral("Search landlords...");
    landlord.allLabel = trKey(QStringLiteral("all_landlords"));
    landlord.kind = PickEntries::Kind::Landlord;
    landlord.reload = [c](QString search) -> QCoro::Task<QList<QJsonObject>> {
        if (!c)
            co_return {};
        co_await c->fetchLandlordsForDropdown(true, search);
        // The controller is tested again because it may have gone during the awaited fetch; the
        // picker then gets an empty list.
        co_return c ? c->landlordsForDropdown() : QList<QJsonObject>{};
    };
    landlord.choose = [c](std::optional<qint64> id) -> QCoro::Task<void> {
        if (c)
            co_await c->onLandlordChanged(id);
    };
    _landlord = entryPickField(landlord);

    // A status the list does not offer ("processed", set by the batch dialog) shows no entry.
    Choice status;
    status.name = QStringLiteral("settlementStatusFilter");
    status.accessibleName = trKey(QStringLiteral("status"));
    status.allText = trKey(QStringLiteral("all_statuses"));
    // Each item pairs a translated label with the untranslated key. The key is what setStatus
    // receives, so filtering does not depend on the interface language.
    for (const char* s : {"draft", "pending", "approved", "paid"})
        status.items.append({trKey(QLatin1String(s)), QString::fromLatin1(s)});
    status.current = [c] { return c ? c->selectedStatus() : std::nullopt; };
    status.choose = [c](std::optional<QString> value) { return c->setStatus(std::move(value)); };
    addChoice(status);

    // A null controller is accepted: the controls are still built, but nothing is connected and
    // syncLandlord() returns at once.
    if (controller) {
        connect(controller, &LandlordSettlementsController::filtersChanged, this, &SettlementFilterControls::syncLandlord);
        connect(controller, &LandlordSettlementsController::picksChanged, this, &SettlementFilterControls::syncLandlord);
    }
    // The signals report later changes only, so a landlord chosen before these controls existed,
    // for example when a sheet opens, has to be read here.
    syncLandlord();
}

void SettlementFilterControls::syncLandlord()
{
    if (!_settlements)
        return;
    const auto landlord = _settlements->chosenLandlord();
    // Value and text are set together, and without a chosen landlord both are cleared. The id is
    // dereferenced untested, so chosenLandlord() must hold an entry from which idOf can read one.
    _landlord->setValue(landlord ? QVariant(*PickEntries::idOf(*landlord)) : QVariant(),
                        landlord ? PickEntries::displayName(*landlord, PickEntries::Kind::Landlord) : QString());
    _landlord->setLoading(_settlements->isLoadingLandlords());
}

// ---------------------------------------------------------------- the bar

SettlementFilterBar::SettlementFilterBar(LandlordSettlementsController* controller, QWidget* parent)
    : PropertyFilterBar(controller, {QStringLiteral("settlement"), false, ThemeController::current().primary}, parent),
      _c(controller)
{
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme theme = ThemeController::current();
    setStyleSheet(QStringLiteral("#settlementFilterBar { background: %1; border-radius: 12px; }").arg(UiKit::css(theme.cardColor)));
    layout()->setContentsMargins(16, 12, 16, 12);
    // Starting or ending a batch is not a filter change, so it needs its own connection to refresh
    // the Aggregate buttons.
    if (controller)
        connect(controller, &LandlordSettlementsController::batchProcessingChanged, this, &SettlementFilterBar::sync);
    // Called from this constructor because virtual calls made while the base constructor runs
    // would not reach the overrides of this class.
    assemble();
}

// Index 0 is the wide button and 1 the narrow one, so the result changes with the layout; a caller
// should ask again after a resize instead of keeping the pointer.
QPushButton* SettlementFilterBar::aggregateButton() const { return _aggregate[isWide() ? 0 : 1]; }

QPushButton* SettlementFilterBar::aggregateCommand(const QString& name)
{
    const QString icon = QStringLiteral("layout-dashboard");
    QPushButton* b = FilterWidgets::commandButton(name, trKey(QStringLiteral("aggregate")), icon);
    b->setProperty("iconName", icon);
    connect(b, &QPushButton::clicked, this, &SettlementFilterBar::aggregateRequested);
    return b;
}

void SettlementFilterBar::fillWideForm(QVBoxLayout* form)
{
    const AppTheme theme = ThemeController::current();
    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    addTitleBlock(top, trKey(QStringLiteral("landlord_settlements")), 1);
    QPushButton* download = wideDownload();
    _aggregate[0] = aggregateCommand(QStringLiteral("settlementAggregateButton"));
    // At least 120 wide, and as wide as the label and its icon: a button shows its whole text.
    download->setMinimumWidth(120);
    _aggregate[0]->setMinimumWidth(120);
    top->addWidget(download);
    top->addWidget(_aggregate[0]);
    _reset = FilterWidgets::linkButton(QStringLiteral("settlementResetButton"), trKey(QStringLiteral("reset")), theme.primary, QString(), 8);
    clearsFilters(_reset);
    top->addWidget(_reset);
    addWideRefresh(top);
    form->addLayout(top);

    auto* filters = new QHBoxLayout();
    filters->setSpacing(12);
    // The widths follow the order of the list from filterControls(): landlord 200, property 200,
    // unit 180, dates 320, status 180. A filter added or moved there needs the same change here.
    // The stretch after them takes the remaining space, which keeps the row to the left.
    addControls(filters, {200, 200, 180, 320, 180});
    filters->addStretch(1);
    form->addLayout(filters);
}

void SettlementFilterBar::narrowCommands(QHBoxLayout* row)
{
    _aggregate[1] = aggregateCommand(QStringLiteral("settlementNarrowAggregateButton"));
    row->addWidget(_aggregate[1], 1);
}

QList<QWidget*> SettlementFilterBar::filterControls(QWidget* owner, bool inSheet)
{
    auto* controls = new SettlementFilterControls(_c, owner);
    // Only the bar's own set is remembered. A set made for a sheet belongs to that owner, and
    // keeping it would leave controls() pointing at widgets that go away with the sheet.
    if (!inSheet)
        _controls = controls;
    return {controls->landlordField(), controls->propertyField(), controls->unitField(), controls->dateRange(),
            controls->statusBox()};
}

void SettlementFilterBar::sync()
{
    if (!_c)
        return;
    // The total is preferred because the list may hold only part of the result: with a total of 42
    // and 20 rows loaded it reads "42 settlements", and without a total "20 settlements".
    const int count = _c->total().value_or(int(_c->settlements().size()));
    countText()->setText(QString::number(count) + QStringLiteral(" settlements"));
    // One batch at a time from the page: a spinner in the icon's place while one runs.
    for (QPushButton* aggregate : _aggregate)
        FilterWidgets::setBusy(aggregate, _c->isBatchProcessing(), QStringLiteral("layout-dashboard"), QStringLiteral("Processing batch"));
    syncFrame();
}
