/*
 * Finds the selected settlements whose status rules them out of a batch approval or payout. Both
 * checks run one shared walk over the candidate rows and differ in the text for an empty selection
 * and in the function that names a row's reason. No result means nothing was refused; a result
 * carries either the message alone or the refused rows with their ids.
 */
#include "settlements/models/batch_checks.h"

#include "settlements/models/settlement_rows.h"

#include <functional>

namespace {

// The selected rows that have a reason to be refused, in candidate order.
std::optional<BatchChecks::Result> batchCheck(const QList<QJsonObject>& rows, const QSet<qint64>& selection,
                                              const QString& noneSelected,
                                              const std::function<std::optional<QString>(const QJsonObject&)>& reasonOf)
{
    BatchChecks::Result result;
    // An empty selection gives a result with empty lists, so a caller must look at the message and
    // not judge by the ids alone.
    if (selection.isEmpty()) {
        result.message = noneSelected;
        return result;
    }
    for (const QJsonObject& row : rows) {
        const std::optional<qint64> id = SettlementRows::idOf(row);
        // Rows without a readable id cannot be matched to the selection and are passed over. A
        // selected id with no row among the candidates yields no refusal.
        if (!id || !selection.contains(*id))
            continue;
        if (const std::optional<QString> reason = reasonOf(row)) {
            // Both lists grow together, so the same index in each means the same settlement.
            result.invalidSettlements.append({row, *reason});
            result.invalidIds.append(*id);
        }
    }
    if (result.invalidIds.isEmpty())
        return std::nullopt;
    return result;
}

} // namespace

std::optional<BatchChecks::Result> BatchChecks::validateForApproval(const QList<QJsonObject>& rows,
                                                                    const QSet<qint64>& selection)
{
    return batchCheck(rows, selection, QStringLiteral("No settlements selected for approval."),
                      [](const QJsonObject& row) -> std::optional<QString> {
                          // Refuses by named status: anything else passes, including a missing
                          // status, which reads as "".
                          const QString status = SettlementRows::statusOf(row);
                          if (status == QLatin1String("approved"))
                              return QStringLiteral("Already approved");
                          if (status == QLatin1String("paid"))
                              return QStringLiteral("Already paid");
                          return std::nullopt;
                      });
}

std::optional<BatchChecks::Result> BatchChecks::validateForProcessing(const QList<QJsonObject>& rows,
                                                                      const QSet<qint64>& selection)
{
    return batchCheck(rows, selection, QStringLiteral("No settlements selected for processing."),
                      [](const QJsonObject& row) -> std::optional<QString> {
                          const QString status = SettlementRows::statusOf(row);
                          // Works the other way round from approval, as everything but "approved"
                          // is refused. "paid" is tested first to get its own reason; otherwise it
                          // would read "Not approved (status: paid)".
                          if (status == QLatin1String("paid"))
                              return QStringLiteral("Already paid");
                          if (status == QLatin1String("approved"))
                              return std::nullopt;
                          // The status as received, not lower-cased.
                          return QStringLiteral("Not approved (status: %1)")
                              .arg(SettlementRows::textOr(row, QStringLiteral("status"), QStringLiteral("unknown")));
                      });
}
