/*
 * Builds a bare page with one centred label, and makes placeholder pages with the same builder
 * before marking them with a property.
 */
#include "ui/widgets/text_page.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace TextPage {

QWidget* make(const QString& text, const QString& objectName)
{
    auto* page = new QWidget();
    page->setObjectName(objectName);
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text, page);
    // Markup in the text shows as typed instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(QStringLiteral("pageText"));
    layout->addWidget(label);
    return page;
}

QWidget* placeholder(const QString& type)
{
    QWidget* page = make(type, type);
    page->setProperty("placeholderPage", true);
    return page;
}

} // namespace TextPage
