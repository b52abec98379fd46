#include "ui/theme/style_sheet_caches.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QPointer>
#include <QStyle>
#include <QWidget>

namespace {

// A widget the style sheet style knows, so that its caches are told of the
// widget's `destroyed` signal. The signal is emitted with the pointer of a
// part that has gone, and the caches drop what they hold for that part. Only
// the caches listen to it: the widget is never shown or put anywhere.
class Forgetter : public QWidget {
public:
    void forget(QObject* gone)
    {
        if (!listened())
            return;
        Q_EMIT destroyed(gone);
    }

private:
    bool listened()
    {
        if (receivers(SIGNAL(destroyed(QObject*))) > 0)
            return true;
        // The caches are made with the first style sheet style and go with
        // the last: a later sheet has new ones that must learn of this widget.
        setAttribute(Qt::WA_StyleSheet, false);
        style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        return receivers(SIGNAL(destroyed(QObject*))) > 0;
    }
};

class PartWatch : public QObject {
public:
    PartWatch() : forgetter(new Forgetter()) {}
    ~PartWatch() override { delete forgetter; }

    QPointer<Forgetter> forgetter;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded &&
            (qobject_cast<QComboBox*>(watched) || qobject_cast<QAbstractSpinBox*>(watched))) {
            QObject* part = static_cast<QChildEvent*>(event)->child();
            connect(part, &QObject::destroyed, forgetter.data(), [f = forgetter.data()](QObject* gone) { f->forget(gone); });
        }
        return false;
    }
};

QPointer<PartWatch> watch;

} // namespace

namespace StyleSheetCaches {

void install()
{
    if (watch || !qApp)
        return;
    watch = new PartWatch();
    qApp->installEventFilter(watch);
    // The forgetter is a widget: it goes while the application object still
    // stands (its post routines), not with the application's children.
    qAddPostRoutine([] { delete watch.data(); });
}

} // namespace StyleSheetCaches
