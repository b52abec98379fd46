#pragma once

#include <QPixmap>
#include <QPointF>
#include <QWidget>

// A picture that the wheel zooms (between 0.5 and 4 times) and a drag pans.
// On its own it fills the window over a dark backdrop, and a click on the
// backdrop, its close button or Esc closes it; embedded in a dialog it shows
// the picture whole on the dialog's surface and leaves closing to the dialog.
class PictureViewer : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal minZoom = 0.5;
    static constexpr qreal maxZoom = 4.0;

    explicit PictureViewer(QWidget* parent = nullptr);
    void setPixmap(const QPixmap& pixmap);
    bool hasPicture() const { return !_pixmap.isNull(); }
    qreal zoom() const { return _zoom; }
    void setZoom(qreal zoom);
    void closeViewer();
    // Inside a dialog: no backdrop, no close button, a click does not close.
    void setEmbedded(bool embedded);
    bool isEmbedded() const { return _embedded; }

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF pictureRect() const;

    QPixmap _pixmap;
    qreal _zoom = 1.0;
    QPointF _pan;
    QPointF _dragFrom;
    bool _dragging = false, _moved = false;
    bool _embedded = false;
    QWidget* _closeButton;
};
