#pragma once

#include "foundation/list/detail_state.h"
#include "foundation/registry.h"

#include <QObject>
#include <QString>

class PagedListBase;

// One choice of a fixed pick-list: the value sent and the label shown.
struct ChoiceOption {
    QString value;
    QString label;
};

// The part every register's controller shares (landlords, staff): the busy
// flag of its list, the state of the record on its details page (integer ids
// only) with its loading flag, and the busy flags of creating, updating and
// archiving a record (the ChangeOperation guards of those changes), all
// announced by busyChanged. The controller declares its PagedList, hands it
// to follow() once, and adds its own changes.
class RegisterController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY detailsChanged)
    Q_PROPERTY(bool isCreating READ isCreating NOTIFY busyChanged)
    Q_PROPERTY(bool isUpdating READ isUpdating NOTIFY busyChanged)
    Q_PROPERTY(bool isArchiving READ isArchiving NOTIFY busyChanged)
public:
    // A list load (replacing or appending) runs.
    bool isLoading() const;
    bool isLoadingDetails() const;
    DetailState* detailState() const { return _details; }
    bool isCreating() const { return _isCreating; }
    bool isUpdating() const { return _isUpdating; }
    // An archive runs (or, for a controller that asks first, is being asked for).
    virtual bool isArchiving() const { return _isArchiving; }

Q_SIGNALS:
    void isLoadingChanged();
    void detailsChanged();
    // A change's busy flag changed.
    void busyChanged();

protected:
    RegisterController();
    void follow(PagedListBase* list);
    // Sign-out: the list back to nothing and no record of a route.
    void clearRegister();

    bool _isCreating = false;
    bool _isUpdating = false;
    bool _isArchiving = false;

private:
    PagedListBase* _list = nullptr;
    DetailState* _details;
};
