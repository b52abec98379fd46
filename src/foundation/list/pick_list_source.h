#pragma once

#include "foundation/list/latest_request.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

// One pick-list a controller holds for its filters (landlords, properties,
// tenants ...): the rows of the last answer, its loading flag and its reads.
// A read without `forceFetch` does nothing while rows are held or a read
// runs; a forced read while one runs is not sent at once: the latest search
// asked for meanwhile is read once when the running one ends, so the list
// ends on the newest text. A failed read keeps the rows and shows
// `failurePrefix` + the failure as it prints, titled "Error".
class PickListSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
public:
    // The rows for a search text (empty: no search); raises on failure.
    using Loader = std::function<QCoro::Task<QList<QJsonObject>>(QString search)>;

    PickListSource(Loader loader, QString failurePrefix, QString tag, QObject* parent = nullptr);

    const QList<QJsonObject>& rows() const { return _rows; }
    bool isLoading() const { return _loading; }
    QCoro::Task<void> fetch(bool forceFetch = false, QString search = {});
    // No rows, nothing loading, answers in flight dropped (sign-out).
    void clear();

Q_SIGNALS:
    // The rows or the loading flag changed.
    void changed();
    // A run of reads ended (the first one asked for and every one folded into it).
    void settled();

private:
    QCoro::Task<void> readOnce(LatestRequest::Ticket ticket);
    void setLoading(bool loading);

    Loader _loader;
    QString _failurePrefix;
    QString _tag;
    QList<QJsonObject> _rows;
    QString _search;
    bool _loading = false;
    LatestRequest _latest;
};
