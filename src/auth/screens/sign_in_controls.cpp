/*
 * Draws the six-box code field and the round badge, and builds the parts that the password dialogs
 * share. A dialog calls passwordCardFrame on itself first, then fills the returned column with
 * what dialogField, primaryButton and greyTextButton make. showModal wraps the finished dialog in
 * a ModalHost and waits for it to close. closeLayer finds that host again from the dialog and
 * finishes it with a result, and closeOnEscape is the keyboard's way to the same call.
 */
#include "auth/screens/sign_in_controls.h"

#include "auth/screens/sign_in_style.h"
#include "ui/icons/icons.h"
#include "ui/responsive.h"
#include "ui/widgets/card.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/plain_label.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QTimer>
#include <QVariantAnimation>

using namespace Material;

// ---- CodeDigitsField ---------------------------------------------------------

CodeDigitsField::CodeDigitsField(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(digits);
    // The pattern also matches empty text, so the field can be cleared. Its 6 and the six zeros of
    // the placeholder are written out, so a change of `digits` has to reach them too.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), this));
    setInputMethodHints(Qt::ImhDigitsOnly);
    setPlaceholderText(QStringLiteral("000000"));
    setAlignment(Qt::AlignCenter);
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(AppFonts::font(32, 700));
    setColors(blue, grey50, grey200, blue, grey400);
}

void CodeDigitsField::setColors(const QColor& digit, const QColor& fill, const QColor& border,
                                const QColor& focusBorder, const QColor& hint)
{
    _digit = digit;
    _fill = fill;
    _border = border;
    _focusBorder = focusBorder;
    _hint = hint;
    update();
}

// Six boxes of 52 with five gaps of 8 make 352. The minimum below is 6 * 34 + 5 * 6 = 234.
QSize CodeDigitsField::sizeHint() const { return QSize(digits * 52 + (digits - 1) * 8, 64); }
QSize CodeDigitsField::minimumSizeHint() const { return QSize(digits * 34 + (digits - 1) * 6, 56); }

QString CodeDigitsField::digitsOf(const QString& text)
{
    QString out;
    for (QChar c : text) {
        // Compared by hand so that only ASCII digits pass; QChar::isDigit would also let in digits
        // of other scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
        if (out.size() == digits)
            break;
    }
    return out;
}

void CodeDigitsField::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        // A code copied from an e-mail often carries spaces or a dash.
        const QString pasted = digitsOf(QApplication::clipboard()->text());
        // A clipboard without digits leaves the text as it is, but the key press is still used up
        // below.
        if (!pasted.isEmpty()) {
            const QString merged = digitsOf(text() + pasted);
            // A whole code replaces what is there, while a shorter piece is added at the end,
            // wherever the cursor stands. With "12" in the field, pasting "123 456" gives "123456"
            // and pasting "34-5" gives "12345". Digits past the sixth are cut off. setText emits
            // textChanged but not textEdited, hence the signal sent by hand afterwards.
            setText(pasted.size() == digits ? pasted : merged);
            // A paste is the user's edit, like typing.
            Q_EMIT textEdited(text());
        }
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// Replaces QLineEdit's own painting altogether, so no text cursor or selection is drawn; the box
// with the focus border shows where the next digit goes.
void CodeDigitsField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The gap shrinks with the field below a width of 320. At 352 it is 8 and each box gets (352 -
    // 40) / 6 = 52.
    const qreal gap = std::min<qreal>(8, width() / 40.0);
    const qreal boxWidth = (width() - gap * (digits - 1)) / digits;
    const QString value = text();
    // With all six digits typed there is no next box, so the index is held at the last one.
    const int current = std::min<int>(int(value.size()), digits - 1);
    p.setFont(font());
    for (int i = 0; i < digits; ++i) {
        // Inset by 1 on each side, because half of the 2 wide focus border falls outside the
        // rectangle and would be clipped at the widget's edge.
        const QRectF box(i * (boxWidth + gap) + 1, 1, boxWidth - 2, height() - 2);
        const bool active = hasFocus() && i == current;
        p.setPen(QPen(active ? _focusBorder : _border, active ? 2 : 1));
        p.setBrush(_fill);
        p.drawRoundedRect(box, 16, 16);
        if (i < value.size()) {
            p.setPen(_digit);
            p.drawText(box, Qt::AlignCenter, value.mid(i, 1));
        } else {
            p.setPen(_hint);
            p.drawText(box, Qt::AlignCenter, QStringLiteral("0"));
        }
    }
}

// ---- IconBadge ---------------------------------------------------------------

IconBadge::IconBadge(const QString& icon, int diameter, int iconSize, QWidget* parent)
    : QWidget(parent), _icon(icon), _diameter(diameter), _iconSize(iconSize)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

void IconBadge::setFlat(const QColor& fill, const QColor& iconColor)
{
    _from = _to = fill;
    _iconColor = iconColor;
    _glow = Qt::transparent;
    update();
}

void IconBadge::setGradient(const QColor& from, const QColor& to, const QColor& iconColor, const QColor& glow)
{
    _from = from;
    _to = to;
    _iconColor = iconColor;
    _glow = glow;
    update();
}

QSize IconBadge::sizeHint() const { return QSize(_diameter + 24, _diameter + 24); }

void IconBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 12 on each side, counted in sizeHint, leaves room for the glow. With a blur of 20 its
    // widest layer reaches 5 past the circle, and 9 below it with the offset of 4.
    const QRectF circle(12, 12, _diameter, _diameter);
    if (_glow.alpha() > 0)
        SignInStyle::paintSoftShadow(p, circle, _diameter / 2.0, _glow, QPointF(0, 4), 20);
    QLinearGradient g(circle.topLeft(), circle.bottomRight());
    g.setColorAt(0, _from);
    g.setColorAt(1, _to);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(circle);
    const qreal dpr = devicePixelRatioF();
    const QPixmap icon = Icons::pixmap(_icon, _iconColor, _iconSize, dpr);
    if (!icon.isNull())
        p.drawPixmap(QPointF(circle.center().x() - _iconSize / 2.0, circle.center().y() - _iconSize / 2.0), icon);
}

// ---- helpers -------------------------------------------------------------------

namespace {
// A scroll area that asks for the height of its whole content; it scrolls
// only when its maximum height cuts it short.
class FitScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // QScrollArea limits its own hint to a multiple of the font height, which would make tall
    // content scroll even with room to spare. The content is asked anew on each call, so fields
    // added after setWidget count too.
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const QSize content = widget()->sizeHint();
        return QSize(content.width(), std::min(content.height() + 2 * frameWidth(), maximumHeight()));
    }
    // Kept low so that the card's layout can squeeze the area below its content's height, which is
    // when it starts to scroll.
    QSize minimumSizeHint() const override { return QSize(100, 120); }
};
}

namespace SignInControls {

LabelledField dialogField(const QString& objectName, const QString& label, const QString& icon, QWidget* parent)
{
    LabelledField out;
    out.box = new QWidget(parent);
    auto* column = new QVBoxLayout(out.box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* caption = new PlainLabel(label, out.box);
    caption->setObjectName(objectName + QStringLiteral("Label"));
    caption->styled(13, 500, grey700);
    out.label = caption;
    column->addWidget(caption);
    out.field = new QLineEdit(out.box);
    out.field->setObjectName(objectName);
    out.field->setAccessibleName(label);
    out.field->setFont(AppFonts::font(15));
    // black87 is written with its alpha channel, since plain name() would drop it and give an
    // opaque colour.
    out.field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                       " padding: 14px 16px; }"
                       " QLineEdit:focus { border: 1px solid %4; }")
            .arg(grey50.name(), black87.name(QColor::HexArgb), grey200.name(), blue.name()));
    if (!icon.isEmpty())
        out.field->addAction(Icons::icon(icon, grey600, 20), QLineEdit::LeadingPosition);
    caption->setBuddy(out.field);
    column->addWidget(out.field);
    return out;
}

QPushButton* greyTextButton(const QString& objectName, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setAccessibleName(text);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->setFont(AppFonts::font(14, 500));
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; padding: 8px 16px; }"
                                    " QPushButton:focus { text-decoration: underline; }")
                         .arg(grey600.name()));
    return b;
}

BusyButton* primaryButton(const QString& objectName, const QString& text, int height, int radius, QWidget* parent)
{
    auto* b = new BusyButton(text, parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(height);
    b->setFont(AppFonts::font(16, 700));
    // The disabled colour is the same blue at 0.6 opacity. followBusy disables the button while a
    // request runs, so this is also how it looks when busy.
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px; }"
                                    " QPushButton:disabled { background: %3; }"
                                    " QPushButton:focus { border: 2px solid %4; }")
                         .arg(blue.name())
                         .arg(radius)
                         .arg(SignInStyle::css(withOpacity(blue, 0.6)), SignInStyle::blue700.name()));
    return b;
}

// Nests dialog, card, scroll area and body, and returns the body's layout, so whatever the caller
// adds scrolls along with the title. The dialog needs its object name by now and must not have a
// layout yet. `context` is used only to measure the screen.
QVBoxLayout* passwordCardFrame(QWidget* dialog, QWidget* context, const QString& icon, const QColor& accent,
                               const QString& title, const QString& subtitle)
{
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    dialog->setAccessibleName(title);
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(dialog);
    card->setObjectName(dialog->objectName() + QStringLiteral("Card"));
    card->setFill(white); // white in the dark theme too
    card->setRadius(20);
    card->setShadow(withOpacity(black, 0.15), QPointF(0, 10), 30);
    const bool wide = Responsive::isWide(context);
    // Narrow windows leave 80 beside the card, within 280 to 500: a width of 420 gives 340, and
    // 320 gives 280 rather than 240.
    const int width = wide ? 500 : int(std::max(280.0, std::min(500.0, Responsive::screenWidth(context) - 80)));
    card->setFixedWidth(width);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new FitScrollArea(card);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the width of the viewport, so the wrapped labels break to fit the card and no
    // horizontal scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(0);
    auto* badge = new IconBadge(icon, 70, 35, body);
    badge->setFlat(withOpacity(accent, 0.1), accent);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    // The badge brings 12 of empty margin below its circle, so 13 more makes a visible gap of 25.
    column->addSpacing(25 - 12);
    auto* titleLabel = new PlainLabel(title, body);
    titleLabel->setObjectName(dialog->objectName() + QStringLiteral("Title"));
    titleLabel->styled(22, 700, black87);
    // Read back after styled() so that the letter spacing is added to the font set there instead
    // of replacing it.
    QFont titleFont = titleLabel->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    titleLabel->setFont(titleFont);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    column->addSpacing(12);
    auto* subtitleLabel = new PlainLabel(subtitle, body);
    subtitleLabel->styled(14, 400, grey600);
    subtitleLabel->setAlignment(Qt::AlignCenter);
    subtitleLabel->setWordWrap(true);
    column->addWidget(subtitleLabel);
    // The body is made without a parent and belongs to the scroll area from here on. Qt wants its
    // layout in place before this call.
    scroll->setWidget(body);
    cardLayout->addWidget(scroll);
    // As tall as the whole column unless the window is shorter.
    card->setMaximumHeight(std::max(200, int(Responsive::screenHeight(context)) - 48));
    outer->addWidget(card);
    return column;
}

void closeLayer(QWidget* content, int result)
{
    // Content that is not in a modal layer has no host, and the call then does nothing.
    if (ModalHost* host = ModalHost::hostOf(content))
        host->finish(result);
}

bool closeOnEscape(QWidget* content, QKeyEvent* event, bool busy)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    // Accepted even while busy, so that a refused Esc does not travel on to a parent widget that
    // might act on it.
    event->accept();
    if (!busy)
        closeLayer(content, ModalHost::Dismissed);
    return true;
}

// The content must come from `new` and is given away here: with no window it is deleted at once,
// so the caller must not touch it after the call.
QCoro::Task<int> showModal(QWidget* content, ModalHost::Options options, QWidget* window)
{
    if (!window) {
        delete content;
        co_return ModalHost::Dismissed;
    }
    co_return co_await ModalHost::closed(new ModalHost(window, content, options));
}

QWidget* orDivider(bool dark, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto line = [&] {
        auto* l = new QWidget(row);
        l->setFixedHeight(1);
        // A bare QWidget paints no background by itself; this fills it with the palette's Window
        // colour, which makes the line.
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, dark ? grey800 : grey300);
        l->setPalette(pal);
        return l;
    };
    // Equal stretch on both lines keeps the text in the middle at any width.
    layout->addWidget(line(), 1);
    auto* text = new PlainLabel(QStringLiteral("OR"), row);
    text->styled(12, 600, grey500);
    layout->addWidget(text);
    layout->addWidget(line(), 1);
    return row;
}
}
