#pragma once

#include <QString>

// Translated texts of the sign-in screens and messages, looked up by key.
QString authText(const QString& key);
