#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

// The application's own mark (a house with a keyhole on the primary blue),
// embedded as ":/assets/images/app_icon.svg": the window icon and the app
// bar's brand box.
namespace AppIcon {
inline const QString kResource = QStringLiteral(":/assets/images/app_icon.svg");
// The mark at size x size device pixels; null when the resource is missing.
QImage image(int size);
// Every size a window manager asks for.
QIcon icon();
// The blue the mark is drawn on.
QColor background();
}
