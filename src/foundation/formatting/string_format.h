#pragma once

#include <QString>

namespace StringFormatExtension {
// A server value in words: its translation when it is a translation key,
// else the "_"-separated words re-cased as a title ("two_bedroom" -> "Two Bedroom").
QString trOrTitleCase(const QString& text);
// An e-mail address on one line: longer than 30 characters, the first 27 and "...".
QString shortEmail(const QString& email);
}

using StringFormatExtension::trOrTitleCase;
