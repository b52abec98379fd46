/*
 * Sets a field's fixed height from its count of laid-out lines; follow() repeats this whenever the
 * document's contents change.
 */
#include "ui/widgets/growing_text.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

namespace GrowingText {

int lines(const QPlainTextEdit* field)
{
    int count = 0;
    for (QTextBlock b = field->document()->begin(); b.isValid(); b = b.next())
        count += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    return count;
}

void fit(QPlainTextEdit* field, int minLines, int maxLines, int frame)
{
    const int shown = std::clamp(lines(field), minLines, maxLines);
    // With limits 1 and 5, 7 lines at a spacing of 16 and a frame of 10 give 5 * 16 + 10 = 90.
    // std::clamp needs minLines <= maxLines.
    field->setFixedHeight(shown * field->fontMetrics().lineSpacing() + frame);
}

void follow(QPlainTextEdit* field, int minLines, int maxLines, int frame)
{
    QObject::connect(field->document(), &QTextDocument::contentsChanged, field,
                     [field, minLines, maxLines, frame] { fit(field, minLines, maxLines, frame); });
    fit(field, minLines, maxLines, frame);
}

} // namespace GrowingText
