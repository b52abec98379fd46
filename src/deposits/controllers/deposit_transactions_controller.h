#pragma once

#include "foundation/controller/register_controller.h"
#include "foundation/list/choice_register.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class ExportFlow;
struct ExportSpec;

// The movements on tenants' deposits, page by page, with a type filter, a
// search text and the list as a file; registered by its page and kept
// between visits.
class DepositTransactionsController : public ChoiceRegister {
    Q_OBJECT
    Q_PROPERTY(QString selectedTransactionType READ selectedTypeText NOTIFY filtersChanged)
public:
    static constexpr int kPageSize = 5;
    // The export asks for every matching row at once.
    static constexpr const char* kExportLimit = "100000";

    DepositTransactionsController();

    ExportFlow* exportFlow() const { return _export; }
    const std::optional<QString>& selectedTransactionType() const { return selectedChoice(); }
    // The four types in the order charge, credit, refund, adjustment.
    static const QList<ChoiceOption>& typeOptions();

    QCoro::Task<void> fetchTransactions() { return refresh(); }
    QCoro::Task<void> loadMoreTransactions() { return loadMore(); }
    // Chooses a type (none: all) and loads page 1.
    QCoro::Task<void> selectTransactionType(std::optional<QString> type) { return choose(std::move(type)); }

    // Every row the filters match as a file in `format` ("excel", "pdf",
    // "csv"); true when it was saved. A second call while one runs sends nothing.
    QCoro::Task<bool> exportTransactions(QString format);
    static ExportSpec exportSpec();

private:
    QString selectedTypeText() const { return selectedTransactionType().value_or(QString()); }

    ExportFlow* _export;
};
