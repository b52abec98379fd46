/*
 * Lays out cards from a factory in equal columns. A new set of cards or a resize leads to rebuild,
 * which makes the cards again if the column count or whole-pixel card width changed, and otherwise
 * just lets place() move them. place() also sets the minimum height, which the size hints report.
 */
#include "ui/widgets/card_grid.h"

#include <QResizeEvent>
#include <algorithm>
#include <cmath>

CardGrid::CardGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CardGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

CardGrid::Columns CardGrid::byMinimumWidth(int minCardWidth)
{
    // With a minimum of 340, a width of 700 gives 2 columns and 300 gives 1.
    return [minCardWidth](int width) { return std::max(1, width / minCardWidth); };
}

double CardGrid::cardWidthFor(int width, int columns, int spacing)
{
    return double(width - (columns - 1) * spacing) / columns;
}

void CardGrid::setCards(int count, Make make)
{
    _count = count;
    _make = std::move(make);
    // No real card width is -1, so rebuild makes the new cards even at an unchanged size.
    _shownWidth = -1;
    rebuild(width());
}

void CardGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuild(event->size().width());
}

void CardGrid::rebuild(int width)
{
    if (width <= 0 || !_make)
        return;
    const int columns = _columns(width);
    const int cardWidth = int(std::floor(cardWidthFor(width, columns, _spacing)));
    // Two columns 16 apart are 342 wide at both 700 and 701, so the cards survive, but the second
    // one moves from 358 to 359.
    if (columns == _shownColumns && cardWidth == _shownWidth) {
        place();
        return;
    }
    // The grid owns its cards and deletes them here, so the factory must return a new widget per
    // call.
    qDeleteAll(_cards);
    _cards.clear();
    _shownColumns = columns;
    _shownWidth = cardWidth;
    for (int i = 0; i < _count; ++i) {
        QWidget* card = _make(i, cardWidth);
        card->setParent(this);
        card->setFixedWidth(cardWidth);
        card->show();
        _cards.append(card);
    }
    place();
    updateGeometry();
}

void CardGrid::place()
{
    if (_shownColumns <= 0)
        return;
    // The step stays fractional so rounding does not add up: three columns in 1000 start at 0, 339
    // and 677.
    const double step = cardWidthFor(width(), _shownColumns, _spacing) + _spacing;
    int y = 0;
    for (int row = 0; row * _shownColumns < _cards.size(); ++row) {
        int rowHeight = 0;
        for (int c = 0; c < _shownColumns && row * _shownColumns + c < _cards.size(); ++c) {
            QWidget* card = _cards.at(row * _shownColumns + c);
            const int h = card->hasHeightForWidth() ? card->heightForWidth(_shownWidth) : card->sizeHint().height();
            card->setGeometry(int(std::round(c * step)), y, _shownWidth, h);
            rowHeight = std::max(rowHeight, h);
        }
        y += rowHeight + _spacing;
    }
    const int total = _cards.isEmpty() ? 0 : y - _spacing;
    // Setting it can trigger another resize and so another place(); an unchanged height ends that
    // round.
    if (minimumHeight() != total)
        setMinimumHeight(total);
}

int CardGrid::heightForWidth(int) const { return minimumHeight(); }

QSize CardGrid::sizeHint() const { return QSize(width(), minimumHeight()); }
