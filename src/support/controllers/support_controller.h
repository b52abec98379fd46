#pragma once

#include "foundation/registry.h"

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class SupportApiService;

// The help desk's contacts and the signed-in user's tickets, and new tickets.
class SupportController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(bool hasContactsError READ hasContactsError NOTIFY hasContactsErrorChanged)
    Q_PROPERTY(QJsonArray contacts READ contacts NOTIFY contactsChanged)
    Q_PROPERTY(QJsonArray tickets READ tickets NOTIFY ticketsChanged)
public:
    SupportController();

    // Start-up: one load, not awaited.
    void onInit() override;

    bool isLoading() const { return _isLoading; }
    bool isSubmitting() const { return _isSubmitting; }
    bool hasContactsError() const { return _hasContactsError; }
    QJsonArray contacts() const { return _contacts; }
    QJsonArray tickets() const { return _tickets; }

    // Never raises; falls back to the general contacts when the help-desk data fails.
    QCoro::Task<void> loadSupportData();
    // True when the ticket was created; false at once while a submit runs.
    QCoro::Task<bool> submitTicket(std::optional<QString> department, QString description, QString priority,
                                   QString subject);

    // Sign-out: the lists belong to the user who was signed in.
    void clear();

Q_SIGNALS:
    void isLoadingChanged(bool);
    void isSubmittingChanged(bool);
    void hasContactsErrorChanged(bool);
    void contactsChanged();
    void ticketsChanged();

private:
    void setLoading(bool v);
    void setSubmitting(bool v);
    void setContactsError(bool v);
    void setContacts(const QJsonArray& v);
    void setTickets(const QJsonArray& v);

    SupportApiService* _api;
    bool _isLoading = true;
    bool _isSubmitting = false;
    bool _hasContactsError = false;
    QJsonArray _contacts, _tickets;
};
