/*
 * Keeps one process-wide opener and forwards open to it; a later install replaces the earlier one.
 */
#include "property_files/models/read_only_files_opener.h"

#include <utility>

namespace ReadOnlyFilesOpener {

namespace {
Opener& installed()
{
    static Opener opener;
    return opener;
}
} // namespace

void install(Opener opener)
{
    installed() = std::move(opener);
}

QCoro::Task<void> open(QString title, QJsonArray units, Loader fetchFiles, QWidget* context)
{
    // A copy, so an install during the await cannot destroy the running opener.
    const Opener opener = installed();
    if (!opener)
        co_return;
    co_await opener(std::move(title), std::move(units), std::move(fetchFiles), context);
}

} // namespace ReadOnlyFilesOpener
