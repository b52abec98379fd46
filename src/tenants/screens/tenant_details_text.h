#pragma once

#include "records/tenants/tenant.h"
#include "ui/list/accent_card_delegate.h"

#include <QColor>
#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class QWidget;

// The display routines of the tenant page, shared by every tab: money,
// dates, capitals, the status badge, the section header and the empty
// panel, and the texts each tab works out from its rows.
namespace TenantDetailsText {

using Rows = QList<QPair<QString, QString>>;

// An amount sent as a number or numeric text; 0 for anything else.
Money amountOf(const QJsonValue& value);
bool isAbsent(const QJsonValue& value);
// "1234567.5" -> "1,234,567.50" (the sign kept in front).
QString groupedAmount(const Money& value);
// "KES 1,234,567.50"; "—" for no value.
QString formatCurrency(const QJsonValue& value);
// "+ KES 0.00", "- KES 1,500.50"; "—" for no value.
QString formatSignedCurrency(const QJsonValue& value);
QString formatSignedCurrency(const Money& value);
// "dd/MM/yyyy" or "dd/MM/yyyy HH:mm" as parsed (no zone change); "—" for no
// value; a text that does not parse as it came.
QString formatDateStr(const QJsonValue& value);
QString formatDateTimeStr(const QJsonValue& value);
// The value in words; none for no text.
std::optional<QString> capitalize(const std::optional<QString>& text);
// The text of a value as shown ("" for none).
QString textOf(const QJsonValue& value);
// The status badge: colour by the status in lower case, the label capitalised with "_" as spaces, or "N/A".
QColor badgeColor(const QString& status);
QString badgeLabel(const std::optional<QString>& status);
// "KSh 1501": rounded, no grouping.
QString wholeShillings(const QJsonValue& value);
// Longer than 30 characters: the first 27 and "...".
QString emailText(const QString& email);

// Overview.
Rows personalRows(const Tenant& t);
Rows contactRows(const Tenant& t);
QString totalBalanceText(const Tenant& t);
QColor totalBalanceColor(const Tenant& t);

// Leases and deposits.
QString leaseEndText(const QJsonObject& lease);
QString frequencyText(const QJsonObject& lease);
// Green for a balance of 0 or more (read leniently), red otherwise or when absent.
QColor depositBalanceColor(const QJsonValue& balance);
// What a deposit's card shows.
struct DepositCardText {
    QString title;                // "<property> — <unit>", "N/A" for either part absent
    std::optional<QString> lease; // "Lease: <code>"; none without a lease code
    QString since;                // "Since <date>"
    QString balance;              // money, "—" for none
    QColor balanceColour;
    QString currency;             // "KES" when absent
};
DepositCardText depositCard(const QJsonObject& deposit);

// Bills.
QString billTypeText(const QJsonObject& bill, const QString& none);
QString billDescriptionText(const QJsonObject& bill);
QColor billAccent(const QString& status);

// Statement.
enum class EntryKind { Payment, Adjustment, Charge };
EntryKind entryKind(const QJsonObject& entry);
QString entryTypeText(const QJsonObject& entry);
// Charges above 0 shown negated; payments and adjustments as they are.
Money displayAmount(const QJsonObject& entry);
QColor entryAmountColor(EntryKind kind);
QColor entryAccent(EntryKind kind);
QString referenceText(const QJsonObject& entry, bool upperType);
QColor balanceColor(const Money& balance);
// xlsx for excel or spreadsheet, csv for csv, else pdf, on every layout.
QString statementExtension(const QString& contentType);
QString statementFileName(const QString& tenantId, const QDate& day, const QString& extension);

// Payments.
QString methodText(const QJsonObject& payment);
QString dashOr(const QJsonValue& value);

// The narrow cards of the paged tabs.
AccentCard billCard(const QJsonObject& bill);
AccentCard paymentCard(const QJsonObject& payment);
AccentCard entryCard(const QJsonObject& entry);

// Widgets every tab draws the same way.
QWidget* sectionHeader(const QString& title, const QString& icon);
QWidget* emptyState(const QString& message, const QString& icon);
QWidget* statusBadge(const std::optional<QString>& status);

} // namespace TenantDetailsText
