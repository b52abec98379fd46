/*
 * Draws one picture fitted to the widget, with wheel steps changing its zoom and drags its pan.
 * The wheel and move handlers only update that state and ask for a repaint; pictureRect() derives
 * the picture's place from it, both for painting and for telling a click on the picture from one
 * on the backdrop. The close button, Esc and a backdrop click end in closeViewer(), the last two
 * only when not embedded.
 */
#include "ui/widgets/picture_viewer.h"

#include "ui/dialogs/modal_host.h"
#include "ui/widgets/ui_kit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

PictureViewer::PictureViewer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PictureViewer"));
    setFocusPolicy(Qt::StrongFocus);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), Qt::white, 28);
    close->setParent(this);
    close->setObjectName(QStringLiteral("closeViewerButton"));
    close->setFixedSize(44, 44);
    connect(close, &QToolButton::clicked, this, &PictureViewer::closeViewer);
    _closeButton = close;
}

// Inside a ModalHost the host ends the layer as dismissed; without one the viewer just hides.
// closed() follows either way.
void PictureViewer::closeViewer()
{
    if (ModalHost* host = ModalHost::hostOf(this))
        host->finish(ModalHost::Dismissed);
    else
        hide();
    Q_EMIT closed();
}

void PictureViewer::setEmbedded(bool embedded)
{
    _embedded = embedded;
    _closeButton->setVisible(!embedded);
    update();
}

void PictureViewer::resizeEvent(QResizeEvent*) { _closeButton->move(width() - 20 - _closeButton->width(), 40); }

void PictureViewer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !_embedded)
        closeViewer();
    else
        QWidget::keyPressEvent(event);
}

void PictureViewer::setPixmap(const QPixmap& pixmap)
{
    _pixmap = pixmap;
    update();
}

void PictureViewer::setZoom(qreal zoom)
{
    _zoom = std::clamp(zoom, minZoom, maxZoom);
    update();
}

QRectF PictureViewer::pictureRect() const
{
    if (_pixmap.isNull())
        return {};
    QSizeF size = _pixmap.size();
    // The fit enlarges small pictures too: 400 x 200 in an 800 x 600 widget becomes 800 x 400, and
    // 1600 x 800 at zoom 2.
    size.scale(QSizeF(rect().size()), Qt::KeepAspectRatio);
    size *= _zoom;
    QRectF r(QPointF(), size);
    r.moveCenter(QRectF(rect()).center() + _pan);
    return r;
}

void PictureViewer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!_embedded)
        p.fillRect(rect(), QColor(0, 0, 0, 217)); // black at 85 %
    if (!_pixmap.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(pictureRect(), _pixmap, QRectF(_pixmap.rect()));
    }
}

void PictureViewer::wheelEvent(QWheelEvent* event)
{
    // A common wheel notch is 120 units, so one notch multiplies the zoom by 1.15, and the same
    // turn back undoes it unless setZoom() clamped.
    const qreal steps = event->angleDelta().y() / 120.0;
    setZoom(_zoom * std::pow(1.15, steps));
    event->accept();
}

void PictureViewer::mousePressEvent(QMouseEvent* event)
{
    _dragging = true;
    _moved = false;
    _dragFrom = event->position();
}

void PictureViewer::mouseMoveEvent(QMouseEvent* event)
{
    if (!_dragging)
        return;
    _pan += event->position() - _dragFrom;
    _dragFrom = event->position();
    // Even a one-pixel move makes the press a drag, so its release does not close the viewer.
    _moved = true;
    update();
}

void PictureViewer::mouseReleaseEvent(QMouseEvent* event)
{
    _dragging = false;
    // A click on the backdrop (not a drag, not on the picture) closes.
    if (!_embedded && !_moved && !pictureRect().contains(event->position()))
        closeViewer();
}
