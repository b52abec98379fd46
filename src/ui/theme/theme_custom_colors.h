#pragma once

#include <QColor>
#include <optional>

// Fifteen named colours carried by each theme, so screens read the colour of
// the current theme instead of fixed values. Readers supply their own fallback.
struct ThemeCustomColors {
    std::optional<QColor> successContainerColor;
    std::optional<QColor> successTextColor;
    std::optional<QColor> orangeContainerColor;
    std::optional<QColor> orangeTextColor;
    std::optional<QColor> infoContainerColor;
    std::optional<QColor> infoTextColor;
    std::optional<QColor> containerGrey;
    std::optional<QColor> inputBorderColor;
    std::optional<QColor> inputFillColor;
    std::optional<QColor> sidebarColor;
    std::optional<QColor> greyColor;
    std::optional<QColor> mediumTextColor;
    std::optional<QColor> lightContainerColor;
    std::optional<QColor> errorContainerColor;
    std::optional<QColor> errorTextColor;

    static ThemeCustomColors light();
    static ThemeCustomColors dark();

    // Every field interpolated at t (0..1). A missing colour on either side
    // takes the other side's value.
    ThemeCustomColors lerp(const ThemeCustomColors& other, double t) const;
    // Extensions of another kind leave this one unchanged.
    template <class Other>
    ThemeCustomColors lerp(const Other&, double) const
    {
        return *this;
    }

    bool operator==(const ThemeCustomColors&) const = default;
};
