/*
 * Runs the desktop client against a sandbox back end and checks who may see and change what. The
 * tests prepare or read data straight through the sandbox API, act through the client's screens or
 * controllers, then compare what the client shows with what the back end holds. Each test builds
 * its own E2eApp and stops at once if it reports a start error. Helpers fetch tokens, put files of
 * a chosen visibility on a maintenance request and find the open edit dialog. Client work is
 * asynchronous, so steps wait in spinUntil, mostly for up to ten seconds, before anything is read.
 */
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "e2e/e2e_app.h"
#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "portal_maintenance/screens/landlord_maintenance_details_screen.h"
#include "portal_maintenance/screens/tenant_maintenance_details_screen.h"
#include "staff/controllers/staff_controller.h"
#include "staff/screens/staff_form_fields.h"
#include "staff/screens/staff_screen.h"
#include "staff/screens/update_staff_dialog.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/list/column_table_model.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/elided_label.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <gtest/gtest.h>

using e2e::E2eApp;

// What the portals show of who may see and change what, as the sandbox now
// answers: the files of a request by their visibility, and the staff changes
// a manager may and may not make.

namespace {

// Sent as the body of each upload; its size is also declared as file_size when the upload URL is
// requested.
const QByteArray kAccessPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001049444154789c633811a001440c100a00258e0501a93371c80000000049454e44ae426082");

std::string accessText(const QString& s) { return s.toStdString(); }

QByteArray tokenOf(SandboxServer& sandbox, const e2e::DemoAccount& a)
{
    // Absent JSON keys read as empty values, so a refused sign-in yields an empty token rather
    // than an error. Callers that depend on the token have to check it.
    const auto reply = sandbox.request("POST", "/api/auth/login", QJsonObject{{"identifier", a.email}, {"password", a.password}});
    return reply.body.value("data").toObject().value("accessToken").toString().toUtf8();
}

QByteArray adminToken(SandboxServer& sandbox) { return tokenOf(sandbox, e2e::primaryAdmin()); }

// The signed upload's PUT, as the client's storage manager sends it.
int putSigned(const QString& url, const QByteArray& bytes)
{
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("image/png"));
    QNetworkReply* reply = nam.put(request, bytes);
    spinUntil([&] { return reply->isFinished(); }, 10000);
    // A reply that timed out or never reached the server has no status attribute, and toInt then
    // gives 0, which the caller's comparison with 200 treats as a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

// An agency file of `visibility` added to request `id`; false when a step failed.
bool addAgencyFile(SandboxServer& sandbox, const QByteArray& token, qint64 id, const QString& name, const QString& visibility)
{
    // Four steps that must run in this order: ask for a signed URL, PUT the bytes to it, confirm
    // the upload, then attach the document to the request. The visibility is given only here; the
    // later steps hand back the objects the answers supplied, unchanged.
    const auto gen = sandbox.request("POST", "/api/agent/maintenance/generate-upload-url",
                                     QJsonObject{{"file_name", name}, {"file_type", "image/png"},
                                                 {"file_size", int(kAccessPng.size())}, {"visibility", visibility}},
                                     token);
    const QJsonObject data = gen.body.value("data").toObject();
    // The status is tested first, so nothing is sent to an empty URL when the first step was
    // refused.
    if (gen.status != 200 || putSigned(data.value("signed_url").toString(), kAccessPng) != 200)
        return false;
    const auto confirm = sandbox.request("POST", "/api/agent/maintenance/confirm-upload",
                                         data.value("data_to_send_to_confirm_upload").toObject(), token);
    if (confirm.status != 200)
        return false;
    const QJsonObject payload = confirm.body.value("data").toObject().value("document_payload").toObject();
    return sandbox.request("POST", QStringLiteral("/api/agent/maintenance/%1/documents").arg(id), payload, token).status == 201;
}

QStringList agencyFileNames(SandboxServer& sandbox, const QByteArray& token, qint64 id, const QStringList& visibilities)
{
    QStringList names;
    // Read with the caller's token, so with the admin's it gives the agency's own view, against
    // which a portal page can be measured. A failed request gives an empty list, the same as a
    // request without matching files.
    const auto reply = sandbox.request("GET", QStringLiteral("/api/agent/maintenance/%1").arg(id), {}, token);
    for (const QJsonValue& d : reply.body.value("data").toObject().value("documents").toArray())
        if (visibilities.contains(d.toObject().value("visibility").toString()))
            names << d.toObject().value("file_name").toString();
    // Sorted so that the result can be compared directly with another sorted list of names.
    names.sort();
    return names;
}

UpdateStaffDialog* accessEditDialog(QWidget* window)
{
    // Null both when no dialog is open and when the top one holds something else, so the same call
    // serves to wait for the form to open and to close.
    ModalHost* h = ModalHost::topDialog(window);
    return h ? qobject_cast<UpdateStaffDialog*>(h->content()) : nullptr;
}

void choose(QComboBox* box, int index)
{
    // Qt emits activated only when a user picks an item, not when the index is set from code.
    // Emitting it by hand lets handlers connected to that signal run as they would for a real
    // choice.
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

} // namespace

// Grace's request page lists the files meant for tenants or everyone, and
// none of the agency's own, its team's or the vendor's.
TEST(AccessE2e, TheTenantSeesOnlyTheFilesMeantForHer)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << accessText(app.startError());
    const QByteArray admin = adminToken(app.sandbox());
    ASSERT_FALSE(admin.isEmpty());
    // The tenant's own token is used for the search, so the id found belongs to a request she can
    // open.
    const auto found = app.sandbox().request("GET", "/api/tenant/maintenance?page=1&limit=5&search=Shower%20mixer", {},
                                             tokenOf(app.sandbox(), e2e::tenant()));
    const QJsonArray rows = found.body.value("data").toObject().value("data").toArray();
    ASSERT_FALSE(rows.isEmpty());
    const qint64 id = rows.first().toObject().value("id").toInteger();
    // One file for each of six visibilities, added before her page is opened so that its first
    // load already includes them. Only the last two, tenant and public, should reach her.
    for (const auto& [name, visibility] : std::initializer_list<std::pair<QString, QString>>{
             {"agency-notes.png", "agent"}, {"team-notes.png", "our_team"}, {"vendor-quote.png", "vendor"},
             {"landlord-note.png", "landlord"}, {"for-grace.png", "tenant"}, {"for-everyone.png", "public"}})
        ASSERT_TRUE(addAgencyFile(app.sandbox(), admin, id, name, visibility)) << accessText(name);

    // openShell gives back an empty string on success and the error text otherwise.
    ASSERT_EQ(app.openShell(e2e::tenant(), QSize(1280, 800)), QString());
    QWidget* window = app.app().window();
    RouterDelegate::go(Routes::tenantMaintenanceDetailPath(QString::number(id)));
    TenantMaintenanceDetailsScreen* details = nullptr;
    // The pointer is assigned inside the wait and stays null until the page is on screen, so
    // shown() is asked only of a real page.
    ASSERT_TRUE(spinUntil([&] { return (details = e2e::shownPage<TenantMaintenanceDetailsScreen>(window)) && details->shown(); }, 10000))
        << accessText(app.shownErrors());
    QStringList shown;
    for (auto* l : details->findChildren<ElidedLabel*>("documentName"))
        shown << l->fullText();
    for (const char* name : {"agency-notes.png", "team-notes.png", "vendor-quote.png", "landlord-note.png"})
        EXPECT_FALSE(shown.contains(name)) << accessText(name);
    // These positive checks keep an empty document list from passing the loop above. invoice.pdf
    // is not uploaded by this test, so it must already be on the request.
    for (const char* name : {"for-grace.png", "for-everyone.png", "invoice.pdf"})
        EXPECT_TRUE(shown.contains(name)) << accessText(name) << " in " << accessText(shown.join(", "));
}

// Peter's request 1 holds the agency's own photo and quotation; his page
// lists only the files meant for landlords or everyone.
TEST(AccessE2e, TheLandlordDoesNotSeeTheAgencysOwnFiles)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << accessText(app.startError());
    const QByteArray admin = adminToken(app.sandbox());
    // Tenant files count as hidden here too, since the landlord's page should leave out whatever
    // is not marked landlord or public. The list must not be empty, or the last loop would check
    // nothing.
    const QStringList agencyOnly = agencyFileNames(app.sandbox(), admin, 1, {"agent", "our_team", "vendor", "tenant"});
    ASSERT_FALSE(agencyOnly.isEmpty()) << "request 1 holds agency files";
    const QStringList meantForHim = agencyFileNames(app.sandbox(), admin, 1, {"landlord", "public"});

    ASSERT_EQ(app.openShell(e2e::landlord(), QSize(1280, 800)), QString());
    QWidget* window = app.app().window();
    RouterDelegate::go(Routes::landlordMaintenanceDetailPath(QStringLiteral("1")));
    LandlordMaintenanceDetailsScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // The page can be on screen before its record is, so the wait also asks for the Record
        // body before the labels are read.
        return (page = e2e::shownPage<LandlordMaintenanceDetailsScreen>(window)) &&
               page->body() == LandlordMaintenanceDetailsScreen::Body::Record;
    }, 10000)) << accessText(app.shownErrors());
    QStringList names;
    for (auto* l : page->findChildren<QLabel*>("documentName"))
        names << l->text();
    // agencyFileNames returns sorted names, so the labels are sorted as well and the comparison
    // does not depend on display order.
    names.sort();
    EXPECT_EQ(names, meantForHim);
    // The equality above covers the whole list; this loop names the exact file that should not
    // have been there.
    for (const QString& name : agencyOnly)
        EXPECT_FALSE(names.contains(name)) << accessText(name);
}

// Brian, a manager, edits a member's job title through the staff page; the
// role change and the archive he tries are refused with the back end's
// reason, the edit form keeps what he chose, and nothing changes.
TEST(AccessE2e, AManagerEditsDetailsButNotRolesOrArchives)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << accessText(app.startError());
    const QByteArray admin = adminToken(app.sandbox());
    // The admin token picks the member and later reads the stored record, so the checks on what
    // was saved do not rely on the manager's rights or on the client's own state.
    const auto members = app.sandbox().request("GET", "/api/agent/staff?page=1&limit=100&status=active&role_id=Accountant", {}, admin);
    const QJsonArray accountants = members.body.value("data").toObject().value("data").toArray();
    ASSERT_FALSE(accountants.isEmpty());
    const QJsonObject member = accountants.first().toObject();
    const QString memberId = QString::number(member.value("id").toInteger());
    const QString email = member.value("email").toString();

    ASSERT_EQ(app.openShell(e2e::managerWithCode(), QSize(1400, 900)), QString());
    QWidget* window = app.app().window();
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/staff")) << accessText(app.shownRoutes());
    StaffScreen* list = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        list = e2e::shownPage<StaffScreen>(window);
        // The roles are waited for because the edit form's role box must offer Accountant and
        // Caretaker later on.
        return list && list->isWide() && !list->controller()->isLoading() && !list->controller()->roles().isEmpty();
    }, 10000)) << accessText(app.shownErrors());
    StaffController& c = *list->controller();
    list->searchField()->setFocus();
    QTest::keyClicks(list->searchField(), email);
    // The row buttons are found by index as staffRow0, so the search has to narrow the table to
    // this one member before anything is clicked.
    ASSERT_TRUE(spinUntil([&] {
        return !c.isLoading() && list->tableModel()->rows().size() == 1 && list->tableModel()->rows().first().email == email;
    }, 10000));

    // A new role: refused, the dialog stays with his choice.
    list->findChild<QToolButton*>(QStringLiteral("staffRow0_edit"))->click();
    UpdateStaffDialog* edit = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (edit = accessEditDialog(window)) != nullptr; }));
    QComboBox* role = edit->form()->roleBox();
    ASSERT_EQ(role->currentText(), "Accountant");
    choose(role, role->findText("Caretaker"));
    // Taken before the click, so that the wait below ends on a message this submit caused and not
    // on an earlier one.
    const qsizetype before = app.ui().shown.size();
    edit->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("error").size() > 0 && app.ui().shown.size() > before; }, 10000));
    EXPECT_EQ(accessText(app.ui().messages("error").last()),
              "An error occurred while updating staff member: Only the primary administrator can change the role, status or e-mail of staff");
    // Compares the pointer, so a form that was closed and opened again would not pass.
    ASSERT_EQ(accessEditDialog(window), edit) << "the form stays open";
    EXPECT_EQ(edit->form()->roleBox()->currentText(), "Caretaker");
    // The box shows his unsaved choice while the back end must still hold the old role, so the
    // record is read from the sandbox directly.
    auto stored = app.sandbox().request("GET", "/api/agent/staff/" + memberId, {}, admin).body.value("data").toObject();
    EXPECT_EQ(stored.value("roles").toArray(), QJsonArray{"Accountant"});

    // The same form with the role as it was and a new job title: saved.
    choose(role, role->findText("Accountant"));
    // With the role back at Accountant, the job title is the only value this test leaves changed,
    // which a manager may save.
    edit->form()->field("job_title")->setText("Senior Accountant");
    edit->submitButton()->click();
    // The form stayed open on the refusal, so here its closing is the sign that the save went
    // through.
    ASSERT_TRUE(spinUntil([&] { return accessEditDialog(window) == nullptr; }, 10000)) << accessText(app.shownErrors());
    EXPECT_EQ(app.ui().messages("success").last(), "Staff member updated successfully");
    stored = app.sandbox().request("GET", "/api/agent/staff/" + memberId, {}, admin).body.value("data").toObject();
    EXPECT_EQ(stored.value("job_title").toString(), "Senior Accountant");
    EXPECT_EQ(stored.value("roles").toArray(), QJsonArray{"Accountant"});

    // Archiving: refused with the reason; the member stays listed.
    ASSERT_TRUE(spinUntil([&] { return !c.isLoading() && list->tableModel()->rows().size() == 1; }, 10000));
    // The refused role change has already left an error, so the wait looks for the count to grow
    // rather than for any error at all.
    const qsizetype errors = app.ui().messages("error").size();
    list->findChild<QToolButton*>(QStringLiteral("staffRow0_archive"))->click();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("error").size() > errors; }, 10000));
    EXPECT_EQ(accessText(app.ui().messages("error").last()), "An error occurred: Only the primary administrator can archive staff");
    // The record can still be fetched and the row is still in the table, so the refusal holds on
    // both the back end and the client.
    EXPECT_EQ(app.sandbox().request("GET", "/api/agent/staff/" + memberId, {}, admin).status, 200);
    EXPECT_EQ(list->tableModel()->rows().size(), 1);
}

// The forgot-password answer names a reset reference, not Peter's account;
// the client takes it into the reset and his new password signs him in.
TEST(AccessE2e, APasswordResetRunsOnTheReferenceTheAnswerNames)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << accessText(app.startError());
    const e2e::DemoAccount peter = e2e::landlord();
    AuthController& auth = app.auth();
    auth.setForgotEmail(peter.email);
    runTask(auth.submitForgotPassword());
    ASSERT_TRUE(auth.resetUserId().has_value()) << accessText(app.shownErrors());
    // Signing in directly is how the test learns the real account id. It has to happen before the
    // reset, while the old password still works.
    const auto signIn = app.sandbox().request("POST", "/api/auth/login",
                                              QJsonObject{{"identifier", peter.email}, {"password", peter.password}});
    const qint64 accountId = signIn.body.value("data").toObject().value("user").toObject().value("id").toInteger();
    // The id the client holds must be the reference from the answer, not the account's own id. The
    // type check below also passes when no type was given, since value_or turns that into an empty
    // string.
    EXPECT_NE(*auth.resetUserId(), accountId);
    EXPECT_NE(auth.resetUserType().value_or(QString()), "landlord");

    // The code is taken from the sandbox, which stands in for reading Peter's mail; without one
    // the reset cannot go on.
    const std::optional<QString> code = app.sandbox().lastCode(peter.email);
    ASSERT_TRUE(code.has_value());
    auth.setResetCode(*code);
    auth.setNewPassword("Fresh#Pass2026");
    auth.setConfirmPassword("Fresh#Pass2026");
    runTask(auth.submitResetPassword());
    EXPECT_TRUE(app.ui().messages("success").contains("Password reset successful. You can now login.")) << accessText(app.shownErrors());
    // Signing in against the sandbox with the new password shows that the change was stored, not
    // just reported by the client's success message.
    EXPECT_EQ(app.sandbox().request("POST", "/api/auth/login",
                                    QJsonObject{{"identifier", peter.email}, {"password", "Fresh#Pass2026"}}).status, 200);
}
