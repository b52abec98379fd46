/*
 * Shows a short notice at the bottom of a window, one at a time. show() dismisses the notice still
 * up and creates the next, which places, shows and times itself in its constructor. The timer and
 * show() both end it through dismiss(), where `_gone` makes sure that happens once. An event
 * filter on the window keeps the notice placed and on top.
 */
#include "ui/widgets/snack_bar.h"

#include "foundation/config/durations.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QEvent>
#include <QHBoxLayout>

namespace {
QColor fillOf(SnackBar::Kind kind)
{
    switch (kind) {
    case SnackBar::Kind::Success: return Material::green600;
    case SnackBar::Kind::Warning: return Material::orange;
    case SnackBar::Kind::Error: return Material::red600;
    case SnackBar::Kind::Info: break;
    }
    return Material::grey800;
}
} // namespace

SnackBar* SnackBar::show(QWidget* parent, const QString& text, Kind kind,
                         std::optional<std::chrono::milliseconds> duration, bool leadingDot)
{
    QWidget* window = parent ? parent->window() : nullptr;
    if (!window)
        return nullptr;
    if (SnackBar* old = current(window))
        old->dismiss();
    return new SnackBar(window, text, kind, duration.value_or(Durations::current().kit.snackBar), leadingDot);
}

SnackBar* SnackBar::current(const QWidget* widget)
{
    const QWidget* window = widget ? widget->window() : nullptr;
    if (!window)
        return nullptr;
    // A dismissed notice stays a child of the window until its deferred deletion, so `_gone` tells
    // it from the live one.
    for (SnackBar* s : window->findChildren<SnackBar*>(Qt::FindDirectChildrenOnly))
        if (!s->_gone)
            return s;
    return nullptr;
}

SnackBar::SnackBar(QWidget* window, const QString& text, Kind kind, std::chrono::milliseconds duration,
                   bool leadingDot)
    : QWidget(window), _window(window), _kind(kind)
{
    setObjectName(QStringLiteral("SnackBar"));
    setAccessibleName(text);
    // A QWidget subclass doesn't paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SnackBar { background: %1; border-radius: 8px; }").arg(UiKit::css(fillOf(kind))));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    if (leadingDot) {
        auto* dot = new QWidget(this);
        dot->setObjectName(QStringLiteral("snackBarDot"));
        dot->setFixedSize(10, 10);
        dot->setAttribute(Qt::WA_StyledBackground);
        dot->setStyleSheet(QStringLiteral("#snackBarDot { background: white; border-radius: 5px; }"));
        row->addWidget(dot, 0, Qt::AlignVCenter);
        row->addSpacing(8);
    }
    _text = PlainLabel::make(text, 14, 500, Qt::white, QStringLiteral("snackBarText"))->wrapped();
    row->addWidget(_text, 1);
    window->installEventFilter(this);
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer); // never before its time
    connect(&_timer, &QTimer::timeout, this, &SnackBar::dismiss);
    _timer.start(duration);
    // Placed before it is shown, and after the text is in the row, since the height depends on it.
    place();
    QWidget::show();
    raise();
}

QString SnackBar::text() const { return _text->text(); }

void SnackBar::dismiss()
{
    if (_gone)
        return;
    _gone = true;
    _timer.stop();
    hide();
    // Deletion is deferred, so receivers of the signal can still use the notice.
    Q_EMIT dismissed();
    deleteLater();
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event)
{
    // The window already has its new size when this event arrives. Returning false below lets the
    // window handle its events as usual.
    if (watched == _window && event->type() == QEvent::Resize)
        place();
    // A layer opened after the notice must not cover it.
    if (watched == _window && event->type() == QEvent::ChildAdded && !_gone)
        QMetaObject::invokeMethod(this, [this] { raise(); }, Qt::QueuedConnection);
    return false;
}

void SnackBar::place()
{
    if (!_window)
        return;
    // A window 800 wide gives a width of 560 at x = 120; one 400 wide gives 368 at x = 16.
    const int w = std::min(560, _window->width() - 32);
    // The text wraps, so the height follows from the width; the size hint serves when the layout
    // gives no such height.
    const int h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
    setGeometry((_window->width() - w) / 2, _window->height() - 16 - h, w, h);
}
