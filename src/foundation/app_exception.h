#pragma once

#include <QString>
#include <exception>
#include <string>

// The system's own failure: one text, already fit to show to the user.
// Subclasses only change how the failure prints and how it is classified.
class AppException : public std::exception {
public:
    explicit AppException(QString text);
    ~AppException() override;

    const QString& text() const { return _text; }
    // "Exception: " + text for the plain failure; subclasses print their own prefix.
    virtual QString printed() const;
    // Frames captured where the failure was made, one per line.
    QString stackTrace() const;
    const char* what() const noexcept override;

private:
    QString _text;
    std::string _what;
    void* _frames[32];
    int _frameCount = 0;
};

// No answer within the request time-out.
class TimeoutException : public AppException {
public:
    using AppException::AppException;
    QString printed() const override;
};

// A connection-level failure (refused, unknown host, unreachable ...).
class SocketException : public AppException {
public:
    using AppException::AppException;
    QString printed() const override;
};

// Another failure of the HTTP client that is not a socket failure (TLS, protocol ...).
class HttpClientException : public AppException {
public:
    using AppException::AppException;
    QString printed() const override;
};

// An operation this platform does not support.
class UnsupportedError : public AppException {
public:
    using AppException::AppException;
    QString printed() const override;
};

// A request stopped because its owner went away (its RequestScope was
// destroyed or aborted). Nothing failed: fireAndForget does not log it and
// the error dialogs never show it.
class RequestAborted : public AppException {
public:
    RequestAborted();
    QString printed() const override;
    // The text it carries; the error dialogs stay quiet for it.
    static QString abortedText();
};

// True when the failure is a RequestAborted.
bool isRequestAborted(std::exception_ptr failure);

// Removes http(s) and ws(s) addresses from a text before it is shown or logged.
QString stripUrls(const QString& text);

// Any caught failure as the console may show it: its printed form without addresses.
QString describeFailure(std::exception_ptr failure);
