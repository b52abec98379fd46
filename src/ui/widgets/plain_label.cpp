#include "ui/widgets/plain_label.h"

#include "ui/theme/app_fonts.h"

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
