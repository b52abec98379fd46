#pragma once

#include "foundation/http/http_helper.h"
#include "foundation/registry.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class AgentReportsApiService;

// The Reports page's controller. For now it carries the tenant statement's
// period and its download; the report sections are still to come.
class ReportsController : public QObject, public Lifecycle {
    Q_OBJECT
public:
    // A statement period; an unset day is not sent.
    struct Period {
        std::optional<QDate> start;
        std::optional<QDate> end;
    };

    ReportsController();
    ~ReportsController() override;

    // The registered controller; registered (with its service) when absent.
    static ReportsController& registered();

    const std::optional<QDate>& statementStartDate() const { return _statementStart; }
    const std::optional<QDate>& statementEndDate() const { return _statementEnd; }
    void setStatementPeriod(std::optional<QDate> start, std::optional<QDate> end);

    // The statement file as the server sent it, whatever its status. The
    // period in force unless `period` is given (an empty one asks for the
    // whole statement).
    QCoro::Task<HttpResponse> downloadTenantStatement(QString tenantId, QString format,
                                                      std::optional<Period> period = std::nullopt);

Q_SIGNALS:
    void statementPeriodChanged();

private:
    AgentReportsApiService* _api;
    std::optional<QDate> _statementStart;
    std::optional<QDate> _statementEnd;
};
