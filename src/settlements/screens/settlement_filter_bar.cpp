#include "settlements/screens/settlement_filter_bar.h"

#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "settlements/controllers/landlord_settlements_controller.h"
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
const QString kFilterBarTag = QStringLiteral("settlements");

using SettlePickKind = SettlementPicks::Kind;

// The search dialog's rows: a forced reload of the controller's pick-list for the text, then its usable entries.
QCoro::Task<QList<SearchablePickList::Item>> settlePickItems(QPointer<LandlordSettlementsController> c, SettlePickKind kind,
                                                            QString search)
{
    QList<SearchablePickList::Item> items;
    if (!c)
        co_return items;
    if (kind == SettlePickKind::Landlord)
        co_await c->fetchLandlordsForDropdown(true, search);
    else
        co_await c->fetchPropertiesForDropdown(true, search);
    if (!c)
        co_return items;
    for (const QJsonObject& entry : kind == SettlePickKind::Landlord ? c->landlordsForDropdown() : c->propertiesForDropdown())
        if (const std::optional<qint64> id = SettlementPicks::idOf(entry))
            items.append({SettlementPicks::displayName(entry, kind), QVariant(*id)});
    co_return items;
}

std::optional<qint64> settlePickedId(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
}

std::optional<QDate> settleDate(const std::optional<QString>& iso)
{
    if (!iso)
        return std::nullopt;
    const QDate d = QDate::fromString(*iso, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

PickField* settlePickField(QPointer<LandlordSettlementsController> c, SettlePickKind kind)
{
    const bool landlords = kind == SettlePickKind::Landlord;
    SearchablePickList::Options options;
    options.title = trKey(landlords ? QStringLiteral("select_landlord") : QStringLiteral("select_property"));
    options.searchHint = landlords ? QStringLiteral("Search landlords...") : QStringLiteral("Search properties...");
    options.allLabel = trKey(landlords ? QStringLiteral("all_landlords") : QStringLiteral("all_properties"));
    options.width = 420;
    options.objectName = landlords ? QStringLiteral("settlementLandlordPicker") : QStringLiteral("settlementPropertyPicker");
    // The dialog stays up until the list has reloaded for the choice.
    options.whileChosen = [c, landlords](SearchablePickList::Item item) -> QCoro::Task<void> {
        if (!c)
            co_return;
        const std::optional<qint64> id = settlePickedId(item.value);
        if (landlords)
            co_await c->onLandlordChanged(id);
        else
            co_await c->onPropertyChanged(id);
    };
    SearchablePickList::Loader loader = [c, kind](QString search) { return settlePickItems(c, kind, search); };
    auto* field = new PickField(landlords ? QStringLiteral("settlementLandlordFilter") : QStringLiteral("settlementPropertyFilter"),
                                trKey(landlords ? QStringLiteral("landlord") : QStringLiteral("property")), loader, options);
    FilterWidgets::fitBarField(field->button());
    return field;
}

QComboBox* settleCombo(const QString& name, const QString& accessible)
{
    auto* box = new QComboBox();
    box->setObjectName(name);
    box->setAccessibleName(accessible);
    box->setPlaceholderText(QStringLiteral("Select"));
    FilterWidgets::fitBarField(box);
    return box;
}

DateField* settleDateField(const QString& name, const QString& label, const QString& clearName)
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

SettlementFilterControls::SettlementFilterControls(LandlordSettlementsController* controller, QWidget* owner)
    : QObject(owner), _c(controller)
{
    QPointer<LandlordSettlementsController> c(controller);
    _landlord = settlePickField(c, SettlePickKind::Landlord);
    _property = settlePickField(c, SettlePickKind::Property);

    _unit = settleCombo(QStringLiteral("settlementUnitFilter"), trKey(QStringLiteral("unit")));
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
            fireAndForget(_c->onUnitChanged(settlePickedId(_unit->itemData(index))), kFilterBarTag);
    });

    _status = settleCombo(QStringLiteral("settlementStatusFilter"), trKey(QStringLiteral("status")));
    _status->addItem(trKey(QStringLiteral("all_statuses")), QVariant());
    for (const char* s : {"draft", "pending", "approved", "paid"})
        _status->addItem(trKey(QLatin1String(s)), QString::fromLatin1(s));
    connect(_status, &QComboBox::activated, this, [this](int index) {
        if (!_c)
            return;
        const QVariant v = _status->itemData(index);
        fireAndForget(_c->setStatus(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt), kFilterBarTag);
    });

    _start = settleDateField(QStringLiteral("settlementStartDate"), QStringLiteral("Start date"), QStringLiteral("Clear start date"));
    _end = settleDateField(QStringLiteral("settlementEndDate"), QStringLiteral("End date"), QStringLiteral("Clear end date"));
    // A picked date waits for its partner; clearing either clears both with one reload.
    connect(_start, &DateField::dateEdited, this, [this](std::optional<QDate> d) {
        if (_c)
            fireAndForget(d ? _c->setStartDate(d->toString(QStringLiteral("yyyy-MM-dd"))) : _c->clearDates(), kFilterBarTag);
    });
    connect(_end, &DateField::dateEdited, this, [this](std::optional<QDate> d) {
        if (_c)
            fireAndForget(d ? _c->setEndDate(d->toString(QStringLiteral("yyyy-MM-dd"))) : _c->clearDates(), kFilterBarTag);
    });
    _dates = new QWidget();
    auto* dateRow = new QHBoxLayout(_dates);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(8);
    dateRow->addWidget(_start, 1);
    dateRow->addWidget(_end, 1);

    if (controller) {
        connect(controller, &LandlordSettlementsController::filtersChanged, this, &SettlementFilterControls::sync);
        connect(controller, &LandlordSettlementsController::picksChanged, this, &SettlementFilterControls::sync);
    }
    sync();
}

void SettlementFilterControls::sync()
{
    if (!_c)
        return;
    const auto landlord = _c->chosenLandlord();
    _landlord->setValue(landlord ? QVariant(*SettlementPicks::idOf(*landlord)) : QVariant(),
                        landlord ? SettlementPicks::displayName(*landlord, SettlePickKind::Landlord) : QString());
    _landlord->setLoading(_c->isLoadingLandlords());
    const auto property = _c->chosenProperty();
    _property->setValue(property ? QVariant(*SettlementPicks::idOf(*property)) : QVariant(),
                        property ? SettlementPicks::displayName(*property, SettlePickKind::Property) : QString());
    _property->setLoading(_c->isLoadingProperties());

    _unit->clear();
    _unit->addItem(trKey(QStringLiteral("all_units")), QVariant());
    const QFontMetrics fm(_unit->font());
    for (const QJsonObject& entry : _c->unitsForDropdown())
        if (const std::optional<qint64> id = SettlementPicks::idOf(entry)) {
            const QString name = SettlementPicks::displayName(entry, SettlePickKind::Unit);
            _unit->addItem(fm.elidedText(name, Qt::ElideRight, 160), QVariant(*id));
            _unit->setItemData(_unit->count() - 1, name, Qt::ToolTipRole);
        }
    const std::optional<qint64> unit = _c->selectedUnitId();
    _unit->setCurrentIndex(unit ? _unit->findData(QVariant(*unit)) : 0);
    _unit->setEnabled(_c->selectedPropertyId().has_value() && !_c->isLoadingUnits());
    _unitSpinner->setVisible(_c->isLoadingUnits());

    // A status the list does not offer ("processed", set by the batch dialog) shows no entry.
    const std::optional<QString> status = _c->selectedStatus();
    _status->setCurrentIndex(status ? _status->findData(*status) : 0);
    _start->setDate(settleDate(_c->dateFrom()));
    _end->setDate(settleDate(_c->dateTo()));
}

// ---------------------------------------------------------------- the bar

SettlementFilterBar::SettlementFilterBar(LandlordSettlementsController* controller, QWidget* parent)
    : QWidget(parent), _c(controller)
{
    setObjectName(QStringLiteral("settlementFilterBar"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme theme = ThemeController::current();
    setStyleSheet(QStringLiteral("#settlementFilterBar { background: %1; border-radius: 12px; }").arg(UiKit::css(theme.cardColor)));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 12);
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
        for (auto signal : {&LandlordSettlementsController::listChanged, &LandlordSettlementsController::rowsChanged,
                            &LandlordSettlementsController::filtersChanged, &LandlordSettlementsController::exportingChanged,
                            &LandlordSettlementsController::batchProcessingChanged})
            connect(controller, signal, this, &SettlementFilterBar::sync);
    }
    sync();
}

bool SettlementFilterBar::isWide() const { return !_width || !_width->isMobile(); }

QPushButton* SettlementFilterBar::downloadButton() const { return _download[isWide() ? 0 : 1]; }

QPushButton* SettlementFilterBar::aggregateButton() const { return _aggregate[isWide() ? 0 : 1]; }

QPushButton* SettlementFilterBar::commandButton(const QString& name, const QString& key, const QString& icon)
{
    const AppTheme theme = ThemeController::current();
    auto* b = new QPushButton(UiKit::icon(icon, icon, Qt::white, 18), trKey(key));
    b->setObjectName(name);
    b->setAccessibleName(trKey(key));
    b->setProperty("iconName", icon);
    UiKit::styleFilledButton(b, theme.primary, 10, 14);
    b->setFixedHeight(40);
    return b;
}

QWidget* SettlementFilterBar::buildWide()
{
    const AppTheme theme = ThemeController::current();
    auto* form = new QWidget();
    form->setObjectName(QStringLiteral("settlementWideBar"));
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(PlainLabel::make(trKey(QStringLiteral("landlord_settlements")), 18, 700, theme.textPrimary,
                                       QStringLiteral("settlementBarTitle")));
    _count = PlainLabel::make(QString(), 13, 400, Material::grey600, QStringLiteral("settlementCount"));
    titles->addWidget(_count);
    top->addLayout(titles, 1);
    _download[0] = commandButton(QStringLiteral("settlementDownloadButton"), QStringLiteral("download"), QStringLiteral("download"));
    _aggregate[0] = commandButton(QStringLiteral("settlementAggregateButton"), QStringLiteral("aggregate"),
                                  QStringLiteral("layout-dashboard"));
    _download[0]->setFixedWidth(120);
    _aggregate[0]->setFixedWidth(120);
    top->addWidget(_download[0]);
    top->addWidget(_aggregate[0]);
    _reset = new QPushButton(QStringLiteral("Reset"));
    _reset->setObjectName(QStringLiteral("settlementResetButton"));
    _reset->setAccessibleName(QStringLiteral("Reset"));
    _reset->setFlat(true);
    _reset->setFixedHeight(40);
    _reset->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 0 8px; }")
                              .arg(UiKit::css(theme.primary)));
    connect(_reset, &QPushButton::clicked, this, [this] {
        if (_c)
            fireAndForget(_c->clearFilters(), kFilterBarTag);
    });
    top->addWidget(_reset);
    _refresh = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"), theme.textPrimary, 20);
    _refresh->setObjectName(QStringLiteral("settlementRefreshButton"));
    _refresh->setAccessibleName(QStringLiteral("Refresh"));
    _refresh->setFixedSize(40, 40);
    connect(_refresh, &QToolButton::clicked, this, [this] {
        if (_c)
            fireAndForget(_c->refresh(), kFilterBarTag);
    });
    top->addWidget(_refresh);
    auto* spin = new DotSpinner(theme.primary, 28);
    spin->setObjectName(QStringLiteral("settlementRefreshSpinner"));
    spin->setAccessibleName(QStringLiteral("Loading"));
    spin->setFixedSize(40, 40);
    spin->hide();
    _refreshSpin = spin;
    top->addWidget(spin);
    col->addLayout(top);

    _controls = new SettlementFilterControls(_c, form);
    auto* filters = new QHBoxLayout();
    filters->setSpacing(12);
    _controls->landlordField()->setFixedWidth(200);
    _controls->propertyField()->setFixedWidth(200);
    _controls->unitField()->setFixedWidth(180);
    _controls->dateRange()->setFixedWidth(320);
    _controls->statusBox()->setFixedWidth(180);
    filters->addWidget(_controls->landlordField());
    filters->addWidget(_controls->propertyField());
    filters->addWidget(_controls->unitField());
    filters->addWidget(_controls->dateRange());
    filters->addWidget(_controls->statusBox());
    filters->addStretch(1);
    col->addLayout(filters);
    connect(_download[0], &QPushButton::clicked, this, &SettlementFilterBar::downloadRequested);
    connect(_aggregate[0], &QPushButton::clicked, this, &SettlementFilterBar::aggregateRequested);
    return form;
}

QWidget* SettlementFilterBar::buildNarrow()
{
    const AppTheme theme = ThemeController::current();
    auto* form = new QWidget();
    form->setObjectName(QStringLiteral("settlementNarrowBar"));
    auto* row = new QHBoxLayout(form);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _filters = UiKit::iconButton(QStringLiteral("adjustments"), QStringLiteral("filter"), QStringLiteral("Filters"), theme.textPrimary, 20);
    _filters->setObjectName(QStringLiteral("settlementFiltersButton"));
    _filters->setAccessibleName(QStringLiteral("Filters"));
    _filters->setFixedSize(40, 40);
    _filters->setAttribute(Qt::WA_StyledBackground);
    _dot = new QWidget(_filters);
    _dot->setObjectName(QStringLiteral("settlementFiltersDot"));
    _dot->setGeometry(29, 3, 8, 8);
    _dot->setAttribute(Qt::WA_StyledBackground);
    _dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(UiKit::css(Material::orange)));
    connect(_filters, &QToolButton::clicked, this, [this] {
        if (_c)
            fireAndForget(openFilterSheet(this, _c), kFilterBarTag);
    });
    row->addWidget(_filters);
    _download[1] = commandButton(QStringLiteral("settlementNarrowDownloadButton"), QStringLiteral("download"), QStringLiteral("download"));
    _aggregate[1] = commandButton(QStringLiteral("settlementNarrowAggregateButton"), QStringLiteral("aggregate"),
                                  QStringLiteral("layout-dashboard"));
    row->addWidget(_download[1], 1);
    row->addWidget(_aggregate[1], 1);
    connect(_download[1], &QPushButton::clicked, this, &SettlementFilterBar::downloadRequested);
    connect(_aggregate[1], &QPushButton::clicked, this, &SettlementFilterBar::aggregateRequested);
    return form;
}

void SettlementFilterBar::sync()
{
    if (!_c)
        return;
    const AppTheme theme = ThemeController::current();
    const int count = _c->total().value_or(int(_c->settlements().size()));
    _count->setText(QString::number(count) + QStringLiteral(" settlements"));
    const bool loading = _c->isLoading();
    _refresh->setVisible(!loading);
    _refreshSpin->setVisible(loading);
    const bool exporting = _c->isExporting();
    for (int i = 0; i < 2; ++i) {
        _download[i]->setEnabled(!exporting);
        _download[i]->setIcon(exporting ? QIcon() : UiKit::icon(QStringLiteral("download"), QStringLiteral("download"), Qt::white, 18));
        if (!_downloadSpin[i]) {
            auto* spin = new DotSpinner(Qt::white, 16, _download[i]);
            spin->setAccessibleName(QStringLiteral("Downloading"));
            spin->move(10, 12);
            _downloadSpin[i] = spin;
        }
        _downloadSpin[i]->setVisible(exporting);
        // One batch at a time from the page.
        _aggregate[i]->setEnabled(!_c->isBatchProcessing());
    }
    const bool active = _c->hasFiltersApplied();
    _dot->setVisible(active);
    _filters->setIcon(UiKit::icon(QStringLiteral("adjustments"), QStringLiteral("filter"), active ? QColor(Qt::white) : theme.textPrimary, 20));
    _filters->setStyleSheet(active ? QStringLiteral("QToolButton { background: %1; border: 1px solid %1; border-radius: 8px; }")
                                         .arg(UiKit::css(theme.primary))
                                   : QStringLiteral("QToolButton { background: transparent; border: 1px solid %1; border-radius: 8px; }")
                                         .arg(UiKit::css(theme.divider)));
}

QCoro::Task<void> SettlementFilterBar::openFilterSheet(QWidget* context, LandlordSettlementsController* controller)
{
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("settlementFilterSheet"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 24);
    col->setSpacing(12);
    auto* header = new QHBoxLayout();
    header->addWidget(PlainLabel::make(QStringLiteral("Filters"), 18, 700, theme.textPrimary, QStringLiteral("settlementSheetTitle")), 1);
    auto* clearAll = new QPushButton(QStringLiteral("Clear All"));
    clearAll->setObjectName(QStringLiteral("settlementClearAllButton"));
    clearAll->setFlat(true);
    clearAll->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; }"
                                           "QPushButton:disabled { color: %2; }")
                                .arg(UiKit::css(theme.primary), UiKit::css(Material::grey500)));
    header->addWidget(clearAll);
    col->addLayout(header);

    auto* controls = new SettlementFilterControls(controller, content);
    for (QWidget* w : {static_cast<QWidget*>(controls->landlordField()), static_cast<QWidget*>(controls->propertyField()),
                       controls->unitField(), controls->dateRange(), static_cast<QWidget*>(controls->statusBox())})
        col->addWidget(w);
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("settlementSheetCloseButton"));
    UiKit::styleFilledButton(close, theme.primary, 10, 14);
    close->setMinimumHeight(44);
    col->addSpacing(4);
    col->addWidget(close);

    QPointer<LandlordSettlementsController> c(controller);
    const std::function<void()> syncClear = [clearAll, c] { clearAll->setEnabled(c && c->hasFiltersApplied()); };
    syncClear();
    if (controller)
        QObject::connect(controller, &LandlordSettlementsController::filtersChanged, clearAll, syncClear);

    SlideUpPanel::Options options;
    options.objectName = QStringLiteral("settlementFilterPanel");
    auto* panel = new SlideUpPanel(content, options);
    QPointer<SlideUpPanel> guard(panel);
    // Filters apply as they change: the buttons only close the sheet.
    QObject::connect(close, &QPushButton::clicked, panel, [guard] {
        if (guard)
            guard->close(ModalHost::Rejected);
    });
    QObject::connect(clearAll, &QPushButton::clicked, panel, [guard, c] {
        if (c)
            fireAndForget(c->clearFilters(), kFilterBarTag);
        if (guard)
            guard->close(ModalHost::Accepted);
    });
    co_await SlideUpPanel::open(panel, context);
}
