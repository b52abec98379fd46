#pragma once

#include <QString>
#include <QWidget>

// The agent's financials area: one page for every location under
// "/agent/financials", showing the page of that location. Pages of areas not
// built yet are placeholders named after their page type.
class Financials : public QWidget {
    Q_OBJECT
public:
    explicit Financials(const QString& location, QWidget* parent = nullptr);

    static int _indexForLocation(const QString& location);
    // The page type a location shows.
    static QString pageTypeForLocation(const QString& location);
    // The default page of a section.
    static QString pageTypeForIndex(int index);

    QWidget* content() const { return _content; }

private:
    QWidget* _content;
};
