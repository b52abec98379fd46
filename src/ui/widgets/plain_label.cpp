#include "ui/widgets/plain_label.h"

#include "ui/theme/app_fonts.h"

#include <QPainter>
#include <QStyle>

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

PlainLabel& PlainLabel::elided(Qt::TextElideMode mode)
{
    _elide = mode;
    setWordWrap(false);
    updateGeometry();
    update();
    return *this;
}

QString PlainLabel::shownText() const
{
    if (_elide == Qt::ElideNone)
        return text();
    return fontMetrics().elidedText(text(), _elide, contentsRect().width() - 2 * margin());
}

QSize PlainLabel::minimumSizeHint() const
{
    QSize s = QLabel::minimumSizeHint();
    if (_elide != Qt::ElideNone) {
        const QMargins m = contentsMargins();
        s.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("…")) + m.left() + m.right() + 2 * margin());
    }
    return s;
}

void PlainLabel::paintEvent(QPaintEvent* e)
{
    if (_elide == Qt::ElideNone) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, r, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), shownText(),
                          foregroundRole());
}
