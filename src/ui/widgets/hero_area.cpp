/*
 * Places the cards over the banner's lower edge and sets its own height to match. Everything is
 * worked out again from the width at each resize, so nothing carries over from an earlier,
 * narrower layout.
 */
#include "ui/widgets/hero_area.h"

#include <algorithm>

HeroArea::HeroArea(QWidget* banner, QWidget* cards, Options options, QWidget* parent)
    : QWidget(parent), _banner(banner), _cards(cards), _options(std::move(options))
{
    banner->setParent(this);
    cards->setParent(this);
    banner->setFixedHeight(_options.bannerHeight);
    setFixedHeight(_options.bannerHeight + _options.overlap);
}

void HeroArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void HeroArea::place()
{
    const int w = width();
    // Cards in more than one row (a grid on a narrow window) start where one
    // row would and reach further down.
    const int oneRow = _options.rowHeight > 0 ? _options.rowHeight : _cards->sizeHint().height();
    const int rowHeight = _cards->hasHeightForWidth() ? std::max(oneRow, _cards->heightForWidth(w)) : oneRow;
    const int heroHeight = _options.bannerHeight + _options.overlap;
    const int usualTop = heroHeight - oneRow - _options.bottomGap;
    // With the default options and cards 100 high, usualTop is 288 - 100 - 16 = 172. Words ending
    // at 180 push the cards to 192, so the banner grows by 20 to 218 and the hero to 192 + 100 +
    // 16 = 308.
    const int cardsTop = _options.wordsBottom ? std::max(usualTop, _options.wordsBottom(w) + 12) : usualTop;
    _banner->setFixedHeight(_options.bannerHeight + cardsTop - usualTop);
    _banner->setGeometry(0, 0, w, _banner->height());
    _cards->setGeometry(0, cardsTop, w, rowHeight);
    // The cards overlap the banner, their sibling, and must be stacked above it.
    _cards->raise();
    const int height = cardsTop + rowHeight + _options.bottomGap;
    // A new height brings another resize event and so another call; the check ends that round once
    // the height fits.
    if (this->height() != height)
        setFixedHeight(height);
}
