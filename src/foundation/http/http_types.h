#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

// Query parameters in the caller's order. A null QVariant is "none" (the key
// is skipped); a QVariantList / QStringList is joined with ",".
using QueryParams = QList<QPair<QString, QVariant>>;
using HeaderMap = QMap<QString, QString>;
