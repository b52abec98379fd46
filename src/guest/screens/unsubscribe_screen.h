#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class BusyButton;
class PlainLabel;
class PublicApiService;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// Stopping vacancy alerts: the contact they go to, a one-time code sent
// there, the ticked subscriptions, done. In a bottom panel from the guest
// side bar, or as the page of "/unsubscribe". Nothing is stored.
class UnsubscribeScreen : public QWidget {
    Q_OBJECT
public:
    explicit UnsubscribeScreen(QWidget* parent = nullptr);

    static void open(QWidget* context);

    int step() const { return _step; }
    bool isBusy() const { return _busy; }
    bool isFinished() const { return _finished; }
    int countdown() const { return _countdown; }
    QString countdownText() const;
    const QList<qint64>& selectedIds() const { return _selected; }
    const QList<QVariantMap>& subscriptions() const { return _subscriptions; }
    // "unit part at property part"; the town and county line.
    static QString rowTitle(const QVariantMap& subscription);
    static QString rowPlace(const QVariantMap& subscription);

    QCoro::Task<void> _requestOtp(bool isResend = false);
    QCoro::Task<void> _verifyOtp();
    QCoro::Task<void> _executeUnsubscribe();
    void _startCountdown();

private:
    void refresh();
    void rebuildList();
    void setBusy(bool busy);
    void closeScreen();

    PublicApiService* _api = nullptr;
    int _step = 1;
    bool _busy = false;
    bool _finished = false;
    std::optional<QString> _target, _channel;
    QList<QVariantMap> _subscriptions;
    QList<qint64> _selected;
    int _countdown = 0;
    QTimer _timer;

    QStackedWidget* _views;
    PlainLabel* _explanation;
    QLineEdit* _contact;
    PlainLabel* _contactError;
    QWidget* _codeBox;
    QLineEdit* _code;
    PlainLabel* _countdownLabel;
    QPushButton* _resend;
    BusyButton* _main;
    QPushButton* _change;
    QVBoxLayout* _rows;
    PlainLabel* _noSubscriptions;
    BusyButton* _unsubscribe;
    QList<QCheckBox*> _ticks;
};
