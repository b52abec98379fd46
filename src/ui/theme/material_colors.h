/*
 * Holds the fixed colours as shared constants, with helpers that derive new colours from them. The
 * constants are built by `argb` from alpha-first hex values; `withOpacity` and `mix` return fresh
 * colours and leave their inputs as they were. `hue` looks up a whole set of shades by name, for
 * callers that hold the hue as text. Nothing here keeps state or depends on the theme in force.
 */
#pragma once

#include <QColor>
#include <QStringView>

// The standard material shades the themes and controls are drawn with.
namespace Material {
// Goes through `fromRgba` because QColor's own QRgb constructor ignores the alpha byte and would
// make every colour opaque.
inline QColor argb(QRgb v) { return QColor::fromRgba(v); }

inline const QColor white = argb(0xFFFFFFFF);
inline const QColor black = argb(0xFF000000);
// The top byte is the alpha: 0xDD is 221 of 255, about 87%, and 0x8A on the next line is 138 of
// 255, about 54%.
inline const QColor black87 = argb(0xDD000000);
inline const QColor black54 = argb(0x8A000000);

inline const QColor grey50 = argb(0xFFFAFAFA);
inline const QColor grey100 = argb(0xFFF5F5F5);
inline const QColor grey200 = argb(0xFFEEEEEE);
inline const QColor grey300 = argb(0xFFE0E0E0);
inline const QColor grey400 = argb(0xFFBDBDBD);
inline const QColor grey500 = argb(0xFF9E9E9E);
inline const QColor grey600 = argb(0xFF757575);
inline const QColor grey700 = argb(0xFF616161);
inline const QColor grey800 = argb(0xFF424242);
inline const QColor grey900 = argb(0xFF212121);

inline const QColor blue = argb(0xFF2196F3);
inline const QColor blue50 = argb(0xFFE3F2FD);
inline const QColor blue100 = argb(0xFFBBDEFB);
inline const QColor blueGrey = argb(0xFF607D8B);
inline const QColor lightBlue = argb(0xFF03A9F4);

inline const QColor red = argb(0xFFF44336);
inline const QColor red300 = argb(0xFFE57373);
inline const QColor red400 = argb(0xFFEF5350);
inline const QColor red600 = argb(0xFFE53935);

inline const QColor green = argb(0xFF4CAF50);
inline const QColor green400 = argb(0xFF66BB6A);
inline const QColor green600 = argb(0xFF43A047);

inline const QColor orange = argb(0xFFFF9800);
inline const QColor amber = argb(0xFFFFC107);
inline const QColor amber50 = argb(0xFFFFF8E1);
inline const QColor amber100 = argb(0xFFFFECB3);
inline const QColor amber200 = argb(0xFFFFE082);
inline const QColor amber700 = argb(0xFFFFA000);
inline const QColor amber900 = argb(0xFFFF6F00);

inline const QColor purple = argb(0xFF9C27B0);
inline const QColor teal = argb(0xFF009688);
inline const QColor pink = argb(0xFFE91E63);
inline const QColor indigo = argb(0xFF3F51B5);
// Status chip shades: lightest fill, light border, dark ink.
inline const QColor blue200 = argb(0xFF90CAF9);
inline const QColor blue800 = argb(0xFF1565C0);
inline const QColor red50 = argb(0xFFFFEBEE);
inline const QColor red200 = argb(0xFFEF9A9A);
inline const QColor red800 = argb(0xFFC62828);
inline const QColor green50 = argb(0xFFE8F5E9);
inline const QColor green200 = argb(0xFFA5D6A7);
inline const QColor green800 = argb(0xFF2E7D32);
inline const QColor orange50 = argb(0xFFFFF3E0);
inline const QColor orange200 = argb(0xFFFFCC80);
inline const QColor orange800 = argb(0xFFEF6C00);
inline const QColor orange100 = argb(0xFFFFE0B2);
inline const QColor orange600 = argb(0xFFFB8C00);
inline const QColor green100 = argb(0xFFC8E6C9);
inline const QColor green700 = argb(0xFF388E3C);
inline const QColor red100 = argb(0xFFFFCDD2);
inline const QColor cyan = argb(0xFF00BCD4);

// The colour with the given opacity (0..1).
inline QColor withOpacity(QColor c, double opacity)
{
    // Replaces the alpha, it does not scale it: `black54` with 0.5 comes out at 0.5, not 0.27. `c`
    // is a copy, so a shared constant can be passed in.
    c.setAlphaF(float(opacity));
    return c;
}

// The colour a fraction t (0..1) of the way from a to b, alpha included.
inline QColor mix(const QColor& a, const QColor& b, double t)
{
    // With t = 0.25, a channel going from 1.0 to 0.0 gives 1.0 + (0.0 - 1.0) * 0.25 = 0.75; t = 0
    // gives a's channel and t = 1 gives b's.
    auto lerp = [t](float x, float y) { return x + (y - x) * float(t); };
    QColor out;
    out.setRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                lerp(a.alphaF(), b.alphaF()));
    return out;
}

// The shades of one hue, as the chips and badges pick them.
struct Hue {
    // `hue` fills these by position, so a shade added or moved here must be added or moved in each
    // of its lists.
    QColor s50, s200, s400, s600, s700, s800, s900;
};

// "red", "orange", "yellow", "green" or "blue"; any other name is grey.
inline Hue hue(QStringView name)
{
    // The comparison is exact and case-sensitive: "Red" falls through to grey. The coloured lists
    // repeat their hex values, so a changed constant such as `red50` does not reach them.
    if (name == u"red")
        return {argb(0xFFFFEBEE), argb(0xFFEF9A9A), argb(0xFFEF5350), argb(0xFFE53935), argb(0xFFD32F2F), argb(0xFFC62828), argb(0xFFB71C1C)};
    if (name == u"orange")
        return {argb(0xFFFFF3E0), argb(0xFFFFCC80), argb(0xFFFFA726), argb(0xFFFB8C00), argb(0xFFF57C00), argb(0xFFEF6C00), argb(0xFFE65100)};
    if (name == u"yellow")
        return {argb(0xFFFFFDE7), argb(0xFFFFF59D), argb(0xFFFFEE58), argb(0xFFFDD835), argb(0xFFFBC02D), argb(0xFFF9A825), argb(0xFFF57F17)};
    if (name == u"green")
        return {argb(0xFFE8F5E9), argb(0xFFA5D6A7), argb(0xFF66BB6A), argb(0xFF43A047), argb(0xFF388E3C), argb(0xFF2E7D32), argb(0xFF1B5E20)};
    if (name == u"blue")
        return {argb(0xFFE3F2FD), argb(0xFF90CAF9), argb(0xFF42A5F5), argb(0xFF1E88E5), argb(0xFF1976D2), argb(0xFF1565C0), argb(0xFF0D47A1)};
    // Also the result for an empty name, so a caller gets a usable set whatever it passes. Unlike
    // the lists above, this one follows the grey constants.
    return {grey50, grey200, grey400, grey600, grey700, grey800, grey900};
}
}
