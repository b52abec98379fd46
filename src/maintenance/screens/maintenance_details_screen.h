#pragma once

#include "maintenance/models/maintenance_records.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class MaintenanceController;
class PlainLabel;
class QScrollArea;
class QStackedWidget;

// The page of one maintenance request ("/agent/maintenance/:maintenanceId"):
// two columns of cards from 1025 px, one column of sections below. It shows
// the controller's selected request only while that is the route's request;
// an id that is not an integer sends nothing and reads as not found.
class MaintenanceDetailsScreen : public QWidget {
    Q_OBJECT
public:
    enum class Body { Loading, NotFound, Record };

    explicit MaintenanceDetailsScreen(QString maintenanceId, QWidget* parent = nullptr);

    Body body() const { return _body; }
    bool isDesktopLayout() const { return _desktop; }
    QString titleText() const;

    // The preview layer of one document: the image scaled to fit, or the file
    // icon, the notice and the link as plain text. A document without a
    // usable link shows "Unable to open attachment link." instead.
    static QCoro::Task<void> showDocumentPreview(QWidget* context, QJsonObject document);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    QWidget* buildDesktop(const Maintenance& m);
    QWidget* buildMobile(const Maintenance& m);

    MaintenanceController* _controller;
    QString _id;
    PlainLabel* _title;
    QStackedWidget* _stack;
    QWidget* _loading;
    QWidget* _notFound;
    QScrollArea* _scroll;
    Body _body = Body::Loading;
    bool _desktop = true;
    bool _built = false;
};
