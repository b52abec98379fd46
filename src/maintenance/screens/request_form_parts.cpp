/*
 * Builds the property, unit and vendor inputs that a request dialog places, and holds the ids
 * chosen in them, along with a tinted banner, a drop-down and the cost-text checks. A search runs
 * a loader that has the controller fetch and then reads the result back from the controller's
 * lists. Choosing a property starts a unit fetch, and when the controller signals new pick-lists
 * the unit box is refilled and the vendor's text redrawn. The unit box's index signal stands for
 * the agent's own choice, so code that moves the index blocks signals and emits placeChanged
 * itself where that is wanted.
 */
#include "maintenance/screens/request_form_parts.h"

#include "foundation/async.h"
#include "foundation/http/api_path.h"
#include "foundation/i18n/translations.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/maintenance_display.h"
#include "ui/forms/form_field.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/rating_stars.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QPointer>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>

namespace agent {

// The value is turned to text before it is parsed, so one integer rule decides for whatever JSON
// type the id arrives in. An empty result makes the callers here leave the entry out of their
// lists.
std::optional<qint64> RequestPickers::intId(const QJsonValue& value)
{
    return ApiPath::strictInteger(MaintenanceDisplay::textOf(value));
}

// The first key that is present and not null wins, even when its text is empty. With property_name
// null and name "Elm Court" the result is "Elm Court"; with neither, the id is put after "Property
// #".
QString RequestPickers::propertyDisplay(const QJsonObject& p)
{
    for (const char* key : {"property_name", "name"}) {
        const QJsonValue v = p.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            return MaintenanceDisplay::textOf(v);
    }
    return QStringLiteral("Property #") + MaintenanceDisplay::textOf(p.value(QStringLiteral("id")));
}

// Works like propertyDisplay, but here the plain name comes before the label key.
QString RequestPickers::unitDisplay(const QJsonObject& u)
{
    for (const char* key : {"name", "unit_label"}) {
        const QJsonValue v = u.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            return MaintenanceDisplay::textOf(v);
    }
    return QStringLiteral("Unit #") + MaintenanceDisplay::textOf(u.value(QStringLiteral("id")));
}

// A vendor without a name is shown by its id. With name "Ace" and phone "555" the row reads "Ace
// (555)", and a rating adds a star and its value after two spaces.
QString RequestPickers::vendorRowText(const MaintenanceVendor& v)
{
    QString text = v.name ? *v.name : QStringLiteral("Vendor #") + (v.id ? QString::number(*v.id) : QString());
    if (v.contactPhone)
        text += QStringLiteral(" (") + *v.contactPhone + QLatin1Char(')');
    if (v.rating)
        text += QStringLiteral("  \u2605 ") + RatingStars::valueText(*v.rating);
    return text;
}

// The unit box has to exist before the first refillUnits call, which clears and fills it. The
// widgets are created without a parent, so a dialog takes them over when it places them.
RequestPickers::RequestPickers(MaintenanceController* controller, const Options& options, QObject* parent)
    : QObject(parent), _controller(controller), _options(options)
{
    // The loaders hold this guarded pointer instead of `this`, because a search may still be
    // waiting when the controller is destroyed. They test it before the fetch and again after each
    // wait.
    QPointer<MaintenanceController> c(_controller);
    // "All Properties" first; entries whose id is no integer are left out.
    SearchablePickList::Loader propertyLoader = [c](QString search) -> QCoro::Task<QList<SearchablePickList::Item>> {
        QList<SearchablePickList::Item> items;
        if (!c)
            co_return items;
        // An empty search is passed on as no text at all, not as an empty string.
        std::optional<QString> text;
        if (!search.isEmpty())
            text = search;
        co_await c->fetchPropertiesForDropdown(true, text);
        if (!c)
            co_return items;
        // The fetch returns no rows itself; they are read from the controller's list once it has
        // finished.
        for (const QJsonObject& p : c->propertiesForDropdown())
            if (const auto id = intId(p.value(QStringLiteral("id"))))
                items.append({propertyDisplay(p), QVariant::fromValue(*id)});
        co_return items;
    };
    SearchablePickList::Options propertyOptions;
    propertyOptions.title = QStringLiteral("Select Property");
    propertyOptions.searchHint = QStringLiteral("Search properties...");
    propertyOptions.allLabel = QStringLiteral("All Properties");
    propertyOptions.emptyText = trKey(QStringLiteral("property"));
    propertyOptions.debounce = std::chrono::milliseconds(350);
    propertyOptions.width = 420;
    propertyOptions.objectName = QStringLiteral("propertySearch");
    _property = new PickField(QStringLiteral("propertyField"), trKey(QStringLiteral("property")), propertyLoader, propertyOptions);
    _propertyField = new FormField(QStringLiteral("propertyField"), trKey(QStringLiteral("property")) + QStringLiteral(" *"), _property);
    // The rule looks at the stored id and not at the text in the field, so a label without an id
    // does not satisfy it.
    _propertyField->addRule([this] { return _propertyId ? QString() : trKey(QStringLiteral("property_required")); });
    // The message stands from the start, since no property is chosen yet; chooseProperty and
    // presetProperty clear it once there is one.
    _propertyField->setMessage(trKey(QStringLiteral("property_required")));
    connect(_property, &PickField::picked, this, [this](const QVariant& value, const QString& label) { chooseProperty(value, label); });

    _unit = new QComboBox;
    _unit->setObjectName(QStringLiteral("unitField"));
    _unit->setStyleSheet(UiKit::fieldStyle());
    _unitField = new FormField(QStringLiteral("unitField"), _options.unitLabel, _unit);
    // currentIndexChanged also fires when code moves the index. Any new code that does so must
    // block signals as the methods below do, or the change would be counted as the agent's.
    connect(_unit, &QComboBox::currentIndexChanged, this, [this] {
        _agentChoseUnit = true;
        Q_EMIT placeChanged();
    });
    // Puts in the "No unit" row and leaves the box disabled, as no property is chosen yet.
    refillUnits();
    // Units asked for by chooseProperty arrive through this signal.
    connect(_controller, &MaintenanceController::pickListsChanged, this, [this] {
        refillUnits();
        syncVendorText();
    });

    SearchablePickList::Loader vendorLoader = [c](QString search) -> QCoro::Task<QList<SearchablePickList::Item>> {
        QList<SearchablePickList::Item> items;
        if (!c)
            co_return items;
        std::optional<QString> text;
        if (!search.isEmpty())
            text = search;
        co_await c->fetchVendorsForDropdown(true, text);
        if (!c)
            co_return items;
        for (const MaintenanceVendor& v : c->vendorsForDropdown())
            items.append({vendorRowText(v), v.id ? QVariant::fromValue(*v.id) : QVariant()});
        co_return items;
    };
    SearchablePickList::Options vendorOptions;
    vendorOptions.title = trKey(QStringLiteral("select_vendor"));
    vendorOptions.searchHint = trKey(QStringLiteral("search_vendors"));
    if (_options.offerNoVendor)
        vendorOptions.allLabel = trKey(QStringLiteral("no_vendor"));
    vendorOptions.emptyText = trKey(QStringLiteral("no_vendor"));
    vendorOptions.debounce = std::chrono::milliseconds(350);
    vendorOptions.width = 420;
    vendorOptions.objectName = QStringLiteral("vendorSearch");
    _vendor = new PickField(QStringLiteral("vendorField"), trKey(QStringLiteral("assigned_vendor")), vendorLoader, vendorOptions);
    _vendorField = new FormField(QStringLiteral("vendorField"), trKey(QStringLiteral("assigned_vendor")), _vendor);
    connect(_vendor, &PickField::picked, this, [this](const QVariant& value, const QString& label) { chooseVendor(value, label); });
}

// The "No unit" row carries an invalid variant, which is how it reads as no unit here.
std::optional<qint64> RequestPickers::unitId() const
{
    const QVariant unit = _unit->currentData();
    return unit.isValid() ? std::optional<qint64>(unit.toLongLong()) : std::nullopt;
}

void RequestPickers::chooseProperty(const QVariant& id, const QString& label)
{
    // Picking a property also resets the unit, so both choices count as the agent's from here on.
    _agentChoseProperty = true;
    _agentChoseUnit = true;
    // Dropped before the refill; otherwise the unit preset for the former property would be
    // offered under the new one.
    _keptUnit.reset();
    _propertyId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
    _property->setValue(id, label);
    _propertyField->setMessage(_propertyId ? QString() : trKey(QStringLiteral("property_required")));
    // refillUnits carries the current unit over, so the box goes back to "No unit" first. Signals
    // are blocked because placeChanged is emitted once at the end.
    _unit->blockSignals(true);
    _unit->setCurrentIndex(0);
    _unit->blockSignals(false);
    if (_propertyId)
        fireAndForget(_controller->fetchUnitsForPropertyDropdown(QString::number(*_propertyId)), QStringLiteral("maintenance"));
    // Refills at once without waiting for the fetch. If the controller still holds another
    // property's units, just "No unit" is offered until the new list arrives.
    refillUnits();
    Q_EMIT placeChanged();
}

// Unlike chooseProperty, this leaves both agent flags alone. Without a `unit`, the unit selected
// now is kept if the refilled list still has it.
void RequestPickers::presetProperty(qint64 id, const QString& label, std::optional<QPair<qint64, QString>> unit)
{
    // Read before refillUnits, which clears the box and may lose the selection.
    const QVariant keepUnit = unit ? QVariant::fromValue(unit->first) : _unit->currentData();
    // The id and the kept unit must be set before the refill, which uses them to decide which rows
    // to offer. With unit (12, "B2") and a list lacking 12, the refill appends "B2" and the lookup
    // below then finds it.
    _propertyId = id;
    _keptUnit = unit;
    _property->setValue(QVariant::fromValue(id), label);
    _propertyField->setMessage(QString());
    refillUnits();
    if (keepUnit.isValid()) {
        const int at = _unit->findData(keepUnit);
        _unit->blockSignals(true);
        _unit->setCurrentIndex(at < 0 ? 0 : at);
        _unit->blockSignals(false);
    }
    Q_EMIT placeChanged();
}

// A unit that is not offered changes nothing and is not remembered, so the caller has to ask again
// once the list has arrived. A hit emits placeChanged but does not count as the agent's choice.
bool RequestPickers::selectUnit(qint64 id)
{
    const int at = _unit->findData(QVariant::fromValue(id));
    if (at < 0)
        return false;
    _unit->blockSignals(true);
    _unit->setCurrentIndex(at);
    _unit->blockSignals(false);
    Q_EMIT placeChanged();
    return true;
}

void RequestPickers::chooseVendor(const QVariant& id, const QString& label)
{
    _vendorId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
    _vendor->setValue(id, label);
}

// Stores a label without choosing the vendor; the field's text changes here just when a vendor is
// already chosen.
void RequestPickers::setKnownVendor(qint64 id, const QString& label)
{
    _knownVendor = qMakePair(id, label);
    syncVendorText();
}

void RequestPickers::syncVendorText()
{
    if (!_vendorId)
        return;
    // The field names the chosen vendor as the pick-list holds it now.
    for (const MaintenanceVendor& v : _controller->vendorsForDropdown())
        if (v.id == _vendorId) {
            _vendor->setValue(QVariant::fromValue(*_vendorId), vendorRowText(v));
            return;
        }
    // The remembered label belongs to one id, so it is not used after another vendor has been
    // chosen.
    const bool known = _knownVendor && _knownVendor->first == *_vendorId;
    _vendor->setValue(QVariant::fromValue(*_vendorId), known ? _knownVendor->second : trKey(QStringLiteral("no_vendor")));
}

// The flag is stored because refillUnits applies the same condition: a unit list arriving during a
// submit must not enable the box again.
void RequestPickers::setSubmitting(bool submitting)
{
    _submitting = submitting;
    _unit->setEnabled(_propertyId.has_value() && !_submitting);
}

void RequestPickers::refillUnits()
{
    // Has to be read before clear(), which discards the selection.
    const QVariant keep = _unit->currentData();
    const bool same = _propertyId && _controller->unitsPropertyId() == QString::number(*_propertyId);
    _unit->blockSignals(true);
    _unit->clear();
    // This row must stay first, since index 0 is the fallback wherever a unit is reset or not
    // found.
    _unit->addItem(QStringLiteral("No unit"), QVariant());
    // Only the units of the property chosen now are offered.
    if (same) {
        for (const QJsonObject& u : _controller->unitsForDropdown())
            if (const auto id = intId(u.value(QStringLiteral("id"))))
                _unit->addItem(unitDisplay(u), QVariant::fromValue(*id));
    }
    // The preset unit is appended just when the list lacks it, so it does not appear twice.
    if (_keptUnit && _unit->findData(QVariant::fromValue(_keptUnit->first)) < 0)
        _unit->addItem(_keptUnit->second, QVariant::fromValue(_keptUnit->first));
    // The former unit is found again by id, not by position. If 12 was selected and the new list
    // has no 12, findData gives -1 and the box falls back to row 0, "No unit".
    const int at = keep.isValid() ? _unit->findData(keep) : 0;
    _unit->setCurrentIndex(at < 0 ? 0 : at);
    _unit->blockSignals(false);
    _unit->setEnabled(_propertyId.has_value() && !_submitting);
}

namespace RequestFormParts {

// The style rule is tied to the object name, so the labels inside do not take on the tint. The
// caller owns the widget until it is placed in a layout.
QWidget* banner(const QString& objectName, const QString& title, const QString& subtitle)
{
    const AppTheme theme = ThemeController::current();
    auto* box = new QWidget;
    box->setObjectName(objectName);
    QColor tint = theme.primary;
    tint.setAlphaF(0.08);
    box->setStyleSheet(QStringLiteral("#%1{background:%2;border-radius:10px;}").arg(objectName, UiKit::css(tint)));
    auto* column = new QVBoxLayout(box);
    column->addWidget(PlainLabel::make(title, 16, QFont::Bold, theme.primary));
    column->addWidget(PlainLabel::make(subtitle, 13, QFont::Normal, Material::grey600));
    return box;
}

// The value is kept as the item's data, so callers read currentData() and not the translated text.
// A non-empty list starts on its first item.
QComboBox* combo(const QString& name, const QList<QPair<QString, QString>>& items)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setStyleSheet(UiKit::fieldStyle());
    for (const auto& [value, label] : items)
        box->addItem(label, value);
    return box;
}

QString costMessage(const QString& text, const QString& invalidMessage)
{
    // Tested before trimming, so blanks alone go on to the number parse and fail there.
    if (text.isEmpty())
        return {};
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return invalidMessage;
    // The limit is compared in cents; digits past the money bound are beyond it either way.
    const std::optional<Money> amount = Money::read(QJsonValue(text.trimmed()));
    // A finite number that Money cannot read still has a sign, taken from the double, so it gets
    // the negative message where that fits and not the limit message.
    if (amount ? amount->isNegative() : std::signbit(value))
        return QStringLiteral("Cannot be negative");
    // The bound is in cents: 99999999999999 is 999999999999.99. An input of 1000000000000 makes
    // 100000000000000 cents and is refused.
    if (!amount || *amount > Money::fromCents(99'999'999'999'999))
        return QStringLiteral("Must not exceed 999999999999.99");
    return {};
}

// Run costMessage first: it refuses any text that Money cannot read, which here would turn into a
// default Money.
std::optional<Money> costValue(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return Money::read(QJsonValue(trimmed)).value_or(Money());
}

} // namespace RequestFormParts

} // namespace agent
