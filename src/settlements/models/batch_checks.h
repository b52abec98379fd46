#pragma once

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The status checks a batch runs before it approves or pays out its selected
// settlements. Pure functions over the candidate rows and the selection, so
// the batch dialog and its tests share them.
namespace BatchChecks {

struct Refusal {
    QJsonObject settlement;
    QString reason;
};

// What a check refused: the rows in candidate order with their reasons and
// their ids, or only a message when nothing is selected.
struct Result {
    QList<Refusal> invalidSettlements;
    QList<qint64> invalidIds;
    std::optional<QString> message;
};

// None when every selected row may be approved: approved and paid rows are refused.
std::optional<Result> validateForApproval(const QList<QJsonObject>& rows, const QSet<qint64>& selection);
// None when every selected row may be paid out: only approved rows qualify.
std::optional<Result> validateForProcessing(const QList<QJsonObject>& rows, const QSet<qint64>& selection);

} // namespace BatchChecks
