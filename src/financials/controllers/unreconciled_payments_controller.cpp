#include "financials/controllers/unreconciled_payments_controller.h"
#include "financials/controllers/payment_download.h"

#include "billing/api/agent_billing_api_service.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/http_response.h"
#include "foundation/list/export_flow.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/log.h"

#include <QPointer>

namespace {
const QString kUnreconciledTag = QStringLiteral("UnreconciledPaymentsController");
constexpr int kUnreconciledFirstSize = 5;
}

UnreconciledPaymentsController::UnreconciledPaymentsController()
{
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<AgentBillingApiService>())
        registry.put(new AgentBillingApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    _api = &registry.find<AgentBillingApiService>();
    _state = new PagedListState(kUnreconciledFirstSize, this);
    _export = new ExportFlow(&_api->http(), this);
    connect(_state, &PagedListState::changed, this, &UnreconciledPaymentsController::stateChanged);
}

UnreconciledPaymentsController::~UnreconciledPaymentsController() = default;

void UnreconciledPaymentsController::onInit() { fireAndForget(fetchUnmappedPayments(), kUnreconciledTag); }

bool UnreconciledPaymentsController::isLoading() const { return _state->isLoading(); }
int UnreconciledPaymentsController::currentPage() const { return _state->page(); }
int UnreconciledPaymentsController::pageCount() const { return _state->totalPages(); }
int UnreconciledPaymentsController::total() const { return _state->total(); }
int UnreconciledPaymentsController::pageSize() const { return _state->pageSize(); }
QString UnreconciledPaymentsController::errorText() const { return _state->error(); }

QCoro::Task<void> UnreconciledPaymentsController::fetchUnmappedPayments(std::optional<int> page, std::optional<int> limit)
{
    const int p = page.value_or(_state->page());
    const int l = limit.value_or(_state->limit());
    PagedListState::Load load = _state->begin(p, l);
    QPointer<UnreconciledPaymentsController> self(this);
    AgentBillingApiService* api = _api;
    std::exception_ptr failure;
    std::optional<QString> refused;
    try {
        const UnmappedPaymentListResponse answer = co_await api->getUnmappedPayments(p, l);
        if (!self || !load.isCurrent())
            co_return;
        if (answer.success != true) {
            const QString message = answer.message.value_or(QString()).trimmed();
            refused = message.isEmpty() ? QStringLiteral("Failed to load unmapped payments.") : message;
        } else if (answer.data) {
            _payments = *answer.data;
            Q_EMIT paymentsChanged();
            // Without a pagination the counts stay as they were.
            PageTotals totals{p, _state->total(), _state->totalPages()};
            if (answer.pagination) {
                totals.total = PageTotals::count(answer.pagination->total);
                totals.totalPages = PageTotals::count(answer.pagination->pageCount);
            }
            _state->succeedWithTotals(load, totals);
            _state->setPageSize(l);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const RequestAborted&) {
            co_return;
        } catch (...) {
        }
        const QString text = ErrorUtils::getErrorMessage(failure, QStringLiteral("Failed to load unmapped payments."));
        logLine(QStringLiteral("Error fetching unmapped payments: ") + text);
        _state->fail(load, text);
    } else if (refused) {
        _state->fail(load, *refused);
    }
}

QCoro::Task<bool> UnreconciledPaymentsController::mapPayment(qint64 inboxPaymentId, QJsonObject body)
{
    ChangeOperation op(this, kUnreconciledTag);
    AgentBillingApiService* api = _api;
    op.request = ChangeOperation::envelope<QJsonObject>(
        [api, inboxPaymentId, body] { return api->mapUnmappedPayment(inboxPaymentId, body); });
    op.refusedText = QStringLiteral("Failed to map payment");
    op.then([this] { fireAndForget(fetchUnmappedPayments(), kUnreconciledTag); });
    co_return co_await op.run();
}

QCoro::Task<bool> UnreconciledPaymentsController::exportUnmappedPayments(QString format)
{
    const ExportSpec spec = paymentDownload(AgentBillingApiService::basePath() + QStringLiteral("/payments/unmapped"),
                                            QStringLiteral("Unmapped_Payments_"), QStringLiteral("unmapped payments"));
    const QString extension = format == QLatin1String("excel") ? QStringLiteral("xlsx") : format;
    const ExportFormat chosen{format, format, extension};
    AgentBillingApiService* api = _api;
    ExportFlow::Fetch fetch = [api, format]() { return api->downloadUnmappedPayments(format); };
    co_return co_await _export->runFetched(spec, chosen, fetch);
}

void UnreconciledPaymentsController::clear()
{
    _state->reset();
    _payments.clear();
    Q_EMIT paymentsChanged();
    Q_EMIT stateChanged();
}
