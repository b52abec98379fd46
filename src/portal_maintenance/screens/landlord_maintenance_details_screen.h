#pragma once

#include "foundation/list/detail_state.h"
#include "maintenance/models/maintenance_records.h"
#include "ui/list/detail_page_scaffold.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class FollowedDetail;
class LandlordMaintenanceController;
class QScrollArea;

// One landlord maintenance request ("/landlord/maintenance/:maintenanceId"),
// read-only: the header with its chips, "Basic Information", "Status
// Information", "Cost Information", "Attachments" (thumbnails and previews)
// and, when they hold text, "Description" and "Notes". Edit and Delete act on
// the request only while it is the route's. Back reloads the list first.
class LandlordMaintenanceDetailsScreen : public QWidget {
    Q_OBJECT
public:
    explicit LandlordMaintenanceDetailsScreen(QString maintenanceId, QWidget* parent = nullptr);

    using Body = DetailPageScaffold::Body;
    DetailPageScaffold* scaffold() const { return _scaffold; }
    Body body() const { return _scaffold->body(); }
    QString titleText() const;

    // Desktop from 1025, compact under 375, regular between.
    enum class SizeClass { Compact, Regular, Desktop };
    static SizeClass sizeClassFor(int windowWidth);
    // The sizes of one width class.
    struct Sizes {
        qreal title, property, cardTitle, body, meta, label, value, chip;
        int thumbnail;
        bool sideBySide;
    };
    static Sizes sizesFor(int windowWidth);

    QCoro::Task<void> goBack();
    QCoro::Task<void> confirmDelete();
    QCoro::Task<void> openEdit();

private:
    void followSize();
    void rebuild();
    QWidget* build(const Maintenance& m);

    LandlordMaintenanceController* _controller;
    QString _id;
    DetailState* _detail;
    FollowedDetail* _follow;
    DetailPageScaffold* _scaffold;
    QScrollArea* _scroll;
    bool _leaving = false;
    // The class the content was last built for (none yet: the first check builds).
    std::optional<SizeClass> _size;
};
