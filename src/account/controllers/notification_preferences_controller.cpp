/*
 * Loads, holds and saves the notification switches of each delivery channel. The channel maps
 * start from defaults and are replaced by server answers merged with the user type's options.
 * Parallel loads share one counter, and the last to finish ends the loading state and wakes
 * whoever waits for loadFinished. A toggle only queues a change; one drain per channel sends the
 * queue in order, and the shown value moves when the server has answered.
 */
#include "account/controllers/notification_preferences_controller.h"
#include "foundation/signal_wait.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/i18n/translations.h"
#include "realtime/api/notification_api_service.h"

#include <QPointer>

namespace {
QString withoutExceptionPrefix(QString text)
{
    // The prefix is 11 characters long, so "Exception: No network" becomes "No network". It is
    // removed once, and other text passes unchanged.
    if (text.startsWith(QLatin1String("Exception: ")))
        text.remove(0, 11);
    return text;
}

// Identifies one switch, for example "push:settlements". The channel names hold no colon, so two
// different pairs cannot share a key.
QString busyKey(const QString& channel, const QString& category) { return channel + QLatin1Char(':') + category; }

void showNotice(QCoro::Task<void>&& task) { fireAndForget(std::move(task), QStringLiteral("NotificationPreferences")); }
} // namespace

QList<NotificationPreferencesController::Option>
NotificationPreferencesController::optionsForUserType(const std::optional<QString>& userType)
{
    // Derives the translation keys from the category: "settlements" gives "settlements_title" and
    // "settlements_subtitle". A second argument replaces only the subtitle key, for a category
    // whose description differs by user type.
    auto opt = [](const char* key, const char* subtitle = nullptr) {
        const QString k = QLatin1String(key);
        return Option{k, k + QStringLiteral("_title"),
                      subtitle ? QLatin1String(subtitle) : k + QStringLiteral("_subtitle")};
    };
    if (userType == QLatin1String("agent_staff"))
        return {opt("tenant_management"),   opt("landlord_management"),  opt("landlord_settlements"),
                opt("property_updates"),    opt("maintenance_requests"), opt("tenant_payments"),
                opt("billing_and_invoices"), opt("tenant_support"),      opt("system_and_broadcasts")};
    if (userType == QLatin1String("landlord"))
        return {opt("account_updates"), opt("settlements"), opt("maintenance_updates"),
                opt("property_updates", "property_updates_landlord_subtitle"), opt("support_messages")};
    if (userType == QLatin1String("tenant"))
        return {opt("account_updates", "account_updates_tenant_subtitle"), opt("billing_reminders"),
                opt("payment_confirmations"), opt("maintenance_updates", "maintenance_updates_tenant_subtitle"),
                opt("deposit_updates"), opt("support_messages", "support_messages_tenant_subtitle")};
    // An empty optional equals none of the strings above, so a missing type ends here like an
    // unknown one, with no options and therefore empty channel maps.
    return {};
}

const QStringList& NotificationPreferencesController::channels()
{
    static const QStringList list = {QStringLiteral("push"), QStringLiteral("email"), QStringLiteral("sms")};
    return list;
}

QString NotificationPreferencesController::channelNameKey(const QString& channel) { return channel + QStringLiteral("_notifications"); }
QString NotificationPreferencesController::channelHintKey(const QString& channel) { return channel + QStringLiteral("_channel_hint"); }
QString NotificationPreferencesController::channelShortKey(const QString& channel) { return channel + QStringLiteral("_short"); }

NotificationPreferencesController::NotificationPreferencesController(NotificationApiService* api,
                                                                     std::optional<QString> userType, QObject* parent)
    : QObject(parent), _api(api), _options(optionsForUserType(userType))
{
    // Gives each channel a complete map before the first load, with every option on.
    for (const QString& channel : channels())
        _preferences.insert(channel, mergeWithDefaults({}));
}

QMap<QString, bool> NotificationPreferencesController::mergeWithDefaults(const QMap<QString, bool>& server) const
{
    QMap<QString, bool> out;
    // Walks the options, not the answer: a category the server omits counts as on, and one outside
    // this user type is dropped. For a landlord, {settlements: false, other: true} gives
    // settlements off, the other four options on, and no "other".
    for (const Option& o : _options)
        out.insert(o.key, server.value(o.key, true));
    return out;
}

bool NotificationPreferencesController::value(const QString& channel, const QString& category) const
{
    // Reads the stored map only, so a switch with a queued change still reports its old value
    // while isSaving is true.
    return _preferences.value(channel).value(category, true);
}

bool NotificationPreferencesController::isSaving(const QString& channel, const QString& category) const
{
    return _savingKeys.contains(busyKey(channel, category));
}

QString NotificationPreferencesController::labelForCategory(const QString& key) const
{
    for (const Option& o : _options)
        if (o.key == key)
            return trKey(o.titleKey);
    return key;
}

QCoro::Task<void> NotificationPreferencesController::loadChannel(QString channel)
{
    QPointer<NotificationPreferencesController> self(this);
    // co_await is not allowed inside a catch block, and the controller may be gone after the
    // await. The exception is therefore kept and handled once self has been checked.
    std::exception_ptr failure;
    QMap<QString, bool> answer;
    try {
        answer = co_await _api->getNotificationPreferences(channel);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The defaults fill the display only; membership in _failed is what keeps togglePreference
        // from saving them.
        _failed.insert(channel);
        _preferences.insert(channel, mergeWithDefaults({}));
        _loadErrors << withoutExceptionPrefix(ApiResponseHandler::extractErrorMessage(failure, QString()));
    } else {
        _failed.remove(channel);
        _preferences.insert(channel, mergeWithDefaults(answer));
    }
    // With three loads the counter goes 3, 2, 1, 0, and only the load that reaches 0 goes on to
    // the shared ending below.
    if (--_loadsRunning > 0)
        co_return;
    _loading = false;
    // Only the first message is shown, so an outage that fails all three channels opens one dialog
    // instead of three.
    if (!_loadErrors.isEmpty())
        showNotice(DialogBridge::showErrorDialog(_loadErrors.first(), trKey(QStringLiteral("notifications"))));
    _loadErrors.clear();
    Q_EMIT changed();
    Q_EMIT loadFinished();
}

QCoro::Task<void> NotificationPreferencesController::loadPreferences()
{
    QPointer<NotificationPreferencesController> self(this);
    _loading = true;
    Q_EMIT changed();
    // The full count is added before any load starts. A task runs at once up to its first
    // suspension, so counting one by one would let a load that finishes immediately reach 0 and
    // announce the end too early.
    _loadsRunning += static_cast<int>(channels().size());
    for (const QString& channel : channels())
        fireAndForget(loadChannel(channel), QStringLiteral("NotificationPreferences"));
    // If every load has already finished, loadFinished has been emitted and waiting for it now
    // would not end.
    if (self && _loadsRunning > 0) {
        auto wait = nextSignal(this, &NotificationPreferencesController::loadFinished);
        co_await wait;
    }
}

QCoro::Task<void> NotificationPreferencesController::retryChannel(QString channel)
{
    // A retry needs a failed channel and no load in progress, so the counter it raises goes from 0
    // to 1 and its own load ends the loading state.
    if (!_failed.contains(channel) || _loadsRunning > 0)
        co_return;
    QPointer<NotificationPreferencesController> self(this);
    _loading = true;
    Q_EMIT changed();
    ++_loadsRunning;
    fireAndForget(loadChannel(channel), QStringLiteral("NotificationPreferences"));
    if (self && _loadsRunning > 0) {
        auto wait = nextSignal(this, &NotificationPreferencesController::loadFinished);
        co_await wait;
    }
}

void NotificationPreferencesController::togglePreference(const QString& category, const QString& channel, bool value)
{
    // A channel whose stored values are unknown must not be overwritten with guesses.
    if (_loading || _failed.contains(channel) || !channels().contains(channel))
        return;
    const QString key = busyKey(channel, category);
    // The key stays until the answer arrives, so a switch has at most one change in the queue.
    if (_savingKeys.contains(key))
        return;
    _savingKeys.insert(key);
    _queue[channel].append({category, value});
    Q_EMIT changed();
    // A running drain finds the appended change on its next pass. A second one would send
    // overlapping requests for the same channel.
    if (!_draining.contains(channel))
        fireAndForget(drain(channel), QStringLiteral("NotificationPreferences"));
}

QCoro::Task<void> NotificationPreferencesController::drain(QString channel)
{
    QPointer<NotificationPreferencesController> self(this);
    _draining.insert(channel);
    // The queue is read anew on each pass because toggles can append to it during the await.
    while (!_queue.value(channel).isEmpty()) {
        const Change change = _queue.value(channel).first();
        // The latest map: what the server confirmed plus every change still waiting.
        QMap<QString, bool> request = _preferences.value(channel);
        // With A and B confirmed on and both queued to go off, the first request already carries
        // both as off. If it fails, A leaves the queue, and the next request sends A as on again
        // and B as off.
        for (const Change& c : _queue.value(channel))
            request.insert(c.category, c.value);
        std::exception_ptr failure;
        QMap<QString, bool> answer;
        try {
            answer = co_await _api->updateNotificationPreferences(request, channel);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // Removed only after the answer, whether good or bad, so that the switch counts as saving
        // for the whole request and becomes usable again afterwards.
        _queue[channel].removeFirst();
        _savingKeys.remove(busyKey(channel, change.category));
        const QString title = trKey(QStringLiteral("notifications"));
        if (failure) {
            showNotice(DialogBridge::showErrorDialog(
                withoutExceptionPrefix(ApiResponseHandler::extractErrorMessage(failure, QString())), title));
        } else {
            _preferences.insert(channel, mergeWithDefaults(answer));
            const TrParams params = {{QStringLiteral("channel"), trKey(channelNameKey(channel))},
                                     {QStringLiteral("category"), labelForCategory(change.category)}};
            // The notice is not awaited, so an open dialog does not hold up the changes still
            // queued.
            showNotice(DialogBridge::showSuccessDialog(
                trParams(change.value ? QStringLiteral("notification_channel_enabled_success")
                                      : QStringLiteral("notification_channel_disabled_success"),
                         params),
                title, true));
        }
        Q_EMIT changed();
    }
    // Nothing suspends between the last empty check and this line, so no toggle can slip in and be
    // left without a drain.
    _draining.remove(channel);
}
