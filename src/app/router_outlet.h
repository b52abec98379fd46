#pragma once

#include <QPointer>
#include <QWidget>

class RouterDelegate;
class QVBoxLayout;

// Shows the page of the router's current location; the page is made anew on
// every change of location.
class RouterOutlet : public QWidget {
    Q_OBJECT
public:
    explicit RouterOutlet(RouterDelegate* router, QWidget* parent = nullptr);
    QWidget* currentPage() const { return _page; }
    QString shownLocation() const { return _location; }

Q_SIGNALS:
    void pageChanged(const QString& location);

private:
    void rebuild();

    QPointer<RouterDelegate> _router;
    QPointer<QWidget> _page;
    QVBoxLayout* _layout;
    QString _location;
};
