#pragma once

#include "foundation/registry.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

// The interface language: restores the stored choice at start and switches on
// request. Every switch (even to the language already shown) asks the
// application to rebuild its window.
class LanguageController : public QObject, public Lifecycle {
    Q_OBJECT
    // The locale as set: language code, "_", country code.
    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged)
    Q_PROPERTY(QString languageName READ languageName NOTIFY languageNameChanged)
public:
    struct Language {
        QString name;
        QString code;
    };

    explicit LanguageController(QObject* parent = nullptr);

    void onInit() override;

    QString locale() const { return _languageCode + QLatin1Char('_') + _countryCode; }
    QString languageCode() const { return _languageCode; }
    QString countryCode() const { return _countryCode; }
    QString languageName() const { return _languageName; }
    const QList<Language>& languages() const { return _languages; }

    QCoro::Task<void> loadSavedLanguage();
    // True when switched (and, with saveToPrefs, stored).
    QCoro::Task<bool> changeLanguage(QString code, bool saveToPrefs = true);
    // The current locale with legacy subtags in their current form.
    QString getCurrentLanguageCode() const;

    static QString canonicalLanguage(const QString& language);
    static QString canonicalCountry(const QString& country);

Q_SIGNALS:
    void localeChanged(const QString& locale);
    void languageNameChanged(const QString& name);
    // Emitted on every successful switch; the application root rebuilds.
    void rebuildRequested();

private:
    void setLanguageName(const QString& name);

    QString _languageCode = QStringLiteral("en");
    QString _countryCode = QStringLiteral("US");
    QString _languageName = QStringLiteral("English");
    QList<Language> _languages;
};
