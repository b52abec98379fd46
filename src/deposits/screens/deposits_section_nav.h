#pragma once

#include "ui/widgets/section_app_bar.h"

#include <QString>

// The deposits section's own bar below desktop widths: the menu button that
// opens the section drawer (Deposits, Transactions, Refund Requests), the
// title of the page's entry, and room for the page's own action at its end.
// The ledger, transactions and refund requests pages each make one with
// their own index; from desktop widths it hides (the side bar has the entries).
class DepositsSectionBar : public SectionAppBar {
    Q_OBJECT
public:
    enum Entry { Deposits = 0, Transactions = 1, RefundRequests = 2 };

    explicit DepositsSectionBar(int index, QWidget* parent = nullptr);

    // An entry's label, icon and route.
    static QString label(int index);
    static QString icon(int index);
    static QString route(int index);
    // The bar's title for an index: "Transactions", "Refund Requests", else "Deposits Ledger".
    static QString titleFor(int index);

    int index() const { return _index; }

    // The drawer: a 280 px panel from the left with the three entries, this
    // page's highlighted. An entry closes it and opens its route unless it
    // is this page's own.
    void openDrawer();

private:
    int _index;
};
