#pragma once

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
    // Opens the viewer over the whole window; it loads the picture itself.
    void openPictureViewer(const QString& url);

private:
    void widthCrossed();
    void rebuild();

    QVBoxLayout* _body;
    QWidget* _content = nullptr;
    int _widthClass = -1;
};

// A picture over a dark backdrop, filling the window: the wheel zooms between
// 0.5 and 4 times, dragging pans, a click on the backdrop, the close button or
// Esc closes it.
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
    QWidget* _closeButton;
};
