#pragma once

#include "foundation/controller/change_operation.h"
#include "foundation/controller/register_controller.h"
#include "foundation/list/paged_list.h"
#include "landlords/models/landlord.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class AgentLandlordApiService;

// The register's query: the search text and the status filter.
struct LandlordQuery {
    QString search;
    std::optional<QString> status;
    bool operator==(const LandlordQuery&) const = default;
};
using LandlordList = PagedList<LandlordListItem, LandlordQuery>;

// One choice of a landlord form's drop-down.
struct LandlordOption : ChoiceOption {};

// The landlord register and the landlord open on its details page, with one
// busy flag per change. Every outcome is reported here, through the shared
// dialogs; the pages only call and observe.
//
// The register is one PagedList (five a page): an older answer is dropped,
// and a search, filter or page asked for while a load runs is sent by one
// fresh load after it. A failed or refused load keeps the rows it had. The
// details page shows a landlord only while its id is the route's id.
class LandlordController : public RegisterController {
    Q_OBJECT
    Q_PROPERTY(bool isSavingPaymentDetails READ isSavingPaymentDetails NOTIFY busyChanged)
    Q_PROPERTY(bool isDeletingPaymentDetails READ isDeletingPaymentDetails NOTIFY busyChanged)
public:
    LandlordController();
    ~LandlordController() override;

    // The registered controller; registers it (and its service on the
    // build's base URL) only when none is registered.
    static LandlordController& registered();

    // Start-up: the first list load, not awaited.
    void onInit() override;

    // --- list ---
    LandlordList* list() const { return _list; }
    // The rows shown (the last load's, a search's included).
    const QList<LandlordListItem>& filteredLandlords() const { return _list->rows(); }
    // The rows of the last load that was not a search.
    const QList<LandlordListItem>& landlords() const { return _landlords; }
    // The page shown again with the query in force (after a change, and the details page's back).
    QCoro::Task<void> refreshLandlords();

    static const QList<LandlordOption>& statusOptions();
    static const QList<LandlordOption>& contactModeOptions();

    // --- details ---
    // The landlord of the details page, only while its id is the route's id.
    std::optional<Landlord> selectedLandlord() const;
    const QList<QVariantMap>& paymentDetails() const { return _paymentDetails; }
    // A load for another id first drops the landlord held; an id that is
    // not an integer sends nothing and reads as not found.
    QCoro::Task<void> fetchLandlordDetails(QString id);
    // Silent: a failure keeps the list as it was.
    QCoro::Task<void> fetchLandlordPaymentDetails(QString landlordId);

    // --- changes (false at once while the same change runs) ---
    bool isSavingPaymentDetails() const { return _isSavingPaymentDetails; }
    bool isDeletingPaymentDetails() const { return _isDeletingPaymentDetails; }
    QCoro::Task<bool> createLandlord(QJsonObject body);
    QCoro::Task<bool> updateLandlord(QString id, QJsonObject body);
    QCoro::Task<bool> archiveLandlord(QString id);
    QCoro::Task<bool> saveLandlordPaymentDetails(QString landlordId, QJsonObject body,
                                                 std::optional<QString> recordId = std::nullopt);
    QCoro::Task<bool> deleteLandlordPaymentDetails(QString landlordId, QString recordId);

    // Sign-out: the register belongs to the user who was signed in.
    void clear();

Q_SIGNALS:
    void paymentDetailsChanged();

private:
    // A change on its own busy flag, with the failure, refusal and success texts of `action`.
    ChangeOperation change(bool* flag, const QString& action, const QString& refused, const QString& succeeded);
    void setPaymentDetails(QList<QVariantMap> details);

    AgentLandlordApiService* _api;
    LandlordList* _list;
    QList<LandlordListItem> _landlords;
    std::optional<Landlord> _selected;
    QList<QVariantMap> _paymentDetails;
    bool _isSavingPaymentDetails = false;
    bool _isDeletingPaymentDetails = false;
};
