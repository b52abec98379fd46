/*
 * Maps a section index to its label, icon, route and title, and turns a menu press into
 * navigation. The press reaches openDrawer, which builds the entries from label and icon, and the
 * chosen index then goes through route to the root router. Each lookup treats an unknown index as
 * Deposits.
 */
#include "deposits/screens/deposits_section_nav.h"

#include "foundation/router/router_delegate.h"

// titleFor has to stay static, because it runs before the base class is constructed and before
// _index is set.
DepositsSectionBar::DepositsSectionBar(int index, QWidget* parent)
    : SectionAppBar(titleFor(index), QStringLiteral("Deposits sections"),
                    {QStringLiteral("depositsSectionBar"), QStringLiteral("depositsMenuButton"),
                     QStringLiteral("depositsSectionTitle")},
                    parent),
      _index(index)
{
    connect(this, &SectionAppBar::menuPressed, this, &DepositsSectionBar::openDrawer);
}

QString DepositsSectionBar::label(int index)
{
    switch (index) {
    case Transactions: return QStringLiteral("Transactions");
    case RefundRequests: return QStringLiteral("Refund Requests");
    default: return QStringLiteral("Deposits");
    }
}

QString DepositsSectionBar::icon(int index)
{
    switch (index) {
    case Transactions: return QStringLiteral("arrows-exchange");
    case RefundRequests: return QStringLiteral("receipt-2");
    default: return QStringLiteral("wallet");
    }
}

QString DepositsSectionBar::route(int index)
{
    switch (index) {
    case Transactions: return QStringLiteral("/agent/financials/deposit-transactions");
    case RefundRequests: return QStringLiteral("/agent/financials/deposit-refund-requests");
    default: return QStringLiteral("/agent/financials/deposits-ledger");
    }
}

QString DepositsSectionBar::titleFor(int index)
{
    switch (index) {
    case Transactions: return QStringLiteral("Transactions");
    case RefundRequests: return QStringLiteral("Refund Requests");
    default: return QStringLiteral("Deposits Ledger");
    }
}

void DepositsSectionBar::openDrawer()
{
    QList<SectionDrawer::Section> sections;
    // Entries are appended in enum order, so list position equals index: 0, 1, 2. Both the
    // highlighted _index and the chosen value rely on that, so the enum must stay contiguous, with
    // Deposits first and RefundRequests last.
    for (int i = Deposits; i <= RefundRequests; ++i)
        sections.append({label(i), icon(i)});
    SectionDrawer::Options o;
    o.objectName = QStringLiteral("depositsDrawer");
    o.accessibleName = QStringLiteral("Deposits sections");
    o.entryPrefix = QStringLiteral("depositsSection");
    // The callback copies the index instead of capturing this, so it does not touch the bar when
    // it runs.
    SectionAppBar::openSectionDrawer(this, sections, _index, o, [current = _index](int chosen) {
        // The current section only closes the drawer; another opens its page anew.
        if (chosen == current)
            return;
        // Without a root router the choice is dropped silently.
        if (RouterDelegate* router = RouterDelegate::root())
            router->toNamed(route(chosen));
    }, QStringLiteral("deposits"));
}
