#include "foundation/async.h"
#include "foundation/registry.h"
#include "landlord_portal/api/landlord_api_service.h"
#include "maintenance/api/maintenance_attachments.h"
#include "portal_maintenance/controllers/landlord_maintenance_controller.h"
#include "portal_maintenance/screens/landlord_maintenance_details_screen.h"
#include "portal_maintenance/screens/landlord_maintenance_dialogs.h"
#include "portal_maintenance/screens/landlord_maintenance_screen.h"
#include "portal_maintenance/screens/maintenance_attachments_section.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QJsonObject lsRow(const QJsonValue& id, const QJsonObject& extra = {})
{
    QJsonObject r{{"title", "Leaking tap"}, {"status", "in_progress"}, {"priority", "urgent"}, {"property_name", "Westlands Court"},
                  {"requested_at", "2026-03-05T10:00:00Z"}};
    if (!id.isUndefined())
        r.insert("id", id);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

struct LandlordScreenFixture {
    explicit LandlordScreenFixture(QSize size = QSize(1280, 900))
    {
        Registry::instance().put(new LandlordApiService(HttpHelper(server.baseUrl())));
        QJsonArray rows{lsRow(7, {{"actual_cost", 12500.4}, {"vendor_name", "Westlands Plumbing Works"}}),
                        lsRow(8, {{"cost_estimate", 1500}, {"status", "archived"}, {"priority", "low"}}),
                        lsRow(QJsonValue(), {{"title", QJsonValue()}})};
        server.on("GET", "/api/landlord/maintenance",
                  FixtureResponse::json(200, QJsonObject{{"success", true},
                                                         {"data", QJsonObject{{"data", rows},
                                                                              {"pagination", QJsonObject{{"page", 1}, {"limit", 5}, {"total", 23}}}}}}));
        window.resize(size);
        window.show();
        DialogUtils::setRootWindow(&window);
    }
    ~LandlordScreenFixture() { DialogUtils::setRootWindow(nullptr); }
    template <class Page>
    Page* show(Page* page)
    {
        auto* col = window.layout() ? window.layout() : new QVBoxLayout(&window);
        col->addWidget(page);
        return page;
    }
    LandlordMaintenanceController& controller() { return Registry::instance().find<LandlordMaintenanceController>(); }

    FixtureHttpServer server;
    RecordingUiBridge ui;
    QWidget window;
};

QString cell(LandlordMaintenanceScreen* page, int row, int column)
{
    return page->model()->index(row, column).data().toString();
}

} // namespace

TEST(LandlordMaintenanceListPage, TableCellsFromTheRows)
{
    LandlordScreenFixture f;
    auto* page = f.show(new LandlordMaintenanceScreen);
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 3; }));
    EXPECT_EQ(page->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("REQUEST ID"));
    EXPECT_EQ(cell(page, 0, 0), QString("#7"));
    EXPECT_EQ(cell(page, 0, 3), QString("URGENT"));
    EXPECT_EQ(cell(page, 0, 4), QString("IN PROGRESS"));
    EXPECT_EQ(cell(page, 0, 6), QString("KES 12,500"));
    EXPECT_EQ(cell(page, 0, 7), QString("05/03/2026"));
    EXPECT_EQ(cell(page, 1, 4), QString("ARCHIVED"));
    EXPECT_EQ(cell(page, 1, 6), QString("Est: KES 1,500"));
    EXPECT_EQ(cell(page, 2, 0), QString("#N/A"));
    EXPECT_EQ(cell(page, 2, 1), QString("N/A"));
    EXPECT_EQ(cell(page, 2, 6), QString("N/A"));
    // A row without an id offers no action that would send anything.
    for (const RowAction& a : LandlordMaintenanceScreen::actionsOf(page->model()->row(2)))
        EXPECT_FALSE(a.enabled) << a.key.toStdString();
    EXPECT_EQ(page->findChild<PlainLabel*>("requestsFound")->text(), QString("23 requests found"));
}

TEST(LandlordMaintenanceListPage, WideFrom1025NarrowBelowWithTheFloatingButton)
{
    for (int width : {1024, 1025}) {
        LandlordScreenFixture f(QSize(width, 900));
        auto* page = f.show(new LandlordMaintenanceScreen);
        ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 3; }));
        EXPECT_EQ(page->scaffold()->isWide(), width == 1025);
        EXPECT_EQ(page->scaffold()->floatingButton()->isVisibleTo(&f.window), width == 1024);
        Registry::instance().reset();
    }
}

TEST(LandlordMaintenanceListPage, FiltersApplyAndResetShowsOnlyWhileOneIsSet)
{
    LandlordScreenFixture f;
    auto* page = f.show(new LandlordMaintenanceScreen);
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 3 && !f.controller().isLoading(); }));
    EXPECT_FALSE(page->resetButton()->isVisibleTo(&f.window));
    EXPECT_EQ(page->statusBox()->itemText(0), QString("All Statuses"));
    page->statusBox()->setCurrentIndex(page->statusBox()->findData("archived"));
    Q_EMIT page->statusBox()->activated(page->statusBox()->currentIndex());
    ASSERT_TRUE(spinUntil([&] {
        const auto& reqs = f.server.requests();
        return !reqs.isEmpty() && reqs.last().queryValue("status") == "archived" && !f.controller().isLoading();
    }));
    EXPECT_TRUE(page->resetButton()->isVisibleTo(&f.window));
    page->resetButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !f.server.requests().last().hasQueryKey("status") && !f.controller().isLoading(); }));
    EXPECT_FALSE(page->resetButton()->isVisibleTo(&f.window));
}

TEST(LandlordAddMaintenanceRequest, ChecksAndTheBodyInTheFormsOrder)
{
    LandlordScreenFixture f;
    Registry::instance().lazyPut<LandlordMaintenanceController>();
    ASSERT_TRUE(spinUntil([&] { return !f.controller().isLoading(); }));
    auto* dialog = new landlord::AddMaintenanceRequestDialog(&f.window);
    auto opened = FormDialog::open(dialog, &f.window);
    auto line = [&](const char* name) { return dialog->findChild<QLineEdit*>(name); };
    struct Case {
        const char* field;
        QString text;
        bool passes;
    };
    const QList<Case> cases{
        {"costEstimateField", "-5", false}, {"costEstimateField", "nan", false}, {"costEstimateField", "1e999", false},
        {"costEstimateField", "12,500", false}, {"costEstimateField", "0", true},  {"propertyIdField", "12a", false},
        {"propertyIdField", "0", false},         {"propertyIdField", "12", true},  {"unitIdField", "", true},
    };
    line("titleField")->setText("  Water heater  ");
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 = %2").arg(c.field, c.text).toStdString());
        line(c.field)->setText(c.text);
        EXPECT_EQ(dialog->validate(), c.passes);
        line(c.field)->clear();
    }
    line("titleField")->setText(QString(191, 'x'));
    EXPECT_FALSE(dialog->validate());
    line("titleField")->setText("  " + QString(190, 'y') + "  ");
    line("propertyIdField")->setText("12");
    line("costEstimateField")->setText("0");
    EXPECT_TRUE(dialog->validate());
    const QJsonObject body = dialog->requestBody();
    EXPECT_EQ(dialog->requestKeys(), QStringList({"title", "description", "priority", "status", "property_id", "unit_id",
                                                  "cost_estimate", "vendor_name", "vendor_phone"}));
    EXPECT_EQ(body.value("title").toString(), QString(190, 'y'));
    EXPECT_TRUE(body.value("description").isNull());
    EXPECT_EQ(body.value("priority").toString(), QString("medium"));
    EXPECT_EQ(body.value("status").toString(), QString("pending"));
    EXPECT_EQ(body.value("property_id").toInteger(), 12);
    EXPECT_TRUE(body.value("unit_id").isNull());
    EXPECT_EQ(body.value("cost_estimate").toDouble(), 0.0);
    EXPECT_FALSE(body.contains("documents"));

    // Without files nothing is uploaded and the create goes out once.
    f.server.on("POST", "/api/landlord/maintenance", FixtureResponse::json(201, QJsonObject{{"success", true}, {"data", QJsonObject{}}}));
    dialog->submit();
    dialog->submit();
    EXPECT_EQ(runTask(std::move(opened)), ModalHost::Accepted);
    int creates = 0, uploads = 0;
    for (const auto& r : f.server.requests()) {
        creates += r.method == "POST" && r.path == "/api/landlord/maintenance";
        uploads += r.path.endsWith("generate-upload-url");
    }
    EXPECT_EQ(creates, 1);
    EXPECT_EQ(uploads, 0);
}

TEST(LandlordAddMaintenanceRequest, AFailedCreateKeepsEverythingAndTheRetryUploadsNothingAgain)
{
    LandlordScreenFixture f;
    Registry::instance().lazyPut<LandlordMaintenanceController>();
    ASSERT_TRUE(spinUntil([&] { return !f.controller().isLoading(); }));
    f.server.on("POST", "/api/landlord/maintenance/generate-upload-url", [&f](const RecordedRequest&) {
        return FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"signed_url", f.server.baseUrl() + "/storage/a.png"},
                                                                           {"data_to_send_to_confirm_upload", QJsonObject{{"upload_id", "u1"}}}}}});
    });
    f.server.on("PUT", "/storage/a.png", FixtureResponse::json(200, QByteArray("{}")));
    f.server.on("POST", "/api/landlord/maintenance/confirm-upload",
                FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"document_payload", QJsonObject{{"upload_id", "u1"}}}}}}));
    f.server.on("POST", "/api/landlord/maintenance", FixtureResponse::json(422, QJsonObject{{"success", false}, {"message", "Property not found"}}));
    MaintenanceAttachments::setPicker([](QWidget*) -> QCoro::Task<QList<MaintenancePickedFile>> {
        co_return QList<MaintenancePickedFile>{{"a.png", 12800, QByteArray(12800, 'p'), true}};
    });
    auto* dialog = new landlord::AddMaintenanceRequestDialog(&f.window);
    auto opened = FormDialog::open(dialog, &f.window);
    dialog->findChild<QLineEdit*>("titleField")->setText("Gate motor");
    runTask(dialog->attachments()->pick());
    EXPECT_FALSE(dialog->validate()); // the visibility is asked for
    dialog->attachments()->visibilityBox()->setCurrentIndex(1);
    dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return !dialog->isBusy(); }, 8000));
    EXPECT_EQ(f.ui.messages("error").last(), QString("Property not found"));
    EXPECT_EQ(dialog->attachments()->files().size(), 1);
    EXPECT_EQ(dialog->attachments()->visibility(), QString("landlord"));
    dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return !dialog->isBusy(); }, 8000));
    int creates = 0, uploads = 0;
    QJsonObject last;
    for (const auto& r : f.server.requests()) {
        if (r.method == "POST" && r.path == "/api/landlord/maintenance") {
            ++creates;
            last = r.jsonBody();
        }
        uploads += r.path.endsWith("generate-upload-url");
    }
    EXPECT_EQ(creates, 2);
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(last.value("documents").toArray().size(), 1);
    dialog->closePressed();
    runTask(std::move(opened));
}

TEST(LandlordEditMaintenanceRequest, FillsFromTheRecordAndSendsAnUnofferedStatusBack)
{
    LandlordScreenFixture f;
    Registry::instance().lazyPut<LandlordMaintenanceController>();
    ASSERT_TRUE(spinUntil([&] { return !f.controller().isLoading(); }));
    Maintenance m;
    m.id = 9;
    m.title = QString("Roof leak");
    m.status = QString("closed");
    m.costEstimate = 1500;
    m.propertyId = 2;
    m.vendorPhone = QString("254722410036");
    auto* dialog = new landlord::EditMaintenanceRequestDialog(&f.window, m, false);
    auto opened = FormDialog::open(dialog, &f.window);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("costEstimateField")->text(), QString("1500.0"));
    EXPECT_EQ(dialog->findChild<QLineEdit*>("propertyIdField")->text(), QString("2"));
    const QJsonObject body = dialog->requestBody();
    EXPECT_EQ(body.value("status").toString(), QString("closed"));
    EXPECT_EQ(body.value("priority").toString(), QString("medium"));
    EXPECT_EQ(body.value("vendor_phone").toString(), QString("254722410036"));
    EXPECT_TRUE(body.value("description").isNull());
    dialog->closePressed();
    runTask(std::move(opened));
}

TEST(LandlordDeleteMaintenanceRequest, SummaryRowsAndConfirmClosesThenDeletes)
{
    LandlordScreenFixture f;
    Registry::instance().lazyPut<LandlordMaintenanceController>();
    ASSERT_TRUE(spinUntil([&] { return !f.controller().isLoading(); }));
    f.server.on("DELETE", "/api/landlord/maintenance/8", FixtureResponse::json(200, QJsonObject{{"success", true}}));
    MaintenanceListItem row;
    row.id = 8;
    row.status = QString("in_progress");
    row.priority = QString("high");
    auto opened = landlord::DeleteMaintenanceRequestDialog::open(&f.window, row);
    ModalHost* host = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (host = ModalHost::topDialog(&f.window)) != nullptr; }));
    QStringList values;
    for (auto* v : host->content()->findChildren<PlainLabel*>("summaryValue"))
        values << v->accessibleName() + "=" + v->text();
    EXPECT_EQ(values, QStringList({"Request ID=#8", "Title=N/A", "Status=IN PROGRESS", "Priority=HIGH"}));
    host->content()->findChild<QPushButton*>("deleteConfirmButton")->click();
    runTask(std::move(opened));
    EXPECT_EQ(ModalHost::topDialog(&f.window), nullptr);
    ASSERT_TRUE(spinUntil([&] { return f.ui.messages("success").contains("Maintenance request deleted successfully"); }, 8000));
}

TEST(LandlordMaintenanceDetailsPage, ARouteIdThatIsNoNumberIsNotFoundWithoutARequest)
{
    LandlordScreenFixture f;
    auto* page = f.show(new LandlordMaintenanceDetailsScreen("7x"));
    ASSERT_TRUE(spinUntil([&] { return page->body() == LandlordMaintenanceDetailsScreen::Body::NotFound; }));
    for (const auto& r : f.server.requests())
        EXPECT_FALSE(r.path.startsWith("/api/landlord/maintenance/")) << r.path.toStdString();
}

TEST(LandlordMaintenanceDetailsPage, CardsAndRowsFromOneRecord)
{
    LandlordScreenFixture f;
    f.server.on("GET", "/api/landlord/maintenance/7",
                FixtureResponse::json(200, QJsonObject{{"success", true},
                                                       {"data", QJsonObject{{"id", 7}, {"title", "Roof leak"}, {"status", "in_progress"},
                                                                            {"request_source", "landlord_portal"}, {"actual_cost", 12500},
                                                                            {"description", ""}, {"notes", "Call first"},
                                                                            {"documents", QJsonArray()}}}}));
    auto* page = f.show(new LandlordMaintenanceDetailsScreen("7"));
    EXPECT_EQ(page->body(), LandlordMaintenanceDetailsScreen::Body::Loading);
    ASSERT_TRUE(spinUntil([&] { return page->body() == LandlordMaintenanceDetailsScreen::Body::Record; }));
    EXPECT_EQ(page->titleText(), QString("Roof leak"));
    QStringList rows;
    for (auto* v : page->findChildren<PlainLabel*>("infoValue"))
        rows << v->accessibleName() + "=" + v->text();
    EXPECT_TRUE(rows.contains("Request Type=landlord_portal"));
    EXPECT_TRUE(rows.contains("Status=in_progress"));
    EXPECT_TRUE(rows.contains("Priority=N/A"));
    EXPECT_TRUE(rows.contains("Actual Cost=KES 12,500"));
    EXPECT_FALSE(rows.contains("Cost=Not specified"));
    EXPECT_FALSE(page->findChild<QWidget*>("descriptionCard"));
    EXPECT_TRUE(page->findChild<QWidget*>("notesCard"));
    EXPECT_EQ(page->findChild<PlainLabel*>("statusChip")->accessibleName(), QString("IN PROGRESS"));
    EXPECT_FALSE(page->findChild<PlainLabel*>("priorityChip"));
    EXPECT_EQ(page->findChild<PlainLabel*>("requestTypeChip")->accessibleName(), QString("LANDLORD_PORTAL"));
    EXPECT_EQ(page->findChild<PlainLabel*>("noAttachments")->text(), QString("No attachments available for this request."));
    const auto s = LandlordMaintenanceDetailsScreen::sizesFor(374);
    EXPECT_EQ(s.title, 15);
    EXPECT_TRUE(LandlordMaintenanceDetailsScreen::sizesFor(1025).sideBySide);
}
