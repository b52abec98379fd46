#pragma once

#include <QDialog>
#include <QPixmap>
#include <QWidget>

class QVBoxLayout;

// The signed-in user's own account record as read-only cards, with the
// picture menu for agent staff and the full-window picture viewer.
class UserProfile : public QWidget {
    Q_OBJECT
public:
    explicit UserProfile(QWidget* parent = nullptr);

    // "first 27 characters..." for an address longer than 30.
    static QString shortEmail(const QString& email);
    void openPictureViewer(const QString& url);

private:
    void rebuild();

    QVBoxLayout* _body;
    QWidget* _content = nullptr;
};

// A picture over a dark backdrop; the wheel zooms between 0.5 and 4 times,
// dragging pans, a click on the backdrop or Esc closes.
class PictureViewer : public QDialog {
    Q_OBJECT
public:
    explicit PictureViewer(QWidget* parent = nullptr);
    void setPixmap(const QPixmap& pixmap);
    qreal zoom() const { return _zoom; }
    void setZoom(qreal zoom);

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF pictureRect() const;

    QPixmap _pixmap;
    qreal _zoom = 1.0;
    QPointF _pan;
    QPointF _dragFrom;
    bool _dragging = false, _moved = false;
};
