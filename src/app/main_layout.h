#pragma once

#include <QWidget>

class RouterDelegate;
class RouterOutlet;

// The page of the root route: decides what fills the window and holds the
// nested outlet that shows the current page.
class MainLayout : public QWidget {
    Q_OBJECT
public:
    explicit MainLayout(RouterDelegate* router, QWidget* parent = nullptr);
    RouterOutlet* outlet() const { return _outlet; }

private:
    RouterOutlet* _outlet;
};
