#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

// What one stacked card shows, its parts one under another. A part left
// empty takes no room.
struct StackedCard {
    QString head{};      // bold at the top left (a record's number) ...
    QColor headColour{}; // invalid: blue
    QString pill{};      // ... and a tag at the top right
    QColor pillFill{};
    QColor pillInk{};
    QString title{};     // wrapped over the lines it takes
    QString body{};      // at most `bodyLines` lines, the last cut with an ellipsis
    int bodyLines = 2;
    struct Mark {
        QString icon{};
        QString fallbackIcon{};
        QString text{};
        QColor colour{};
        bool strong = false; // semi-bold
    };
    QList<Mark> marks{}; // the foot: texts after their icons, side by side
    QString end{};       // the foot's last text, at the right edge
};

// Paints one StackedCard per row of a ListCardView, heights following the
// view's width, so a list that fits its content needs no scroll of its own.
class StackedCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Style = std::function<StackedCard(const QModelIndex& index)>;
    explicit StackedCardDelegate(Style style, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The width the texts of a card get in a view `viewWidth` wide.
    static int textWidth(int viewWidth);
    // The body as painted: at most `most` lines of `width`.
    static QStringList bodyLines(const QString& text, int width, int most = 2);

private:
    Style _style;
};
