#pragma once

class QScrollArea;
class QWidget;

// Sizes a message dialog's card to its text. The card is as wide as its
// longest line asks, between `minWidth` and `maxWidth` and never wider than
// the window allows; as high as its text wrapped at that width. Past
// `maxHeightShare` of the window's height (or `maxTextHeight`) the text
// scrolls inside `text` while what lies outside it, the buttons, stays whole.
// The card refits when it shows and when its window is resized.
namespace MessageFit {

struct Limits {
    int minWidth = 320;
    int maxWidth = 560;
    double maxHeightShare = 0.85;
    int maxTextHeight = 0; // 0: no limit of its own
};

void install(QWidget* card, QScrollArea* text, Limits limits);
// The transparent scroll area a message card's text goes in ("dialogScroll"), holding `text`.
QScrollArea* textArea(QWidget* card, QWidget* text);
// Fits `card` to its window now (nothing before it lies in one).
void fit(QWidget* card);
// Changes the text's own height limit and refits.
void setMaxTextHeight(QWidget* card, int height);

} // namespace MessageFit
