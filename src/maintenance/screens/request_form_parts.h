#pragma once

#include "foundation/money/money.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

class FormField;
class MaintenanceController;
struct MaintenanceVendor;
class PickField;
class QComboBox;
class QWidget;

namespace agent {

// What the add and the edit request dialogs share: the property field with
// its search dialog, the unit drop-down filled from the chosen property, the
// vendor field with its search dialog, and the dialog's choice of each. The
// dialogs place the fields themselves.
class RequestPickers : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString unitLabel = QStringLiteral("Unit");
        // The vendor search's first row clears the vendor; false: no such row.
        bool offerNoVendor = true;
    };

    RequestPickers(MaintenanceController* controller, const Options& options, QObject* parent);

    PickField* propertyPick() const { return _property; }
    FormField* propertyField() const { return _propertyField; }
    QComboBox* unitBox() const { return _unit; }
    FormField* unitField() const { return _unitField; }
    PickField* vendorPick() const { return _vendor; }
    FormField* vendorField() const { return _vendorField; }

    std::optional<qint64> propertyId() const { return _propertyId; }
    std::optional<qint64> unitId() const;
    std::optional<qint64> vendorId() const { return _vendorId; }
    // The agent picked a property or a unit (not the dialog's own set-up).
    bool agentChoseProperty() const { return _agentChoseProperty; }
    bool agentChoseUnit() const { return _agentChoseUnit; }

    // The agent's choice: the unit goes and, for a property, its units are
    // asked for again (the same property too); "All Properties" only clears.
    void chooseProperty(const QVariant& id, const QString& label);
    void chooseVendor(const QVariant& id, const QString& label);
    // The dialog's own choice: nothing is fetched. `unit` (id, label) stays
    // offered while this property is chosen, even when its list lacks it.
    void presetProperty(qint64 id, const QString& label, std::optional<QPair<qint64, QString>> unit = std::nullopt);
    // Chooses the unit of that id when the list offers it.
    bool selectUnit(qint64 id);
    // The vendor's text when the pick-list lacks it (the request's own vendor).
    void setKnownVendor(qint64 id, const QString& label);
    void setSubmitting(bool submitting);

    static QString propertyDisplay(const QJsonObject& property);
    static QString unitDisplay(const QJsonObject& unit);
    // The vendor as its search rows show it: name, phone, rating.
    static QString vendorRowText(const MaintenanceVendor& vendor);
    static std::optional<qint64> intId(const QJsonValue& value);

Q_SIGNALS:
    // The property or the unit changed, by the agent or the dialog.
    void placeChanged();

private:
    void refillUnits();
    void syncVendorText();

    MaintenanceController* _controller;
    Options _options;
    PickField* _property;
    FormField* _propertyField;
    QComboBox* _unit;
    FormField* _unitField;
    PickField* _vendor;
    FormField* _vendorField;
    std::optional<qint64> _propertyId;
    std::optional<qint64> _vendorId;
    std::optional<QPair<qint64, QString>> _keptUnit;
    std::optional<QPair<qint64, QString>> _knownVendor;
    bool _agentChoseProperty = false;
    bool _agentChoseUnit = false;
    bool _submitting = false;
};

namespace RequestFormParts {
// The tinted banner at the top of both request dialogs.
QWidget* banner(const QString& objectName, const QString& title, const QString& subtitle);
// A drop-down of (value, label) items.
QComboBox* combo(const QString& name, const QList<QPair<QString, QString>>& items);
// A cost field's check: empty passes; blanks alone, text, "nan" and "inf" are
// no number (`invalidMessage`); below 0 and above 999999999999.99 are refused.
QString costMessage(const QString& text, const QString& invalidMessage);
// The cost as sent: none for an empty text.
std::optional<Money> costValue(const QString& text);
} // namespace RequestFormParts

} // namespace agent
