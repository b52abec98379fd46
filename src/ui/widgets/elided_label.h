#pragma once

#include "ui/widgets/plain_label.h"

// Plain text wrapped at word boundaries to at most `maxLines` lines of the
// label's own width, the last one cut with an ellipsis when the text goes on.
// The text is laid out again whenever the width changes.
class ElidedLabel : public PlainLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, int maxLines = 2, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return _fullText; }
    int maxLines() const { return _maxLines; }
    // The text does not fit in `maxLines` lines and is cut.
    bool isElided() const { return _elided; }

    // The lines of `text` in `font` at `width`, at most `maxLines`, the last
    // one elided when more would follow.
    static QStringList layoutLines(const QString& text, const QFont& font, int width, int maxLines, bool* elided = nullptr);

    // As wide as the whole text on one line, so a container that sizes itself
    // to its content makes room for it before any cutting.
    QSize sizeHint() const override;
    // Its height with the text broken at `width` (the label's whole width):
    // the size hint tells it only once the label has been laid out there.
    int heightAt(int width) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();

    QString _fullText;
    int _maxLines;
    bool _elided = false;
    int _laidOutWidth = -1;
};
