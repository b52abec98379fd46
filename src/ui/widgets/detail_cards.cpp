/*
 * Builds the parts of a details page: a card that collects caption and value rows under a title, a
 * status pill and a panel of one or two figures. The card is filled step by step, title first,
 * then rows in the order they are added, then an optional closing stretch. Theme colours are read
 * as each piece is built, and nothing here follows a later theme change.
 */
#include "ui/widgets/detail_cards.h"

#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace DetailCards {

InfoCard::InfoCard(Options options, QWidget* parent) : Card(parent), _elide(options.elide)
{
    setObjectName(options.objectName);
    setRadius(16);
    if (options.tint.isValid()) {
        setFill(Material::mix(ThemeController::current().cardColor, options.tint, 0.06));
        setBorder(Material::withOpacity(options.tint, 0.25));
    }
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(16, 14, 16, 16);
    _col->setSpacing(10);
    _col->addWidget(PlainLabel::make(options.title, 15, 700, ThemeController::current().textPrimary));
}

void InfoCard::addRow(const QString& caption, const QString& value, bool emphasis)
{
    const AppTheme theme = ThemeController::current();
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    auto* label = PlainLabel::make(caption, 13, 400, Material::grey600);
    // One fixed caption width makes the values of all rows start at the same x.
    label->setFixedWidth(140);
    row->addWidget(label, 0, Qt::AlignTop);
    const QColor colour = emphasis ? theme.primary : theme.textPrimary;
    PlainLabel* text = nullptr;
    if (_elide) {
        auto* elided = new ElidedLabel(value, 1);
        elided->styled(13, emphasis ? 600 : 400, colour);
        // The label's size hint is as wide as its whole text. Ignored keeps a long value from
        // widening the card, so it is cut instead.
        elided->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        PlainLabel::setPlainToolTip(elided, value);
        text = elided;
    } else {
        text = PlainLabel::make(value, 13, emphasis ? 700 : 500, colour);
        text->setWordWrap(true);
    }
    // Rows with equal captions get equal names, so a lookup by name finds just one of them.
    text->setObjectName(QStringLiteral("row_") + caption);
    row->addWidget(text, 1);
    _col->addLayout(row);
}

// Call it after the last addRow: a row added later would land below the stretch, at the card's
// bottom.
void InfoCard::endRows() { _col->addStretch(1); }

QWidget* dotChip(const QString& name, const QString& text, const QString& textName, const QColor& fill,
                 const QColor& border, const QColor& textColour)
{
    // Returned without a parent, so the caller has to place it in a layout or own it.
    auto* chip = new QWidget();
    chip->setObjectName(name);
    chip->setAttribute(Qt::WA_StyledBackground);
    // The "#name" selector keeps the border and fill off the dot and the label inside. The name
    // therefore has to be a valid style sheet identifier, without spaces.
    chip->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(name, UiKit::css(fill), UiKit::css(border)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 12, 4);
    row->setSpacing(6);
    auto* dot = new QWidget();
    dot->setFixedSize(8, 8);
    // A radius of 4 on a square of 8 px draws a full circle.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(UiKit::css(textColour)));
    row->addWidget(dot);
    row->addWidget(PlainLabel::make(text, 12, 600, textColour, textName));
    return chip;
}

QWidget* amountPanel(const QString& name, const Figure& left, const std::optional<Figure>& right)
{
    const AppTheme theme = ThemeController::current();
    auto* panel = new QWidget();
    panel->setObjectName(name);
    panel->setAttribute(Qt::WA_StyledBackground);
    QColor tint = theme.primary;
    tint.setAlphaF(0.08);
    panel->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 12px; }").arg(name, UiKit::css(tint)));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(16, 12, 16, 12);
    // Both columns get stretch 1, so two figures share the width equally and a single one has it
    // whole. The lambda captures by reference and must not outlive this call.
    const auto figure = [&](const Figure& f, Qt::Alignment align) {
        auto* col = new QVBoxLayout();
        col->addWidget(PlainLabel::make(f.caption, 12, 500, Material::grey600), 0, align);
        col->addWidget(PlainLabel::make(f.text, f.size, 700, f.colour.isValid() ? f.colour : theme.primary, f.name), 0, align);
        row->addLayout(col, 1);
    };
    figure(left, {});
    if (right)
        figure(*right, Qt::AlignRight);
    return panel;
}

} // namespace DetailCards
