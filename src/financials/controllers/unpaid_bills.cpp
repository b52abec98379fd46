/*
 * Turns light tenant rows into payment targets and gathers a tenant's unpaid bills page by page. A
 * load resets the shared state and announces it, collects into a local list across its waits, and
 * then sets the outcome: the bills, a refusal's text or a failure's text. The ticket taken at the
 * start is tested after each wait, so only the newest load goes on.
 */
#include "financials/controllers/unpaid_bills.h"

#include "billing/api/agent_billing_api_service.h"
#include "foundation/app_exception.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/json_readers.h"

#include <QPointer>

QList<PaymentTenant> PaymentTenant::fromLightRows(const QList<QJsonObject>& rows)
{
    QList<PaymentTenant> out;
    for (const QJsonObject& row : rows) {
        const QJsonValue id = row.value(QStringLiteral("id"));
        bool whole = false;
        qint64 number = 0;
        if (id.isDouble()) {
            const double d = id.toDouble();
            // 12.0 survives the trip through an integer, while 12.5 comes back as 12 and the row
            // is dropped.
            whole = d == double(qint64(d));
            number = qint64(d);
        } else if (id.isString()) {
            // Text such as " 42 " gives 42; "42a" or empty text leaves `whole` false.
            number = id.toString().trimmed().toLongLong(&whole);
        }
        if (!whole)
            continue;
        const QJsonValue name = row.value(QStringLiteral("name"));
        const QJsonValue email = row.value(QStringLiteral("email"));
        out.append({number, name.isString() ? name.toString() : QStringLiteral("Tenant"),
                    email.isString() ? email.toString() : QString()});
    }
    return out;
}

UnpaidBills::UnpaidBills(AgentBillingApiService* api, QObject* parent) : QObject(parent), _api(api) {}

bool UnpaidBills::isUnpaid(const std::optional<QString>& status)
{
    const QString s = status.value_or(QString()).toLower();
    // A bill made by hand starts "issued" and owes all of it.
    return s == QLatin1String("pending") || s == QLatin1String("issued") || s == QLatin1String("partially_paid")
           || s == QLatin1String("overdue");
}

QCoro::Task<void> UnpaidBills::load(QString tenantId)
{
    const LatestRequest::Ticket ticket = _latest.begin();
    QPointer<UnpaidBills> self(this);
    _tenantId = tenantId;
    _loading = true;
    _loaded = false;
    _refused = false;
    _error.clear();
    // Emptied before the first wait, so the former tenant's bills do not stand under the new one;
    // with `_loaded` false, creditOnly() is false meanwhile.
    _bills.clear();
    Q_EMIT changed();
    AgentBillingApiService* api = _api;
    QList<BillListItem> unpaid;
    std::optional<QString> refused;
    std::exception_ptr failure;
    try {
        int page = 1;
        for (;;) {
            BillFilters filters;
            filters.tenantId = tenantId;
            const BillListResponse answer = co_await api->getBills(page, 100, filters);
            if (!self || !ticket.isCurrent())
                co_return;
            // A refusal on a later page also discards the unpaid bills of the pages before it, as
            // a partial list would pass for the whole.
            if (answer.success != true || !answer.data) {
                const QString message = answer.message.value_or(QString()).trimmed();
                refused = message.isEmpty() ? QStringLiteral("Failed to load bills.") : message;
                break;
            }
            for (const BillListItem& bill : answer.data->data.value_or(QList<BillListItem>{}))
                if (isUnpaid(bill.status))
                    unpaid.append(bill);
            const auto& pagination = answer.data->pagination;
            // 250 bills at 100 a page make 3 pages, and the loop stops after page 3. An answer
            // without a page count is taken as the last one.
            const qint64 pages = pagination ? pagination->totalPages.value_or(1) : 1;
            if (page >= pages)
                break;
            ++page;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !ticket.isCurrent())
        co_return;
    _loading = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const RequestAborted&) {
            co_return;
        } catch (...) {
        }
        _error = ErrorUtils::getErrorMessage(failure, QStringLiteral("Failed to load bills."));
    } else if (refused) {
        _error = *refused;
        _refused = true;
    } else {
        _bills = unpaid;
        _loaded = true;
    }
    Q_EMIT changed();
}
