/*
 * Writes through Qt's info log; noquote() keeps quotes and escapes out.
 */
#include "foundation/log.h"

#include <QDebug>

void logLine(const QString& line) { qInfo().noquote() << line; }
