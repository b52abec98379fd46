/*
 * Fills the help desk's contacts and tickets from one request, with a contacts-only request as the
 * fallback, and sends new tickets. A successful submit runs the load again, so the ticket list
 * comes from the server and not from a local edit. State changes go through setters that signal
 * only when the value differs. Both coroutines hold a QPointer to the controller and check it
 * after a suspension, before they touch members again.
 */
#include "support/controllers/support_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_response.h"
#include "support/api/support_api_service.h"

#include <QJsonObject>
#include <QPointer>

namespace {
// A list when present (absent or null reads as empty); anything else fails.
QJsonArray listOrEmpty(const QJsonObject& data, const char* key)
{
    // Null and absent both give an empty list, so {"tickets": null} loads as no tickets;
    // {"tickets": "x"} throws, which loadSupportData catches and turns into its fallback.
    const QJsonValue v = data.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        throw AppException(QStringLiteral("Unexpected type for \"%1\" in the server's answer.").arg(QLatin1String(key)));
    return v.toArray();
}
} // namespace

// The support module registers this controller's sign-out clearer.
SupportController::SupportController() : _api(&Registry::instance().find<SupportApiService>()) {}

void SupportController::onInit() { fireAndForget(loadSupportData(), QStringLiteral("SupportController")); }

void SupportController::setLoading(bool v)
{
    // The value is stored before the signal, so a slot that reads isLoading() sees the new state;
    // the setters below keep this order.
    if (_isLoading != v) {
        _isLoading = v;
        Q_EMIT isLoadingChanged(v);
    }
}

void SupportController::setSubmitting(bool v)
{
    if (_isSubmitting != v) {
        _isSubmitting = v;
        Q_EMIT isSubmittingChanged(v);
    }
}

void SupportController::setContactsError(bool v)
{
    if (_hasContactsError != v) {
        _hasContactsError = v;
        Q_EMIT hasContactsErrorChanged(v);
    }
}

void SupportController::setContacts(const QJsonArray& v)
{
    // QJsonArray compares by content, so a reload that brings equal rows emits nothing.
    if (_contacts != v) {
        _contacts = v;
        Q_EMIT contactsChanged();
    }
}

void SupportController::setTickets(const QJsonArray& v)
{
    if (_tickets != v) {
        _tickets = v;
        Q_EMIT ticketsChanged();
    }
}

void SupportController::clear()
{
    setContacts({});
    setTickets({});
    setContactsError(false);
}

QCoro::Task<void> SupportController::loadSupportData()
{
    QPointer<SupportController> self(this);
    setLoading(true);
    bool primaryFailed = false;
    try {
        const ApiResponse<QJsonValue> reply = co_await _api->getSupportData();
        if (!self)
            co_return;
        QJsonObject data;
        if (reply.data) {
            if (!reply.data->isObject())
                throw AppException(QStringLiteral("Unexpected type for \"data\" in the server's answer."));
            data = reply.data->toObject();
        }
        // Both lists are read before either is stored: a tickets value of the wrong type throws
        // while the contacts are still unchanged.
        const QJsonArray contacts = listOrEmpty(data, "contacts");
        const QJsonArray tickets = listOrEmpty(data, "tickets");
        setContacts(contacts);
        setTickets(tickets);
        setContactsError(false);
    } catch (...) {
        // C++ allows no co_await inside a catch handler, so the flag carries the failure out to
        // the fallback below.
        primaryFailed = true;
    }
    if (!self)
        co_return;
    if (primaryFailed) {
        std::optional<QJsonArray> fallback;
        try {
            const ApiResponse<QJsonValue> reply = co_await _api->getSupportContacts();
            if (reply.data && reply.data->isArray())
                fallback = reply.data->toArray();
        } catch (...) {
            fallback.reset();
        }
        if (!self)
            co_return;
        // An empty array from the fallback is a success with no contacts; a throw or an answer
        // that is no array sets the error. The tickets keep what they held.
        setContacts(fallback.value_or(QJsonArray()));
        setContactsError(!fallback.has_value());
    }
    setLoading(false);
}

QCoro::Task<bool> SupportController::submitTicket(std::optional<QString> department, QString description,
                                                  QString priority, QString subject)
{
    if (_isSubmitting)
        co_return false;
    QPointer<SupportController> self(this);
    setSubmitting(true);
    std::optional<QString> successMessage;
    std::exception_ptr failure;
    try {
        const ApiResponse<QJsonValue> reply = co_await _api->createTicket(department, description, priority, subject);
        successMessage = reply.message && !reply.message->isEmpty()
                             ? *reply.message
                             : QStringLiteral("Support ticket created successfully. We will get back to you soon.");
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        co_await ErrorUtils::showError(failure, QStringLiteral("Failed to create support ticket."));
        if (self)
            setSubmitting(false);
        co_return false;
    }
    co_await SuccessUtils::showSuccess(*successMessage, QStringLiteral("Success"));
    // The ticket exists by now, so the result is true even when the controller is gone.
    if (!self)
        co_return true;
    // Submitting stays set through the reload, so another submitTicket meanwhile returns false at
    // once.
    co_await loadSupportData();
    if (self)
        setSubmitting(false);
    co_return true;
}
