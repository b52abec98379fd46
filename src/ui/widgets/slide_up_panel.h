#pragma once

#include <QPointer>
#include <optional>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QVariantAnimation;

// The height of a draggable bottom panel: it opens at `initial` of the window
// height and stays between `min` and `max`.
struct PanelDragHeight {
    qreal initial = 0.75;
    qreal min = 0.55;
    qreal max = 0.95;
};

// The desktop form of a bottom sheet: a panel that slides up from the bottom
// edge inside the window over a barrier; or, as a side drawer, in from the
// right edge, or the left one. It is a layer of the window (ModalHost), so focus stays in it
// and the shared dialogs count it as open. An outside click or Esc slides it
// away unless it is not dismissible.
class SlideUpPanel : public QWidget {
    Q_OBJECT
public:
    enum class Edge { Bottom, Right, Left };
    struct Options {
        Edge edge = Edge::Bottom;
        bool dismissible = true;
        // A bottom panel takes at most this share of the window height.
        qreal maxHeightShare = 0.9;
        // A side drawer is this wide (never wider than the window).
        int drawerWidth = 360;
        QString objectName = QStringLiteral("SlideUpPanel");
        // A bottom panel of a height the user drags by its handle.
        std::optional<PanelDragHeight> dragHeight{};
    };
    // The full slide (Durations' panel time).
    static int slideMs();

    // Takes `content` into the sliding sheet.
    SlideUpPanel(QWidget* content, const Options& options);

    QWidget* sheet() const { return _sheet; }
    QWidget* content() const { return _content; }
    Edge edge() const { return _options.edge; }
    // The share of the window height a draggable panel takes (none for others).
    std::optional<qreal> heightShare() const;
    // Clamped to the panel's bounds.
    void setHeightShare(qreal share);
    // Fully slid in (the opening animation has ended).
    bool isOpen() const { return _open; }
    // Where the sheet rests when open, in this widget's coordinates.
    QRect restingGeometry() const;

    // Slides the sheet away, then closes the layer with `result` (a
    // ModalHost::Result or the content's own code).
    void close(int result);
    using QWidget::close;
    // The panel holding `widget`, if any (content closes itself through it).
    static SlideUpPanel* panelOf(const QWidget* widget);

    // Shows the panel as a layer of the window of `context`; completes with
    // the result it closed with (ModalHost::Dismissed for an outside click or Esc).
    static QCoro::Task<int> open(SlideUpPanel* panel, QWidget* context);

Q_SIGNALS:
    // The sheet has slid fully in.
    void opened();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();

    Options _options;
    QWidget* _sheet;
    QPointer<QWidget> _content;
    QVariantAnimation* _slide;
    qreal _progress = 0;
    bool _open = false;
    bool _closing = false;
    bool _started = false;
    qreal _share = 0;
};
