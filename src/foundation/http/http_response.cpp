/*
 * Header lookup scans the list in order, so a repeated name yields its first value.
 */
#include "foundation/http/http_response.h"

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}
