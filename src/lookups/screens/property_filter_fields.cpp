/*
 * Builds the property, unit and date controls over a controller, plus fixed-choice drop-downs that
 * a page adds. An edit goes from the control to a controller coroutine; the controls are repainted
 * separately, when filtersChanged or picksChanged runs sync(). The drop-downs listen to activated,
 * which Qt emits for a user's choice and not for setCurrentIndex(), so repainting never sends a
 * filter back. In every drop-down row 0 is the "all" entry with an invalid QVariant, and both
 * sync() and the picked-value helpers depend on that.
 */
#include "lookups/screens/property_filter_fields.h"

#include "foundation/async.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/i18n/translations.h"
#include "lookups/controllers/property_filtered_list.h"
#include "ui/dialogs/loading_card.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>

namespace {
DateField* filterDateField(const QString& name, const QString& label, const QString& clearName)
{
    auto* field = new DateField(name, label);
    // The upper bound is taken from the day the field is built: one made on 2024-03-01 accepts
    // dates up to 2025-03-01.
    field->setBounds(QDate(2020, 1, 1), QDate::currentDate().addDays(365));
    field->setDateFormat(QStringLiteral("yyyy-MM-dd"));
    field->setEmptyText(trKey(QStringLiteral("select_date")));
    field->setClearName(clearName);
    FilterWidgets::fitBarField(field->button());
    return field;
}

// Both parameters are taken by value so that they live in the coroutine frame across the reload.
// Entries without an id are left out, since choosing one could not be told apart from choosing
// "all".
QCoro::Task<QList<SearchablePickList::Item>> filterPickItems(PropertyFilterFields::EntryPick pick, QString search)
{
    const QList<QJsonObject> entries = co_await pick.reload(search);
    QList<SearchablePickList::Item> items;
    for (const QJsonObject& entry : entries)
        if (const std::optional<qint64> id = PickEntries::idOf(entry))
            items.append({PickEntries::displayName(entry, pick.kind), QVariant(*id)});
    co_return items;
}
} // namespace

PickField* PropertyFilterFields::entryPickField(EntryPick pick)
{
    SearchablePickList::Options options;
    options.title = pick.title;
    options.searchHint = pick.searchHint;
    options.allLabel = pick.allLabel;
    options.width = 420;
    options.objectName = pick.pickerName;
    const auto choose = pick.choose;
    // An item without a value turns into no id, which means all entries. Captures of a coroutine
    // lambda live in the closure and not in the coroutine frame, so the closure must stay alive
    // until the choice has finished.
    options.whileChosen = [choose](SearchablePickList::Item item) -> QCoro::Task<void> {
        const std::optional<qint64> id = pickedId(item.value);
        co_await choose(id);
    };
    SearchablePickList::Loader loader = [pick](QString search) { return filterPickItems(pick, search); };
    auto* field = new PickField(pick.name, pick.label, loader, options);
    FilterWidgets::fitBarField(field->button());
    return field;
}

QComboBox* PropertyFilterFields::dropDown(const QString& name, const QString& accessible, bool selectPlaceholder)
{
    auto* box = new QComboBox();
    box->setObjectName(name);
    box->setAccessibleName(accessible);
    // Qt shows the placeholder only while no row is current (index -1), which sync() can set for a
    // value the box does not hold.
    if (selectPlaceholder)
        box->setPlaceholderText(QStringLiteral("Select"));
    else
        box->setToolTip(accessible);
    FilterWidgets::fitBarField(box);
    return box;
}

// Tells "no choice" from a real id by whether the variant holds a value, not by the number:
// QVariant() gives none, while an id of 0 is returned as 0.
std::optional<qint64> PropertyFilterFields::pickedId(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
}

// The text counterpart of pickedId(): an empty but non-null string still counts as a chosen value.
std::optional<QString> PropertyFilterFields::pickedText(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? std::optional<QString>(value.toString()) : std::nullopt;
}

PropertyFilterFields::PropertyFilterFields(PropertyFilteredListBase* controller, Options options, QWidget* owner)
    : QObject(owner), _c(controller), _options(std::move(options))
{
    QPointer<PropertyFilteredListBase> c(controller);
    // Read from _options, because the options parameter has already been moved from.
    const QString& prefix = _options.prefix;
    EntryPick property;
    property.name = prefix + QStringLiteral("PropertyFilter");
    property.pickerName = prefix + QStringLiteral("PropertyPicker");
    property.label = trKey(QStringLiteral("property"));
    property.title = trKey(QStringLiteral("select_property"));
    property.searchHint = QStringLiteral("Search properties...");
    property.allLabel = trKey(QStringLiteral("all_properties"));
    property.reload = [c](QString search) -> QCoro::Task<QList<QJsonObject>> {
        if (!c)
            co_return {};
        co_await c->fetchPropertiesForDropdown(true, search);
        // The controller may have been destroyed while the fetch was suspended, so the pointer is
        // tested again before its list is read.
        co_return c ? c->propertiesForDropdown() : QList<QJsonObject>{};
    };
    property.choose = [c](std::optional<qint64> id) -> QCoro::Task<void> {
        if (c)
            co_await c->onPropertyChanged(id);
    };
    _property = entryPickField(property);

    _unit = dropDown(prefix + QStringLiteral("UnitFilter"), trKey(QStringLiteral("unit")), _options.selectPlaceholder);
    // This call also sets _unitSpinner, so it has to come before the spinner is named.
    _unitField = DotSpinner::besideField(_unit, &_unitSpinner);
    _unitSpinner->setAccessibleName(QStringLiteral("Loading units"));
    connect(_unit, &QComboBox::activated, this, [this](int index) {
        // Row 0 carries no id, so picking it asks the controller for all units.
        if (_c)
            fireAndForget(_c->onUnitChanged(pickedId(_unit->itemData(index))), _c->pagedList()->tag());
    });

    _start = filterDateField(prefix + QStringLiteral("StartDate"), _options.startLabel, QStringLiteral("Clear start date"));
    _end = filterDateField(prefix + QStringLiteral("EndDate"), _options.endLabel, QStringLiteral("Clear end date"));
    // A picked date waits for its partner; clearing either clears both with one reload.
    connect(_start, &DateField::dateEdited, this, [this](std::optional<QDate> d) {
        // A picked day is sent as ISO text, 5 March 2024 as "2024-03-05", which does not depend on
        // the user's locale.
        if (_c)
            fireAndForget(d ? _c->setStartDate(d->toString(QStringLiteral("yyyy-MM-dd"))) : _c->clearDates(),
                          _c->pagedList()->tag());
    });
    connect(_end, &DateField::dateEdited, this, [this](std::optional<QDate> d) {
        if (_c)
            fireAndForget(d ? _c->setEndDate(d->toString(QStringLiteral("yyyy-MM-dd"))) : _c->clearDates(),
                          _c->pagedList()->tag());
    });
    _dates = new QWidget();
    auto* dateRow = new QHBoxLayout(_dates);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(8);
    // The layout is already installed on _dates, so adding the two fields makes _dates their
    // parent.
    dateRow->addWidget(_start, 1);
    dateRow->addWidget(_end, 1);

    if (controller) {
        connect(controller, &PropertyFilteredListBase::filtersChanged, this, &PropertyFilterFields::sync);
        connect(controller, &PropertyFilteredListBase::picksChanged, this, &PropertyFilterFields::sync);
    }
    // Shows the controller's present state at once instead of waiting for its next signal.
    sync();
}

// Repaints every control from the controller, keeping nothing of what they showed before. Without
// a controller they stay as they are.
void PropertyFilterFields::sync()
{
    if (!_c)
        return;
    const std::optional<qint64> propertyId = _c->selectedPropertyId();
    // With the callback the id alone decides the value, so the field can show a property whose
    // entry has not been loaded.
    if (_options.chosenPropertyName) {
        _property->setValue(propertyId ? QVariant(*propertyId) : QVariant(), _options.chosenPropertyName());
    } else {
        const auto property = _c->chosenProperty();
        _property->setValue(property ? QVariant(*PickEntries::idOf(*property)) : QVariant(),
                            property ? PickEntries::displayName(*property, PickEntries::Kind::Property) : QString());
    }
    _property->setLoading(_c->isLoadingProperties());

    // Clearing also drops the current row, so the selection is worked out again once the rows are
    // back.
    _unit->clear();
    _unit->addItem(trKey(QStringLiteral("all_units")), QVariant());
    const QFontMetrics fm(_unit->font());
    const std::optional<qint64> unitId = _c->selectedUnitId();
    QList<QJsonObject> units = _c->unitsForDropdown();
    // A unit chosen keeps its label while its list is away.
    if (const auto chosen = _c->chosenUnit(); _options.offerChosenUnit && chosen && !PickEntries::find(units, unitId))
        units.append(*chosen);
    for (const QJsonObject& entry : units)
        if (const std::optional<qint64> id = PickEntries::idOf(entry)) {
            QString name = PickEntries::displayName(entry, PickEntries::Kind::Unit);
            if (_options.unitText)
                name = _options.unitText(name);
            // The label is cut to 160 pixels in the box's own font, while the tooltip set next
            // keeps the whole name.
            _unit->addItem(fm.elidedText(name, Qt::ElideRight, 160), QVariant(*id));
            _unit->setItemData(_unit->count() - 1, PlainLabel::plainToolTip(name), Qt::ToolTipRole);
        }
    // No chosen unit selects row 0. With units 7 and 9 listed, unit 9 gives row 2, and an unlisted
    // unit 12 gives -1, which shows no row, or row 0 if offerChosenUnit is set.
    const int found = unitId ? _unit->findData(QVariant(*unitId)) : 0;
    _unit->setCurrentIndex(_options.offerChosenUnit ? std::max(0, found) : found);
    // Units belong to a property, so the box stays disabled until one is chosen and its units have
    // arrived.
    _unit->setEnabled(propertyId.has_value() && !_c->isLoadingUnits());
    _unitSpinner->setVisible(_c->isLoadingUnits());

    _start->setDate(DateUtils::isoDay(_c->dateFrom()));
    _end->setDate(DateUtils::isoDay(_c->dateTo()));
    for (const auto& [choice, box] : _choices) {
        const std::optional<QString> value = choice.current();
        // Same rule as for units: no value gives row 0, an unknown one gives -1 unless
        // unknownShowsAll turns that into row 0. With values "open" and "closed", "closed" is row
        // 2.
        const int found = value ? box->findData(*value) : 0;
        box->setCurrentIndex(choice.unknownShowsAll ? std::max(0, found) : found);
    }
}

QComboBox* PropertyFilterFields::addChoice(Choice choice)
{
    QComboBox* box = dropDown(choice.name, choice.accessibleName, _options.selectPlaceholder);
    box->addItem(choice.allText, QVariant());
    for (const auto& [text, value] : choice.items)
        box->addItem(text, value);
    // Copied out for the handler, since the choice itself is moved into _choices further down.
    const auto choose = choice.choose;
    QPointer<PropertyFilteredListBase> c(_c);
    connect(box, &QComboBox::activated, this, [box, choose, c](int index) {
        if (c)
            fireAndForget(choose(pickedText(box->itemData(index))), c->pagedList()->tag());
    });
    // Must come before sync(), which walks _choices: this is how the new box gets its current
    // value straight away.
    _choices.append({std::move(choice), box});
    sync();
    return box;
}
