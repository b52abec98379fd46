#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The translation lookup every screen uses: current locale's table, then a
// table of the same language, then the fallback locale's, then the key itself.
// Named trKey (not tr) so it is never shadowed by QObject::tr inside classes.
using TrParams = QList<QPair<QString, QString>>;

QString trKey(const QString& key);
// Looks the key up, then replaces "@name" by each value, in the order given.
QString trParams(const QString& key, const TrParams& params);

namespace Translations {
// A locale code "ll_CC" as the lookup reads it; none means "not set" (every
// lookup then answers with the key). Starts as "en_US".
void setCurrentLocale(std::optional<QString> code);
std::optional<QString> currentLocale();
void setFallbackLocale(const QString& code);
QString fallbackLocale();
// The key whose translation trKey handed out as `text` while `locale` was in
// force (also as the text in capitals); none for a text it never gave out, such
// as a plain literal. A language switch re-translates shown texts through it.
std::optional<QString> keyOfShownText(const QString& locale, const QString& text);
}
