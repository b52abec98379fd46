/*
 * Keeps one list of pages and their back handlers in order of registration, and picks the newest
 * entry whose page is alive and visible.
 */
#include "ui/widgets/back_guard.h"

#include <QList>
#include <QPair>

namespace {
QList<QPair<QPointer<QWidget>, BackGuard::Handler>>& backGuardHolders()
{
    static QList<QPair<QPointer<QWidget>, BackGuard::Handler>> holders;
    return holders;
}
} // namespace

namespace BackGuard {

void hold(QWidget* page, Handler handler)
{
    backGuardHolders().append({QPointer<QWidget>(page), std::move(handler)});
}

Handler active()
{
    auto& holders = backGuardHolders();
    holders.removeIf([](const auto& h) { return h.first.isNull(); });
    // Walked from the end, so a page registered twice answers with its later handler.
    for (auto it = holders.crbegin(); it != holders.crend(); ++it)
        if (it->first->isVisible())
            return it->second;
    return {};
}

} // namespace BackGuard
