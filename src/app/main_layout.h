#pragma once

#include <QPointer>
#include <QWidget>

class RouterDelegate;
class RouterOutlet;
class SideBar;
class SideBarDrawer;
class AppBarCustom;

// The page of the root route: the app bar, the side bar (a drawer on narrow
// windows) and the nested outlet that shows the current page.
class MainLayout : public QWidget {
    Q_OBJECT
public:
    explicit MainLayout(RouterDelegate* router, QWidget* parent = nullptr);
    RouterOutlet* outlet() const { return _outlet; }
    SideBar* sideBar() const { return _sideBar; }
    AppBarCustom* appBar() const { return _appBar; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyWidthClass();

    RouterOutlet* _outlet;
    SideBar* _sideBar;
    AppBarCustom* _appBar;
    QPointer<SideBarDrawer> _drawer;
    bool _narrow = false;
};
