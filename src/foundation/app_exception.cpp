/*
 * Builds the exceptions that carry a displayable text, and the helpers that classify and print a
 * caught failure. The text is held as a QString and as UTF-8 bytes for what(), and the call stack
 * is captured at construction but resolved to symbols only on request. describeFailure prints an
 * AppException through its virtual printed(), another standard exception through what(), and
 * cleans both with stripUrls.
 */
#include "foundation/app_exception.h"

#include <QRegularExpression>
#include <QStringList>
#include <execinfo.h>
#include <cstdlib>

AppException::AppException(QString text)
    : _text(std::move(text)), _what(_text.toStdString())
{
    // Stores raw return addresses only, at most 32; the costlier symbol lookup waits for
    // stackTrace().
    _frameCount = ::backtrace(_frames, 32);
}

AppException::~AppException() = default;

QString AppException::printed() const { return QStringLiteral("Exception: ") + _text; }

QString AppException::stackTrace() const
{
    QStringList lines;
    // One allocated block holds the array and its strings, so a single free releases it; when it
    // is null, each frame prints as "?".
    char** symbols = ::backtrace_symbols(_frames, _frameCount);
    // Skip this constructor's own frame.
    for (int i = 1; i < _frameCount; ++i)
        lines << QStringLiteral("#%1 %2").arg(i - 1).arg(QString::fromLocal8Bit(symbols ? symbols[i] : "?"));
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

const char* AppException::what() const noexcept { return _what.c_str(); }

QString TimeoutException::printed() const { return QStringLiteral("TimeoutException: ") + text(); }
QString SocketException::printed() const { return QStringLiteral("SocketException: ") + text(); }
QString HttpClientException::printed() const { return QStringLiteral("ClientException: ") + text(); }
QString UnsupportedError::printed() const { return QStringLiteral("Unsupported operation: ") + text(); }

RequestAborted::RequestAborted() : AppException(abortedText()) {}
QString RequestAborted::printed() const { return QStringLiteral("RequestAborted: ") + text(); }
QString RequestAborted::abortedText() { return QStringLiteral("The request was cancelled."); }

bool isRequestAborted(std::exception_ptr failure)
{
    if (!failure)
        return false;
    // An exception_ptr gives up its type only when it is rethrown.
    try {
        std::rethrow_exception(failure);
    } catch (const RequestAborted&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString stripUrls(const QString& text)
{
    static const QRegularExpression url(QStringLiteral(R"((?:https?|wss?)://[^\s'"<>]+)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // Cutting the address out of "GET address failed" leaves two spaces, which the next
    // replacement folds into one.
    out.replace(url, QString());
    static const QRegularExpression spaces(QStringLiteral("  +"));
    out.replace(spaces, QStringLiteral(" "));
    return out.trimmed();
}

QString describeFailure(std::exception_ptr failure)
{
    // The failure must not be null here. AppException is caught first because it is also a
    // std::exception.
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& e) {
        return stripUrls(e.printed());
    } catch (const std::exception& e) {
        return stripUrls(QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
