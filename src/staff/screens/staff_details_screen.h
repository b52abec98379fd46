#pragma once

#include "staff/models/staff.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class QStackedWidget;
class QVBoxLayout;
class StaffController;

// One member's page ("/agent/staff/:staffId"): spinner, "Staff member not
// found", or the profile card and the two information cards. It shows and
// acts on the controller's member only while its id is the route's id; an id
// that is not a whole number sends nothing and reads as not found.
class StaffDetailsScreen : public QWidget {
    Q_OBJECT
public:
    explicit StaffDetailsScreen(QString staffId, QWidget* parent = nullptr);

    QStackedWidget* states() const { return _states; }
    QCoro::Task<void> back();
    QCoro::Task<void> archive();
    QCoro::Task<void> editProfile();

private:
    void sync();
    QWidget* buildContent(const Staff& staff);

    StaffController* _c;
    QString _staffId;
    QStackedWidget* _states;
    QWidget* _content = nullptr;
    bool _wide = true;
};
