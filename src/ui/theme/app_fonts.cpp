/*
 * Registers the embedded font files with Qt and builds fonts by pixel size. `family` triggers the
 * loading, so `font` needs no call before it, while `sized` and `fitted` change a copy of the font
 * they are given. Loading runs once and its result holds for the run; a failed first try is not
 * repeated.
 */
#include "ui/theme/app_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

namespace AppFonts {
bool ensureLoaded()
{
    static const bool loaded = [] {
        bool any = false;
        // No name filter: a wildcard is a regular expression compiled before the first frame.
        const QStringList files = QDir(QStringLiteral(":/fonts")).entryList(QDir::Files);
        for (const QString& f : files)
            if (f.endsWith(QLatin1String(".woff")))
                any |= QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + f) >= 0;
        return any;
    }();
    return loaded;
}

QString family()
{
    return ensureLoaded() ? QStringLiteral("Poppins") : QStringLiteral("Sans Serif");
}

QFont font(qreal pixelSize, int weight)
{
    QFont f(family());
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QFont sized(const QFont& base, int pixelSize, QFont::Weight weight)
{
    QFont f = base;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont fitted(const QFont& base, const QString& text, qreal width, int smallestPixelSize)
{
    QFont f = base;
    // A font set in points reports a pixel size of -1, so the size in use is looked up.
    int size = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    // Stops at the smallest size even if the text is still too wide; the caller may have to elide
    // it.
    while (size > smallestPixelSize && QFontMetricsF(f).horizontalAdvance(text) > width)
        f.setPixelSize(--size);
    return f;
}

}
