/*
 * Builds the error and success cards and plays their entrance in two steps. The first show starts
 * the scale animation, and its end calls startSecondAnimation(), with which the subclasses shake
 * the badge or draw its check mark. The animations only feed numbers to the badge, which repaints
 * from them. Badge, title, message and extras share one scrolling column, while the button sits
 * below it. A press is only reported through buttonPressed; closing is left to whoever raised the
 * card.
 */
#include "ui/dialogs/animated_dialogs.h"

#include "foundation/i18n/translations.h"
#include "ui/dialogs/check_mark_painter.h"
#include "ui/dialogs/message_fit.h"
#include "ui/icons/icons.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace {
constexpr int kBadge = 100;
constexpr int kGlow = 25; // blur 20 + spread 5
constexpr int kCardWidth = 400;
}

DialogBadge::DialogBadge(Kind kind, QWidget* parent) : QWidget(parent), _kind(kind)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

// Room for the glow all round and 5 pixels on either side for the shake: 160 wide and 150 high.
QSize DialogBadge::sizeHint() const { return QSize(kBadge + 2 * kGlow + 10, kBadge + 2 * kGlow); }

void DialogBadge::setScale(double scale)
{
    _scale = scale;
    update();
}

void DialogBadge::setShake(double shake)
{
    _shake = shake;
    update();
}

void DialogBadge::setCheckProgress(double progress)
{
    // Compared through the painter's own rule, so a step that leaves the progress unchanged costs
    // no repaint.
    const CheckMarkPainter next(progress), previous(_check);
    _check = progress;
    if (next.shouldRepaint(previous))
        update();
}

void DialogBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool error = _kind == Kind::Error;
    const QColor from = error ? Material::red400 : Material::green400;
    const QColor to = error ? Material::red600 : Material::green600;
    const QColor glow = Material::withOpacity(error ? Material::red : Material::green, 0.4);

    // The sine keeps the offset within 5 pixels even where an elastic curve runs outside 0..1. A
    // shake of 0.25 moves the badge 5 to the right, 0.75 moves it 5 to the left.
    const double dx = std::sin(2 * M_PI * _shake) * 5;
    // With the origin in the middle the badge grows from its centre. Translating before scaling
    // keeps the shake's distance independent of the scale.
    p.translate(width() / 2.0 + dx, height() / 2.0);
    p.scale(_scale, _scale);

    QRadialGradient halo(QPointF(0, 0), kBadge / 2.0 + kGlow);
    halo.setColorAt(0.0, glow);
    // The glow keeps its full strength until 5 pixels beyond the circle and fades from there: 55
    // of 75, about 0.73 of the gradient's radius.
    halo.setColorAt(double(kBadge / 2 + 5) / (kBadge / 2 + kGlow), glow);
    halo.setColorAt(1.0, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(QPointF(0, 0), kBadge / 2.0 + kGlow, kBadge / 2.0 + kGlow);

    const QRectF circle(-kBadge / 2.0, -kBadge / 2.0, kBadge, kBadge);
    QLinearGradient fill(circle.topLeft(), circle.bottomRight());
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    p.setBrush(fill);
    p.drawEllipse(circle);

    if (error) {
        const QPixmap cross = Icons::pixmap(QStringLiteral("x"), Qt::white, 60, devicePixelRatioF());
        // When the icon yields no pixmap, two crossed lines stand in for it, so the error badge is
        // not left blank.
        if (!cross.isNull()) {
            p.drawPixmap(QPointF(-30, -30), cross);
        } else {
            p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(-18, -18), QPointF(18, 18));
            p.drawLine(QPointF(18, -18), QPointF(-18, 18));
        }
    } else {
        // The check mark is laid out from a corner at 0,0, so the origin moves from the centre to
        // the circle's top left.
        p.translate(circle.topLeft());
        CheckMarkPainter(_check).paint(&p, circle.size());
    }
}

// Lays out the card and wires the animations but starts none of them. The second controller gets
// only its range here; its duration, curve and target are the subclass's to set.
AnimatedResultDialog::AnimatedResultDialog(DialogBadge::Kind kind, const QString& title, const QString& message,
                                           QWidget* parent)
    : Card(parent)
{
    const bool dark = ThemeController::currentIsDark();
    const bool error = kind == DialogBadge::Kind::Error;
    setObjectName(error ? QStringLiteral("AnimatedErrorDialog") : QStringLiteral("AnimatedSuccessDialog"));
    setFill(dark ? Material::argb(0xFF1E1E1E) : Material::white);
    setRadius(20);
    setShadow(Material::withOpacity(Material::black, 0.1), QPointF(0, 10), 20);

    auto* inner = new QWidget();
    inner->setAttribute(Qt::WA_TranslucentBackground);
    _column = new QVBoxLayout(inner);
    _column->setContentsMargins(32, 32, 32, 32);
    _column->setSpacing(0);

    _badge = new DialogBadge(kind, inner);
    _column->addWidget(_badge, 0, Qt::AlignHCenter);
    // The badge widget already ends kGlow below its circle, so 3 more pixels put the title 28
    // below the circle itself.
    _column->addSpacing(28 - kGlow);

    _title = new PlainLabel(title, inner);
    _title->setObjectName(QStringLiteral("dialogTitle"));
    _title->styled(24, 700, dark ? Material::white : Material::black87);
    _title->setAlignment(Qt::AlignCenter);
    _title->setWordWrap(true);
    _column->addWidget(_title);
    _column->addSpacing(12);

    _message = new PlainLabel(message, inner);
    _message->setObjectName(QStringLiteral("dialogMessage"));
    _message->styled(15, 400, Material::grey600);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _column->addWidget(_message);

    _button = new QPushButton(trKey(QStringLiteral("ok")), this);
    _button->setObjectName(QStringLiteral("dialogButton"));
    _button->setCursor(Qt::PointingHandCursor);
    _button->setFont(AppFonts::font(16, 700));
    _button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                          " border-radius: 12px; padding: 16px 0; }")
                               .arg((error ? Material::red : Material::green).name()));
    // The acknowledging button: Enter presses it.
    _button->setDefault(true);
    // Forwards the click as the card's own signal, so callers need not know the button.
    connect(_button, &QPushButton::clicked, this, &AnimatedResultDialog::buttonPressed);

    // The text scrolls past the card's height limit; the button below it is always whole.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 32);
    outer->setSpacing(28);
    _scroll = MessageFit::textArea(this, inner);
    outer->addWidget(_scroll);
    auto* buttonRow = new QHBoxLayout();
    buttonRow->setContentsMargins(32, 0, 32, 0);
    buttonRow->addWidget(_button);
    outer->addLayout(buttonRow);
    // Replaces the margins set above: the column no longer needs space at its foot, because the
    // outer spacing of 28 parts it from the button.
    _column->setContentsMargins(32, 32, 32, 0);
    MessageFit::Limits limits;
    // Equal limits give the card a fixed width and leave only its height to the text.
    limits.minWidth = kCardWidth;
    limits.maxWidth = kCardWidth;
    MessageFit::install(this, _scroll, limits);

    _scaleController = new QVariantAnimation(this);
    _scaleController->setDuration(600);
    _scaleController->setStartValue(0.0);
    _scaleController->setEndValue(1.0);
    _scaleController->setEasingCurve(QEasingCurve::OutElastic);
    connect(_scaleController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { _badge->setScale(v.toDouble()); });
    // This fires after construction is over, so the virtual call reaches the subclass's override.
    connect(_scaleController, &QVariantAnimation::finished, this, [this] { startSecondAnimation(); });

    _secondController = new QVariantAnimation(this);
    _secondController->setStartValue(0.0);
    _secondController->setEndValue(1.0);
}

// Appends below what the column already holds, so the order of calls is the order on screen: a
// warning box from the constructor stands above action buttons added later. The layout makes the
// widget a child of the column's widget, which then owns it.
void AnimatedResultDialog::addExtra(QWidget* extra)
{
    _column->addSpacing(16);
    _column->addWidget(extra);
}

void AnimatedResultDialog::showEvent(QShowEvent* event)
{
    Card::showEvent(event);
    // A widget gets a show event each time it is shown again; the entrance plays for the first one
    // only.
    if (_started)
        return;
    _started = true;
    _scaleController->start();
}

QString AnimatedResultDialog::title() const { return _title->text(); }
QString AnimatedResultDialog::message() const { return _message->text(); }

// Answers 0, 1 or 2. The second animation starts from the end of the first.
int AnimatedResultDialog::runningAnimations() const
{
    return int(_scaleController->state() == QAbstractAnimation::Running)
        + int(_secondController->state() == QAbstractAnimation::Running);
}

AnimatedErrorDialog::AnimatedErrorDialog(const QString& title, const QString& message, QWidget* parent)
    : AnimatedResultDialog(DialogBadge::Kind::Error, title, message, parent)
{
    _secondController->setDuration(500);
    // InElastic swings little at first and widest near the end, so the shake builds up.
    _secondController->setEasingCurve(QEasingCurve::InElastic);
    connect(_secondController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { _badge->setShake(v.toDouble()); });
    // Ends on an exact 0 instead of the sine of a full turn, which floating point leaves a hair
    // off.
    connect(_secondController, &QVariantAnimation::finished, this, [this] { _badge->setShake(0); });
}

void AnimatedErrorDialog::setMaxColumnHeight(int height) { MessageFit::setMaxTextHeight(this, height); }

void AnimatedErrorDialog::startSecondAnimation() { _secondController->start(); }

AnimatedSuccessDialog::AnimatedSuccessDialog(const QString& title, const QString& message,
                                             const std::optional<QString>& warningMessage, QWidget* parent)
    : AnimatedResultDialog(DialogBadge::Kind::Success, title, message, parent)
{
    _secondController->setDuration(800);
    _secondController->setEasingCurve(QEasingCurve::InOutQuad);
    // The first half of the progress draws the short stroke of the mark, the second half the long
    // one.
    connect(_secondController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { _badge->setCheckProgress(v.toDouble()); });

    // A blank warning counts as none, and warningBox() then stays null. The text is shown as
    // given, untrimmed.
    if (warningMessage && !warningMessage->trimmed().isEmpty()) {
        const bool dark = ThemeController::currentIsDark();
        // Has no parent until addExtra() puts it into the column.
        auto* box = new Card();
        box->setObjectName(QStringLiteral("warningBox"));
        box->setRadius(12);
        box->setFill(dark ? Material::withOpacity(Material::amber, 0.12) : Material::amber50);
        box->setBorder(dark ? Material::withOpacity(Material::amber, 0.35) : Material::amber200);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(10);
        auto* icon = new QLabel(box);
        icon->setTextFormat(Qt::PlainText);
        icon->setPixmap(Icons::pixmap(QStringLiteral("alert-triangle"), Material::amber700, 20, devicePixelRatioF()));
        icon->setFixedSize(20, 20);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new PlainLabel(*warningMessage, box);
        text->setObjectName(QStringLiteral("warningText"));
        text->styled(13.5, 600, dark ? Material::amber100 : Material::amber900);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        _warning = box;
        addExtra(box);
    }
}

// Equal stretch shares the width evenly among the buttons. The row's layout becomes their owner,
// so they go with the card; what a click does is for the caller to connect.
void AnimatedSuccessDialog::addActions(const QList<QPushButton*>& buttons)
{
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("dialogActions"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    for (QPushButton* b : buttons)
        line->addWidget(b, 1);
    addExtra(row);
}

void AnimatedSuccessDialog::startSecondAnimation() { _secondController->start(); }
