/*
 * Builds the read-only details layer for one JSON row, in three variants that share a single
 * shell. The constructor lays out the header band, creates the body column and only then hands the
 * row to the builder for its kind, because the builders and their helpers append straight to that
 * column. Chip groups and bordered cards are the two building blocks, and a counter on the dialog
 * keeps dividers between the chip groups. Texts, amounts and dates go through the shared billing
 * text helpers, so the layout code rarely has to test for absent values. Both close buttons end in
 * the same step, which finishes the modal host and lets the awaiting caller continue.
 */
#include "tenant_portal/screens/tenant_billing_dialogs.h"

#include "foundation/formatting/string_format.h"
#include "tenant_portal/models/tenant_portal_text.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using namespace TenantBillingText;

// Entry breaks out to the return below the switch, so there is a result on every path while the
// switch still has no default; a compiler can then warn when a new kind is not handled.
QString detailsTitle(TenantBillingDetailsDialog::Kind kind)
{
    switch (kind) {
    case TenantBillingDetailsDialog::Kind::Payment: return QStringLiteral("Payment Details");
    case TenantBillingDetailsDialog::Kind::Lease: return QStringLiteral("Lease Details");
    case TenantBillingDetailsDialog::Kind::Entry: break;
    }
    return QStringLiteral("Transaction Details");
}

// Name handed to the dialog surface, different for each kind so that the three variants can be
// told apart by it.
QString detailsName(TenantBillingDetailsDialog::Kind kind)
{
    switch (kind) {
    case TenantBillingDetailsDialog::Kind::Payment: return QStringLiteral("paymentDetailsDialog");
    case TenantBillingDetailsDialog::Kind::Lease: return QStringLiteral("leaseDetailsDialog");
    case TenantBillingDetailsDialog::Kind::Entry: break;
    }
    return QStringLiteral("transactionDetailsDialog");
}

QString detailsIcon(TenantBillingDetailsDialog::Kind kind)
{
    switch (kind) {
    case TenantBillingDetailsDialog::Kind::Payment: return QStringLiteral("credit-card");
    case TenantBillingDetailsDialog::Kind::Lease: return QStringLiteral("file-text");
    case TenantBillingDetailsDialog::Kind::Entry: break;
    }
    return QStringLiteral("list-details");
}

// A missing or null value shows `fallback`, any other its text.
QString detailsText(const QJsonObject& row, const char* key, const QString& fallback)
{
    return textOr(row, QLatin1String(key), fallback);
}

// Takes no fallback text, unlike detailsText(): what an absent key shows is settled by amountOf()
// and money().
QString detailsMoney(const QJsonObject& row, const char* key) { return money(amountOf(row.value(QLatin1String(key)))); }

// QJsonObject::value() gives Undefined for an absent key and Null for an explicit null, and both
// count as not present. An empty string or a 0 does count, so a payment_due_day of 0 would still
// get its chip.
bool detailsPresent(const QJsonObject& row, const char* key)
{
    const QJsonValue v = row.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

} // namespace

// `context` is used only to measure the screen and window here; it is not passed on as the Qt
// parent, so the dialog starts out without an owner.
TenantBillingDetailsDialog::TenantBillingDetailsDialog(Kind kind, const QJsonObject& row, QWidget* context)
{
    const AppTheme theme = ThemeController::current();
    UiKit::dialogSurface(this, detailsName(kind), detailsTitle(kind), 16);
    // Leaves 32 pixels free on a narrow screen and stops at 680: a width of 400 gives 368, a width
    // of 1000 gives 680. The explicit <double> makes both arguments of std::min one type.
    setFixedWidth(int(std::min<double>(680, Responsive::screenWidth(context) - 32)));
    auto* col = new QVBoxLayout(this);
    // No margin at the top or sides, so that the tinted band reaches the dialog's edges; the body
    // and the foot bring their own side margins.
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(0);

    auto* band = new QWidget();
    band->setObjectName(QStringLiteral("detailsHeader"));
    // Has Qt paint the style sheet background on this widget. The rule below selects by object
    // name, which keeps the tint off the labels and the button inside the band.
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet(QStringLiteral("#detailsHeader{background:%1;border-top-left-radius:16px;border-top-right-radius:16px;}")
                            .arg(UiKit::css(Material::withOpacity(theme.primary, 0.08))));
    auto* header = new QHBoxLayout(band);
    header->setContentsMargins(20, 14, 12, 14);
    header->addWidget(UiKit::iconLabel(detailsIcon(kind), QStringLiteral("info-circle"), theme.primary, 24));
    // The stretch of 1 gives the title all the spare width and so pushes the close button to the
    // right end.
    header->addWidget(PlainLabel::make(detailsTitle(kind), 18, 700, theme.textPrimary, QStringLiteral("detailsTitle")), 1);
    QToolButton* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary);
    close->setObjectName(QStringLiteral("detailsCloseButton"));
    connect(close, &QToolButton::clicked, this, &TenantBillingDetailsDialog::finish);
    header->addWidget(close);
    col->addWidget(band);

    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("detailsBody"));
    // Must be set before the switch below: the builders, chipGroup() and sectionCard() all add to
    // _body, and the member has no initial value.
    _body = new QVBoxLayout(body);
    _body->setContentsMargins(20, 16, 20, 8);
    _body->setSpacing(12);
    switch (kind) {
    case Kind::Payment: buildPayment(row); break;
    case Kind::Lease: buildLease(row); break;
    case Kind::Entry: buildEntry(row); break;
    }
    // Takes up spare height, so the groups stay together at the top when the content is shorter
    // than the body.
    _body->addStretch();
    col->addWidget(UiKit::transparentScroll(body), 1);
    // Only an entry gets this second Close button. It is added to the outer column, below the
    // scroll area, so it stays in view while the body scrolls.
    if (kind == Kind::Entry) {
        auto* done = new QPushButton(QStringLiteral("Close"));
        done->setObjectName(QStringLiteral("transactionCloseButton"));
        UiKit::styleFilledButton(done, theme.primary);
        done->setMinimumHeight(40);
        connect(done, &QPushButton::clicked, this, &TenantBillingDetailsDialog::finish);
        auto* foot = new QHBoxLayout();
        foot->setContentsMargins(20, 8, 20, 0);
        foot->addStretch();
        foot->addWidget(done);
        col->addLayout(foot);
    }
    // As tall as its content, never taller than the window (the body scrolls).
    const double windowHeight = Responsive::windowHeight(context).value_or(900);
    // A window 700 high allows 652. When no window height is known, the 900 above gives 852. The
    // floor of 240 takes over for windows lower than 288.
    setMaximumHeight(int(std::max(240.0, windowHeight - 48)));
    // Comes after the builder has run, because the size is taken from the filled layout.
    body->adjustSize();
}

// The row is read completely while the constructor runs and the dialog keeps no copy of it, so an
// open dialog goes on showing the values it was opened with. The outcome of showDialog() is
// dropped; callers learn only that the dialog has closed.
QCoro::Task<void> TenantBillingDetailsDialog::show(Kind kind, QJsonObject row, QWidget* context)
{
    auto* dialog = new TenantBillingDetailsDialog(kind, row, context);
    co_await DialogUtils::showDialog(dialog, {}, context);
}

// The dialog does not hide or delete itself: it looks up the host that holds it and finishes that,
// which ends the wait in show(). Without a host the click does nothing. The Accepted result
// carries no meaning here, as show() ignores it.
void TenantBillingDetailsDialog::finish()
{
    if (ModalHost* host = ModalHost::hostOf(this))
        host->finish(ModalHost::Accepted);
}

// Static and without a parent, so it can be used outside this dialog; the caller has to put the
// chip into a layout, which then takes care of the parent.
QWidget* TenantBillingDetailsDialog::metricChip(const QString& label, const QString& value)
{
    const AppTheme theme = ThemeController::current();
    auto* chip = new QWidget();
    chip->setObjectName(QStringLiteral("chip_") + label);
    // Joins the two labels into one phrase for assistive tools, such as "Unit: 4B".
    chip->setAccessibleName(label + QStringLiteral(": ") + value);
    chip->setAttribute(Qt::WA_StyledBackground);
    // The style rule selects on this property because object names differ per chip and may hold
    // spaces, as in "chip_Due Day". It is set before the style sheet, since Qt does not restyle a
    // widget by itself when a property changes later.
    chip->setProperty("metricChip", true);
    chip->setStyleSheet(QStringLiteral("QWidget[metricChip=\"true\"]{background:%1;border:1px solid %2;border-radius:10px;}")
                            .arg(UiKit::css(Material::withOpacity(theme.primary, 0.06)), UiKit::css(theme.divider)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 6, 10, 6);
    // No spacing, because the label text already ends in ": ".
    row->setSpacing(0);
    row->addWidget(PlainLabel::make(label + QStringLiteral(": "), 13, 700, theme.textPrimary, QStringLiteral("chipLabel")));
    row->addWidget(PlainLabel::make(value, 13, 400, theme.textPrimary, QStringLiteral("chipValue")));
    return chip;
}

void TenantBillingDetailsDialog::chipGroup(const QString& heading, const QList<QPair<QString, QString>>& chips,
                                           const QString& objectName)
{
    // The post-increment tests the count before this group: 0 on the first call, so no divider,
    // and 1 or more after that. Cards from sectionCard() do not count and get no divider.
    if (_groups++ > 0)
        _body->addWidget(UiKit::divider());
    auto* group = new QWidget();
    group->setObjectName(objectName);
    auto* col = new QVBoxLayout(group);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    // The opening summaries of a payment and an entry pass an empty heading; skipping the widget
    // avoids a blank line above their chips.
    if (!heading.isEmpty())
        col->addWidget(UiKit::sectionHeading(heading));
    auto* flow = new QWidget();
    auto* layout = new FlowLayout(flow, 8, 8);
    for (const auto& [label, value] : chips)
        layout->addWidget(metricChip(label, value));
    col->addWidget(flow);
    _body->addWidget(group);
}

// The card is already in the body when this returns, so cards appear in the order of the calls.
// The caller fills the returned column and need not add it anywhere.
QVBoxLayout* TenantBillingDetailsDialog::sectionCard(const QString& title, const QString& objectName)
{
    const AppTheme theme = ThemeController::current();
    auto* card = new QWidget();
    card->setObjectName(objectName);
    card->setAttribute(Qt::WA_StyledBackground);
    // The object name doubles as the style selector, so it has to be a plain identifier without
    // spaces. Selecting by name also keeps the border off the widgets inside the card.
    card->setStyleSheet(QStringLiteral("#%1{border:1px solid %2;border-radius:12px;}").arg(objectName, UiKit::css(theme.divider)));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    col->addWidget(UiKit::detailSection(title, theme.primary));
    _body->addWidget(card);
    return col;
}

void TenantBillingDetailsDialog::buildPayment(const QJsonObject& row)
{
    chipGroup({},
              {{QStringLiteral("Amount"), detailsMoney(row, "amount")},
               {QStringLiteral("Paid On"), formatDate(row.value(QStringLiteral("paid_on")))},
               {QStringLiteral("Method"), capitalize(row.value(QStringLiteral("payment_method")))},
               {QStringLiteral("Reference"), paymentReference(row)}},
              QStringLiteral("paymentSummary"));
    // Left out as a whole for a payment without a bill code; the location group then follows the
    // summary, still with one divider between them.
    if (hasBillCode(row))
        chipGroup(QStringLiteral("Linked Bill"),
                  {{QStringLiteral("Bill Code"), detailsText(row, "bill_code", QStringLiteral("-"))},
                   {QStringLiteral("Bill Type"), capitalize(row.value(QStringLiteral("bill_type")))}},
                  QStringLiteral("linkedBill"));
    chipGroup(QStringLiteral("Location Details"),
              {{QStringLiteral("Property"), detailsText(row, "property_name", QStringLiteral("-"))},
               {QStringLiteral("Unit"), detailsText(row, "unit_label", QStringLiteral("-"))}},
              QStringLiteral("locationDetails"));
    // Notes are running text and do not go through chipGroup(), so their divider and heading are
    // added by hand.
    _body->addWidget(UiKit::divider());
    _body->addWidget(UiKit::sectionHeading(QStringLiteral("Notes")));
    auto* notes = PlainLabel::make(detailsText(row, "notes", QStringLiteral("No additional notes provided.")),
                                   QStringLiteral("paymentNotes"));
    notes->setWordWrap(true);
    _body->addWidget(notes);
}

void TenantBillingDetailsDialog::buildLease(const QJsonObject& row)
{
    const QString na = QStringLiteral("N/A");
    // capitalize() takes no fallback, so unit_type is tested first to show "N/A" like its
    // neighbours.
    chipGroup(QStringLiteral("Property Information"),
              {{QStringLiteral("Property"), detailsText(row, "property_name", na)},
               {QStringLiteral("Unit"), detailsText(row, "unit_label", na)},
               {QStringLiteral("Type"),
                detailsPresent(row, "unit_type") ? capitalize(row.value(QStringLiteral("unit_type"))) : na}},
              QStringLiteral("propertyInformation"));
    // Held in a list because the due day is optional. A missing status becomes "unknown" and then
    // passes through valueInWords() just as a real one does.
    QList<QPair<QString, QString>> lease{
        {QStringLiteral("Lease Code"), detailsText(row, "lease_code", QStringLiteral("-"))},
        {QStringLiteral("Status"), valueInWords(detailsText(row, "lease_status", QStringLiteral("unknown")))},
        {QStringLiteral("Rent"), detailsMoney(row, "rent_amount")},
        {QStringLiteral("Deposit"), detailsMoney(row, "deposit_amount")},
        {QStringLiteral("Frequency"), capitalize(row.value(QStringLiteral("billing_frequency")))}};
    // The empty fallback is never shown, as presence has just been tested; a due day of "5" reads
    // "Day 5".
    if (detailsPresent(row, "payment_due_day"))
        lease.append({QStringLiteral("Due Day"), QStringLiteral("Day ") + detailsText(row, "payment_due_day", QString())});
    chipGroup(QStringLiteral("Lease & Financials"), lease, QStringLiteral("leaseFinancials"));
    // Built step by step so that Terminated, when the row has it, lands between End Date and
    // Created.
    QList<QPair<QString, QString>> dates{
        {QStringLiteral("Start Date"), formatDate(row.value(QStringLiteral("lease_start_date")))},
        {QStringLiteral("End Date"), formatDate(row.value(QStringLiteral("lease_end_date")))}};
    if (detailsPresent(row, "terminated_at"))
        dates.append({QStringLiteral("Terminated"), formatDateTime(row.value(QStringLiteral("terminated_at")))});
    dates.append({QStringLiteral("Created"), formatDateTime(row.value(QStringLiteral("created_at")))});
    chipGroup(QStringLiteral("Dates & Timestamps"), dates, QStringLiteral("leaseDates"));
}

void TenantBillingDetailsDialog::buildEntry(const QJsonObject& row)
{
    // Parsed once and then read like a second row: the primary bill id, the allocated amount, the
    // unapplied credit and the allocation lines come from here, not from the row itself.
    const QJsonObject metadata = parseEntryMetadata(row.value(QStringLiteral("metadata")));
    chipGroup({},
              {{QStringLiteral("Date"), formatDateTime(row.value(QStringLiteral("created_at")))},
               {QStringLiteral("Entry Type"), capitalize(row.value(QStringLiteral("entry_type")))},
               {QStringLiteral("Amount"), signedMoney(amountOf(row.value(QStringLiteral("amount"))))},
               {QStringLiteral("Balance After"), signedMoney(amountOf(row.value(QStringLiteral("balance_after"))))}},
              QStringLiteral("entrySummary"));
    QVBoxLayout* reference = sectionCard(QStringLiteral("Reference"), QStringLiteral("entryReference"));
    reference->addWidget(UiKit::detailRow(QStringLiteral("Reference Type"), detailsText(row, "reference_type", QStringLiteral("-")),
                                          QStringLiteral("referenceTypeRow")));
    reference->addWidget(UiKit::detailRow(QStringLiteral("Reference ID"), detailsText(row, "reference_id", QStringLiteral("-")),
                                          QStringLiteral("referenceIdRow")));
    reference->addWidget(UiKit::detailRow(QStringLiteral("Primary Bill ID"),
                                          detailsText(metadata, "primary_bill_id", QStringLiteral("-")),
                                          QStringLiteral("primaryBillIdRow")));
    QVBoxLayout* description = sectionCard(QStringLiteral("Description"), QStringLiteral("entryDescription"));
    auto* text = PlainLabel::make(detailsText(row, "description", QStringLiteral("-")), QStringLiteral("entryDescriptionText"));
    text->setWordWrap(true);
    // Lets the user select and copy the description although nothing in the dialog can be edited.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    description->addWidget(text);
    QVBoxLayout* allocation = sectionCard(QStringLiteral("Allocation Summary"), QStringLiteral("entryAllocation"));
    allocation->addWidget(UiKit::detailRow(QStringLiteral("Allocated Amount"), detailsMoney(metadata, "allocated_amount"),
                                           QStringLiteral("allocatedAmountRow")));
    allocation->addWidget(UiKit::detailRow(QStringLiteral("Unapplied Credit"), detailsMoney(metadata, "unapplied_credit"),
                                           QStringLiteral("unappliedCreditRow")));
    const QStringList lines = allocationLines(metadata);
    const AppTheme theme = ThemeController::current();
    // Without allocations one grey line stands in for the list, and the early return skips the
    // heading. That line has the same object name as the real ones, so finding an "allocationLine"
    // does not prove that there was an allocation.
    if (lines.isEmpty()) {
        allocation->addWidget(PlainLabel::make(QStringLiteral("No auto-deducted bill allocations."), 13, 400, Material::grey600,
                                               QStringLiteral("allocationLine")));
        return;
    }
    allocation->addWidget(PlainLabel::make(QStringLiteral("Auto-deducted Bills"), 13, 700, theme.textPrimary,
                                           QStringLiteral("allocationHeading")));
    for (const QString& line : lines)
        allocation->addWidget(PlainLabel::make(QStringLiteral("\u2022 ") + line, 13, 400, theme.textPrimary,
                                               QStringLiteral("allocationLine")));
}
