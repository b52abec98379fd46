/*
 * Supplies the light and dark sets of theme colours and blends one set into another. Both
 * factories fill every field, while the blend also copes with unset fields, handing each pair to
 * one local helper. The structure is an aggregate filled by position, so all three functions
 * depend on the field order in the header.
 */
#include "ui/theme/theme_custom_colors.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/material_colors.h"

namespace {
// When both are unset the first test returns b, which is empty too, so the result stays unset;
// Material::mix is reached only with two real colours.
std::optional<QColor> mix(const std::optional<QColor>& a, const std::optional<QColor>& b, double t)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return Material::mix(*a, *b, t);
}
}

ThemeCustomColors ThemeCustomColors::light()
{
    using namespace AppColors;
    // Fifteen values of one type are matched to the fields by position, so swapping two here or
    // reordering the fields still compiles but shows the wrong colours.
    return {successContainerColorLight, successTextColorLight, orangeContainerColorLight, orangeTextColorLight,
            infoContainerColorLight,    infoTextColorLight,    containerGreyLight,        inputBorderColorLight,
            inputFillColorLight,        sidebarColorLight,     greyColorLight,            mediumTextColorLight,
            lightContainerColorLight,   errorContainerColorLight, errorTextColorLight};
}

ThemeCustomColors ThemeCustomColors::dark()
{
    using namespace AppColors;
    return {successContainerColorDark, successTextColorDark, orangeContainerColorDark, orangetextColorDark,
            infoContainerColorDark,    infotextColorDark,    containerGreyDark,        inputBorderColorDark,
            inputFillColorDark,        sidebarColorDark,     greyColorDark,            mediumTextColorDark,
            lightContainerColorDark,   errorContainerColorDark, errortextColorDark};
}

ThemeCustomColors ThemeCustomColors::lerp(const ThemeCustomColors& o, double t) const
{
    return {mix(successContainerColor, o.successContainerColor, t), mix(successTextColor, o.successTextColor, t),
            mix(orangeContainerColor, o.orangeContainerColor, t),   mix(orangeTextColor, o.orangeTextColor, t),
            mix(infoContainerColor, o.infoContainerColor, t),       mix(infoTextColor, o.infoTextColor, t),
            mix(containerGrey, o.containerGrey, t),                 mix(inputBorderColor, o.inputBorderColor, t),
            mix(inputFillColor, o.inputFillColor, t),               mix(sidebarColor, o.sidebarColor, t),
            mix(greyColor, o.greyColor, t),                         mix(mediumTextColor, o.mediumTextColor, t),
            mix(lightContainerColor, o.lightContainerColor, t),     mix(errorContainerColor, o.errorContainerColor, t),
            mix(errorTextColor, o.errorTextColor, t)};
}
