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
// "/agent/financials". The features declare the routes it hosts
// (FeatureModule::hostedRoute under FinancialsRoutes::kHost), each with its
// section; the page shows the hosted page its route match names, built through
// the page builders the features register by type (the builder its own page
// context carries); a type without one shows the placeholder naming it. Below
// desktop widths a bottom bar switches sections.
class Financials : public QWidget, public LocationFollower {
    Q_OBJECT
public:
    // The location shown when none is known.
    static constexpr const char* kFallbackLocation = "/agent/financials/banking/transactions";

    // `context.route` is the area's own route; its hosted match picks the
    // section and the page. An empty location falls back to the router's last
    // history entry, then to the banking transactions.
    explicit Financials(const PageContext& context, QWidget* parent = nullptr);

    // The section of a location's hosted match (0 when none matched).
    static int _indexForLocation(const RouteMatch& hosted);
    // The hosted page of the match, else the section's default page.
    static FinancialsContent _contentForLocation(const RouteMatch& hosted, int index);
    static FinancialsContent _contentForIndex(int index);
    // Whether the content sits in the themed panel.
    static bool inPanel(const RouteMatch& hosted);
    // The page type a location's hosted match shows.
    static QString pageTypeForLocation(const RouteMatch& hosted);
    // The default page of a section.
    static QString pageTypeForIndex(int index);
    // The page of a content record, through `pages`; the hosted page gets
    // `hosted` as its route (a hosted host picks its own section from it).
    static QWidget* build(const FinancialsContent& content, const QString& location, const RouteMatch& hosted,
                          const PageContext::Build& pages);

    QString location() const { return _location; }
    int index() const { return _index; }
    QWidget* content() const { return _content; }
    // The themed panel around the content, null when there is none.
    QWidget* panel() const { return _panel; }
    FinancialsTabs* tabs() const { return _tabs; }

    // A location whose hosted page is the one shown, with the same arguments,
    // goes to that page when it follows locations itself (the banking
    // sections); any other is made anew.
    bool followLocation(const PageContext& context) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateWidthClass();

    QString _location;
    int _index = 0;
    FinancialsContent _shown;
    QPointer<QWidget> _content;
    QWidget* _panel = nullptr;
    FinancialsTabs* _tabs = nullptr;
    bool _movedOn = false;
};
