#pragma once

#include "foundation/http/http_types.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

class HttpHelper;
struct HttpResponse;

// One file format an export offers: the text the chooser shows, the value
// sent as the format query key, the file extension.
struct ExportFormat {
    QString label;
    QString value;
    QString extension;
};

namespace ExportFormats {
// "Excel (.xlsx)" excel xlsx, "PDF Document (.pdf)" pdf pdf, "CSV File (.csv)" csv csv.
const QList<ExportFormat>& standard();
// The same three by their bare names: "Excel", "PDF", "CSV".
const QList<ExportFormat>& named();
}

// What one list's export asks for and says.
struct ExportSpec {
    QString path;                                   // the list's endpoint
    QueryParams fixedQuery;                         // sent first, e.g. download=true
    QString formatKey = QStringLiteral("format");
    QStringList pagingKeys{QStringLiteral("page"), QStringLiteral("limit")}; // never sent
    QString fileStem;                               // name without Content-Disposition: stem + ms + "." + ext
    QString loadingText = QStringLiteral("Preparing export...");
    QString successText;                            // after the file was saved; empty: none
    QString errorPrefix;                            // before the failure's text
    QString errorFallback;                          // a failure without a text; empty: the shared one
    QString statusErrorPrefix;                      // a non-2xx answer: this + the status code
    QString logText;                                // console line before the failure
    QString errorTitle = QStringLiteral("Error");   // title of the failure dialog
    QString statusErrorSuffix;                      // after the status code
    // A failure's text after errorPrefix as it prints ("Exception: ..."), not its cleaned text.
    bool rawFailureText = false;
    // A non-2xx answer shows the body's "message" text when it has one (else
    // statusErrorPrefix + code + statusErrorSuffix), on its own: no errorPrefix.
    bool statusMessageFromBody = false;
    // false: the fallback name is stem + "." + ext (the save helper stamps it once).
    bool stampFallbackName = true;
    // false: the file is always named from the stem; the answer's headers never name it.
    bool nameFromResponse = true;
    // A non-2xx answer shows statusErrorPrefix + code + statusErrorSuffix on its own.
    bool statusErrorAlone = false;
    // A non-2xx answer shows this text of it on its own (under statusErrorTitle); none: the rules above.
    std::function<QString(const HttpResponse&)> statusText{};
    // The title of that text; empty: errorTitle.
    QString statusErrorTitle{};
    // The file's name from the answer (its type, the day); none: the rules of fileName().
    std::function<QString(const HttpResponse&)> nameFor{};
    // The loading overlay stays up through the save dialog, until the outcome's message (or the end).
    bool overlayUntilSaved = false;

    // A file the back end makes (a statement, a ledger, a receipt): "Preparing download...", a failure
    // after `errorPrefix` under "Download Error", a refusal's own message (else "Failed to download file
    // (code)") under "Error", the fallback name left for the save helper to stamp once, and the overlay
    // kept up until the file is saved.
    static ExportSpec fileDownload(const QString& fileStem, const QString& errorPrefix, const QString& logText);
};

// Fetches every row that the list's filters match (its filters without page
// or limit), names the file from the answer's Content-Disposition through the
// one parser and sanitiser, and saves it through DownloadBytesHelper. Reports
// success only when the file was written. While one export runs, another
// press sends nothing.
class ExportFlow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
public:
    // `http` is the list's API road; it must outlive the flow's runs.
    explicit ExportFlow(HttpHelper* http, QObject* parent = nullptr);

    bool isBusy() const { return _busy; }

    // True when the file was saved; false when cancelled, busy or failed
    // (a failure is shown in the error dialog: errorPrefix + its text).
    QCoro::Task<bool> run(ExportSpec spec, ExportFormat format, QueryParams filters);
    // The same with the list's own download request (it may raise its own
    // failure text); the flow keeps the busy flag, overlay, naming and save.
    using Fetch = std::function<QCoro::Task<HttpResponse>()>;
    QCoro::Task<bool> runFetched(ExportSpec spec, ExportFormat format, Fetch fetch);

    // The filters without the paging keys and without unset values.
    static QueryParams matchingRows(const QueryParams& filters, const QStringList& pagingKeys);
    // The name from Content-Disposition (sanitised), else stem + now + "." + extension.
    static QString fileName(const HttpResponse& response, const ExportSpec& spec, const ExportFormat& format,
                            qint64 msecsSinceEpoch);

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    void setBusy(bool busy);

    HttpHelper* _http;
    bool _busy = false;
};
