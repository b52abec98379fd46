#pragma once

#include <QWidget>
#include <functional>

// Cards in rows that follow the width they are given: the column rule picks
// the number of columns for a width, every card of a row is as wide as the
// others, `spacing` apart across and down. Cards are made by the caller's
// factory for their width, and made again when that width changes.
class CardGrid : public QWidget {
    Q_OBJECT
public:
    using Make = std::function<QWidget*(int index, int cardWidth)>;
    using Columns = std::function<int(int width)>;

    explicit CardGrid(QWidget* parent = nullptr);

    // n = width / minCardWidth, at least 1.
    static Columns byMinimumWidth(int minCardWidth);
    // (width - (n - 1) * spacing) / n.
    static double cardWidthFor(int width, int columns, int spacing);

    void setColumns(Columns columns) { _columns = std::move(columns); }
    void setSpacing(int spacing) { _spacing = spacing; }
    void setCards(int count, Make make);

    int columnCount() const { return _shownColumns; }
    int cardWidth() const { return _shownWidth; }
    QList<QWidget*> cards() const { return _cards; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild(int width);
    void place();

    Columns _columns = byMinimumWidth(340);
    int _spacing = 16;
    int _count = 0;
    Make _make;
    QList<QWidget*> _cards;
    int _shownColumns = 0;
    int _shownWidth = -1;
};
