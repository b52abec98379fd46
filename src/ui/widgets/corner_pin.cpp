/*
 * Lays a widget over a page and puts it back in place at each resize of the page. Every pinning
 * function passes its own placement rule to a Pin, an event filter owned by the pinned widget,
 * which runs the rule once straight away and again on page resizes. place() finds that Pin by its
 * object name and reruns the rule.
 */
#include "ui/widgets/corner_pin.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Keeps `pinned` where `put` places it on `page`, at every resize of the page;
// it goes with the pinned widget.
class Pin : public QObject {
public:
    using Put = std::function<void(QWidget* pinned, QWidget* page)>;
    Pin(QWidget* pinned, QWidget* page, Put put) : QObject(pinned), _pinned(pinned), _page(page), _put(std::move(put))
    {
        setObjectName(QStringLiteral("cornerPin"));
        page->installEventFilter(this);
    }
    void place()
    {
        if (_pinned && _page)
            _put(_pinned, _page);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == _page && event->type() == QEvent::Resize)
            place();
        // Returning false lets the page still handle its own resize.
        return false;
    }

private:
    QWidget* _pinned;
    // The page may be destroyed before the pinned widget; this pointer then turns null and place()
    // does nothing.
    QPointer<QWidget> _page;
    Put _put;
};

void pinWith(QWidget* pinned, QWidget* page, Pin::Put put) { (new Pin(pinned, page, std::move(put)))->place(); }

} // namespace

namespace CornerPin {

void pin(QWidget* button, QWidget* page, int right, std::function<int()> bottom)
{
    pinWith(button, page, [right, bottom = std::move(bottom)](QWidget* b, QWidget* p) {
        b->adjustSize();
        // Asked at each placement, so a changed offset counts from the next one.
        const int fromBottom = bottom ? bottom() : 0;
        b->move(p->width() - b->width() - right, p->height() - b->height() - fromBottom);
        b->raise();
    });
}

void pinTopRight(QWidget* control, QWidget* page, int right, int top)
{
    pinWith(control, page, [right, top](QWidget* c, QWidget* p) {
        c->adjustSize();
        c->move(p->width() - c->width() - right, top);
    });
}

void cover(QWidget* layer, QWidget* page)
{
    pinWith(layer, page, [](QWidget* l, QWidget* p) { l->setGeometry(p->rect()); });
}

void place(QWidget* button)
{
    if (auto* p = button->findChild<Pin*>(QStringLiteral("cornerPin"), Qt::FindDirectChildrenOnly))
        p->place();
}

} // namespace CornerPin
