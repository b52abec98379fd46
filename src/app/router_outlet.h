#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class RouterDelegate;
class QVBoxLayout;

// Shows the page of the router's current location; the page is made anew on
// every change of location.
class RouterOutlet : public QWidget {
    Q_OBJECT
public:
    // Maps the router's location to the route whose page is shown (the shell
    // shows the landing page at "/" while the location stays "/").
    using StartRoute = std::function<QString(const QString& location)>;

    explicit RouterOutlet(RouterDelegate* router, QWidget* parent = nullptr, StartRoute startRoute = {});
    QWidget* currentPage() const { return _page; }
    // The router's location when the page was made.
    QString shownLocation() const { return _location; }
    // The route the page was made for.
    QString startRoute() const { return _startRoute; }

Q_SIGNALS:
    void pageChanged(const QString& location);

private:
    void rebuild();

    QPointer<RouterDelegate> _router;
    StartRoute _resolve;
    QPointer<QWidget> _page;
    QVBoxLayout* _layout;
    QString _location;
    QString _startRoute;
};
