#pragma once

#include "foundation/list/detail_state.h"
#include "maintenance/models/maintenance_records.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/widgets/actions_drawer.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class FollowedDetail;
class MaintenanceController;
class QScrollArea;
class QToolButton;
class SlideUpPanel;

// The page of one maintenance request ("/agent/maintenance/:maintenanceId")
// on the kit's detail frame: two columns of cards from 1025 px, one column of
// sections below. It shows the controller's selected request only while that
// is the route's request (a reload of it keeps it on show); an id that is not
// an integer sends nothing and reads as not found.
class MaintenanceDetailsScreen : public QWidget {
    Q_OBJECT
public:
    using Body = DetailPageScaffold::Body;

    explicit MaintenanceDetailsScreen(QString maintenanceId, QWidget* parent = nullptr);

    DetailPageScaffold* scaffold() const { return _scaffold; }
    Body body() const { return _scaffold->body(); }
    bool isDesktopLayout() const { return _desktop; }
    QString titleText() const;

    // The tiles of the actions drawer for a request; every tile is off while
    // `busy` (a change of the request runs). Statuses compare case-sensitively.
    static QList<ActionsDrawer::Tile> actionTiles(const Maintenance& m, bool busy);
    // The title bar's "More Actions" button (shown only with the route's request).
    QToolButton* moreActionsButton() const { return _scaffold->actionsButton(); }
    // Opens the actions drawer; a pressed tile runs its action once the drawer has gone.
    void openActionsDrawer();
    // A tile's action for the request the drawer showed.
    QCoro::Task<void> runAction(QString key, Maintenance m);

    // The preview layer of one document: the image scaled to fit, or the file
    // icon, the notice and the link as plain text. A document without a
    // usable link shows "Unable to open attachment link." instead.
    static QCoro::Task<void> showDocumentPreview(QWidget* context, QJsonObject document);

private:
    void rebuild();
    QCoro::Task<void> runDrawer();
    QCoro::Task<void> markResolved(Maintenance m);
    QWidget* buildDesktop(const Maintenance& m);
    QWidget* buildMobile(const Maintenance& m);

    MaintenanceController* _controller;
    QString _id;
    DetailState* _detail;
    FollowedDetail* _follow;
    DetailPageScaffold* _scaffold;
    QScrollArea* _scroll;
    QPointer<SlideUpPanel> _drawer;
    bool _desktop = true;
};
