/*
 * Draws a cell's text as a rounded pill with a dot in front, and tells the view how much width
 * that pill wants. The colours travel as a short list in the cell's value: `colours` packs it and
 * `paint` takes it apart by position. `paint` and `sizeHint` add up the same font, constants and
 * margins, so a change to the pill's horizontal layout has to be made in both.
 */
#include "ui/list/status_chip_delegate.h"

#include "ui/list/column_table_model.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/elision_report.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int kChipDot = 6;
constexpr int kChipPadding = 10;
// Room over the text's advance: a text measured to the pixel may still be elided by its fraction.
constexpr int kTextSlack = 2;

QFont statusChipFont(const QFont& base) { return AppFonts::sized(base, 11, QFont::DemiBold); }

} // namespace

// The list is read by position: fill, dot, then border. Without a valid border it stays two long,
// and `paint` derives the border from the dot.
QVariant StatusChipDelegate::colours(const QColor& fill, const QColor& dot, const QColor& border)
{
    return border.isValid() ? QVariantList{fill, dot, border} : QVariantList{fill, dot};
}

void StatusChipDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    const QVariantList c = index.data(ColumnModelBase::ValueRole).toList();
    QColor textColour = index.data(Qt::ForegroundRole).value<QColor>();
    if (!textColour.isValid())
        textColour = option.palette.color(QPalette::Text);
    // A value that holds no list gives an empty one: the dot then takes the text's colour, and the
    // fill the dot's at 12 %.
    const QColor dot = c.size() > 1 ? c.at(1).value<QColor>() : textColour;
    QColor fill = c.size() > 0 ? c.at(0).value<QColor>() : QColor();
    if (!fill.isValid()) {
        fill = dot;
        fill.setAlphaF(0.12);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QFont f = statusChipFont(option.font);
    painter->setFont(f);
    const QFontMetrics fm(f);
    const int h = fm.height() + 8;
    // A text 50 px wide asks for 50 + 2 + 6 + 6 + 20 = 84 px. The 8 leaves 4 px free at each side
    // of the cell, so a cell under 92 px squeezes the pill.
    const int w = std::min(option.rect.width() - 8, fm.horizontalAdvance(text) + kTextSlack + kChipDot + 6 + 2 * kChipPadding);
    const QRectF pill(option.rect.left() + 4, option.rect.center().y() - h / 2.0, w, h);
    QPainterPath path;
    path.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), h / 2.0, h / 2.0);
    painter->fillPath(path, fill);
    QColor border = c.size() > 2 ? c.at(2).value<QColor>() : QColor();
    if (!border.isValid()) {
        border = dot;
        border.setAlphaF(0.5);
    }
    painter->setPen(QPen(border, 1));
    painter->drawPath(path);
    painter->setPen(Qt::NoPen);
    painter->setBrush(dot);
    painter->drawEllipse(QRectF(pill.left() + kChipPadding, pill.center().y() - kChipDot / 2.0, kChipDot, kChipDot));
    painter->setPen(textColour);
    const QRectF label(pill.left() + kChipPadding + kChipDot + 6, pill.top(), pill.width() - 2 * kChipPadding - kChipDot - 6,
                       pill.height());
    // The 84 px pill leaves 52 px here, the text and its slack; an ellipsis comes once the cell
    // has squeezed the pill.
    const QString shown = fm.elidedText(text, Qt::ElideRight, int(label.width()));
    painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (shown != text && ElisionReport::listening())
        ElisionReport::report({.widget = option.widget, .kind = ElisionReport::Kind::Chip, .text = text,
                               .row = index.row(), .column = index.column(), .room = option.rect.width(),
                               .wanted = sizeHint(option, index).width()});
    painter->restore();
}

QSize StatusChipDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics fm(statusChipFont(option.font));
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    // The last 8 are the margins `paint` keeps free: 84 px of pill ask for a column of 92.
    return {std::max(base.width(), fm.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + kTextSlack + kChipDot + 6 +
                                       2 * kChipPadding + 8),
            base.height()};
}
