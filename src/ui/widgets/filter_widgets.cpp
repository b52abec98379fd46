#include "ui/widgets/filter_widgets.h"

#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace FilterWidgets {

QWidget* labelledField(const QString& label, QWidget* field)
{
    auto* box = new QWidget();
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(PlainLabel::make(label, 12, 700, Material::grey600));
    col->addWidget(field);
    field->setAccessibleName(label);
    return box;
}

void fitBarField(QWidget* field, int width)
{
    const AppTheme theme = ThemeController::current();
    field->setProperty("barField", true);
    if (width >= 0)
        field->setFixedWidth(width);
    field->setFixedHeight(theme.fieldHeight);
    // A field with a style sheet of its own (the kit's search field) would
    // keep its roomy padding over the window's rule: it takes the rule too.
    if (const QString own = field->styleSheet(); !own.isEmpty() && !own.contains(QLatin1String("barField")))
        field->setStyleSheet(own + QLatin1Char(' ') + theme.barFieldStyle());
    // The property only takes effect once the style sheet is applied again.
    field->style()->unpolish(field);
    field->style()->polish(field);
}

QString desktopInputStyle(bool dark)
{
    return QStringLiteral("QLineEdit, QComboBox { background:%1; border:1px solid %2; border-radius:12px; padding:8px 12px;"
                          " font-size:12px; } QLineEdit:focus, QComboBox:focus { border-color:%3; }")
        .arg(dark ? UiKit::css(Material::grey800) : QStringLiteral("#FFFFFF"),
             dark ? UiKit::css(Material::grey700) : UiKit::css(Material::grey300),
             dark ? UiKit::css(Material::grey600) : UiKit::css(Material::grey400));
}

QColor statusChipColor(const std::optional<QString>& status)
{
    return status && status->compare(QLatin1String("active"), Qt::CaseInsensitive) == 0 ? QColor(0x2E7D32)
                                                                                        : QColor(0xC62828);
}

QString statusChipText(const std::optional<QString>& status)
{
    return status ? status->toUpper() : QStringLiteral("N/A");
}

QPushButton* filterChip(bool dark, const QString& label, bool dropDown, const QString& icon)
{
    const QColor ink = dark ? QColor(Qt::white) : ThemeController::current().textPrimary;
    auto* chip = new QPushButton(label);
    chip->setAccessibleName(label);
    chip->setStyleSheet(QStringLiteral("QPushButton { background:transparent; border:1px solid %1; border-radius:16px;"
                                       " padding:6px 12px; color:%2; }")
                            .arg(UiKit::css(dark ? Material::grey700 : Material::grey300), UiKit::css(ink)));
    if (dropDown) {
        // The arrow follows the label.
        chip->setIcon(UiKit::icon(QStringLiteral("chevron-down"), QStringLiteral("chevron-down"), ink, 16));
        chip->setLayoutDirection(Qt::RightToLeft);
    } else if (!icon.isEmpty()) {
        chip->setIcon(UiKit::icon(icon, icon, ink, 16));
    }
    return chip;
}

void setChipLabel(QPushButton* chip, const QString& label)
{
    chip->setText(label);
    chip->setAccessibleName(label);
}

QAction* clearIcon(QLineEdit* field, std::function<void()> cleared)
{
    field->setClearButtonEnabled(false);
    auto* clear = field->addAction(UiKit::icon(QStringLiteral("x"), QStringLiteral("x"), Material::grey600, 16),
                                   QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("searchClearAction"));
    clear->setText(QStringLiteral("Clear"));
    clear->setToolTip(QStringLiteral("Clear"));
    clear->setVisible(!field->text().isEmpty());
    QObject::connect(field, &QLineEdit::textChanged, clear, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    QObject::connect(clear, &QAction::triggered, field, [field, cleared = std::move(cleared)] {
        field->clear();
        if (cleared)
            cleared();
    });
    return clear;
}


QWidget* removableChip(const QString& name, const QString& text, const QColor& color, const QString& icon,
                       std::function<void()> remove)
{
    auto* chip = new QWidget();
    chip->setObjectName(name);
    QColor tint = color;
    tint.setAlphaF(0.12);
    chip->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 14px; }").arg(name, UiKit::css(tint)));
    chip->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 4, 4);
    row->setSpacing(6);
    if (!icon.isEmpty())
        row->addWidget(UiKit::iconLabel(icon, icon, color, 14));
    row->addWidget(PlainLabel::make(text, 12, 600, color, name + QStringLiteral("Text")));
    auto* x = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Remove ") + text, color, 14);
    x->setObjectName(name + QStringLiteral("Remove"));
    QObject::connect(x, &QToolButton::clicked, chip, [remove = std::move(remove)] { remove(); });
    row->addWidget(x);
    return chip;
}
} // namespace FilterWidgets
