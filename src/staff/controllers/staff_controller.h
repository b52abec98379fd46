#pragma once

#include "foundation/controller/register_controller.h"
#include "foundation/list/paged_list.h"
#include "staff/models/staff.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class AgentStaffApiService;

// The staff list's query: the search text, the status and the chosen role's name (sent as "role_id").
struct StaffQuery {
    QString search;
    std::optional<QString> status;
    std::optional<QString> role;
    bool operator==(const StaffQuery&) const = default;
};
using StaffList = PagedList<StaffListItem, StaffQuery>;

// One choice of the status pick-lists.
struct StaffOption : ChoiceOption {};

// The agency's staff administration: the paged, filtered, searchable list,
// the roles, the member of the details page and the changes, each change with
// its own busy flag. Every outcome is reported here through the shared
// dialogs; pages only call and observe.
//
// The list is one PagedList (five a page): an older answer is dropped, and a
// search, filter, page or refresh asked for while a load runs is sent by one
// load after it, so isLoading stays set until the latest load ends. A failed
// or refused load keeps the rows. The details page shows a member only while
// its id is the route's id.
class StaffController : public RegisterController {
    Q_OBJECT
    Q_PROPERTY(bool isLoadingRoles READ isLoadingRoles NOTIFY rolesChanged)
    Q_PROPERTY(bool isSendingInvite READ isSendingInvite NOTIFY busyChanged)
public:
    StaffController();
    ~StaffController() override;

    // The registered controller; registers it (and its service on the
    // build's base URL) only when none is registered.
    static StaffController& registered();

    // Start-up: the first list load and the roles, not awaited.
    void onInit() override;

    // --- list ---
    StaffList* list() const { return _list; }
    const QList<StaffListItem>& staffList() const { return _list->rows(); }
    static const QList<StaffOption>& statusOptions();
    // The page shown again with the query in force (after a change, and the details page's back).
    QCoro::Task<void> refreshStaff();

    // --- roles ---
    const QJsonArray& roles() const { return _roles; }
    bool isLoadingRoles() const { return _isLoadingRoles; }
    QCoro::Task<void> fetchRoles();
    // A role object's name: "name", else "role_name", else "".
    static QString roleName(const QJsonObject& role);
    // The name of the role with this id text, or none.
    std::optional<QString> roleNameOf(const QString& roleId) const;

    // --- details ---
    // The member of the details page, only while its id is the route's id.
    std::optional<Staff> selectedStaff() const;
    // A load for another id first drops the member held; an id that is not a
    // whole number sends nothing and reads as not found.
    QCoro::Task<void> fetchStaffDetails(QString id);

    // --- changes (false at once while the same change runs) ---
    bool isArchiving() const override { return _isArchiving || _isConfirmingArchive; }
    bool isSendingInvite() const { return _isSendingInvite; }
    // True only once the success dialog has been closed.
    QCoro::Task<bool> createStaff(QJsonObject data);
    QCoro::Task<bool> updateStaff(QString id, QJsonObject data);
    // Asks first; false when not confirmed or failed.
    QCoro::Task<bool> archiveStaff(QString id, QString name);
    QCoro::Task<bool> sendInvite(QString id);

    // Sign-out: the list, roles, member, filters and term belong to the user.
    void clear();

Q_SIGNALS:
    void rolesChanged();

private:
    void setFlag(bool& flag, bool value);

    AgentStaffApiService* _api;
    StaffList* _list;
    QJsonArray _roles;
    bool _isLoadingRoles = false;
    std::optional<Staff> _selected;
    bool _isConfirmingArchive = false;
    bool _isSendingInvite = false;
};
