/*
 * Runs one export from button press to saved file: it builds the query, fetches the answer, picks
 * a file name and passes the bytes to the save helper. The usual entry adds the format and filters
 * and then joins the path used by lists with their own request. That shared path owns the busy
 * flag and the loading overlay, and sorts outcomes into a saved file, a status text shown on its
 * own, or a failure shown with its prefix.
 */
#include "foundation/list/export_flow.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/downloads/download_bytes_helper.h"
#include "foundation/downloads/download_names.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/http_helper.h"
#include "foundation/http/http_response.h"
#include "foundation/log.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {
// Excel, PDF and CSV under the labels given.
QList<ExportFormat> threeFormats(const QString& excel, const QString& pdf, const QString& csv)
{
    return {{excel, QStringLiteral("excel"), QStringLiteral("xlsx")},
            {pdf, QStringLiteral("pdf"), QStringLiteral("pdf")},
            {csv, QStringLiteral("csv"), QStringLiteral("csv")}};
}
} // namespace

const QList<ExportFormat>& ExportFormats::standard()
{
    static const QList<ExportFormat> formats = threeFormats(
        QStringLiteral("Excel (.xlsx)"), QStringLiteral("PDF Document (.pdf)"), QStringLiteral("CSV File (.csv)"));
    return formats;
}

const QList<ExportFormat>& ExportFormats::named()
{
    static const QList<ExportFormat> formats =
        threeFormats(QStringLiteral("Excel"), QStringLiteral("PDF"), QStringLiteral("CSV"));
    return formats;
}

ExportSpec ExportSpec::fileDownload(const QString& fileStem, const QString& errorPrefix, const QString& logText)
{
    ExportSpec spec;
    spec.fileStem = fileStem;
    // The name carries no time here, because the save helper adds its own stamp.
    spec.stampFallbackName = false;
    spec.loadingText = QStringLiteral("Preparing download...");
    spec.errorPrefix = errorPrefix;
    spec.errorTitle = QStringLiteral("Download Error");
    spec.statusMessageFromBody = true;
    spec.statusErrorPrefix = QStringLiteral("Failed to download file (");
    spec.statusErrorSuffix = QStringLiteral(")");
    spec.statusErrorTitle = QStringLiteral("Error");
    spec.logText = logText;
    spec.overlayUntilSaved = true;
    return spec;
}

ExportFlow::ExportFlow(HttpHelper* http, QObject* parent) : QObject(parent), _http(http) {}

QueryParams ExportFlow::matchingRows(const QueryParams& filters, const QStringList& pagingKeys)
{
    QueryParams out;
    for (const auto& [key, value] : filters) {
        // Paging keys go so that the export covers all matching rows, not one page. With page=2,
        // status=open and a null search, only status=open remains.
        if (pagingKeys.contains(key) || value.isNull() || !value.isValid())
            continue;
        out.append({key, value});
    }
    return out;
}

QString ExportFlow::fileName(const HttpResponse& response, const ExportSpec& spec, const ExportFormat& format,
                             qint64 msecsSinceEpoch)
{
    // The spec's own naming wins, then the response header if allowed, then the stem. A stem
    // "orders" with xlsx at 1700000000000 ms gives "orders1700000000000.xlsx", or "orders.xlsx"
    // without the stamp.
    if (spec.nameFor)
        return spec.nameFor(response);
    const QString header = QString::fromUtf8(response.header("Content-Disposition"));
    if (spec.nameFromResponse)
        if (const std::optional<QString> named = DownloadNames::fromContentDisposition(header))
            return *named;
    if (!spec.stampFallbackName)
        return spec.fileStem + QLatin1Char('.') + format.extension;
    return spec.fileStem + QString::number(msecsSinceEpoch) + QLatin1Char('.') + format.extension;
}

void ExportFlow::setBusy(bool busy)
{
    // Listeners hear only real changes.
    if (_busy == busy)
        return;
    _busy = busy;
    Q_EMIT busyChanged(busy);
}

QCoro::Task<bool> ExportFlow::run(ExportSpec spec, ExportFormat format, QueryParams filters)
{
    // The busy flag is only tested here; setting it would make runFetched refuse this very run.
    if (_busy || !_http)
        co_return false;
    QueryParams query = spec.fixedQuery;
    query.append({spec.formatKey, format.value});
    query.append(matchingRows(filters, spec.pagingKeys));
    HttpHelper* http = _http;
    const QString path = spec.path;
    // A named function: GCC 12 destroys temporaries of a co_await's call twice.
    Fetch fetch = [http, path, query]() { return http->get(path, query); };
    co_return co_await runFetched(spec, format, fetch);
}

QCoro::Task<bool> ExportFlow::runFetched(ExportSpec spec, ExportFormat format, Fetch fetch)
{
    if (_busy || !fetch)
        co_return false;
    // The flow may be destroyed while the download or save dialog is pending. After an await,
    // members are touched only through this pointer; the rest works on the coroutine's own
    // parameters and locals.
    QPointer<ExportFlow> self(this);
    setBusy(true);
    DialogBridge::loadingDialog(spec.loadingText);
    bool saved = false;
    std::exception_ptr failure;
    std::optional<QString> statusText; // shown on its own, not as a failure
    try {
        const HttpResponse response = co_await fetch();
        // Without the longer overlay, it comes down as soon as the answer is here, before the save
        // dialog opens.
        if (!spec.overlayUntilSaved)
            DialogBridge::hideLoadingDialog();
        // A 401 has already signed the user out: nothing is said over the login page.
        if (response.statusCode == 401) {
            DialogBridge::hideLoadingDialog();
            if (self)
                self->setBusy(false);
            co_return false;
        }
        if (response.statusCode < 200 || response.statusCode > 299) {
            const QString coded = spec.statusErrorPrefix + QString::number(response.statusCode) + spec.statusErrorSuffix;
            // The order matters: the spec's own text function comes first, then the bare coded
            // text, then the thrown failure, and last the message from the body.
            if (spec.statusText)
                statusText = spec.statusText(response);
            else if (spec.statusErrorAlone)
                statusText = coded;
            else if (!spec.statusMessageFromBody)
                throw AppException(coded);
            else {
                const QJsonValue message =
                    QJsonDocument::fromJson(response.body).object().value(QStringLiteral("message"));
                // A body that is not JSON, or has no text under "message", falls back to the coded
                // text. With the prefix "Failed to download file (" and the suffix ")", a 404
                // reads "Failed to download file (404)".
                statusText = message.isString() && !message.toString().isEmpty() ? message.toString() : coded;
            }
        } else {
            const QString name = fileName(response, spec, format, QDateTime::currentMSecsSinceEpoch());
            // A false result without an exception ends the run silently: no success text and no
            // error dialog.
            saved = co_await DownloadBytesHelper::download(response.body, name);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Up through the save dialog; gone before any message about the outcome.
    if (spec.overlayUntilSaved)
        DialogBridge::hideLoadingDialog();
    if (statusText) {
        logLine(spec.logText + *statusText);
        const QString title = spec.statusErrorTitle.isEmpty() ? spec.errorTitle : spec.statusErrorTitle;
        fireAndForget(DialogBridge::showErrorDialog(*statusText, title), QStringLiteral("ExportFlow"));
    }
    if (failure) {
        // A fetch that throws skips the early hide above, so the overlay must be taken down here
        // before the error dialog shows.
        DialogBridge::hideLoadingDialog();
        logLine(spec.logText + ApiResponseHandler::extractErrorMessage(failure, QString()));
        // The raw text wins over the cleaned one; the spec's fallback is passed on only when it is
        // not empty.
        const QString text = spec.rawFailureText            ? describeFailure(failure)
                             : spec.errorFallback.isEmpty() ? ErrorUtils::getErrorMessage(failure)
                                                            : ErrorUtils::getErrorMessage(failure, spec.errorFallback);
        fireAndForget(DialogBridge::showErrorDialog(spec.errorPrefix + text, spec.errorTitle), QStringLiteral("ExportFlow"));
    } else if (saved && !spec.successText.isEmpty()) {
        fireAndForget(DialogBridge::showSuccessDialog(spec.successText, QStringLiteral("Success")),
                      QStringLiteral("ExportFlow"));
    }
    // The dialogs above are not awaited, so a new export can start before the user dismisses them.
    if (self)
        self->setBusy(false);
    co_return saved;
}
