#pragma once

#include "ui/theme/theme_custom_colors.h"

#include <QColor>
#include <QPalette>
#include <QString>

// One complete appearance: what the application root applies (palette,
// style sheet) and the named colours screens read while drawing.
struct AppTheme {
    bool dark = false;
    QColor primary;
    QColor pageBackground;
    QColor divider;
    QColor drawerBackground;
    QColor bottomSheetBackground;
    int bottomSheetRadius = 16;
    QColor dialogBackground;
    int dialogRadius = 12;
    QColor cardColor;        // cards drawn by the shared dialogs and the pager
    QColor textPrimary;      // black 87 % / white
    QColor iconColor;
    int iconSize = 24;
    QColor appBarBackground;
    QColor appBarForeground;
    int elevatedButtonRadius = 6;
    QColor textButtonText;
    QColor textButtonBorder;
    QColor outlinedButtonText;
    QColor outlinedButtonBorder;
    QColor tableHeadingText;
    QColor tableCellText;
    QColor inputHint;
    QColor inputFill;
    QColor inputEnabledBorder;
    QColor inputFocusedBorder;
    QColor inputErrorBorder;
    int inputRadius = 12;
    // The keyboard focus mark (rings, the focused row): on the theme's own
    // surfaces, and on the dark ones both themes share (the side bar).
    QColor focusColor;
    QColor focusOnDark;
    // Space between a text field's edge and its text, on every side.
    int inputPadding = 16;
    // A filter bar's field: one line high at the toolbar's height, with room
    // for its text between the frame's edges.
    int fieldHeight = 40;
    int fieldPaddingX = 12;
    ThemeCustomColors custom;

    static AppTheme light();
    static AppTheme dark_();

    QPalette palette() const;
    // The application-wide style sheet (buttons, fields, tables, tool tips).
    QString styleSheet() const;
    // The side-only padding of a field sized to a bar's height (part of styleSheet()).
    QString barFieldStyle() const;
};
