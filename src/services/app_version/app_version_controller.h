#pragma once

#include "records/app_version/app_version_policy.h"
#include "foundation/registry.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The version policy of the back end and the version text to display.
class AppVersionController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasBlockingUpdate READ hasBlockingUpdate NOTIFY currentPolicyChanged)
    Q_PROPERTY(bool hasSoftNotice READ hasSoftNotice NOTIFY currentPolicyChanged)
    Q_PROPERTY(QString displayVersion READ displayVersion NOTIFY displayVersionChanged)
public:
    explicit AppVersionController(QObject* parent = nullptr);

    void onInit() override;

    const std::optional<AppVersionPolicy>& currentPolicy() const { return _currentPolicy; }
    const std::optional<QString>& installedVersion() const { return _installedVersion; }
    bool isLoading() const { return _isLoading; }
    const std::optional<QString>& error() const { return _error; }
    std::optional<QString> lastNoticeStatus() const { return _lastNoticeStatus; }

    bool hasBlockingUpdate() const;
    bool hasSoftNotice() const;
    QString displayVersion() const;

    QCoro::Task<void> refreshPolicy();

    struct Notice {
        QString title;
        QString message;
        bool offersUpdate = false;
    };
    // The notice to show now, once per status and run; none when nothing is due.
    std::optional<Notice> maybeShowNotice();
    QString buildUserMessage(const AppVersionPolicy& policy) const;
    static QString _buildDialogTitle(const QString& status);
    static std::optional<QString> _formatDate(const std::optional<QString>& text);

    // Opens the policy's download address in the browser when it is safe to.
    QCoro::Task<void> openDownloadPage();
    // The download address as it may be opened: https, or http to this machine.
    std::optional<QUrl> safeDownloadUrl() const;
    // Set by the UI: opens an address in the default browser.
    static void setUrlOpener(std::function<bool(const QUrl&)> opener);

    // Tests: the base URL of the service's helper.
    void setBaseUrlForTesting(const QString& baseUrl);

Q_SIGNALS:
    void isLoadingChanged(bool);
    void currentPolicyChanged();
    void errorChanged();
    void displayVersionChanged();

private:
    void _loadInstalledVersion();
    void _setLoading(bool v);

    QString _baseUrl;
    std::optional<AppVersionPolicy> _currentPolicy;
    std::optional<QString> _installedVersion;
    bool _isLoading = true;
    std::optional<QString> _error;
    std::optional<QString> _lastNoticeStatus;
};
