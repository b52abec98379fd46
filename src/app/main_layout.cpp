#include "app/main_layout.h"

#include "app/router_outlet.h"
#include "services/app_version/app_version_controller.h"
#include "app_version/screens/app_version_block_screen.h"
#include "auth/controllers/auth_controller.h"
#include "auth/screens/login_page.h"
#include "auth/services/session_manager.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "shell/screens/app_bar_custom.h"
#include "shell/screens/side_bar.h"
#include "ui/widgets/back_guard.h"
#include "ui/widgets/page_focus.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/responsive.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

std::function<void()>& exitHandler()
{
    static std::function<void()> handler;
    return handler;
}

AuthController* authController() { return Registry::instance().tryFind<AuthController>(); }

QString userKey(const AuthController* auth)
{
    if (!auth || !auth->isLoggedIn() || !auth->currentUser())
        return {};
    const User& u = *auth->currentUser();
    return QString::number(u.id.value_or(0)) + QLatin1Char(':') + u.userType.value_or(QString());
}

} // namespace

// ---- shell ---------------------------------------------------------------------

MainShell::MainShell(RouterDelegate* router, QWidget* parent) : QWidget(parent), _router(router)
{
    setObjectName(QStringLiteral("MainShell"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _appBar = new AppBarCustom(false, this);
    column->addWidget(_appBar);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _sideBar = new SideBar(nullptr, this);
    row->addWidget(_sideBar);
    _outlet = new RouterOutlet(router, this, &MainShell::startRoute);
    row->addWidget(_outlet, 1);
    column->addLayout(row, 1);

    connect(_appBar, &AppBarCustom::menuRequested, this, [this] {
        if (!_drawer)
            _drawer = new SideBarDrawer(window());
        _drawer->open();
    });
    connect(_outlet, &RouterOutlet::pageChanged, this, [this](const QString& location) {
        _outlet->setObjectName(QStringLiteral("router_outlet_") + shownPath(location));
        nameLists(location);
        syncActiveRouteAfterFrame();
    });
    _outlet->setObjectName(QStringLiteral("router_outlet_") + shownPath(router->currentLocation()));
    syncActiveRouteAfterFrame();

    // Pointer movement over the shell never reaches widgets without mouse
    // tracking, so the application's events are watched instead.
    qApp->installEventFilter(this);
    applyWidthClass();
}

MainShell::~MainShell()
{
    qApp->removeEventFilter(this);
    // The drawer lies over the whole window; it must not outlive the shell it belongs to
    // (a forced sign-out would leave it over the login page).
    delete _drawer.data();
}

QString MainShell::shownPath(const QString& location)
{
    const QString path = location.isEmpty() ? QString() : AppPages::pathOf(location);
    if (!path.isEmpty())
        return path;
    if (MainLayout::isGuestRoute(location))
        return QStringLiteral("/guest/listings");
    auto* auth = authController();
    return auth ? auth->homeRoute() : QStringLiteral("/");
}

QString MainShell::startRoute(const QString& location)
{
    const QString path = shownPath(location);
    if (path != QLatin1String("/"))
        return location.isEmpty() ? path : location;
    auto* auth = authController();
    return auth ? auth->homeRoute() : path;
}

bool MainShell::focusNextPrevChild(bool next)
{
    QWidget* from = window()->focusWidget();
    const QList<QWidget*> stops = PageFocus::tabStops(this);
    qsizetype at = -1;
    for (QWidget* w = from; at < 0 && w && w != this; w = w->parentWidget())
        at = stops.indexOf(w);
    if (at < 0 || stops.size() < 2)
        return QWidget::focusNextPrevChild(next);
    const qsizetype to = (at + (next ? 1 : stops.size() - 1)) % stops.size();
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void MainShell::nameLists(const QString& location)
{
    // A list page's table without a name of its own is named as the side bar names the page.
    QWidget* page = _outlet->currentPage();
    if (!page)
        return;
    const QString path = shownPath(location);
    QString label;
    // From the menu, not the rows: the folded rail shows no branch's entries.
    for (const SideBarEntry& e : SideBarMenu::flatten(SideBarMenu::menuItems(_sideBar->role())))
        if (e.route == path)
            label = e.label;
    if (label.isEmpty())
        return;
    for (QAbstractItemView* view : page->findChildren<QAbstractItemView*>())
        if (view->accessibleName().isEmpty())
            view->setAccessibleName(label);
}

void MainShell::syncActiveRouteAfterFrame()
{
    // The side bar follows one frame late, after the new page has been drawn.
    if (_syncPending)
        return;
    _syncPending = true;
    QTimer::singleShot(0, this, [this] {
        _syncPending = false;
        if (!_router)
            return;
        auto* nav = Registry::instance().tryFind<NavigationController>();
        const QString path = shownPath(_outlet->shownLocation());
        if (nav && nav->activeRoute() != path)
            nav->setActiveRoute(path);
    });
}

bool MainShell::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::TouchBegin)
        return false;
    QWidget* target = nullptr;
    if (watched->isWidgetType()) {
        target = static_cast<QWidget*>(watched);
    } else if (watched->isWindowType() && type == QEvent::MouseMove) {
        // The window sees every movement; the widget under the pointer says where.
        if (window()->windowHandle() == watched)
            target = window()->childAt(window()->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
    }
    if (!target || !isVisible())
        return false;
    const bool inShell = target == this || isAncestorOf(target)
                         || (_drawer && (target == _drawer || _drawer->isAncestorOf(target)));
    if (!inShell)
        return false;
    // Movement arrives by the hundred per second and each report is stored:
    // one a second is plenty for a window measured in minutes.
    if (type == QEvent::MouseMove && _lastMoveReport.isValid() && _lastMoveReport.elapsed() < 1000)
        return false;
    if (type == QEvent::MouseMove)
        _lastMoveReport.start();
    // A missing session manager is no fault.
    if (auto* manager = Registry::instance().tryFind<SessionManager>())
        manager->_recordActivity();
    return false;
}

void MainShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidthClass();
}

void MainShell::applyWidthClass()
{
    // A tablet window folds the side bar to its rail, so the page keeps most
    // of the width; a wide one opens it again.
    if (!Responsive::isMobile(this))
        if (auto* nav = Registry::instance().tryFind<NavigationController>())
            nav->foldSidebarForWidth(Responsive::foldsSideBar(this));
    // Narrow windows get the side bar as a drawer opened from the app bar.
    const bool narrow = Responsive::isMobile(this);
    if (narrow == _narrow && _sideBar->isVisibleTo(this) == !narrow)
        return;
    _narrow = narrow;
    _sideBar->setVisible(!narrow);
    _appBar->setShowMenuButton(narrow);
    if (!narrow && _drawer)
        _drawer->close();
}

// ---- gate ----------------------------------------------------------------------

MainLayout::MainLayout(RouterDelegate* router, QWidget* parent) : QWidget(parent), _router(router)
{
    setObjectName(QStringLiteral("MainLayout"));
    auto& registry = Registry::instance();
    // The binding's controller stays; this one is dropped unused. The shell
    // looks the navigation state up when it needs it.
    registry.put(new NavigationController());
    _version = registry.tryFind<AppVersionController>();
    _auth = registry.tryFind<AuthController>();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFocusPolicy(Qt::ClickFocus);

    if (_version)
        connect(_version, &AppVersionController::currentPolicyChanged, this, &MainLayout::rebuildGate);
    if (_auth) {
        connect(_auth, &AuthController::loggedInChanged, this, &MainLayout::rebuildGate);
        connect(_auth, &AuthController::accessTokenChanged, this, &MainLayout::rebuildGate);
        connect(_auth, &AuthController::currentUserChanged, this, &MainLayout::rebuildGate);
    }
    connect(router, &RouterDelegate::locationChanged, this, &MainLayout::rebuildGate);

    // The system back request of this desktop; dialogs, which sit above the
    // layout, keep their own Esc.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this] { fireAndForget(_handleBackPress(), QStringLiteral("MainLayout")); });
    }
    rebuildGate();
}

QString MainLayout::location() const
{
    if (!_router)
        return QStringLiteral("/");
    const QString current = _router->currentLocation();
    if (!current.isEmpty())
        return current;
    const QStringList history = _router->history();
    return history.isEmpty() || history.last().isEmpty() ? QStringLiteral("/") : history.last();
}

bool MainLayout::isGuestRoute(const QString& location)
{
    return location.startsWith(QLatin1String("/guest/listings")) || location.startsWith(QLatin1String("/guest/favorites"));
}

MainShell* MainLayout::shell() const { return _gate == Gate::Shell ? qobject_cast<MainShell*>(_content.data()) : nullptr; }
RouterOutlet* MainLayout::outlet() const { return shell() ? shell()->outlet() : nullptr; }
SideBar* MainLayout::sideBar() const { return shell() ? shell()->sideBar() : nullptr; }
AppBarCustom* MainLayout::appBar() const { return shell() ? shell()->appBar() : nullptr; }

void MainLayout::rebuildGate()
{
    if (_version && _version->hasSoftNotice())
        scheduleVersionNotice();

    const QString where = location();
    Gate want = Gate::Login;
    if (_version && _version->hasBlockingUpdate())
        want = Gate::Block;
    else if ((_auth && _auth->isLoggedIn()) || isGuestRoute(where))
        want = Gate::Shell;

    // What is shown stays when the decision does: the login form keeps what
    // was typed, the shell keeps its side bar while its outlet follows the
    // location. A different user gets a fresh shell.
    const QString user = userKey(_auth);
    if (_built && want == _gate && (want != Gate::Shell || user == _shellUser))
        return;

    if (_content) {
        for (auto* outlet : _content->findChildren<RouterOutlet*>())
            if (_router)
                disconnect(_router, nullptr, outlet, nullptr);
        _content->hide();
        layout()->removeWidget(_content);
        _content->deleteLater();
    }
    switch (want) {
    case Gate::Block:
        _content = new AppVersionBlockScreen(_version, this);
        break;
    case Gate::Shell:
        _content = new MainShell(_router, this);
        break;
    case Gate::Login:
        _content = new LoginPage(this);
        break;
    }
    _gate = want;
    _built = true;
    _shellUser = want == Gate::Shell ? user : QString();
    layout()->addWidget(_content);
    _content->show();
}

void MainLayout::scheduleVersionNotice()
{
    const auto notice = _version->maybeShowNotice();
    if (!notice)
        return;
    QTimer::singleShot(0, this, [self = QPointer<MainLayout>(this), notice = *notice] {
        if (!self || !self->isVisible() || !self->_version)
            return;
        auto* dialog = new AppVersionNoticeDialog(self->_version, notice.title, notice.message, notice.offersUpdate);
        QObject::connect(dialog, &AppVersionNoticeDialog::closeRequested, dialog, [dialog] {
            if (ModalHost* host = ModalHost::hostOf(dialog))
                host->finish(ModalHost::Dismissed);
        });
        fireAndForget(DialogUtils::showDialog(dialog, {}, self), QStringLiteral("AppVersionNotice"));
    });
}

QCoro::Task<void> MainLayout::_handleBackPress()
{
    if (_backPressRunning)
        co_return;
    if (UiBridge* bridge = UiBridge::current(); bridge && bridge->isDialogOpen()) {
        bridge->closeTopDialog();
        co_return;
    }
    if (const BackGuard::Handler held = BackGuard::active()) {
        co_await held();
        co_return;
    }
    // Above the root of the history a back request goes back; only the root asks before leaving.
    if (_gate == Gate::Shell && _router && _router->history().size() > 1) {
        _router->back();
        co_return;
    }
    QPointer<MainLayout> self(this);
    _backPressRunning = true;
    const std::optional<bool> answer = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Exit"), QStringLiteral("Are you sure you want to exit?"), QStringLiteral("Exit App"),
        QStringLiteral("Cancel"));
    if (!self)
        co_return;
    _backPressRunning = false;
    if (answer.value_or(false)) {
        if (exitHandler())
            exitHandler()();
        else
            QCoreApplication::quit();
    }
}

void MainLayout::setExitHandlerForTesting(std::function<void()> handler) { exitHandler() = std::move(handler); }
