#pragma once

#include "ui/list/list_views.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>

// What one accent card shows. Every part is optional.
struct AccentCard {
    QColor accent;        // a 4-pixel bar along the left edge; invalid: none
    QColor accentEnd{};   // valid: the bar fades from `accent` at the top to this at the bottom
    QColor tint{};        // valid: the card is lightly tinted with it
    QString icon;         // a 42-pixel square tile before the title; empty: none
    QColor tile;          // the tile's colour (a gradient to `tileEnd` when valid)
    QColor tileEnd{};
    QString title;
    QString subtitle;     // small grey text under the title
    QColor subtitleColour{};
    int subtitleLines = 1; // wrapped over at most this many lines, the last cut with an ellipsis
    QString badge;        // at the right of the title: a tinted pill ...
    QColor badgeColour{};
    bool badgeDot = false; // a small dot in the badge colour before its text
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
    // The foot: a small grey label over a large value in the primary colour at
    // the left, and the buttons at the right; none without either.
    QString footLabel{};
    QString footValue{};
    struct Button {
        QString key{};     // the row action it runs
        QString text{};    // empty: an icon-only button
        QString icon{};
        QColor colour{};   // invalid: the primary colour
        QString tooltip{}; // what an icon-only button is (its row action's text)
    };
    QList<Button> buttons{};
    // The foot buttons share the card's whole width, each filled with a light
    // tint of its colour and its text centred (a card's one action).
    bool buttonsFullWidth = false;
};

// Narrow card lists whose cards carry an accent bar, an icon tile, a badge
// and a split panel (bills, payments, statement entries): the page maps each
// row to an AccentCard. A click on a foot button runs its action, anywhere
// else the card view's rules hold (the row's first action); the row's actions
// should list what the buttons offer, so the keyboard reaches them.
class AccentCardDelegate : public CardActionDelegate {
    Q_OBJECT
public:
    using Style = std::function<AccentCard(int row)>;
    explicit AccentCardDelegate(Style style, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QString actionAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos) const override;
    AccentCard card(int row) const { return _style(row); }
    // Where each foot button of the card in `rect` is drawn, in order.
    static QList<QRect> buttonRects(const AccentCard& card, const QRect& rect, const QFont& font);

private:
    Style _style;
};
