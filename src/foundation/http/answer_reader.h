#pragma once

#include "foundation/http/api_response_handler.h"
#include "foundation/off_thread.h"

#include <QJsonObject>
#include <functional>
#include <qcoro/qcorotask.h>

// Reading an answer that may be large (a long list page): a successful one
// at or above kOffThreadBytes is decoded, parsed and read on the thread pool,
// so the UI thread keeps drawing while megabytes of JSON are taken apart.
// Anything else is read at once, exactly as handleApiResponse does.
// `convert` runs on either thread: it must be pure (a fromJson of plain values).
// Whether the caller still wants the result is its own check after the
// await (a newer request, an owner gone), as for the request itself.
namespace AnswerReader {

inline constexpr qsizetype kOffThreadBytes = 256 * 1024;

// True when `response` is read on the thread pool.
inline bool readsOffThread(const HttpResponse& response)
{
    return response.statusCode >= 200 && response.statusCode <= 299 && response.body.size() >= kOffThreadBytes;
}

template <class T>
QCoro::Task<T> read(HttpResponse response, std::function<T(const QJsonObject&)> convert)
{
    if (!readsOffThread(response))
        co_return convert(ApiResponseHandler::handleApiResponse(response));
    // A success touches nothing but the bytes: no sign-out, no registry.
    std::function<T()> work = [response = std::move(response), convert = std::move(convert)] {
        return convert(ApiResponseHandler::handleApiResponse(response));
    };
    co_return co_await offThread<T>(std::move(work));
}

inline QCoro::Task<QJsonObject> read(HttpResponse response)
{
    return read<QJsonObject>(std::move(response), [](const QJsonObject& body) { return body; });
}

} // namespace AnswerReader
