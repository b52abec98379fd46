/*
 * Pins down how the staff form judges and sends its input under three shells: the add dialog, the
 * add page and the edit form. A filled set of values goes through the field checks, which return a
 * map from field key to message, and then through the body builders, whose key order and null or
 * empty values are compared exactly. The edit tests start from a stored record, turn it into form
 * values and back into a body, so a rule changed at one end shows at the other. Dialog and page
 * differ on purpose in the expected results, so each row states both.
 */
#include "staff/models/staff_form.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using StaffForm::Shell;
using StaffForm::Values;

namespace {

// Values that both shells accept, which lets a test break one field and blame that field alone.
// The phone, job title and department stay empty because they are optional in both shells. The two
// passwords have to stay equal, or the dialog would report a mismatch in rows about other fields.
Values sfFilled()
{
    Values v;
    v.firstName = "Wanjiru";
    v.middleName = "Njeri";
    v.lastName = "Kamau";
    v.email = "wanjiru@example.co.ke";
    v.identificationNumber = "12345678";
    v.password = "secret1";
    v.confirmPassword = "secret1";
    v.roleId = 2;
    return v;
}

// The ids run 5 then 3, out of numeric order, so picking a role by its place in the list or by the
// lowest id would not give the same answer as matching by name.
QJsonArray sfRoles()
{
    return QJsonArray{QJsonObject{{"id", 5}, {"role_name", "Manager"}}, QJsonObject{{"id", 3}, {"role_name", "Caretaker"}}};
}

} // namespace

TEST(StaffFormRules, FieldChecksOfTheDialogAndThePage)
{
    // One row spoils one field and names the message expected from each shell. An empty optional
    // means that the key must be missing from the result, which is different from a key with an
    // empty message.
    struct Case {
        const char* what;
        std::function<void(Values&)> change;
        const char* key;
        std::optional<QString> dialog; // none: passes
        std::optional<QString> page;
    };
    // One character over the limit of 120 that the dialog puts on names, job title and department.
    // The page expects no error for the same text.
    const QString s121(121, QLatin1Char('a'));
    // 180 letters plus the 12 characters of the domain part make 192, just past the dialog's limit
    // of 190 while still shaped like an address, so the length message is the one that appears.
    const QString longMail = QString(180, QLatin1Char('a')) + "@example.com"; // 192
    const Case cases[] = {
        {"blank first name", [](Values& v) { v.firstName = "  "; }, "first_name", "First name is required", "First name is required"},
        {"one letter", [](Values& v) { v.firstName = "A"; }, "first_name", "Must be at least 2 characters", "Must be at least 2 characters"},
        {"121 letters", [&](Values& v) { v.firstName = s121; }, "first_name", "Must not exceed 120 characters", std::nullopt},
        {"digits in a name", [](Values& v) { v.firstName = "Ann3"; }, "first_name", "Must contain only letters and spaces", std::nullopt},
        {"hyphen", [](Values& v) { v.firstName = "Mary-Anne"; }, "first_name", std::nullopt, std::nullopt},
        {"apostrophe", [](Values& v) { v.lastName = "O'Neil"; }, "last_name", std::nullopt, std::nullopt},
        {"diacritics", [](Values& v) { v.firstName = "Zoë"; }, "first_name", std::nullopt, std::nullopt},
        {"short middle", [](Values& v) { v.middleName = "N"; }, "middle_name", "Must be at least 2 characters if provided", std::nullopt},
        {"blank last", [](Values& v) { v.lastName = ""; }, "last_name", std::nullopt, "Last name is required"},
        {"blank email", [](Values& v) { v.email = " "; }, "email", "Email is required", "Email is required"},
        {"bad email", [](Values& v) { v.email = "a@b"; }, "email", "Please enter a valid email address", "Please enter a valid email address"},
        {"191+ email", [&](Values& v) { v.email = longMail; }, "email", "Must not exceed 190 characters", std::nullopt},
        {"bad phone", [](Values& v) { v.phone = "01234"; }, "phone", StaffForm::kPhoneMessage, std::nullopt},
        {"short id", [](Values& v) { v.identificationNumber = "1"; }, "identification_number",
         "Must be at least 2 characters if provided", "Must be at least 2 characters"},
        {"blank id", [](Values& v) { v.identificationNumber = ""; }, "identification_number", std::nullopt,
         "Identification number is required"},
        {"long id", [](Values& v) { v.identificationNumber = QString(51, QLatin1Char('9')); }, "identification_number",
         "Must not exceed 50 characters", std::nullopt},
        {"long job title", [&](Values& v) { v.jobTitle = s121; }, "job_title", "Must not exceed 120 characters", std::nullopt},
        {"long department", [&](Values& v) { v.department = s121; }, "department", "Must not exceed 120 characters", std::nullopt},
        {"empty password", [](Values& v) { v.password = ""; v.confirmPassword = ""; }, "initial_password",
         "Initial password is required", "Password is required"},
        {"six spaces", [](Values& v) { v.password = "      "; v.confirmPassword = "      "; }, "initial_password",
         std::nullopt, "Password is required"},
        {"short password", [](Values& v) { v.password = "abc12"; v.confirmPassword = "abc12"; }, "initial_password",
         "Password must be at least 6 characters", "Password must be at least 6 characters"},
        {"long password", [](Values& v) { v.password = QString(256, 'p'); v.confirmPassword = v.password; }, "initial_password",
         "Must not exceed 255 characters", std::nullopt},
        {"no confirmation", [](Values& v) { v.confirmPassword = ""; }, "confirm_password", "Please confirm the password", std::nullopt},
        {"trailing space", [](Values& v) { v.confirmPassword = "secret1 "; }, "confirm_password", "Passwords do not match", std::nullopt},
        {"no role", [](Values& v) { v.roleId.reset(); }, "role_id", std::nullopt, "Please select a role"},
    };
    for (const Case& c : cases) {
        // A new copy for each row, so a change made by one row can't leak into the next.
        Values v = sfFilled();
        c.change(v);
        auto dialog = StaffForm::check(v, Shell::Dialog);
        auto page = StaffForm::check(v, Shell::Page);
        // The value is looked up only after contains, because QMap::value returns an empty string
        // for a missing key and would hide the difference between no error and an empty message.
        EXPECT_EQ(dialog.contains(c.key) ? std::optional<QString>(dialog.value(c.key)) : std::nullopt, c.dialog) << c.what;
        EXPECT_EQ(page.contains(c.key) ? std::optional<QString>(page.value(c.key)) : std::nullopt, c.page) << c.what;
        // Nothing else fails (an empty password leaves its confirmation empty too).
        if (QLatin1String(c.key) == QLatin1String("initial_password"))
            dialog.remove("confirm_password");
        // At most one, not exactly one, since rows such as the hyphen or the apostrophe expect no
        // error at all. In the empty password row the dialog also asks for a confirmation, which
        // is why that key was taken out first. The page needs no such step, as it reports nothing
        // for the confirmation.
        EXPECT_LE(dialog.size(), 1) << c.what;
        EXPECT_LE(page.size(), 1) << c.what;
    }
    // The edit form shares the dialog's checks but has no password.
    Values edit = sfFilled();
    // With both passwords empty the dialog shell would add its password messages. Comparing the
    // whole map below proves that the edit shell leaves them out and still applies the name length
    // rule.
    edit.password.clear();
    edit.confirmPassword.clear();
    edit.firstName = "A";
    EXPECT_EQ(StaffForm::check(edit, Shell::Edit), (QMap<QString, QString>{{"first_name", "Must be at least 2 characters"}}));
}

TEST(StaffFormRules, PhoneRule)
{
    // The rule gives the number in its full form with the country code, or nothing when the text
    // can't be one. Nothing is also the result for empty text, so a caller has to decide for
    // itself whether an empty phone is allowed.
    struct Case {
        const char* typed;
        std::optional<QString> expected;
    };
    // Spaces and a plus sign are dropped, and a leading 0 gives way to 254: 0712 345 678 becomes
    // 254712345678, twelve digits. 25471234567 has eleven and is refused. The digit after the
    // prefix may be an 8 as well as a 7.
    const Case cases[] = {
        {"0712 345 678", "254712345678"}, {"712345678", "254712345678"}, {"+254 712 345 678", "254712345678"},
        {"01234", std::nullopt},          {"25471234567", std::nullopt}, {"0812345678", "254812345678"},
        {"", std::nullopt},               {"abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContactRules::kenyanPhone(c.typed), c.expected) << c.typed;
}

TEST(StaffFormRules, CreateBodiesOfTheDialogAndThePage)
{
    // Status and role are left at their defaults, so the body below also shows what an untouched
    // form sends: "active" and null. The spaces around the name and the password are there to tell
    // trimmed fields from untrimmed ones.
    Values v;
    v.firstName = " Ann ";
    v.email = "ann@example.co.ke";
    v.password = "  pass  ";
    v.confirmPassword = "  pass  ";
    const auto dialog = StaffForm::createBody(v, Shell::Dialog);
    // The order is checked on the body itself, because QJsonObject sorts its keys and the object
    // comparison below could not notice a change of order.
    EXPECT_EQ(FormBody::keysOf(dialog),
              (QStringList{"first_name", "middle_name", "last_name", "email", "phone", "identification_number",
                           "job_title", "department", "initial_password", "status", "role_id"}));
    const QJsonObject d = FormBody::toObject(dialog);
    // Two kinds of empty appear here. The dialog sends blank middle name, last name and ID number
    // as "", but blank phone, job title, department and role as null. The name is trimmed to
    // "Ann", while the password keeps its spaces, since they are part of what the person typed.
    EXPECT_EQ(d, (QJsonObject{{"first_name", "Ann"}, {"middle_name", ""}, {"last_name", ""}, {"email", "ann@example.co.ke"},
                              {"phone", QJsonValue::Null}, {"identification_number", ""}, {"job_title", QJsonValue::Null},
                              {"department", QJsonValue::Null}, {"initial_password", "  pass  "}, {"status", "active"},
                              {"role_id", QJsonValue::Null}}));

    v.phone = "0712 345 678";
    v.lastName = "Otieno";
    v.identificationNumber = " 99887766 ";
    v.roleId = 3;
    v.jobTitle = "Clerk";
    const QJsonObject dp = FormBody::toObject(StaffForm::createBody(v, Shell::Dialog));
    // The dialog rewrites the phone to its full form before sending; further down, the page sends
    // the same input just as it was typed.
    EXPECT_EQ(dp.value("phone").toString(), "254712345678");
    EXPECT_EQ(dp.value("role_id").toInteger(), 3);
    const auto page = StaffForm::createBody(v, Shell::Page);
    // The keys and their order are the same in both shells even though the values differ, and also
    // whether the optional fields are filled or empty.
    EXPECT_EQ(FormBody::keysOf(page), FormBody::keysOf(dialog));
    const QJsonObject p = FormBody::toObject(page);
    // The page turns a blank middle name into null where the dialog sent "".
    EXPECT_TRUE(p.value("middle_name").isNull());
    EXPECT_EQ(p.value("phone").toString(), "0712 345 678");
    EXPECT_EQ(p.value("identification_number").toString(), "99887766");
    EXPECT_EQ(p.value("job_title").toString(), "Clerk");
    EXPECT_EQ(p.value("initial_password").toString(), "  pass  ");
}

TEST(StaffFormRules, TheEditFormsInitialRoleAndBody)
{
    // The last name is left unset and the status has a capital, so the checks below cover a
    // missing value and a change of case.
    StaffFormSource record;
    record.id = 9;
    record.firstName = "Otieno";
    record.middleName = "Juma";
    record.email = "o@example.co.ke";
    record.phone = "0712345678";
    record.identificationNumber = "1234";
    record.status = "Active";
    record.isActive = true;

    // Each row pairs the record's own role data with the list of known roles and gives the id the
    // form should begin with.
    struct RoleCase {
        const char* what;
        QList<qint64> ids;
        std::optional<QString> names;
        QJsonArray roles;
        std::optional<qint64> expected;
    };
    // Ids win over names: {3, 5} gives 3 although "Manager" is role 5. Without ids, one name is
    // looked up in the known roles, so "Manager" gives 5. Two names in one text match no single
    // role, and with no roles loaded nothing can match, so both give no role.
    const RoleCase roleCases[] = {
        {"ids first", {3, 5}, QString("Manager"), sfRoles(), 3},
        {"one name", {}, QString("Manager"), sfRoles(), 5},
        {"two names", {}, QString("Manager, Caretaker"), sfRoles(), std::nullopt},
        {"roles not loaded", {}, QString("Manager"), QJsonArray(), std::nullopt},
        {"no names", {}, std::nullopt, sfRoles(), std::nullopt},
    };
    for (const auto& c : roleCases) {
        StaffFormSource r = record;
        r.roleIdsList = c.ids;
        r.roles = c.names;
        EXPECT_EQ(StaffForm::initialRole(r, c.roles), c.expected) << c.what;
        const Values v = StaffForm::valuesOf(r, c.roles);
        // Values just taken from a record must not count as edited, also when no role could be
        // found. Otherwise closing an untouched form would ask about discarding.
        EXPECT_FALSE(StaffForm::hasUnsavedChanges(v, r, c.roles)) << c.what;
        const QJsonObject body = FormBody::toObject(StaffForm::updateBody(v, r));
        // An unresolved role leaves the key out of the update instead of sending null, unlike the
        // create body. The update then says nothing about a role the form could not work out.
        EXPECT_EQ(body.contains("role_id"), c.expected.has_value()) << c.what;
        if (c.expected) {
            EXPECT_EQ(body.value("role_id").toInteger(), *c.expected) << c.what;
        }
    }

    record.roles = QString("Manager");
    Values v = StaffForm::valuesOf(record, sfRoles());
    // The stored "Active" is lowered to match the form's own choices.
    EXPECT_EQ(v.status, QString("active"));
    QJsonObject body = FormBody::toObject(StaffForm::updateBody(v, record));
    EXPECT_EQ(FormBody::keysOf(StaffForm::updateBody(v, record)),
              (QStringList{"first_name", "middle_name", "last_name", "email", "phone", "identification_number",
                           "job_title", "department", "status", "role_id", "is_active"}));
    // For a status the form knows, the flag follows the status: "active" sends 1 and "suspended"
    // below sends 0, although the record's own flag stays true.
    EXPECT_EQ(body.value("is_active"), QJsonValue(1));
    EXPECT_EQ(body.value("status").toString(), "active");
    EXPECT_EQ(body.value("phone").toString(), "254712345678");
    // The record has no last name, and the update sends that as an empty string, not as null.
    EXPECT_EQ(body.value("last_name").toString(), "");
    v.status = "suspended";
    EXPECT_TRUE(StaffForm::hasUnsavedChanges(v, record, sfRoles()));
    EXPECT_EQ(FormBody::toObject(StaffForm::updateBody(v, record)).value("is_active"), QJsonValue(0));

    // Clearing the ID number gives null; clearing the middle name "".
    v = StaffForm::valuesOf(record, sfRoles());
    // Spaces alone count as cleared, so the ID number is trimmed before it is tested for
    // emptiness.
    v.identificationNumber = "  ";
    v.middleName = "";
    body = FormBody::toObject(StaffForm::updateBody(v, record));
    EXPECT_TRUE(body.value("identification_number").isNull());
    EXPECT_EQ(body.value("middle_name"), QJsonValue(""));

    // A status outside the four, left alone, goes back as it was with the record's own flag.
    struct StatusCase {
        // The flag has three outcomes: 1, 0 or not sent, and the last applies when the record
        // itself has none.
        std::optional<QString> status;
        std::optional<bool> isActive;
        std::optional<int> sentFlag;
    };
    // On_Leave with a true flag sends 1, the same status without a flag sends no flag, and a
    // record with no status but a false flag sends 0. The status text itself still goes out in
    // lower case.
    const StatusCase statusCases[] = {
        {QString("On_Leave"), true, 1}, {QString("on_leave"), std::nullopt, std::nullopt}, {std::nullopt, false, 0}};
    for (const auto& c : statusCases) {
        StaffFormSource r = record;
        r.status = c.status;
        r.isActive = c.isActive;
        const QJsonObject b = FormBody::toObject(StaffForm::updateBody(StaffForm::valuesOf(r, sfRoles()), r));
        EXPECT_EQ(b.value("status").toString(), c.status ? c.status->toLower() : QString());
        // toInt gives 0 for a missing key, so contains has to be asked first to tell a missing
        // flag from a flag of 0.
        EXPECT_EQ(b.contains("is_active") ? std::optional<int>(b.value("is_active").toInt()) : std::nullopt, c.sentFlag);
    }
}

TEST(StaffFormRules, UnsavedChangesOfTheAddForms)
{
    // A form as first opened counts as unchanged, and so does one holding nothing but spaces,
    // because the text is trimmed before comparing.
    Values v;
    EXPECT_FALSE(StaffForm::hasUnsavedChanges(v));
    v.firstName = "   ";
    EXPECT_FALSE(StaffForm::hasUnsavedChanges(v));
    v.status = "inactive";
    EXPECT_TRUE(StaffForm::hasUnsavedChanges(v));
    // Putting the status back leaves the role as the one remaining change, so each of the two is
    // shown to count by itself.
    v.status = "active";
    v.roleId = 1;
    EXPECT_TRUE(StaffForm::hasUnsavedChanges(v));
}
