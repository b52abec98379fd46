#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class AppBarCustom;
class AppVersionController;
class AuthController;
class RouterDelegate;
class RouterOutlet;
class SideBar;
class SideBarDrawer;

// The signed-in frame: the app bar, the side bar (a drawer on narrow
// windows) and the nested outlet that shows the page of the location.
// Pointer movement and clicks anywhere in it count as the user's activity.
class MainShell : public QWidget {
    Q_OBJECT
public:
    explicit MainShell(RouterDelegate* router, QWidget* parent = nullptr);
    ~MainShell() override;

    RouterOutlet* outlet() const { return _outlet; }
    SideBar* sideBar() const { return _sideBar; }
    AppBarCustom* appBar() const { return _appBar; }
    bool isNarrow() const { return _narrow; }

    // The location's path; at "/" the outlet shows the landing page of the
    // user type while this stays "/".
    static QString shownPath(const QString& location);
    // The route the outlet makes its page for.
    static QString startRoute(const QString& location);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Tab goes round the shell in reading order: the app bar, the side bar, the page.
    bool focusNextPrevChild(bool next) override;

private:
    void applyWidthClass();
    void syncActiveRouteAfterFrame();
    void nameLists(const QString& location);

    QPointer<RouterDelegate> _router;
    RouterOutlet* _outlet;
    SideBar* _sideBar;
    AppBarCustom* _appBar;
    QPointer<SideBarDrawer> _drawer;
    bool _narrow = false;
    bool _syncPending = false;
    QElapsedTimer _lastMoveReport;
};

// The page of the root route: decides, on every change of location, of the
// version policy and of the session, whether the window shows the blocking
// update screen, the login page or the shell.
class MainLayout : public QWidget {
    Q_OBJECT
public:
    enum class Gate { Block, Shell, Login };

    explicit MainLayout(RouterDelegate* router, QWidget* parent = nullptr);

    Gate gate() const { return _gate; }
    QWidget* content() const { return _content; }
    // Null unless the shell is shown.
    MainShell* shell() const;
    RouterOutlet* outlet() const;
    SideBar* sideBar() const;
    AppBarCustom* appBar() const;

    // The router's location, "/" when it has none.
    QString location() const;
    static bool isGuestRoute(const QString& location);

    // The back request (Esc, Alt+Left): closes the top dialog, else asks
    // whether to leave the application.
    QCoro::Task<void> _handleBackPress();
    // Tests: what leaving the application does.
    static void setExitHandlerForTesting(std::function<void()> handler);

private:
    void rebuildGate();
    void scheduleVersionNotice();

    QPointer<RouterDelegate> _router;
    QPointer<AppVersionController> _version;
    QPointer<AuthController> _auth;
    QPointer<QWidget> _content;
    Gate _gate = Gate::Login;
    bool _built = false;
    QString _shellUser;
    bool _backPressRunning = false;
};
