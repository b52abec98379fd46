/*
 * Tests the vendor add and edit form on its own, with a submit callback in place of a server.
 * VendorFormFixture opens the dialog in a detached coroutine, gathers the bodies the form submits
 * and stores the dialog's result once it closes, so an empty result means the form is still open.
 * Tests type into widgets found by object name, press save or cancel, and look at the error
 * labels, the request body and which dialog lies on top. With hold set, a submit waits on a timer,
 * which lets a test look at the form in the middle of saving.
 */
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/signal_wait.h"
#include "maintenance/screens/vendor_form_dialog.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/toggle_switch.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct VendorFormFixture {
    VendorFormFixture() : window(std::make_unique<QWidget>())
    {
        window->resize(1280, 900);
        window->show();
        DialogUtils::setRootWindow(window.get());
    }
    // Clears the global root window first, since the window it points to is deleted with the
    // members right after.
    ~VendorFormFixture()
    {
        DialogUtils::setRootWindow(nullptr);
    }

    // Opens the form; the submit answers `answer` once `release` is set (at once when not held).
    VendorFormDialog* open(std::optional<MaintenanceVendor> vendor = std::nullopt)
    {
        VendorFormDialog::OnSubmit submit = [this](QJsonObject body) -> QCoro::Task<bool> {
            // Noted before the wait, so a test can tell that a submit has arrived while it is
            // still being held.
            bodies.append(body);
            if (hold) {
                QTimer* gate = release.get();
                // Suspends until the timer's next timeout. The test starts that timer itself, and
                // only after it has seen the body arrive.
                co_await nextTimeout(gate);
            }
            // Both answer and hold are read when the form submits, not when it opens, so they may
            // be set any time before the save button is pressed.
            co_return answer;
        };
        dialog = new VendorFormDialog(vendor ? "Edit Vendor" : "Add Vendor", vendor, submit, window.get());
        // Forgets the result of an earlier opening, which would otherwise look like this dialog
        // having closed already.
        result.reset();
        // The lambda captures nothing and takes its pointers as parameters on purpose. Parameters
        // are copied into the coroutine's frame, while captures would die with the temporary
        // lambda at the end of this statement, long before the dialog closes.
        fireAndForget([](VendorFormFixture* f, VendorFormDialog* d) -> QCoro::Task<void> {
            f->result = co_await FormDialog::open(d, f->window.get());
        }(this, dialog), "test");
        return dialog;
    }
    QLineEdit* line(const char* name) const { return dialog->findChild<QLineEdit*>(name); }
    // Answers an empty string for a hidden label and also for a missing one, so a mistyped name
    // looks like no error being shown.
    QString message(const char* name) const
    {
        auto* label = dialog->findChild<PlainLabel*>(name);
        return label && label->isVisibleTo(dialog) ? label->text() : QString();
    }
    // The chips share one object name, and their text gains a tick when chosen, so the trade
    // property is what tells them apart. An unknown trade gives null.
    QPushButton* chip(const QString& trade) const
    {
        for (auto* c : dialog->findChildren<QPushButton*>("tradeChip"))
            if (c->property("trade").toString() == trade)
                return c;
        return nullptr;
    }
    ModalHost* top() const { return ModalHost::topDialog(window.get()); }
    // False when another dialog covers the form and also when no dialog is left. Tests that wait
    // for a covering dialog therefore check top() as well.
    bool formOnTop() const { return top() && top()->content() == dialog; }

    std::unique_ptr<QWidget> window;
    VendorFormDialog* dialog = nullptr;
    std::optional<int> result;
    QList<QJsonObject> bodies;
    bool answer = true;
    bool hold = false;
    std::unique_ptr<QTimer> release = std::make_unique<QTimer>();
};

// The starting point for the edit tests. Its two trades in this order, its active status and its
// emergency flag are what the unsaved-changes cases are measured against.
MaintenanceVendor storedVendor()
{
    MaintenanceVendor v;
    v.id = 8;
    v.name = "Juma Plumbing";
    v.contactName = "Juma";
    v.contactEmail = "juma@example.co.ke";
    v.contactPhone = "254712000111";
    v.notes = "Westlands";
    v.status = "active";
    v.services = QStringList{"Plumbing", "Painting"};
    v.supportsEmergencyJobs = true;
    return v;
}

} // namespace

TEST(VendorFormDialogTest, FieldChecksRunOnSaveOnly)
{
    // message serves as both expectations: the text of the error label and, when empty, that
    // validate() passes.
    struct Case {
        const char* field;
        QString text;
        const char* errorLabel;
        QString message; // empty: passes
    };
    const QString too = "Must not exceed %1 characters";
    const QString mail190 = QString(181, 'a') + "@mail.com"; // 190 characters
    // Lengths are tested on both sides of each limit, 190 and 191 or 60 and 61, and count after
    // trimming: 190 letters with two spaces on either side still pass. A blank name fails where a
    // blank contact name is fine. Quoted local parts and bracketed IP addresses are accepted,
    // while a domain without a dot, a one-letter ending or a double dot is not.
    const QList<Case> cases{
        {"vendorName", QString(190, 'n'), "vendorNameError", ""},
        {"vendorName", "  " + QString(190, 'n') + "  ", "vendorNameError", ""},
        {"vendorName", QString(191, 'n'), "vendorNameError", too.arg(190)},
        {"vendorName", "    ", "vendorNameError", "Vendor name is required"},
        {"contactName", QString(190, 'c'), "contactNameError", ""},
        {"contactName", QString(191, 'c'), "contactNameError", too.arg(190)},
        {"contactName", "   " + QString(190, 'c') + " ", "contactNameError", ""},
        {"contactName", "   ", "contactNameError", ""},
        {"contactPhone", QString(60, '7'), "contactPhoneError", ""},
        {"contactPhone", QString(61, '7'), "contactPhoneError", too.arg(60)},
        {"contactEmail", mail190, "contactEmailError", ""},
        {"contactEmail", "b" + mail190, "contactEmailError", too.arg(190)},
        {"contactEmail", "  juma@example.co.ke  ", "contactEmailError", ""},
        {"contactEmail", "\"juma k\"@example.com", "contactEmailError", ""},
        {"contactEmail", "juma@[10.0.0.1]", "contactEmailError", ""},
        {"contactEmail", "juma@localhost", "contactEmailError", "Please enter a valid email address"},
        {"contactEmail", "juma@example.c", "contactEmailError", "Please enter a valid email address"},
        {"contactEmail", "ju..ma@example.com", "contactEmailError", "Please enter a valid email address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text.left(30).toStdString());
        VendorFormFixture f;
        f.open();
        // A valid name first, so that only the field under test can fail. In the vendorName cases
        // the next line replaces it.
        f.line("vendorName")->setText("Juma Plumbing");
        f.line(c.field)->setText(c.text);
        // Typing shows nothing yet.
        EXPECT_EQ(f.message(c.errorLabel), QString());
        // No trade is chosen here and validate() still passes, so the trade rule lies outside it
        // and is tested separately below.
        EXPECT_EQ(f.dialog->validate(), c.message.isEmpty());
        EXPECT_EQ(f.message(c.errorLabel), c.message);
    }
}

TEST(VendorFormDialogTest, TheMissingTradeErrorComesOnlyAfterTheFieldChecks)
{
    VendorFormFixture f;
    f.open();
    // The form is empty, so both rules are broken at once. Only the field error may show.
    f.dialog->submitButton()->click();
    EXPECT_EQ(f.message("vendorNameError"), "Vendor name is required");
    EXPECT_TRUE(f.formOnTop()); // no error dialog over it
    f.line("vendorName")->setText("Juma Plumbing");
    f.dialog->submitButton()->click();
    // With the name filled in, the missing trade is reported by a second dialog that covers the
    // form.
    ASSERT_TRUE(spinUntil([&] { return f.top() && !f.formOnTop(); }));
    EXPECT_TRUE(f.bodies.isEmpty());
    // Gathers all labels of the covering dialog, so the check does not depend on the name of the
    // one holding the message.
    QStringList texts;
    for (auto* l : f.top()->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("At least one trade must be selected.")) << texts.join('|').toStdString();
}

TEST(VendorFormDialogTest, BodyHasEightKeysTrimmedWithNullsAndTradesInTheOrderChosen)
{
    VendorFormFixture f;
    f.open();
    f.line("vendorName")->setText("  Juma Plumbing ");
    f.line("contactEmail")->setText(" juma@example.co.ke ");
    f.line("contactPhone")->setText("   ");
    // The choice grows and shrinks with the clicks: Painting; Painting, Plumbing; Plumbing;
    // Plumbing, General Repairs; and last Plumbing, General Repairs, Painting. The body must list
    // the trades in that final order.
    f.chip("Painting")->click();
    f.chip("Plumbing")->click();
    f.chip("Painting")->click(); // unchosen
    f.chip("General Repairs")->click();
    f.chip("Painting")->click(); // chosen again: last
    EXPECT_TRUE(f.chip("Painting")->isChecked());
    EXPECT_TRUE(f.chip("Painting")->text().startsWith(QString::fromUtf8("\u2713")));
    f.dialog->findChild<ToggleSwitch*>("emergencySwitch")->click();
    f.dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.result.has_value(); }));
    EXPECT_EQ(*f.result, ModalHost::Accepted);
    ASSERT_EQ(f.bodies.size(), 1);
    const QJsonObject body = f.bodies[0];
    // Blank fields are sent as null and not left out. A missing key would read as undefined, for
    // which isNull() is false, so the null checks below also prove that the keys are there.
    EXPECT_EQ(body.size(), 8);
    EXPECT_EQ(body.value("name").toString(), "Juma Plumbing");
    EXPECT_TRUE(body.value("contact_name").isNull());
    EXPECT_EQ(body.value("contact_email").toString(), "juma@example.co.ke");
    EXPECT_TRUE(body.value("contact_phone").isNull());
    EXPECT_TRUE(body.value("notes").isNull());
    // The status box was not touched, so this is what a new vendor starts with.
    EXPECT_EQ(body.value("status").toString(), "active");
    EXPECT_EQ(body.value("services").toArray(), (QJsonArray{"Plumbing", "General Repairs", "Painting"}));
    EXPECT_EQ(body.value("supports_emergency_jobs"), QJsonValue(true));
}

TEST(VendorFormDialogTest, EditModeKeepsAStatusOutsideTheFourAndSendsClearedFieldsAsNull)
{
    VendorFormFixture f;
    MaintenanceVendor v = storedVendor();
    v.status = "on_hold";
    f.open(v);
    auto* status = f.dialog->findChild<QComboBox*>("vendorStatus");
    ASSERT_NE(status, nullptr);
    // The box has no entry for on_hold and so selects nothing. The body must still carry the
    // stored status, or an unrelated edit would silently change it.
    EXPECT_EQ(status->currentIndex(), -1);
    EXPECT_EQ(f.dialog->findChild<PlainLabel*>("bannerSubtitle")->text(), "Modify vendor details");
    f.line("contactName")->clear();
    EXPECT_EQ(f.dialog->requestBody().value("status").toString(), "on_hold");
    EXPECT_TRUE(f.dialog->requestBody().value("contact_name").isNull());
    EXPECT_EQ(f.dialog->bodyKeys(), (QStringList{"name", "contact_name", "contact_email", "contact_phone", "notes", "status",
                                                 "services", "supports_emergency_jobs"}));

    // A vendor without trades cannot be saved without choosing one.
    VendorFormFixture g;
    // Making g moved the root window for dialogs over to g's window, so f is not used from here
    // on.
    MaintenanceVendor bare = storedVendor();
    bare.services.reset();
    g.open(bare);
    g.dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return g.top() && !g.formOnTop(); }));
    EXPECT_TRUE(g.bodies.isEmpty());
}

TEST(VendorFormDialogTest, UnsavedChanges)
{
    struct Case {
        const char* what;
        bool edit;
        std::function<void(VendorFormFixture&)> change;
        bool changed;
    };
    // Setting the index from code does not emit activated, which Qt sends for a user's choice
    // only, so the helper emits it by hand.
    auto status = [](VendorFormFixture& f, int index) {
        auto* box = f.dialog->findChild<QComboBox*>("vendorStatus");
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    };
    // What counts is the difference from the state at opening, not whether something was touched:
    // a status moved there and back, or the same name with padding, leaves the form unchanged.
    const QList<Case> cases{
        {"untouched", false, [](VendorFormFixture&) {}, false},
        {"spaces only", false, [](VendorFormFixture& f) { f.line("vendorName")->setText("   "); }, false},
        {"status there and back", false, [&](VendorFormFixture& f) { status(f, 1); status(f, 0); }, false},
        {"status inactive", false, [&](VendorFormFixture& f) { status(f, 1); }, true},
        {"a trade", false, [](VendorFormFixture& f) { f.chip("Masonry")->click(); }, true},
        {"emergency", false, [](VendorFormFixture& f) { f.dialog->findChild<ToggleSwitch*>("emergencySwitch")->click(); }, true},
        {"edit untouched", true, [](VendorFormFixture&) {}, false},
        {"edit padded same name", true, [](VendorFormFixture& f) { f.line("vendorName")->setText(" Juma Plumbing "); }, false},
        {"edit name", true, [](VendorFormFixture& f) { f.line("vendorName")->setText("Juma & Sons"); }, true},
        {"edit swapped trade", true, [](VendorFormFixture& f) {
             // Still two trades, but Masonry in place of Painting, so comparing the number of
             // trades would not be enough.
             f.chip("Painting")->click();
             f.chip("Masonry")->click();
         }, true},
        {"edit trade out and in", true, [](VendorFormFixture& f) {
             // The order turns from Plumbing, Painting into Painting, Plumbing. That is no change,
             // so the comparison has to ignore order.
             f.chip("Plumbing")->click();
             f.chip("Plumbing")->click();
         }, false},
        {"edit emergency off", true, [](VendorFormFixture& f) { f.dialog->findChild<ToggleSwitch*>("emergencySwitch")->click(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VendorFormFixture f;
        f.open(c.edit ? std::optional<MaintenanceVendor>(storedVendor()) : std::nullopt);
        c.change(f);
        EXPECT_EQ(f.dialog->_hasUnsavedChanges(), c.changed);
        // Cancel closes at once when nothing changed, else asks first.
        f.dialog->cancelButton()->click();
        if (c.changed) {
            ASSERT_TRUE(spinUntil([&] { return f.top() && !f.formOnTop(); }));
            EXPECT_FALSE(f.result.has_value());
            // Discarding closes the form, so its opener ends before the fixture goes.
            f.top()->findChild<QPushButton*>("confirmButton")->click();
        }
        // The opening coroutine writes into the fixture through a plain pointer, so both paths
        // wait for it to finish before the fixture goes out of scope.
        ASSERT_TRUE(spinUntil([&] { return f.result.has_value(); }));
    }
}

TEST(VendorFormDialogTest, WhileSavingEscIsIgnoredAndAFailureKeepsTheInput)
{
    VendorFormFixture f;
    f.hold = true;
    f.answer = false;
    f.open();
    f.line("vendorName")->setText("Juma Plumbing");
    f.chip("Plumbing")->click();
    f.dialog->submitButton()->click();
    // From here the submit is parked at the timer, and the form stays busy until the test lets it
    // go.
    ASSERT_TRUE(spinUntil([&] { return f.bodies.size() == 1; }));
    EXPECT_TRUE(f.dialog->isBusy());
    EXPECT_FALSE(f.dialog->submitButton()->isEnabled());
    // Each of the next three inputs would end or repeat the save if it were let through: another
    // submit, Escape in a field, and a click in the top left corner of the dialog host.
    f.dialog->submitButton()->click();
    QTest::keyClick(f.line("vendorName"), Qt::Key_Escape);
    QTest::mouseClick(f.top(), Qt::LeftButton, {}, QPoint(3, 3));
    // Gives a wrongly accepted close or second submit time to show before the checks that nothing
    // happened.
    spinFor(50);
    EXPECT_TRUE(f.formOnTop());
    EXPECT_FALSE(f.result.has_value());
    EXPECT_EQ(f.bodies.size(), 1);
    // A single shot of zero milliseconds releases the held submit, which then answers false. The
    // form must come back usable, with the name and the trade as entered.
    f.release->setSingleShot(true);
    f.release->start(0);
    ASSERT_TRUE(spinUntil([&] { return !f.dialog->isBusy(); }));
    EXPECT_TRUE(f.formOnTop());
    EXPECT_EQ(f.line("vendorName")->text(), "Juma Plumbing");
    EXPECT_TRUE(f.chip("Plumbing")->isChecked());
    EXPECT_TRUE(f.dialog->submitButton()->isEnabled());
    EXPECT_FALSE(f.result.has_value());
}
