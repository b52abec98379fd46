/*
 * Drives the edit-bill form, the bill details page and the record-payment form as real widgets
 * against a fixture HTTP server, then checks both what is shown and which requests went out.
 * BftFixture ties a case together: the server holds canned replies, the registry hands the
 * services and the billing controller to the screens, and the recording bridge keeps the dialogs
 * and answers the confirm questions. A reply has to be registered before the step that asks for
 * it. The forms run as detached tasks, so a case moves on by spinning the event loop until a
 * condition holds; fixed waits serve mainly to show that something did not happen. Counts of
 * recorded requests include the read that loadBill makes.
 */
#include "banking/api/agent_banking_api_service.h"
#include "lookups/api/lookups_api_service.h"
#include "ui/forms/bank_account_pickers.h"
#include "support/money_limit_cases.h"
#include "billing/controllers/billing_controller.h"
#include "billing/screens/bill_details_screen.h"
#include "ui/list/detail_page_scaffold.h"
#include "billing/screens/edit_bill_screen.h"
#include "billing/screens/record_payment_screen.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_dialog.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds the JSON of a bill with 1000 charged and 400 paid, so 600 is outstanding unless extra
// says otherwise; the payment cases use that figure as their limit. A key in extra replaces the
// default of the same name. Passing QJsonValue() leaves the key in place with a null value, which
// is how the cases model a field the server has no value for.
QJsonObject bftBill(int id, const QJsonObject& extra = {})
{
    QJsonObject o{{"id", id}, {"bill_code", QString("BILL-%1").arg(id)}, {"bill_type", "rent"}, {"status", "issued"},
                  {"amount", 1000}, {"paid_amount", 400}, {"tenant_name", "Grace Achieng"},
                  {"due_date", "2026-03-05"}, {"description", "March rent"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Wraps data in the success envelope with status 200. A delayMs above 0 holds the reply back,
// which gives a case time to look at a form while its request is still open.
FixtureResponse bftOk(const QJsonValue& data, int delayMs = 0)
{
    FixtureResponse r = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", data}});
    r.delayMs = delayMs;
    return r;
}

const QByteArray kBftEmptyPage = R"({"success":true,"data":{"data":[],"pagination":{"page":1,"limit":5,"total":0,"totalPages":1}}})";

// Members are destroyed in reverse order, so the server, declared first, outlives the window and
// the router. The destructor body runs before that and takes down the parts whose order matters by
// hand.
struct BftFixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    // Held by pointer so that the destructor can delete the window, with the forms and pages under
    // it, before the registry is emptied.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    RouterDelegate router{QStringLiteral("/agent/billing/bills/7")};
    // The width decides whether a form opens as a full page or as a box, so layout cases pass
    // their own; 1280 gives the wide layout.
    explicit BftFixture(int width = 1280)
    {
        // The services get the fixture server's base URL, so what the controller and the forms
        // request through them lands in the list that sent() reads.
        Registry::instance().put(new AgentBillingApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new AgentBankingApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<BillingController>();
        // What a change fetches again afterwards.
        server.on("GET", "/api/agent/billing/bills", FixtureResponse::json(200, kBftEmptyPage));
        server.on("GET", "/api/agent/billing/payments", FixtureResponse::json(200, kBftEmptyPage));
        server.on("GET", "/api/agent/billing/overview", bftOk(QJsonObject{}));
        window->resize(width, 900);
        // A layout built with a parent widget installs itself there, so cases can later add a page
        // through window->layout().
        new QVBoxLayout(window.get());
        // The window must be shown because isVisible() on a child is true only when its ancestors
        // are visible too.
        window->show();
        // The root window and the root router are set process-wide but point into this fixture, so
        // the destructor has to clear both before the objects go.
        DialogUtils::setRootWindow(window.get());
        RouterDelegate::setRoot(&router);
    }
    // The global pointers are cleared first so that nothing reaches a dying window or router
    // through them. The window goes next, while the controller its screens use is still
    // registered, and the registry is emptied last.
    ~BftFixture()
    {
        RouterDelegate::setRoot(nullptr);
        DialogUtils::setRootWindow(nullptr);
        window.reset();
        // Cases of one test run one after another in this process.
        Registry::instance().reset();
    }
    // Looks the controller up on each call instead of keeping a pointer; the reference is good
    // until the registry is reset.
    BillingController& c() { return Registry::instance().find<BillingController>(); }
    // After a recorded payment: the form has gone and every follow-up read has
    // ended, so nothing is left running when the fixture goes.
    bool recordingSettled(const QString& billId)
    {
        // Idle flags alone would not do, since they are also false before the follow-up reads
        // begin. The overview request must therefore have been recorded, and the bill must have
        // been read at least twice: once by loadBill and once after the payment. A case that did
        // not call loadBill would need a different count.
        return spinUntil([&] {
            return find<FormDialog>("RecordPaymentScreen") == nullptr && !sent("GET", "/api/agent/billing/overview").isEmpty() &&
                   !c().isLoadingOverview() && !c().payments()->state()->isLoading() && !c().bills()->state()->isLoading() &&
                   sent("GET", "/api/agent/billing/bills/" + billId).size() >= 2 && !c().isLoadingBillDetails();
        });
    }
    // Returns a copy of the matching requests in the order the server lists them. The path has to
    // match exactly, so asking for the bill list does not count reads of a single bill.
    QList<RecordedRequest> sent(const QString& method, const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == path)
                out << r;
        return out;
    }
    // Searches all descendants of the window by type and object name and gives nullptr when there
    // is none. Cases use that null to tell that a form has not opened yet or has closed.
    template <class T>
    T* find(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    FormDialog* form(const char* name) const { return find<FormDialog>(name); }
    // Registers the bill under its own path, then runs the fetch to its end, so the controller
    // holds the bill before a form opens. The id must be a number in the JSON, as toInt() turns
    // other values into 0. This read is the first GET in later counts.
    void loadBill(const QJsonObject& bill)
    {
        const QString path = QStringLiteral("/api/agent/billing/bills/%1").arg(bill.value("id").toInt());
        server.on("GET", path, bftOk(bill));
        runTask(c().fetchBillDetails(QString::number(bill.value("id").toInt())));
    }
};

// Opens the edit form for the bill held and keeps its result.
std::shared_ptr<std::optional<bool>> bftOpenEdit(BftFixture& f, bool fullScreen = false)
{
    // Stays empty until the form closes with an answer, so has_value() means closed and the inner
    // bool tells saved from cancelled. It is shared because the detached task may finish after the
    // caller has returned.
    auto result = std::make_shared<std::optional<bool>>();
    // Everything is passed as a parameter and nothing is captured: a coroutine keeps copies of its
    // parameters in its frame, while captures would die with the temporary lambda at the end of
    // this statement. selectedBill() is dereferenced without a check, so loadBill has to run
    // first.
    fireAndForget([](QWidget* w, BillingController* c, Billing bill, bool full,
                     std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
        *out = co_await EditBillScreen::open(w, c, bill, full);
    }(f.window.get(), &f.c(), *f.c().selectedBill(), fullScreen, result), "test");
    return result;
}

// Passes only the id, so the form can be opened before its bill has been loaded; the cases about
// waiting for the bill rely on this.
void bftOpenRecord(BftFixture& f, const QString& billId)
{
    fireAndForget(RecordPaymentScreen::open(f.window.get(), &f.c(), billId, false), "test");
}

} // namespace

// Opens each stored bill and saves it without touching a field. The display may reshape a value,
// as "service_charge" reads "SERVICE CHARGE" and 1500 reads "1500.00", but the PUT must carry the
// stored spelling and number.
TEST(EditBillScreen, UntouchedSaveSendsTheStoredValues)
{
    struct Case {
        const char* name;
        QJsonObject extra;
        QString amountText, typeText, statusText;
        QJsonObject body; // empty: nothing may be sent
        QString refusal;  // the amount message or the "Validation" dialog text
    };
    // The rows cover what could get lost between display and save. A status stored as "ISSUED"
    // keeps its capitals, a null type and status fall back to rent and issued, and a description
    // of blanks becomes null. The last two rows are refused before sending: a null amount shows as
    // 0.00 and fails the check for more than 0, and a null due date is refused in a dialog.
    const QList<Case> cases{
        {"water overdue", {{"bill_type", "water"}, {"status", "overdue"}, {"amount", 1500}},
         "1500.00", "WATER", "OVERDUE",
         {{"amount", 1500}, {"bill_type", "water"}, {"status", "overdue"}, {"due_date", "2026-03-05"},
          {"description", "March rent"}}, {}},
        {"capital status", {{"status", "ISSUED"}, {"bill_type", "service_charge"}},
         "1000.00", "SERVICE CHARGE", "ISSUED",
         {{"amount", 1000}, {"bill_type", "service_charge"}, {"status", "ISSUED"}, {"due_date", "2026-03-05"},
          {"description", "March rent"}}, {}},
        {"no type or status", {{"bill_type", QJsonValue()}, {"status", QJsonValue()}, {"description", "   "}},
         "1000.00", "RENT", "ISSUED",
         {{"amount", 1000}, {"bill_type", "rent"}, {"status", "issued"}, {"due_date", "2026-03-05"},
          {"description", QJsonValue()}}, {}},
        {"no amount", {{"amount", QJsonValue()}}, "0.00", "RENT", "ISSUED", {}, "Enter a valid amount greater than 0"},
        {"no due date", {{"due_date", QJsonValue()}}, "1000.00", "RENT", "ISSUED", {}, "Please select a due date."},
    };
    for (const Case& k : cases) {
        // A fresh fixture for each row starts the request list and the recorded dialogs at zero,
        // which the exact counts below depend on.
        BftFixture f;
        f.loadBill(bftBill(7, k.extra));
        f.server.on("PUT", "/api/agent/billing/bills/7", bftOk(QJsonObject{}));
        auto result = bftOpenEdit(f);
        ASSERT_TRUE(spinUntil([&] { return f.form("EditBillScreen") != nullptr; })) << k.name;
        FormDialog* form = f.form("EditBillScreen");
        EXPECT_FALSE(form->isFullScreen());
        // In the 1280 wide window the form is a box, limited to 560 even though there is room for
        // more.
        EXPECT_LE(form->width(), 560);
        EXPECT_EQ(form->findChild<QLineEdit*>("editBillAmount")->text(), k.amountText) << k.name;
        EXPECT_EQ(form->findChild<QComboBox*>("editBillType")->currentText(), k.typeText) << k.name;
        EXPECT_EQ(form->findChild<QComboBox*>("editBillStatus")->currentText(), k.statusText) << k.name;
        form->submitButton()->click();
        if (k.body.isEmpty()) {
            // There is no event to wait for when nothing should be sent, so the loop runs for a
            // fixed time to let a stray PUT show up.
            spinFor(100);
            EXPECT_TRUE(f.sent("PUT", "/api/agent/billing/bills/7").isEmpty()) << k.name;
            // The two refusals appear in different places: a bad amount in the label by the field,
            // a missing date in an error dialog. value(0) gives an empty string when no dialog was
            // recorded, so a silent refusal fails the comparison instead of reading past the list.
            const QString shown = form->findChild<QLabel*>("editBillAmountError")->isVisible()
                                      ? form->findChild<QLabel*>("editBillAmountError")->text()
                                      : f.ui.messages("error").value(0);
            EXPECT_EQ(shown, k.refusal) << k.name;
            if (k.refusal.startsWith("Please select")) {
                EXPECT_EQ(f.ui.shown.last().title, "Validation");
            }
            // The result is still empty because a refused save leaves the form open and its task
            // waiting.
            EXPECT_FALSE(result->has_value());
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return result->has_value(); })) << k.name;
        EXPECT_TRUE(**result);
        const auto puts = f.sent("PUT", "/api/agent/billing/bills/7");
        ASSERT_EQ(puts.size(), 1);
        EXPECT_EQ(puts[0].jsonBody(), k.body) << k.name << " " << QJsonDocument(puts[0].jsonBody()).toJson().toStdString();
        // A blank description still travels, as null under its key, instead of the key being left
        // out.
        EXPECT_TRUE(puts[0].jsonBody().contains("description"));
        // The save fetched the bill again before it answered.
        EXPECT_EQ(f.sent("GET", "/api/agent/billing/bills/7").size(), 2);
    }
}

// Checks the choice lists directly on parsed bills, then the due date field in an open form. A
// stored value must stay selectable even when it is not among the usual choices, or an untouched
// save could change it.
TEST(EditBillScreen, ChoicesKeepTheStoredValueAndDatesStayInRange)
{
    const Billing water = Billing::fromJson(bftBill(1, {{"bill_type", "water"}, {"status", "overdue"}}));
    EXPECT_EQ(EditBillScreen::typeChoices(water).first(), "rent");
    // Exactly one entry: keeping the stored type must not add it twice.
    EXPECT_EQ(EditBillScreen::typeChoices(water).count("water"), 1);
    EXPECT_TRUE(EditBillScreen::typeChoices(water).contains("maintenance"));
    // The stored "overdue" comes after the five other choices, and an odd type such as "Gym" is
    // likewise put last with its spelling kept.
    EXPECT_EQ(EditBillScreen::statusChoices(water),
              QStringList({"draft", "pending", "issued", "partially_paid", "voided", "overdue"}));
    const Billing odd = Billing::fromJson(bftBill(1, {{"bill_type", "Gym"}}));
    EXPECT_EQ(EditBillScreen::typeChoices(odd).last(), "Gym");
    EXPECT_EQ(EditBillScreen::choiceLabel("partially_paid"), "PARTIALLY PAID");

    BftFixture f;
    // This date lies before the first one the field offers. With a current year of 2026 the range
    // runs from 2024-01-01 to 2031-12-31, yet the stored 2019-06-01 must still be shown and not
    // moved into the range.
    f.loadBill(bftBill(7, {{"due_date", "2019-06-01"}}));
    bftOpenEdit(f);
    ASSERT_TRUE(spinUntil([&] { return f.form("EditBillScreen") != nullptr; }));
    auto* due = f.form("EditBillScreen")->findChild<DateTextField*>();
    ASSERT_NE(due, nullptr);
    const int year = QDate::currentDate().year();
    EXPECT_EQ(due->firstDate(), QDate(year - 2, 1, 1));
    EXPECT_EQ(due->lastDate(), QDate(year + 5, 12, 31));
    EXPECT_EQ(due->text(), "2019-06-01");
}

TEST(EditBillScreen, DoubleSaveSendsOnePutAndLocksThePickLists)
{
    BftFixture f;
    f.loadBill(bftBill(7));
    FixtureResponse slow = bftOk(QJsonObject{});
    // The delay keeps the first save open while the locked state of the fields is checked.
    slow.delayMs = 400;
    f.server.on("PUT", "/api/agent/billing/bills/7", slow);
    auto result = bftOpenEdit(f);
    ASSERT_TRUE(spinUntil([&] { return f.form("EditBillScreen") != nullptr; }));
    FormDialog* form = f.form("EditBillScreen");
    form->submitButton()->click();
    form->submitButton()->click();
    // submit() is called directly as well, past the button, so a disabled button alone would not
    // be enough to pass.
    form->submit();
    ASSERT_TRUE(spinUntil([&] { return f.sent("PUT", "/api/agent/billing/bills/7").size() == 1; }));
    // The pick lists, the due date and Cancel are locked during the save, while the amount field
    // stays enabled.
    EXPECT_FALSE(form->findChild<QComboBox*>("editBillType")->isEnabled());
    EXPECT_FALSE(form->findChild<QComboBox*>("editBillStatus")->isEnabled());
    EXPECT_FALSE(form->findChild<QLineEdit*>("editBillDueDate")->isEnabled());
    EXPECT_TRUE(form->findChild<QLineEdit*>("editBillAmount")->isEnabled());
    EXPECT_FALSE(form->cancelButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return result->has_value(); }));
    // Counted again after the form has answered, so that a second PUT sent later than the first
    // check is caught too.
    EXPECT_EQ(f.sent("PUT", "/api/agent/billing/bills/7").size(), 1);
}

// A refusal by the server must show the server's own message, leave the typed amount in place and
// let the user go on from there.
TEST(EditBillScreen, RefusalKeepsTheFormAndItsInput)
{
    BftFixture f;
    f.loadBill(bftBill(7));
    f.server.on("PUT", "/api/agent/billing/bills/7",
                FixtureResponse::json(422, QByteArray(R"({"success":false,"message":"Paid bills cannot be edited"})")));
    auto result = bftOpenEdit(f);
    ASSERT_TRUE(spinUntil([&] { return f.form("EditBillScreen") != nullptr; }));
    FormDialog* form = f.form("EditBillScreen");
    auto* amount = form->findChild<QLineEdit*>("editBillAmount");
    amount->setText("2750.50");
    form->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
    EXPECT_EQ(f.ui.messages("error")[0], "Paid bills cannot be edited");
    // The error dialog is recorded before the form is necessarily free again, so the end of the
    // busy state is waited for separately.
    ASSERT_TRUE(spinUntil([&] { return !form->isBusy(); }));
    // Comparing the pointer proves that it is the same form, not one closed and opened anew.
    EXPECT_EQ(f.form("EditBillScreen"), form);
    EXPECT_EQ(amount->text(), "2750.50");
    EXPECT_FALSE(result->has_value());
    form->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return result->has_value(); }));
    // Cancelling answers false, which differs from the empty result of a form that is still open.
    EXPECT_FALSE(**result);
    EXPECT_EQ(f.sent("PUT", "/api/agent/billing/bills/7").size(), 1);
}

// Checks which actions a bill offers. Paid and voided bills lose both Edit and Record, in whatever
// case the status is written and even with 50 or 500 outstanding. An issued bill with
// outstanding_amount 0 keeps Edit but loses Record, although amount less paid would be 600, so the
// figure sent by the server wins. A null status without that figure gets both actions.
TEST(BillDetailsScreen, TilesAndButtonsFollowTheBillsStatus)
{
    struct Case {
        QJsonObject extra;
        QStringList tiles;
        bool recordButton;
    };
    // These three tiles are offered for each status, in this order, after any Edit or Record tile.
    const QStringList tail{BillDetailsScreen::kRefreshTile, BillDetailsScreen::kReceiptTile, BillDetailsScreen::kBackTile};
    const QList<Case> cases{
        {{{"status", "PAID"}}, tail, false},
        {{{"status", "paid"}, {"outstanding_amount", 50}}, tail, false},
        {{{"status", "voided"}, {"outstanding_amount", 500}}, tail, false},
        {{{"status", "issued"}, {"outstanding_amount", 0}}, QStringList{BillDetailsScreen::kEditTile} + tail, false},
        {{{"status", QJsonValue()}}, QStringList{BillDetailsScreen::kEditTile, BillDetailsScreen::kRecordTile} + tail, true},
    };
    for (const Case& k : cases) {
        BftFixture f;
        f.server.on("GET", "/api/agent/billing/bills/7", bftOk(bftBill(7, k.extra)));
        // The page has the window as its parent, so it is deleted along with it in the fixture's
        // destructor.
        auto* page = new BillDetailsScreen("7", f.window.get());
        f.window->layout()->addWidget(page);
        // The tiles depend on the bill, so the page must have moved on to showing its record
        // before they are read.
        ASSERT_TRUE(spinUntil([&] { return page->body() == DetailPageScaffold::Body::Record; }));
        EXPECT_EQ(page->drawerTiles(), k.tiles) << QJsonDocument(k.extra).toJson().toStdString();
        // findChild finds hidden widgets too, so this tests that the buttons were created at all,
        // not that they can be seen. Both record buttons follow the same rule.
        EXPECT_EQ(page->findChild<QPushButton*>("billPaymentsRecordButton") != nullptr, k.recordButton);
        EXPECT_EQ(page->findChild<QPushButton*>("billPaymentsEmptyRecordButton") != nullptr, k.recordButton);
        page->openActions();
        ASSERT_TRUE(spinUntil([&] { return page->drawer() && page->drawer()->isOpen(); }));
        for (const QString& key : k.tiles) {
            // The tile keys double as object names, which ties the list from drawerTiles() to the
            // buttons really built in the drawer.
            auto* tile = page->drawer()->findChild<QPushButton*>(key);
            ASSERT_NE(tile, nullptr);
            EXPECT_FALSE(tile->accessibleName().isEmpty());
        }
    }
}

// Follows the whole path from the drawer tile through the form to the success message. The form
// fills the screen below a width of 1025, so 800 gives a page while 1280 and 1920 give a box.
TEST(BillDetailsScreen, EditTileOpensTheFormByWidthAndReportsTheSave)
{
    for (int width : {1280, 800, 1920}) {
        BftFixture f(width);
        f.server.on("GET", "/api/agent/billing/bills/7", bftOk(bftBill(7)));
        f.server.on("PUT", "/api/agent/billing/bills/7", bftOk(QJsonObject{}));
        auto* page = new BillDetailsScreen("7", f.window.get());
        f.window->layout()->addWidget(page);
        ASSERT_TRUE(spinUntil([&] { return page->body() == DetailPageScaffold::Body::Record; }));
        page->openActions();
        ASSERT_TRUE(spinUntil([&] { return page->drawer() && page->drawer()->isOpen(); }));
        page->drawer()->findChild<QPushButton*>(BillDetailsScreen::kEditTile)->click();
        ASSERT_TRUE(spinUntil([&] { return f.form("EditBillScreen") != nullptr; }));
        EXPECT_EQ(f.form("EditBillScreen")->isFullScreen(), width < 1025);
        f.form("EditBillScreen")->submitButton()->click();
        ASSERT_TRUE(spinUntil([&] { return f.ui.count("success") == 1; }));
        EXPECT_EQ(f.ui.messages("success")[0], "Bill updated successfully");
        EXPECT_EQ(f.sent("PUT", "/api/agent/billing/bills/7").size(), 1);
    }
}

// Walks through a bank payment from the opened form to the POST and checks the JSON types as well
// as the values.
TEST(RecordPaymentScreen, BodyKeysAndTypes)
{
    BftFixture f;
    f.loadBill(bftBill(7, {{"amount", 5000}, {"paid_amount", 0}}));
    // Three rows go in and two come out. The id "1" is a string but reads as a whole number and is
    // kept, "x" is dropped, and the row without a name stays under a fallback label.
    f.server.on("GET", "/api/agent/banking/banks",
                bftOk(QJsonArray{QJsonObject{{"id", "1"}, {"name", "KCB"}}, QJsonObject{{"id", "x"}, {"name", "Bad"}},
                                 QJsonObject{{"id", 2}}}));
    f.server.on("GET", "/api/agent/banking/banks/1/accounts", bftOk(QJsonArray{QJsonObject{{"id", 11}, {"name", "Rent A/C"}}}));
    f.server.on("POST", "/api/agent/billing/payments", bftOk(QJsonObject{{"id", 90}}));
    bftOpenRecord(f, "7");
    ASSERT_TRUE(spinUntil([&] { return f.form("RecordPaymentScreen") != nullptr; }));
    FormDialog* form = f.form("RecordPaymentScreen");
    EXPECT_EQ(form->findChild<QLabel*>("recordPaymentBalance")->text(), "KSh 5,000.00");
    EXPECT_EQ(form->findChild<QLineEdit*>("recordPaymentDate")->text(), QDate::currentDate().toString("yyyy-MM-dd"));
    auto* method = form->findChild<QComboBox*>("recordPaymentMethod");
    auto* banks = form->findChild<QComboBox*>("recordPaymentBank");
    auto* accounts = form->findChild<QComboBox*>("recordPaymentAccount");
    // isVisibleTo(form) looks only at the widgets between the box and the form, so the answer does
    // not depend on the form itself being on screen.
    EXPECT_FALSE(banks->isVisibleTo(form));
    // Emitting activated stands in for a user's pick, since QComboBox does not emit it when the
    // index is changed from code. findData turns the stored key into the row index, so the case
    // does not depend on the order of the methods.
    method->activated(method->findData("bank"));
    EXPECT_TRUE(banks->isVisibleTo(form));
    ASSERT_TRUE(spinUntil([&] { return banks->count() == 2 && banks->isEnabled(); }));
    // The row whose id is no whole number is left out; one without a name reads "Bank".
    EXPECT_EQ(banks->itemText(0), "KCB");
    EXPECT_EQ(banks->itemText(1), "Bank");
    // Bank and account are required for a bank payment.
    form->findChild<QLineEdit*>("recordPaymentAmount")->setText("2500");
    // The blanks around the reference must be trimmed before sending; the body check below expects
    // "RX-1".
    form->findChild<QLineEdit*>("recordPaymentReference")->setText("  RX-1 ");
    form->submitButton()->click();
    EXPECT_EQ(form->findChild<QLabel*>("recordPaymentBankError")->text(), "Please select a bank");
    EXPECT_TRUE(f.sent("POST", "/api/agent/billing/payments").isEmpty());
    // Picking the bank is what loads its accounts, so the account list has to be waited for before
    // a row in it can be picked.
    banks->activated(0);
    ASSERT_TRUE(spinUntil([&] { return accounts->count() == 1 && accounts->isEnabled(); }));
    accounts->activated(0);
    form->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.sent("POST", "/api/agent/billing/payments").size() == 1; }));
    const QJsonObject body = f.sent("POST", "/api/agent/billing/payments")[0].jsonBody();
    // The bill id travels as a string while the amount is a JSON number.
    EXPECT_TRUE(body.value("bill_id").isString());
    EXPECT_EQ(body.value("bill_id").toString(), "7");
    EXPECT_TRUE(body.value("amount").isDouble());
    EXPECT_EQ(body.value("amount").toDouble(), 2500);
    EXPECT_EQ(body.value("payment_method").toString(), "bank");
    EXPECT_EQ(body.value("paid_on").toString(), QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(body.value("reference_number").toString(), "RX-1");
    EXPECT_TRUE(body.contains("notes"));
    // Notes that were left empty are sent as null under their key. value() on an absent key would
    // give an undefined value, for which isNull() is false.
    EXPECT_TRUE(body.value("notes").isNull());
    // toInteger() gives 0 for a string, so this also shows that the bank id "1" from the list was
    // turned into a number.
    EXPECT_EQ(body.value("bank_id").toInteger(), 1);
    EXPECT_EQ(body.value("bank_account_id").toInteger(), 11);
    ASSERT_TRUE(f.recordingSettled("7"));
}

// Switching from bank to cash after a bank and an account were chosen must leave neither id in the
// body.
TEST(RecordPaymentScreen, CashAfterBankDropsTheBankKeys)
{
    BftFixture f;
    f.loadBill(bftBill(7));
    f.server.on("GET", "/api/agent/banking/banks", bftOk(QJsonArray{QJsonObject{{"id", 1}, {"name", "KCB"}}}));
    f.server.on("GET", "/api/agent/banking/banks/1/accounts", bftOk(QJsonArray{QJsonObject{{"id", 11}, {"name", "A"}}}));
    f.server.on("POST", "/api/agent/billing/payments", bftOk(QJsonObject{}));
    bftOpenRecord(f, "7");
    ASSERT_TRUE(spinUntil([&] { return f.form("RecordPaymentScreen") != nullptr; }));
    auto* screenForm = f.form("RecordPaymentScreen");
    auto* method = screenForm->findChild<QComboBox*>("recordPaymentMethod");
    auto* banks = screenForm->findChild<QComboBox*>("recordPaymentBank");
    auto* accounts = screenForm->findChild<QComboBox*>("recordPaymentAccount");
    method->activated(method->findData("bank"));
    ASSERT_TRUE(spinUntil([&] { return banks->count() == 1 && banks->isEnabled(); }));
    banks->activated(0);
    ASSERT_TRUE(spinUntil([&] { return accounts->count() == 1 && accounts->isEnabled(); }));
    accounts->activated(0);
    // Bank chosen again: the banks are fetched again and the choices below start over.
    method->activated(method->findData("bank"));
    // Waits only until the second request is recorded, so cash may be picked while the bank list
    // is still on its way.
    ASSERT_TRUE(spinUntil([&] { return f.sent("GET", "/api/agent/banking/banks").size() == 2; }));
    method->activated(method->findData("cash"));
    // Exactly the 600 outstanding, so no question about the amount comes up before the POST.
    screenForm->findChild<QLineEdit*>("recordPaymentAmount")->setText("600");
    screenForm->findChild<QLineEdit*>("recordPaymentReference")->setText("CASH-1");
    screenForm->findChild<QPlainTextEdit*>()->setPlainText("  paid at the office ");
    screenForm->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.sent("POST", "/api/agent/billing/payments").size() == 1; }));
    const QJsonObject body = f.sent("POST", "/api/agent/billing/payments")[0].jsonBody();
    EXPECT_EQ(body.value("payment_method").toString(), "cash");
    EXPECT_FALSE(body.contains("bank_id"));
    EXPECT_FALSE(body.contains("bank_account_id"));
    EXPECT_EQ(body.value("notes").toString(), "paid at the office");
    ASSERT_TRUE(f.recordingSettled("7"));
}

TEST(RecordPaymentScreen, MaxWaitsForTheBill)
{
    BftFixture f;
    // loadBill is left out on purpose, so the form has to fetch the bill itself and shows its
    // waiting state for 400 ms.
    f.server.on("GET", "/api/agent/billing/bills/7", bftOk(bftBill(7), 400));
    bftOpenRecord(f, "7");
    ASSERT_TRUE(spinUntil([&] { return f.form("RecordPaymentScreen") != nullptr; }));
    FormDialog* form = f.form("RecordPaymentScreen");
    auto* amount = form->findChild<QLineEdit*>("recordPaymentAmount");
    EXPECT_EQ(form->findChild<QLabel*>("recordPaymentBalance")->text(), "Loading...");
    // Keys are sent one by one, as a user types them. While the balance is unknown the word is
    // left as it stands instead of being replaced by a wrong figure.
    QTest::keyClicks(amount, "max");
    EXPECT_EQ(amount->text(), "max");
    ASSERT_TRUE(spinUntil([&] { return f.c().holdsBill("7"); }));
    EXPECT_EQ(form->findChild<QLabel*>("recordPaymentBalance")->text(), "KSh 600.00");
    amount->clear();
    QTest::keyClicks(amount, "MAX");
    // With the bill there, the word turns into 1000 less 400, and capitals work as well as small
    // letters.
    EXPECT_EQ(amount->text(), "600.00");
    // A single read shows that the form fetched the bill once and that typing the word did not ask
    // for it again.
    EXPECT_EQ(f.sent("GET", "/api/agent/billing/bills/7").size(), 1);
}

// The balance is 600.00. Paying exactly that asks nothing, and 600.01 asks first. Both a no and a
// dialog closed without an answer count as a refusal; only a yes sends the payment.
TEST(RecordPaymentScreen, AmountsAboveTheBalanceAskFirst)
{
    struct Case {
        const char* amount;
        std::optional<bool> answer;
        bool asked, sent;
    };
    const QList<Case> cases{
        {"600.00", true, false, true},
        {"600.01", false, true, false},
        {"600.01", std::nullopt, true, false},
        {"600.01", true, true, true},
    };
    for (const Case& k : cases) {
        BftFixture f;
        f.loadBill(bftBill(7));
        f.server.on("POST", "/api/agent/billing/payments", bftOk(QJsonObject{}));
        f.ui.confirmAnswer = k.answer;
        bftOpenRecord(f, "7");
        ASSERT_TRUE(spinUntil([&] { return f.form("RecordPaymentScreen") != nullptr; }));
        FormDialog* form = f.form("RecordPaymentScreen");
        form->findChild<QLineEdit*>("recordPaymentAmount")->setText(k.amount);
        form->findChild<QLineEdit*>("recordPaymentReference")->setText("R1");
        form->submitButton()->click();
        // A payment that is sent can be waited for through its POST. For a declined one the sign
        // is that the form is no longer busy.
        if (k.sent)
            ASSERT_TRUE(spinUntil([&] { return f.sent("POST", "/api/agent/billing/payments").size() == 1; }));
        else
            ASSERT_TRUE(spinUntil([&] { return !form->isBusy(); }));
        EXPECT_EQ(f.ui.count("confirm"), k.asked ? 1 : 0) << k.amount;
        if (k.asked) {
            bool found = false;
            // The list is searched instead of taking its last entry, because a payment that went
            // through may already have added its success dialog after the question.
            for (const auto& s : f.ui.shown)
                if (s.kind == "confirm") {
                    found = true;
                    EXPECT_EQ(s.title, "Amount Exceeds Outstanding");
                    EXPECT_EQ(s.message, "The payment amount (KSh 600.01) exceeds the outstanding balance (KSh 600.00). "
                                         "Do you want to proceed?");
                }
            EXPECT_TRUE(found);
        }
        if (!k.sent) {
            spinFor(50);
            EXPECT_TRUE(f.sent("POST", "/api/agent/billing/payments").isEmpty());
            EXPECT_EQ(f.form("RecordPaymentScreen"), form);
        } else {
            ASSERT_TRUE(f.recordingSettled("7")) << k.amount;
        }
    }
}

// The outstanding rule against the shared cases: the bill's own balance
// (amount less paid) is paid without a question, a cent more is asked about.
TEST(RecordPaymentScreen, TheExactOutstandingIsPaidWithoutAsking)
{
    for (const MoneyLimitCases::Case& k : MoneyLimitCases::cases()) {
        const std::string name = k.name.toStdString();
        BftFixture f;
        // Total and paid go in through the JSON form of the money type, so the bill carries each
        // shared case's own figures in place of 1000 and 400.
        f.loadBill(bftBill(7, QJsonObject{{"amount", k.total.toJson()}, {"paid_amount", k.paid.toJson()}}));
        f.server.on("POST", "/api/agent/billing/payments", bftOk(QJsonObject{}));
        // Answering no makes a wrong question visible: a payment that should pass without asking
        // would be stopped here and its POST would never be seen.
        f.ui.confirmAnswer = false;
        bftOpenRecord(f, "7");
        ASSERT_TRUE(spinUntil([&] { return f.form("RecordPaymentScreen") != nullptr; })) << name;
        FormDialog* form = f.form("RecordPaymentScreen");
        // Waits until the label shows total less paid, so the limit the form will use is known to
        // be in place before an amount is entered.
        ASSERT_TRUE(spinUntil([&] {
            return form->findChild<QLabel*>("recordPaymentBalance")->text() == (k.total - k.paid).shown();
        })) << name;
        form->findChild<QLineEdit*>("recordPaymentAmount")->setText(k.typed.plain());
        form->findChild<QLineEdit*>("recordPaymentReference")->setText("R1");
        form->submitButton()->click();
        if (k.allowed) {
            ASSERT_TRUE(spinUntil([&] { return f.sent("POST", "/api/agent/billing/payments").size() == 1; })) << name;
            EXPECT_EQ(f.sent("POST", "/api/agent/billing/payments").first().jsonBody().value("amount"), k.typed.toJson()) << name;
            ASSERT_TRUE(f.recordingSettled("7")) << name;
        } else {
            ASSERT_TRUE(spinUntil([&] { return !form->isBusy(); })) << name;
            spinFor(30);
            EXPECT_TRUE(f.sent("POST", "/api/agent/billing/payments").isEmpty()) << name;
        }
        // Runs for both outcomes: the question must be absent for an allowed amount and asked
        // exactly once otherwise.
        EXPECT_EQ(f.ui.count("confirm"), k.allowed ? 0 : 1) << name;
    }
}

TEST(RecordPaymentScreen, RefusedAmountsStayInTheForm)
{
    BftFixture f;
    f.loadBill(bftBill(7));
    bftOpenRecord(f, "7");
    ASSERT_TRUE(spinUntil([&] { return f.form("RecordPaymentScreen") != nullptr; }));
    FormDialog* form = f.form("RecordPaymentScreen");
    const QList<std::pair<QString, QString>> cases{{"", "Please enter payment amount"},
                                                   {"0", "Please enter a valid amount"},
                                                   {"-5", "Please enter a valid amount"},
                                                   {"nan", "Please enter a valid amount"},
                                                   {"inf", "Please enter a valid amount"},
                                                   {"abc", "Please enter a valid amount"}};
    for (const auto& [text, message] : cases) {
        form->findChild<QLineEdit*>("recordPaymentAmount")->setText(text);
        form->submitButton()->click();
        // Read straight after the click without spinning, so the check of the amount has to finish
        // within the click itself.
        EXPECT_EQ(form->findChild<QLabel*>("recordPaymentAmountError")->text(), message) << text.toStdString();
    }
    // The reference was left empty while each amount above was bad, so this shows that the form
    // reports both fields together and does not stop at the first error.
    EXPECT_EQ(form->findChild<QLabel*>("recordPaymentReferenceError")->text(), "Please enter a reference number");
    spinFor(50);
    EXPECT_TRUE(f.sent("POST", "/api/agent/billing/payments").isEmpty());
}

// Picks bank A and then bank B while A's accounts are still loading. The later choice must win,
// whichever answer comes in last.
TEST(RecordPaymentScreen, SlowAccountsOfAnEarlierBankAreDropped)
{
    BftFixture f;
    f.loadBill(bftBill(7));
    f.server.on("GET", "/api/agent/banking/banks",
                bftOk(QJsonArray{QJsonObject{{"id", 1}, {"name", "A"}}, QJsonObject{{"id", 2}, {"name", "B"}}}));
    f.server.on("GET", "/api/agent/banking/banks/1/accounts", bftOk(QJsonArray{QJsonObject{{"id", 11}, {"name", "A1"}}}, 500));
    f.server.on("GET", "/api/agent/banking/banks/2/accounts", bftOk(QJsonArray{QJsonObject{{"id", 21}, {"name", "B1"}}}));
    bftOpenRecord(f, "7");
    ASSERT_TRUE(spinUntil([&] { return f.form("RecordPaymentScreen") != nullptr; }));
    FormDialog* form = f.form("RecordPaymentScreen");
    auto* method = form->findChild<QComboBox*>("recordPaymentMethod");
    auto* banks = form->findChild<QComboBox*>("recordPaymentBank");
    auto* accounts = form->findChild<QComboBox*>("recordPaymentAccount");
    method->activated(method->findData("bank"));
    ASSERT_TRUE(spinUntil([&] { return banks->count() == 2 && banks->isEnabled(); }));
    banks->activated(0);
    // Waits until A's request has reached the server, so that it is really open when B is picked.
    ASSERT_TRUE(spinUntil([&] { return f.sent("GET", "/api/agent/banking/banks/1/accounts").size() == 1; }));
    // The account list is locked while it loads, so no account of an earlier bank can be chosen in
    // between.
    EXPECT_FALSE(accounts->isEnabled());
    banks->activated(1);
    ASSERT_TRUE(spinUntil([&] { return accounts->count() == 1 && accounts->isEnabled(); }));
    // Bank A's answer comes later and changes nothing.
    runTask([](LookupsApiService& api) -> QCoro::Task<void> {
        // Reads the slow path once more with its 500 ms delay. As this request starts after the
        // form's own, waiting for it gives the earlier answer time to come in before the list is
        // checked again.
        co_await api.bankAccounts(1);
    }(Registry::instance().find<LookupsApiService>()));
    EXPECT_EQ(accounts->count(), 1);
    EXPECT_EQ(accounts->itemText(0), "B1");
}

// While the payment is recorded the form says so and no way out works: a user
// who left could think it cancelled and record it again.
TEST(RecordPaymentScreen, NoWayOutWhileThePaymentRuns)
{
    BftFixture f;
    f.loadBill(bftBill(7));
    // The payment stays open for 600 ms, which has to be long enough for all the attempts to leave
    // below.
    f.server.on("POST", "/api/agent/billing/payments", bftOk(QJsonObject{}, 600));
    bftOpenRecord(f, "7");
    ASSERT_TRUE(spinUntil([&] { return f.form("RecordPaymentScreen") != nullptr; }));
    FormDialog* form = f.form("RecordPaymentScreen");
    auto* notice = form->findChild<QWidget*>("postingNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    // 100 is under the balance of 600, so the form asks nothing on submit and the later count of 0
    // confirms speaks for the attempts to leave alone.
    form->findChild<QLineEdit*>("recordPaymentAmount")->setText("100");
    form->findChild<QLineEdit*>("recordPaymentReference")->setText("R1");
    form->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.sent("POST", "/api/agent/billing/payments").size() == 1; }));
    EXPECT_TRUE(form->isBusy());
    EXPECT_TRUE(notice->isVisible());
    // If an attempt to leave did ask, this yes would close the form, so the checks on the count
    // and on the form itself would both fail.
    f.ui.confirmAnswer = true;
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_FALSE(form->cancelButton()->isEnabled());
    EXPECT_FALSE(form->closeButton()->isEnabled());
    // Sends real mouse events, which a disabled button ignores, in addition to checking the
    // enabled flags.
    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    QTest::mouseClick(form->closeButton(), Qt::LeftButton);
    spinFor(20);
    EXPECT_EQ(f.ui.count("confirm"), 0);
    EXPECT_EQ(f.form("RecordPaymentScreen"), form);
    // Done: the form goes, the success dialog shows, then the bill is fetched again.
    ASSERT_TRUE(spinUntil([&] { return f.form("RecordPaymentScreen") == nullptr; }));
    // The second read of the bill, as loadBill made the first one.
    ASSERT_TRUE(spinUntil([&] { return f.sent("GET", "/api/agent/billing/bills/7").size() == 2; }));
    ASSERT_EQ(f.ui.messages("success"), QStringList{"Payment recorded successfully"});
    EXPECT_EQ(f.sent("GET", "/api/agent/billing/payments").size(), 1);
}

// Cancel asks even though no field has been filled in. A no leaves the form open, a yes closes it,
// and neither sends a payment.
TEST(RecordPaymentScreen, CancelAsksAndYesCloses)
{
    for (std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>(true)}) {
        BftFixture f;
        f.loadBill(bftBill(7));
        f.ui.confirmAnswer = answer;
        bftOpenRecord(f, "7");
        ASSERT_TRUE(spinUntil([&] { return f.form("RecordPaymentScreen") != nullptr; }));
        f.form("RecordPaymentScreen")->cancelButton()->click();
        ASSERT_TRUE(spinUntil([&] { return f.ui.count("confirm") == 1; }));
        EXPECT_EQ(f.ui.shown.last().title, "Cancel Payment");
        EXPECT_EQ(f.ui.shown.last().message, "Are you sure you want to cancel? All entered information will be lost.");
        if (*answer)
            ASSERT_TRUE(spinUntil([&] { return f.form("RecordPaymentScreen") == nullptr; }));
        else {
            // Staying open raises no event, so the loop runs for a short fixed time before the
            // form is looked for.
            spinFor(50);
            EXPECT_NE(f.form("RecordPaymentScreen"), nullptr);
        }
        EXPECT_TRUE(f.sent("POST", "/api/agent/billing/payments").isEmpty());
    }
}

// Tests both sides of the limit: 599 gives a full page, while 600 and 700 give a box that is
// itself at most 600 wide.
TEST(RecordPaymentScreen, PageBelow600BoxFrom600)
{
    for (int width : {599, 600, 700}) {
        BftFixture f(width);
        f.loadBill(bftBill(7));
        bftOpenRecord(f, "7");
        ASSERT_TRUE(spinUntil([&] { return f.form("RecordPaymentScreen") != nullptr; }));
        EXPECT_EQ(f.form("RecordPaymentScreen")->isFullScreen(), width < 600) << width;
        if (width >= 600) {
            EXPECT_LE(f.form("RecordPaymentScreen")->width(), 600);
        }
    }
}

// The controller already holds bill 8 with 9000 outstanding when the form opens for bill 7, whose
// reply does not come. The form must not take the balance of the wrong bill.
TEST(RecordPaymentScreen, OnlyTheBillOfItsIdCounts)
{
    BftFixture f;
    f.loadBill(bftBill(8, {{"amount", 9000}, {"paid_amount", 0}}));
    f.server.on("GET", "/api/agent/billing/bills/7", FixtureResponse::never());
    bftOpenRecord(f, "7");
    ASSERT_TRUE(spinUntil([&] { return f.form("RecordPaymentScreen") != nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return f.sent("GET", "/api/agent/billing/bills/7").size() == 1; }));
    FormDialog* form = f.form("RecordPaymentScreen");
    // Showing 9,000.00 here would mean that the form used the held bill without comparing its id.
    EXPECT_EQ(form->findChild<QLabel*>("recordPaymentBalance")->text(), "Loading...");
    // Until its own bill is here the balance counts as 0: any amount is confirmed first.
    EXPECT_TRUE(form->submitButton()->isEnabled());
    f.ui.confirmAnswer = false;
    // 50 would pass without a question against bill 8's balance, so the question below shows that
    // the limit in use is 0.
    form->findChild<QLineEdit*>("recordPaymentAmount")->setText("50");
    form->findChild<QLineEdit*>("recordPaymentReference")->setText("R1");
    form->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("confirm") == 1 && !form->isBusy(); }));
    EXPECT_EQ(f.ui.shown.last().title, "Amount Exceeds Outstanding");
    EXPECT_EQ(f.ui.shown.last().message,
              "The payment amount (KSh 50.00) exceeds the outstanding balance (KSh 0.00). Do you want to proceed?");
    spinFor(30);
    EXPECT_TRUE(f.sent("POST", "/api/agent/billing/payments").isEmpty());
    EXPECT_EQ(f.form("RecordPaymentScreen"), form);
}

// Compares the two sides of the 600 limit. Narrow windows stack the buttons at equal width with
// the submit button on top and drop the field icons and the calendar button; wider ones have no
// stack but show both.
TEST(RecordPaymentScreen, MobileStacksTheButtonsWiderWindowsShowFieldIcons)
{
    for (int width : {599, 700}) {
        const bool mobile = width < 600;
        BftFixture f(width);
        f.loadBill(bftBill(7));
        bftOpenRecord(f, "7");
        ASSERT_TRUE(spinUntil([&] { return f.form("RecordPaymentScreen") != nullptr; }));
        FormDialog* form = f.form("RecordPaymentScreen");
        auto* stack = form->findChild<QWidget*>("formButtonStack");
        EXPECT_EQ(stack != nullptr, mobile) << width;
        if (stack) {
            EXPECT_TRUE(stack->isAncestorOf(form->submitButton()));
            EXPECT_LT(form->submitButton()->y(), form->cancelButton()->y()) << "\"Record Payment\" first";
            EXPECT_EQ(form->submitButton()->width(), form->cancelButton()->width());
        }
        // Also makes sure that the loop below has fields to check, as it would pass on an empty
        // list.
        ASSERT_EQ(form->fields().size(), 7);
        for (FormField* field : form->fields())
            EXPECT_EQ(field->leadingIcon() != nullptr, !mobile) << width << " " << field->label()->text().toStdString();
        auto* date = form->findChild<DateTextField*>();
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->calendarButton() != nullptr, !mobile) << width;
    }
}

// A second read of the banks that fails must report the server's message and leave the two banks
// from the first read usable.
TEST(RecordPaymentScreen, AFailedBankListKeepsTheBanksItHad)
{
    BftFixture f;
    f.loadBill(bftBill(7));
    f.server.on("GET", "/api/agent/banking/banks",
                bftOk(QJsonArray{QJsonObject{{"id", 1}, {"name", "A"}}, QJsonObject{{"id", 2}, {"name", "B"}}}));
    bftOpenRecord(f, "7");
    ASSERT_TRUE(spinUntil([&] { return f.form("RecordPaymentScreen") != nullptr; }));
    FormDialog* form = f.form("RecordPaymentScreen");
    auto* method = form->findChild<QComboBox*>("recordPaymentMethod");
    auto* banks = form->findChild<QComboBox*>("recordPaymentBank");
    method->activated(method->findData("bank"));
    ASSERT_TRUE(spinUntil([&] { return banks->count() == 2 && banks->isEnabled(); }));
    method->activated(method->findData("cash"));
    // Registered only after the first list has arrived, so the first read succeeds and the next
    // one on the same path fails.
    f.server.on("GET", "/api/agent/banking/banks", FixtureResponse::json(500, QByteArray(R"({"message":"Banks are down"})")));
    method->activated(method->findData("bank"));
    // Waits for the error and for the list to be enabled again, so the rows are counted after the
    // failed read has been dealt with.
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1 && banks->isEnabled(); }));
    EXPECT_EQ(f.ui.shown.last().message, "Banks are down");
    ASSERT_EQ(banks->count(), 2);
    EXPECT_EQ(banks->itemText(1), "B");
    // One read for each time bank was picked; switching to cash in between adds none.
    EXPECT_EQ(f.sent("GET", "/api/agent/banking/banks").size(), 2);
}
