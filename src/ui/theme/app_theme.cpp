/*
 * Builds the light and the dark appearance and translates either one into what Qt applies. `light`
 * and `dark_` fill a plain set of values; `palette` and `styleSheet` read those values and change
 * nothing, so a theme has to be complete before they are called. Colours reach the sheet's text
 * through `css`. The sheet is put together in order, and several later rules rely on overriding
 * earlier ones.
 */
#include "ui/theme/app_theme.h"

#include "ui/theme/material_colors.h"

namespace {
// The alpha is written as a fraction with three decimals: 0x1A4CAF50 becomes
// rgba(76,175,80,0.102).
QString css(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}
}

AppTheme AppTheme::light()
{
    using namespace Material;
    // Sizes not set here, such as the icon size and the field padding, keep the defaults of the
    // struct; a colour left out would stay invalid, since the colour fields have none.
    AppTheme t;
    t.dark = false;
    t.primary = blue;
    t.pageBackground = grey100;
    t.divider = grey200;
    t.drawerBackground = grey300;
    t.bottomSheetBackground = argb(0xFFF5F5F5);
    t.dialogBackground = white;
    t.cardColor = white;
    t.textPrimary = black87;
    t.iconColor = black;
    t.appBarBackground = white;
    t.appBarForeground = black;
    t.elevatedButtonRadius = 6;
    t.textButtonText = black54;
    t.textButtonBorder = blue100;
    t.outlinedButtonText = blue;
    t.outlinedButtonBorder = blue50;
    t.tableHeadingText = grey600;
    t.tableCellText = argb(0xFF334155);
    t.inputHint = grey500;
    t.inputFill = white;
    t.inputEnabledBorder = grey300;
    // Has to come before the focused border, which is read from it; with no border colour there, a
    // focused field would look like one at rest.
    t.custom = ThemeCustomColors::light();
    t.inputFocusedBorder = t.custom.inputBorderColor.value_or(grey300);
    t.inputErrorBorder = red400;
    t.inputRadius = 12;
    // The deep blue stands out on the light surfaces and the pale one on the dark side bar, so the
    // light theme needs two values.
    t.focusColor = blue800;
    t.focusOnDark = blue200;
    return t;
}

// `dark` is already the name of the flag, which a method of the same struct cannot share.
AppTheme AppTheme::dark_()
{
    using namespace Material;
    AppTheme t;
    t.dark = true;
    t.primary = blue;
    // Page, bottom sheet and app bar share one black here, while the light theme's app bar differs
    // from its page, so a dark colour alone does not tell which role it came from.
    t.pageBackground = black;
    t.divider = grey800;
    t.drawerBackground = grey900;
    t.bottomSheetBackground = black;
    t.dialogBackground = argb(0xFF424242);
    t.cardColor = argb(0xFF1E1E1E);
    t.textPrimary = white;
    t.iconColor = white;
    t.appBarBackground = black;
    t.appBarForeground = white;
    t.elevatedButtonRadius = 10;
    t.textButtonText = grey500;
    t.textButtonBorder = grey800;
    t.outlinedButtonText = blueGrey;
    t.outlinedButtonBorder = grey800;
    t.tableHeadingText = grey300;
    t.tableCellText = grey200;
    t.inputHint = grey400;
    t.inputFill = grey900;
    t.inputEnabledBorder = grey800;
    t.custom = ThemeCustomColors::dark();
    t.inputFocusedBorder = t.custom.inputBorderColor.value_or(grey800);
    t.inputErrorBorder = red300;
    t.inputRadius = 8;
    t.focusColor = blue200;
    t.focusOnDark = blue200;
    return t;
}

QPalette AppTheme::palette() const
{
    QPalette p;
    // Chosen by the flag and not taken from `textPrimary`; the two agree as long as `light` and
    // `dark_` set these same colours.
    const QColor text = dark ? Material::white : Material::black87;
    p.setColor(QPalette::Window, pageBackground);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, inputFill);
    p.setColor(QPalette::AlternateBase, dark ? Material::grey900 : Material::grey50);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, inputHint);
    p.setColor(QPalette::Button, dark ? Material::grey900 : Material::white);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, Material::white);
    p.setColor(QPalette::ToolTipBase, dark ? Material::grey800 : Material::grey700);
    p.setColor(QPalette::ToolTipText, Material::white);
    p.setColor(QPalette::Link, primary);
    p.setColor(QPalette::Mid, divider);
    // `setColor` without a group writes the active, inactive and disabled colours alike, so these
    // lines must follow the general ones or be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, Material::grey500);
    p.setColor(QPalette::Disabled, QPalette::WindowText, Material::grey500);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Material::grey500);
    return p;
}

QString AppTheme::barFieldStyle() const
{
    // One `arg` fills both places marked %1. The 26 px on the right keep a pick-list's text clear
    // of its 24 px arrow box.
    return QStringLiteral("QLineEdit[barField=\"true\"] { padding: 0px %1px; }"
                          " QComboBox[barField=\"true\"] { padding: 0px 26px 0px %1px; }")
        .arg(fieldPaddingX);
}

QString AppTheme::styleSheet() const
{
    using namespace Material;
    const QString blueGreyOrBlue = css(dark ? blueGrey : blue);
    QString s;
    // Filled buttons are the default; "variant" picks the text and outlined kinds.
    s += QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px;"
                        " padding: 8px 10px; min-height: 20px; }")
             .arg(css(primary))
             .arg(elevatedButtonRadius);
    s += QStringLiteral("QPushButton:disabled { background: %1; color: %2; }").arg(css(dark ? grey800 : grey300), css(grey500));
    s += QStringLiteral("QPushButton[variant=\"text\"] { background: transparent; color: %1; border: 1px solid %2;"
                        " border-radius: 10px; }")
             .arg(css(textButtonText), css(textButtonBorder));
    s += QStringLiteral("QPushButton[variant=\"outlined\"] { background: transparent; color: %1; border: 1px solid %2;"
                        " border-radius: 10px; }")
             .arg(css(outlinedButtonText), css(outlinedButtonBorder));
    // A radius of 28 px makes a full circle on a button 56 px wide and high.
    s += QStringLiteral("QPushButton[variant=\"fab\"] { background: %1; color: white; border-radius: 28px; }").arg(blueGreyOrBlue);
    // Gives the fields their shared look and the small padding of 6 px; rules further down change
    // the padding for some of them.
    s += QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QComboBox {"
                        " background: %1; color: %2; border: 1px solid %3; border-radius: %4px; padding: 6px; }")
             .arg(css(inputFill), css(textPrimary), css(inputEnabledBorder))
             .arg(inputRadius);
    // Text fields get the roomy padding; pick-lists and spin boxes keep the
    // small one, which leaves their arrows where they belong.
    s += QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit { padding: %1px; }").arg(inputPadding);
    // The pick-list's arrow without the platform's button frame, which drew a dark edge inside the rounded border.
    s += QStringLiteral("QComboBox { padding-right: 26px; }"
                        " QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 24px;"
                        " border: none; background: transparent; }"
                        " QComboBox::down-arrow { image: url(:/assets/images/combo_arrow.svg); width: 14px; height: 14px; }");
    // A field sized to the bar's height keeps only the side padding: the roomy
    // one would leave no height for its text and placeholder.
    s += barFieldStyle();
    s += QStringLiteral("QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border: 1px solid %1; }")
             .arg(css(inputFocusedBorder));
    // An attribute weighs as much as `:focus`, so the later rule wins: placed after the focus
    // rule, the error border stays while the field is being typed in.
    s += QStringLiteral("QLineEdit[error=\"true\"], QTextEdit[error=\"true\"], QComboBox[error=\"true\"] { border: 1px solid %1; }")
             .arg(css(inputErrorBorder));
    // A heading's text starts where its cells' text does, so it stands over its column.
    s += QStringLiteral("QHeaderView::section { background: transparent; color: %1; font-size: 11px; font-weight: 600;"
                        " letter-spacing: 0.5px; border: none; border-bottom: 1px solid %2; padding: 0 4px; min-height: 52px; }")
             .arg(css(tableHeadingText), css(divider));
    s += QStringLiteral("QTableView { color: %1; font-size: 13px; font-weight: 500; gridline-color: %2; border: none; }")
             .arg(css(tableCellText), css(divider));
    s += QStringLiteral("QToolTip { color: white; background: %1; border: none; padding: 4px; }").arg(css(grey700));
    // Menu text takes the palette's colour, so a menu may tint one entry.
    s += QStringLiteral("QMenu { background: %1; }").arg(css(cardColor));
    return s;
}
