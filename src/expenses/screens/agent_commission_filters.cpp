#include "expenses/screens/agent_commission_filters.h"

#include "expenses/controllers/agent_commissions_controller.h"
#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "settlements/models/settlement_rows.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/current_page_stack.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kCommissionFiltersTag = QStringLiteral("commissions");

using CommissionPickKind = SettlementPicks::Kind;

// The property dialog's rows: a forced reload of the controller's pick-list for the text, then its usable entries.
QCoro::Task<QList<SearchablePickList::Item>> commissionPropertyItems(QPointer<AgentCommissionsController> c, QString search)
{
    QList<SearchablePickList::Item> items;
    if (!c)
        co_return items;
    co_await c->fetchPropertiesForDropdown(true, search);
    if (!c)
        co_return items;
    for (const QJsonObject& entry : c->propertiesForDropdown())
        if (const std::optional<qint64> id = SettlementPicks::idOf(entry))
            items.append({SettlementPicks::displayName(entry, CommissionPickKind::Property), QVariant(*id)});
    co_return items;
}

std::optional<qint64> commissionPickedId(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
}

std::optional<QString> commissionChoice(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<QDate> commissionDate(const std::optional<QString>& iso)
{
    if (!iso)
        return std::nullopt;
    const QDate d = QDate::fromString(*iso, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QComboBox* commissionCombo(const QString& name, const QString& accessible)
{
    auto* box = new QComboBox();
    box->setObjectName(name);
    box->setAccessibleName(accessible);
    box->setToolTip(accessible);
    FilterWidgets::fitBarField(box);
    return box;
}

DateField* commissionDateField(const QString& name, const QString& label, const QString& clearName)
{
    auto* field = new DateField(name, label);
    field->setBounds(QDate(2020, 1, 1), QDate::currentDate().addDays(365));
    field->setDateFormat(QStringLiteral("yyyy-MM-dd"));
    field->setEmptyText(trKey(QStringLiteral("select_date")));
    field->setClearName(clearName);
    FilterWidgets::fitBarField(field->button());
    return field;
}
} // namespace

// ---------------------------------------------------------------- the controls

CommissionFilterControls::CommissionFilterControls(AgentCommissionsController* controller, QWidget* owner)
    : QObject(owner), _c(controller)
{
    QPointer<AgentCommissionsController> c(controller);
    SearchablePickList::Options options;
    options.title = trKey(QStringLiteral("select_property"));
    options.searchHint = QStringLiteral("Search properties...");
    options.allLabel = trKey(QStringLiteral("all_properties"));
    options.width = 420;
    options.objectName = QStringLiteral("commissionPropertyPicker");
    // The dialog stays up until the ledger has reloaded for the choice.
    options.whileChosen = [c](SearchablePickList::Item item) -> QCoro::Task<void> {
        if (c)
            co_await c->onPropertyChanged(commissionPickedId(item.value));
    };
    SearchablePickList::Loader loader = [c](QString search) { return commissionPropertyItems(c, search); };
    _property = new PickField(QStringLiteral("commissionPropertyFilter"), trKey(QStringLiteral("property")), loader, options);
    FilterWidgets::fitBarField(_property->button());

    _unit = commissionCombo(QStringLiteral("commissionUnitFilter"), trKey(QStringLiteral("unit")));
    _unitField = new QWidget();
    auto* unitRow = new QHBoxLayout(_unitField);
    unitRow->setContentsMargins(0, 0, 0, 0);
    unitRow->setSpacing(4);
    unitRow->addWidget(_unit, 1);
    auto* spinner = new DotSpinner(Material::grey600, 16);
    spinner->setAccessibleName(QStringLiteral("Loading units"));
    spinner->hide();
    _unitSpinner = spinner;
    unitRow->addWidget(spinner);
    connect(_unit, &QComboBox::activated, this, [this](int index) {
        if (_c)
            fireAndForget(_c->onUnitChanged(commissionPickedId(_unit->itemData(index))), kCommissionFiltersTag);
    });

    _entryType = commissionCombo(QStringLiteral("commissionEntryTypeFilter"), QStringLiteral("Entry Type"));
    _entryType->addItem(QStringLiteral("All Types"), QVariant());
    _entryType->addItem(QStringLiteral("Credit"), QStringLiteral("credit"));
    _entryType->addItem(QStringLiteral("Debit"), QStringLiteral("debit"));
    _entryType->addItem(QStringLiteral("Adjustment"), QStringLiteral("adjustment"));
    connect(_entryType, &QComboBox::activated, this, [this](int index) {
        if (_c)
            fireAndForget(_c->setEntryType(commissionChoice(_entryType->itemData(index))), kCommissionFiltersTag);
    });
    _referenceType = commissionCombo(QStringLiteral("commissionReferenceTypeFilter"), QStringLiteral("Reference Type"));
    _referenceType->addItem(QStringLiteral("All References"), QVariant());
    _referenceType->addItem(QStringLiteral("Tenant Payment"), QStringLiteral("tenant_payment"));
    connect(_referenceType, &QComboBox::activated, this, [this](int index) {
        if (_c)
            fireAndForget(_c->setReferenceType(commissionChoice(_referenceType->itemData(index))), kCommissionFiltersTag);
    });

    _start = commissionDateField(QStringLiteral("commissionStartDate"), QStringLiteral("Start Date"),
                                 QStringLiteral("Clear start date"));
    _end = commissionDateField(QStringLiteral("commissionEndDate"), QStringLiteral("End Date"), QStringLiteral("Clear end date"));
    // A picked date waits for its partner; clearing either clears both with one reload.
    connect(_start, &DateField::dateEdited, this, [this](std::optional<QDate> d) {
        if (_c)
            fireAndForget(d ? _c->setStartDate(d->toString(QStringLiteral("yyyy-MM-dd"))) : _c->clearDates(),
                          kCommissionFiltersTag);
    });
    connect(_end, &DateField::dateEdited, this, [this](std::optional<QDate> d) {
        if (_c)
            fireAndForget(d ? _c->setEndDate(d->toString(QStringLiteral("yyyy-MM-dd"))) : _c->clearDates(),
                          kCommissionFiltersTag);
    });
    _dates = new QWidget();
    auto* dateRow = new QHBoxLayout(_dates);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(8);
    dateRow->addWidget(_start, 1);
    dateRow->addWidget(_end, 1);

    if (controller) {
        connect(controller, &AgentCommissionsController::filtersChanged, this, &CommissionFilterControls::sync);
        connect(controller, &AgentCommissionsController::picksChanged, this, &CommissionFilterControls::sync);
    }
    sync();
}

void CommissionFilterControls::sync()
{
    if (!_c)
        return;
    const CommissionFilters& f = _c->filters();
    _property->setValue(f.propertyId ? QVariant(*f.propertyId) : QVariant(), _c->chosenPropertyName());
    _property->setLoading(_c->isLoadingProperties());

    _unit->clear();
    _unit->addItem(trKey(QStringLiteral("all_units")), QVariant());
    const QFontMetrics fm(_unit->font());
    QList<QJsonObject> units = _c->unitsForDropdown();
    // A unit chosen keeps its label while its list is away.
    if (const auto chosen = _c->chosenUnit(); chosen && !SettlementPicks::find(units, f.unitId))
        units.append(*chosen);
    for (const QJsonObject& entry : units)
        if (const std::optional<qint64> id = SettlementPicks::idOf(entry)) {
            const QString name = SettlementRows::formatUnitLabel(SettlementPicks::displayName(entry, CommissionPickKind::Unit));
            _unit->addItem(fm.elidedText(name, Qt::ElideRight, 160), QVariant(*id));
            _unit->setItemData(_unit->count() - 1, name, Qt::ToolTipRole);
        }
    _unit->setCurrentIndex(f.unitId ? std::max(0, _unit->findData(QVariant(*f.unitId))) : 0);
    _unit->setEnabled(f.propertyId.has_value() && !_c->isLoadingUnits());
    _unitSpinner->setVisible(_c->isLoadingUnits());

    _entryType->setCurrentIndex(f.entryType ? std::max(0, _entryType->findData(*f.entryType)) : 0);
    _referenceType->setCurrentIndex(f.referenceType ? std::max(0, _referenceType->findData(*f.referenceType)) : 0);
    _start->setDate(commissionDate(f.dateFrom));
    _end->setDate(commissionDate(f.dateTo));
}

// ---------------------------------------------------------------- the bar

CommissionFilterBar::CommissionFilterBar(AgentCommissionsController* controller, QWidget* parent)
    : QWidget(parent), _c(controller)
{
    setObjectName(QStringLiteral("commissionFilterBar"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    _stack = new CurrentPageStack();
    _stack->addWidget(buildWide());
    _stack->addWidget(buildNarrow());
    col->addWidget(_stack);
    _width = followWidth(this, [this] {
        _stack->setCurrentIndex(isWide() ? 0 : 1);
        sync();
    });
    _stack->setCurrentIndex(isWide() ? 0 : 1);
    if (controller) {
        for (auto signal : {&AgentCommissionsController::listChanged, &AgentCommissionsController::rowsChanged,
                            &AgentCommissionsController::filtersChanged, &AgentCommissionsController::exportingChanged})
            connect(controller, signal, this, &CommissionFilterBar::sync);
    }
    sync();
}

bool CommissionFilterBar::isWide() const { return !_width || _width->isWide(); }

QPushButton* CommissionFilterBar::downloadButton() const { return _download[isWide() ? 0 : 1]; }

QToolButton* CommissionFilterBar::refreshButton() const { return _refresh[isWide() ? 0 : 1]; }

QPushButton* CommissionFilterBar::downloadCommand(const QString& name)
{
    const AppTheme theme = ThemeController::current();
    auto* b = new QPushButton(UiKit::icon(QStringLiteral("download"), QStringLiteral("download"), Qt::white, 18),
                              trKey(QStringLiteral("download")));
    b->setObjectName(name);
    b->setAccessibleName(trKey(QStringLiteral("download")));
    b->setToolTip(trKey(QStringLiteral("download")));
    UiKit::styleFilledButton(b, theme.primary, 10, 14);
    b->setFixedHeight(40);
    connect(b, &QPushButton::clicked, this, &CommissionFilterBar::downloadRequested);
    return b;
}

QToolButton* CommissionFilterBar::refreshCommand(const QString& name, QWidget** spinner)
{
    const AppTheme theme = ThemeController::current();
    auto* refresh = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"),
                                      theme.textPrimary, 20);
    refresh->setObjectName(name);
    refresh->setAccessibleName(QStringLiteral("Refresh"));
    refresh->setFixedSize(40, 40);
    connect(refresh, &QToolButton::clicked, this, [this] {
        if (_c)
            fireAndForget(_c->refresh(), kCommissionFiltersTag);
    });
    auto* spin = new DotSpinner(theme.primary, 28);
    spin->setObjectName(name + QStringLiteral("Spinner"));
    spin->setAccessibleName(QStringLiteral("Loading"));
    spin->setFixedSize(40, 40);
    spin->hide();
    *spinner = spin;
    return refresh;
}

QWidget* CommissionFilterBar::buildWide()
{
    const AppTheme theme = ThemeController::current();
    auto* form = new QWidget();
    form->setObjectName(QStringLiteral("commissionWideBar"));
    auto* row = new QHBoxLayout(form);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(PlainLabel::make(QStringLiteral("Agent Commissions"), 18, 700, theme.textPrimary,
                                       QStringLiteral("commissionBarTitle")));
    _count = PlainLabel::make(QString(), 13, 400, Material::grey600, QStringLiteral("commissionCount"));
    titles->addWidget(_count);
    row->addLayout(titles);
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

    _download[0] = downloadCommand(QStringLiteral("commissionDownloadButton"));
    row->addWidget(_download[0]);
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
    _refresh[0] = refreshCommand(QStringLiteral("commissionRefreshButton"), &_refreshSpin[0]);
    row->addWidget(_refresh[0]);
    row->addWidget(_refreshSpin[0]);
    return form;
}

QWidget* CommissionFilterBar::buildNarrow()
{
    const AppTheme theme = ThemeController::current();
    auto* form = new QWidget();
    form->setObjectName(QStringLiteral("commissionNarrowBar"));
    auto* row = new QHBoxLayout(form);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _filters = UiKit::iconButton(QStringLiteral("adjustments"), QStringLiteral("filter"), QStringLiteral("Filters"), theme.textPrimary, 20);
    _filters->setObjectName(QStringLiteral("commissionFiltersButton"));
    _filters->setAccessibleName(QStringLiteral("Filters"));
    _filters->setFixedSize(40, 40);
    _filters->setAttribute(Qt::WA_StyledBackground);
    _dot = new QWidget(_filters);
    _dot->setObjectName(QStringLiteral("commissionFiltersDot"));
    _dot->setGeometry(29, 3, 8, 8);
    _dot->setAttribute(Qt::WA_StyledBackground);
    _dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(UiKit::css(Material::orange)));
    connect(_filters, &QToolButton::clicked, this, [this] {
        if (_c)
            fireAndForget(openFilterSheet(this, _c), kCommissionFiltersTag);
    });
    row->addWidget(_filters);
    _download[1] = downloadCommand(QStringLiteral("commissionNarrowDownloadButton"));
    row->addWidget(_download[1], 1);
    _refresh[1] = refreshCommand(QStringLiteral("commissionNarrowRefreshButton"), &_refreshSpin[1]);
    row->addWidget(_refresh[1]);
    row->addWidget(_refreshSpin[1]);
    return form;
}

void CommissionFilterBar::sync()
{
    if (!_c)
        return;
    const AppTheme theme = ThemeController::current();
    // Always the plural, as the ledger words it.
    _count->setText(QString::number(_c->total().value_or(0)) + QStringLiteral(" commissions"));
    const bool loading = _c->isLoading();
    const bool exporting = _c->isExporting();
    for (int i = 0; i < 2; ++i) {
        _refresh[i]->setVisible(!loading);
        _refreshSpin[i]->setVisible(loading);
        _download[i]->setEnabled(!exporting);
        _download[i]->setIcon(exporting ? QIcon() : UiKit::icon(QStringLiteral("download"), QStringLiteral("download"), Qt::white, 18));
        if (!_downloadSpin[i]) {
            auto* spin = new DotSpinner(Qt::white, 16, _download[i]);
            spin->setAccessibleName(QStringLiteral("Downloading"));
            spin->move(10, 12);
            _downloadSpin[i] = spin;
        }
        _downloadSpin[i]->setVisible(exporting);
    }
    const bool active = _c->hasFiltersApplied();
    _dot->setVisible(active);
    _filters->setIcon(UiKit::icon(QStringLiteral("adjustments"), QStringLiteral("filter"), active ? QColor(Qt::white) : theme.textPrimary, 20));
    _filters->setStyleSheet(active ? QStringLiteral("QToolButton { background: %1; border: 1px solid %1; border-radius: 8px; }")
                                         .arg(UiKit::css(theme.primary))
                                   : QStringLiteral("QToolButton { background: transparent; border: 1px solid %1; border-radius: 8px; }")
                                         .arg(UiKit::css(theme.divider)));
}

QCoro::Task<void> CommissionFilterBar::openFilterSheet(QWidget* context, AgentCommissionsController* controller)
{
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("commissionFilterSheet"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 24);
    col->setSpacing(12);
    auto* header = new QHBoxLayout();
    header->addWidget(PlainLabel::make(QStringLiteral("Filters"), 18, 700, theme.textPrimary, QStringLiteral("commissionSheetTitle")), 1);
    auto* clearAll = new QPushButton(QStringLiteral("Clear All"));
    clearAll->setObjectName(QStringLiteral("commissionClearAllButton"));
    clearAll->setFlat(true);
    clearAll->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; }"
                                           "QPushButton:disabled { color: %2; }")
                                .arg(UiKit::css(Material::red600), UiKit::css(Material::grey500)));
    header->addWidget(clearAll);
    col->addLayout(header);

    auto* controls = new CommissionFilterControls(controller, content);
    for (QWidget* w : {static_cast<QWidget*>(controls->propertyField()), controls->unitField(),
                       static_cast<QWidget*>(controls->entryTypeBox()), static_cast<QWidget*>(controls->referenceTypeBox()),
                       controls->dateRange()})
        col->addWidget(w);
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("commissionSheetCloseButton"));
    UiKit::styleFilledButton(close, theme.primary, 10, 14);
    close->setMinimumHeight(44);
    col->addSpacing(4);
    col->addWidget(close);

    QPointer<AgentCommissionsController> c(controller);
    const std::function<void()> syncClear = [clearAll, c] { clearAll->setEnabled(c && c->hasFiltersApplied()); };
    syncClear();
    if (controller)
        QObject::connect(controller, &AgentCommissionsController::filtersChanged, clearAll, syncClear);

    SlideUpPanel::Options options;
    options.objectName = QStringLiteral("commissionFilterPanel");
    auto* panel = new SlideUpPanel(content, options);
    QPointer<SlideUpPanel> guard(panel);
    // Filters apply as they change: the buttons only close the sheet.
    QObject::connect(close, &QPushButton::clicked, panel, [guard] {
        if (guard)
            guard->close(ModalHost::Rejected);
    });
    QObject::connect(clearAll, &QPushButton::clicked, panel, [guard, c] {
        if (c)
            fireAndForget(c->clearFilters(), kCommissionFiltersTag);
        if (guard)
            guard->close(ModalHost::Accepted);
    });
    co_await SlideUpPanel::open(panel, context);
}
