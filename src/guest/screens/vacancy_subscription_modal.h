#pragma once

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class BusyButton;
class PlainLabel;
class PublicApiService;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The vacancy-alert form, shown in a bottom panel: where (county, town,
// property, unit), what (unit type, minimum bedrooms) and how to reach the
// guest (e-mail, SMS or both). It keeps nothing after it closes.
class VacancySubscriptionModal : public QWidget {
    Q_OBJECT
public:
    explicit VacancySubscriptionModal(QWidget* parent = nullptr);

    // Opens the form in a bottom panel over `context`'s window.
    static void open(QWidget* context);

    bool isLookupLoading() const { return _lookupLoading; }
    bool isSubmitting() const { return _submitting; }
    QString channel() const { return _channel; }
    void setChannel(const QString& channel);
    // The properties the property picker offers now.
    QList<QVariantMap> offeredProperties() const;
    QCoro::Task<void> _submit();

private:
    QCoro::Task<void> _fetchLookupData();
    void rebuildLocation();
    void showContactFields();
    QComboBox* picker(const QString& objectName, const QString& labelKey, QVBoxLayout* into, QWidget** box = nullptr);
    void closePanel();

    PublicApiService* _api = nullptr;
    bool _lookupLoading = true;
    bool _submitting = false;
    std::optional<QString> _county, _city, _unitType;
    std::optional<qint64> _propertyId, _unitId;
    QString _channel = QStringLiteral("email");
    QList<QVariantMap> _properties;
    QList<QVariantMap> _units;

    QStackedWidget* _location;
    QComboBox* _countyPick;
    QWidget* _townBox;
    QComboBox* _townPick;
    QComboBox* _propertyPick;
    QWidget* _unitBox;
    QComboBox* _unitPick;
    QComboBox* _typePick;
    QLineEdit* _minBedrooms;
    PlainLabel* _minBedroomsError;
    QLineEdit* _name;
    QWidget* _emailBox;
    QLineEdit* _email;
    PlainLabel* _emailError;
    QWidget* _phoneBox;
    QLineEdit* _phone;
    PlainLabel* _phoneError;
    QList<QPushButton*> _channelParts;
    BusyButton* _subscribe;
};
