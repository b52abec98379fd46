/*
 * Reports the content's own size as the area's size hint, measured afresh on each call. The area
 * filters its content's events, and a layout request there calls updateGeometry(), which has the
 * parent layout ask for the hints again. The minimum is derived from the same hint.
 */
#include "ui/widgets/fitting_scroll_area.h"

#include <QEvent>
#include <QScrollBar>

FittingScrollArea::FittingScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    setWidget(content);
    content->installEventFilter(this);
}

QSize FittingScrollArea::sizeHint() const
{
    const QWidget* content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    QSize wanted = content->sizeHint().expandedTo(content->minimumSizeHint());
    // Wrapped content can need more height at the viewport's present width than its hint says, so
    // the larger of the two wins.
    if (content->hasHeightForWidth() && viewport()->width() > 0)
        wanted.setHeight(std::max(wanted.height(), content->heightForWidth(viewport()->width())));
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        wanted.rwidth() += verticalScrollBar()->sizeHint().width();
    return wanted + QSize(frame, frame);
}

QSize FittingScrollArea::minimumSizeHint() const
{
    const QSize base = QScrollArea::minimumSizeHint();
    // Keeps the minimum height from exceeding the hint when the content is very short.
    return QSize(base.width(), std::min(base.height(), sizeHint().height()));
}

bool FittingScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // The content's layout changed (a field shown or hidden): ask for its new size.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
