/*
 * Exercises the rules behind the landlord forms without building a window: phone and email
 * recognition, the message each field gets, and the request bodies for landlords and their payout
 * details. One LandlordForm::Values is handed to check() once per presentation, because Dialog,
 * Page and Edit demand different things of the same input. The bodies are checked in two steps:
 * keysOf() for the order of the keys, then toObject() for the values, since a QJsonObject sorts
 * its keys and would lose that order. The payout test follows the same two steps and adds the
 * helpers that read a stored record back.
 */
#include "landlords/models/landlord_form.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using LandlordForm::Presentation;

TEST(LandlordFormRules, PhoneRule)
{
    // No value means the text is refused; otherwise the number comes back as 254 followed by nine
    // digits, whatever form was typed.
    struct Case {
        const char* typed;
        std::optional<QString> expected;
    };
    // Spaces, hyphens, brackets and a leading plus drop out before the digits are judged. A
    // leading 0 gives way to 254, so "0812345678" becomes "254812345678", although the bare nine
    // digits "812345678" are refused: without a prefix only numbers starting with 7 or 1 pass
    // here. One digit too many fails in both forms, as "07123456789" and "2547123456789" show.
    const Case cases[] = {
        {"0712 345 678", "254712345678"},  {"0712-345-678", "254712345678"}, {"+254 712 345 678", "254712345678"},
        {"+254-112-345-678", "254112345678"}, {"712345678", "254712345678"}, {"112345678", "254112345678"},
        {"254712345678", "254712345678"},  {"(0712) 345678", "254712345678"}, {"0812345678", "254812345678"},
        {"2548", std::nullopt},            {"07123456789", std::nullopt},   {"812345678", std::nullopt},
        {"2547123456789", std::nullopt},   {"01234", std::nullopt},         {"", std::nullopt},
        {"   ", std::nullopt},             {"phone", std::nullopt},         {"+44 20 7946 0958", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContactRules::kenyanPhone(c.typed), c.expected) << c.typed;
}

TEST(LandlordFormRules, EmailPattern)
{
    // The second address has spaces around it and still passes, so the check has to trim first. A
    // quoted name may hold a space, and a bracketed IP address may stand in for the domain.
    const char* good[] = {"a@b.co", " jo.doe@mail.example.co.ke ", "\"odd name\"@x.org", "u@[192.168.1.10]", "a-b_c@d-e.io"};
    const char* bad[] = {"", "a@b", "a@b.c", "a..b@c.co", ".a@c.co", "a@b.c0", "a b@c.co", "a@c.co.", "<a>@c.co", "a@@c.co"};
    for (const char* e : good)
        EXPECT_TRUE(ContactRules::isValidEmail(e)) << e;
    for (const char* e : bad)
        EXPECT_FALSE(ContactRules::isValidEmail(e)) << e;
}

TEST(LandlordFormRules, ChecksDifferBetweenDialogPageAndEdit)
{
    // The baseline passes all three presentations, so a message in a later case comes from that
    // case's single change.
    LandlordForm::Values ok;
    ok.contactName = "Jo";
    ok.email = "jo@mail.co.ke";
    ok.initialPassword = ok.confirmPassword = "Secret#12";
    ok.identificationNumber = "12345678";
    // The domain part with its @ has 11 characters, so 180 + 11 = 191 is the first length over the
    // limit and 179 + 11 = 190 the last one allowed.
    const QString long191 = QString(180, 'a') + "@mail.co.ke"; // 191 characters
    const QString long190 = QString(179, 'a') + "@mail.co.ke";

    // Only the message of the named field is compared; what the change does to other fields is not
    // looked at.
    struct Case {
        const char* what;
        std::function<void(LandlordForm::Values&)> change;
        const char* field;
        const char* dialog; // "" passes
        const char* page;
        const char* edit;
    };
    // Blankness is decided before length: eight spaces are "required", not "too short". Length
    // counts the untrimmed text, so "Secret7 " passes with 8 characters while "Secret7" fails with
    // 7. Page leaves out the length limits and the phone check but insists on an identification
    // number of two characters or more; Edit ignores the password fields. An alternate phone may
    // be free text in all three.
    const Case cases[] = {
        {"all good", [](auto&) {}, "email", "", "", ""},
        {"no contact", [](auto& v) { v.contactName = "  "; }, "contact_name", "Contact name is required",
         "Contact name is required", "Contact name is required"},
        {"bad email", [](auto& v) { v.email = "jo@"; }, "email", "Please enter a valid email address",
         "Please enter a valid email address", "Enter a valid email address"},
        {"email 190", [&](auto& v) { v.email = long190; }, "email", "", "", ""},
        {"email 191", [&](auto& v) { v.email = long191; }, "email", "Must not exceed 190 characters", "",
         "Must not exceed 190 characters"},
        {"blank password", [](auto& v) { v.initialPassword = "        "; v.confirmPassword = v.initialPassword; },
         "initial_password", "Initial password is required", "Initial password is required", ""},
        {"7 + space", [](auto& v) { v.initialPassword = "Secret7 "; v.confirmPassword = v.initialPassword; },
         "initial_password", "", "", ""},
        {"short", [](auto& v) { v.initialPassword = "Secret7"; v.confirmPassword = v.initialPassword; },
         "initial_password", "Password must be at least 8 characters", "Password must be at least 8 characters", ""},
        {"case differs", [](auto& v) { v.confirmPassword = "secret#12"; }, "confirm_password", "Passwords do not match",
         "Passwords do not match", ""},
        {"no confirm", [](auto& v) { v.confirmPassword = ""; }, "confirm_password", "Please confirm the password",
         "Please confirm the password", ""},
        {"short phone", [](auto& v) { v.phone = "01234"; }, "phone",
         "Please enter a valid Kenyan phone number (e.g., 07XXXXXXXX or 254XXXXXXXXX)", "",
         "Enter a valid Kenyan phone number"},
        {"blank phone", [](auto& v) { v.phone = "   "; }, "phone", "", "", ""},
        {"no id", [](auto& v) { v.identificationNumber = ""; }, "identification_number", "",
         "Identification number is required", ""},
        {"one-letter id", [](auto& v) { v.identificationNumber = "A"; }, "identification_number", "",
         "Must be at least 2 characters", ""},
        {"words as alternate", [](auto& v) { v.alternatePhone = "call the office"; }, "alternate_phone", "", "", ""},
        {"long address", [](auto& v) { v.physicalAddress = QString(256, 'x'); }, "physical_address",
         "Must not exceed 255 characters", "", "Must not exceed 255 characters"},
        {"long company", [](auto& v) { v.companyName = QString(191, 'x'); }, "company_name",
         "Must not exceed 190 characters", "", "Must not exceed 190 characters"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one change from leaking into the next.
        LandlordForm::Values v = ok;
        c.change(v);
        EXPECT_EQ(LandlordForm::check(v, Presentation::Dialog).value(c.field), c.dialog) << c.what;
        EXPECT_EQ(LandlordForm::check(v, Presentation::Page).value(c.field), c.page) << c.what;
        EXPECT_EQ(LandlordForm::check(v, Presentation::Edit).value(c.field), c.edit) << c.what;
    }
}

TEST(LandlordFormRules, BodiesKeepEveryKeyInOrder)
{
    // Status and preferred contact mode are left alone here, so the body shows their defaults,
    // "active" and "phone".
    LandlordForm::Values v;
    v.contactName = "  Jo  ";
    v.email = " jo@mail.co.ke ";
    v.initialPassword = "Secret7 ";
    v.confirmPassword = "Secret7 ";
    v.phone = " 0712 345 678 ";
    const auto dialog = LandlordForm::createBody(v, Presentation::Dialog);
    // All eleven keys are present even when the form left them blank. The confirmation only serves
    // the check and is not among them.
    EXPECT_EQ(LandlordForm::keysOf(dialog),
              (QStringList{"company_name", "contact_name", "email", "initial_password", "phone", "alternate_phone",
                           "identification_number", "preferred_contact_mode", "physical_address", "notes", "status"}));
    const QJsonObject d = LandlordForm::toObject(dialog);
    // A text that was left blank is sent as null, not as an empty string.
    EXPECT_TRUE(d.value("company_name").isNull());
    EXPECT_TRUE(d.value("notes").isNull());
    EXPECT_EQ(d.value("contact_name").toString(), "Jo");
    EXPECT_EQ(d.value("initial_password").toString(), "Secret7 "); // as typed, as checked
    EXPECT_EQ(d.value("phone").toString(), "254712345678");
    EXPECT_EQ(d.value("preferred_contact_mode").toString(), "phone");
    EXPECT_EQ(d.value("status").toString(), "active");
    EXPECT_FALSE(d.contains("confirm_password"));
    // The same input from the page is only trimmed; the dialog body above turns it into the 254
    // form.
    EXPECT_EQ(LandlordForm::toObject(LandlordForm::createBody(v, Presentation::Page)).value("phone").toString(),
              "0712 345 678");

    LandlordForm::Values edit;
    edit.contactName = "Jo";
    edit.email = "jo@mail.co.ke";
    edit.phone = "0712345678";
    // The update body passes a status other than "active" through unchanged.
    edit.status = "archived";
    const auto update = LandlordForm::updateBody(edit);
    // Ten keys: the create body's list without initial_password.
    EXPECT_EQ(LandlordForm::keysOf(update),
              (QStringList{"company_name", "contact_name", "email", "phone", "alternate_phone", "identification_number",
                           "preferred_contact_mode", "physical_address", "notes", "status"}));
    const QJsonObject u = LandlordForm::toObject(update);
    EXPECT_EQ(u.value("phone").toString(), "254712345678");
    EXPECT_EQ(u.value("status").toString(), "archived");
    // Emptying the phone sends an explicit null under a key that stays in the body.
    edit.phone = "";
    EXPECT_TRUE(LandlordForm::toObject(LandlordForm::updateBody(edit)).value("phone").isNull());
}

TEST(LandlordFormRules, PayoutBodyPerMethodAndLenientPrimary)
{
    LandlordPayout::FormValues f;
    // Each text is its own key with a space on both sides. A result equal to the bare key
    // therefore proves both that the value was trimmed and that it landed under the right name.
    for (const char* key : {"account_name", "account_number", "bank_name", "bank_branch", "mobile_money_number",
                            "paybill_number", "paybill_account_number", "notes"})
        f.texts.insert(key, QStringLiteral(" %1 ").arg(key));
    // The fields that keep their text for the method; the other method fields must come out empty.
    struct Case {
        const char* method;
        QStringList filled;
    };
    const QStringList bank{"account_name", "account_number", "bank_name", "bank_branch"};
    const Case cases[] = {
        {"bank_transfer", bank}, {"cheque", bank}, {"mobile_money", {"mobile_money_number"}},
        {"paybill", {"paybill_number", "paybill_account_number"}}, {"cash", {}}, {"other", {}},
    };
    for (const auto& c : cases) {
        f.method = c.method;
        const auto body = LandlordPayout::body(f);
        // The key list is the same for each method, so changing the method changes values and not
        // the shape of the body.
        EXPECT_EQ(LandlordForm::keysOf(body),
                  (QStringList{"payment_method", "account_name", "account_number", "bank_name", "bank_branch",
                               "mobile_money_number", "paybill_number", "paybill_account_number", "status",
                               "is_primary", "notes"}));
        const QJsonObject o = LandlordForm::toObject(body);
        // The notes are left out of this loop because they are sent whatever the method is.
        for (const char* key : {"account_name", "account_number", "bank_name", "bank_branch", "mobile_money_number",
                                   "paybill_number", "paybill_account_number"})
            EXPECT_EQ(o.value(key).toString(), c.filled.contains(key) ? QString(key) : QString()) << c.method << key;
        EXPECT_EQ(o.value("notes").toString(), "notes");
        EXPECT_EQ(o.value("payment_method").toString(), c.method);
    }
    // Hidden values stay in the form state though they are not sent.
    EXPECT_EQ(f.texts.value("account_name"), " account_name ");

    struct Primary {
        QVariant value;
        bool primary;
    };
    // Accepts true, the number 1 in either numeric type, and the texts "1" and "true" in any case.
    // Anything else here, "yes" and a missing value included, counts as not primary.
    const Primary primaries[] = {{true, true}, {1, true}, {"1", true}, {"TRUE", true}, {1.0, true},
                                 {false, false}, {0, false}, {"0", false}, {"yes", false}, {QVariant(), false}};
    for (const auto& p : primaries)
        EXPECT_EQ(LandlordPayout::isPrimary(p.value), p.primary) << p.value.toString().toStdString();

    // The record mixes types on purpose: a numeric id that becomes the text "4", a primary flag as
    // text, a blank bank name and no status, which prefills as "active".
    const QVariantMap record{{"id", 4}, {"payment_method", "mobile_money"}, {"is_primary", "1"},
                             {"mobile_money_number", "254711000111"}, {"bank_branch", "Westlands"}, {"bank_name", " "}};
    const auto prefill = LandlordPayout::FormValues::fromRecord(record);
    EXPECT_TRUE(prefill.primary);
    EXPECT_EQ(prefill.recordId, "4");
    EXPECT_EQ(prefill.status, "active");
    // A blank part is dropped together with the separator, so no " - Westlands" appears; with both
    // parts missing the answer is "N/A".
    EXPECT_EQ(LandlordPayout::joined(record, "bank_name", "bank_branch", " - "), "Westlands");
    EXPECT_EQ(LandlordPayout::joined({}, "bank_name", "bank_branch", " - "), "N/A");
    EXPECT_EQ(LandlordPayout::identifier(record), "254711000111");
    // An empty text does not end the search for an identifier, and a number is turned into text.
    EXPECT_EQ(LandlordPayout::identifier({{"account_name", ""}, {"paybill_number", 400200}}), "400200");
    EXPECT_EQ(LandlordPayout::identifier({}), "No identifier");
    EXPECT_EQ(LandlordPayout::methodText("bank_transfer"), "Bank transfer");
    // Only the first character is raised and the underscore stays, unlike methodText(), which puts
    // a space in its place.
    EXPECT_EQ(LandlordForm::capitalised("mixed_use"), "Mixed_use");
    EXPECT_EQ(LandlordForm::capitalised("  "), "  ");
}
