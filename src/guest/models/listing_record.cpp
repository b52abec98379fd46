/*
 * Turns loosely typed listing data into the kinds callers expect, giving an empty value instead of
 * an error when the kind is different.
 */
#include "guest/models/listing_record.h"

#include <QStringList>

namespace ListingRecord {

bool present(const QVariant& value) { return value.isValid() && !value.isNull(); }

QVariantMap object(const QVariant& value) { return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap(); }

// The kind must match exactly: a QStringList gives an empty list, though QVariant could convert
// it.
QVariantList list(const QVariant& value) { return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList(); }

QList<QVariantMap> objects(const QVariant& value)
{
    QList<QVariantMap> out;
    for (const QVariant& e : list(value))
        if (e.typeId() == QMetaType::QVariantMap)
            out.append(e.toMap());
    return out;
}

QString addressLine(const QVariantMap& address)
{
    QStringList parts;
    // With line1 "Plot 4", no city and county "Nairobi" the result is "Plot 4, Nairobi", without
    // an empty gap.
    for (const char* key : {"line1", "city", "county"}) {
        const QString part = address.value(QLatin1String(key)).toString();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace ListingRecord
