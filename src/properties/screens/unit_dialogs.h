#pragma once

#include "properties/models/property.h"
#include "properties/models/property_unit.h"
#include "ui/forms/form_dialog.h"

#include <QJsonObject>
#include <QString>
#include <memory>

class PropertyController;
class QComboBox;
class TextField;

// The fields of the two unit dialogs, their checks and the bodies they send.
class UnitForm {
public:
    enum class Kind { create, edit };

    // Checks run on submit; an empty text passes.
    static QString labelMessage(const QString& text);
    static QString codeMessage(const QString& text);
    static QString floorMessage(const QString& text);
    static QString integerMessage(const QString& text, qint64 max);
    static QString amountMessage(const QString& text, bool required);
    static QString rateMessage(const QString& text);
    // What an amount field keeps of typed text: a leading run of digits with
    // at most one point and two digits after it.
    static QString filterAmount(const QString& text);
    // The edit dialog's refusal for a status change ("" when it passes),
    // statuses compared trimmed and in any case.
    static QString editStatusRefusal(const std::optional<QString>& was, const QString& now);
    static QString createStatusRefusal(const QString& status);
    // 15000 shows as 15000.0.
    static QString decimalText(const std::optional<Money>& value);

    UnitForm(Kind kind, const std::optional<PropertyUnit>& unit = std::nullopt);

    TextField* label = nullptr;
    TextField* code = nullptr;
    FormField* type = nullptr;
    QComboBox* typeBox = nullptr;
    FormField* status = nullptr;
    QComboBox* statusBox = nullptr;
    TextField* bedrooms = nullptr;
    TextField* bathrooms = nullptr;
    TextField* floor = nullptr;
    TextField* squareFeet = nullptr;
    TextField* rent = nullptr;
    TextField* deposit = nullptr;
    TextField* commission = nullptr; // create only
    TextField* notes = nullptr;

    QString chosenStatus() const;
    // Twelve keys (create) or eleven (edit), every one present.
    QJsonObject body() const;
    bool hasUnsavedChanges() const;

private:
    Kind _kind;
};

// "Add Unit": asks before every close, the untouched form included.
class AddUnitDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr const char* kDiscard = "All entered data will be lost. Are you sure you want to discard these changes?";
    AddUnitDialog(PropertyController* controller, Property property, const QWidget* context);
    ~AddUnitDialog() override;
    UnitForm& form() const { return *_form; }
    bool _hasUnsavedChanges() const;
    // Opens it and answers true when it closed after a save.
    static QCoro::Task<bool> open(Property property, QWidget* context);

private:
    PropertyController* _controller;
    Property _property;
    std::unique_ptr<UnitForm> _form;
};

// "Update Unit": closes without asking.
class UpdateUnitDialog : public FormDialog {
    Q_OBJECT
public:
    UpdateUnitDialog(PropertyController* controller, QString propertyId, QString propertyName, PropertyUnit unit,
                     const QWidget* context);
    ~UpdateUnitDialog() override;
    UnitForm& form() const { return *_form; }
    static QCoro::Task<bool> open(QString propertyId, QString propertyName, PropertyUnit unit, QWidget* context);

private:
    PropertyController* _controller;
    QString _propertyId;
    PropertyUnit _unit;
    std::unique_ptr<UnitForm> _form;
};
