/*
 * Draws one focus ring for the whole application and moves it from control to control. install()
 * puts a single keeper on the application object, where it sees the focus events of all widgets;
 * it decides from the focus reason and the kind of control whether to show, keep or hide the
 * frame. The frame asks colourFor() for its colour at each paint. Controls and areas take part
 * through the dynamic properties "focusRing" and "darkSurface", which are read at the time of use.
 */
#include "ui/widgets/focus_ring.h"

#include "ui/theme/theme_controller.h"
#include "ui/widgets/page_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

class FocusRingFrame : public QFocusFrame {
public:
    explicit FocusRingFrame(QWidget* parent) : QFocusFrame(parent)
    {
        setObjectName(QStringLiteral("focusRing"));
        // The frame lies over the control, so presses must pass through to it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QWidget* target = widget();
        if (!target)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ring = FocusRing::colourFor(target);
        const AppTheme theme = ThemeController::current();
        // A 2 px pen is centred on its path, so an inset of 1 keeps the ring within the frame and
        // covers 0 to 2 px from the edge. The inner path then lies at 2.5, and its 1 px line
        // covers 2 to 3, right against the ring.
        QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(outer, 8, 8);
        p.setPen(QPen(theme.dark ? QColor(Qt::black) : QColor(Qt::white), 1));
        p.drawRoundedRect(outer.adjusted(1.5, 1.5, -1.5, -1.5), 6.5, 6.5);
    }
};

bool isRingedControl(const QWidget* w)
{
    // A set property overrides the control's kind either way: false takes the ring from a button,
    // true gives it to any widget. Null is never ringed.
    if (!w || w->property("focusRing").isValid())
        return w && w->property("focusRing").toBool();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w);
}

class FocusRingKeeper : public QObject {
public:
    QPointer<FocusRingFrame> frame;
    QPointer<QWidget> around;

    void showAround(QWidget* w)
    {
        // The frame is a child widget and can't be drawn outside its window, so a control in
        // another window needs a new one. The QPointer turns null when the frame is destroyed
        // along with its window.
        if (!frame || frame->window() != w->window()) {
            if (frame)
                frame->deleteLater();
            frame = new FocusRingFrame(w->window());
        }
        around = w;
        frame->setWidget(w);
        frame->show();
        frame->update();
    }
    void hide()
    {
        around = nullptr;
        if (frame) {
            frame->setWidget(nullptr);
            frame->hide();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Windows and other non-widget objects get focus events too; the type check is what makes
        // the cast below valid.
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus moved by code shows the ring only while the keyboard is in use.
            const bool byKeys = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                reason == Qt::ShortcutFocusReason ||
                                ((reason == Qt::OtherFocusReason || reason == Qt::ActiveWindowFocusReason) &&
                                 PageFocus::lastInputWasKeyboard());
            if (isRingedControl(w) && byKeys)
                showAround(w);
            else if (w != around.data())
                hide();
        } else if (event->type() == QEvent::FocusOut && watched == around.data()) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // A menu or a pick-list's popup over the control keeps its ring.
            if (reason != Qt::PopupFocusReason)
                hide();
        }
        // Only watches: the event goes on to its receiver.
        return false;
    }
};

FocusRingKeeper* ringKeeper = nullptr;

} // namespace

namespace FocusRing {

void install()
{
    // A second filter would handle each event twice, so repeated calls do nothing.
    if (ringKeeper)
        return;
    PageFocus::inputCount(); // starts noting which input was used last
    ringKeeper = new FocusRingKeeper();
    ringKeeper->setParent(qApp);
    qApp->installEventFilter(ringKeeper);
}

QWidget* shownAround()
{
    return ringKeeper && ringKeeper->frame && ringKeeper->frame->isVisible() ? ringKeeper->around.data() : nullptr;
}

QColor colourFor(const QWidget* control)
{
    // Starts at the control itself, so a mark on it counts as much as one on an ancestor.
    for (const QWidget* w = control; w; w = w->parentWidget())
        if (w->property("darkSurface").toBool())
            return ThemeController::current().focusOnDark;
    return ThemeController::current().focusColor;
}

void setDarkSurface(QWidget* area)
{
    if (area)
        area->setProperty("darkSurface", true);
}

void mark(QWidget* control)
{
    if (control)
        control->setProperty("focusRing", true);
}

} // namespace FocusRing
