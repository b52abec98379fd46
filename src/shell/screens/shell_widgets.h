#pragma once

#include <QColor>
#include <QWidget>

// Small pieces the shell's bars share.
namespace ShellWidgets {

inline QColor withAlpha(QColor colour, qreal opacity)
{
    colour.setAlphaF(opacity);
    return colour;
}

// Takes a built part out of sight at once and deletes it later: a rebuild
// may run inside a click on one of its own controls.
inline void retire(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

}
