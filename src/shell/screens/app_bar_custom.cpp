/*
 * Draws the application's top bar and keeps it in step with the login state, the theme and the
 * window width. rebuild() replaces the whole body: menu button, brand, then the bell and profile
 * chip or a Sign In button. Login and theme changes, a change of width class and
 * setShowMenuButton() lead there, while a change of user data alone goes to refreshUser(). The
 * bell takes its counts from UnreadBadge signals, and its "+N" chip lives beside it as a sibling,
 * placed again whenever the bell moves. The profile menu is built afresh at each opening.
 */
#include "shell/screens/app_bar_custom.h"

#include "auth/controllers/auth_controller.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/unread_badge.h"
#include "shell/screens/shell_widgets.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/icons/icons.h"
#include "ui/responsive.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/entry_colour_menu.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionMenuItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidgetAction>
#include <cmath>

namespace {

using ShellWidgets::withAlpha;
QColor alpha(QColor c, qreal opacity) { return withAlpha(c, opacity); }

QColor iconColor(bool dark) { return dark ? QColor(Qt::white) : alpha(Qt::black, 0.87); }

void navigate(const QString& route)
{
    if (auto* router = RouterDelegate::root())
        router->toNamed(route);
}

// The brand word painted with its gradient.
class BrandWord : public QWidget {
public:
    BrandWord(bool dark, QWidget* parent) : QWidget(parent), _dark(dark)
    {
        setObjectName(QStringLiteral("appBarBrandWord"));
        setAccessibleName(QStringLiteral("Quorvel"));
        _font = AppFonts::font(20, 900);
        _font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        // Measured from the font with its letter spacing already set, so the spacing has to come
        // first; the 4 extra pixels leave a little room beside the word.
        setFixedSize(QFontMetrics(_font).horizontalAdvance(QStringLiteral("Quorvel")) + 4, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, QColor::fromRgba(_dark ? 0xFF64B5F6 : 0xFF2563EB));
        g.setColorAt(1, QColor::fromRgba(_dark ? 0xFFBA68C8 : 0xFF7C3AED));
        // The word becomes an outline so the gradient can fill the letters. addText() takes a
        // baseline, hence the font's ascent as y: at 0 the letters would lie above the widget.
        QPainterPath path;
        path.addText(0, QFontMetrics(_font).ascent(), _font, QStringLiteral("Quorvel"));
        p.fillPath(path, g);
    }

private:
    bool _dark;
    QFont _font;
};

// The application icon box.
class BrandIcon : public QWidget {
public:
    BrandIcon(bool dark, QWidget* parent) : QWidget(parent), _dark(dark)
    {
        setObjectName(QStringLiteral("appBarBrandIcon"));
        setFixedSize(42, 42);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The half-pixel inset puts the 1-pixel border fully inside the widget; on the bare rect
        // half of it would be cut off. 42 becomes 41 here, and 37 for the inner box two pixels
        // further in.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(_dark ? alpha(Qt::white, 0.12) : alpha(Qt::black, 0.05), 1));
        p.setBrush(_dark ? QColor::fromRgba(0xFF262626) : QColor(Qt::white));
        p.drawRoundedRect(box, 12, 12);
        const QRectF inner = box.adjusted(2, 2, -2, -2);
        QPainterPath clip;
        clip.addRoundedRect(inner, 10, 10);
        p.setClipPath(clip);
        // The mark is drawn at the box's pixel size, so it needs no scaling.
        const int side = int(std::ceil(inner.width() * devicePixelRatioF()));
        // A held image of the right width is reused; another pixel ratio, as after a move to
        // another screen, asks for a new one. 37 at a ratio of 1.5 is 55.5, rounded up to 56, and
        // at 2 it is 74.
        if (_image.width() != side)
            _image = AppIcon::image(side);
        // Tests read whether the initial stood in for a missing icon.
        setProperty("paintedFallback", _image.isNull());
        if (!_image.isNull()) {
            p.drawImage(inner, _image);
            return;
        }
        // No icon in this build: the brand's initial on its gradient.
        QLinearGradient g(inner.topLeft(), inner.bottomRight());
        g.setColorAt(0, QColor::fromRgba(0xFF2563EB));
        g.setColorAt(1, QColor::fromRgba(0xFF7C3AED));
        p.fillRect(inner, g);
        p.setPen(Qt::white);
        p.setFont(AppFonts::font(20, 800));
        p.drawText(inner, Qt::AlignCenter, QStringLiteral("Q"));
    }

private:
    bool _dark;
    QImage _image;
};

// The "+N" chip of the latest rise. It lives beside the bell in the bar so that
// it can stick out past the bell's corner; clicks go through it.
class RiseChip : public QWidget {
public:
    // Room around the body for its drop shadow (2 down, soft).
    static constexpr QMargins kShadow{4, 2, 4, 6};

    explicit RiseChip(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("notificationRiseChip"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    static QFont chipFont() { return AppFonts::font(10, 800); }
    static QSizeF bodySize(const QString& text)
    {
        // Measured with the same font that paints it. The text gets 6 pixels at each side and 2
        // above and below, and rounding up keeps fractions of a pixel from cutting it.
        const QFontMetricsF fm(chipFont());
        return {std::ceil(fm.horizontalAdvance(text)) + 12, std::ceil(fm.height()) + 4};
    }

    void setText(const QString& text)
    {
        setAccessibleName(text);
        _text = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Takes off the margin that placeRiseChip() added, which gives back the body: a 30 by 17
        // body sits in a 38 by 25 widget. The shadow is drawn first, 2 pixels lower, and stays
        // within the 6 left at the bottom.
        const QRectF body = QRectF(rect()).marginsRemoved(kShadow.toMarginsF());
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(Qt::black, 0.18));
        p.drawRoundedRect(body.translated(0, 2), 12, 12);
        p.setBrush(QColor::fromRgba(0xFF43A047));
        p.drawRoundedRect(body, 12, 12);
        p.setFont(chipFont());
        p.setPen(Qt::white);
        p.drawText(body, Qt::AlignCenter, _text);
    }

private:
    QString _text;
};

// One header entry of the profile menu (not choosable).
QWidgetAction* headerEntry(QMenu* menu, const QString& name, const QString& email,
                           const std::optional<QString>& picture, bool dark, int maxWidth)
{
    auto* action = new QWidgetAction(menu);
    // Has no parent yet; setDefaultWidget() below hands it to the action, and the action belongs
    // to the menu, so all of it goes with the menu.
    auto* w = new QWidget();
    w->setObjectName(QStringLiteral("profileMenuHeader"));
    // The menu sizes itself from this entry: long names are cut, not the menu widened.
    w->setMaximumWidth(maxWidth);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(20, 20, 20, 16);
    row->setSpacing(14);
    auto* avatarBox = new QWidget(w);
    avatarBox->setFixedSize(48, 48);
    AvatarUtils::buildAvatar(name, 18, 24, picture, std::nullopt, avatarBox);
    auto* dot = new QLabel(avatarBox);
    dot->setTextFormat(Qt::PlainText);
    // 34 plus 14 is 48, so the dot sits in the lower right corner of the avatar box. Its border
    // has the menu's background colour, which makes it look cut out of the avatar.
    dot->setGeometry(34, 34, 14, 14);
    dot->setStyleSheet(QStringLiteral("background: #66BB6A; border-radius: 7px; border: 2.5px solid %1;")
                           .arg(dark ? QStringLiteral("#1E1E1E") : QStringLiteral("#FFFFFF")));
    row->addWidget(avatarBox);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    // One line each, cut with an ellipsis; up to its limit the menu widens to fit.
    auto oneLine = [w](const QString& text, const char* objectName) {
        auto* label = new ElidedLabel(text, 1, w);
        label->setObjectName(QString::fromLatin1(objectName));
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Lets the layout squeeze the label below the width of its text, which is when the
        // ellipsis is needed; otherwise a long email could push past the entry's limit.
        label->setMinimumWidth(1);
        return label;
    };
    auto* nameLabel = oneLine(name, "profileMenuName");
    nameLabel->styled(16, 700, iconColor(dark));
    auto* emailLabel = oneLine(email, "profileMenuEmail");
    emailLabel->styled(13, 400, QColor::fromRgba(dark ? 0xFFBDBDBD : 0xFF757575));
    column->addWidget(nameLabel);
    column->addWidget(emailLabel);
    row->addLayout(column, 1);
    action->setDefaultWidget(w);
    action->setEnabled(false);
    return action;
}

QWidgetAction* dividerEntry(QMenu* menu, bool dark, int height = 24, bool line = true)
{
    auto* action = new QWidgetAction(menu);
    auto* w = new QWidget();
    w->setFixedHeight(height);
    if (line) {
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(20, 0, 20, 0);
        auto* rule = new QFrame(w);
        rule->setFixedHeight(1);
        // HexArgb keeps the alpha value in the colour text; the default form would drop it and
        // draw a solid rule.
        rule->setStyleSheet(QStringLiteral("background: %1;")
                                .arg((dark ? alpha(Qt::white, 0.12) : alpha(Qt::gray, 0.15)).name(QColor::HexArgb)));
        l->addWidget(rule);
    }
    action->setDefaultWidget(w);
    action->setEnabled(false);
    return action;
}

} // namespace

// ---- NotificationBellAction

NotificationBellAction::NotificationBellAction(UnreadBadge* badge, bool dark, bool narrow, QWidget* parent)
    : QAbstractButton(parent), _controller(badge), _dark(dark), _narrow(narrow)
{
    setObjectName(QStringLiteral("notificationBell"));
    setToolTip(QStringLiteral("Notifications"));
    setAccessibleName(QStringLiteral("Notifications"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    if (_controller) {
        // Takes the badge's present state first, since the signals report only later changes. A
        // rebuilt bell thus shows the current count at once, and does not shake for a rise it
        // finds already there.
        _unread = _controller->unreadCount();
        _increase = _controller->recentIncrease();
        connect(_controller, &UnreadBadge::unreadCountChanged, this, [this](int count) {
            _unread = count;
            update();
            placeRiseChip();
        });
        connect(_controller, &UnreadBadge::recentIncreaseChanged, this, [this](int increase) {
            _increase = increase;
            // Going back to 0 does not shake; placeRiseChip() then finds an empty text and hides
            // the chip.
            if (increase > 0)
                startShake();
            placeRiseChip();
        });
    }
    connect(this, &QAbstractButton::clicked, this, [] { navigate(QStringLiteral("/notifications")); });
}

// The chip is a child of the bell's parent, not of the bell, so Qt would leave it in the bar when
// the bell alone is deleted.
NotificationBellAction::~NotificationBellAction() { delete _riseChip; }

QSize NotificationBellAction::sizeHint() const { return {_narrow ? 48 : 56, _narrow ? 50 : 56}; }

// Centred in whatever size the bell has: at 56 by 56 the centre is 28, so a 23-pixel icon runs
// from 16.5 to 39.5. The chip, the count and the painting are all placed from it.
QRectF NotificationBellAction::iconRect() const
{
    const int size = _narrow ? 21 : 23;
    const QPointF c = QRectF(rect()).center();
    return {c.x() - size / 2.0, c.y() - size / 2.0, qreal(size), qreal(size)};
}

// In the bell's own coordinates, and allowed to stick out of them. For the icon at 16.5 the body
// starts at 30.5, 0.5; placeRiseChip() does the moving and limiting.
QRectF NotificationBellAction::chipRect() const
{
    const QRectF icon = iconRect();
    return {QPointF(icon.left() + 14, icon.top() - 16), RiseChip::bodySize(chipText())};
}

// The right edge stays 6 pixels past the icon and wider counts grow to the left. With the icon's
// right at 39.5 it is 45.5, so the narrowest count, 16 wide, starts at 29.5. No count gives an
// empty rectangle, which placeRiseChip() tests for.
QRectF NotificationBellAction::badgeRect() const
{
    const QString badge = badgeText();
    if (badge.isEmpty())
        return {};
    const QRectF icon = iconRect();
    const QFontMetricsF fm(AppFonts::font(9, 700));
    const qreal w = std::max<qreal>(16, fm.horizontalAdvance(badge) + 10);
    const qreal h = std::max<qreal>(14, fm.height() + 2);
    return {icon.right() + 6 - w, icon.top() - 4, w, h};
}

bool NotificationBellAction::event(QEvent* e)
{
    const bool handled = QAbstractButton::event(e);
    switch (e->type()) {
    case QEvent::ParentChange:
        // The old chip belongs to the former parent, so it is replaced by one in the new parent. A
        // bell with no parent has no chip.
        delete _riseChip;
        if (parentWidget())
            _riseChip = new RiseChip(parentWidget());
        placeRiseChip();
        break;
    // The chip is a sibling and does not follow the bell by itself; each change of place or
    // visibility has to be passed on.
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        placeRiseChip();
        break;
    default:
        break;
    }
    return handled;
}

void NotificationBellAction::placeRiseChip()
{
    auto* chip = static_cast<RiseChip*>(_riseChip.data());
    if (!chip)
        return;
    const QString text = chipText();
    // isVisibleTo() asks if the bell would show once its parent does, so the chip is set up even
    // before the window appears; isVisible() would be false until then.
    if (text.isEmpty() || !isVisibleTo(parentWidget())) {
        chip->hide();
        return;
    }
    chip->setText(text);
    // pos() turns bell coordinates into the parent's, and toAlignedRect() rounds outwards so that
    // the text area does not shrink.
    QRect body = chipRect().translated(pos()).toAlignedRect();
    // The bar is the chip's whole world: keep the body inside it.
    const QRect room = parentWidget()->rect();
    // Top and right come before the overlap test, because pulling the body in is what can bring it
    // over the count.
    body.moveTop(std::max(body.top(), room.top()));
    body.moveRight(std::min(body.right(), room.right()));
    // Kept inside the bar it would sit on the unread count: it moves left of the count instead.
    const QRect badge = badgeRect().translated(pos()).toAlignedRect();
    // QRect::right() is the last pixel column inside: a count starting at 100 puts the body's
    // right at 97, which leaves columns 98 and 99 free.
    if (!badge.isEmpty() && body.intersects(badge))
        body.moveRight(badge.left() - 3);
    chip->setGeometry(body.marginsAdded(RiseChip::kShadow));
    chip->show();
    // Siblings are stacked by age, so without this a widget added later would cover the chip.
    chip->raise();
}

QString NotificationBellAction::badgeText() const
{
    // Nothing for 0 or less; 99 shows as it is and 100 or more becomes "99+".
    if (_unread <= 0)
        return {};
    return _unread > 99 ? QStringLiteral("99+") : QString::number(_unread);
}

QString NotificationBellAction::chipText() const
{
    return _increase > 0 ? QStringLiteral("+") + QString::number(_increase) : QString();
}

bool NotificationBellAction::isShaking() const
{
    return _shakeController && _shakeController->state() == QAbstractAnimation::Running;
}

// Gives the bell's tilt in radians for a progress from 0 to 1. Each segment starts at the angle
// where the one before ended, so there is no jump. At t = 0.25 the first segment, 0.125 long, is
// over; half of the second has passed, and the angle is halfway from -0.22 to 0.22, so 0.
qreal NotificationBellAction::shakeAngleAt(qreal t)
{
    // Segments with weights 1, 2, 2, 2, 1 of a total of 8.
    struct Seg {
        qreal from, to, weight;
    };
    static const Seg segs[] = {{0, -0.22, 1}, {-0.22, 0.22, 2}, {0.22, -0.18, 2}, {-0.18, 0.14, 2}, {0.14, 0, 1}};
    t = std::clamp<qreal>(t, 0, 1);
    qreal start = 0;
    for (const Seg& s : segs) {
        const qreal span = s.weight / 8.0;
        if (t <= start + span)
            return s.from + (s.to - s.from) * ((t - start) / span);
        start += span;
    }
    return 0;
}

void NotificationBellAction::startShake()
{
    if (!isVisible())
        return; // a rise while no bell is on screen shakes nothing later
    // A new rise restarts the shake; two animations at once would both write _angle.
    if (_shakeController)
        _shakeController->stop();
    auto* a = new QVariantAnimation(this);
    _shakeController = a;
    a->setDuration(650);
    // The easing changes the progress handed to shakeAngleAt(), so the swings go slowly at the
    // start and end of the 650 ms and fast in the middle.
    a->setEasingCurve(QEasingCurve::InOutCubic);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _angle = shakeAngleAt(v.toReal());
        update();
    });
    connect(a, &QVariantAnimation::finished, this, [this] {
        _angle = 0;
        update();
    });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

void NotificationBellAction::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int size = _narrow ? 21 : 23;
    const QPointF c = QRectF(rect()).center();
    const QRectF icon = iconRect();
    if (underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(_dark ? alpha(Qt::white, 0.08) : alpha(Qt::black, 0.05));
        p.drawEllipse(c, 20, 20);
    }
    p.save();
    // Moves the origin to the centre, turns, and moves it back, so the icon swings about the
    // bell's middle; rotate() wants degrees. save() and restore() keep the tilt away from the
    // count drawn afterwards.
    p.translate(c);
    p.rotate(_angle * 180.0 / M_PI);
    p.translate(-c);
    const QPixmap pm = Icons::pixmap(QStringLiteral("bell"), iconColor(_dark), size, devicePixelRatioF());
    if (!pm.isNull())
        p.drawPixmap(icon.topLeft(), pm);
    p.restore();

    const QString badge = badgeText();
    if (!badge.isEmpty()) {
        const QFont f = AppFonts::font(9, 700);
        const QRectF r = badgeRect();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFFF44336));
        p.drawRoundedRect(r, 10, 10);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, badge);
    }
}

// ---- UserChipButton

UserChipButton::UserChipButton(bool dark, bool narrow, QWidget* parent)
    : QAbstractButton(parent), _dark(dark), _narrow(narrow)
{
    setObjectName(QStringLiteral("userChip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Sets up an empty row; the chip has no content until setUser() fills it, which the bar does
    // through refreshUser() right after construction.
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(4, 4, 4, 4);
    _row->setSpacing(0);
}

// Twelve characters stay whole; thirteen become the first twelve and three dots, so the result can
// be longer than the name was.
QString UserChipButton::shortName(const QString& name)
{
    return name.size() > 12 ? name.left(12) + QStringLiteral("...") : name;
}

QString UserChipButton::shortEmail(const QString& email)
{
    return email.size() > 20 ? email.left(20) + QStringLiteral("...") : email;
}

void UserChipButton::setUser(const QString& name, const QString& email, const std::optional<QString>& picture)
{
    // Deleting the layout items frees the spacers and the inner column but not the widgets, which
    // are children of the chip. Those are found and retired in a second pass, and without it the
    // old name would stay on the chip beside the new one.
    while (QLayoutItem* item = _row->takeAt(0))
        delete item;
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        ShellWidgets::retire(w);
    _shownName = _narrow ? QString() : shortName(name);
    _shownEmail = _narrow ? QString() : shortEmail(email);
    setToolTip(QStringLiteral("Account menu"));
    setAccessibleName(QStringLiteral("Account menu"));
    // The full name goes here, since the shown one may be cut or, on narrow windows, missing.
    setAccessibleDescription(name);

    const QColor colour = AvatarUtils::getColorFromName(name);
    const qreal radius = _narrow ? 16 : 18;
    auto* ring = new QFrame(this);
    ring->setObjectName(QStringLiteral("userChipRing"));
    // Twice the radius plus 2 pixels of border on each side: 18 gives a ring of 40, 16 gives 36.
    ring->setFixedSize(int(radius * 2 + 4), int(radius * 2 + 4));
    ring->setStyleSheet(QStringLiteral("#userChipRing { border: 2px solid %1; border-radius: %2px; }")
                            .arg(alpha(colour, 0.30).name(QColor::HexArgb))
                            .arg(radius + 2));
    auto* ringLayout = new QHBoxLayout(ring);
    ringLayout->setContentsMargins(2, 2, 2, 2);
    _avatar = AvatarUtils::buildAvatar(name, _narrow ? 13 : 14, radius, picture, colour, ring);
    // Clicks must reach the button below, so this and the other parts let the mouse through.
    _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    ringLayout->addWidget(_avatar);
    ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    _row->addWidget(ring);
    if (_narrow) {
        // Narrow windows show the avatar alone.
        updateGeometry();
        return;
    }
    _row->addSpacing(10);
    auto* column = new QVBoxLayout();
    column->setSpacing(0);
    auto* n = new PlainLabel(_shownName, this);
    n->setObjectName(QStringLiteral("userChipName"));
    n->styled(13, 600, iconColor(_dark));
    auto* e = new PlainLabel(_shownEmail, this);
    e->setObjectName(QStringLiteral("userChipEmail"));
    e->styled(11, 400, QColor::fromRgba(0xFF757575));
    n->setAttribute(Qt::WA_TransparentForMouseEvents);
    e->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(n);
    column->addWidget(e);
    _row->addLayout(column);
    _row->addSpacing(4);
    auto* arrow = new QLabel(this);
    arrow->setObjectName(QStringLiteral("userChipArrow"));
    arrow->setTextFormat(Qt::PlainText);
    arrow->setPixmap(Icons::pixmap(QStringLiteral("chevron-down"),
                                   _dark ? alpha(Qt::white, 0.70) : alpha(Qt::black, 0.54), 20, devicePixelRatioF()));
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    _row->addWidget(arrow);
    updateGeometry();
}

void UserChipButton::paintEvent(QPaintEvent*)
{
    if (!underMouse() && !hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_dark ? alpha(Qt::white, 0.06) : alpha(Qt::black, 0.04));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

// ---- AppBarCustom

AppBarCustom::AppBarCustom(bool showMenuButton, QWidget* parent) : QFrame(parent), _showMenuButton(showMenuButton)
{
    setObjectName(QStringLiteral("AppBarCustom"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (auto* auth = Registry::instance().tryFind<AuthController>()) {
        // Signing in or out swaps whole widgets, so it needs a rebuild; new user data only refills
        // the chip.
        connect(auth, &AuthController::loggedInChanged, this, [this] { rebuild(); });
        connect(auth, &AuthController::currentUserChanged, this, &AppBarCustom::refreshUser);
    }
    // A theme switch keeps the bar and redraws it in the new colours.
    onThemeChange(this, [this] {
        rebuild();
        update();
    });
    rebuild();
}

void AppBarCustom::setShowMenuButton(bool show)
{
    if (_showMenuButton == show)
        return;
    _showMenuButton = show;
    rebuild();
}

void AppBarCustom::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeController::currentIsDark() ? QColor::fromRgba(0xFF1E1E1E) : QColor(Qt::white));
}

void AppBarCustom::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    QWidget* w = window();
    // The bar may have been moved to another window since it was last shown, so the resize filter
    // moves along with it.
    if (w != _watchedWindow) {
        if (_watchedWindow)
            _watchedWindow->removeEventFilter(this);
        _watchedWindow = w;
        w->installEventFilter(this);
    }
    // The constructor builds the bar before it is on screen, so the width class is checked again
    // here.
    if (Responsive::isMobile(this) != _builtNarrow || Responsive::isTablet(this) != _builtTablet)
        rebuild();
}

bool AppBarCustom::eventFilter(QObject* watched, QEvent* event)
{
    // Rebuilds when the width crosses into another class, not at each step of a resize drag. The
    // event is passed on either way.
    if (watched == _watchedWindow && event->type() == QEvent::Resize
        && (Responsive::isMobile(this) != _builtNarrow || Responsive::isTablet(this) != _builtTablet))
        rebuild();
    return QFrame::eventFilter(watched, event);
}

void AppBarCustom::rebuild()
{
    const bool dark = ThemeController::currentIsDark();
    const bool narrow = Responsive::isMobile(this);
    const bool tablet = Responsive::isTablet(this);
    // Records the class this body is built for; showEvent() and eventFilter() compare against it,
    // so a stale value would cause missed or repeated rebuilds.
    _builtNarrow = narrow;
    _builtTablet = tablet;
    setFixedHeight(narrow ? 50 : 56);
    ShellWidgets::retire(_body);
    auto* body = new QWidget(this);
    _body = body;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (_showMenuButton) {
        auto* menu = new QToolButton(body);
        menu->setObjectName(QStringLiteral("appBarMenuButton"));
        menu->setToolTip(QStringLiteral("Open navigation menu"));
        menu->setAccessibleName(QStringLiteral("Open navigation menu"));
        const int icon = narrow ? 22 : 24;
        menu->setIcon(Icons::icon(QStringLiteral("menu-2"), iconColor(dark), icon));
        menu->setIconSize(QSize(icon, icon));
        menu->setFixedSize(narrow ? 44 : 56, narrow ? 44 : 56);
        menu->setAutoRaise(true);
        connect(menu, &QToolButton::clicked, this, &AppBarCustom::menuRequested);
        row->addWidget(menu);
        row->addSpacing(8);
    } else {
        row->addSpacing(24);
    }
    row->addWidget(_buildQuorvelChip(dark, narrow || tablet));
    row->addStretch(1);
    if (QWidget* bell = _buildNotificationsAction(dark, narrow))
        row->addWidget(bell);
    row->addWidget(_buildUserProfileMenu(dark, narrow));
    row->addSpacing(narrow ? 8 : 16);
    layout()->addWidget(body);
    // A child made after its parent is on screen starts hidden, so it has to be shown explicitly.
    body->show();
}

QWidget* AppBarCustom::_buildQuorvelChip(bool dark, bool compact)
{
    auto* chip = new QWidget();
    chip->setObjectName(QStringLiteral("appBarBrandChip"));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new BrandIcon(dark, chip));
    auto* column = new QVBoxLayout();
    column->setSpacing(1);
    column->addStretch();
    column->addWidget(new BrandWord(dark, chip));
    if (!compact) {
        auto* subtitle = new PlainLabel(QStringLiteral("Zandrell Quorvel"), chip);
        subtitle->setObjectName(QStringLiteral("appBarBrandSubtitle"));
        subtitle->styled(10, 600, dark ? alpha(Qt::white, 0.54) : QColor::fromRgba(0xFF64748B));
        column->addWidget(subtitle);
    }
    column->addStretch();
    row->addLayout(column);
    return chip;
}

QWidget* AppBarCustom::_buildNotificationsAction(bool dark, bool narrow)
{
    auto* auth = Registry::instance().tryFind<AuthController>();
    if (!Registry::instance().isRegistered<UnreadBadge>() || !auth || !auth->isLoggedIn()) {
        _bell = nullptr;
        return nullptr;
    }
    auto* controller = Registry::instance().tryFind<UnreadBadge>();
    if (!controller)
        return nullptr;
    // Has no parent yet. When rebuild() adds it to the row the ParentChange event arrives, and
    // that is where the bell creates its chip.
    _bell = new NotificationBellAction(controller, dark, narrow);
    return _bell;
}

QWidget* AppBarCustom::_buildUserProfileMenu(bool dark, bool narrow)
{
    auto* auth = Registry::instance().tryFind<AuthController>();
    if (!auth || !auth->isLoggedIn()) {
        // Cleared so that refreshUser() does not write to a chip from the previous login.
        _chip = nullptr;
        auto* signIn = new QPushButton(QStringLiteral("Sign In"));
        signIn->setObjectName(QStringLiteral("appBarSignIn"));
        // The theme's text button; its icon takes the button's text colour.
        signIn->setProperty("variant", QStringLiteral("text"));
        signIn->setIcon(Icons::icon(QStringLiteral("login"), ThemeController::current().textButtonText, 18));
        signIn->setIconSize(QSize(18, 18));
        signIn->setCursor(Qt::PointingHandCursor);
        connect(signIn, &QPushButton::clicked, this, [] {
            // "/" shows the login page when nobody is signed in.
            if (auto* router = RouterDelegate::root())
                router->offNamed(QStringLiteral("/"));
        });
        return signIn;
    }
    _chip = new UserChipButton(dark, narrow);
    connect(_chip, &QAbstractButton::clicked, this, &AppBarCustom::openProfileMenu);
    refreshUser();
    return _chip;
}

void AppBarCustom::refreshUser()
{
    if (!_chip)
        return;
    auto* auth = Registry::instance().tryFind<AuthController>();
    // The conditional yields a temporary, whose life the const reference extends to the end of the
    // function. With no user the name is "User" and the email empty.
    const auto& user = auth ? auth->currentUser() : std::optional<User>{};
    const QString name = user ? user->displayName() : QStringLiteral("User");
    _chip->setUser(name, user ? user->email.value_or(QString()) : QString(),
                   user ? user->profilePicture : std::nullopt);
}

QMenu* AppBarCustom::buildProfileMenu()
{
    // One menu at a time: the previous one is retired and the new one picks up the present theme,
    // user and width.
    ShellWidgets::retire(_menu);
    const bool dark = ThemeController::currentIsDark();
    const bool narrow = Responsive::isMobile(this);
    auto* auth = Registry::instance().tryFind<AuthController>();
    const auto& user = auth ? auth->currentUser() : std::optional<User>{};
    const QString name = user ? user->displayName() : QStringLiteral("User");
    const QString email = user ? user->email.value_or(QString()) : QString();

    auto* menu = new EntryColourMenu(this);
    _menu = menu;
    menu->setObjectName(QStringLiteral("profileMenu"));
    const QString bg = dark ? QStringLiteral("#1E1E1E") : QStringLiteral("#FFFFFF");
    const QString edge = (dark ? alpha(Qt::white, 0.12) : alpha(Qt::gray, 0.05)).name(QColor::HexArgb);
    // The text colour comes from the palette, not the style sheet: a style-sheet
    // colour would win over Sign Out's own red.
    QPalette palette = menu->palette();
    for (QPalette::ColorRole role : EntryColourMenu::textRoles)
        palette.setColor(role, dark ? QColor(Qt::white) : alpha(Qt::black, 0.87));
    menu->setPalette(palette);
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 24px; padding: 0; }"
                                       "QMenu::item { height: 48px; padding: 0 20px; font-size: 15px;"
                                       " font-weight: 500; }"
                                       "QMenu::item:selected { background: %3; }"
                                       "QMenu::icon { padding-left: 20px; }")
                            .arg(bg, edge,
                                 (dark ? alpha(Qt::white, 0.06) : alpha(Qt::black, 0.04)).name(QColor::HexArgb)));
    const int windowWidth = window() ? window()->width() : 1920;
    // A narrow window keeps 32 pixels free beside the menu, but the limit does not go below the
    // 260 minimum: a width of 390 gives 358, and 280 gives 260, not 248. Other width classes use
    // 320.
    const int maxWidth = narrow ? std::max(260, windowWidth - 32) : 320;
    menu->setMinimumWidth(260);
    menu->setMaximumWidth(maxWidth);

    menu->addAction(headerEntry(menu, name, email, user ? user->profilePicture : std::nullopt, dark, maxWidth));
    menu->addAction(dividerEntry(menu, dark));
    const QColor icon = dark ? alpha(Qt::white, 0.70) : alpha(Qt::black, 0.87);
    auto entry = [&](const QString& iconName, const QString& label, const QColor& colour) {
        QAction* a = menu->addAction(Icons::icon(iconName, colour, 20), label);
        a->setObjectName(label);
        return a;
    };
    connect(entry(QStringLiteral("user"), QStringLiteral("View Profile"), icon), &QAction::triggered, this,
            [] { navigate(QStringLiteral("/profile")); });
    connect(entry(QStringLiteral("settings"), QStringLiteral("Settings"), icon), &QAction::triggered, this,
            [] { navigate(QStringLiteral("/settings")); });
    menu->addAction(dividerEntry(menu, dark));
    connect(entry(QStringLiteral("help-circle"), QStringLiteral("Support"), icon), &QAction::triggered, this,
            [] { navigate(QStringLiteral("/support")); });
    menu->addAction(dividerEntry(menu, dark));
    const QColor red = QColor::fromRgba(0xFFF44336);
    QAction* signOut = entry(QStringLiteral("logout"), QStringLiteral("Sign Out"), red);
    EntryColourMenu::setEntryColour(signOut, red);
    connect(signOut, &QAction::triggered, this, [this] {
        // Asks first; the dialog signs out and reports its own failures.
        fireAndForget(DialogUtils::showLogoutConfirmationDialog(this), QStringLiteral("AppBarCustom"));
    });
    menu->addAction(dividerEntry(menu, dark, 8, false));
    return menu;
}

void AppBarCustom::openProfileMenu()
{
    QMenu* menu = buildProfileMenu();
    if (!_chip)
        return;
    // Opens 56 pixels below the chip's top, in line with its left edge. popup() returns at once,
    // unlike exec(), so the entries act through their signals.
    menu->popup(_chip->mapToGlobal(QPoint(0, 56)));
}
