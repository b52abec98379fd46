#pragma once

#include <QString>

// Plain console output, one call a line (or one block, for stack traces).
void logLine(const QString& line);
