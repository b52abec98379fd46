/*
 * Pages through the unmapped payments, maps one of them to a tenant's account and downloads them
 * as a file. The constructor builds the paged list around a fetch function that turns each API
 * answer into rows and counts, or throws when the server refuses. Showing, resizing and reloading
 * pages all go through that list, which holds the page and size. Mapping and export run through
 * their own flows on the same API service, and an accepted mapping makes the list reload.
 */
#include "financials/controllers/unreconciled_payments_controller.h"
#include "financials/controllers/payment_download.h"

#include "billing/api/agent_billing_api_service.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/http_response.h"
#include "foundation/list/export_flow.h"

namespace {
const QString kUnreconciledTag = QStringLiteral("UnreconciledPaymentsController");
}

UnreconciledPaymentsController::UnreconciledPaymentsController()
{
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<AgentBillingApiService>())
        registry.put(new AgentBillingApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    _api = &registry.find<AgentBillingApiService>();
    AgentBillingApiService* api = _api;
    // Read as the fetch starts (the controller is there then; nothing of it is touched after the wait).
    UnmappedPaymentList::Fetch fetch = [this, api](SearchOnlyQuery, int page,
                                                   int limit) -> QCoro::Task<FetchedPage<UnmappedPayment>> {
        // An answer without counts keeps those shown.
        const PageTotals shown{page, _payments->state()->total(), _payments->state()->totalPages()};
        const UnmappedPaymentListResponse answer = co_await api->getUnmappedPayments(page, limit);
        if (answer.success != true)
            throw ListRefused(answer.message.value_or(QString()).trimmed());
        FetchedPage<UnmappedPayment> out;
        // A success without a list changes nothing.
        out.unchanged = !answer.data;
        out.rows = answer.data.value_or(QList<UnmappedPayment>());
        out.totals = shown;
        // When page 3 is asked for and the answer has no pagination, the counts shown before, say
        // 42 payments on 9 pages, stay; otherwise the answer's own counts replace them.
        if (answer.pagination)
            out.totals = PageTotals{page, PageTotals::count(answer.pagination->total),
                                    PageTotals::count(answer.pagination->pageCount)};
        co_return out;
    };
    UnmappedPaymentList::Options o;
    o.pageSize = firstPageSize;
    o.tag = kUnreconciledTag;
    // The size moves with the answer, so the pager does not claim 20 rows a page while the 5 old
    // ones still show.
    o.sizeWithAnswer = true;
    o.texts.logText = QStringLiteral("Error fetching unmapped payments: ");
    o.texts.fallback = QStringLiteral("Failed to load unmapped payments.");
    o.texts.refused = o.texts.fallback;
    o.texts.showError = false;
    o.texts.keepRows = true;
    o.texts.recordShownText = true;
    _payments = new UnmappedPaymentList(o, fetch, this);
    _export = new ExportFlow(&_api->http(), this);
}

UnreconciledPaymentsController::~UnreconciledPaymentsController() = default;

void UnreconciledPaymentsController::onInit() { fireAndForget(_payments->refresh(), kUnreconciledTag); }

QCoro::Task<void> UnreconciledPaymentsController::fetchUnmappedPayments(std::optional<int> page, std::optional<int> limit)
{
    // A new size is the pager's size change: page 1 at that size.
    if (limit && *limit != _payments->state()->pageSize()) {
        // At size 5, a call for page 4 with limit 20 goes to page 1 at size 20, since page 4 would
        // cover other rows there. The task returned is already finished, so awaiting it does not
        // wait for the new rows.
        _payments->changePageSize(*limit);
        return finishedTask();
    }
    return _payments->showPage(page.value_or(1));
}

QCoro::Task<bool> UnreconciledPaymentsController::mapPayment(qint64 inboxPaymentId, QJsonObject body)
{
    ChangeOperation op(this, kUnreconciledTag);
    AgentBillingApiService* api = _api;
    op.request = ChangeOperation::envelope<QJsonObject>(
        [api, inboxPaymentId, body] { return api->mapUnmappedPayment(inboxPaymentId, body); });
    op.refusedText = QStringLiteral("Failed to map payment");
    // The reload is not awaited, so the caller's true may come before the list has its new rows.
    op.then([this] { fireAndForget(_payments->reload(), kUnreconciledTag); });
    co_return co_await op.run();
}

QCoro::Task<bool> UnreconciledPaymentsController::exportUnmappedPayments(QString format)
{
    const ExportSpec spec = paymentDownload(AgentBillingApiService::basePath() + QStringLiteral("/payments/unmapped"),
                                            QStringLiteral("Unmapped_Payments_"), QStringLiteral("unmapped payments"));
    // The request keeps the word "excel" while the file ends in xlsx; another format, such as
    // "csv", serves as its own extension.
    const QString extension = format == QLatin1String("excel") ? QStringLiteral("xlsx") : format;
    const ExportFormat chosen{format, format, extension};
    AgentBillingApiService* api = _api;
    ExportFlow::Fetch fetch = [api, format]() { return api->downloadUnmappedPayments(format); };
    co_return co_await _export->runFetched(spec, chosen, fetch);
}

