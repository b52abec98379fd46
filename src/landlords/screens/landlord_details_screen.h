#pragma once

#include "landlords/models/landlord.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DetailPageScaffold;
class LandlordController;
class QVBoxLayout;

// One landlord on the detail frame: profile, information cards, payout
// details and properties, with Edit Landlord, Payment Details and Delete in
// the frame's actions. It shows and acts on a landlord only while the
// controller holds the one of this route's id; otherwise (a failed load too,
// which the controller reports) it shows "Landlord not found".
class LandlordDetailsScreen : public QWidget {
    Q_OBJECT
public:
    explicit LandlordDetailsScreen(QString landlordId, QWidget* parent = nullptr);

    const QString& landlordId() const { return _landlordId; }
    bool isWide() const { return _wide; }
    enum class Body { Loading, NotFound, Content };
    Body body() const;
    DetailPageScaffold* scaffold() const { return _page; }

    // The menu entries and the Edit button.
    QCoro::Task<void> edit();
    QCoro::Task<void> paymentDetails();
    QCoro::Task<void> deleteLandlord();
    QCoro::Task<void> back();

    // "This landlord has 1 active property. Please archive the property first."
    static QString deleteRefusal(qint64 count);
    // Rows labelled "Email" cut a text over 30 characters to 27 and "...".
    static QString infoValue(const QString& label, const QString& value);
    static QColor statusColor(const std::optional<QString>& status);

private:
    void widthCrossed();
    void rebuild();
    QWidget* buildContent(const Landlord& l);
    QWidget* profileCard(const Landlord& l);
    QWidget* infoCard(const QString& title, const QList<QPair<QString, QString>>& rows, const QString& objectName);
    QWidget* paymentDetailsCard(const Landlord& l);
    QWidget* propertiesCard(const Landlord& l);

    QString _landlordId;
    LandlordController* _c;
    bool _wide = true;
    DetailPageScaffold* _page;
    QVBoxLayout* _contentLayout;
    QPointer<QWidget> _content;
};
