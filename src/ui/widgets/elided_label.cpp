/*
 * Breaks a text into lines itself and hands the label the finished lines, joined by newlines. The
 * whole text is kept apart from the shown one, so each change of width or font starts again from
 * the original. The last laid-out width is remembered to skip repeated work, and has to be reset
 * whenever something other than the width changes.
 */
#include "ui/widgets/elided_label.h"

#include "ui/widgets/elision_report.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>
#include <algorithm>

ElidedLabel::ElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : PlainLabel(QString(), parent), _maxLines(std::max(1, maxLines))
{
    // The lines are broken here, not by QLabel; the width comes from the layout.
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    _fullText = text;
    // The label's text may hold just the cut lines, so assistive tools get the whole one here.
    setAccessibleDescription(text);
    _laidOutWidth = -1;
    relayout();
}

QStringList ElidedLabel::layoutLines(const QString& text, const QFont& font, int width, int maxLines, bool* elided)
{
    // Newlines and runs of spaces become single spaces, so breaks in the given text do not
    // survive.
    const QString flat = text.simplified();
    QStringList lines;
    bool cut = false;
    if (width <= 0 || flat.isEmpty()) {
        if (elided)
            *elided = false;
        return flat.isEmpty() ? lines : QStringList{flat};
    }
    QTextLayout layout(flat, font);
    QTextOption option;
    // A word wider than the label is broken inside instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With maxLines 2 the first line is added below, and the second takes everything left. A
        // maxLines under 1 would never match, leaving the lines unlimited; the constructor rules
        // that out for labels.
        if (lines.size() == maxLines - 1) {
            // The last line takes the rest, cut to fit.
            const QString rest = flat.mid(line.textStart());
            const QString shown = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            cut = shown != rest;
            lines << shown;
            break;
        }
        lines << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (elided)
        *elided = cut;
    return lines;
}

void ElidedLabel::relayout()
{
    const int width = contentsRect().width();
    // Setting the text can cause another resize; an unchanged width ends the cycle here.
    if (width == _laidOutWidth && _laidOutWidth >= 0)
        return;
    _laidOutWidth = width;
    // Before the first layout the label has no width of its own yet: one line.
    const QStringList lines = layoutLines(_fullText, font(), width, width > 0 ? _maxLines : 1, &_elided);
    setText(lines.join(QLatin1Char('\n')));
}

QSize ElidedLabel::sizeHint() const
{
    QSize s = PlainLabel::sizeHint();
    const QMargins m = contentsMargins();
    s.setWidth(std::max(s.width(), QFontMetrics(font()).horizontalAdvance(_fullText.simplified()) + m.left() + m.right()
                                       + 2 * margin()));
    return s;
}

int ElidedLabel::heightAt(int width) const
{
    const QMargins m = contentsMargins();
    const int room = width - m.left() - m.right() - 2 * margin();
    const auto there = std::max<qsizetype>(1, layoutLines(_fullText, font(), room, room > 0 ? _maxLines : 1).size());
    const auto now = text().count(QLatin1Char('\n')) + 1;
    // The hint's height belongs to the lines shown now, so the difference is added: one line now
    // and three at the asked width give the hint plus two line spacings. Fewer lines make it
    // smaller.
    return sizeHint().height() + int(there - now) * QFontMetrics(font()).lineSpacing();
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    PlainLabel::resizeEvent(event);
    relayout();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    PlainLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        _laidOutWidth = -1;
        relayout();
    }
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    // Runs on each paint, so one cut label can be reported many times.
    if (_elided && ElisionReport::listening())
        ElisionReport::report({.widget = this, .kind = ElisionReport::Kind::Label, .text = _fullText,
                               .room = contentsRect().width(), .wanted = sizeHint().width()});
    PlainLabel::paintEvent(event);
}
