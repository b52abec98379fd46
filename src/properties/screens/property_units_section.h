#pragma once

#include "properties/models/property.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

class ColumnModelBase;
class PropertyController;

// The units of the property page: a table (wide) or cards (narrow), each
// unit's status badge and its menu. Rebuilt by the page from the held property.
class PropertyUnitsSection : public QWidget {
    Q_OBJECT
public:
    PropertyUnitsSection(PropertyController* controller, Property property, QString routeId, bool wide,
                         QWidget* parent = nullptr);

    // The table's model (wide with units), else null.
    ColumnModelBase* model() const { return _model; }
    // Runs a menu entry of `unit` ("view", "files", "edit", "allocate", "delete").
    void runAction(const QJsonObject& unit, const QString& key);

private:
    QWidget* buildTable(const QList<QJsonObject>& units);
    QWidget* buildCard(const QJsonObject& unit);
    QWidget* emptyPanel();

    PropertyController* _c;
    Property _property;
    QString _routeId;
    ColumnModelBase* _model = nullptr;
};
