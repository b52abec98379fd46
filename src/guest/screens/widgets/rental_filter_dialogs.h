#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QVBoxLayout;

// The listings page's four filter dialogs, layers 300 wide. Each opens with
// the values it is given and answers none (Cancel, an outside click, Esc) or
// the new values: texts exactly as typed, choices as chosen (none: no choice).
class RentalFilterDialog : public QWidget {
    Q_OBJECT
public:
    using Result = QMap<QString, std::optional<QString>>;
    RentalFilterDialog(const QString& titleKey, const QString& objectName);

    // Shows the dialog over `context`'s window; none when it was not applied.
    static QCoro::Task<std::optional<Result>> run(RentalFilterDialog* dialog, QWidget* context);

protected:
    QVBoxLayout* body() const { return _body; }
    QLineEdit* field(const QString& labelKey, const QString& hint, const QString& text, const QString& objectName,
                     QVBoxLayout* into);
    virtual Result result() const = 0;

private:
    QVBoxLayout* _body;
    bool _applied = false;
};

class RentRangeDialog : public RentalFilterDialog {
    Q_OBJECT
public:
    RentRangeDialog(const QString& minRent, const QString& maxRent);
    Result result() const override;

private:
    QLineEdit* _min;
    QLineEdit* _max;
};

class BedroomRangeDialog : public RentalFilterDialog {
    Q_OBJECT
public:
    BedroomRangeDialog(const QString& minBedrooms, const QString& maxBedrooms);
    Result result() const override;

private:
    QLineEdit* _min;
    QLineEdit* _max;
};

class UnitFeaturesDialog : public RentalFilterDialog {
    Q_OBJECT
public:
    UnitFeaturesDialog(const std::optional<QString>& propertyType, const std::optional<QString>& unitType,
                       const QStringList& propertyTypes, const QStringList& unitTypes);
    Result result() const override;

private:
    QWidget* chips(const QStringList& options, std::optional<QString>* choice, const QString& group);
    std::optional<QString> _propertyType;
    std::optional<QString> _unitType;
};

class AdditionalFeaturesDialog : public RentalFilterDialog {
    Q_OBJECT
public:
    AdditionalFeaturesDialog(const QString& minBathrooms, const QString& maxBathrooms, const QString& minDeposit,
                             const QString& maxDeposit);
    Result result() const override;

private:
    QLineEdit* _minBathrooms;
    QLineEdit* _maxBathrooms;
    QLineEdit* _minDeposit;
    QLineEdit* _maxDeposit;
};
