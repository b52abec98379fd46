#pragma once

#include "staff/models/staff.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class DetailPageScaffold;
class QVBoxLayout;
class StaffController;

// One member's page ("/agent/staff/:staffId") on the detail frame: loading,
// "Staff member not found" (a failed load too, which the controller reports),
// or the profile card and the two information cards, with Delete in the
// frame's actions. It shows and acts on the controller's member only while its
// id is the route's id; an id that is not a whole number sends nothing and
// reads as not found.
class StaffDetailsScreen : public QWidget {
    Q_OBJECT
public:
    explicit StaffDetailsScreen(QString staffId, QWidget* parent = nullptr);

    DetailPageScaffold* scaffold() const { return _page; }
    QCoro::Task<void> back();
    QCoro::Task<void> archive();
    QCoro::Task<void> editProfile();

private:
    void sync();
    QWidget* buildContent(const Staff& staff);

    StaffController* _c;
    QString _staffId;
    DetailPageScaffold* _page;
    QVBoxLayout* _contentLayout;
    QWidget* _content = nullptr;
    bool _wide = true;
};
