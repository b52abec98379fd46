#pragma once

#include "foundation/router/route_table.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

class FinancialsTabs;

// What the financials area shows for a location: the hosted page type with
// the arguments it is built with, or a text of its own.
struct FinancialsContent {
    QString type;                   // a page type of the builder table; empty when `text` is shown
    QMap<QString, QString> params;  // the hosted page's arguments (its id, tab, section, ...)
    QString text;                   // shown centred instead of a page ("Invalid payment run ID")
    bool operator==(const FinancialsContent&) const = default;
};

// The agent's financials area: one page for every location under
// "/agent/financials". It picks the section and the hosted page from the
// location alone. Hosted pages come from the page builders the features
// register by type (FeatureModule::page), through the builder its own page
// context carries; a type without one shows the placeholder naming it. Below desktop widths a bottom bar switches sections.
class Financials : public QWidget {
    Q_OBJECT
public:
    // The location shown when none is known.
    static constexpr const char* kFallbackLocation = "/agent/financials/banking/transactions";

    // An empty location falls back to the router's last history entry, then
    // to the banking transactions. `pages` builds the hosted pages (none: placeholders).
    explicit Financials(const QString& location, PageContext::Build pages = {}, QWidget* parent = nullptr);

    static int _indexForLocation(const QString& location);
    static FinancialsContent _contentForLocation(const QString& location, int index);
    static FinancialsContent _contentForIndex(int index);
    // Whether the content sits in the themed panel.
    static bool inPanel(const QString& location);
    // The page type a location shows.
    static QString pageTypeForLocation(const QString& location);
    // The default page of a section.
    static QString pageTypeForIndex(int index);
    // The page of a content record, through `pages`.
    static QWidget* build(const FinancialsContent& content, const QString& location, const PageContext::Build& pages);

    QString location() const { return _location; }
    int index() const { return _index; }
    QWidget* content() const { return _content; }
    // The themed panel around the content, null when there is none.
    QWidget* panel() const { return _panel; }
    FinancialsTabs* tabs() const { return _tabs; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateWidthClass();

    QString _location;
    int _index = 0;
    QWidget* _content = nullptr;
    QWidget* _panel = nullptr;
    FinancialsTabs* _tabs = nullptr;
    bool _movedOn = false;
};
