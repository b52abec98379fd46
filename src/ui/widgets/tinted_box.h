#pragma once

#include "ui/theme/material_colors.h"
#include "ui/widgets/ui_kit.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>

// The framed panels of cards, notes and summaries: a frame named `name`,
// filled and outlined 1 px with rounded corners (the style names the frame,
// so what it holds keeps its own look).
namespace TintedBox {
// Styles a frame made elsewhere (a class of its own).
inline void style(QFrame* frame, const QString& name, const QColor& fill, const QColor& border, int radius)
{
    frame->setObjectName(name);
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                             .arg(name, UiKit::css(fill), UiKit::css(border))
                             .arg(radius));
}

inline QFrame* make(const QString& name, const QColor& fill, const QColor& border, int radius)
{
    auto* frame = new QFrame();
    style(frame, name, fill, border, radius);
    return frame;
}

// Filled with `fillShare` of `color` and outlined with `borderShare` of it.
inline QFrame* tinted(const QString& name, const QColor& color, int radius, double fillShare = 0.1, double borderShare = 0.3)
{
    return make(name, Material::withOpacity(color, fillShare), Material::withOpacity(color, borderShare), radius);
}

// A round badge of an icon at half its diameter, on a 10 % tint of its colour.
inline QLabel* roundIcon(const QString& icon, const QColor& color, int diameter)
{
    QLabel* badge = UiKit::iconLabel(icon, QStringLiteral("info-circle"), color, diameter / 2);
    badge->setFixedSize(diameter, diameter);
    badge->setAlignment(Qt::AlignCenter);
    badge->setAttribute(Qt::WA_StyledBackground);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(UiKit::css(Material::withOpacity(color, 0.1)))
                             .arg(diameter / 2));
    return badge;
}
} // namespace TintedBox
