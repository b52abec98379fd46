#pragma once

#include <QString>

namespace StringFormatExtension {
// A server value in words: its translation when it is a translation key,
// else the "_"-separated words re-cased as a title ("two_bedroom" -> "Two Bedroom").
QString trOrTitleCase(const QString& text);
// A value the server sends (a status, type, priority, channel, source, method,
// unit type, entry or notification type) as the user reads it: its label in the
// translation tables (as sent, or in lower case), else a name of its own
// ("MPESA_MANUAL" -> "M-Pesa (manual)"), else its words re-cased as a title
// ("in_review" -> "In Review", "PARTIALLY_PAID" -> "Partially Paid"). A value
// already in words ("General Repairs") shows as sent. Every page words server
// values through it; none prints one raw or upper-cases it.
QString valueInWords(const QString& value);
// An e-mail address on one line: longer than 30 characters, the first 27 and "...".
QString shortEmail(const QString& email);
}

using StringFormatExtension::trOrTitleCase;
using StringFormatExtension::valueInWords;
