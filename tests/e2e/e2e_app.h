#pragma once

#include "foundation/config/durations.h"
#include "support/recording_ui_bridge.h"
#include "support/sandbox_server.h"

#include <QSize>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class AuthController;
class FormDialog;
class MemorySecretStore;
class MyApp;
class SocketService;

namespace e2e {

// For gtest messages, which print std::string.
inline std::string text(const QString& s) { return s.toStdString(); }

// One of the sandbox's demo accounts and where its user type lands.
struct DemoAccount {
    QString email;
    QString password;
    QString userType;
    QString homeRoute;
    bool needsCode = false;
};

DemoAccount primaryAdmin();
DemoAccount managerWithCode();
DemoAccount landlord();
DemoAccount tenant();

// The application as a user runs it, offscreen, against a sandbox of its own:
// the default base URL points at the sandbox before the initial binding runs,
// tokens go to an in-memory secret store, dialogs are recorded.
class E2eApp {
public:
    struct Options {
        std::optional<int> accessTtlSeconds;
        // Session timings in force before the binding starts the session manager.
        std::optional<Durations::Session> sessionTimings;
        // Register the session manager when the binding does not.
        bool withSessionManager = false;
    };

    E2eApp();
    explicit E2eApp(const Options& options);
    ~E2eApp();

    // Empty when the sandbox and the window are up, else why not.
    QString startError() const { return _startError; }
    // Session objects the initial binding did not register (this harness did).
    QStringList notBoundByApp() const { return _notBound; }

    SandboxServer& sandbox() { return *_sandbox; }
    MyApp& app() { return *_app; }
    AuthController& auth();
    // Made on first use, like the registry's factory does.
    SocketService* socket();
    MemorySecretStore& secrets() { return *_secrets; }
    RecordingUiBridge& ui() { return *_ui; }

    // Closes the window and every registered object and starts the
    // application again, keeping the stored keys and the secret store (the
    // next run of the same user).
    void restart();

    // Password sign-in, with the e-mailed code read from the sandbox when the
    // account asks for one. Returns an empty text on success, else what failed.
    QString signIn(const DemoAccount& account);
    // signIn, then the window at `size` until the shell's side bar is up.
    // Returns an empty text when it is, else what failed.
    QString openShell(const DemoAccount& account, QSize size = QSize(1400, 900));
    // The router is at `route` and an outlet in the window shows its page.
    bool showsRoute(const QString& route) const;
    // The router stays at "/" and the shell shows the landing page `home`.
    bool showsLandingPage(const QString& home) const;
    // The gate shows the login page.
    bool showsLoginPage() const;
    QString shownRoutes() const;
    // The error dialogs shown so far, one per line.
    QString shownErrors() const;

private:
    void bindMissingSessionObjects(bool withSessionManager);

    std::unique_ptr<SandboxServer> _sandbox;
    std::optional<Durations::TestOverride> _durations;
    std::shared_ptr<MemorySecretStore> _secrets;
    std::unique_ptr<MyApp> _app;
    std::unique_ptr<RecordingUiBridge> _ui;
    QString _startError;
    QStringList _notBound;
    bool _withSessionManager = false;
};

// Every location of the route table whose page is built (ids read "1"), the
// hosted routes of the hosts included: the guest's pages when `guest`, else
// the pages of the signed-in users.
QStringList builtLocations(bool guest = false);

// The loads the window started have answered and what they drew is laid out.
void settle();

// Clicks the side bar's entry of `route`, unfolding the folded branches
// above it first; false when the window shows no such entry.
bool clickSideBar(QWidget* window, const QString& route);

// Records a cash payment of `amount` against the bill `billId` of a tenant
// through the window's "Record Tenant Payment" dialog, opened from the tenant
// payments page the window shows. Empty when the success dialog came and the
// form closed, else what failed.
QString recordCashPayment(E2eApp& app, qint64 tenantId, const QString& tenantName, qint64 billId, const QString& amount,
                          const QString& reference);

// Presses the submit button of a payment dialog while the sandbox holds its
// answers, then tries every way out of it with real clicks and keys (Cancel,
// the close button, Esc): empty when the dialog said it posts, stayed and
// asked nothing, else what failed. The sandbox answers again afterwards.
QString postHeldAndTryToLeave(E2eApp& app, FormDialog* dialog);

// The page of type `Page` that the window shows now (a page left behind may still exist hidden).
template <class Page>
Page* shownPage(QWidget* window)
{
    for (auto* p : window->template findChildren<Page*>())
        if (p->isVisibleTo(window))
            return p;
    return nullptr;
}

} // namespace e2e
