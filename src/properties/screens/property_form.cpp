/*
 * Builds the fields of a property form for the create page, the create dialog or the edit dialog,
 * and turns their contents into the JSON body for the controller. The constructor makes only the
 * fields its kind uses and attaches their rules and snapshots, while the caller lays them out.
 * Code shared by the kinds must therefore check the kind or the pointer before it touches city,
 * county or total units. Choosing a county refills the city list. body() does not run the rules,
 * so they must have passed before its result is sent.
 */
#include "properties/screens/property_form.h"

#include "properties/controllers/property_controller.h"
#include "properties/models/kenya_locations.h"
#include "properties/screens/landlord_picker_field.h"
#include "ui/forms/form_field.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVariant>

namespace {

// An empty result means the rule passes. Blank text passes too, which leaves that case to a
// required rule. The limit applies after trimming: with max 64, 64 characters pass and 65 fail.
QString propertyLengthRule(const TextField* field, int max)
{
    const QString t = field->text().trimmed();
    return !t.isEmpty() && t.size() > max ? QStringLiteral("Must not exceed %1 characters").arg(max) : QString();
}

TextField* propertyText(const QString& name, const QString& label, const QString& hint = {}, int lines = 1)
{
    TextField::Options o;
    o.placeholder = hint;
    o.lines = lines;
    auto* f = new TextField(name, label, o);
    // Blanks around a value are no change.
    f->setSnapshot([f] { return f->text().trimmed(); });
    return f;
}

QComboBox* propertyCombo(const QString& name, const QString& hint)
{
    auto* box = new QComboBox();
    box->setObjectName(name);
    box->setPlaceholderText(hint);
    box->setCurrentIndex(-1);
    box->setMinimumHeight(40);
    return box;
}

FormField* propertyComboField(const QString& name, const QString& label, QComboBox* box, const QString& message)
{
    auto* f = new FormField(name, label, box);
    if (!message.isEmpty())
        f->addRule([box, message] { return box->currentIndex() < 0 ? message : QString(); });
    // The snapshot is the stored value and not the label, with empty text for no choice, so it
    // matches what body() sends.
    f->setSnapshot([box] { return box->currentIndex() < 0 ? QString() : box->currentData().toString(); });
    return f;
}

void propertyChoose(QComboBox* box, const std::optional<QString>& value)
{
    // findData gives -1 for a value that is not among the options, so an unknown saved value
    // leaves the box empty, just like a missing one, and the required rule then asks for a choice.
    box->setCurrentIndex(value ? box->findData(*value) : -1);
}

QJsonValue propertyTrimmedOrNull(const TextField* f)
{
    const QString t = f->text().trimmed();
    return t.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(t);
}

QJsonValue propertyChoice(const QComboBox* box)
{
    return box->currentIndex() < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(box->currentData().toString());
}

// Gives null for blank or malformed text. The range is not checked here; that is left to the
// field's own rule.
QJsonValue propertyCoordinateValue(const TextField* f)
{
    const auto v = PropertyForm::coordinate(f->text());
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

} // namespace

// Returns the first problem found, checking number format, then range, then decimals; empty text
// means no problem. Blank input passes because coordinates are optional. With bound 90,
// "-1.292066" passes and "91" gets the range message.
QString PropertyForm::coordinateMessage(const QString& text, int bound)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!decimal.match(t).hasMatch() || !ok)
        return QStringLiteral("Must be a valid decimal number");
    if (v < -bound || v > bound)
        return QStringLiteral("Must be between -%1 and %1").arg(bound);
    const int dot = t.indexOf(QLatin1Char('.'));
    // Counts the characters after the dot: "36.81234567" has size 11 and its dot at 2, so 11 - 2 -
    // 1 = 8 and it passes. Trailing zeros count as well.
    if (dot >= 0 && t.size() - dot - 1 > 8)
        return QStringLiteral("Must not exceed 8 decimal places");
    return {};
}

QValidator* PropertyForm::coordinateValidator(QWidget* parent)
{
    // Works while the user types, so it has to accept unfinished input such as "-" or ".";
    // coordinateMessage() rejects those afterwards. The parent owns the validator.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\s*-?\\d*\\.?\\d*\\s*$")), parent);
}

std::optional<double> PropertyForm::coordinate(const QString& text)
{
    const QString t = text.trimmed();
    // Only the malformed case gives nullopt, and it is recognised by its message, so this text
    // must stay identical to the one in coordinateMessage(). The bound of 1073741824 keeps the
    // range check out of the way for ordinary values: "95.5" still gives 95.5.
    if (t.isEmpty() || coordinateMessage(t, 1 << 30) == QStringLiteral("Must be a valid decimal number"))
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

QString PropertyForm::coordinateText(const std::optional<double>& value)
{
    // QVariant writes the shortest digits that read back as the same double. QString::number with
    // its default six significant digits would turn -1.2920659 into -1.29207, and saving would
    // then move the point.
    return value ? QVariant(*value).toString() : QString();
}

// The kind decides which fields and rules exist: length limits belong to the dialogs, free-text
// city and county to the edit dialog, and total units to the page.
PropertyForm::PropertyForm(Kind kind, PropertyController* controller, const std::optional<Property>& record)
    : _kind(kind), _controller(controller), _record(record)
{
    const bool page = kind == Kind::createPage;
    const bool edit = kind == Kind::editDialog;
    const bool dialog = !page;

    name = propertyText(QStringLiteral("propertyName"), QStringLiteral("Property Name *"),
                        page ? QString() : QStringLiteral("Enter property name"));
    name->addRule([this] { return name->text().trimmed().isEmpty() ? QStringLiteral("Property name is required") : QString(); });
    if (dialog)
        name->addRule([this] { return propertyLengthRule(name, 190); });

    code = propertyText(QStringLiteral("propertyCode"), QStringLiteral("Property Code"),
                        page ? QString() : QStringLiteral("Enter property code (optional)"));
    code->setNote(page ? QStringLiteral("Optional - Auto-generated if not provided") : QStringLiteral("Auto-generated if not provided"));
    if (dialog)
        code->addRule([this] { return propertyLengthRule(code, 64); });

    landlordPicker = new LandlordPickerField(page ? LandlordPickerField::Host::createPage
                                                  : edit ? LandlordPickerField::Host::editDialog
                                                         : LandlordPickerField::Host::createDialog,
                                             controller);
    landlord = new FormField(QStringLiteral("landlordField"), QStringLiteral("Landlord *"), landlordPicker);
    landlord->setStandingMessage([picker = landlordPicker] { return picker->noLandlordMessage(); });
    // The message depends on the picker's state, so it is shown afresh each time the picker
    // reports a sync.
    QObject::connect(landlordPicker, &LandlordPickerField::synced, landlord, &FormField::showStanding);
    // The landlord's id marks a change, not the displayed name; no landlord is an empty text.
    landlord->setSnapshot([this] {
        const auto id = landlordPicker->landlordId();
        return id ? QString::number(*id) : QString();
    });

    typeBox = propertyCombo(QStringLiteral("propertyType"), page ? QStringLiteral("Select Property Type") : QString());
    for (const auto& o : PropertyController::propertyTypes())
        typeBox->addItem(o.label, o.value);
    // Qt selects the first item when a box without a placeholder gets its first entries, which is
    // the case in the dialogs. Without this reset the required rule would pass on a type nobody
    // chose.
    typeBox->setCurrentIndex(-1);
    type = propertyComboField(QStringLiteral("propertyType"), QStringLiteral("Property Type *"), typeBox,
                              QStringLiteral("Please select a property type"));
    statusBox = propertyCombo(QStringLiteral("propertyStatus"), page ? QStringLiteral("Select Status") : QString());
    for (const auto& o : PropertyController::statusOptions())
        statusBox->addItem(o.label, o.value);
    statusBox->setCurrentIndex(-1);
    status = propertyComboField(QStringLiteral("propertyStatus"), QStringLiteral("Status *"), statusBox,
                                QStringLiteral("Please select a status"));

    description = propertyText(QStringLiteral("description"), QStringLiteral("Description"),
                               page ? QString() : QStringLiteral("Enter property description"), 4);
    address1 = propertyText(QStringLiteral("addressLine1"), page ? QStringLiteral("Address Line 1") : QStringLiteral("Address Line 1 (optional)"));
    address2 = propertyText(QStringLiteral("addressLine2"), page ? QStringLiteral("Address Line 2") : QStringLiteral("Address Line 2 (optional)"));
    postalCode = propertyText(QStringLiteral("postalCode"), page ? QStringLiteral("Postal Code") : QStringLiteral("Postal Code (optional)"));
    if (dialog) {
        address1->addRule([this] { return propertyLengthRule(address1, 190); });
        address2->addRule([this] { return propertyLengthRule(address2, 190); });
        postalCode->addRule([this] { return propertyLengthRule(postalCode, 20); });
    }

    if (edit) {
        cityText = propertyText(QStringLiteral("city"), QStringLiteral("City (optional)"));
        countyText = propertyText(QStringLiteral("county"), QStringLiteral("County (optional)"));
        cityText->addRule([this] { return propertyLengthRule(cityText, 120); });
        countyText->addRule([this] { return propertyLengthRule(countyText, 120); });
    } else {
        // Each county is stored as both label and data, because the snapshot, the city lookup and
        // body() read the data.
        countyBox = propertyCombo(QStringLiteral("county"), QStringLiteral("Select County"));
        for (const QString& c : KenyaLocations::counties())
            countyBox->addItem(c, c);
        countyBox->setCurrentIndex(-1);
        county = propertyComboField(QStringLiteral("county"), QStringLiteral("County *"), countyBox,
                                    QStringLiteral("County is required"));
        cityBox = propertyCombo(QStringLiteral("city"), QStringLiteral("Select county first"));
        city = propertyComboField(QStringLiteral("city"), QStringLiteral("City *"), cityBox, QStringLiteral("City is required"));
        // No county is chosen yet, so this first run leaves the city box empty and disabled until
        // the connection below reacts to a choice.
        fillCities();
        // A new county clears the city in the same step.
        QObject::connect(countyBox, &QComboBox::currentIndexChanged, cityBox, [this] { fillCities(); });
    }

    if (page) {
        totalUnits = propertyText(QStringLiteral("totalUnits"), QStringLiteral("Total Units *"));
        // The pattern lets a minus sign through, so "-5" can be typed and is then answered by the
        // rule's message.
        totalUnits->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\s*-?\\d*\\s*$")), totalUnits));
        totalUnits->addRule([this] {
            const QString t = totalUnits->text().trimmed();
            if (t.isEmpty())
                return QStringLiteral("Total units is required");
            // toInt fails above 2147483647, so a number that is too large gets the same message as
            // a negative one. Zero is accepted.
            bool ok = false;
            const int n = t.toInt(&ok);
            return !ok || n < 0 ? QStringLiteral("Enter a valid number of units") : QString();
        });
    }

    latitude = propertyText(QStringLiteral("gpsLatitude"), page ? QStringLiteral("GPS Latitude") : QStringLiteral("GPS Latitude (optional)"));
    longitude = propertyText(QStringLiteral("gpsLongitude"), page ? QStringLiteral("GPS Longitude") : QStringLiteral("GPS Longitude (optional)"));
    latitude->lineEdit()->setValidator(coordinateValidator(latitude));
    longitude->lineEdit()->setValidator(coordinateValidator(longitude));
    // One coordinate check for every form: letters are never sent as null after a success.
    latitude->addRule([this] { return coordinateMessage(latitude->text(), 90); });
    longitude->addRule([this] { return coordinateMessage(longitude->text(), 180); });

    // A record may come only with the edit kind, since cityText and countyText are created for no
    // other.
    if (record) {
        name->setText(record->propertyName.value_or(QString()));
        code->setText(record->propertyCode.value_or(QString()));
        description->setText(record->description.value_or(QString()));
        address1->setText(record->addressLine1.value_or(QString()));
        address2->setText(record->addressLine2.value_or(QString()));
        cityText->setText(record->city.value_or(QString()));
        countyText->setText(record->county.value_or(QString()));
        postalCode->setText(record->postalCode.value_or(QString()));
        latitude->setText(coordinateText(record->gpsLatitude));
        longitude->setText(coordinateText(record->gpsLongitude));
        landlordPicker->setLandlordId(record->landlordId);
        // The choices have to come after the boxes were filled above, as findData finds nothing in
        // an empty box.
        propertyChoose(typeBox, record->propertyType);
        propertyChoose(statusBox, record->status);
    }
}

void PropertyForm::fillCities()
{
    // Keeps the city box silent until the function returns, so listeners see neither the clearing
    // nor the reset to no selection.
    const QSignalBlocker block(cityBox);
    cityBox->clear();
    const bool chosen = countyBox->currentIndex() >= 0;
    if (chosen)
        for (const QString& town : KenyaLocations::citiesForCounty(countyBox->currentData().toString()))
            cityBox->addItem(town, town);
    cityBox->setCurrentIndex(-1);
    cityBox->setPlaceholderText(chosen ? QStringLiteral("Select City") : QStringLiteral("Select county first"));
    // Without a county there is nothing to pick, so the box is locked and its placeholder points
    // to the county.
    cityBox->setEnabled(chosen);
}

QList<FormField*> PropertyForm::allFields() const
{
    // Lists only fields that exist for this kind, so callers can use each pointer without a check.
    // A new field has to be added here too, or hasUnsavedChanges() will not notice edits to it.
    QList<FormField*> out{name, code, landlord, type, status, description, address1, address2};
    if (_kind == Kind::editDialog)
        out << cityText << countyText;
    else
        out << county << city;
    out << postalCode;
    if (totalUnits)
        out << totalUnits;
    out << latitude << longitude;
    return out;
}

bool PropertyForm::hasUnsavedChanges() const
{
    // totalUnits is left out on purpose of this check: a form where only the unit count was edited
    // reports no changes.
    for (FormField* f : allFields())
        if (f != totalUnits && f->isChanged())
            return true;
    return false;
}

QJsonObject PropertyForm::body() const
{
    const auto landlordId = landlordPicker->landlordId();
    // Blank optional texts and missing choices go as null, while the name goes as trimmed text
    // even when empty. The country is fixed, as the form has no field for it.
    QJsonObject body{
        {"property_name", name->text().trimmed()},
        {"property_code", propertyTrimmedOrNull(code)},
        {"description", propertyTrimmedOrNull(description)},
        {"landlord_id", landlordId ? QJsonValue(*landlordId) : QJsonValue(QJsonValue::Null)},
        {"property_type", propertyChoice(typeBox)},
        {"status", propertyChoice(statusBox)},
        {"address_line1", propertyTrimmedOrNull(address1)},
        {"address_line2", propertyTrimmedOrNull(address2)},
        {"postal_code", propertyTrimmedOrNull(postalCode)},
        {"country", QStringLiteral("Kenya")},
        {"gps_latitude", propertyCoordinateValue(latitude)},
        {"gps_longitude", propertyCoordinateValue(longitude)},
    };
    if (_kind == Kind::editDialog) {
        // Blank city and county go as "", never null.
        body.insert("city", cityText->text().trimmed());
        body.insert("county", countyText->text().trimmed());
    } else {
        body.insert("city", propertyChoice(cityBox));
        body.insert("county", propertyChoice(countyBox));
    }
    // Sent by the create page only. toInt gives 0 for unreadable text, so the total units rule
    // must have passed before this value means anything.
    if (totalUnits)
        body.insert("total_units", totalUnits->text().trimmed().toInt());
    return body;
}
