#pragma once

#include <QString>

class QWidget;

// The plain pages of the router and of the hosts: one centred text.
namespace TextPage {
QWidget* make(const QString& text, const QString& objectName = {});
// The page of a type that has no builder yet: its type name, centred.
QWidget* placeholder(const QString& type);
}
