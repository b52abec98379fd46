/*
 * A label that treats its text as plain characters and can cope with too little width in two ways:
 * an ellipsis, or a smaller font down to a given size. isElidedNow() and shownFont() work out from
 * the current width what applies, and painting, the hover tooltip and isCut() all ask them, so
 * nothing has to be stored on a resize. Shrinking wins when both are asked for, and wrapped text
 * gets neither.
 */
#include "ui/widgets/plain_label.h"

#include "ui/widgets/elision_report.h"

#include "ui/theme/app_fonts.h"

#include <QTextDocument>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

PlainLabel::PlainLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

PlainLabel& PlainLabel::styled(qreal pixelSize, int weight, const QColor& color)
{
    setFont(AppFonts::font(pixelSize, weight));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    return *this;
}

PlainLabel* PlainLabel::make(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* l = new PlainLabel(text, parent);
    if (!objectName.isEmpty())
        l->setObjectName(objectName);
    return l;
}

PlainLabel* PlainLabel::make(const QString& text, qreal pixelSize, int weight, const QColor& color,
                             const QString& objectName, QWidget* parent)
{
    PlainLabel* l = make(text, objectName, parent);
    l->styled(pixelSize, weight, color);
    return l;
}

// Starts empty and hidden, so it takes no room in a layout until showMessage() gives it words; an
// empty message hides it again.
PlainLabel* PlainLabel::fieldMessage(const QString& objectName, const QColor& color, QWidget* parent)
{
    PlainLabel* l = make(QString(), 12, 400, color, objectName, parent);
    l->setWordWrap(true);
    l->hide();
    return l;
}

PlainLabel* PlainLabel::wrapped(bool on)
{
    setWordWrap(on);
    return this;
}

void PlainLabel::showMessage(const QString& text)
{
    setText(text);
    setVisible(!text.isEmpty());
}

void PlainLabel::setPlainToolTip(QWidget* widget, const QString& text)
{
    widget->setToolTip(plainToolTip(text));
}

QString PlainLabel::plainToolTip(const QString& text, Qt::WhiteSpaceMode mode)
{
    // Tooltips guess whether a text is rich, so it is escaped here and markup in it shows as
    // typed. An empty text stays empty, because its converted form would be a non-empty string and
    // count as a tooltip.
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, mode);
}

PlainLabel* PlainLabel::elidedWhenSqueezed(bool on)
{
    _elide = on;
    update();
    return this;
}

bool PlainLabel::elidesWhenSqueezed() const
{
    // An Ignored horizontal policy turns eliding on without the flag, since such a label can be
    // given less width than its text needs.
    return (_elide || sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) && _smallest <= 0 && !wordWrap() &&
           pixmap().isNull();
}

// QLabel's indent is negative when unset and then counts as 0: contents 100 wide with margin 2 and
// indent -1 leave 96.
int PlainLabel::textRoom() const { return contentsRect().width() - 2 * margin() - std::max(0, indent()); }

bool PlainLabel::isElidedNow() const
{
    if (!elidesWhenSqueezed() || text().isEmpty() || text().contains(QLatin1Char('\n')))
        return false;
    return QFontMetrics(shownFont()).horizontalAdvance(text()) > textRoom();
}

PlainLabel* PlainLabel::shrinksToFit(int smallestPixelSize)
{
    _smallest = smallestPixelSize;
    updateGeometry();
    update();
    return this;
}

QFont PlainLabel::shownFont() const
{
    // Only a single unwrapped line is fitted; other text keeps the label's own font.
    if (_smallest <= 0 || wordWrap() || text().contains(QLatin1Char('\n')))
        return font();
    return AppFonts::fitted(font(), text(), textRoom(), _smallest);
}

// True when text is lost without an ellipsis to show it, even in the shrunken font. The widest
// line decides, and one pixel over is tolerated: in a room of 100, 101 passes and 102 is cut.
bool PlainLabel::isCut() const
{
    if (text().isEmpty() || wordWrap() || !pixmap().isNull() || isElidedNow())
        return false;
    const QFontMetrics fm(shownFont());
    int widest = 0;
    for (const QString& line : text().split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest > textRoom() + 1;
}

QSize PlainLabel::minimumSizeHint() const
{
    QSize base = QLabel::minimumSizeHint();
    // The pixels around the text, added back because the widths below measure the text alone.
    const int frame = width() - contentsRect().width() + 2 * margin() + std::max(0, indent());
    // Lets a layout squeeze the label to about three ellipses. The smaller value wins, so a short
    // text never asks for more than it needs: with an ellipsis 10 wide and a frame of 4 the limit
    // is 34, but a base of 20 stays 20.
    if (elidesWhenSqueezed() && !text().isEmpty())
        base.setWidth(std::min(base.width(), fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) * 3 + frame));
    else if (_smallest > 0 && !text().isEmpty() && !wordWrap()) {
        // The label may be squeezed until its text just fits at the smallest size, with a pixel to
        // spare.
        QFont smallest = font();
        smallest.setPixelSize(_smallest);
        base.setWidth(std::min(base.width(), QFontMetrics(smallest).horizontalAdvance(text()) + frame + 1));
    }
    return base;
}

void PlainLabel::paintEvent(QPaintEvent* event)
{
    const bool elide = isElidedNow();
    const QFont shown = shownFont();
    // QLabel paints everything itself unless the text must be shortened or its font shrunk.
    if (!elide && shown == font()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setFont(shown);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString drawn = elide ? QFontMetrics(shown).elidedText(text(), Qt::ElideRight, room.width()) : text();
    if (elide && ElisionReport::listening())
        ElisionReport::report({.widget = this, .kind = ElisionReport::Kind::Label, .text = text(), .room = room.width(),
                               .wanted = QFontMetrics(shown).horizontalAdvance(text())});
    // visualAlignment() mirrors left and right in a right-to-left layout, and the foreground role
    // picks up the palette colour that styled() sets.
    style()->drawItemText(&p, room, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(), isEnabled(),
                          drawn, foregroundRole());
}

bool PlainLabel::event(QEvent* event)
{
    // A cut text without a tooltip of its own shows the whole text on hover, as plain text.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isElidedNow()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // WhiteSpacePre keeps runs of spaces as they are in the text.
        QToolTip::showText(help->globalPos(), plainToolTip(text(), Qt::WhiteSpacePre), this);
        return true;
    }
    return QLabel::event(event);
}
