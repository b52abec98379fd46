#pragma once

#include <QString>
#include <optional>

// The one place that turns server-given file names into names safe to offer
// in a save dialog, and that makes download names unique.
namespace DownloadNames {

// The file name of a Content-Disposition header: "filename*" (RFC 5987,
// percent-encoded, charset-tagged) wins over "filename"; parameter names are
// matched in any letter case; a value ends at ";" unless quoted. The result
// is sanitised; none when the header names no usable file.
std::optional<QString> fromContentDisposition(const QString& header);

// Base name only: no "/" or "\" (everything up to the last one is dropped),
// no "..", no control or format characters (bidirectional overrides,
// zero-width marks), no leading dots or blanks. Empty when
// nothing usable is left.
QString sanitize(const QString& name);

// sanitize(name), or `fallback` when that leaves nothing.
QString sanitizeOr(const QString& name, const QString& fallback);

// A base name made from any text (a record's reference): every character but
// an ASCII letter, digit, "_" or "-" becomes "_", so nothing of the text is
// lost to a separator; "download" when the text is empty.
QString fileBaseName(const QString& text);

struct SplitName {
    QString base;
    QString extension; // with its leading dot, or empty
};
// Splits at the last "."; no dot, or a dot at the very end, means no extension.
SplitName splitExtension(const QString& name);

// base + "-" + milliseconds since the epoch + extension.
QString timestamped(const QString& name, qint64 msecsSinceEpoch);
QString timestamped(const QString& name);

}
