#pragma once

#include <QString>

namespace StringFormatExtension {
// A server value in words: its translation when it is a translation key,
// else the "_"-separated words re-cased as a title ("two_bedroom" -> "Two Bedroom").
QString trOrTitleCase(const QString& text);
}

using StringFormatExtension::trOrTitleCase;
