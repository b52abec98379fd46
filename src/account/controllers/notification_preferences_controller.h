#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class NotificationApiService;

// Which kinds of notification the back end may send, per delivery channel,
// for the signed-in user's type. Every switch saves the channel's whole map.
// A channel whose load failed is marked so and sends nothing until a retry
// loads it; saves of one channel run one after the other, each with the
// channel's latest map.
class NotificationPreferencesController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
public:
    struct Option {
        QString key, titleKey, subtitleKey;
    };
    static QList<Option> optionsForUserType(const std::optional<QString>& userType);
    // "push", "email", "sms".
    static const QStringList& channels();
    // Translation keys of a channel's long name, hint and column heading.
    static QString channelNameKey(const QString& channel);
    static QString channelHintKey(const QString& channel);
    static QString channelShortKey(const QString& channel);

    NotificationPreferencesController(NotificationApiService* api, std::optional<QString> userType,
                                      QObject* parent = nullptr);

    const QList<Option>& options() const { return _options; }
    bool loading() const { return _loading; }
    bool channelFailed(const QString& channel) const { return _failed.contains(channel); }
    // Shown value: on unless the server said off.
    bool value(const QString& channel, const QString& category) const;
    bool isSaving(const QString& channel, const QString& category) const;
    QString labelForCategory(const QString& key) const;

    // The three channels in parallel.
    QCoro::Task<void> loadPreferences();
    QCoro::Task<void> retryChannel(QString channel);
    // Ignored while that switch saves, while loading, or when its channel failed to load.
    void togglePreference(const QString& category, const QString& channel, bool value);

Q_SIGNALS:
    void changed();
    void loadFinished();

private:
    QCoro::Task<void> loadChannel(QString channel);
    QCoro::Task<void> drain(QString channel);
    QMap<QString, bool> mergeWithDefaults(const QMap<QString, bool>& server) const;

    struct Change {
        QString category;
        bool value;
    };

    NotificationApiService* _api;
    QList<Option> _options;
    bool _loading = true;
    int _loadsRunning = 0;
    QStringList _loadErrors;
    QMap<QString, QMap<QString, bool>> _preferences;
    QSet<QString> _failed;
    QSet<QString> _savingKeys;
    QMap<QString, QList<Change>> _queue;
    QSet<QString> _draining;
};
