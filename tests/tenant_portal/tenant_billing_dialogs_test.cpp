/*
 * Builds details dialogs from JSON rows, with no server or controller, and reads back what they
 * show. Each test walks a table of rows, builds a new dialog per row for a payment, a lease or an
 * account entry, and finds its widgets by object name, so those names are part of what is tested.
 * Small helpers collect the chips, the label texts and the presence of a widget.
 */
#include "support/test_app.h"
#include "tenant_portal/screens/tenant_billing_dialogs.h"
#include "ui/widgets/plain_label.h"

#include <QJsonDocument>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Kind = TenantBillingDetailsDialog::Kind;

// Text that is not a JSON object gives an empty row and no failure, so a typo in a case would look
// like a row with nothing in it.
QJsonObject tbdRow(const char* json) { return QJsonDocument::fromJson(json).object(); }

// "Label: value" of every chip, in order.
QStringList tbdChips(QWidget* dialog)
{
    QStringList out;
    // Searches the whole widget tree; the chip's text is taken from its accessible name, which
    // holds label and value together.
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (w->objectName().startsWith("chip_"))
            out << w->accessibleName();
    return out;
}

QStringList tbdTexts(QWidget* dialog, const QString& name)
{
    QStringList out;
    for (QLabel* l : dialog->findChildren<QLabel*>(name))
        out << l->text();
    return out;
}

// Looks for existence, not visibility: a widget that is built but hidden counts as present.
bool tbdHas(QWidget* dialog, const QString& name) { return dialog->findChild<QWidget*>(name) != nullptr; }

TEST(TenantBillingDetailsDialog, EachRowShowsItsGroupsChipsAndFallbacks)
{
    const struct {
        const char* name;
        Kind kind;
        const char* row;
        // Compared as a complete list, so an extra, missing or moved chip fails. The amount
        // "1500.6" must read KSh 1,500.60, and a lease without due day or termination drops those
        // chips, where other gaps show a dash or a default.
        QStringList chips;
        QStringList present;
        // A bill code of "-" counts as no bill: the payment then loses its linked bill group and
        // both bill chips.
        QStringList absent;
    } cases[] = {
        {"payment with a linked bill", Kind::Payment,
         R"({"amount":"1500.6","paid_on":"2025-03-01T10:15:00Z","payment_method":"bank_transfer","payment_code":"PAY-7",
             "bill_code":"BIL-3","property_name":"Westlands Court","unit_label":"C7","notes":"Paid at <b>branch</b>"})",
         {"Amount: KSh 1,500.60", "Paid On: 01/03/2025", "Method: Bank Transfer", "Reference: PAY-7", "Bill Code: BIL-3",
          "Bill Type: -", "Property: Westlands Court", "Unit: C7"},
         {"linkedBill"},
         {}},
        {"payment without a bill", Kind::Payment, R"({"bill_code":"-"})",
         {"Amount: KSh 0.00", "Paid On: -", "Method: -", "Reference: -", "Property: -", "Unit: -"},
         {"locationDetails"},
         {"linkedBill"}},
        {"lease with every date", Kind::Lease,
         R"({"property_name":"Kilimani Heights","unit_label":"A4","unit_type":"two_bed_room","lease_code":"LSE-1",
             "lease_status":"terminated","rent_amount":62000,"deposit_amount":"124000","billing_frequency":"monthly",
             "payment_due_day":5,"lease_start_date":"2024-01-01","lease_end_date":"2024-12-31",
             "terminated_at":"2024-12-31T09:30:00Z","created_at":"2023-12-20T08:00:00Z"})",
         {"Property: Kilimani Heights", "Unit: A4", "Type: Two Bed Room", "Lease Code: LSE-1", "Status: Terminated",
          "Rent: KSh 62,000.00", "Deposit: KSh 124,000.00", "Frequency: Monthly", "Due Day: Day 5", "Start Date: 01/01/2024",
          "End Date: 31/12/2024", "Terminated: 31/12/2024 09:30", "Created: 20/12/2023 08:00"},
         {},
         {}},
        {"lease with nothing", Kind::Lease, R"({})",
         {"Property: N/A", "Unit: N/A", "Type: N/A", "Lease Code: -", "Status: Unknown", "Rent: KSh 0.00", "Deposit: KSh 0.00",
          "Frequency: -", "Start Date: -", "End Date: -", "Created: -"},
         {},
         {"chip_Due Day", "chip_Terminated"}},
        {"entry", Kind::Entry,
         R"({"created_at":"2025-03-01T10:15:00Z","entry_type":"payment","amount":-2500,"balance_after":0,
             "reference_type":"payment","reference_id":41,"description":"M-Pesa <i>payment</i>"})",
         {"Date: 01/03/2025 10:15", "Entry Type: Payment", "Amount: -KSh 2,500.00", "Balance After: KSh 0.00"},
         {"entryReference", "entryDescription", "entryAllocation", "transactionCloseButton"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = std::make_unique<TenantBillingDetailsDialog>(c.kind, tbdRow(c.row));
        EXPECT_EQ(tbdChips(dialog.get()), c.chips);
        for (const QString& name : c.present)
            EXPECT_TRUE(tbdHas(dialog.get(), name)) << name.toStdString();
        for (const QString& name : c.absent)
            EXPECT_FALSE(tbdHas(dialog.get(), name)) << name.toStdString();
        // Qt's default maximum width is far larger, so this fails if the dialog sets no limit of
        // its own.
        EXPECT_LE(dialog->maximumWidth(), 680);
        EXPECT_TRUE(tbdHas(dialog.get(), "detailsCloseButton"));
    }
    auto payment = std::make_unique<TenantBillingDetailsDialog>(Kind::Payment, tbdRow(R"({})"));
    EXPECT_EQ(tbdTexts(payment.get(), "paymentNotes"), QStringList({"No additional notes provided."}));
    auto plain = std::make_unique<TenantBillingDetailsDialog>(
        Kind::Payment, tbdRow(R"({"notes":"Paid at <b>branch</b>"})"));
    ASSERT_NE(plain->findChild<PlainLabel*>("paymentNotes"), nullptr);
    // With the plain text format the tags are shown as typed; QLabel's default of detecting rich
    // text would turn them into bold.
    EXPECT_EQ(plain->findChild<PlainLabel*>("paymentNotes")->textFormat(), Qt::PlainText);
}

TEST(TenantBillingDetailsDialog, EntryMetadataReadsAsAMapAsJsonTextOrNotAtAll)
{
    const struct {
        const char* name;
        const char* row;
        QString primaryBill;
        // Read from its own field and not summed from the allocations: the second case lists KSh
        // 450.00 but still expects KSh 0.00 here.
        QString allocated;
        QString unapplied;
        // Entries that are not objects, such as "junk", are passed over, while one without a bill
        // id keeps its amount and shows a dash.
        QStringList lines;
    } cases[] = {
        {"an object", R"({"metadata":{"primary_bill_id":12,"allocated_amount":"3000","unapplied_credit":500.4,
            "allocations":[{"bill_id":12,"amount":2000},"junk",{"amount":1000}]}})",
         "12", "KSh 3,000.00", "KSh 500.40", {"\u2022 Bill #12: KSh 2,000.00", "\u2022 Bill #-: KSh 1,000.00"}},
        {"its JSON text", R"({"metadata":"{\"primary_bill_id\":\"B-9\",\"allocations\":[{\"bill_id\":9,\"amount\":450}]}"})",
         "B-9", "KSh 0.00", "KSh 0.00", {"\u2022 Bill #9: KSh 450.00"}},
        {"invalid text", R"({"metadata":"{adjusted by hand"})", "-", "KSh 0.00", "KSh 0.00", {"No auto-deducted bill allocations."}},
        {"a list", R"({"metadata":[1,2]})", "-", "KSh 0.00", "KSh 0.00", {"No auto-deducted bill allocations."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = std::make_unique<TenantBillingDetailsDialog>(Kind::Entry, tbdRow(c.row));
        auto value = [&](const char* row) {
            QWidget* r = dialog->findChild<QWidget*>(row);
            QLabel* v = r ? r->findChild<QLabel*>("rowValue") : nullptr;
            // The marker text keeps a missing row or label apart from a row whose value is a dash.
            return v ? v->text() : QStringLiteral("<none>");
        };
        EXPECT_EQ(value("primaryBillIdRow"), c.primaryBill);
        EXPECT_EQ(value("allocatedAmountRow"), c.allocated);
        EXPECT_EQ(value("unappliedCreditRow"), c.unapplied);
        EXPECT_EQ(tbdTexts(dialog.get(), "allocationLine"), c.lines);
        // The heading is expected just when the first line is a bullet, since the fallback
        // sentence stands alone. Each case needs at least one line for first() to be valid.
        EXPECT_EQ(tbdHas(dialog.get(), "allocationHeading"), c.lines.first().startsWith("\u2022"));
    }
}

} // namespace
