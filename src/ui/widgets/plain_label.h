#pragma once

#include <QColor>
#include <QLabel>

// A label that never interprets its text as rich text (server and user text
// is shown as written). The static makers are the one way screens make
// labels; no screen keeps a label helper of its own.
class PlainLabel : public QLabel {
    Q_OBJECT
public:
    explicit PlainLabel(const QString& text = {}, QWidget* parent = nullptr);
    // Poppins at the given pixel size and weight, in the given colour.
    PlainLabel& styled(qreal pixelSize, int weight, const QColor& color);

    // A plain label with an object name (tests and the accessibility tree find it by it).
    static PlainLabel* make(const QString& text, const QString& objectName = {}, QWidget* parent = nullptr);
    // The same, styled.
    static PlainLabel* make(const QString& text, qreal pixelSize, int weight, const QColor& color,
                            const QString& objectName = {}, QWidget* parent = nullptr);
    // The message place under a field: small text in `color` (red by
    // default), wrapped, hidden while it has nothing to say.
    static PlainLabel* fieldMessage(const QString& objectName, const QColor& color = QColor(0xE5, 0x39, 0x35),
                                    QWidget* parent = nullptr);

    // Wraps long text over several lines; returns the label for chaining.
    PlainLabel* wrapped(bool on = true);
    // Sets the text and shows the label only while the text is not empty.
    void showMessage(const QString& text);

    // Server or user text as `widget`'s tooltip, shown as written: escaped,
    // so QToolTip never takes it for markup. An empty text clears it. The one
    // way a tooltip takes data; plainToolTip is the same text for a place
    // that holds a tooltip itself (an item's Qt::ToolTipRole, a row action).
    static void setPlainToolTip(QWidget* widget, const QString& text);
    static QString plainToolTip(const QString& text, Qt::WhiteSpaceMode mode = Qt::WhiteSpaceNormal);
    // One line that a layout may squeeze below its text: it then ends in an
    // ellipsis (never a letter cut in half) and its tooltip holds the whole
    // text, as plain text. Also on while the label's horizontal policy is
    // Ignored, unless it shrinks to fit.
    PlainLabel* elidedWhenSqueezed(bool on = true);
    bool elidesWhenSqueezed() const;
    // The text does not fit and is drawn with an ellipsis now.
    bool isElidedNow() const;
    // A figure that must read whole: squeezed below its text it is drawn in a
    // smaller type, down to `smallestPixelSize`, before anything is cut.
    PlainLabel* shrinksToFit(int smallestPixelSize);
    // The font the text is drawn in at the label's width now.
    QFont shownFont() const;
    // Part of the text is not shown (no ellipsis, no smaller type makes it fit).
    bool isCut() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int textRoom() const;
    bool _elide = false;
    int _smallest = 0;
};
