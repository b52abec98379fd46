/*
 * Keeps the installed version and the fetched version policy, and derives from them the display
 * text, the blocking and soft states, the notice and the download link. Start-up reads the
 * installed version at once and leaves the policy request until the first frame is painted. A
 * fetched policy is stored in one member that the getters read, so until one arrives nothing
 * blocks and no notice is given. The notice and the download action share one address check, so a
 * button is offered only for an address that passes it.
 */
#include "services/app_version/app_version_controller.h"

#include "services/app_version/app_version_service.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/config/app_info.h"
#include "foundation/first_frame.h"
#include "foundation/http/http_helper.h"
#include "foundation/http/storage_network.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

namespace {
// One opener serves all controllers. It is created empty on first use, and openDownloadPage does
// nothing until one is set.
std::function<bool(const QUrl&)>& opener()
{
    static std::function<bool(const QUrl&)> f;
    return f;
}
}

AppVersionController::AppVersionController(QObject* parent) : QObject(parent), _baseUrl(HttpHelper::defaultBaseUrl()) {}

// Takes effect at the next refreshPolicy, which builds its service from this address on each run.
void AppVersionController::setBaseUrlForTesting(const QString& baseUrl) { _baseUrl = baseUrl; }

void AppVersionController::setUrlOpener(std::function<bool(const QUrl&)> f) { opener() = std::move(f); }

void AppVersionController::onInit()
{
    _loadInstalledVersion();
    // Its answer comes after the first frame in any case; at start the
    // request (and the network stack it wakes) waits until that frame is out.
    FirstFrame::afterPainted(this, [this] { fireAndForget(refreshPolicy(), QStringLiteral("AppVersionController")); });
}

void AppVersionController::_loadInstalledVersion()
{
    const QString version = AppInfo::version();
    if (version.isEmpty()) {
        _installedVersion.reset();
    } else {
        // Version "1.4.0" with build number "27" gives "1.4.0+27".
        _installedVersion = version + QLatin1Char('+') + AppInfo::buildNumber();
    }
    Q_EMIT displayVersionChanged();
}

void AppVersionController::_setLoading(bool v)
{
    if (_isLoading == v)
        return;
    _isLoading = v;
    Q_EMIT isLoadingChanged(v);
}

// Fetches the policy and stores either the result or an error text. A failed refresh leaves the
// previous policy in place, so a block from an earlier answer still holds.
QCoro::Task<void> AppVersionController::refreshPolicy()
{
    // The controller can be destroyed while the request is pending. This guard is tested right
    // after the await, before any member is touched again; that is also why a failure is only
    // captured in the catch block and turned into text later.
    QPointer<AppVersionController> self(this);
    _setLoading(true);
    if (_error) {
        _error.reset();
        Q_EMIT errorChanged();
    }
    std::optional<AppVersionPolicy> fetched;
    std::exception_ptr failure;
    try {
        AppVersionService service{HttpHelper(_baseUrl)};
        fetched = co_await service.fetchVersionPolicy();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (fetched) {
        // An unchanged policy emits nothing. The display version is signalled too, because
        // displayVersion switches from the installed string to the policy's label.
        if (_currentPolicy != fetched) {
            _currentPolicy = fetched;
            Q_EMIT currentPolicyChanged();
            Q_EMIT displayVersionChanged();
        }
    } else {
        // Rethrowing the captured exception lets the handlers choose the text by type; URLs are
        // stripped from both message forms before they are stored.
        try {
            std::rethrow_exception(failure);
        } catch (const AppException& e) {
            _error = stripUrls(e.printed());
        } catch (const std::exception& e) {
            _error = stripUrls(QString::fromUtf8(e.what()));
        } catch (...) {
            _error = QStringLiteral("unknown error");
        }
        Q_EMIT errorChanged();
    }
    _setLoading(false);
}

// Either flag is enough: with forceUpdate false, allowLogin false still blocks.
bool AppVersionController::hasBlockingUpdate() const
{
    return _currentPolicy && (_currentPolicy->policy.forceUpdate || !_currentPolicy->policy.allowLogin);
}

// Looks at the status alone, so a "warning" policy with forceUpdate set is both a soft notice and
// a blocking update.
bool AppVersionController::hasSoftNotice() const
{
    if (!_currentPolicy)
        return false;
    const QString& s = _currentPolicy->policy.status;
    return s == QLatin1String("update_available") || s == QLatin1String("warning");
}

QString AppVersionController::displayVersion() const
{
    if (_currentPolicy)
        return _currentPolicy->current.label();
    return _installedVersion.value_or(QString());
}

// Calling this has a side effect: the status is remembered, so asking again under the same status
// returns nothing. Only the last one is kept, so "warning", "update_available", "warning" gives
// three notices. A blocking policy returns early and leaves the remembered status alone.
std::optional<AppVersionController::Notice> AppVersionController::maybeShowNotice()
{
    if (!_currentPolicy || !_currentPolicy->policy.showDialog || hasBlockingUpdate())
        return std::nullopt;
    const QString status = _currentPolicy->policy.status;
    if (_lastNoticeStatus == status)
        return std::nullopt;
    _lastNoticeStatus = status;
    Notice n;
    n.title = _buildDialogTitle(status);
    n.message = buildUserMessage(*_currentPolicy);
    // Only an address the Update button would really open.
    n.offersUpdate = safeDownloadUrl().has_value();
    return n;
}

QString AppVersionController::_buildDialogTitle(const QString& status)
{
    if (status == QLatin1String("warning"))
        return QStringLiteral("Update Needed Soon");
    if (status == QLatin1String("blocked") || status == QLatin1String("expired"))
        return QStringLiteral("Update Required");
    return QStringLiteral("Update Available");
}

// Returns nothing for missing, empty or unreadable text, which makes buildUserMessage fall back to
// wording without a date.
std::optional<QString> AppVersionController::_formatDate(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    QDateTime dt = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(*text, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(*text, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        dt = d.startOfDay();
    }
    // The day shown is the user's local one: "2025-03-01T22:30:00Z" reads "2 Mar 2025" at UTC+3.
    // The fixed locale keeps month names in English like the sentences around them.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(dt.toLocalTime(), QStringLiteral("d MMM yyyy"));
}

// Chooses a sentence by status, then by which of the latest version L, expiry date D and days left
// N are present. Within a status the most specific wording is tested first, so the order of the
// checks matters.
QString AppVersionController::buildUserMessage(const AppVersionPolicy& p) const
{
    const QString V = p.current.version;
    const std::optional<QString> L = p.latestVersion ? std::optional<QString>(p.latestVersion->version) : std::nullopt;
    const std::optional<QString> D = _formatDate(p.policy.supportExpiresAt);
    const std::optional<int> N = p.policy.daysToExpiry;
    const QString& status = p.policy.status;
    if (status == QLatin1String("expired") || status == QLatin1String("blocked")) {
        if (D && L)
            return QStringLiteral("Your version ") + V + QStringLiteral(" became obsolete on ") + *D
                + QStringLiteral(". Please update to ") + *L + QStringLiteral(" to continue.");
        if (!L)
            return QStringLiteral("Your version ") + V + QStringLiteral(" is no longer supported. Please update to continue.");
        // Reached only when L is known but D is not.
        return QStringLiteral("Your version ") + V + QStringLiteral(" is no longer supported. Please update to ") + *L
            + QStringLiteral(" to continue.");
    }
    if (status == QLatin1String("warning")) {
        if (D && L)
            return QStringLiteral("Your version ") + V + QStringLiteral(" will become obsolete on ") + *D
                + QStringLiteral(". Please update to ") + *L + QStringLiteral(" before then.");
        // The day count is used only when there is no usable date: N = 5 and L = "2.1.0" gives
        // "will become obsolete in 5 day(s). Please update to 2.1.0."
        if (N && L)
            return QStringLiteral("Your version ") + V + QStringLiteral(" will become obsolete in ") + QString::number(*N)
                + QStringLiteral(" day(s). Please update to ") + *L + QStringLiteral(".");
        if (!L)
            return p.policy.message;
        return QStringLiteral("Your version ") + V + QStringLiteral(" is nearing end of support. Please update to ") + *L
            + QStringLiteral(" soon.");
    }
    if (status == QLatin1String("update_available")) {
        if (!L)
            return QStringLiteral("A newer version is available. You are currently using ") + V + QStringLiteral(".");
        return QStringLiteral("A newer version ") + *L + QStringLiteral(" is available. You are currently using ") + V
            + QStringLiteral(".");
    }
    if (status == QLatin1String("ok")) {
        if (!L)
            return QStringLiteral("You are using version ") + V + QStringLiteral(".");
        return QStringLiteral("You are using version ") + V + QStringLiteral(". Latest available version is ") + *L
            + QStringLiteral(".");
    }
    // Any other status shows the policy's own message if it has one, else a neutral sentence.
    if (!p.policy.message.isEmpty())
        return p.policy.message;
    return QStringLiteral("Version information is available for your current build ") + V + QStringLiteral(".");
}

std::optional<QUrl> AppVersionController::safeDownloadUrl() const
{
    if (!_currentPolicy || !_currentPolicy->downloadUrl || _currentPolicy->downloadUrl->isEmpty())
        return std::nullopt;
    // Strict parsing leaves a malformed address invalid instead of repairing it, so the check
    // below judges the text as it was received.
    const QUrl url(*_currentPolicy->downloadUrl, QUrl::StrictMode);
    if (!StorageNetwork::isAllowedUrl(url))
        return std::nullopt;
    return url;
}

QCoro::Task<void> AppVersionController::openDownloadPage()
{
    // The address is worked out again here, so a policy refreshed since the notice was built
    // decides what opens. The opener's result is ignored.
    if (const auto url = safeDownloadUrl(); url && opener())
        opener()(*url);
    co_return;
}
