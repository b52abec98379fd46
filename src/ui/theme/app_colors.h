/*
 * Holds the custom colours as constants, a light and a dark value for each, with no logic of its
 * own. Values are written 0xAARRGGBB, the alpha byte first, and built through `Material::argb`. As
 * inline variables they are one object shared by the files that include them.
 */
#pragma once

#include "ui/theme/material_colors.h"

// The named palette: one light and one dark value per custom theme colour.
namespace AppColors {
using Material::argb;
// Alpha 0x1A is 26 of 255, about 10 %: the green of the success text as a faint tint that lets the
// surface under it show, with the same value for both themes.
inline const QColor successContainerColorLight = argb(0x1A4CAF50);
inline const QColor successContainerColorDark = argb(0x1A4CAF50);
inline const QColor successTextColorLight = argb(0xFF4CAF50);
inline const QColor successTextColorDark = argb(0xFF4CAF50);
inline const QColor orangeContainerColorLight = argb(0x1AFF9800);
inline const QColor orangeContainerColorDark = argb(0x1AFF9800);
inline const QColor orangeTextColorLight = argb(0xFFFF9800);
inline const QColor orangetextColorDark = argb(0xFFFF9800);
inline const QColor infoContainerColorLight = argb(0x1A2196F3);
inline const QColor infoContainerColorDark = argb(0x1A2196F3);
inline const QColor infoTextColorLight = argb(0xFF2196F3);
inline const QColor infotextColorDark = argb(0xFF2196F3);
inline const QColor containerGreyLight = argb(0xFFF6F7F7);
inline const QColor containerGreyDark = argb(0xFF424242);
inline const QColor inputBorderColorLight = argb(0xFFE0E0E0);
inline const QColor inputBorderColorDark = argb(0xFF424242);
inline const QColor inputFillColorLight = argb(0xFFFFFFFF);
inline const QColor inputFillColorDark = argb(0xFF212121);
inline const QColor sidebarColorLight = argb(0xFF03A9F4);
inline const QColor sidebarColorDark = argb(0xFF212121);
inline const QColor greyColorLight = argb(0xFFEEEEEE);
inline const QColor greyColorDark = argb(0xFF212121);
inline const QColor mediumTextColorLight = argb(0xFF757575);
// Alpha 0xB3 is 179 of 255, about 70 %: this white takes on some of the surface behind it, while
// the light theme's grey is opaque.
inline const QColor mediumTextColorDark = argb(0xB3FFFFFF);
inline const QColor lightContainerColorLight = argb(0xFFF5F5F5);
inline const QColor lightContainerColorDark = argb(0xFF424242);
inline const QColor errorContainerColorLight = argb(0x1AF44336);
inline const QColor errorContainerColorDark = argb(0x1AF44336);
inline const QColor errorTextColorLight = argb(0xFFF44336);
inline const QColor errortextColorDark = argb(0xFFF44336);
}
