#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The chat screens' colours that carry a meaning, and their dark flag: dark
// only while the theme's mode is dark (the system mode counts as light).
namespace ChatStyle {

bool isDark();
// Dialog and card surfaces of the dark theme.
inline QColor darkSurface() { return QColor(0x1E, 0x29, 0x3B); }

inline QColor ownBubble(bool dark) { return dark ? QColor(0x1E, 0x88, 0xE5) : QColor(0x21, 0x96, 0xF3); }
inline QColor otherBubble(bool dark) { return dark ? QColor(0x1E, 0x29, 0x3B) : QColor(Qt::white); }
// The sender's accent by user type ("agent_staff", "tenant", "landlord", other).
QColor senderAccent(const QString& senderType, bool dark);
inline QColor otherFileName(bool dark) { return dark ? QColor(0x90, 0xCA, 0xF9) : QColor(0x19, 0x76, 0xD2); }
inline QColor readTick() { return QColor(0x90, 0xCA, 0xF9); }
inline QColor failedMark() { return QColor(0xE5, 0x73, 0x73); }
// The group avatar's gradient and the person avatar's.
inline QColor groupFrom() { return QColor(0x63, 0x66, 0xF1); }
inline QColor groupTo() { return QColor(0x8B, 0x5C, 0xF6); }
inline QColor personFrom() { return QColor(0x42, 0xA5, 0xF5); }
inline QColor personTo() { return QColor(0x19, 0x76, 0xD2); }

} // namespace ChatStyle
