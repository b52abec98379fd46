#pragma once

#include "ui/widgets/card.h"

#include <QColor>
#include <QString>
#include <optional>

class QVBoxLayout;

// The cards of a record's details page (and their parts).
namespace DetailCards {

// A titled card of captioned values: the caption in grey over 140 px, the
// value named "row_" + caption.
class InfoCard : public Card {
    Q_OBJECT
public:
    struct Options {
        QString objectName;
        QString title;
        // Valid: a light fill and border of this colour (else the plain card).
        QColor tint{};
        // Values on one line cut with an ellipsis (the whole in a tooltip), else wrapped.
        bool elide = false;
    };
    explicit InfoCard(Options options, QWidget* parent = nullptr);

    // `emphasis`: the value bold in the primary colour.
    void addRow(const QString& caption, const QString& value, bool emphasis = false);
    // The rows stay at the top of a card taller than they are.
    void endRows();

private:
    bool _elide;
    QVBoxLayout* _col;
};

// A rounded pill of a dot and a text (a status, a type), named `name`, its
// text `textName`.
QWidget* dotChip(const QString& name, const QString& text, const QString& textName, const QColor& fill,
                 const QColor& border, const QColor& textColour);

// One figure of an amount panel: its caption over the figure (named `name`).
struct Figure {
    QString caption;
    QString text;
    QString name;
    int size = 22;
    QColor colour{}; // invalid: the primary colour
};
// The header's panel of one figure at the left and another, optional, at the
// right, on a light tint of the primary colour.
QWidget* amountPanel(const QString& name, const Figure& left, const std::optional<Figure>& right);

} // namespace DetailCards
