#pragma once

#include "ui/list/list_views.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class ListCardView;
class QPainter;

// What one painted card shows: a title with tags and a chip, metric boxes,
// tags, a strip and buttons (the bank account, reconciliation and
// unreconciled payment cards).
struct PaintedCardTag {
    QString icon;
    QString text;
};

struct PaintedCardMetric {
    QString label{};
    QString value{};
    QColor accent{}; // invalid: the plain text colour
    int width = 0; // 0: the full width of the card
    bool halfWidth = false; // half the card's width, so two stand side by side
};

struct PaintedCardAction {
    QString key; // the row action it runs
    QString text;
    QString icon; // empty: none
};

struct PaintedCardSpec {
    QString title;
    QList<PaintedCardTag> titleTags; // under the title
    QString chipText;
    QColor chipColor;
    QList<PaintedCardMetric> metrics; // side by side, wrapping
    QList<PaintedCardTag> tags;       // a wrapping row under the metrics
    bool hasStrip = false;            // the difference strip
    QString stripLabel;
    QString stripValue;
    QColor stripColor;
    QList<PaintedCardAction> actions;
    bool stackedActions = false; // one above the other at full width
    QColor edgeColor{};          // valid: a stripe down the card's leading edge
    bool titleDivider = false;   // a line between the title row and the rest
};

// Paints cards from their specs (no widget per row). The buttons are painted too: a click on one runs its action.
class PaintedCardDelegate : public CardActionDelegate {
    Q_OBJECT
public:
    using SpecFor = std::function<PaintedCardSpec(int row, std::optional<double> windowWidth)>;
    explicit PaintedCardDelegate(SpecFor specFor, QObject* parent = nullptr);

    // Puts a delegate on `cards`; rows get their own heights and follow the width.
    static PaintedCardDelegate* install(ListCardView* cards, SpecFor specFor);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QString actionAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos) const override;

    // Where every piece of a card goes inside `rect` (a row of the view).
    struct Layout {
        QRect card;
        QRect title;
        QRect chip;
        QList<QRect> titleTags;
        QList<QRect> metrics;
        QList<QRect> tags;
        QRect strip;
        QList<QRect> actions;
        int dividerY = -1; // the title divider's line; -1: none
        int height = 0; // of the whole row
    };
    static Layout layout(const PaintedCardSpec& spec, const QRect& rect);
    PaintedCardSpec specFor(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The shared painted pieces: a label above a bold value, and a pill with an icon and a short text.
    static void _buildMetricCard(QPainter* painter, bool isDark, const QString& label, const QString& value, const QRect& rect,
                                 const QColor& accentColor = {});
    static void _buildTagChip(QPainter* painter, const QString& icon, const QString& text, bool isDark, const QRect& rect);
    static QSize tagChipSize(const QString& text);
    static int metricCardHeight();

private:
    SpecFor _specFor;
};
