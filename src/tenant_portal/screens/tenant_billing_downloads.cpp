/*
 * Runs the page's two downloads, a payment receipt and the account statement, through the
 * controller's export flow. Each coroutine holds the controller in a QPointer, because the page
 * may go away while a dialog or a request is pending. The receipt path checks the id and the flow,
 * asks for confirmation and then fetches in one fixed format. The statement path leaves the choice
 * of format and the run to the chooser, giving it the filters to list and a callback that
 * downloads.
 */
#include "tenant_portal/screens/tenant_billing_downloads.h"

#include "foundation/app_exception.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/http_response.h"
#include "tenant_portal/controllers/tenant_billing_controller.h"
#include "tenant_portal/models/tenant_portal_text.h"
#include "ui/list/export_format_chooser.h"

#include <QPointer>

namespace {

// Common base of both specs. The stem is sanitized here because a receipt's stem contains an id
// taken from the row.
ExportSpec tenantDownloadSpec(const QString& stem, const QString& failure)
{
    ExportSpec spec = ExportSpec::fileDownload(TenantBillingText::sanitizeFileBaseName(stem), failure,
                                               QStringLiteral("[TenantBilling] Download failed: "));
    spec.rawFailureText = true;
    return spec;
}

} // namespace

namespace TenantBillingDownloads {

QList<QPair<QString, QString>> statementSummary(const TenantBillingController& c)
{
    QList<QPair<QString, QString>> out;
    // Trims before testing and storing: " rent " is listed as "rent", and a value of only spaces
    // is left out.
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
    ExportSpec spec = tenantDownloadSpec(QStringLiteral("payment_receipt_") + paymentId,
                                         QStringLiteral("Failed to download payment receipt: "));
    spec.loadingText = QStringLiteral("Preparing receipt...");
    return spec;
}

ExportSpec statementSpec()
{
    return tenantDownloadSpec(QStringLiteral("tenant_account_statement"),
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
    // Tested before the question is put, so the user is not asked to confirm a download while
    // another export is running.
    if (!c || c->exportFlow()->isBusy())
        co_return;
    const QString label = TenantBillingText::paymentLabel(payment, *id);
    const std::optional<bool> yes = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Download"),
        QStringLiteral("Payment: ") + label + QStringLiteral("\n\nDo you want to download the PDF receipt for this payment?"),
        QStringLiteral("Download Payment Receipt"));
    // An empty answer counts as no, just like false. The controller is tested again because it may
    // have been destroyed while the dialog was open.
    if (yes != true || !c)
        co_return;
    const QString paymentId = *id;
    // Kept in a named local on purpose: a coroutine lambda reads its captures from the closure
    // object, and this one lives until the awaited run below has ended. The controller is tested
    // once more when the fetch starts.
    ExportFlow::Fetch fetch = [c, paymentId]() -> QCoro::Task<HttpResponse> {
        if (!c)
            throw AppException(QStringLiteral("The billing page is no longer open."));
        co_return co_await c->downloadPaymentReceipt(paymentId);
    };
    const ExportSpec spec = receiptSpec(paymentId);
    // Takes the second entry as the PDF format, so this line depends on the order of
    // ExportFormats::named().
    const ExportFormat pdf = ExportFormats::named().at(1);
    co_await c->exportFlow()->runFetched(spec, pdf, fetch);
}

QCoro::Task<void> downloadStatement(QWidget* context, TenantBillingController* controller)
{
    QPointer<TenantBillingController> c(controller);
    if (!c)
        co_return;
    ExportFormatChooser::Options options;
    options.title = QStringLiteral("Download Account Statement");
    // Collected before the chooser opens, so it lists the filters as they were at that moment.
    options.appliedFilters = statementSummary(*controller);
    options.filtersHeading = QStringLiteral("You are about to download account statement data with these filters:");
    options.noFiltersText = QStringLiteral("No filters applied (all matching records will be downloaded).");
    options.formatHeading = QStringLiteral("Select download format:");
    options.confirmText = QStringLiteral("Download");
    options.formats = ExportFormats::named();
    const ExportFormatChooser::Download download = [c](QString format) { return c->downloadAccountStatement(format); };
    const ExportSpec spec = statementSpec();
    co_await ExportFormatChooser::chooseAndRun(context, options, c->exportFlow(), spec, download);
}

}
