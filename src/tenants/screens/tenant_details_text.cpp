/*
 * Turns a tenant record and the JSON rows of its leases, deposits, bills, payments and account
 * entries into display texts, colours, card contents and a few small widgets. A JSON field is
 * first tested with isAbsent, then read by textOf or amountOf, and the small formatters built on
 * those feed the card builders further down. Bad data is not reported as an error: a missing or
 * unreadable value ends as a dash, "N/A", an empty text, a zero amount or a fallback colour,
 * depending on the function. The functions keep no state between calls, so they can be called in
 * any order; the widget builders also need the UI kit, and sectionHeader reads the current theme.
 */
#include "tenants/screens/tenant_details_text.h"

#include "foundation/formatting/string_format.h"
#include "foundation/json_readers.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace TenantDetailsText {

namespace {

const QString kTenantDash = QStringLiteral("\u2014");
// The statement balance's dark green and red.
const QColor kTenantBalanceGreen(0x38, 0x8E, 0x3C);
const QColor kTenantBalanceRed(0xD3, 0x2F, 0x2F);

// Keeps absent apart from empty: undefined or null gives nullopt, but a present "" gives an
// optional holding "". A caller's value_or fallback therefore replaces a missing field and leaves
// an empty one blank.
std::optional<QString> tenantPresentText(const QJsonValue& v)
{
    if (isAbsent(v))
        return std::nullopt;
    return textOf(v);
}

QString tenantDateText(const QJsonValue& value, const QString& format)
{
    if (isAbsent(value))
        return kTenantDash;
    const QString text = textOf(value);
    // Text that does not parse as an ISO date is shown as it came, so a value in another form
    // stays visible instead of turning into a dash.
    if (const auto parsed = JsonReaders::parseIsoDateTime(text))
        return parsed->at.toString(format);
    return text;
}

} // namespace

// A key missing from a QJsonObject reads as undefined and an explicit JSON null as null; both
// count as absent here, while "", 0 and false count as present.
bool isAbsent(const QJsonValue& value) { return value.isUndefined() || value.isNull(); }

// Gives a JSON scalar as text. Null, undefined, arrays and objects all give an empty string, so
// callers that must tell a missing value from an empty one check isAbsent first.
QString textOf(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        // JSON numbers are doubles, so an id of 42 is printed through an integer as "42", while
        // 12.5 takes the general form below. The 1e15 bound keeps the value well inside qint64,
        // where the cast is defined and whole numbers are still exact.
        if (d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// A missing or unreadable amount becomes a default Money. Callers that must show absence have to
// test for it before coming here, as formatCurrency does.
Money amountOf(const QJsonValue& value) { return Money::read(value).value_or(Money()); }

QString groupedAmount(const Money& value) { return value.grouped(2); }

QString formatCurrency(const QJsonValue& value)
{
    if (isAbsent(value))
        return kTenantDash;
    return amountOf(value).shown();
}

// The sign is written by hand with a space after it, and abs() keeps the amount from bringing a
// second minus. Zero is not negative, so it gets "+ ".
QString formatSignedCurrency(const Money& value)
{
    return (value.isNegative() ? QStringLiteral("- ") : QStringLiteral("+ ")) + value.abs().shown();
}

// The JSON overload adds the dash for an absent value; passing amountOf(value) picks the Money
// overload instead and shows a missing value as an amount.
QString formatSignedCurrency(const QJsonValue& value)
{
    if (isAbsent(value))
        return kTenantDash;
    return formatSignedCurrency(amountOf(value));
}

QString formatDateStr(const QJsonValue& value) { return tenantDateText(value, QStringLiteral("dd/MM/yyyy")); }
QString formatDateTimeStr(const QJsonValue& value) { return tenantDateText(value, QStringLiteral("dd/MM/yyyy HH:mm")); }

// Empty text gives nullopt just like missing text, so a single value_or at the call site covers
// both cases.
std::optional<QString> capitalize(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return valueInWords(*text);
}

// Matches without regard to case, and an unknown or empty status is grey. The choices differ from
// billAccent: "partially_paid" is orange here and blue there, and "issued" is blue here and orange
// there, so a new status may need adding to both.
QColor badgeColor(const QString& status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("active") || s == QLatin1String("paid"))
        return Material::green;
    if (s == QLatin1String("prospect") || s == QLatin1String("issued") || s == QLatin1String("draft"))
        return Material::blue;
    if (s == QLatin1String("partially_paid"))
        return Material::orange;
    if (s == QLatin1String("terminated") || s == QLatin1String("voided") || s == QLatin1String("inactive") ||
        s == QLatin1String("vacated"))
        return Material::red;
    return Material::grey600;
}

QString badgeLabel(const std::optional<QString>& status)
{
    return capitalize(status).value_or(QStringLiteral("N/A"));
}

// Unlike formatCurrency, an absent value is shown as an amount, not as a dash.
QString wholeShillings(const QJsonValue& value)
{
    return amountOf(value).shown();
}

QString emailText(const QString& email) { return StringFormatExtension::shortEmail(email); }

// Full Name and Status are in the list for every tenant, with "N/A" when empty; the other rows are
// left out when their field is unset, so the number of rows varies.
Rows personalRows(const Tenant& t)
{
    Rows rows;
    const QString name = t.fullName();
    rows.append({QStringLiteral("Full Name"), name.isEmpty() ? QStringLiteral("N/A") : name});
    if (t.tenantCode)
        rows.append({QStringLiteral("Tenant Code"), *t.tenantCode});
    rows.append({QStringLiteral("Status"), capitalize(t.status).value_or(QStringLiteral("N/A"))});
    if (t.dateOfBirth)
        rows.append({QStringLiteral("Date of Birth"), t.dateOfBirth->toString(QStringLiteral("dd/MM/yyyy"))});
    if (t.identificationNumber)
        rows.append({QStringLiteral("ID Number"), *t.identificationNumber});
    if (t.occupation)
        rows.append({QStringLiteral("Occupation"), *t.occupation});
    if (t.employer)
        rows.append({QStringLiteral("Employer"), *t.employer});
    if (t.createdAt)
        rows.append({QStringLiteral("Joined"), t.createdAt->toString(QStringLiteral("dd/MM/yyyy"))});
    return rows;
}

Rows contactRows(const Tenant& t)
{
    Rows rows;
    if (t.email)
        rows.append({QStringLiteral("Email"), emailText(*t.email)});
    if (t.phone)
        rows.append({QStringLiteral("Phone"), *t.phone});
    if (t.alternatePhone)
        rows.append({QStringLiteral("Alternate Phone"), *t.alternatePhone});
    // Three states: unset leaves the row out, true reads "Fully Paid" and false "Has Outstanding".
    // Testing the value alone would turn unknown into owing.
    if (t.isFullyPaid)
        rows.append({QStringLiteral("Payment Status"),
                     *t.isFullyPaid ? QStringLiteral("Fully Paid") : QStringLiteral("Has Outstanding")});
    return rows;
}

QString totalBalanceText(const Tenant& t)
{
    return t.outstandingBalance ? t.outstandingBalance->shown() : kTenantDash;
}

// Here a positive balance is money owed, so it is red. Zero, a negative balance and an unset one
// (shown as a dash) are green.
QColor totalBalanceColor(const Tenant& t)
{
    return t.outstandingBalance && t.outstandingBalance->isPositive() ? Material::red : Material::green;
}

// A termination time wins over the planned end date and is shown with its hour and minute; the
// planned end is shown as a day.
QString leaseEndText(const QJsonObject& lease)
{
    const QJsonValue terminated = lease.value(QStringLiteral("terminated_at"));
    if (!isAbsent(terminated))
        return formatDateTimeStr(terminated);
    return formatDateStr(lease.value(QStringLiteral("lease_end_date")));
}

QString frequencyText(const QJsonObject& lease)
{
    const auto f = tenantPresentText(lease.value(QStringLiteral("billing_frequency")));
    return capitalize(f).value_or(kTenantDash);
}

// The sign reads the other way round from totalBalanceColor: zero or more is green and a negative
// balance red. A balance that cannot be read is red too.
QColor depositBalanceColor(const QJsonValue& balance)
{
    const std::optional<Money> n = Money::read(balance);
    return n && !n->isNegative() ? Material::green : Material::red;
}

DepositCardText depositCard(const QJsonObject& deposit)
{
    // The fallback applies to an absent field, not to an empty one: a missing unit_label gives
    // "Name — N/A", while "" leaves nothing after the dash.
    const auto naOr = [&](const char* key) {
        return tenantPresentText(deposit.value(QLatin1String(key))).value_or(QStringLiteral("N/A"));
    };
    DepositCardText d;
    d.title = naOr("property_name") + QStringLiteral(" \u2014 ") + naOr("unit_label");
    // Without a lease code the lease text is left at its default, so no bare "Lease: " prefix is
    // produced.
    if (const auto code = tenantPresentText(deposit.value(QStringLiteral("lease_code"))))
        d.lease = QStringLiteral("Lease: ") + *code;
    d.since = QStringLiteral("Since ") + formatDateStr(deposit.value(QStringLiteral("created_at")));
    const QJsonValue balance = deposit.value(QStringLiteral("balance"));
    d.balance = formatCurrency(balance);
    d.balanceColour = depositBalanceColor(balance);
    d.currency = tenantPresentText(deposit.value(QStringLiteral("currency"))).value_or(QStringLiteral("KES"));
    return d;
}

// The caller chooses the text for a bill without a type; an absent type and an empty one both give
// it.
QString billTypeText(const QJsonObject& bill, const QString& none)
{
    const auto type = tenantPresentText(bill.value(QStringLiteral("bill_type")));
    if (!type)
        return none;
    return capitalize(*type).value_or(none);
}

QString billDescriptionText(const QJsonObject& bill)
{
    const auto d = tenantPresentText(bill.value(QStringLiteral("description")));
    // Trimming is for the test alone: a description of spaces falls through to the property and
    // unit, and a real one is returned with its spacing intact. With no property and a unit of
    // "B4" the fallback reads "- / B4".
    if (d && !d->trimmed().isEmpty())
        return *d;
    const auto p = tenantPresentText(bill.value(QStringLiteral("property_name")));
    const auto u = tenantPresentText(bill.value(QStringLiteral("unit_label")));
    return p.value_or(QStringLiteral("-")) + QStringLiteral(" / ") + u.value_or(QStringLiteral("-"));
}

QColor billAccent(const QString& status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("paid"))
        return Material::green;
    if (s == QLatin1String("partial") || s == QLatin1String("partially_paid"))
        return Material::blue;
    if (s == QLatin1String("pending") || s == QLatin1String("draft") || s == QLatin1String("issued"))
        return Material::orange;
    if (s == QLatin1String("overdue"))
        return Material::red;
    return Material::grey600;
}

// Anything that is neither a payment nor an adjustment, a missing or unknown type included, counts
// as a charge, and so takes the charge's sign, colours and icon below.
EntryKind entryKind(const QJsonObject& entry)
{
    const QString type = textOf(entry.value(QStringLiteral("entry_type"))).toLower();
    if (type == QLatin1String("payment"))
        return EntryKind::Payment;
    if (type == QLatin1String("adjustment"))
        return EntryKind::Adjustment;
    return EntryKind::Charge;
}

QString entryTypeText(const QJsonObject& entry)
{
    const auto type = tenantPresentText(entry.value(QStringLiteral("entry_type")));
    if (!type)
        return kTenantDash;
    return capitalize(*type).value_or(kTenantDash);
}

// Charges are shown as negative whichever sign they arrive with: 1500 becomes -1500, and -1500
// stays as it is. Payments and adjustments keep their own sign.
Money displayAmount(const QJsonObject& entry)
{
    const Money amount = amountOf(entry.value(QStringLiteral("amount")));
    return entryKind(entry) == EntryKind::Charge && amount.isPositive() ? -amount : amount;
}

QColor entryAmountColor(EntryKind kind)
{
    // There is no default case, which lets the compiler warn when a kind is added to the enum and
    // not handled here. Charge leaves the switch for the red below.
    switch (kind) {
    case EntryKind::Payment:
        return Material::green;
    case EntryKind::Adjustment:
        return Material::blue;
    case EntryKind::Charge:
        break;
    }
    return Material::red;
}

// Differs from entryAmountColor for charges alone: the card's accent is orange while the amount
// itself is red.
QColor entryAccent(EntryKind kind)
{
    return kind == EntryKind::Charge ? Material::orange : entryAmountColor(kind);
}

// Upper case is applied to the type and not to the id, whose letters may matter. Either part falls
// back to a dash on its own.
QString referenceText(const QJsonObject& entry, bool upperType)
{
    QString type = tenantPresentText(entry.value(QStringLiteral("reference_type"))).value_or(kTenantDash);
    if (upperType)
        type = type.toUpper();
    return type + QStringLiteral(" / ") + tenantPresentText(entry.value(QStringLiteral("reference_id"))).value_or(kTenantDash);
}

// Zero counts as in credit and is green.
QColor balanceColor(const Money& balance) { return !balance.isNegative() ? kTenantBalanceGreen : kTenantBalanceRed; }

// Matches on parts of the content type, so added parameters such as a charset do no harm. An empty
// or unknown type ends as "pdf".
QString statementExtension(const QString& contentType)
{
    const QString t = contentType.toLower();
    if (t.contains(QLatin1String("excel")) || t.contains(QLatin1String("spreadsheet")))
        return QStringLiteral("xlsx");
    // A CSV answer saved as ".pdf" would not open as either.
    if (t.contains(QLatin1String("csv")))
        return QStringLiteral("csv");
    return QStringLiteral("pdf");
}

// The extension is passed without its dot, as statementExtension returns it: tenant "42" with
// "pdf" gives "tenant_statement_42_", the day, then ".pdf". Year first makes one tenant's files
// sort by day.
QString statementFileName(const QString& tenantId, const QDate& day, const QString& extension)
{
    return QStringLiteral("tenant_statement_") + tenantId + QLatin1Char('_') + day.toString(QStringLiteral("yyyy-MM-dd")) +
           QLatin1Char('.') + extension;
}

QString methodText(const QJsonObject& payment)
{
    const auto m = tenantPresentText(payment.value(QStringLiteral("payment_method")));
    if (!m)
        return QStringLiteral("-");
    return capitalize(*m).value_or(QStringLiteral("-"));
}

QString dashOr(const QJsonValue& value) { return tenantPresentText(value).value_or(QStringLiteral("-")); }

AccentCard billCard(const QJsonObject& bill)
{
    AccentCard c;
    const QJsonValue status = bill.value(QStringLiteral("status"));
    c.accent = billAccent(textOf(status));
    // Decides both the tile colour and the colour of the Outstanding figure, so the two agree. The
    // accent and badge come from the status instead and can differ from them.
    const bool owing = amountOf(bill.value(QStringLiteral("outstanding_balance"))).isPositive();
    c.icon = QStringLiteral("receipt");
    c.tile = owing ? Material::orange : Material::green;
    c.title = isAbsent(bill.value(QStringLiteral("bill_code"))) ? QStringLiteral("N/A") : textOf(bill.value(QStringLiteral("bill_code")));
    c.subtitle = billTypeText(bill, QStringLiteral("Bill"));
    // An absent status is handed on as "-", which keeps badgeLabel from its "N/A"; a status that
    // is present but empty still gives "N/A".
    const std::optional<QString> shown = isAbsent(status) ? std::optional<QString>(QStringLiteral("-")) : std::optional<QString>(textOf(status));
    c.badge = badgeLabel(shown);
    c.badgeColour = badgeColor(textOf(status));
    const auto part = [&](const char* key) {
        return isAbsent(bill.value(QLatin1String(key))) ? QStringLiteral("N/A") : textOf(bill.value(QLatin1String(key)));
    };
    c.rows = {{QStringLiteral("Property"), part("property_name") + QStringLiteral(" / Unit ") + part("unit_label")},
              {QStringLiteral("Due Date"), formatDateStr(bill.value(QStringLiteral("due_date")))}};
    c.panel = {{QStringLiteral("Amount"), wholeShillings(bill.value(QStringLiteral("amount")))},
               {QStringLiteral("Outstanding"), wholeShillings(bill.value(QStringLiteral("outstanding_balance"))),
                owing ? Material::red : Material::green}};
    return c;
}

AccentCard paymentCard(const QJsonObject& payment)
{
    AccentCard c;
    c.icon = QStringLiteral("credit-card");
    c.tile = Material::green;
    c.title = tenantPresentText(payment.value(QStringLiteral("reference_number"))).value_or(QStringLiteral("N/A"));
    c.subtitle = wholeShillings(payment.value(QStringLiteral("amount")));
    c.subtitleColour = Material::green600;
    // The download icon is offered when the payment has an id, since a receipt is fetched by
    // payment id.
    if (!isAbsent(payment.value(QStringLiteral("id"))))
        c.trailingIcon = QStringLiteral("download");
    c.rows = {{QStringLiteral("Property"), dashOr(payment.value(QStringLiteral("property_name"))) + QStringLiteral(" / Unit ") +
                                               dashOr(payment.value(QStringLiteral("unit_label")))},
              {QStringLiteral("Payment Code"), tenantPresentText(payment.value(QStringLiteral("payment_code"))).value_or(QStringLiteral("N/A"))}};
    const QJsonValue paid = payment.value(QStringLiteral("paid_on"));
    const auto method = tenantPresentText(payment.value(QStringLiteral("payment_method")));
    // An absent date reads "N/A" here, so it is tested before formatDateStr, which would give a
    // dash.
    c.panel = {{QStringLiteral("Date"), isAbsent(paid) ? QStringLiteral("N/A") : formatDateStr(paid)},
               {QStringLiteral("Method"), method ? valueInWords(*method) : QStringLiteral("N/A")}};
    return c;
}

AccentCard entryCard(const QJsonObject& entry)
{
    AccentCard c;
    const EntryKind kind = entryKind(entry);
    c.accent = entryAccent(kind);
    switch (kind) {
    case EntryKind::Payment:
        c.icon = QStringLiteral("arrow-down-circle");
        c.tile = Material::green;
        // QColor built from a plain RGB number ignores the alpha byte, so these end colours are
        // opaque although their top byte is zero.
        c.tileEnd = QColor(0x009688); // teal
        break;
    case EntryKind::Adjustment:
        c.icon = QStringLiteral("adjustments");
        c.tile = Material::blue;
        c.tileEnd = QColor(0x3F51B5); // indigo
        break;
    case EntryKind::Charge:
        c.icon = QStringLiteral("file-text");
        c.tile = Material::orange;
        c.tileEnd = QColor(0xFF5722); // deep orange
        break;
    }
    c.title = entryTypeText(entry);
    c.subtitle = formatDateTimeStr(entry.value(QStringLiteral("created_at")));
    // displayAmount settles the sign first and the formatter then writes it, so a charge stored as
    // 1500 is shown with "- " in front.
    c.trailing = formatSignedCurrency(displayAmount(entry));
    c.trailingColour = entryAmountColor(kind);
    c.trailingIcon = QStringLiteral("info-circle");
    c.rows = {{QStringLiteral("Reference"), referenceText(entry, true)}};
    const QString details = textOf(entry.value(QStringLiteral("description")));
    // A description of nothing but spaces adds no row, so the card may have one row or two.
    if (!details.trimmed().isEmpty())
        c.rows.append({QStringLiteral("Details"), details});
    c.panel = {{QStringLiteral("Balance After"), formatSignedCurrency(amountOf(entry.value(QStringLiteral("balance_after"))))}};
    return c;
}

// The row is returned without a parent, so the caller must place it in a layout or own it. The
// theme is read once, when the row is built.
QWidget* sectionHeader(const QString& title, const QString& icon)
{
    const AppTheme theme = ThemeController::current();
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("sectionHeader"));
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    l->addWidget(UiKit::iconLabel(icon, icon, theme.primary, 20));
    // The stretch of 1 gives the title the spare width, keeping the icon at the left edge.
    l->addWidget(PlainLabel::make(title, 16, 700, theme.textPrimary, QStringLiteral("sectionTitle")), 1);
    return row;
}

QWidget* emptyState(const QString& message, const QString& icon)
{
    // UiKit::card hands back its inner layout through this pointer; the icon and text go into that
    // layout, not onto the card directly.
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 24);
    card->setObjectName(QStringLiteral("tabEmptyState"));
    col->addWidget(UiKit::iconLabel(icon, icon, Material::grey400, 48), 0, Qt::AlignHCenter);
    auto* text = PlainLabel::make(message, 14, 500, Material::grey600, QStringLiteral("emptyText"));
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    return card;
}

QWidget* statusBadge(const std::optional<QString>& status)
{
    // An absent status becomes an empty string, which badgeColor answers with grey, matching the
    // "N/A" label.
    const QColor c = badgeColor(status.value_or(QString()));
    auto* label = PlainLabel::make(badgeLabel(status), 11, 600, c, QStringLiteral("statusBadge"));
    QColor fill = c, border = c;
    fill.setAlphaF(0.1);
    border.setAlphaF(0.3);
    // HexArgb is needed to carry the alpha into the style sheet. Plain name() drops it, and the
    // fill would then be solid in the same colour as the text.
    label->setStyleSheet(QStringLiteral("QLabel{background:%1;border:1px solid %2;border-radius:10px;padding:2px 8px;}")
                             .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    // Maximum stops the badge from growing past its text when a layout has width to spare.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

} // namespace TenantDetailsText
