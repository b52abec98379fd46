/*
 * Paints coloured notice cards and brings them into a window one at a time. A request joins a
 * list, and when no card is up the queue builds one, places it above the window's top edge and
 * starts a slide and a stay timer; the timer or an upward swipe slides it out, while a tap closes
 * it at once. Two movements add up: the queue keeps a progress from 0 to 1, and the card adds an
 * offset from its own entrance. Both ways out end in finishCurrent, which frees the queue for the
 * next request.
 */
#include "shell/screens/custom_notification_popup.h"

#include "shell/screens/shell_widgets.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/icons/icons.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/plain_label.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace {

QColor white(qreal opacity) { return ShellWidgets::withAlpha(Qt::white, opacity); }

const NotificationPopupQueue::Timings& popupTimings() { return NoticeTimings::current(); }

// The card's own margins inside the notice, and the notice's in the window.
constexpr int kMarginX = 16;
// The widest shadow layer reaches 4 + 4 = 8 px below the card, so a smaller margin would cut it
// off at the widget's edge.
constexpr int kMarginY = 8;
constexpr int kNoticeMarginX = 16;
constexpr int kNoticeMarginY = 8;
// Less the 20 px padding above and below, this leaves 56 px, exactly the height of the icon box.
constexpr int kCardHeight = 96;

} // namespace

// ---- CustomNotificationPopup

CustomNotificationPopup::CustomNotificationPopup(QString title, QString message, Callback, QList<QColor> gradientColors,
                                                 QString icon, QWidget* parent)
    : QWidget(parent)
    , _title(std::move(title))
    , _message(std::move(message))
    , _gradient(gradientColors.size() >= 2 ? std::move(gradientColors) : defaultGradient())
    , _icon(icon.isEmpty() ? QStringLiteral("bell") : std::move(icon))
{
    setObjectName(QStringLiteral("CustomNotificationPopup"));
    setAccessibleName(_title);
    setAccessibleDescription(_message);
    PlainLabel::setPlainToolTip(this, _title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    _controller = new QVariantAnimation(this);
    _controller->setDuration(int(popupTimings().cardEntrance.count()));
    _controller->setStartValue(0.0);
    _controller->setEndValue(1.0);
    // The animated value itself is not read: slideOffset() and fadeOpacity() work from the elapsed
    // time with their own curves. The signal is needed because the card does not move itself.
    connect(_controller, &QVariantAnimation::valueChanged, this, [this] {
        update();
        Q_EMIT entranceStepped();
    });
}

// A finished entrance is Stopped again, but its time then stands at the duration, so the time
// check keeps a later show from replaying it.
void CustomNotificationPopup::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Once, on the first appearance.
    if (_controller->state() == QAbstractAnimation::Stopped && _controller->currentTime() == 0)
        _controller->start();
}

// Zero or negative, to be added to the y of the resting place. With a height of 112, halfway
// through OutCubic gives 0.875, so the offset is -14; at the start it is -112. A zero duration
// counts as arrived.
int CustomNotificationPopup::slideOffset() const
{
    const int duration = _controller->duration();
    const qreal t = duration > 0 ? qreal(_controller->currentTime()) / duration : 1.0;
    return -qRound(sizeHint().height() * (1.0 - _slideAnimation.valueForProgress(t)));
}

qreal CustomNotificationPopup::fadeOpacity() const
{
    const int duration = _controller->duration();
    const qreal t = duration > 0 ? qreal(_controller->currentTime()) / duration : 1.0;
    return _fadeAnimation.valueForProgress(t);
}

// Used when the caller gives fewer than two colours, so the gradient stops in paintEvent can be
// spread from 0 to 1.
QList<QColor> CustomNotificationPopup::defaultGradient()
{
    return {QColor::fromRgba(0xFF667EEA), QColor::fromRgba(0xFF764BA2)};
}

QSize CustomNotificationPopup::sizeHint() const { return {560, kCardHeight + 2 * kMarginY}; }

void CustomNotificationPopup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(fadeOpacity());
    const QRectF outer = QRectF(rect()).adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY);
    // Soft shadow below the card.
    for (int i = 4; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 10));
        // Each layer is moved 4 px down and its radius grows with its spread; the faint layers
        // overlap, so the shadow is darkest next to the card.
        p.drawRoundedRect(outer.adjusted(-i, -i + 4, i, i + 4), 20 + i, 20 + i);
    }
    QPainterPath clip;
    clip.addRoundedRect(outer, 20, 20);
    QLinearGradient g(outer.topLeft(), outer.bottomRight());
    for (int i = 0; i < _gradient.size(); ++i)
        g.setColorAt(_gradient.size() == 1 ? 0 : qreal(i) / (_gradient.size() - 1), _gradient[i]);
    // The white base covers the shadow under the card and lets translucent gradient colours blend
    // with white instead of the window.
    p.fillPath(clip, Qt::white);
    p.fillPath(clip, g);
    p.setClipPath(clip);

    const QRectF content = outer.adjusted(20, 20, -20, -20);
    const QRectF iconBox(content.left(), content.center().y() - 28, 56, 56);
    p.setPen(QPen(white(0.30), 1.5));
    p.setBrush(white(0.25));
    // Inset by half the 1.5 px pen so the outline stays within the 56 px box.
    p.drawRoundedRect(iconBox.adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
    const QPixmap pm = Icons::pixmap(_icon, Qt::white, 32, devicePixelRatioF());
    if (!pm.isNull())
        p.drawPixmap(QPointF(iconBox.center().x() - 16, iconBox.center().y() - 16), pm);

    const qreal textLeft = iconBox.right() + 16;
    // Keeps 28 px for the chevron and a 12 px gap before it.
    const qreal textRight = content.right() - 28 - 12;
    const qreal textWidth = std::max<qreal>(0, textRight - textLeft);
    QFont titleFont = AppFonts::font(17, 700);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    const QFontMetricsF tm(titleFont);
    const QFont bodyFont = AppFonts::font(14, 400);
    const QFontMetricsF bm(bodyFont);
    const qreal lineHeight = bm.height() * 1.3;
    // Room for two message lines is counted even when one is enough, so the title's height in the
    // card does not depend on the message.
    const qreal blockHeight = tm.height() + 6 + lineHeight * 2;
    qreal y = content.center().y() - blockHeight / 2;
    p.setFont(titleFont);
    p.setPen(Qt::white);
    p.drawText(QRectF(textLeft, y, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(_title, Qt::ElideRight, textWidth));
    y += tm.height() + 6;
    // At most two lines of the message; the second one ends with an ellipsis.
    p.setFont(bodyFont);
    p.setPen(white(0.90));
    // Turns line breaks and runs of blanks into single spaces, the only break points the wrapping
    // below looks for.
    QString rest = _message.simplified();
    for (int line = 0; line < 2 && !rest.isEmpty(); ++line) {
        QString text = rest;
        if (line == 0 && bm.horizontalAdvance(rest) > textWidth) {
            int cut = rest.size();
            // Steps back from space to space until the piece fits. "Backup of Berlin finished" is
            // tried at 25, 16, 9 and then 6 characters; -1, when no space is left, ends the loop
            // too.
            while (cut > 0 && bm.horizontalAdvance(rest.left(cut)) > textWidth)
                cut = rest.lastIndexOf(QLatin1Char(' '), cut - 1);
            if (cut <= 0)
                cut = std::max(1, int(bm.elidedText(rest, Qt::ElideNone, textWidth).size()));
            text = rest.left(cut);
            rest = rest.mid(cut).trimmed();
        } else {
            text = bm.elidedText(rest, Qt::ElideRight, textWidth);
            // Ends the loop, so a message that fits on the first line draws no second one.
            rest.clear();
        }
        p.drawText(QRectF(textLeft, y, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += lineHeight;
    }
    const QPixmap chevron = Icons::pixmap(QStringLiteral("chevron-right"), white(0.80), 28, devicePixelRatioF());
    if (!chevron.isNull())
        p.drawPixmap(QPointF(content.right() - 28, content.center().y() - 14), chevron);
}

void CustomNotificationPopup::mousePressEvent(QMouseEvent* e)
{
    _pressed = true;
    _swiped = false;
    // Global coordinates, because the card may be sliding under the pointer and local ones would
    // shift with it.
    _pressAt = e->globalPosition();
    e->accept();
}

void CustomNotificationPopup::mouseMoveEvent(QMouseEvent* e)
{
    if (!_pressed || _swiped)
        return;
    // Pressed at y 100, the swipe fires at 75 (25 px up) but not at 76. _swiped then blocks a
    // second signal until the next press.
    if (_pressAt.y() - e->globalPosition().y() > 24) {
        _swiped = true;
        Q_EMIT swipedAway();
    }
}

void CustomNotificationPopup::mouseReleaseEvent(QMouseEvent* e)
{
    const bool wasPressed = _pressed;
    _pressed = false;
    // Releasing outside the card cancels the click, and a press that became a swipe is not also a
    // tap.
    if (wasPressed && !_swiped && rect().contains(e->position().toPoint()))
        Q_EMIT tapped();
}

void CustomNotificationPopup::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        Q_EMIT tapped();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        Q_EMIT swipedAway();
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---- NotificationPopupQueue

NotificationPopupQueue& NotificationPopupQueue::instance()
{
    // Created on first use and never deleted, so no destructor runs for it during static teardown.
    static auto* queue = new NotificationPopupQueue();
    return *queue;
}


void NotificationPopupQueue::show(QWidget* window, QString title, QString message,
                                  CustomNotificationPopup::Callback onTap, QList<QColor> gradientColors, QString icon)
{
    if (!window)
        window = DialogUtils::rootWindow();
    if (!window)
        window = QApplication::activeWindow();
    if (!window)
        return; // nowhere to show it
    _pending.append({window, std::move(title), std::move(message), std::move(onTap), std::move(gradientColors),
                     std::move(icon)});
    // Otherwise finishCurrent moves the queue on. A tap's action that calls show() finds _current
    // already null, so the oldest pending request starts at once and the delayed showNext is
    // skipped.
    if (!_current)
        showNext();
}

// Expects no current notice; both callers check that first. Requests whose window has been
// destroyed are dropped when they reach the front, without running their action.
void NotificationPopupQueue::showNext()
{
    while (!_pending.isEmpty() && !_pending.first().window)
        _pending.removeFirst();
    if (_pending.isEmpty())
        return;
    Request r = _pending.takeFirst();
    _window = r.window;
    _exiting = false;
    auto* popup = new CustomNotificationPopup(r.title, r.message, r.onTap, r.gradient, r.icon, _window);
    _current = popup;
    auto onTap = r.onTap;
    connect(popup, &CustomNotificationPopup::tapped, this, [this, popup, onTap] {
        if (popup != _current)
            return;
        // Closing comes first so the action can ask for a new notice. The card is only scheduled
        // for deletion, so it outlives this handler of its own signal.
        closeCurrent();
        if (onTap)
            onTap();
    });
    connect(popup, &CustomNotificationPopup::swipedAway, this, [this, popup] {
        if (popup == _current)
            startExit();
    });

    // The card slides and fades in over its own, shorter entrance.
    connect(popup, &CustomNotificationPopup::entranceStepped, this, [this, popup] {
        if (popup == _current)
            place(_progress);
    });
    if (_window)
        _window->installEventFilter(this);

    // Placed before it is shown, so it does not appear at a default position first.
    place(0);
    popup->show();
    popup->raise();

    auto* slide = new QVariantAnimation(this);
    _slide = slide;
    slide->setDuration(int(popupTimings().transition.count()));
    slide->setEasingCurve(QEasingCurve::OutCirc);
    slide->setStartValue(0.0);
    slide->setEndValue(1.0);
    connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { place(v.toReal()); });
    slide->start(QAbstractAnimation::DeleteWhenStopped);

    // The stay is counted from the start of the entrance.
    auto* stay = new QTimer(popup);
    // The timer is a child of the card and goes with it, so it cannot end a later notice.
    _stayTimer = stay;
    stay->setSingleShot(true);
    connect(stay, &QTimer::timeout, this, [this, popup] {
        if (popup == _current)
            startExit();
    });
    stay->start(popupTimings().stay);
    Q_EMIT shown(popup);
}

QRect NotificationPopupQueue::restingGeometry() const
{
    if (!_current || !_window)
        return {};
    return QRect(kNoticeMarginX, kNoticeMarginY, std::max(0, _window->width() - 2 * kNoticeMarginX),
                 _current->sizeHint().height());
}

// For a 112 px high card y runs from -112 at progress 0 through -52 at 0.5 to 8 at 1. The progress
// is kept so that a resize or an entrance step can place the card again without moving the slide
// on.
void NotificationPopupQueue::place(qreal progress)
{
    _progress = progress;
    if (!_current || !_window)
        return;
    // From just above the window's top edge down to its resting place; the
    // card's own entrance adds its slide on top.
    const QRect rest = restingGeometry();
    const int y = qRound(-rest.height() + (rest.y() + rest.height()) * progress);
    _current->setGeometry(rest.x(), y + _current->slideOffset(), rest.width(), rest.height());
}

bool NotificationPopupQueue::eventFilter(QObject* watched, QEvent* event)
{
    // The notice spans the window, also after it was resized.
    if (watched == _window && event->type() == QEvent::Resize && _current)
        place(_progress);
    return QObject::eventFilter(watched, event);
}

void NotificationPopupQueue::startExit()
{
    // The stay timer and a swipe can both ask for the exit; only the first starts it.
    if (!_current || _exiting)
        return;
    _exiting = true;
    if (_stayTimer)
        _stayTimer->stop();
    if (_slide)
        _slide->stop();
    const qreal from = _progress;
    auto* slide = new QVariantAnimation(this);
    _slide = slide;
    slide->setDuration(int(popupTimings().transition.count()));
    slide->setEasingCurve(QEasingCurve::OutCirc);
    // Starts from where the card is, so one dismissed halfway in turns back without a jump.
    slide->setStartValue(std::clamp<qreal>(from, 0, 1));
    slide->setEndValue(0.0);
    connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { place(v.toReal()); });
    connect(slide, &QVariantAnimation::finished, this, &NotificationPopupQueue::finishCurrent);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void NotificationPopupQueue::closeCurrent()
{
    if (!_current)
        return;
    // An animation stopped before its end does not emit finished, so an interrupted exit slide
    // will not call finishCurrent; the call below does.
    if (_slide)
        _slide->stop();
    finishCurrent();
}

void NotificationPopupQueue::finishCurrent()
{
    if (_current) {
        _current->hide();
        // Deferred, because this may run inside a signal of the card itself; hiding it first takes
        // it off the screen right away.
        _current->deleteLater();
    }
    if (_window)
        _window->removeEventFilter(this);
    // Cleared before gone() is emitted, so a listener that calls show() gets its turn immediately.
    _current = nullptr;
    _exiting = false;
    Q_EMIT gone();
    // The next one after this event, so a tap's action runs before it appears.
    QTimer::singleShot(0, this, [this] {
        if (!_current)
            showNext();
    });
}

// A null window is allowed; the queue then picks one, or drops the request if there is none.
void showCustomNotification(QString title, QString message, std::function<void()> onTap, QList<QColor> gradientColors,
                            QString icon, QWidget* window)
{
    NotificationPopupQueue::instance().show(window, std::move(title), std::move(message), std::move(onTap),
                                            std::move(gradientColors), std::move(icon));
}
