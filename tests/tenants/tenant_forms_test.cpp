/*
 * Drives the add dialog, the add page and the edit dialog for tenants through their real widgets
 * and checks what reaches an HTTP server running in the test. Each test builds its own fixture,
 * which registers the services, shows a window and sets the global dialog and router roots. A test
 * then fills the shared form, clicks a button, and spins the event loop until a request, a message
 * or a change of the top modal shows up. The checks cover validation messages, the exact JSON
 * body, the discard question, and how the date picker opens at wide and narrow sizes.
 */
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "lookups/api/lookups_api_service.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "services/tenants/tenant_controller.h"
#include "tenants/screens/add_tenant_dialog.h"
#include "tenants/screens/add_tenant_screen.h"
#include "tenants/screens/edit_tenant_dialog.h"
#include "tenants/screens/tenant_form.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_field.h"
#include "ui/widgets/back_guard.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window with the shared dialogs, a fixture back end and the tenant services.
struct TenantFormFixture {
    explicit TenantFormFixture(QSize size = QSize(1280, 800))
    {
        // Both API services are registered before the controller is looked up. The fixture server
        // is a member, so it is already constructed here and can supply the base URL.
        Registry::instance().put(new AgentTenantApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<TenantController>();
        controller = &Registry::instance().find<TenantController>();
        // An empty but successful tenant list, so that a list load during a test gets a
        // well-formed answer. Tests that need other timing or a write register their own reply
        // afterwards.
        server.on("GET", "/api/agent/tenants",
                  FixtureResponse::json(200, QJsonObject{{"success", true},
                                                         {"data", QJsonObject{{"data", QJsonArray{}}}}}));
        window.resize(size);
        window.show();
        // These two roots are global pointers into this fixture, so only one fixture should be
        // alive at a time. Tests that loop over cases create the fixture inside the loop body for
        // that reason.
        DialogUtils::setRootWindow(&window);
        RouterDelegate::setRoot(&router);
    }
    ~TenantFormFixture()
    {
        // The destructor body runs before the members are destroyed, so the global roots are
        // cleared while the window and router still exist and never point at dead objects.
        RouterDelegate::setRoot(nullptr);
        DialogUtils::setRootWindow(nullptr);
    }
    // Finds a T in the topmost modal. A child of the modal's content wins over the content itself,
    // and the result is null when no modal is open or neither matches. Waiting for a non-null
    // result is how the tests notice that a dialog or picker has come up.
    template <class T>
    T* topContent() const
    {
        ModalHost* h = ModalHost::topDialog(&window);
        return h ? h->content()->findChild<T*>() ? h->content()->findChild<T*>() : qobject_cast<T*>(h->content()) : nullptr;
    }
    // Matches either the visible text or the object name and returns the first hit in the topmost
    // modal only. A button in a dialog underneath is not found while a question lies on top of it.
    QPushButton* topButton(const QString& text) const
    {
        ModalHost* h = ModalHost::topDialog(&window);
        if (!h)
            return nullptr;
        for (auto* b : h->findChildren<QPushButton*>())
            if (b->text() == text || b->objectName() == text)
                return b;
        return nullptr;
    }
    template <class Dialog>
    Dialog* open(Dialog* dialog)
    {
        // The open task is started without waiting for it, because the test has to go on and work
        // with the dialog. The spin below then holds until this very dialog is the top content. It
        // is an EXPECT, so a timeout is recorded but the pointer is still returned.
        fireAndForget(FormDialog::open(dialog, &window), "test");
        EXPECT_TRUE(spinUntil([&] { return topContent<Dialog>() == dialog; }));
        return dialog;
    }
    // Answers the open date picker with `day`.
    bool pickDay(QDate day)
    {
        // Returns false if no picker comes up in time. It returns right after the click on apply,
        // so callers spin until the field's text has changed before they read it or submit.
        if (!spinUntil([&] { return topContent<DateRangePicker>() != nullptr; }))
            return false;
        auto* picker = topContent<DateRangePicker>();
        picker->setStart(day);
        picker->applyButton()->click();
        return true;
    }
    // The body of the last create or update.
    QJsonObject lastWrite() const
    {
        // Walks the recorded requests from newest to oldest, so reads that follow a write are
        // skipped. With no write at all it gives an empty object.
        for (auto it = server.requests().crbegin(); it != server.requests().crend(); ++it)
            if (it->method == "POST" || it->method == "PUT")
                return it->jsonBody();
        return {};
    }
    // Counts PUT as well as POST, which lets the edit tests use it for updates. Each comparison
    // adds 0 or 1 to the total.
    int posts() const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.method == "POST" || r.method == "PUT";
        return n;
    }

    // Members are destroyed in reverse order of declaration. The window goes first, with the
    // widgets it owns, while the router, the recording bridge and the server are still there.
    FixtureHttpServer server;
    RecordingUiBridge ui;
    RouterDelegate router{QStringLiteral("/agent/tenants")};
    QWidget window;
    // Not owned here; it is the instance that the registry handed out in the constructor.
    TenantController* controller = nullptr;
};

// Fills in the required fields of a create form. The blanks are deliberate: names and email must
// arrive trimmed, while the password must keep its spaces. "  abcdef  " has 10 characters and
// passes the minimum of 8, but trimmed it would have 6 and be refused. It writes to the password
// fields, so it cannot be used on the edit form, where password is null.
void fillCreate(TenantForm& f)
{
    f.firstName->setText("  Achieng ");
    f.lastName->setText("Otieno");
    f.email->setText("achieng.otieno@example.co.ke ");
    f.password->setText("  abcdef  ");
    f.confirmPassword->setText("  abcdef  ");
    f.phone->setText("0712 345 678");
}

QString messageOf(FormField* f) { return f->message(); }

// One way to spoil an otherwise valid form: change breaks it, field picks the input that must show
// the message. The name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct CreateCheckCase {
    const char* name;
    std::function<void(TenantForm&)> change;
    std::function<FormField*(TenantForm&)> field;
    const char* message;
};

class AddTenantDialogCheckTest : public ::testing::TestWithParam<CreateCheckCase> {};

TEST_P(AddTenantDialogCheckTest, RefusesWithItsMessage)
{
    const auto& c = GetParam();
    TenantFormFixture f;
    auto* dialog = f.open(new AddTenantDialog(f.controller, &f.window));
    fillCreate(dialog->form());
    c.change(dialog->form());
    dialog->submitButton()->click();
    // There is no event to wait for when nothing is sent, so the loop runs for a short fixed time
    // to let a wrongly sent request show up before the count is checked.
    spinFor(20);
    EXPECT_EQ(messageOf(c.field(dialog->form())), QString::fromUtf8(c.message));
    EXPECT_EQ(f.posts(), 0);
}

// One character over the limit of 100. It lives at namespace scope, so the lambdas below can use
// it without a capture.
const QString kLong101(101, QLatin1Char('a'));

// The length cases sit just past their limits: 51 against 50, 151 against 150, 191 against 190,
// and the long email is 140 + 12 = 152 against 150. A password of 7 characters misses the minimum
// of 8, and one of only spaces counts as missing rather than short. In confirmTrimmedDiffers the
// two passwords differ only by their outer spaces, which shows that they are compared untrimmed.
// Some changes upset a second field too, but only the chosen field's message is checked.
INSTANTIATE_TEST_SUITE_P(
    Checks, AddTenantDialogCheckTest,
    ::testing::Values(
        CreateCheckCase{"firstBlank", [](auto& t) { t.firstName->setText("   "); }, [](auto& t) { return t.firstName; },
                        "First name is required"},
        CreateCheckCase{"firstLong", [](auto& t) { t.firstName->setText(kLong101); }, [](auto& t) { return t.firstName; },
                        "Must not exceed 100 characters"},
        CreateCheckCase{"middleLong", [](auto& t) { t.middleName->setText(kLong101); }, [](auto& t) { return t.middleName; },
                        "Must not exceed 100 characters"},
        CreateCheckCase{"lastBlank", [](auto& t) { t.lastName->setText(""); }, [](auto& t) { return t.lastName; },
                        "Last name is required"},
        CreateCheckCase{"emailBlank", [](auto& t) { t.email->setText(" "); }, [](auto& t) { return t.email; },
                        "Email is required"},
        CreateCheckCase{"emailBad", [](auto& t) { t.email->setText("achieng@example"); }, [](auto& t) { return t.email; },
                        "Please enter a valid email address"},
        CreateCheckCase{"emailLong", [](auto& t) { t.email->setText(QString(140, 'a') + "@example.com"); },
                        [](auto& t) { return t.email; }, "Must not exceed 150 characters"},
        CreateCheckCase{"passwordBlank", [](auto& t) { t.password->setText("        "); }, [](auto& t) { return t.password; },
                        "Initial password is required"},
        CreateCheckCase{"passwordShort", [](auto& t) { t.password->setText("abc1234"); }, [](auto& t) { return t.password; },
                        "Password must be at least 8 characters"},
        CreateCheckCase{"confirmBlank", [](auto& t) { t.confirmPassword->setText(""); },
                        [](auto& t) { return t.confirmPassword; }, "Please confirm the password"},
        CreateCheckCase{"confirmTrimmedDiffers", [](auto& t) { t.confirmPassword->setText("abcdef"); },
                        [](auto& t) { return t.confirmPassword; }, "Passwords do not match"},
        CreateCheckCase{"phoneBlank", [](auto& t) { t.phone->setText("  "); }, [](auto& t) { return t.phone; },
                        "Phone number is required"},
        CreateCheckCase{"phoneSixDigits", [](auto& t) { t.phone->setText("071234"); }, [](auto& t) { return t.phone; },
                        "Please enter a valid Kenyan phone number (e.g., 07XXXXXXXX or 254XXXXXXXXX)"},
        CreateCheckCase{"alternateLong", [](auto& t) { t.alternatePhone->setText(QString(51, '7')); },
                        [](auto& t) { return t.alternatePhone; }, "Must not exceed 50 characters"},
        CreateCheckCase{"idLong", [](auto& t) { t.identificationNumber->setText(QString(51, '1')); },
                        [](auto& t) { return t.identificationNumber; }, "Must not exceed 50 characters"},
        CreateCheckCase{"occupationLong", [](auto& t) { t.occupation->setText(QString(151, 'o')); },
                        [](auto& t) { return t.occupation; }, "Must not exceed 150 characters"},
        CreateCheckCase{"employerLong", [](auto& t) { t.employer->setText(QString(191, 'e')); },
                        [](auto& t) { return t.employer; }, "Must not exceed 190 characters"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PhoneCase {
    const char* name;
    const char* typed;
    const char* sent;
};

class AddTenantDialogPhoneTest : public ::testing::TestWithParam<PhoneCase> {};

TEST_P(AddTenantDialogPhoneTest, SendsThe254Form)
{
    TenantFormFixture f;
    f.server.on("POST", "/api/agent/tenants", FixtureResponse::json(201, QJsonObject{{"success", true}}));
    auto* dialog = f.open(new AddTenantDialog(f.controller, &f.window));
    fillCreate(dialog->form());
    dialog->form().phone->setText(QString::fromUtf8(GetParam().typed));
    // The alternate number is only trimmed. Its inner blanks stay and it gets no 254 prefix,
    // unlike the main phone.
    dialog->form().alternatePhone->setText(" 0722 000 111 ");
    dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.posts() == 1; }));
    const QJsonObject sent = f.lastWrite();
    EXPECT_EQ(sent["phone"].toString(), QString::fromUtf8(GetParam().sent));
    EXPECT_EQ(sent["alternate_phone"].toString(), "0722 000 111");
}

// The main phone ends up as 254 plus nine digits. A leading 0 is replaced, so 0712 345 678 becomes
// 254712345678; a plus sign and blanks are dropped; a bare nine-digit number, starting with 7 or
// 1, gets the prefix put in front.
INSTANTIATE_TEST_SUITE_P(Phones, AddTenantDialogPhoneTest,
                         ::testing::Values(PhoneCase{"leadingZeroBlanks", "0712 345 678", "254712345678"},
                                           PhoneCase{"plus254", "+254 712 345 678", "254712345678"},
                                           PhoneCase{"nineDigits", "712345678", "254712345678"},
                                           PhoneCase{"startsWithOne", "110222333", "254110222333"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AddTenantDialog, SendsTheThirteenKeysWithTheirNullsAndThePasswordAsTyped)
{
    TenantFormFixture f;
    f.server.on("POST", "/api/agent/tenants", FixtureResponse::json(201, QJsonObject{{"success", true}}));
    auto* dialog = f.open(new AddTenantDialog(f.controller, &f.window));
    fillCreate(dialog->form());
    dialog->form().dateOfBirth->calendarButton()->click();
    ASSERT_TRUE(f.pickDay(QDate(1990, 3, 5)));
    ASSERT_TRUE(spinUntil([&] { return dialog->form().dateOfBirth->text() == "1990-03-05"; }));
    dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.posts() == 1; }));
    // The whole object is compared, so an extra or missing key fails the test. Optional fields
    // left empty must be sent as null, not left out or sent as empty strings, and the status is
    // active without the test choosing it.
    const QJsonObject expected{{"first_name", "Achieng"},
                               {"middle_name", QJsonValue::Null},
                               {"last_name", "Otieno"},
                               {"email", "achieng.otieno@example.co.ke"},
                               {"initial_password", "  abcdef  "},
                               {"phone", "254712345678"},
                               {"alternate_phone", QJsonValue::Null},
                               {"identification_number", QJsonValue::Null},
                               {"date_of_birth", "1990-03-05"},
                               {"occupation", QJsonValue::Null},
                               {"employer", QJsonValue::Null},
                               {"notes", QJsonValue::Null},
                               {"status", "active"}};
    EXPECT_EQ(f.lastWrite(), expected);
    // The dialog must close by itself after the 201 reply, and success must be reported exactly
    // once.
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr; }));
    EXPECT_EQ(f.ui.messages("success"), (QStringList{"Tenant created successfully"}));
}

TEST(AddTenantDialog, TheDateFieldOpensByItsButtonOnWideWindowsAndByAClickWhenNarrow)
{
    for (const QSize size : {QSize(1280, 800), QSize(480, 800)}) {
        TenantFormFixture f(size);
        auto* dialog = f.open(new AddTenantDialog(f.controller, &f.window));
        DateTextField* dob = dialog->form().dateOfBirth;
        // The two sizes lie on either side of the 600 pixel limit: 1280 is wide, 480 is narrow. In
        // the narrow case there is no calendar button, so the pointer is null and must not be
        // used.
        const bool narrow = size.width() < 600;
        EXPECT_EQ(dob->calendarButton() == nullptr, narrow);
        EXPECT_TRUE(dob->lineEdit()->isReadOnly());
        QTest::mouseClick(dob->lineEdit(), Qt::LeftButton);
        // On a wide window the click on the text must do nothing, so the loop runs a little before
        // the picker is checked to be absent. On a narrow one the same click has already opened
        // it, and both paths meet at the wait below.
        if (!narrow) {
            spinFor(30);
            EXPECT_EQ(f.topContent<DateRangePicker>(), nullptr);
            dob->calendarButton()->click();
        }
        ASSERT_TRUE(spinUntil([&] { return f.topContent<DateRangePicker>() != nullptr; }));
        auto* picker = f.topContent<DateRangePicker>();
        EXPECT_EQ(picker->startCalendar()->selectedDate(), QDate::currentDate().addDays(-9125));
        EXPECT_EQ(picker->startCalendar()->minimumDate(), QDate(1900, 1, 1));
        EXPECT_EQ(picker->startCalendar()->maximumDate(), QDate::currentDate());
        // The mobile layout still has its submit button.
        EXPECT_TRUE(dialog->submitButton()->isVisibleTo(dialog));
        EXPECT_EQ(dialog->submitButton()->text(), "Create Tenant");
        EXPECT_EQ(dialog->isFullScreen(), narrow);
    }
}

TEST(AddTenantDialog, CancelAsksOnlyWhenSomethingWasEntered)
{
    struct Case {
        const char* name;
        std::function<void(TenantForm&)> change;
        bool asks;
    };
    // The check works on trimmed text, so spaces alone do not count as input, not even in the
    // password. Moving the status off its default does count, although no text was typed.
    const QList<Case> cases{{"untouched", [](TenantForm&) {}, false},
                            {"spacesOnly", [](TenantForm& t) { t.firstName->setText("   "); t.password->setText("  "); }, false},
                            {"statusProspect", [](TenantForm& t) { t.statusBox->setCurrentIndex(t.statusBox->findData("prospect")); }, true},
                            {"notes", [](TenantForm& t) { t.notes->setText("Prefers e-mail"); }, true}};
    for (const auto& c : cases) {
        TenantFormFixture f;
        auto* dialog = f.open(new AddTenantDialog(f.controller, &f.window));
        c.change(dialog->form());
        EXPECT_EQ(dialog->_hasUnsavedChanges(), c.asks) << c.name;
        dialog->cancelButton()->click();
        if (c.asks) {
            ASSERT_TRUE(spinUntil([&] { return f.topButton("Discard") != nullptr; })) << c.name;
            // Discard has to close the question and the form beneath it, which is why the wait
            // below is for no modal at all.
            f.topButton("Discard")->click();
        }
        ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr; })) << c.name;
    }
}

TEST(AddTenantDialog, AFailedCreateKeepsEverythingAndADoublePressSendsOnce)
{
    TenantFormFixture f;
    f.server.on("POST", "/api/agent/tenants", [](const RecordedRequest&) {
        auto r = FixtureResponse::json(409, QJsonObject{{"success", false}, {"message", "A tenant with this email already exists"}});
        // The delay keeps the first request open. The two clicks below run without the event loop
        // between them, so the second one lands while the first create is still under way.
        r.delayMs = 100;
        return r;
    });
    auto* dialog = f.open(new AddTenantDialog(f.controller, &f.window));
    fillCreate(dialog->form());
    dialog->form().occupation->setText("Nurse");
    dialog->submitButton()->click();
    dialog->submitButton()->click();
    // Waiting for the error message alone is not enough, since the controller may still be marked
    // as creating and the button state is checked further down. The extra spin gives a second
    // request time to appear.
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1 && !f.controller->isCreating(); }));
    spinFor(50);
    EXPECT_EQ(f.posts(), 1);
    EXPECT_EQ(f.topContent<AddTenantDialog>(), dialog);
    EXPECT_EQ(dialog->form().occupation->text(), "Nurse");
    EXPECT_EQ(dialog->form().password->text(), "  abcdef  ");
    EXPECT_TRUE(dialog->submitButton()->isEnabled());
}

// ---- the page ----

TEST(AddTenantScreen, ItsOwnChecks)
{
    TenantFormFixture f;
    auto* page = new AddTenantScreen(&f.window);
    // The page is an ordinary widget and not a modal, so it is laid out in the window directly and
    // topContent does not find it. The window is its parent and deletes it.
    f.window.setLayout(new QVBoxLayout());
    f.window.layout()->addWidget(page);
    TenantForm& t = page->form();
    t.firstName->setText(" ");
    t.lastName->setText("Mwangi");
    // The page has stricter and looser rules than the dialog. This trailing blank makes the email
    // invalid, whereas the dialog trims it away.
    t.email->setText("baraka@example.com ");
    t.password->setText("");
    t.confirmPassword->setText("x");
    t.phone->setText("");
    t.identificationNumber->setText(" 1 ");
    // Runs the submit handler to its end, so the messages can be read at once without spinning.
    runTask(page->_handleSubmit());
    EXPECT_EQ(t.firstName->message(), ""); // spaces count as content here
    EXPECT_EQ(t.email->message(), "Invalid email");
    EXPECT_EQ(t.password->message(), "Min 8 chars");
    EXPECT_EQ(t.confirmPassword->message(), "Passwords do not match");
    EXPECT_EQ(t.phone->message(), "Required");
    EXPECT_EQ(t.identificationNumber->message(), "Must be at least 2 characters");
    // The identification number is measured after trimming: " 1 " has length 1 and is too short,
    // spaces alone count as missing, and "12" is just long enough. The last submit also shows that
    // an old message is cleared once the value is good, while the other bad fields still block
    // sending.
    t.identificationNumber->setText("   ");
    runTask(page->_handleSubmit());
    EXPECT_EQ(t.identificationNumber->message(), "Identification number is required");
    t.identificationNumber->setText("12");
    runTask(page->_handleSubmit());
    EXPECT_EQ(t.identificationNumber->message(), "");
    EXPECT_EQ(f.posts(), 0);
}

TEST(AddTenantScreen, SendsThePhoneAsTypedAndAPaddedDate)
{
    TenantFormFixture f;
    f.server.on("POST", "/api/agent/tenants", FixtureResponse::json(201, QJsonObject{{"success", true}}));
    auto* page = new AddTenantScreen(&f.window);
    f.window.setLayout(new QVBoxLayout());
    f.window.layout()->addWidget(page);
    TenantForm& t = page->form();
    t.firstName->setText("Baraka");
    t.lastName->setText("Mwangi");
    t.email->setText("baraka@example.com");
    t.password->setText("Str0ngPass");
    t.confirmPassword->setText("Str0ngPass");
    t.phone->setText(" 0712 345 678 ");
    t.identificationNumber->setText("12345678");
    // On the page a click on the text opens the picker even at 1280 wide, where the add dialog
    // needs its button. The picker also starts on a fixed day here instead of one counted back
    // from today.
    QTest::mouseClick(t.dateOfBirth->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return f.topContent<DateRangePicker>() != nullptr; }));
    EXPECT_EQ(f.topContent<DateRangePicker>()->startCalendar()->selectedDate(), QDate(1995, 1, 1));
    ASSERT_TRUE(f.pickDay(QDate(1990, 3, 5)));
    ASSERT_TRUE(spinUntil([&] { return t.dateOfBirth->text() == "1990-03-05"; }));
    page->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.router.currentLocation() == "/agent/tenants" && f.posts() == 1; }));
    const QJsonObject sent = f.lastWrite();
    // Outer blanks are removed but the number is not turned into the 254 form, so the same input
    // gives a different body than in the add dialog.
    EXPECT_EQ(sent["phone"].toString(), "0712 345 678");
    EXPECT_EQ(sent["date_of_birth"].toString(), "1990-03-05");
    EXPECT_EQ(sent["initial_password"].toString(), "Str0ngPass");
    EXPECT_EQ(sent.size(), 13);
}

TEST(AddTenantScreen, ShowsProgressWhileTheListLoadsAndKeepsTheInput)
{
    TenantFormFixture f;
    f.server.on("GET", "/api/agent/tenants", [](const RecordedRequest&) {
        auto r = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", QJsonArray{}}}}});
        // Holds the list reply back long enough for the spin below to catch the progress page
        // before the form returns.
        r.delayMs = 150;
        return r;
    });
    auto* page = new AddTenantScreen(&f.window);
    f.window.setLayout(new QVBoxLayout());
    f.window.layout()->addWidget(page);
    page->form().firstName->setText("Neema");
    auto* stack = page->findChild<QStackedWidget*>();
    fireAndForget(f.controller->list()->refresh(), "test");
    // Index 1 is shown while the list loads and index 0 holds the form. The form must only be
    // hidden, not rebuilt, or the typed name would be lost.
    ASSERT_TRUE(spinUntil([&] { return stack->currentIndex() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return stack->currentIndex() == 0; }));
    EXPECT_EQ(page->form().firstName->text(), "Neema");
}

// ---- the edit dialog ----

Tenant editRecord(const QJsonObject& extra = {})
{
    QJsonObject o{{"id", 12}, {"tenant_code", "TNT-0012"}, {"first_name", "Zawadi"}, {"last_name", "Njoroge"},
                  {"email", "zawadi@example.com"}, {"phone", "254712000111"}, {"status", "active"},
                  {"date_of_birth", "1988-07-09T00:00:00.000Z"}, {"notes", "Pays early"}};
    // Inserting an existing key replaces its value, so extra can override a default, for example
    // turning the status from active into null, as well as add new fields.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return Tenant::fromJson(o);
}

TEST(EditTenantDialog, OpensFilledAndSendsTheTwelveKeys)
{
    TenantFormFixture f;
    f.server.on("PUT", "/api/agent/tenants/12", FixtureResponse::json(200, QJsonObject{{"success", true}}));
    f.server.on("GET", "/api/agent/tenants/12", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", editRecord().toJson()}}));
    auto* dialog = f.open(new EditTenantDialog(f.controller, editRecord(), &f.window));
    TenantForm& t = dialog->form();
    // The record holds a full timestamp, 1988-07-09T00:00:00.000Z, and the field shows only its
    // day part. That short form is also what goes back to the server, even when the date was not
    // touched.
    EXPECT_EQ(t.dateOfBirth->text(), "1988-07-09");
    EXPECT_EQ(t.selectedStatus(), "active");
    EXPECT_EQ(t.password, nullptr);
    auto* code = dialog->findChild<PlainLabel*>("tenantCodeBoxText");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), "Tenant Code: #TNT-0012 is fixed and cannot be modified.");
    EXPECT_FALSE(dialog->_hasUnsavedChanges());
    // The edit dialog trims the phone but does not convert it, so "0712 000 111" is sent as it
    // stands. Notes that hold only spaces are sent as null.
    t.phone->setText(" 0712 000 111 ");
    t.notes->setText("  ");
    dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr; }));
    QJsonObject put;
    // Other requests may be recorded besides the update, so the PUT is picked out by its method;
    // the last one wins. Its body has the create keys without initial_password.
    for (const auto& r : f.server.requests())
        if (r.method == "PUT")
            put = r.jsonBody();
    const QJsonObject expected{{"first_name", "Zawadi"},      {"middle_name", QJsonValue::Null},
                               {"last_name", "Njoroge"},      {"email", "zawadi@example.com"},
                               {"phone", "0712 000 111"},     {"alternate_phone", QJsonValue::Null},
                               {"identification_number", QJsonValue::Null}, {"date_of_birth", "1988-07-09"},
                               {"occupation", QJsonValue::Null}, {"employer", QJsonValue::Null},
                               {"notes", QJsonValue::Null},   {"status", "active"}};
    EXPECT_EQ(put, expected);
}

TEST(EditTenantDialog, SpacesAreRequiredAndARecordWithoutStatusSendsNull)
{
    TenantFormFixture f;
    f.server.on("PUT", "/api/agent/tenants/12", FixtureResponse::json(200, QJsonObject{{"success", true}}));
    f.server.on("GET", "/api/agent/tenants/12", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", editRecord().toJson()}}));
    auto* dialog = f.open(new EditTenantDialog(f.controller, editRecord({{"status", QJsonValue::Null}}), &f.window));
    TenantForm& t = dialog->form();
    // With no stored status nothing is selected, rather than falling back to active. Saving must
    // then send null, so that editing a name does not quietly give the tenant a status.
    EXPECT_EQ(t.statusBox->currentIndex(), -1);
    t.firstName->setText("   ");
    t.phone->setText(" ");
    dialog->submitButton()->click();
    spinFor(20);
    EXPECT_EQ(t.firstName->message(), "Required");
    EXPECT_EQ(t.phone->message(), "Required");
    EXPECT_EQ(f.posts(), 0);
    // Once both required fields are filled, the same dialog must submit, so the earlier refusal
    // must not leave it blocked.
    t.firstName->setText("Zawadi");
    t.phone->setText("254712000111");
    dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.posts() == 1; }));
    for (const auto& r : f.server.requests())
        if (r.method == "PUT") {
            EXPECT_TRUE(r.jsonBody()["status"].isNull());
        }
}

TEST(EditTenantDialog, TheDiscardRule)
{
    struct Case {
        const char* name;
        QJsonObject extra;
        std::function<void(TenantForm&)> change;
        bool asks;
    };
    // Trimmed input is compared with the stored value as it is. "Njoroge " trims back to the
    // stored name and counts as unchanged, while a stored " Zawadi" never equals its trimmed form,
    // so that record asks before closing even though nobody edited it.
    const QList<Case> cases{
        {"untouched", {}, [](TenantForm&) {}, false},
        {"restored", {}, [](TenantForm& t) { t.lastName->setText("Njorogex"); t.lastName->setText("Njoroge "); }, false},
        {"statusOnly", {}, [](TenantForm& t) { t.statusBox->setCurrentIndex(t.statusBox->findData("inactive")); }, true},
        {"storedWithSpace", {{"first_name", " Zawadi"}}, [](TenantForm&) {}, true},
        {"dateCleared", {}, [](TenantForm& t) { t.dateOfBirth->setText(""); }, true}};
    for (const auto& c : cases) {
        TenantFormFixture f;
        auto* dialog = f.open(new EditTenantDialog(f.controller, editRecord(c.extra), &f.window));
        c.change(dialog->form());
        EXPECT_EQ(dialog->_hasUnsavedChanges(), c.asks) << c.name;
        dialog->closeButton()->click();
        if (c.asks) {
            ASSERT_TRUE(spinUntil([&] { return f.topButton("Keep Editing") != nullptr; })) << c.name;
            f.topButton("Keep Editing")->click();
            // Time for a wrongly closing dialog to go away; the same dialog must still be on top
            // afterwards.
            spinFor(30);
            EXPECT_EQ(f.topContent<EditTenantDialog>(), dialog) << c.name;
        } else {
            ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr; })) << c.name;
        }
    }
}

// Unlike the add dialog, this one has no calendar button at either width, so the click on the text
// is the way in. The record has no birth date here, which leaves the field empty and makes the
// picker start 9125 days before today.
TEST(EditTenantDialog, TheDateOpensOnAClickAtEveryWidthAndWritesTheIsoDay)
{
    for (const QSize size : {QSize(1280, 800), QSize(480, 800)}) {
        TenantFormFixture f(size);
        auto* dialog = f.open(new EditTenantDialog(f.controller, editRecord({{"date_of_birth", QJsonValue::Null}}), &f.window));
        DateTextField* dob = dialog->form().dateOfBirth;
        EXPECT_EQ(dob->text(), "");
        EXPECT_EQ(dob->calendarButton(), nullptr);
        QTest::mouseClick(dob->lineEdit(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return f.topContent<DateRangePicker>() != nullptr; }));
        EXPECT_EQ(f.topContent<DateRangePicker>()->startCalendar()->selectedDate(), QDate::currentDate().addDays(-9125));
        // January 2 shows both the zero padding and the order of the parts: the text must read
        // 2001-01-02, with the month before the day.
        ASSERT_TRUE(f.pickDay(QDate(2001, 1, 2)));
        ASSERT_TRUE(spinUntil([&] { return dob->text() == "2001-01-02"; }));
        EXPECT_TRUE(dialog->submitButton()->isVisibleTo(dialog));
        EXPECT_EQ(dialog->submitButton()->text(), "Save Changes");
    }
}

} // namespace
