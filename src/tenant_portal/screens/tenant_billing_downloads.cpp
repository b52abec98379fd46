#include "tenant_portal/screens/tenant_billing_downloads.h"

#include "foundation/app_exception.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/http_response.h"
#include "tenant_portal/controllers/tenant_billing_controller.h"
#include "tenant_portal/models/tenant_portal_text.h"
#include "ui/list/export_format_chooser.h"

#include <QPointer>

namespace {

ExportSpec tenantDownloadSpec(const QString& stem, const QString& loading, const QString& failure)
{
    ExportSpec spec;
    spec.fileStem = TenantBillingText::sanitizeFileBaseName(stem);
    spec.stampFallbackName = false; // the save helper stamps it once
    spec.loadingText = loading;
    spec.errorPrefix = failure;
    spec.errorTitle = QStringLiteral("Download Error");
    spec.rawFailureText = true;
    spec.statusMessageFromBody = true;
    spec.statusErrorPrefix = QStringLiteral("Failed to download file (");
    spec.statusErrorSuffix = QStringLiteral(")");
    spec.statusErrorTitle = QStringLiteral("Error");
    spec.logText = QStringLiteral("[TenantBilling] Download failed: ");
    return spec;
}

} // namespace

namespace TenantBillingDownloads {

const QList<ExportFormat>& statementFormats()
{
    static const QList<ExportFormat> formats{{QStringLiteral("Excel"), QStringLiteral("excel"), QStringLiteral("xlsx")},
                                             {QStringLiteral("PDF"), QStringLiteral("pdf"), QStringLiteral("pdf")},
                                             {QStringLiteral("CSV"), QStringLiteral("csv"), QStringLiteral("csv")}};
    return formats;
}

QList<QPair<QString, QString>> statementSummary(const TenantBillingController& c)
{
    QList<QPair<QString, QString>> out;
    auto add = [&out](const QString& label, const QString& value) {
        if (!value.trimmed().isEmpty())
            out.append({label, value.trimmed()});
    };
    add(QStringLiteral("Search"), c.accountSearchText());
    if (const std::optional<QString> type = c.accountEntryType())
        add(QStringLiteral("Entry Type"), TenantBillingText::capitalize(type));
    add(QStringLiteral("Start Date"), c.accountDateFromText());
    add(QStringLiteral("End Date"), c.accountDateToText());
    return out;
}

ExportSpec receiptSpec(const QString& paymentId)
{
    return tenantDownloadSpec(QStringLiteral("payment_receipt_") + paymentId, QStringLiteral("Preparing receipt..."),
                              QStringLiteral("Failed to download payment receipt: "));
}

ExportSpec statementSpec()
{
    return tenantDownloadSpec(QStringLiteral("tenant_account_statement"), QStringLiteral("Preparing download..."),
                              QStringLiteral("Failed to download account statement: "));
}

QCoro::Task<void> downloadReceipt(QWidget* context, TenantBillingController* controller, QJsonObject payment)
{
    Q_UNUSED(context);
    QPointer<TenantBillingController> c(controller);
    const std::optional<QString> id = TenantBillingText::paymentIdOf(payment);
    if (!id) {
        co_await DialogBridge::showErrorDialog(QStringLiteral("Payment ID is missing for this row."),
                                               QStringLiteral("Download Error"));
        co_return;
    }
    if (!c || c->exportFlow()->isBusy())
        co_return;
    const QString label = TenantBillingText::paymentLabel(payment, *id);
    const std::optional<bool> yes = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Download"),
        QStringLiteral("Payment: ") + label + QStringLiteral("\n\nDo you want to download the PDF receipt for this payment?"),
        QStringLiteral("Download Payment Receipt"));
    if (yes != true || !c)
        co_return;
    const QString paymentId = *id;
    ExportFlow::Fetch fetch = [c, paymentId]() -> QCoro::Task<HttpResponse> {
        if (!c)
            throw AppException(QStringLiteral("The billing page is no longer open."));
        co_return co_await c->downloadPaymentReceipt(paymentId);
    };
    const ExportSpec spec = receiptSpec(paymentId);
    const ExportFormat pdf = statementFormats().at(1);
    co_await c->exportFlow()->runFetched(spec, pdf, fetch);
}

QCoro::Task<void> downloadStatement(QWidget* context, TenantBillingController* controller)
{
    QPointer<TenantBillingController> c(controller);
    if (!c || c->exportFlow()->isBusy())
        co_return;
    ExportFormatChooser::Options options;
    options.title = QStringLiteral("Download Account Statement");
    options.appliedFilters = statementSummary(*c);
    options.filtersHeading = QStringLiteral("You are about to download account statement data with these filters:");
    options.noFiltersText = QStringLiteral("No filters applied (all matching records will be downloaded).");
    options.formatHeading = QStringLiteral("Select download format:");
    options.confirmText = QStringLiteral("Download");
    options.formats = statementFormats();
    const std::optional<ExportFormat> format = co_await ExportFormatChooser::choose(context, options);
    if (!format || !c)
        co_return;
    const QString value = format->value;
    ExportFlow::Fetch fetch = [c, value]() -> QCoro::Task<HttpResponse> {
        if (!c)
            throw AppException(QStringLiteral("The billing page is no longer open."));
        co_return co_await c->downloadAccountStatement(value);
    };
    const ExportSpec spec = statementSpec();
    co_await c->exportFlow()->runFetched(spec, *format, fetch);
}

}
