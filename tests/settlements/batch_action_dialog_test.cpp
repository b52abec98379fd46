/*
 * Drives the batch dialog for landlord settlements the way a user would, against a fixture back
 * end, and checks both what is shown and what is sent. The fixture registers one route that serves
 * the plain list and the batch candidates, plus one for the batch POST, then waits for the
 * controller's first list load. A test adjusts the canned answers, calls open(), makes choices
 * through pick(), and submits forms that put a refusal, confirmation or filter dialog on top.
 * Delays and statuses are read when a request arrives, so they can be changed between steps.
 * Because dialogs and loads are asynchronous, steps wait with spinUntil before touching the next
 * form.
 */
#include "foundation/async.h"
#include "foundation/registry.h"
#include "ui/forms/bank_account_pickers.h"
#include "settlements/controllers/landlord_settlements_controller.h"
#include "settlements/screens/batch_action_dialog.h"
#include "settlements/screens/landlord_settlements_screen.h"
#include "settlements/screens/settlement_filter_bar.h"
#include "settlements/screens/settlements_tab.h"
#include "settlements/settlement_fixture.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Text that is not valid JSON, or is not an array, yields an empty array without any error, so a
// typo in a fixture literal shows up as missing candidates.
QJsonArray batchRowsOf(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).array(); }

// Finds the form inside the topmost modal. The result is null when no dialog is open, so callers
// that dereference it wait with batchTopIs() first.
FormDialog* batchTop(const PageWindow& w)
{
    ModalHost* h = ModalHost::topDialog(w.window.get());
    if (!h)
        return nullptr;
    // The host's content may be the form itself or a widget that wraps it; the wrapped case falls
    // through to the recursive findChild below.
    if (auto* d = qobject_cast<FormDialog*>(h->content()))
        return d;
    return h->findChild<FormDialog*>();
}

// Tolerates the absence of a dialog, which lets it serve as a spinUntil condition while a dialog
// is still on its way.
bool batchTopIs(const PageWindow& w, const char* name)
{
    FormDialog* d = batchTop(w);
    return d && d->objectName() == QLatin1String(name);
}

// The screen fixture's back end with the candidates of a batch and the batch route.
struct BatchDialogFixture : SettleScreenFixture {
    // The rows cover the awkward inputs: an amount as a number, an amount as the string "250.5",
    // an id that is not a number, and an amount that cannot be parsed. The statuses are mixed too,
    // so either batch action finds at least one row to refuse.
    QJsonArray candidates = batchRowsOf(R"([
        {"id":1,"status":"pending","landlord_name":"Wanjiku","property_name":"Riverside","unit_label":"A1","net_payable":1500},
        {"id":2,"status":"approved","landlord_name":"Otieno","property_name":"Kilimani","unit_label":"B2","net_payable":"250.5"},
        {"id":"x","status":"pending","landlord_name":"Broken","net_payable":99},
        {"id":3,"status":"paid","landlord_name":"Mwangi","net_payable":"abc"}])");
    // Delay in milliseconds for candidate answers whose status filter has no entry of its own in
    // delayByStatus.
    int candidateDelay = 0;
    // Any value other than 200 makes the candidate route answer with a failure body that has no
    // data.
    int candidateStatus = 200;
    // Keyed by the status in the query, so two candidate loads with different filters can be made
    // to finish in the opposite order to their start.
    QMap<QString, int> delayByStatus;
    int batchStatus = 200;
    // Read again for each POST, so a test can let one batch fail and the next succeed on the same
    // fixture.
    QByteArray batchBody = R"({"success":true,"message":"done","data":{"succeeded":[1],"failed":[]}})";
    int batchDelay = 0;
    PageWindow window;
    // Not owned here: it points at the registered controller, and the destructor resets the
    // registry.
    LandlordSettlementsController* c = nullptr;
    // Null until open() has found the form.
    BatchActionDialog* form = nullptr;

    explicit BatchDialogFixture(int width = 1280) : window("/agent/financials/landlord-settlements", width)
    {
        // The batch_process flag separates the two uses of the same path: without it the request
        // gets the ordinary list page, with it the candidates below.
        server.on("GET", kListPath, [this](const RecordedRequest& r) {
            if (r.queryValue("batch_process") != "true")
                return settleListPage(r, total, listDelay);
            QJsonArray rows = candidates;
            // Filters as a server would: status=approved leaves only the row with id 2, while a
            // request without a status returns all candidates.
            if (r.hasQueryKey("status")) {
                rows = {};
                for (const QJsonValue& v : candidates)
                    if (v.toObject().value("status").toString() == r.queryValue("status"))
                        rows.append(v);
            }
            FixtureResponse answer = FixtureResponse::json(
                candidateStatus,
                candidateStatus == 200
                    ? QJsonObject{{"success", true},
                                  {"data", QJsonObject{{"data", rows}, {"pagination", QJsonObject{{"page", 1}, {"totalPages", 1}}}}}}
                    : QJsonObject{{"success", false}, {"message", "Server down"}});
            // A delay set for the requested status wins over the general candidateDelay.
            answer.delayMs = delayByStatus.value(r.queryValue("status"), candidateDelay);
            return answer;
        });
        server.on("POST", "/api/agent/landlord-settlements/batch-action", [this](const RecordedRequest&) {
            FixtureResponse answer = FixtureResponse::json(batchStatus, batchBody);
            answer.delayMs = batchDelay;
            return answer;
        });
        // Taken after both routes are in place, so requests made from here on find their handlers.
        c = &LandlordSettlementsController::registered();
        // Waiting for the first list load gives tests a settled starting point, which matters
        // where they compare request counts before and after a step. EXPECT is used because
        // gtest's ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(spinUntil([&] { return !c->list()->state()->isBusy() && !c->settlements().isEmpty(); }));
    }
    // The destructor's body runs before the members are destroyed, so the registry is reset while
    // the window still exists.
    ~BatchDialogFixture() { Registry::instance().reset(); }

    // Opens the dialog and waits for its candidates.
    void open(bool settle = true)
    {
        // Opening is a coroutine-style call whose end is not awaited; the wait below is what tells
        // that the dialog is up.
        fireAndForget(BatchActionDialog::open(window.window.get(), c), "test");
        ASSERT_TRUE(spinUntil([&] { return batchTopIs(window, "BatchActionDialog"); }));
        form = batchTop(window)->findChild<BatchActionDialog*>();
        ASSERT_NE(form, nullptr);
        // Passing false returns while the candidates may still be loading, for tests that look at
        // the loading state or start a second load.
        if (settle) {
            ASSERT_TRUE(spinUntil([&] { return !form->batchLoading(); }));
        }
    }
    void pick(QComboBox* box, const QVariant& value)
    {
        // Entries are found by their data, not their label. A value that is not offered fails
        // here, with the value in the message.
        const int index = box->findData(value);
        ASSERT_GE(index, 0) << value.toString().toStdString();
        box->setCurrentIndex(index);
        // Qt emits activated for user interaction only, not for setCurrentIndex, so it is raised
        // by hand. It also fires when the same entry is chosen again, where the index does not
        // change.
        Q_EMIT box->activated(index);
    }
    // The batch POSTs recorded so far; an empty list shows that a refusal or cancellation sent
    // nothing.
    QList<RecordedRequest> batches() const { return requestsTo("/api/agent/landlord-settlements/batch-action"); }
    // Answers the refusal dialog on top: the box ticked or not, then OK.
    void answerRefusal(bool tick)
    {
        ASSERT_TRUE(spinUntil([&] { return batchTopIs(window, "BatchRefusalDialog"); }));
        FormDialog* refusal = batchTop(window);
        refusal->findChild<QCheckBox*>("refusalRemove")->setChecked(tick);
        refusal->submit();
        // Both conditions matter: the inner dialog has to be gone and the outer form idle again,
        // or the next pick or submit would act on a form that is still waiting.
        ASSERT_TRUE(spinUntil([&] { return !form->innerDialogOpen() && !form->dialog()->isBusy(); }));
    }
    // Reads the labels of whichever form is on top, so it works for the confirmation dialog as
    // well as for refusals. Gives an empty list when no dialog is open.
    QStringList refusalTexts()
    {
        QStringList out;
        FormDialog* d = batchTop(window);
        if (!d)
            return out;
        for (PlainLabel* l : d->findChildren<PlainLabel*>()) {
            if (!l->text().isEmpty())
                out << l->text();
        }
        return out;
    }
};

TEST(BatchActionDialog, SummaryStatesTotalsAndTicking)
{
    BatchDialogFixture f;
    // Holds the answer back long enough for the loading panel to be checked before the candidates
    // arrive.
    f.candidateDelay = 300;
    f.open(false);
    EXPECT_TRUE(f.form->loadingPanel()->isVisible());
    EXPECT_FALSE(f.form->summaryPanel()->isVisible());
    EXPECT_FALSE(f.form->continueButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !f.form->batchLoading(); }, 3000));
    EXPECT_FALSE(f.form->loadingPanel()->isVisible());
    EXPECT_TRUE(f.form->summaryPanel()->isVisible());
    // The row without a usable id is listed, never ticked, never counted.
    EXPECT_EQ(f.form->itemsValue()->text(), QString("3"));
    // 1500 plus 250.5 read from a string gives 1,750.50. The paid row's "abc" adds nothing to the
    // sum, yet the row still counts as one of the three items.
    EXPECT_EQ(f.form->totalValue()->text(), QString("KSh 1,750.50"));
    EXPECT_EQ(f.form->selection(), (QSet<qint64>{1, 2, 3}));
    // The candidates are asked for with the batch flag.
    const QList<RecordedRequest> asked = f.listRequests();
    // The constructor has already caused a plain list request, so the last one is the dialog's
    // own.
    EXPECT_EQ(asked.last().queryValue("batch_process"), QString("true"));

    EXPECT_FALSE(f.form->detailsList()->isVisible());
    EXPECT_EQ(f.form->detailsButton()->text(), QString("View Details"));
    f.form->detailsButton()->click();
    EXPECT_EQ(f.form->detailsButton()->text(), QString("Hide Details"));
    EXPECT_TRUE(f.form->detailsList()->isVisible());
    EXPECT_LE(f.form->detailsList()->maximumHeight(), 200);
    const QList<QCheckBox*> boxes = f.form->rowBoxes();
    // One box per row, including the row with the unusable id, which is why there are four boxes
    // for three counted items.
    ASSERT_EQ(boxes.size(), 4);
    EXPECT_EQ(boxes.at(0)->accessibleName(), QString("Select settlement #1, Wanjiku"));
    // Index 2 is the row with id "x": it cannot be ticked, so it cannot enter the selection.
    EXPECT_FALSE(boxes.at(2)->isChecked());
    EXPECT_FALSE(boxes.at(2)->isEnabled());
    // Taking out row 1 leaves items 3 - 1 = 2 and a total of 1,750.50 - 1,500 = 250.50; ticking it
    // again restores the sum.
    boxes.at(0)->setChecked(false);
    EXPECT_EQ(f.form->itemsValue()->text(), QString("2"));
    EXPECT_EQ(f.form->totalValue()->text(), QString("KSh 250.50"));
    boxes.at(0)->setChecked(true);
    EXPECT_EQ(f.form->totalValue()->text(), QString("KSh 1,750.50"));

    // The five filter lines follow the list's filters.
    const QList<QPair<QString, QString>> lines = f.form->filterSummary();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.at(0), (QPair<QString, QString>{"Landlord", "All landlords"}));
    EXPECT_EQ(lines.at(4), (QPair<QString, QString>{"Date Range", "All dates"}));
}

TEST(BatchActionDialog, FailedLoadShowsTheRedPanel)
{
    BatchDialogFixture f;
    f.candidateStatus = 500;
    // A failed load also ends the loading state, so open() returns normally here.
    f.open();
    EXPECT_TRUE(f.form->errorPanel()->isVisible());
    EXPECT_FALSE(f.form->summaryPanel()->isVisible());
    EXPECT_TRUE(f.form->errorLine()->text().startsWith("Failed to load batch settlement details: "))
        << f.form->errorLine()->text().toStdString();
    EXPECT_TRUE(f.form->batchRows().isEmpty());
    // Choosing an action is not enough to enable Continue when no candidates were loaded.
    f.pick(f.form->actionBox(), "approve");
    EXPECT_FALSE(f.form->continueButton()->isEnabled());
}

TEST(BatchActionDialog, ContinueIsEnabledByActionAndPaymentDetails)
{
    BatchDialogFixture f;
    // One pending and one approved row, so each action has exactly one row it accepts.
    f.candidates = batchRowsOf(R"([{"id":1,"status":"pending","net_payable":10},{"id":2,"status":"approved","net_payable":10}])");
    f.open();
    EXPECT_FALSE(f.form->continueButton()->isEnabled()); // no action
    // The approved row has to leave before "approve" is chosen, because the choice itself is
    // checked against the selection and would raise the refusal.
    f.form->setSelected(2, false);
    f.pick(f.form->actionBox(), "approve");
    EXPECT_TRUE(f.form->continueButton()->isEnabled());
    EXPECT_FALSE(f.form->paymentPanel()->isVisible());
    f.form->setSelected(2, true);
    f.form->setSelected(1, false);
    f.pick(f.form->actionBox(), "process");
    EXPECT_TRUE(f.form->paymentPanel()->isVisible());
    EXPECT_FALSE(f.form->continueButton()->isEnabled()); // no method
    f.pick(f.form->methodBox(), "cash");
    // Choosing cash starts loading the cash balance, and Continue is checked only after that has
    // finished.
    ASSERT_TRUE(spinUntil([&] { return !f.form->cashLoading(); }));
    EXPECT_EQ(f.form->cashValue()->text(), QString("KSh 5,000.00"));
    EXPECT_TRUE(f.form->continueButton()->isEnabled());
    f.pick(f.form->methodBox(), "bank");
    EXPECT_FALSE(f.form->continueButton()->isEnabled()); // no account
    QComboBox* banks = f.form->pickers()->banks();
    // The banks load asynchronously; picking before the box is filled and enabled would not find
    // the entry.
    ASSERT_TRUE(spinUntil([&] { return banks->count() == 2 && banks->isEnabled(); }));
    f.pick(banks, QVariant::fromValue<qint64>(1));
    // A bank alone is not sufficient, the account has to follow.
    EXPECT_FALSE(f.form->continueButton()->isEnabled());
    QComboBox* accounts = f.form->pickers()->accounts();
    ASSERT_TRUE(spinUntil([&] { return accounts->count() == 2 && accounts->isEnabled(); }));
    f.pick(accounts, QVariant::fromValue<qint64>(11));
    EXPECT_TRUE(f.form->continueButton()->isEnabled());
    // Choosing the action again clears the payment details.
    f.pick(f.form->actionBox(), "process");
    // The index did not change, so this depends on the dialog reacting to activated, which pick()
    // emits even for the entry already chosen.
    EXPECT_FALSE(f.form->paymentMethod().has_value());
    EXPECT_FALSE(f.form->continueButton()->isEnabled());
    // An unticked batch still lets Continue lead to the refusal, never to the confirmation.
    f.pick(f.form->methodBox(), "cash");
    ASSERT_TRUE(spinUntil([&] { return !f.form->cashLoading(); }));
    f.form->setSelected(2, false);
    EXPECT_EQ(f.form->itemsValue()->text(), QString("0"));
    EXPECT_EQ(f.form->totalValue()->text(), QString("KSh 0.00"));
    EXPECT_TRUE(f.form->continueButton()->isEnabled());
    // Submitting the form stands in for pressing Continue.
    f.form->dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return batchTopIs(f.window, "BatchRefusalDialog"); }));
    EXPECT_TRUE(f.refusalTexts().contains("No settlements selected for processing."));
    f.answerRefusal(true);
    EXPECT_TRUE(f.batches().isEmpty());
}

TEST(BatchActionDialog, RefusalsAfterEachTrigger)
{
    BatchDialogFixture f;
    f.open();
    // "Approve All" chosen with an approved and a paid row selected: the choice form.
    f.pick(f.form->actionBox(), "approve");
    // All three usable rows are selected after loading, so approving meets row 2 (approved) and
    // row 3 (paid).
    ASSERT_TRUE(spinUntil([&] { return batchTopIs(f.window, "BatchRefusalDialog"); }));
    QStringList texts = f.refusalTexts();
    EXPECT_TRUE(texts.contains("Cannot Approve Settlements")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Remove invalid settlements from the selection to continue."));
    EXPECT_TRUE(texts.contains("Already approved"));
    EXPECT_TRUE(texts.contains("Already paid"));
    // The candidates carry no period fields, so dashes stand in for the dates.
    EXPECT_TRUE(texts.contains("Period: - - -"));
    // Unticked: nothing changes, the action stays none.
    f.answerRefusal(false);
    EXPECT_FALSE(f.form->action().has_value());
    // The box is rolled back along with the action, so it does not show a choice that is not in
    // force.
    EXPECT_EQ(f.form->actionBox()->currentIndex(), -1);
    EXPECT_EQ(f.form->selection().size(), 3);
    // Ticked: the refused rows leave and "approve" is in force.
    f.pick(f.form->actionBox(), "approve");
    f.answerRefusal(true);
    EXPECT_EQ(f.form->action(), std::optional<QString>("approve"));
    // Only the pending row survives: {1, 2, 3} without 2 and 3.
    EXPECT_EQ(f.form->selection(), (QSet<qint64>{1}));

    // "Process All" chosen: the processing form; ticked, the action stays, and the next choice passes.
    for (qint64 id : {1, 2, 3})
        f.form->setSelected(id, true);
    f.pick(f.form->actionBox(), "process");
    ASSERT_TRUE(spinUntil([&] { return batchTopIs(f.window, "BatchRefusalDialog"); }));
    texts = f.refusalTexts();
    EXPECT_TRUE(texts.contains("Cannot Process Settlements"));
    EXPECT_TRUE(texts.contains("Not approved (status: pending)"));
    EXPECT_TRUE(texts.contains("Already paid"));
    f.answerRefusal(true);
    // Processing differs from approving: removing the refused rows does not put "process" in
    // force, so the earlier "approve" remains until the user chooses again.
    EXPECT_EQ(f.form->action(), std::optional<QString>("approve"));
    EXPECT_EQ(f.form->selection(), (QSet<qint64>{2}));
    // Now only the approved row 2 is selected, so the same choice passes without a refusal.
    f.pick(f.form->actionBox(), "process");
    EXPECT_EQ(f.form->action(), std::optional<QString>("process"));
    EXPECT_TRUE(f.form->paymentPanel()->isVisible());

    // "Continue" with approve over an approved row: the Continue form, with the property (else the id) on its card.
    f.pick(f.form->actionBox(), "approve");
    ASSERT_TRUE(spinUntil([&] { return batchTopIs(f.window, "BatchRefusalDialog"); }));
    f.answerRefusal(false);
    // Ticking rows is not checked by itself. To reach the refusal raised by Continue, "approve" is
    // first chosen with only row 1 selected, and the rows it cannot accept are added afterwards.
    f.form->setSelected(2, false);
    f.form->setSelected(1, true);
    f.pick(f.form->actionBox(), "approve");
    f.form->setSelected(2, true);
    f.form->setSelected(3, true);
    f.form->dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return batchTopIs(f.window, "BatchRefusalDialog"); }));
    texts = f.refusalTexts();
    EXPECT_TRUE(texts.contains("Some settlements cannot be approved because they are already approved or paid."));
    EXPECT_TRUE(texts.contains("Kilimani"));
    EXPECT_TRUE(texts.contains("3")); // no property_name: the id
    f.answerRefusal(false);
    // Declining the removal leaves the whole selection as it was, so the next Continue is refused
    // again.
    EXPECT_EQ(f.form->selection(), (QSet<qint64>{1, 2, 3}));
    f.form->dialog()->submit();
    // No separate wait is needed after the submit, since answerRefusal() waits for the refusal
    // dialog itself.
    f.answerRefusal(true);
    EXPECT_EQ(f.form->selection(), (QSet<qint64>{1}));
    EXPECT_EQ(f.form->action(), std::optional<QString>("approve"));
    EXPECT_TRUE(f.batches().isEmpty());
}

TEST(BatchActionDialog, ApprovalConfirmedSendsOneBatchAndReloadsTheList)
{
    BatchDialogFixture f;
    f.candidates = batchRowsOf(R"([{"id":1,"status":"pending","landlord_name":"Wanjiku","net_payable":1500}])");
    // Keeps the batch running long enough to observe the processing state and to try Continue
    // again meanwhile.
    f.batchDelay = 200;
    f.open();
    f.pick(f.form->actionBox(), "approve");
    f.form->dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return batchTopIs(f.window, "BatchConfirmDialog"); }));
    FormDialog* confirm = batchTop(f.window);
    EXPECT_EQ(confirm->findChild<PlainLabel*>("batchConfirmLead")->text(),
              QString("You are about to approve 1 settlement(s) with a total of KSh 1,500.00."));
    // Taken before confirming, so a higher count later can only come from requests made after this
    // point.
    const int listBefore = int(f.listRequests().size());
    // Submitted twice in a row, like a double click; the single recorded batch below shows that
    // the second one sends nothing.
    confirm->submit();
    confirm->submit();
    ASSERT_TRUE(spinUntil([&] { return f.c->isBatchProcessing(); }));
    // A second Continue while the batch runs does nothing.
    f.form->dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return f.bridge.messages("success").size() == 1; }, 3000));
    EXPECT_EQ(f.bridge.messages("success").first(), QString("Successfully approved 1 settlement"));
    EXPECT_EQ(f.batches().size(), 1);
    EXPECT_EQ(f.batches().first().jsonBody(),
              QJsonDocument::fromJson(R"({"action":"approve","include_all":false,"settlement_ids":[1]})").object());
    EXPECT_TRUE(f.bridge.messages("loading").contains("Processing batch action..."));
    // The recording bridge closes the success dialog without its button: the list is reloaded all the same.
    ASSERT_TRUE(spinUntil([&] { return int(f.listRequests().size()) > listBefore && !f.c->list()->state()->isBusy(); }));
    EXPECT_FALSE(f.c->isBatchProcessing());
    // No modal may remain: the confirmation and the batch dialog are both closed after success.
    EXPECT_EQ(ModalHost::topDialog(f.window.window.get()), nullptr);
}

TEST(BatchActionDialog, FailedBatchKeepsTheDialogAndPartialSuccessWarns)
{
    BatchDialogFixture f;
    // Both rows are approved, so choosing "process" with everything selected raises no refusal.
    f.candidates = batchRowsOf(R"([{"id":2,"status":"approved","net_payable":10},{"id":4,"status":"approved","net_payable":5}])");
    f.batchStatus = 422;
    f.batchBody = R"({"success":false,"message":"Insufficient cash balance for this batch"})";
    f.open();
    f.pick(f.form->actionBox(), "process");
    f.pick(f.form->methodBox(), "cash");
    ASSERT_TRUE(spinUntil([&] { return f.form->continueButton()->isEnabled(); }));
    f.form->dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return batchTopIs(f.window, "BatchConfirmDialog"); }));
    batchTop(f.window)->submit();
    ASSERT_TRUE(spinUntil([&] { return f.bridge.messages("error").size() == 1; }));
    // The server's own message is shown to the user unchanged.
    EXPECT_EQ(f.bridge.messages("error").first(), QString("Insufficient cash balance for this batch"));
    // Ids go out in ascending order here, and a cash payment carries no bank_account_id.
    EXPECT_EQ(f.batches().last().jsonBody(),
              QJsonDocument::fromJson(R"({"action":"process","include_all":false,"payment_method":"cash","settlement_ids":[2,4]})")
                  .object());
    EXPECT_FALSE(f.c->isBatchProcessing());
    // After a failure the batch dialog is on top again and usable, with its choices kept, so the
    // user can retry.
    ASSERT_TRUE(spinUntil([&] { return batchTopIs(f.window, "BatchActionDialog") && !f.form->dialog()->isBusy(); }));
    EXPECT_EQ(f.form->action(), std::optional<QString>("process"));

    // Some settlements refused: the success text counts what was done and the warning lists the rest.
    f.batchStatus = 200;
    f.batchBody = R"({"success":true,"data":{"succeeded":[2],"failed":[{"id":4,"reason":"Not approved"}]}})";
    // Neither action nor method is chosen again: the retry reaches the confirmation with the
    // values kept from the failed attempt.
    f.form->dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return batchTopIs(f.window, "BatchConfirmDialog"); }));
    batchTop(f.window)->submit();
    ASSERT_TRUE(spinUntil([&] { return f.bridge.messages("success").size() == 1; }));
    // The count comes from the answer, not the request: two ids were sent, but only [2] is listed
    // as succeeded.
    EXPECT_EQ(f.bridge.messages("success").first(), QString("Successfully processed 1 settlement"));
    ASSERT_EQ(f.bridge.successWarnings.size(), 1);
    // The warning names the refused settlement by id together with the server's reason.
    EXPECT_TRUE(f.bridge.successWarnings.first().value_or("").contains("#4: Not approved"));
}

TEST(BatchActionDialog, BankConfirmationNamesTheAccountAsListed)
{
    BatchDialogFixture f;
    f.candidates = batchRowsOf(R"([{"id":2,"status":"approved","net_payable":10}])");
    f.open();
    f.pick(f.form->actionBox(), "process");
    f.pick(f.form->methodBox(), "bank");
    QComboBox* banks = f.form->pickers()->banks();
    ASSERT_TRUE(spinUntil([&] { return banks->count() == 2 && banks->isEnabled(); }));
    f.pick(banks, QVariant::fromValue<qint64>(1));
    QComboBox* accounts = f.form->pickers()->accounts();
    ASSERT_TRUE(spinUntil([&] { return accounts->count() == 2 && accounts->isEnabled(); }));
    f.pick(accounts, QVariant::fromValue<qint64>(11));
    f.form->dialog()->submit();
    ASSERT_TRUE(spinUntil([&] { return batchTopIs(f.window, "BatchConfirmDialog"); }));
    // Despite the helper's name, the form on top here is the confirmation.
    const QStringList texts = f.refusalTexts();
    EXPECT_TRUE(texts.contains("Makao Homes Operations - 11001")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("KCB Bank Kenya"));
    batchTop(f.window)->submit();
    ASSERT_TRUE(spinUntil([&] { return f.bridge.messages("success").size() == 1; }));
    // Only the account's id, 11, is sent; the chosen bank's id, 1, just narrows the account list
    // and is not part of the body.
    EXPECT_EQ(f.batches().last().jsonBody(),
              QJsonDocument::fromJson(
                  R"({"action":"process","include_all":false,"payment_method":"bank","bank_account_id":11,"settlement_ids":[2]})")
                  .object());
}

TEST(BatchActionDialog, FilterSubDialogLoadsUnitsRestoresOnCancelAndReloadsBothOnApply)
{
    BatchDialogFixture f;
    // The filter dialog offers the controller's properties, so they have to be loaded before one
    // is picked.
    ASSERT_TRUE(spinUntil([&] { return !f.c->isLoadingProperties() && !f.c->propertiesForDropdown().isEmpty(); }));
    f.open();
    // A copy, not a reference, so it still holds the old filters after the sub-dialog has changed
    // the controller's.
    const SettlementFilters before = f.c->filters();
    f.form->modifyFiltersButton()->click();
    ASSERT_TRUE(spinUntil([&] { return batchTopIs(f.window, "BatchFilterDialog"); }));
    FormDialog* sub = batchTop(f.window);
    auto* property = sub->findChild<QComboBox*>("batchFilterProperty");
    auto* unit = sub->findChild<QComboBox*>("batchFilterUnit");
    auto* status = sub->findChild<QComboBox*>("batchFilterStatus");
    // A status can be offered for filtering even though no candidate in the fixture has it.
    EXPECT_GE(status->findData("processed"), 0);
    f.pick(property, QVariant::fromValue<qint64>(2));
    // The chosen property's units are offered.
    ASSERT_TRUE(spinUntil([&] { return unit->findData(QVariant::fromValue<qint64>(201)) >= 0; }));
    f.pick(unit, QVariant::fromValue<qint64>(201));
    // Choices reach the controller at once, before Apply. Cancel therefore has to put the old
    // filters back, which the checks after it confirm.
    EXPECT_EQ(f.c->selectedUnitId(), std::optional<qint64>(201));
    sub->cancel();
    ASSERT_TRUE(spinUntil([&] { return !f.form->innerDialogOpen(); }));
    EXPECT_EQ(f.c->filters(), before);
    // The units loaded for the abandoned property must go too, or they would be offered without a
    // matching property.
    EXPECT_TRUE(f.c->unitsForDropdown().isEmpty());

    // Apply: the candidates and the list follow the new status; an earlier slow load is dropped.
    const int listBefore = int(f.listRequests().size());
    f.form->modifyFiltersButton()->click();
    ASSERT_TRUE(spinUntil([&] { return batchTopIs(f.window, "BatchFilterDialog"); }));
    // Fetched again, because the earlier pointer belongs to the sub-dialog that was cancelled.
    sub = batchTop(f.window);
    f.pick(sub->findChild<QComboBox*>("batchFilterStatus"), "approved");
    sub->submit();
    // The row count is part of the wait because not loading alone would also hold before the new
    // load starts; the old set had four rows, the approved one has one.
    ASSERT_TRUE(spinUntil([&] { return !f.form->batchLoading() && f.form->batchRows().size() == 1; }));
    EXPECT_EQ(f.form->batchRows().first().value("id").toInt(), 2);
    EXPECT_EQ(f.c->selectedStatus(), std::optional<QString>("approved"));
    // Looks only at requests made since listBefore and skips those with the batch flag, so that
    // the candidates' reload cannot pass for the list's.
    ASSERT_TRUE(spinUntil([&] {
        for (const RecordedRequest& r : f.listRequests().mid(listBefore))
            if (r.queryValue("batch_process") != "true" && r.queryValue("status") == "approved")
                return true;
        return false;
    }));
}

TEST(BatchActionDialog, OnlyTheLatestCandidateLoadCounts)
{
    BatchDialogFixture f;
    f.delayByStatus[""] = 400; // the first load, without a status
    f.open(false);
    f.form->modifyFiltersButton()->click();
    ASSERT_TRUE(spinUntil([&] { return batchTopIs(f.window, "BatchFilterDialog"); }));
    FormDialog* sub = batchTop(f.window);
    // The "paid" load has no delay of its own, so its answer overtakes the first one, which takes
    // 400 ms.
    f.pick(sub->findChild<QComboBox*>("batchFilterStatus"), "paid");
    sub->submit();
    ASSERT_TRUE(spinUntil([&] { return f.form->batchLoaded(); }, 3000));
    // Longer than the 400 ms of the first answer, so that one has arrived by now. Had it been
    // applied, there would be four rows and {1, 2, 3} selected.
    spinFor(500);
    ASSERT_EQ(f.form->batchRows().size(), 1);
    EXPECT_EQ(f.form->batchRows().first().value("id").toInt(), 3);
    EXPECT_EQ(f.form->selection(), (QSet<qint64>{3}));
}

TEST(BatchActionDialog, AggregateOpensItAndItFillsThePhoneWindow)
{
    // A narrow window, in which the dialog is expected to take the full screen.
    BatchDialogFixture f(599);
    auto* screen = f.window.put(new LandlordSettlementsScreen(0));
    QPushButton* aggregate = screen->settlementsTab()->findChild<SettlementFilterBar*>()->aggregateButton();
    // The button may not be enabled right after the screen is created, and clicking a disabled
    // button does nothing.
    ASSERT_TRUE(spinUntil([&] { return aggregate->isEnabled(); }));
    aggregate->click();
    ASSERT_TRUE(spinUntil([&] { return batchTopIs(f.window, "BatchActionDialog"); }));
    EXPECT_TRUE(batchTop(f.window)->isFullScreen());
    // While a batch runs the button rests and a spinner takes its icon's place.
    f.c->setBatchProcessing(true);
    // There is no waiting between the setter and this check, so the button has to follow the
    // controller's state synchronously.
    EXPECT_FALSE(aggregate->isEnabled());
    EXPECT_TRUE(aggregate->icon().isNull());
    // Picks the spinner by its accessible name, so another spinner inside the button would not be
    // mistaken for it.
    auto spinnerOf = [aggregate]() -> DotSpinner* {
        for (DotSpinner* s : aggregate->findChildren<DotSpinner*>())
            if (s->accessibleName() == QLatin1String("Processing batch"))
                return s;
        return nullptr;
    };
    ASSERT_NE(spinnerOf(), nullptr);
    // isVisibleTo asks about visibility relative to the button, so the result does not depend on
    // whether the window itself is shown.
    EXPECT_TRUE(spinnerOf()->isVisibleTo(aggregate));
    f.c->setBatchProcessing(false);
    EXPECT_TRUE(aggregate->isEnabled());
    EXPECT_FALSE(aggregate->icon().isNull());
    // The spinner is hidden, not deleted, when the batch ends, so looking it up again still finds
    // it.
    EXPECT_FALSE(spinnerOf()->isVisibleTo(aggregate));
}

} // namespace
