#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Reading the listing records as received: members of the wrong kind count
// as empty, list elements that are not objects are skipped.
namespace ListingRecord {
// Neither missing nor null.
bool present(const QVariant& value);
QVariantMap object(const QVariant& value);
QVariantList list(const QVariant& value);
QList<QVariantMap> objects(const QVariant& value);
// The present, non-empty ones of `line1`, `city` and `county`, joined by ", ".
QString addressLine(const QVariantMap& address);
}
