#include "ui/widgets/plain_label.h"

#include "ui/theme/app_fonts.h"

#include <QTextDocument>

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
    widget->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}
