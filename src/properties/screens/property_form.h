#pragma once

#include "properties/models/property.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class FormField;
class LandlordPickerField;
class PropertyController;
class QComboBox;
class QValidator;
class QWidget;
class TextField;

// The fields of the three property forms (create dialog, create page, edit
// dialog), their checks and the body each one sends.
class PropertyForm {
public:
    enum class Kind { createDialog, createPage, editDialog };

    // The coordinate check of every form: a decimal number within ±bound with
    // at most 8 decimals; a blank text passes.
    static QString coordinateMessage(const QString& text, int bound);
    // Keeps only what a coordinate can hold while typing.
    static QValidator* coordinateValidator(QWidget* parent);
    // The coordinate a trimmed text spells, none when blank or no number.
    static std::optional<double> coordinate(const QString& text);
    // A coordinate as the edit form shows it (and compares it).
    static QString coordinateText(const std::optional<double>& value);

    PropertyForm(Kind kind, PropertyController* controller, const std::optional<Property>& record = std::nullopt);

    Kind kind() const { return _kind; }
    // In the order the forms show them; pairs are next to each other.
    TextField* name = nullptr;
    TextField* code = nullptr;
    FormField* landlord = nullptr;
    LandlordPickerField* landlordPicker = nullptr;
    FormField* type = nullptr;
    QComboBox* typeBox = nullptr;
    FormField* status = nullptr;
    QComboBox* statusBox = nullptr;
    TextField* description = nullptr;
    TextField* address1 = nullptr;
    TextField* address2 = nullptr;
    // Create forms: pick-lists over the Kenyan counties and towns.
    FormField* county = nullptr;
    QComboBox* countyBox = nullptr;
    FormField* city = nullptr;
    QComboBox* cityBox = nullptr;
    // Edit form: free text.
    TextField* cityText = nullptr;
    TextField* countyText = nullptr;
    TextField* postalCode = nullptr;
    TextField* totalUnits = nullptr; // create page only
    TextField* latitude = nullptr;
    TextField* longitude = nullptr;

    QList<FormField*> allFields() const;
    // Create forms: anything typed or chosen (total units aside). Edit form:
    // any value that differs from the record.
    bool hasUnsavedChanges() const;
    QJsonObject body() const;

private:
    void fillCities();

    Kind _kind;
    PropertyController* _controller;
    std::optional<Property> _record;
};
