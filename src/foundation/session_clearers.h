#pragma once

#include <QString>
#include <functional>

// Per-user state that sign-out must forget (lists, chat, notifications,
// support). A feature registers one named clearer; sign-out runs them all, in
// registration order. A clearer that throws is logged and the rest still run.
class SessionClearers {
public:
    using Clearer = std::function<void()>;

    // Adding a name already present replaces its clearer in place.
    static void add(const QString& name, Clearer clearer);
    static void remove(const QString& name);
    static bool contains(const QString& name);
    // Runs every clearer; the session's sign-out calls this.
    static void runAll();
};
