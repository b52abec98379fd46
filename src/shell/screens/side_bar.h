#pragma once

#include "shell/sidebar_menu.h"

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class NavigationController;
#include <QPropertyAnimation>
#include <QVariantAnimation>
class QVBoxLayout;

// One entry row: icon (top level) or tree connector (children), label and,
// for branches, the fold arrow. Painted by hand but still a button, so
// keyboard, screen readers and test robots can press it.
class SideBarItemRow : public QAbstractButton {
    Q_OBJECT
public:
    SideBarItemRow(SideBarEntry entry, int depth, bool collapsed, QWidget* parent = nullptr);

    const SideBarEntry& entry() const { return _entry; }
    int depth() const { return _depth; }
    bool isHighlighted() const { return _highlighted; }
    void setHighlighted(bool on);
    bool isUnfolded() const { return _unfolded; }
    void setUnfolded(bool on);
    bool isHovered() const { return _hovered; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void paintConnector(QPainter& p, const QRectF& box) const;

    SideBarEntry _entry;
    int _depth;
    bool _collapsed;
    bool _highlighted = false;
    bool _unfolded = false;
    bool _hovered = false;
};

// The children of a branch; folds and unfolds with a size animation.
class SideBarChildrenBlock : public QWidget {
    Q_OBJECT
public:
    SideBarChildrenBlock(QString route, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return _column; }
    const QString& route() const { return _route; }
    bool isUnfolded() const { return _unfolded; }
    // Animated unless `instant`.
    void setUnfolded(bool on, bool instant);

private:
    QString _route;
    QVBoxLayout* _column;
    bool _unfolded = false;
    QPointer<QVariantAnimation> _animation;
};

// The navigation column at the left of the shell: the menu of the current
// user type, highlighted and unfolded by the active route, collapsible to a
// 64-pixel rail, with the application version at its foot. It holds no state
// of its own: NavigationController, the signed-in user and the version
// controller drive it. In a drawer (narrow windows) it never collapses, has no
// collapse button and asks the drawer to close after a tap.
class SideBar : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int railWidth READ railWidth WRITE setRailWidth)
public:
    static constexpr int kCollapsedWidth = 64;
    static constexpr int kExpandedWidth = 230;

    // Without a controller the registered NavigationController is used.
    explicit SideBar(NavigationController* navigation = nullptr, QWidget* parent = nullptr);

    NavigationController* navigation() const { return _nav; }
    // Drawer form: narrow whatever the window's width.
    void setDrawerMode(bool drawer);
    bool isDrawerMode() const { return _drawerMode; }

    bool isNarrow() const;
    // Collapsed as shown: never while narrow.
    bool isCollapsedShown() const;
    std::optional<QString> role() const { return _builtRole; }
    QList<SideBarItemRow*> rows() const { return _rows; }
    SideBarItemRow* rowFor(const QString& labelPath) const;
    SideBarChildrenBlock* childrenOf(const QString& route) const;

    int railWidth() const { return _railWidth; }
    void setRailWidth(int width);

    // The forms behind the guest menu's "modal:" entries, installed by the
    // guest area: (the modal route, the row that was tapped). Until one is
    // installed those entries do nothing and say so in their tooltip.
    using GuestFormOpener = std::function<void(const QString& modalRoute, QWidget* context)>;
    static void setGuestFormOpener(GuestFormOpener opener);
    static bool hasGuestFormOpener();

    // Named as the tables and rules are documented.
    static QList<SideBarEntry> _getMenuItems(const std::optional<QString>& role)
    {
        return SideBarMenu::menuItems(role);
    }
    static bool _isRouteSelected(const QString& activeRoute, const QString& route)
    {
        return SideBarMenu::isRouteSelected(activeRoute, route);
    }
    static bool _branchContainsActiveRoute(const QString& activeRoute, const SideBarEntry& entry)
    {
        return SideBarMenu::branchContainsActiveRoute(activeRoute, entry);
    }

    static constexpr const char* kNotAvailableTooltip = "This form is not available yet";

Q_SIGNALS:
    // A tap on a narrow window: the drawer holding the side bar closes.
    void drawerCloseRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent*) override;

private:
    std::optional<QString> currentRole() const;
    void rebuild();
    void applyState(bool instant);
    void onActiveRouteChanged();
    void onCollapsedChanged();
    void onTap(const SideBarEntry& entry);
    void addEntry(QVBoxLayout* column, const SideBarEntry& entry, bool collapsed, int depth, const QString& path);
    QWidget* buildHeader(bool collapsed, bool narrow);
    QWidget* buildVersionFooter(bool collapsed);
    void watchVersion();
    void watchUser();

    NavigationController* _nav;
    bool _drawerMode = false;
    int _railWidth = kExpandedWidth;
    std::optional<QString> _builtRole;
    bool _builtNarrow = false;
    bool _builtCollapsed = false;
    bool _built = false;
    QPointer<QWidget> _body;
    QPointer<QPropertyAnimation> _widthAnimation;
    QPointer<QObject> _watchedWindow;
    QList<SideBarItemRow*> _rows;
    QList<QPair<QString, SideBarItemRow*>> _rowPaths;
    QList<QPair<SideBarItemRow*, SideBarChildrenBlock*>> _blocks;
    bool _versionWatched = false;
    bool _userWatched = false;
};

// The slide-in panel that holds the side bar on narrow windows, over a dim
// barrier; a tap on the barrier, Esc, or a tap on an entry closes it.
class SideBarDrawer : public QWidget {
    Q_OBJECT
public:
    explicit SideBarDrawer(QWidget* window, NavigationController* navigation = nullptr);

    SideBar* sideBar() const { return _sideBar; }
    bool isOpen() const { return _open; }
    void open();
    void close();

Q_SIGNALS:
    void openChanged(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fit();
    void slideTo(bool open);

    SideBar* _sideBar;
    bool _open = false;
    qreal _progress = 0; // 0 closed, 1 open
    QPointer<QVariantAnimation> _animation;
};
