#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// Starts work that nobody awaits. A task that is never awaited would drop its
// exception silently, so this awaits it and logs whatever escapes.
void fireAndForget(QCoro::Task<void>&& task, QString tag);
