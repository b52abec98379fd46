#pragma once

#include <QList>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QToolButton;

// The bottom sheet of a listing's units: one page per unit, starting at the
// chosen one, turned by Previous and Next, the Left and Right keys or a
// sideways wheel. Nothing in it opens or downloads.
class UnitViewer : public QWidget {
    Q_OBJECT
public:
    struct Page {
        QVariantMap unit;
        QList<QVariantMap> files;
    };
    UnitViewer(const QList<Page>& pages, int start, QWidget* parent = nullptr);

    // Opens the viewer in a draggable bottom panel over `context`'s window.
    static void open(const QList<Page>& pages, int start, QWidget* context);

    int currentIndex() const;
    void showPage(int index);
    QString positionText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QWidget* buildPage(const Page& page);
    int _count = 0;
    QStackedWidget* _pager = nullptr;
    QLabel* _position = nullptr;
    QToolButton* _previous = nullptr;
    QToolButton* _next = nullptr;
    int _wheel = 0;
};
