/*
 * Drives FormSchema with one sample sign-up schema: the rule check, the request body built from
 * the values, and the question whether a form has changed. Most cases start from a known set of
 * values, overwrite one entry and look at the outcome, so a difference points at that entry.
 * signUp() and filled() build new objects on each call, so edits made in one test do not reach
 * another. The keys in both have to agree, because a value belongs to its field through the key
 * alone.
 */
#include "foundation/forms/form_schema.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using FormSchema::Field;
using FormSchema::Into;
using FormSchema::Kind;

namespace {

// A sign-up form: a required capped name, a checked e-mail, a password and
// its confirmation, an optional note left out when blank, an optional phone
// sent as null when blank, a role pick that must be made.
FormSchema::Schema signUp()
{
    // Designated initialisers must follow the order in which Field declares its members, so a new
    // entry has to keep this sequence. Members left out keep the defaults of Field.
    return {
        Field{.key = "name", .label = "Name *", .required = "Name is required", .rules = {FormSchema::maxLength(5)}},
        Field{.key = "email", .label = "Email *", .required = "Email is required",
              .rules = {FormSchema::check([](const QString& t) { return t.contains('@') ? QString() : QStringLiteral("Invalid email"); })}},
        Field{.key = "password", .label = "Password *", .kind = Kind::Password, .required = "Password is required",
              .rules = {FormSchema::minLength(8, QStringLiteral("At least 8 characters"))}, .into = Into::AsTyped},
        Field{.key = "confirm", .label = "Confirm *", .kind = Kind::Password, .required = "Please confirm",
              .rules = {FormSchema::sameAs(QStringLiteral("password"), QStringLiteral("Passwords do not match"))},
              .into = Into::NotSent, .tracked = false},
        Field{.key = "note", .label = "Note", .kind = Kind::Lines,
              .rules = {FormSchema::minLength(3, QStringLiteral("Say a little more"))}, .into = Into::OmittedIfEmpty},
        Field{.key = "phone", .label = "Phone", .into = Into::TrimmedOrNull},
        Field{.key = "role", .label = "Role *", .kind = Kind::Choice, .required = "Pick a role", .into = Into::Value,
              .initial = QJsonValue(QJsonValue::Null),
              .choices = {{QStringLiteral("Admin"), 1}, {QStringLiteral("Clerk"), 2}}},
        Field{.key = "active", .label = "Active", .kind = Kind::Flag, .into = Into::Value, .initial = true},
    };
}

FormSchema::Values filled()
{
    // This set passes every rule, yet keeps blanks on purpose: " Jo " is two characters once
    // trimmed, while " secret 8 " is ten as typed and has to equal the confirmation including its
    // outer blanks.
    return {{"name", " Jo "},       {"email", "jo@x.ke"}, {"password", " secret 8 "}, {"confirm", " secret 8 "},
            {"note", ""},           {"phone", "  "},      {"role", 2},                {"active", true}};
}

} // namespace

TEST(FormSchema, ChecksRunInOrderOnTrimmedTextsButPasswordsAsTyped)
{
    struct Case {
        const char* what;
        QString key;
        QJsonValue typed;
        QString message; // of `key`; the others pass
    };
    // The lengths sit right at the limits. "  12345  " is nine characters but five when trimmed,
    // which maxLength(5) lets through. " abc 12 " is eight characters as typed but six when
    // trimmed, so it passes minLength(8) only if its blanks count; "abc1234" has seven and fails.
    const Case cases[] = {
        {"blank required", "name", "   ", "Name is required"},
        {"limit counts the trimmed text", "name", "  12345  ", ""},
        {"over the limit", "name", "123456", "Must not exceed 5 characters"},
        {"a rule after the required check", "email", "jo.x.ke", "Invalid email"},
        {"a password of blanks is blank", "password", "    ", "Password is required"},
        {"a password's length counts its blanks", "password", " abc 12 ", ""},
        {"too short as typed", "password", "abc1234", "At least 8 characters"},
        {"the confirmation compares as typed", "confirm", "secret 8", "Passwords do not match"},
        {"a blank optional field skips its rules", "note", "  ", ""},
        {"a filled optional field runs them", "note", "ok", "Say a little more"},
        {"a choice not made", "role", QJsonValue(QJsonValue::Null), "Pick a role"},
    };
    // The unchanged set must give no message, or the counts in the loop would include failures
    // that the case did not cause.
    EXPECT_TRUE(FormSchema::check(signUp(), filled()).isEmpty());
    for (const Case& c : cases) {
        FormSchema::Values v = filled();
        v.insert(c.key, c.typed);
        QMap<QString, QString> messages = FormSchema::check(signUp(), v);
        EXPECT_EQ(messages.value(c.key), c.message) << c.what;
        // The confirmation keeps the text from filled(), so each password case makes it fail as
        // well. Its message is dropped here so that the count below is about the password alone.
        if (c.key == QLatin1String("password"))
            messages.remove(QStringLiteral("confirm")); // no longer the same text
        // value() gives an empty text both for a missing key and for an empty message. The size
        // tells them apart: a passing field must have no entry at all.
        EXPECT_EQ(messages.size(), c.message.isEmpty() ? 0 : 1) << c.what;
    }
    // Several fields fail at once, each with its own first failing rule.
    const auto all = FormSchema::check(signUp(), FormSchema::initialValues(signUp()));
    // The keys come out of the map sorted, not in schema order. The note and the phone are blank
    // but optional, so they are absent.
    EXPECT_EQ(all.keys(), (QStringList{"confirm", "email", "name", "password", "role"}));
}

TEST(FormSchema, BodyKeepsPasswordsAsTypedAndLeavesBlankOptionalsOut)
{
    const FormBody::Body body = FormSchema::body(signUp(), filled());
    // Schema order; the confirmation and the blank note are not sent.
    EXPECT_EQ(FormBody::keysOf(body), (QStringList{"name", "email", "password", "phone", "role", "active"}));
    // Order is checked on the body itself, because QJsonObject sorts its keys and would hide a
    // wrong sequence.
    const QJsonObject o = FormBody::toObject(body);
    EXPECT_EQ(o.value("name"), "Jo");
    EXPECT_EQ(o.value("password"), " secret 8 ");
    // The phone was two blanks. A key left out would read as undefined, for which isNull() is
    // false, so this also proves that the key was sent.
    EXPECT_TRUE(o.value("phone").isNull());
    EXPECT_EQ(o.value("role").toInteger(), 2);
    EXPECT_EQ(o.value("active"), true);

    FormSchema::Values v = filled();
    // A blank text goes as "", never as null.
    v.insert("name", "   ");
    EXPECT_EQ(FormBody::toObject(FormSchema::body(signUp(), v)).value("name"), QJsonValue(QStringLiteral("")));
    v.insert("note", "  three words here ");
    EXPECT_EQ(FormBody::toObject(FormSchema::body(signUp(), v)).value("note"), "three words here");

    // A worked-out entry: none leaves the key out.
    FormSchema::Schema schema = signUp();
    // A derived entry reads the other values instead of an input of its own. Role 1 gives true,
    // role 2 gives false, and a null role returns nullopt, which is not the same as sending null.
    schema << Field{.key = "is_admin", .label = {}, .kind = Kind::Derived, .into = Into::Custom,
                  .value = [](const FormSchema::Values& values) -> std::optional<QJsonValue> {
                      if (values.value("role").isNull())
                          return std::nullopt;
                      return QJsonValue(values.value("role").toInteger() == 1);
                  }};
    // The role is still 2 from filled(), so the entry is present and false; a missing key would
    // read as undefined and fail the comparison.
    EXPECT_EQ(FormBody::toObject(FormSchema::body(schema, v)).value("is_admin"), false);
    v.insert("role", QJsonValue(QJsonValue::Null));
    EXPECT_FALSE(FormBody::toObject(FormSchema::body(schema, v)).contains("is_admin"));
}

TEST(FormSchema, ChangesCompareTrimmedTextsWithTheBaseline)
{
    const FormSchema::Schema schema = signUp();
    const FormSchema::Values fresh = FormSchema::initialValues(schema);
    EXPECT_EQ(fresh.value("role"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(fresh.value("active"), true);
    EXPECT_TRUE(fresh.value("name").isString() && fresh.value("name").toString().isEmpty());
    struct Case {
        const char* what;
        QString key;
        QJsonValue now;
        bool changed;
    };
    // Each case replaces one baseline entry. Blanks in the password count as no change here,
    // although the body sends passwords as typed, and the confirmation is ignored because its
    // field sets tracked to false.
    const Case cases[] = {
        {"blanks only", "name", "   ", false},
        {"typed", "name", "J", true},
        {"a password of blanks", "password", "  ", false},
        {"an untracked field", "confirm", "anything", false},
        {"a choice made", "role", 1, true},
        {"a flag switched", "active", false, true},
    };
    EXPECT_FALSE(FormSchema::changed(schema, fresh, fresh));
    for (const Case& c : cases) {
        FormSchema::Values v = fresh;
        v.insert(c.key, c.now);
        EXPECT_EQ(FormSchema::changed(schema, v, fresh), c.changed) << c.what;
    }
    // An edit form's baseline is the record as stored: typed text is trimmed, the stored one is not.
    FormSchema::Values stored = fresh;
    // With " Jo" on both sides the typed one is trimmed to "Jo" and so differs from the stored
    // text, although nobody edited it. With "Jo" stored, a typed " Jo " is trimmed to the same
    // text and counts as unchanged.
    stored.insert("name", " Jo");
    FormSchema::Values typed = stored;
    EXPECT_TRUE(FormSchema::changed(schema, typed, stored));
    stored.insert("name", "Jo");
    typed.insert("name", " Jo ");
    EXPECT_FALSE(FormSchema::changed(schema, typed, stored));
}
