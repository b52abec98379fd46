#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QPushButton;

// A modal layer inside the window: a barrier over everything below and one
// content widget on it (centred, or filling the window). Mouse input below is
// covered and keyboard focus is kept inside the topmost layer: it opens on the
// content's first control (PageFocus::first) and Tab and Shift+Tab go round
// inside it. Closing it emits `finished` once with the result, gives focus
// back to the control that had it when the layer opened (when it is still
// there and nothing else is open above it) and deletes the layer.
class ModalHost : public QWidget {
    Q_OBJECT
public:
    enum Result { Dismissed = -1, Rejected = 0, Accepted = 1 };

    struct Options {
        bool barrierDismissible = true;
        QColor barrierColor = QColor(0, 0, 0, 138); // black at 54 %
        bool fillWindow = false;                     // the content takes the whole window
        // Overlays (the loading one) are no dialog: not counted as open and
        // always kept above the dialogs.
        bool isOverlay = false;
    };

    ModalHost(QWidget* window, QWidget* content, Options options);
    ~ModalHost() override;

    QWidget* content() const { return _content; }
    bool isOverlay() const { return _options.isOverlay; }
    bool isClosing() const { return _closing; }

    // The content takes the whole window, or sits centred (a form dialog that
    // crossed a width breakpoint while open).
    void setFillWindow(bool fill);
    bool fillsWindow() const { return _options.fillWindow; }

    // Closes with the result (once; later calls do nothing).
    void finish(int result);
    // The content's enabled default button, which Enter presses when no
    // control takes the key (null when it has none).
    QPushButton* defaultButton() const;
    // The control focus goes back to on closing (null once it is gone).
    QWidget* opener() const;

    // The layer holding `widget`, if any.
    static ModalHost* hostOf(const QWidget* widget);
    // Open layers of the window, bottom to top (overlays included when asked).
    static QList<ModalHost*> openHosts(const QWidget* window, bool includeOverlays = false);
    static ModalHost* topDialog(const QWidget* window);
    // Completes with the result once `host` has closed. Layers are often
    // closed from a reply handler and deleted in the same event round, so the
    // wait goes through a relay that outlives the layer.
    static QCoro::Task<int> closed(ModalHost* host);

Q_SIGNALS:
    void finished(int result);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void fitToWindow();
    void placeContent();
    void raiseOverlays();
    void giveFocusBack();

    QPointer<QWidget> _window;
    QPointer<QWidget> _content;
    Options _options;
    bool _closing = false;
    QMargins _boxMargins;
    // Above a centred content: stretches until the content first shows, then
    // holds its top while the content changes height.
    class QSpacerItem* _topSpace = nullptr;
    int _heldTop = -1;
    bool _drawn = false;
    int _order;
    // The focus when the layer opened, then the openers of the layers it sat in.
    QList<QPointer<QWidget>> _openers;
};
