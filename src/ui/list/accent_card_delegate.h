#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>

// What one accent card shows. Every part is optional.
struct AccentCard {
    QColor accent;        // a 4-pixel bar along the left edge; invalid: none
    QColor accentEnd{};   // valid: the bar runs from `accent` at the top to this at the bottom
    QString icon;         // a 42-pixel square tile before the title; empty: none
    QColor tile;          // the tile's colour (a gradient to `tileEnd` when valid)
    QColor tileEnd{};
    QString title;
    QString subtitle;     // small grey text under the title
    QColor subtitleColour{};
    QString badge;        // at the right of the title: a tinted pill ...
    QColor badgeColour{};
    QString trailing;     // ... or, without a badge, a bold text
    QColor trailingColour{};
    QString trailingIcon{}; // a small tile with this icon at the far right (the row's first action)
    QList<QPair<QString, QString>> rows; // "label: value" lines
    // A row's value in this colour and bold (by index); missing or invalid: the text colour.
    QList<QColor> rowColours{};
    struct Part {
        QString label;
        QString text;
        QColor colour{};
    };
    // A shaded panel at the bottom, split into equal parts by thin lines.
    QList<Part> panel;
};

// Narrow card lists whose cards carry an accent bar, an icon tile, a badge
// and a split panel (bills, payments, statement entries): the page maps each
// row to an AccentCard. Clicks keep the card view's rules (the row's first
// action).
class AccentCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Style = std::function<AccentCard(int row)>;
    explicit AccentCardDelegate(Style style, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    AccentCard card(int row) const { return _style(row); }

private:
    Style _style;
};
