#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What a user reads on a page that is no word of theirs, found in what the
// shown widgets paint (labels, buttons, tabs, pick lists, and the cells of
// tables and lists through their display text):
//  - a key or stored value: lower_snake_case, UPPER_SNAKE_CASE (also cut short,
//    "SERVICE_CHA…"), or a lone lower-case or capitals word in a chip, a status,
//    a badge or a status, type, method or priority cell ("pending", "FCM");
//  - a date outside the displays "dd/MM/yyyy" and "dd/MM/yyyy HH:mm"
//    ("2026-12-13", "Dec 19, 2026", "19 Dec 2026", "04:31 PM");
//  - an amount outside the money display "KSh 1,234.56" ("KES 4,500",
//    "Ksh 43967.5", "KSh 208500.00", "1494715.00").
// Each fault is one line: the kind, the text and the widget showing it.
// `location` picks the exceptions a page asks for.
QStringList screenWordFaults(QWidget* window, const QString& location);
