#pragma once

#include "foundation/formatting/contact_rules.h"
#include "foundation/list/latest_request.h"
#include "foundation/registry.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class BroadcastApiService;

// The agent's broadcast composer: the message, the channels in the order they
// were chosen, who receives it (a target, and a property or a person), the
// pick-lists behind those choices, the exclusions of the open confirmation
// and the send. Only the latest pick-list load fills its list (an answer for a
// role no longer chosen would pair one person's id with another role).
class BroadcastController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(QString messageError READ messageError NOTIFY messageErrorChanged)
    Q_PROPERTY(QStringList selectedChannels READ selectedChannels NOTIFY selectedChannelsChanged)
    Q_PROPERTY(QString recipientTarget READ recipientTarget NOTIFY recipientsChanged)
    Q_PROPERTY(QString specificRole READ specificRole NOTIFY recipientsChanged)
    Q_PROPERTY(qint64 selectedPropertyId READ selectedPropertyId NOTIFY recipientsChanged)
    Q_PROPERTY(qint64 selectedUserId READ selectedUserId NOTIFY recipientsChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(bool isLoadingOptions READ isLoadingOptions NOTIFY isLoadingOptionsChanged)
public:
    struct Target {
        QString value;
        QString label;
    };
    // "allTenants" ... "specific", with the labels of the target drop-down.
    static const QList<Target>& targets();
    // "tenant" "Tenant", "landlord" "Landlord", "agent_staff" "Staff Member".
    static const QList<Target>& roles();

    struct Chip {
        qint64 id = 0;
        QString text;
    };

    // Finds the broadcast service and the pick-list source in the registry,
    // registering each one that is missing.
    explicit BroadcastController(QObject* parent = nullptr);
    ~BroadcastController() override;

    // The registered controller, registered now when none is.
    static BroadcastController& registered();

    // How the page asks the agent to confirm: shows "Confirm Broadcast" over
    // this controller; its Send calls submitBroadcast() once it has closed.
    using Confirmation = std::function<void(BroadcastController*)>;
    static void setConfirmation(Confirmation confirmation);

    const QString& message() const { return _message; }
    void setMessage(const QString& message);
    const QString& messageError() const { return _messageError; }
    const QStringList& selectedChannels() const { return _channels; }
    const QString& recipientTarget() const { return _target; }
    const QString& specificRole() const { return _role; }
    qint64 selectedPropertyId() const { return _propertyId; }
    qint64 selectedUserId() const { return _userId; }
    const QList<QJsonObject>& propertyOptions() const { return _propertyOptions; }
    // Each row exactly {id, name}.
    const QList<QJsonObject>& userOptions() const { return _userOptions; }
    const QSet<qint64>& excludedRecipientIds() const { return _excluded; }
    bool isSubmitting() const { return _submitting; }
    bool isLoadingOptions() const { return _loadingOptions; }

    // 200 while "sms" is chosen, else 255.
    int messageLimit() const;
    // The message rules: the first failing text, none when it passes.
    std::optional<QString> messageProblem() const;
    // Runs the message rules and shows their text under the field.
    bool validateMessage();

    void toggleChannel(const QString& code);
    void onRecipientTypeChanged(const QString& value);
    void onSpecificRoleChanged(const QString& role);
    // Only rows whose id is an integer can be chosen.
    bool selectProperty(const QJsonValue& id);
    bool selectUser(const QJsonValue& id);
    QCoro::Task<void> loadProperties(std::optional<QString> search = std::nullopt);
    QCoro::Task<void> loadSpecificUsers(std::optional<QString> search = std::nullopt);

    // Validates (the message, then the channel, target, property, role and
    // person, each failure its own error dialog) and asks for confirmation
    // with the exclusions emptied. False when a check failed.
    bool showConfirmationDialog();
    void clearRecipientExclusions();
    void toggleRecipientExclusion(qint64 id);
    // The recipient still to be served: none or one chip.
    QList<Chip> buildRecipientList() const;
    // "SMS, EMAIL"; empty without channels.
    QString channelsText() const;
    // The value of the review's recipient chip ("No recipient selected", ...).
    QString recipientSummary() const;
    // The request body as it would go now.
    FormBody::Body broadcastBody() const;
    // Sends once; a call while a send runs does nothing.
    QCoro::Task<void> submitBroadcast();

    // A row's name in a list of options, none when its id is not there.
    static std::optional<QString> nameIn(const QList<QJsonObject>& rows, qint64 id);
    // A pick-list row's integer id, none for anything else.
    static std::optional<qint64> idOf(const QJsonValue& id);
    // A person row of `role` as {id, name}.
    static QJsonObject normalisedUser(const QJsonObject& row, const QString& role);

    // Sign-out: the draft goes (text, target, selections, options, exclusions).
    void clear();

    void onInit() override;
    void onClose() override;

Q_SIGNALS:
    void messageChanged();
    void messageErrorChanged();
    void selectedChannelsChanged();
    void recipientsChanged();
    void optionsChanged();
    void exclusionsChanged();
    void isSubmittingChanged();
    void isLoadingOptionsChanged();

private:
    QCoro::Task<void> loadPropertiesFor(LatestRequest::Ticket ticket, std::optional<QString> search);
    QCoro::Task<void> loadUsersFor(LatestRequest::Ticket ticket, QString role, std::optional<QString> search);
    void setLoadingOptions(bool loading);
    void setMessageError(const QString& text);
    void showError(const QString& text);

    BroadcastApiService* _api = nullptr;
    QString _message;
    QString _messageError;
    QStringList _channels;
    QString _target;
    QString _role;
    qint64 _propertyId = -1;
    qint64 _userId = -1;
    QList<QJsonObject> _propertyOptions;
    QList<QJsonObject> _userOptions;
    QSet<qint64> _excluded;
    bool _submitting = false;
    bool _loadingOptions = false;
    LatestRequest _optionsLoad;
};
