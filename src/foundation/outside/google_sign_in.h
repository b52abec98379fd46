#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// The Google account sign-in client as this desktop has it: initialising
// succeeds, but the account flow itself cannot complete here.
class GoogleSignIn {
public:
    static GoogleSignIn& instance();
    QCoro::Task<void> initialize();
    bool isInitialized() const { return _initialized; }
    // Always raises: there is no Google account flow on this desktop build.
    QCoro::Task<QString> authenticate();

    // Tests: make the next initialise fail with this text.
    void failNextInitializeForTesting(QString text) { _failText = std::move(text); }

private:
    bool _initialized = false;
    QString _failText;
};
