#pragma once

#include "ui/widgets/page_focus.h"
#include "ui/widgets/scroll_memory.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class RouterDelegate;


// Shows the page of the router's current location; the page is made anew on
// every change of location and slides in from the right over the last one,
// unless it is a LocationFollower of the new location's page type that takes
// the location in place.
// The page it replaces goes at once: a picture of it stays underneath while
// the new one slides in, so nothing of the old page runs during the slide.
//
// Keyboard focus follows: a new page takes it on its first control
// (PageFocus::first), except while the keyboard works in an area that keeps
// it (the side bar). Coming back to a page left for a newer one (its back
// arrow, or its location opened again) puts focus on the control (or the list
// row) that had it when the page was left, when that is still there.
class RouterOutlet : public QWidget {
    Q_OBJECT
public:
    // Maps the router's location to the route whose page is shown (the shell
    // shows the landing page at "/" while the location stays "/").
    using StartRoute = std::function<QString(const QString& location)>;

    static constexpr int kTransitionMs = 300;

    explicit RouterOutlet(RouterDelegate* router, QWidget* parent = nullptr, StartRoute startRoute = {});
    ~RouterOutlet() override;

    QWidget* currentPage() const { return _page; }
    // The router's location when the page was made.
    QString shownLocation() const { return _location; }
    // The route the page was made for.
    QString startRoute() const { return _startRoute; }

    // The running slide of the newest page, null when none runs. Its value is
    // the share of the outlet's width the page still lies to the right.
    QVariantAnimation* transition() const { return _transition; }
    // The picture of the replaced page under the sliding one, null when none.
    QWidget* outgoingSnapshot() const { return _snapshot; }
    // Ends a running slide at once: the page in place, the picture gone.
    void finishTransition();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void pageChanged(const QString& location);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Tab inside the page follows the page's own controls, whatever the
    // shell made after it (the side bar's rows rebuilt for the new route).
    bool focusNextPrevChild(bool next) override;

private:
    void rebuild();
    void placePage();
    void moveFocus();

    QPointer<RouterDelegate> _router;
    StartRoute _resolve;
    QPointer<QWidget> _page;
    // The page's scrolling frame, which the slide moves.
    QPointer<QWidget> _holder;
    QPointer<QWidget> _snapshot;
    QPointer<QVariantAnimation> _transition;
    qreal _offset = 0; // share of the width the page lies to the right
    QString _location;
    QString _startRoute;
    QString _pageType; // the matched route's page type the page was made for
    // Where focus was in the pages left for a newer one, by location.
    QHash<QString, PageFocus::Address> _focusLeft;
    // The page was made before the outlet was on show: it takes focus on the first show.
    bool _enterOnShow = false;
    ScrollMemory _scrolls;
};
