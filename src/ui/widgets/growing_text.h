#pragma once

class QPlainTextEdit;

// A plain-text field as high as its text: from `minLines` to `maxLines`
// lines of its font, plus `frame` pixels (the composers, the broadcast message).
namespace GrowingText {
// The lines its text takes at its width: wrapped lines count, an empty paragraph is one.
int lines(const QPlainTextEdit* field);
void fit(QPlainTextEdit* field, int minLines, int maxLines, int frame);
// Fits it now and again after every change of its text.
void follow(QPlainTextEdit* field, int minLines, int maxLines, int frame);
}
