/*
 * Keeps a process-wide list of named callbacks and runs them on demand in the order they were
 * first added. Registration and removal edit the shared list, while a run walks a snapshot of it.
 * Each callback's exception is caught on its own, so one failure cannot stop those after it.
 */
#include "foundation/session_clearers.h"

#include "foundation/app_exception.h"
#include "foundation/log.h"

#include <QList>

namespace {

struct NamedClearer {
    QString name;
    SessionClearers::Clearer clear;
};

// Built on first use, so code that registers during static initialisation finds the list ready
// whatever the order of initialisation.
QList<NamedClearer>& registeredClearers()
{
    static QList<NamedClearer> list;
    return list;
}

} // namespace

void SessionClearers::add(const QString& name, Clearer clearer)
{
    for (auto& entry : registeredClearers())
        if (entry.name == name) {
            entry.clear = std::move(clearer);
            return;
        }
    registeredClearers().append({name, std::move(clearer)});
}

void SessionClearers::remove(const QString& name)
{
    registeredClearers().removeIf([&name](const NamedClearer& entry) { return entry.name == name; });
}

bool SessionClearers::contains(const QString& name)
{
    for (const auto& entry : registeredClearers())
        if (entry.name == name)
            return true;
    return false;
}

void SessionClearers::runAll()
{
    // A copy: a clearer may register or remove others while it runs.
    const QList<NamedClearer> list = registeredClearers();
    for (const auto& entry : list) {
        // Calling an empty std::function would throw, and the skip keeps that from being logged as
        // a failed clear.
        if (!entry.clear)
            continue;
        try {
            entry.clear();
        } catch (...) {
            logLine(QStringLiteral("[SessionClearers] Clearing %1 on sign-out failed: ").arg(entry.name)
                    + describeFailure(std::current_exception()));
        }
    }
}
