/*
 * Reports the size hints of the current page, falling back to the base class when the stack is
 * empty.
 */
#include "ui/widgets/current_page_stack.h"

CurrentPageStack::CurrentPageStack(QWidget* parent) : QStackedWidget(parent)
{
    // The hints change with the page, so the parent layout must be told to ask again.
    connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
}

QSize CurrentPageStack::sizeHint() const
{
    const QWidget* page = currentWidget();
    return page ? page->sizeHint().expandedTo(page->minimumSize()) : QStackedWidget::sizeHint();
}

QSize CurrentPageStack::minimumSizeHint() const
{
    const QWidget* page = currentWidget();
    if (!page)
        return QStackedWidget::minimumSizeHint();
    const QMargins m = contentsMargins();
    // The page sits inside the stack's margins, so they are added to its minimum.
    return page->minimumSizeHint().expandedTo(page->minimumSize()) + QSize(m.left() + m.right(), m.top() + m.bottom());
}
