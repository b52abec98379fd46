// The allocation half of PropertyController: gathering the pick-lists,
// opening the allocate / relocate dialog, sending it and fetching again.
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
#include "foundation/log.h"
#include "foundation/router/router_delegate.h"
#include "lookups/api/lookups_api_service.h"
#include "properties/api/property_api_service.h"
#include "properties/controllers/property_controller.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "services/tenants/tenant_controller.h"

#include <QJsonArray>
#include <QPointer>

namespace {

// One opener for the whole process, created on first use. It is empty until
// setAllocationDialogOpener runs, so showAllocationDialog tests it before calling.
PropertyController::AllocationDialogOpener& allocationOpener()
{
    static PropertyController::AllocationDialogOpener opener;
    return opener;
}

// An integer, or a text holding one.
std::optional<qint64> allocationUnitId(const QJsonValue& v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        // JSON numbers arrive as doubles; the round trip through qint64 accepts 7.0 as 7 and
        // rejects 7.5.
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return static_cast<qint64>(d);
        return std::nullopt;
    }
    if (v.isString())
        return ApiPath::strictInteger(v.toString().trimmed());
    return std::nullopt;
}

} // namespace

void PropertyController::setAllocationDialogOpener(AllocationDialogOpener opener)
{
    allocationOpener() = std::move(opener);
}

// Gathers unit ids from two row shapes, a "unit_id" on the row itself and the "id" of each entry
// in its "units" list, in first-seen order without repeats. A row with unit_id 7 and units 7 and
// "8" gives 7, 8.
QList<qint64> PropertyController::currentUnitIdsOf(const QJsonValue& rows)
{
    QList<qint64> ids;
    auto add = [&ids](const QJsonValue& v) {
        if (const auto id = allocationUnitId(v); id && !ids.contains(*id))
            ids.append(*id);
    };
    // toArray and toObject turn a value of another type into an empty one, so malformed rows add
    // nothing and need no checks of their own.
    for (const QJsonValue& row : rows.toArray()) {
        const QJsonObject property = row.toObject();
        add(property.value(QStringLiteral("unit_id")));
        for (const QJsonValue& unit : property.value(QStringLiteral("units")).toArray())
            add(unit.toObject().value(QStringLiteral("id")));
    }
    return ids;
}

QCoro::Task<void> PropertyController::showAllocateUnitDialog(QString propertyId, QString propertyName, QJsonObject unitData)
{
    AllocationDialogInput input;
    // Setting propertyId and leaving tenantId unset is what marks the flow as unit first;
    // showAllocationDialog branches on tenantId alone.
    input.propertyId = propertyId;
    input.propertyName = propertyName;
    input.unitData = unitData;
    co_await showAllocationDialog(std::move(input));
}

QCoro::Task<void> PropertyController::showAllocateTenantDialog(QString tenantId, QString tenantName, bool isRelocation,
                                                               std::optional<QString> fromUnitId,
                                                               std::optional<QString> fromUnitLabel)
{
    AllocationDialogInput input;
    input.tenantId = tenantId;
    input.tenantName = tenantName;
    input.isRelocation = isRelocation;
    input.fromUnitId = fromUnitId;
    input.fromUnitLabel = fromUnitLabel;
    co_await showAllocationDialog(std::move(input));
}

// Gathers the pick-lists for the starting side, opens the dialog, and after a save fetches again
// what the allocation touched. The controller can be destroyed during any await, so self is tested
// before members are used again.
QCoro::Task<void> PropertyController::showAllocationDialog(AllocationDialogInput input)
{
    QPointer<PropertyController> self(this);
    holdLoading(+1);
    // Records whether the loading hold is still owed, so that it is given back once whether the
    // failure comes before or after the dialog opens.
    bool held = true;
    // Kept for later because C++ does not allow co_await inside a catch handler, and the error
    // dialog has to be awaited.
    std::exception_ptr failure;
    try {
        auto& tenants = Registry::instance().find<AgentTenantApiService>();
        LookupsApiService& lookups = LookupsApiService::registered();
        if (!input.tenantId) {
            input.tenantOptions = co_await lookups.tenants();
        } else {
            input.propertyOptions = co_await lookups.propertiesWithVacantUnits();
            if (self && input.isRelocation) {
                const QJsonObject holding = co_await tenants.getTenantPropertiesAndUnits(*input.tenantId);
                const QJsonValue rows = holding.value(QStringLiteral("data"));
                // If "data" is not an array, currentUnitIds stays unset, which differs from an
                // empty list: the units are unknown, not none.
                if (rows.isArray())
                    input.currentUnitIds = currentUnitIdsOf(rows);
            }
        }
        if (!self)
            co_return;
        // The banks of the payment sides; their accounts load when a bank is chosen.
        std::exception_ptr banksFailure;
        // Has its own try so that a bank failure does not end the flow: the dialog still opens,
        // with an empty bank list.
        try {
            input.banks = co_await lookups.banks();
        } catch (...) {
            banksFailure = std::current_exception();
        }
        if (!self)
            co_return;
        if (banksFailure && !isRequestAborted(banksFailure)) {
            logLine(QStringLiteral("Error loading banks: ") + describeFailure(banksFailure));
            fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Failed to load banks: ") +
                                                        ErrorUtils::getErrorMessage(banksFailure, QStringLiteral("Failed to load banks."))),
                          QStringLiteral("properties"));
        }
        // Released before the dialog opens, so this flow no longer marks the page as loading while
        // the user fills in the form.
        holdLoading(-1);
        held = false;
        // Both ids are copied out first because input is moved into the opener and they are needed
        // after the save.
        const std::optional<QString> propertyId = input.propertyId;
        const std::optional<QString> tenantId = input.tenantId;
        bool saved = false;
        if (allocationOpener())
            saved = co_await allocationOpener()(std::move(input));
        if (!self)
            co_return;
        if (saved) {
            // Set when the flow began from a unit; a tenant-first flow skips this and refreshes
            // the tenant side below.
            if (propertyId)
                co_await fetchPropertyDetails(*propertyId);
            // self is tested again because the details fetch above may have suspended. The tenant
            // list and details are refreshed without waiting, and the details only while the
            // current location contains "tenants/".
            if (self && tenantId && Registry::instance().isRegistered<TenantController>()) {
                auto& tenantController = Registry::instance().find<TenantController>();
                fireAndForget(tenantController.list()->refresh(), QStringLiteral("properties"));
                const RouterDelegate* router = RouterDelegate::root();
                if (router && router->currentLocation().contains(QStringLiteral("tenants/")))
                    fireAndForget(tenantController.fetchTenantDetails(*tenantId), QStringLiteral("properties"));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // True only when an exception arrived before the release above, that is, while the pick-lists
    // were being gathered.
    if (held)
        holdLoading(-1);
    if (failure && !isRequestAborted(failure)) {
        logLine(QStringLiteral("Error in allocation flow: ") + describeFailure(failure));
        co_await DialogBridge::showErrorDialog(QStringLiteral("Failed to initiate action: ") + describeFailure(failure));
    }
}

// Shared body of allocateUnit and relocateUnit: the flag picks the endpoint and the texts, and
// ChangeOperation does the sending and reporting. The answer is whatever run reports.
QCoro::Task<bool> PropertyController::sendAllocation(QString tenantId, QJsonObject body, bool relocation)
{
    QPointer<PropertyController> self(this);
    ChangeOperation op(this, QStringLiteral("properties"));
    AgentTenantApiService* api = &Registry::instance().find<AgentTenantApiService>();
    const QString refusedTitle = relocation ? QStringLiteral("Relocation Failed") : QStringLiteral("Allocation Failed");
    // Captures copies and the service pointer, not the controller. A coroutine lambda reads its
    // captures from the lambda object, so the object stored in op has to outlast the request.
    op.request = [api, tenantId, body, relocation, refusedTitle]() -> QCoro::Task<ChangeReply> {
        ApiResponse<QJsonObject> answer;
        if (relocation)
            answer = co_await api->relocateTenant(tenantId, body);
        else
            answer = co_await api->allocateUnit(tenantId, body);
        ChangeReply reply = ChangeReply::of(answer);
        if (answer.data) {
            // An answer with data may carry a warning as well. A missing or null one leaves
            // reply.warning as it was; a value that is not text is rendered through QVariant.
            const QJsonValue warning = answer.data->value(QStringLiteral("warning_message"));
            if (!warning.isUndefined() && !warning.isNull())
                reply.warning = warning.isString() ? warning.toString() : warning.toVariant().toString();
        }
        if (!reply.accepted)
            reply.title = refusedTitle;
        co_return reply;
    };
    op.failurePrefix = relocation ? QStringLiteral("An unexpected error occurred during relocation: ")
                                  : QStringLiteral("An unexpected error occurred: ");
    op.rawFailureText = true;
    op.refusedText = relocation ? QStringLiteral("Unable to relocate tenant.") : QStringLiteral("Unable to allocate unit.");
    op.successText = relocation ? QStringLiteral("Tenant moved to new room successfully")
                                : QStringLiteral("Unit allocated successfully");
    op.successTitle = relocation ? QStringLiteral("Relocation Success") : QStringLiteral("Success");
    op.awaitFailureDialog = true;
    op.thenSuccess();
    holdLoading(+1);
    const bool ok = co_await op.run();
    // The controller may be gone once run returns, and its loading count with it.
    if (self)
        holdLoading(-1);
    co_return ok;
}

QCoro::Task<bool> PropertyController::allocateUnit(QString tenantId, QJsonObject body)
{
    co_return co_await sendAllocation(std::move(tenantId), std::move(body), false);
}

QCoro::Task<bool> PropertyController::relocateUnit(QString tenantId, QJsonObject body)
{
    co_return co_await sendAllocation(std::move(tenantId), std::move(body), true);
}

// A failure gives an empty list, which the caller cannot tell from a search without matches; the
// log is the only trace, and aborted requests are left out of it.
QCoro::Task<QList<QJsonObject>> PropertyController::fetchTenantsForDropdown(std::optional<QString> search)
{
    try {
        co_return co_await LookupsApiService::registered().tenants(search);
    } catch (...) {
        const auto failure = std::current_exception();
        if (!isRequestAborted(failure))
            logLine(QStringLiteral("Error fetching tenants for dropdown: ") + describeFailure(failure));
    }
    co_return QList<QJsonObject>{};
}
