#pragma once

#include "foundation/http/http_response.h"

#include <QJsonObject>
#include <QString>
#include <exception>
#include <optional>

// Turns a raw answer into a JSON object or into a failure whose text is fit
// for the user; words network failures; pulls a text out of any failure.
namespace ApiResponseHandler {

QJsonObject handleApiResponse(const HttpResponse& response);
void validateStatusCode(const HttpResponse& response, const std::optional<QString>& serverText);
QJsonObject parseJsonResponse(const HttpResponse& response);
// 204 No Content: a success that by definition has no body to read.
bool isNoContent(const HttpResponse& response);
// Always raises: the reworded failure or the given one.
[[noreturn]] void handleNetworkError(std::exception_ptr error);
QString extractErrorMessage(std::exception_ptr error, const QString& fallback);

// The body decoded by the charset of its Content-Type (Latin-1 when none is
// named). Strict: invalid bytes raise.
QString bodyText(const HttpResponse& response);

}
