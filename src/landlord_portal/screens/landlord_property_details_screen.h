#pragma once

#include "properties/models/property.h"
#include "ui/list/column_table_model.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class DetailPageScaffold;
class DetailState;
class FollowedDetail;
class LandlordPropertiesController;
class PropertyFilesApiService;
class QScrollArea;
class QVBoxLayout;

using LandlordUnitTableModel = ColumnTableModel<QJsonObject>;

// One of the landlord's properties at "/landlord/properties/:propertyId",
// read only: the header card, "Basic Information" and "Location", the
// property's files (a read-only dialog) when it has any, and its units as a
// table (1025 px and wider) or cards, each with a details dialog. It shows
// the controller's property and units only while they are the route's.
class LandlordPropertyDetailsScreen : public QWidget {
    Q_OBJECT

public:
    using Rows = QList<QPair<QString, QString>>;

    explicit LandlordPropertyDetailsScreen(QString propertyId, QWidget* parent = nullptr);

    // The information cards' rows, in order.
    static Rows basicRows(const Property& p);
    static Rows locationRows(const Property& p);
    // The first character upper-cased, the rest lower-cased; blank text as it is.
    static QString capitalise(const QString& text);
    // The badge colour by the lower-cased status.
    static QColor badgeColor(const std::optional<QString>& status);
    // "KES " and whole shillings of the value read as a number (anything else 0).
    static QString money(const QJsonValue& value);
    // The shortest decimal form, keeping ".0" for whole numbers.
    static QString coordinate(double value);
    static QList<LandlordUnitTableModel::Column> unitColumns();
    // A unit's dialog rows: label and value.
    static Rows unitDialogRows(const QJsonObject& unit);

    QString propertyId() const { return _propertyId; }
    DetailPageScaffold* scaffold() const { return _scaffold; }
    DetailState* detail() const { return _detail; }
    QString title() const;
    bool isWide() const;
    // The property's files, read only; completes when the dialog closed.
    QCoro::Task<void> showPropertyFiles();
    // The unit's details dialog; completes when it closed.
    QCoro::Task<void> showUnitDialog(QJsonObject unit);

private:
    QCoro::Task<void> reload();
    QCoro::Task<void> goBack();
    void rebuild();
    QWidget* headerCard(const Property& p, bool wide);
    QWidget* unitsSection(const QList<QJsonObject>& units, bool wide);
    QWidget* unitCard(const QJsonObject& unit);
    bool holdsRoute() const;

    QString _propertyId;
    LandlordPropertiesController* _c;
    PropertyFilesApiService* _files;
    DetailState* _detail;
    FollowedDetail* _follow;
    DetailPageScaffold* _scaffold;
    QScrollArea* _scroll;
    LandlordUnitTableModel* _unitModel = nullptr;
};
