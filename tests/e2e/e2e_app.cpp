/*
 * Runs the real app inside the test process against a local sandbox server and gives the
 * end-to-end tests their common steps. The constructor starts the sandbox, puts in the test
 * settings, shows the window, records its dialogs and fills in missing session objects; the
 * destructor takes these down while the sandbox still answers. A test calls openShell, which signs
 * in through the AuthController and waits for the side bar, and then moves on with clickSideBar.
 * Steps that return a QString give an empty one for success and otherwise the reason, often with
 * the dialogs or routes shown at that moment.
 */
#include "e2e/e2e_app.h"

#include "app/feature_modules.h"
#include "app/my_app.h"
#include "app/router_outlet.h"
#include "auth/controllers/auth_controller.h"
#include "auth/screens/login_page.h"
#include "auth/services/secret_store.h"
#include "auth/services/session_manager.h"
#include "financials/controllers/unpaid_bills.h"
#include "financials/screens/reconciled_payments_tab.h"
#include "financials/screens/record_tenant_payment_dialog.h"
#include "foundation/auth_gateway.h"
#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "foundation/router/route_table.h"
#include "foundation/router/router_delegate.h"
#include "realtime/services/socket_service.h"
#include "shell/screens/side_bar.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/widgets/busy_button.h"

#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QWidget>

namespace e2e {

DemoAccount primaryAdmin()
{
    return {QStringLiteral("amina.wanjiru@makaohomes.co.ke"), QStringLiteral("Makao#Admin2025"),
            QStringLiteral("agent_staff"), QStringLiteral("/agent/dashboard"), false};
}

// The true at the end marks an account that needs a code, which makes signIn go through the second
// step.
DemoAccount managerWithCode()
{
    return {QStringLiteral("brian.otieno@makaohomes.co.ke"), QStringLiteral("Makao#Staff2025"),
            QStringLiteral("agent_staff"), QStringLiteral("/agent/dashboard"), true};
}

DemoAccount landlord()
{
    return {QStringLiteral("peter.kamau@kamauholdings.co.ke"), QStringLiteral("Landlord#2025"),
            QStringLiteral("landlord"), QStringLiteral("/landlord/dashboard"), false};
}

DemoAccount tenant()
{
    return {QStringLiteral("grace.achieng@makaohomes.co.ke"), QStringLiteral("Tenant#2025"),
            QStringLiteral("tenant"), QStringLiteral("/tenant/dashboard"), false};
}

E2eApp::E2eApp() : E2eApp(Options{}) {}

// On an early return there is neither an app nor a UI recorder, so callers must look at the start
// error before they use the window.
E2eApp::E2eApp(const Options& options) : _secrets(std::make_shared<MemorySecretStore>())
{
    SandboxServer::Options sandboxOptions;
    sandboxOptions.accessTtlSeconds = options.accessTtlSeconds;
    _sandbox = std::make_unique<SandboxServer>(sandboxOptions);
    if (!_sandbox->isRunning()) {
        _startError = QStringLiteral("sandbox: ") + _sandbox->errorText();
        return;
    }
    // Everything that reads the base URL or the timings at construction must
    // see the test values, so they go in before the binding runs.
    HttpHelper::setDefaultBaseUrlForTesting(_sandbox->baseUrl());
    // The store lives in memory and is held by this object, so what the app saves outlasts a
    // restart.
    SecretStore::install(_secrets);
    if (options.sessionTimings) {
        // Starts from the current values and replaces only the session part, so the other timings
        // stay as they are. The override is kept in a member and lasts until the destructor drops
        // it.
        Durations values = Durations::current();
        values.session = *options.sessionTimings;
        _durations.emplace(Durations::overrideForTesting(values));
    }

    _app = std::make_unique<MyApp>();
    _app->show();
    // After show: whatever bridge the window installed, dialogs are recorded here.
    _ui = std::make_unique<RecordingUiBridge>();
    // Kept so that restart binds the same set of objects.
    _withSessionManager = options.withSessionManager;
    bindMissingSessionObjects(_withSessionManager);
    if (!_app->window() || !_app->window()->isVisible())
        _startError = QStringLiteral("the window did not show");
}

E2eApp::~E2eApp()
{
    // The window and the registered objects go while the sandbox still
    // answers, so nothing waits on a dead port on the way out.
    _app.reset();
    // After the app, so that no widget outlives the controllers it uses.
    Registry::instance().reset();
    _ui.reset();
    // Takes the memory store out again, so the next test does not find this one's session.
    SecretStore::install(nullptr);
    _durations.reset();
    HttpHelper::setDefaultBaseUrlForTesting(QString());
    _sandbox->stop();
}

// Runs after the window is shown, both at the start and after a restart, and lists in _notBound
// what the app's own binding had not registered.
void E2eApp::bindMissingSessionObjects(bool withSessionManager)
{
    // Registering what is already there keeps the binding's object, so this
    // only fills gaps, as the binding would, and notes them.
    // The channel goes first: the controller's start-up restores a stored
    // session and connects it at once.
    _notBound.clear();
    auto& registry = Registry::instance();
    if (!registry.isRegistered<SocketService>()) {
        _notBound << QStringLiteral("SocketService");
        registry.lazyPut<SocketService>();
        // Code that asks for the general channel type then gets this same socket service.
        registry.alias<RealtimeChannel, SocketService>();
    }
    if (!registry.isRegistered<AuthController>()) {
        _notBound << QStringLiteral("AuthController");
        registry.put(new AuthController());
        registry.alias<AuthGateway, AuthController>();
    }
    if (!registry.isRegistered<SessionManager>()) {
        // Noted even when the caller asked for no session manager, so the list tells what was
        // missing, not what was added.
        _notBound << QStringLiteral("SessionManager");
        if (withSessionManager)
            registry.put(new SessionManager());
    }
}

// Plays closing and reopening the app. The sandbox, the secret store, the timings and the messages
// recorded so far stay, so a stored session can be restored by the new controller.
void E2eApp::restart()
{
    _app.reset();
    Registry::instance().reset();
    _app = std::make_unique<MyApp>();
    _app->show();
    // The new window may have installed its own bridge, so the recorder is put back; without this,
    // later dialogs would not be recorded.
    UiBridge::install(_ui.get());
    bindMissingSessionObjects(_withSessionManager);
}

AuthController& E2eApp::auth() { return Registry::instance().find<AuthController>(); }

SocketService* E2eApp::socket() { return Registry::instance().tryFind<SocketService>(); }

// Resizing comes before the wait, so the side bar is looked for in the layout that the test will
// use.
QString E2eApp::openShell(const DemoAccount& account, QSize size)
{
    const QString failed = signIn(account);
    if (!failed.isEmpty())
        return failed;
    QWidget* window = _app->window();
    window->resize(size);
    if (!spinUntil([&] { return window->findChild<SideBar*>() != nullptr; }))
        return QStringLiteral("no side bar; routes: ") + shownRoutes();
    return {};
}

// Expects the tenant payments page to be open or on its way; it does not go there itself. It stops
// at the first step that fails and leaves the dialog as it stands.
QString recordCashPayment(E2eApp& app, qint64 tenantId, const QString& tenantName, qint64 billId, const QString& amount,
                          const QString& reference)
{
    QWidget* window = app.app().window();
    ReconciledPaymentsTab* tab = nullptr;
    if (!spinUntil([&] {
            tab = shownPage<ReconciledPaymentsTab>(window);
            // Tested in this order because the page can be there before its controller, and the
            // controller before its first load has ended.
            return tab && tab->controller() && !tab->controller()->payments()->state()->isLoading();
        }, 15000))
        return QStringLiteral("no tenant payments page: ") + app.shownErrors();
    tab->scaffold()->primaryButton()->click();
    RecordTenantPaymentDialog* dialog = nullptr;
    if (!spinUntil([&] { return (dialog = window->findChild<RecordTenantPaymentDialog*>()) != nullptr; }))
        return QStringLiteral("no payment dialog");
    dialog->chooseTenant(tenantId, tenantName);
    if (!spinUntil([&] { return dialog->unpaidBills()->hasLoaded(); }, 10000))
        return QStringLiteral("the bills did not load: ") + app.shownErrors();
    int index = -1;
    // Bill 0 is entry 1 in the box and bill 2 is entry 3. The index stays -1 when the bill is not
    // among the loaded ones.
    for (int i = 0; i < dialog->unpaidBills()->bills().size(); ++i)
        if (dialog->unpaidBills()->bills().at(i).id == billId)
            index = i + 1; // after "Please select a bill"
    if (index < 0)
        return QStringLiteral("the bill is not offered");
    dialog->billBox()->setCurrentIndex(index);
    // Setting the index from code does not emit activated, so the dialog is told here.
    Q_EMIT dialog->billBox()->activated(index);
    dialog->chooseMethod("cash");
    dialog->amountField()->setText(amount);
    auto* referenceField = dialog->findChild<QLineEdit*>("referenceField");
    if (!referenceField)
        return QStringLiteral("no reference field");
    referenceField->setText(reference);
    // A click on a disabled button does nothing, and the wait for the message would then only run
    // out.
    if (!dialog->submitButton()->isEnabled())
        return QStringLiteral("the form cannot be sent");
    dialog->submitButton()->click();
    if (!spinUntil([&] { return app.ui().messages("success").contains("Payment recorded successfully"); }, 15000))
        return QStringLiteral("no success: ") + app.shownErrors();
    if (!spinUntil([&] { return window->findChild<RecordTenantPaymentDialog*>() == nullptr; }))
        return QStringLiteral("the form stayed open");
    return {};
}

// Pauses the sandbox so that the post hangs, then tries cancel, close and Escape in turn; the form
// must stay and ask nothing. If several checks fail, the last one is reported.
QString postHeldAndTryToLeave(E2eApp& app, FormDialog* dialog)
{
    // Turns null when the dialog is deleted, so each try below can tell whether there is still a
    // form to act on.
    QPointer<FormDialog> form(dialog);
    app.sandbox().pause();
    QString failed;
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    if (!spinUntil([&] { return form && form->isBusy(); })) {
        // An early return must resume the sandbox too, or later requests of the test would hang.
        app.sandbox().resume();
        return QStringLiteral("the payment did not start posting");
    }
    auto* notice = form->findChild<QWidget*>(QStringLiteral("postingNotice"));
    if (!notice || !notice->isVisible())
        failed = QStringLiteral("the dialog does not say it posts");
    // Counted before the tries, so confirmations from earlier steps do not matter; only a change
    // counts.
    const int asked = app.ui().count(QStringLiteral("confirm"));
    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    if (form)
        QTest::mouseClick(form->closeButton(), Qt::LeftButton);
    if (form && ModalHost::topDialog(app.app().window()))
        QTest::keyClick(ModalHost::topDialog(app.app().window()), Qt::Key_Escape);
    // Gives a late close or a late question time to appear before the checks.
    spinFor(50);
    if (app.ui().count(QStringLiteral("confirm")) != asked)
        failed = QStringLiteral("a way out was offered while it posted");
    if (!form || !form->isVisible())
        failed = QStringLiteral("the dialog went while it posted");
    // The held post can finish only from here on, so its outcome is left for the caller to await.
    app.sandbox().resume();
    return failed;
}

namespace {
// Walks the route tree and collects the locations that have a page builder. An entry without one
// is left out, but its children are still visited.
void addBuilt(const QList<RouteEntry>& entries, const FeatureModule& modules, bool guest, QStringList& locations)
{
    for (const RouteEntry& entry : entries) {
        // Skipping here leaves out the children as well, so a branch of the other kind is not
        // searched.
        if (entry.guestBinding != guest)
            continue;
        if (modules.pageBuilder(entry.page)) {
            QString location = entry.pattern;
            // Fills in each parameter with 1: "/agent/leases/:id/edit" becomes
            // "/agent/leases/1/edit".
            location.replace(QRegularExpression(QStringLiteral(":[A-Za-z]+")), QStringLiteral("1"));
            locations << location;
        }
        addBuilt(entry.children, modules, guest, locations);
    }
}
} // namespace

// Waits until no request runs, lets the event loop turn and then waits again, because handling one
// answer can start the next request. A wait that runs out is not reported.
void settle()
{
    const auto idle = [] {
        // Qt makes a reply a child of its network manager, so the children show what is still
        // under way.
        for (QNetworkReply* reply : HttpHelper::network().findChildren<QNetworkReply*>())
            if (reply->isRunning())
                return false;
        return true;
    };
    spinUntil(idle, 15000);
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    spinUntil(idle, 15000);
    QCoreApplication::processEvents();
}

QStringList builtLocations(bool guest)
{
    QStringList locations;
    // Takes the children of the first top-level route only, so the table must have at least that
    // one entry.
    addBuilt(AppPages::routes().first().children, FeatureModules::collected(), guest, locations);
    return locations;
}

// True means that the row was found and clicked, not that its page is shown; callers wait for the
// page themselves.
bool clickSideBar(QWidget* window, const QString& route)
{
    auto* bar = window->findChild<SideBar*>();
    if (!bar)
        return false;
    for (SideBarItemRow* r : bar->rows()) {
        const QString branch = r->entry().route;
        // The added slash keeps "/agent/fin" from counting as a parent of
        // "/agent/financials/deposits-ledger". A branch already unfolded is left alone, as a click
        // could fold it again.
        if (r->entry().hasChildren() && route.startsWith(branch + QLatin1Char('/')) && !r->isUnfolded())
            r->click();
    }
    // The rows are fetched again, since unfolding can bring in new ones. Here the route must match
    // exactly.
    for (SideBarItemRow* r : bar->rows())
        if (r->entry().route == route) {
            r->click();
            return true;
        }
    return false;
}

QString E2eApp::signIn(const DemoAccount& account)
{
    AuthController& controller = auth();
    controller.setEmail(account.email);
    controller.setPassword(account.password);
    try {
        runTask(controller.login());
        // The first step only opens the code step for such an account; the code is then read from
        // the sandbox, as if from a message.
        if (account.needsCode) {
            if (!controller.mfaRequired())
                return QStringLiteral("the code step did not open; dialogs: ") + shownErrors();
            const auto code = _sandbox->lastCode(account.email);
            if (!code)
                return QStringLiteral("the sandbox has no code for ") + account.email;
            controller.setMfaCode(*code);
            runTask(controller.verifyMfa());
        }
    } catch (const std::exception& e) {
        return QStringLiteral("sign-in raised: ") + QString::fromUtf8(e.what());
    }
    // Login can fail with a dialog and no exception, so the end state is what decides.
    if (!controller.isLoggedIn())
        return QStringLiteral("not signed in; dialogs: ") + shownErrors();
    return {};
}

// The router's location alone is not enough: an outlet must show the same location and have built
// its page.
bool E2eApp::showsRoute(const QString& route) const
{
    auto* router = _app ? _app->router() : nullptr;
    if (!router || router->currentLocation() != route || !_app->window())
        return false;
    for (auto* outlet : _app->window()->findChildren<RouterOutlet*>())
        if (outlet->shownLocation() == route && outlet->currentPage())
            return true;
    return false;
}

// On a landing page the router stays at "/", so the page is told by the start route of the visible
// outlet.
bool E2eApp::showsLandingPage(const QString& home) const
{
    auto* router = _app ? _app->router() : nullptr;
    if (!router || router->currentLocation() != QLatin1String("/") || !_app->window())
        return false;
    for (auto* outlet : _app->window()->findChildren<RouterOutlet*>())
        if (outlet->isVisibleTo(_app->window()) && outlet->startRoute() == home && outlet->currentPage())
            return true;
    return false;
}

bool E2eApp::showsLoginPage() const
{
    if (!_app || !_app->window())
        return false;
    // isVisibleTo leaves out login pages that are kept in the window but hidden behind another.
    for (auto* page : _app->window()->findChildren<LoginPage*>())
        if (page->isVisibleTo(_app->window()))
            return true;
    return false;
}

// Says where the router and the outlets stand, for failure messages; parts that do not exist yet
// are left out.
QString E2eApp::shownRoutes() const
{
    QStringList out;
    if (_app && _app->router())
        out << QStringLiteral("router at ") + _app->router()->currentLocation();
    if (_app && _app->window())
        for (auto* outlet : _app->window()->findChildren<RouterOutlet*>())
            out << QStringLiteral("outlet shows ") + outlet->startRoute() + QStringLiteral(" at ") + outlet->shownLocation();
    if (showsLoginPage())
        out << QStringLiteral("the login page");
    return out.join(QStringLiteral("; "));
}

// Empty when there are no errors and also when the start failed before the recorder was made.
QString E2eApp::shownErrors() const
{
    return _ui ? _ui->messages(QStringLiteral("error")).join(QLatin1Char('\n')) : QString();
}

} // namespace e2e
