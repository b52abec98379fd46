/*
 * Loads the payment channels through the portal service and deletes one on request, with dialogs
 * telling the user how the deletion went. The constructor hands the list a fetch callback, which a
 * refresh uses to get the rows. A successful deletion ends in another load instead of a local
 * removal, so the list shows what the service returns.
 */
#include "agent_portal/controllers/payment_channels_controller.h"

#include "services/agent_portal/agent_portal_api_service.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/json_readers.h"
#include "foundation/log.h"

#include <QPointer>

PaymentChannelsController::PaymentChannelsController(QObject* parent)
    : QObject(parent), _portal(std::make_unique<AgentPortalApiService>())
{
    // Read through the holder at each load: tests point the controller at their own server.
    std::unique_ptr<AgentPortalApiService>* portal = &_portal;
    PaymentChannelList::Fetch fetch = [portal](SearchOnlyQuery, int, int) -> QCoro::Task<FetchedPage<QJsonObject>> {
        FetchedPage<QJsonObject> page;
        std::exception_ptr failure;
        try {
            page.rows = co_await (*portal)->listPaymentChannels();
        } catch (...) {
            failure = std::current_exception();
        }
        // A failure is an empty list, told to the log only (without the service's address).
        if (failure)
            logLine(QStringLiteral("Failed to load payment channels: ")
                    + stripUrls(ApiResponseHandler::extractErrorMessage(failure, QStringLiteral("unknown error"))));
        // Three channels give {1, 3, 1}; after a failure the rows are empty and the middle value
        // is 0.
        page.totals = PageTotals{1, int(page.rows.size()), 1};
        co_return page;
    };
    PaymentChannelList::Options options;
    options.tag = QStringLiteral("PaymentChannels");
    options.texts.showError = false;
    _list = new PaymentChannelList(options, fetch, this);
}

PaymentChannelsController::~PaymentChannelsController() = default;

void PaymentChannelsController::setBaseUrlForTesting(const QString& baseUrl)
{
    // References taken from portal() before this call become invalid, because the old service is
    // destroyed here.
    _portal = std::make_unique<AgentPortalApiService>(HttpHelper(baseUrl));
}

QCoro::Task<void> PaymentChannelsController::deleteChannel(QJsonObject channel)
{
    QPointer<PaymentChannelsController> self(this);
    const std::optional<bool> answer = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Delete"), QStringLiteral("Delete this payment channel?"), QStringLiteral("Confirm"),
        QStringLiteral("Cancel"));
    // An empty optional is unequal to true as well, so only an explicit yes deletes.
    if (!self || answer != true)
        co_return;
    DialogBridge::loadingDialog(QStringLiteral("Deleting..."));
    bool deleted = false;
    std::exception_ptr failure;
    try {
        deleted = co_await _portal->deletePaymentChannel(json::str(channel.value(QStringLiteral("id"))));
    } catch (...) {
        // A catch block cannot co_await, so the exception is kept for the steps below.
        failure = std::current_exception();
    }
    // Comes before the check on self, so the loading dialog goes even if the controller died
    // during the request.
    DialogBridge::hideLoadingDialog();
    if (!self)
        co_return;
    if (deleted) {
        // Not awaited, so the reload does not wait for the user to close the message.
        fireAndForget(DialogBridge::showSuccessDialog(QStringLiteral("Deleted"), QStringLiteral("Success")),
                      QStringLiteral("PaymentChannels"));
        co_await loadChannels();
        co_return;
    }
    // A false result without an exception logs nothing but still shows the error dialog.
    if (failure)
        logLine(QStringLiteral("Error deleting channel: ")
                + stripUrls(ApiResponseHandler::extractErrorMessage(failure, QStringLiteral("unknown error"))));
    co_await DialogBridge::showErrorDialog(QStringLiteral("Delete failed"), QStringLiteral("Error"));
}
