/*
 * Maps account and reconciliation records to painted card descriptions for the narrow lists, and
 * builds the frame a section's page sits in. The card functions keep no state: a record and an
 * optional window width go in, and a PaintedCardSpec comes out with its money text and most
 * colours taken from BankingFormat. The width becomes two flags, mobile and very small, which
 * decide box widths, label length and button stacking. The frame function is independent of the
 * cards and puts one list page into a section widget.
 */
#include "banking/screens/banking_cards.h"

#include "banking/screens/banking_format.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"

#include <QVBoxLayout>

namespace bankingcards {
// Only an absent value becomes "N/A"; a present but empty string passes through unchanged.
QString orNa(const std::optional<QString>& v) { return v.value_or(QStringLiteral("N/A")); }
} // namespace bankingcards

PaintedCardSpec BankingCards::accountCard(const BankAccount& a, std::optional<double> windowWidth)
{
    const bool mobile = Responsive::isMobileWidth(windowWidth);
    const bool verySmall = Responsive::isVerySmallWidth(windowWidth);
    PaintedCardSpec s;
    s.title = bankingcards::orNa(a.accountName);
    s.titleTags = {{QStringLiteral("credit-card"), bankingcards::orNa(a.accountNumber)},
                   {QStringLiteral("building-bank"), bankingcards::orNa(a.bankName)}};
    s.chipText = a.active() ? QStringLiteral("Active") : QStringLiteral("Inactive");
    s.chipColor = a.active() ? Material::green600 : Material::grey600;
    // A width of 0 lets the box fill the row. Very small windows give 0 to all three boxes, other
    // mobile windows give it to the current balance and 160 to the other two, and wider ones use
    // 220 and 180.
    const int other = mobile ? (verySmall ? 0 : 160) : 180;
    s.metrics = {{QStringLiteral("Current Balance"), BankingFormat::money(a.currentBalance),
                  BankingFormat::balanceColor(a.currentBalance), mobile ? 0 : 220},
                 {QStringLiteral("Opening Balance"), BankingFormat::money(a.openingBalance), {}, other},
                 {QStringLiteral("Minimum Balance"), BankingFormat::money(a.minimumBalance), {}, other}};
    s.tags.append({QStringLiteral("list-details"), bankingcards::orNa(a.accountType)});
    // The branch is optional detail, so an absent or empty name drops the tag instead of showing
    // "N/A" as the account type does.
    if (a.branchName && !a.branchName->isEmpty())
        s.tags.append({QStringLiteral("building"), *a.branchName});
    s.tags.append({QStringLiteral("wallet"), a.currency.value_or(QStringLiteral("KES"))});
    // An unknown overdraft setting counts as not allowed, so a card carries exactly one of these
    // two tags.
    if (a.canGoOverdraft.value_or(false))
        s.tags.append({QStringLiteral("trending-down"), QStringLiteral("Overdraft enabled")});
    else
        s.tags.append({QStringLiteral("lock"), QStringLiteral("No overdraft")});
    s.stackedActions = verySmall;
    // The button names the change, not the state: an active account has the chip "Active" and the
    // button "Deactivate".
    const QString toggle = a.active() ? QStringLiteral("Deactivate") : QStringLiteral("Activate");
    s.actions = {{QStringLiteral("edit"), verySmall ? QStringLiteral("Edit Account") : QStringLiteral("Edit"), QStringLiteral("edit")},
                 {QStringLiteral("toggle"), verySmall ? toggle + QStringLiteral(" Account") : toggle, {}}};
    return s;
}

PaintedCardSpec BankingCards::reconciliationCard(const ReconciliationRecord& r, std::optional<double> windowWidth)
{
    const bool mobile = Responsive::isMobileWidth(windowWidth);
    const bool verySmall = Responsive::isVerySmallWidth(windowWidth);
    PaintedCardSpec s;
    s.title = bankingcards::orNa(r.accountName);
    if (r.statementDate)
        s.titleTags = {{QStringLiteral("calendar"), BankingFormat::date(r.statementDate)}};
    s.chipText = BankingFormat::statusChipText(r.reconciliationStatus);
    s.chipColor = BankingFormat::statusChipColor(r.reconciliationStatus);
    const int width = mobile ? 0 : 220;
    s.metrics = {{QStringLiteral("Statement Balance"), BankingFormat::money(r.statementBalance), {}, width},
                 {QStringLiteral("System Balance"), BankingFormat::money(r.systemBalance), {}, width}};
    // The difference is read from the record, not worked out from the two balances above; when it
    // is missing the strip shows zero in green.
    s.hasStrip = true;
    s.stripLabel = QStringLiteral("Difference");
    s.stripValue = BankingFormat::money(r.difference);
    s.stripColor = BankingFormat::differenceColor(r.difference);
    s.stackedActions = verySmall;
    // An open record can be completed or reviewed; any other gets the single "details" key, so
    // handlers must know all three keys.
    if (r.isOpen())
        s.actions = {{QStringLiteral("complete"), verySmall ? QStringLiteral("Complete Reconciliation") : QStringLiteral("Complete"),
                      QStringLiteral("check")},
                     {QStringLiteral("review"), verySmall ? QStringLiteral("Review Details") : QStringLiteral("Review"), QStringLiteral("eye")}};
    else
        s.actions = {{QStringLiteral("details"), verySmall ? QStringLiteral("View Details") : QStringLiteral("Details"), QStringLiteral("eye")}};
    return s;
}

ListPageScaffold* BankingCards::frame(QWidget* section, ListPageScaffold::Options options, ColumnModelBase* model,
                                      PagedListBase* list)
{
    options.titleFromTablet = true;
    auto* page = new ListPageScaffold(std::move(options), model, list, section);
    // This installs the section's layout, so the section must not have one before the call.
    auto* col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(page);
    return page;
}
