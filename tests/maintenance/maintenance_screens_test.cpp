#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "maintenance/api/agent_maintenance_api_service.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/add_maintenance_request_dialog.h"
#include "maintenance/screens/maintenance_details_screen.h"
#include "maintenance/screens/maintenance_display.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/rating_stars.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

const QByteArray kMsPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");

QJsonObject msRecord(int id, const QString& base)
{
    QJsonObject m{{"id", id},
                  {"title", "Leaking kitchen sink"},
                  {"property_name", "Kilimani Heights"},
                  {"unit_label", "A4"},
                  {"requested_by", "tenant"},
                  {"status", "in_progress"},
                  {"priority", "urgent"},
                  {"sla_status", "breached"},
                  {"sla_hours", 4},
                  {"sla_due_at", "2020-01-01T10:00:00Z"},
                  {"vendor_assignment_status", "in_progress"},
                  {"cost_estimate", 12500.5},
                  {"cost_catered_by", "landlord"},
                  {"requires_approval", true},
                  {"tenant_bill_id", 42},
                  {"landlord_name", "Kamau Holdings"},
                  {"landlord_contact_name", "Kamau Holdings"},
                  {"assigned_vendor_id", 8},
                  {"vendor_name", "Juma Plumbing"},
                  {"job_rating", 4.25},
                  {"description", "<b>not bold</b>"},
                  {"notes", ""}};
    m.insert("documents", QJsonArray{
                              QJsonObject{{"file_name", "photo.png"}, {"file_type", "image/png"}, {"file_size", 1536},
                                          {"view_url", base + "/files/photo.png"}},
                              QJsonObject{{"file_name", "quote.pdf"}, {"file_type", "application/pdf"}, {"file_size", 1048576},
                                          {"view_url", base + "/files/quote.pdf"}, {"visibility", "landlord"}},
                              QJsonObject{{"file_name", "empty-link.png"}, {"view_url", ""}, {"signed_url", base + "/x.png"}},
                              QJsonObject{{"file_name", "elsewhere.png"}, {"view_url", "http://files.example.com/a.png"}},
                          });
    m.insert("watchers", QJsonArray{QJsonObject{{"id", 1}}});
    return m;
}

struct MaintenanceScreenFixture {
    explicit MaintenanceScreenFixture(QSize size = QSize(1280, 900)) : timings(Durations::overrideForTesting(shortTimings()))
    {
        Registry::instance().put(new AgentMaintenanceApiService(HttpHelper(server.baseUrl())));
        server.on("GET", "/api/agent/maintenance/7",
                  FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", msRecord(7, server.baseUrl())}}));
        server.on("GET", "/files/photo.png", FixtureResponse::text(200, kMsPng, "image/png"));
        server.on("GET", "/api/agent/maintenance", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[]}})")));
        window.resize(size);
        window.show();
        DialogUtils::setRootWindow(&window);
        Registry::instance().lazyPut<MaintenanceController>();
        controller = &Registry::instance().find<MaintenanceController>();
    }
    ~MaintenanceScreenFixture() { DialogUtils::setRootWindow(nullptr); }
    static Durations shortTimings()
    {
        Durations d = Durations::current();
        d.kit.pickListDebounce = std::chrono::milliseconds(30);
        return d;
    }
    MaintenanceDetailsScreen* showDetails(const QString& id)
    {
        auto* col = window.layout() ? window.layout() : new QVBoxLayout(&window);
        auto* page = new MaintenanceDetailsScreen(id);
        col->addWidget(page);
        return page;
    }
    QStringList texts(QWidget* root, const QString& objectName) const
    {
        QStringList out;
        for (auto* l : root->findChildren<PlainLabel*>(objectName))
            out << l->text();
        return out;
    }
    QString valueOf(QWidget* root, const QString& label) const
    {
        for (auto* l : root->findChildren<PlainLabel*>(QStringLiteral("infoValue")))
            if (l->accessibleName() == label)
                return l->text();
        return QStringLiteral("<none>");
    }

    Durations::TestOverride timings;
    FixtureHttpServer server;
    RecordingUiBridge ui;
    QWidget window;
    MaintenanceController* controller = nullptr;
};

TEST(MaintenanceDetailsPage, DesktopCardsAndChipsFromOneRecord)
{
    MaintenanceScreenFixture f(QSize(1025, 900));
    auto* page = f.showDetails("7");
    ASSERT_TRUE(spinUntil([&] { return page->body() == MaintenanceDetailsScreen::Body::Record; }));
    EXPECT_TRUE(page->isDesktopLayout());
    EXPECT_EQ(page->titleText(), QString("Leaking kitchen sink"));
    for (const char* card : {"basicInfoCard", "statusInfoCard", "costInfoCard", "approvalInfoCard", "vendorInfoCard", "slaInfoCard",
                             "escalationInfoCard", "ledgerLinksCard", "activityCard", "descriptionCard", "documentsCard"})
        EXPECT_TRUE(page->findChild<QWidget*>(card)) << card;
    EXPECT_FALSE(page->findChild<QWidget*>("notesCard")); // empty notes
    EXPECT_EQ(f.valueOf(page, "Estimate"), QString("KSh 12,500.50"));
    EXPECT_EQ(f.valueOf(page, "Actual Cost"), QString("Not finalized"));
    EXPECT_EQ(f.valueOf(page, "Billed To"), QString("Landlord"));
    EXPECT_EQ(f.valueOf(page, "Tenant Bill"), QString("Bill #42"));
    EXPECT_EQ(f.valueOf(page, "Landlord Entry"), QString("None"));
    EXPECT_EQ(f.valueOf(page, "Remaining/Overdue"), QString("OVERDUE"));
    EXPECT_EQ(f.valueOf(page, "SLA Hours"), QString("4 hours"));
    EXPECT_EQ(f.valueOf(page, "Status"), QString("Pending Approval"));
    EXPECT_EQ(f.valueOf(page, "Landlord Contact"), QString("<none>")); // same as the landlord
    EXPECT_EQ(f.valueOf(page, "Documents"), QString("4"));
    EXPECT_EQ(f.valueOf(page, "Watchers"), QString("1"));
    EXPECT_TRUE(f.texts(page, "statusChip").contains(QString("\u25CF IN PROGRESS")));
    EXPECT_TRUE(f.texts(page, "priorityChip").contains(QString("\u25CF URGENT")));
    EXPECT_TRUE(f.texts(page, "requestTypeChip").first().endsWith("IN_PROGRESS"));
    EXPECT_EQ(f.texts(page, "descriptionText"), QStringList({"<b>not bold</b>"}));
    ASSERT_TRUE(page->findChild<RatingStars*>());
    EXPECT_EQ(f.texts(page, "ratingValue"), QStringList({"4.3"}));

    // Documents: buttons named by the file; no usable link, no preview.
    QMap<QString, QPushButton*> cells;
    for (auto* b : page->findChildren<QPushButton*>("documentCell"))
        cells.insert(b->accessibleName(), b);
    ASSERT_EQ(cells.size(), 4);
    EXPECT_TRUE(cells["photo.png"]->isEnabled());
    EXPECT_TRUE(cells["quote.pdf"]->isEnabled());
    EXPECT_FALSE(cells["empty-link.png"]->isEnabled());
    EXPECT_FALSE(cells["elsewhere.png"]->isEnabled()); // plain http to another host
    QStringList sizes = f.texts(page, "documentSize");
    EXPECT_TRUE(sizes.contains("1.5 KB"));
    EXPECT_TRUE(sizes.contains("1.0 MB"));
    EXPECT_TRUE(sizes.contains("Unknown size"));
    EXPECT_TRUE(f.texts(page, "documentVisibility").contains("Visibility: Landlord"));
    EXPECT_TRUE(f.texts(page, "documentVisibility").contains("Visibility: Agent"));
}

TEST(MaintenanceDetailsPage, NarrowLayoutUnder1025AndSwitchOnResize)
{
    MaintenanceScreenFixture f(QSize(1024, 900));
    auto* page = f.showDetails("7");
    ASSERT_TRUE(spinUntil([&] { return page->body() == MaintenanceDetailsScreen::Body::Record; }));
    EXPECT_FALSE(page->isDesktopLayout());
    EXPECT_TRUE(page->findChild<QWidget*>("mobileLayout"));
    EXPECT_EQ(f.texts(page, "statusPill"), QStringList({"In progress"}));
    EXPECT_EQ(f.valueOf(page, "Estimate"), QString("KSh 12501"));
    EXPECT_EQ(f.valueOf(page, "Processing"), QString("in progress"));
    EXPECT_EQ(f.valueOf(page, "Scheduled"), QString("Not scheduled"));
    EXPECT_EQ(f.valueOf(page, "Attached"), QString("4"));
    EXPECT_EQ(f.valueOf(page, "Vendor"), QString("Juma Plumbing"));
    // The strip holds the image documents only; the first tile's picture loads once shown.
    const auto tiles = page->findChildren<QPushButton*>("documentThumbnail");
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0]->accessibleName(), QString("photo.png"));
    EXPECT_TRUE(spinUntil([&] { return tiles[0]->findChild<QWidget*>("thumbnailImage") != nullptr; }));

    f.window.resize(1025, 900);
    EXPECT_TRUE(spinUntil([&] { return page->isDesktopLayout() && page->findChild<QWidget*>("desktopLayout"); }));
}

TEST(MaintenanceDetailsPage, ShowsOnlyTheRoutesRequest)
{
    MaintenanceScreenFixture f;
    f.server.on("GET", "/api/agent/maintenance/5",
                FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", msRecord(5, f.server.baseUrl())}}));
    runTask(f.controller->fetchMaintenanceDetails("5"));
    auto* page = f.showDetails("abc");
    EXPECT_EQ(page->body(), MaintenanceDetailsScreen::Body::NotFound);
    EXPECT_EQ(page->titleText(), QString("Maintenance Details"));
    EXPECT_EQ(f.texts(page, "notFoundText"), QStringList({"Maintenance request not found"}));
    for (const auto& r : f.server.requests())
        EXPECT_FALSE(r.path.contains("abc")); // nothing sent for "abc"

    // A page for 7 never shows request 5, even while 5 is the selected one.
    runTask(f.controller->fetchMaintenanceDetails("5"));
    f.server.on("GET", "/api/agent/maintenance/7", [&](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", msRecord(7, f.server.baseUrl())}});
        r.delayMs = 200;
        return r;
    });
    auto* seven = f.showDetails("7");
    EXPECT_EQ(seven->body(), MaintenanceDetailsScreen::Body::Loading);
    ASSERT_TRUE(spinUntil([&] { return seven->body() == MaintenanceDetailsScreen::Body::Record; }));
    EXPECT_EQ(f.valueOf(seven, "Request ID"), QString("7"));
}

TEST(MaintenanceDetailsPage, PreviewOfAFileShowsTheNoticeAndTheLinkAsText)
{
    MaintenanceScreenFixture f;
    const QJsonObject pdf{{"file_name", "quote.pdf"}, {"file_type", "application/pdf"},
                          {"view_url", f.server.baseUrl() + "/files/quote.pdf?sig=%3Cb%3Ex"}};
    auto task = MaintenanceDetailsScreen::showDocumentPreview(&f.window, pdf);
    ModalHost* host = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (host = ModalHost::topDialog(&f.window)) != nullptr; }));
    auto* box = host->content();
    EXPECT_EQ(box->findChild<PlainLabel*>("previewNotice")->text(), QString("Preview is not available for this file type."));
    EXPECT_EQ(box->findChild<PlainLabel*>("previewLink")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->findChild<PlainLabel*>("previewLink")->text().endsWith("sig=%3Cb%3Ex"));
    EXPECT_LE(box->width(), f.window.width() * 0.9 + 1);
    box->findChild<QPushButton*>("previewCloseButton")->click();
    runTask(std::move(task));
    EXPECT_EQ(ModalHost::topDialog(&f.window), nullptr);

    runTask(MaintenanceDetailsScreen::showDocumentPreview(&f.window, QJsonObject{{"view_url", "http://files.example.com/a.pdf"}}));
    EXPECT_EQ(f.ui.messages("error"), QStringList({"Unable to open attachment link."}));
    EXPECT_EQ(f.ui.shown.last().title, QString("Attachment"));
}

TEST(MaintenanceDisplayTexts, Tables)
{
    using namespace MaintenanceDisplay;
    for (auto [bytes, text] : QList<QPair<double, QString>>{{1536, "1.5 KB"}, {1048576, "1.0 MB"}, {1048575, "1024.0 KB"}, {0, "0.0 KB"}})
        EXPECT_EQ(sizeText(QJsonValue(bytes)), text) << bytes;
    EXPECT_EQ(sizeText(QJsonValue("12")), QString("Unknown size"));
    EXPECT_EQ(documentUrl({{"view_url", ""}, {"signed_url", "https://a"}}), std::nullopt);
    EXPECT_EQ(documentUrl({{"view_url", QJsonValue::Null}, {"download_url", "https://d"}}), QString("https://d"));
    EXPECT_TRUE(isImageDocument({{"file_type", "IMAGE/PNG"}}));
    EXPECT_TRUE(isImageDocument({{"file_name", "photo.JPEG"}}));
    EXPECT_FALSE(isImageDocument({{"file_name", "scan.tiff"}}));
    EXPECT_EQ(compactCurrency(999.49), QString("KSh 999"));
    EXPECT_EQ(compactCurrency(12500.5), QString("KSh 12501"));
    EXPECT_EQ(compactCurrency(std::nullopt), QString("N/A"));
    EXPECT_EQ(currencyOrNA(12500), QString("KSh 12,500.00"));
    EXPECT_EQ(capitalize("IN_PROGRESS"), QString("In_progress"));
    EXPECT_EQ(capitalize("  "), QString("  "));
    EXPECT_EQ(chipLabel(QString("in_progress")), QString("IN PROGRESS"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(slaTrackText(now.addSecs(-1), now), QString("OVERDUE"));
    EXPECT_EQ(slaTrackText(now, now), QString("On Track"));
    EXPECT_EQ(statusChipTones(QString("closed")).text, statusChipTones(std::nullopt).text);
    EXPECT_NE(statusAccentColor(QString("closed")), statusAccentColor(QString("cancelled")));
}

TEST(RatingStarsControl, FillsAndValueText)
{
    for (auto [rating, fills] : QList<QPair<double, QList<double>>>{{0, {0, 0, 0, 0, 0}},
                                                                   {5, {1, 1, 1, 1, 1}},
                                                                   {3.5, {1, 1, 1, 0.5, 0}},
                                                                   {2.0, {1, 1, 0, 0, 0}},
                                                                   {7, {1, 1, 1, 1, 1}},
                                                                   {-1, {0, 0, 0, 0, 0}}}) {
        for (int i = 0; i < 5; ++i)
            EXPECT_DOUBLE_EQ(RatingStars::starFill(rating, i), fills[i]) << rating << " star " << i;
    }
    EXPECT_EQ(RatingStars::valueText(4.25), QString("4.3"));
    EXPECT_EQ(RatingStars::valueText(3), QString("3.0"));
    EXPECT_EQ(RatingStars::valueText(0), QString("0.0"));
    RatingStars withValue(4.5, 12, true), without(4.5, 12, false);
    EXPECT_GT(withValue.sizeHint().width(), without.sizeHint().width());
    EXPECT_EQ(without.sizeHint(), QSize(60, 12));
}

// ---- add dialog ----

struct AddDialogFixture : MaintenanceScreenFixture {
    AddDialogFixture()
    {
        server.on("GET", "/api/agent/properties", FixtureResponse::json(200, QByteArray(
            R"({"data":{"data":[{"id":3,"property_name":"Kilimani Heights"},{"id":"x","name":"Bad"}]}})")));
        server.on("GET", "/api/agent/properties/3/units",
                  FixtureResponse::json(200, QByteArray(R"({"data":{"data":[{"id":31,"unit_label":"A1"},{"id":32,"name":"A2"}]}})")));
        server.on("GET", "/api/agent/maintenance/vendors",
                  FixtureResponse::json(200, QByteArray(R"({"data":{"data":[{"id":8,"name":"Juma","contact_phone":"254712000111","rating":4.5}]}})")));
        server.on("POST", "/api/agent/maintenance/generate-upload-url", [this](const RecordedRequest& r) {
            const QString name = r.jsonBody().value("file_name").toString();
            return FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"signed_url", server.baseUrl() + "/storage/" + name},
                                                                               {"data_to_send_to_confirm_upload", QJsonObject{{"upload_id", name}}}}}});
        });
        server.on("PUT", "/storage/a.png", FixtureResponse::json(200, QByteArray("{}")));
        server.on("PUT", "/storage/b.pdf", FixtureResponse::json(200, QByteArray("{}")));
        server.on("POST", "/api/agent/maintenance/confirm-upload", [](const RecordedRequest& r) {
            return FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"document_payload", QJsonObject{{"upload_id", r.jsonBody().value("upload_id")}}}}}});
        });
        agent::AddMaintenanceRequestDialog::setFilePicker([](QWidget*) -> QCoro::Task<QList<MaintenancePickedFile>> {
            co_return QList<MaintenancePickedFile>{{"a.png", kMsPng.size(), kMsPng, true},
                                                   {"b.pdf", 1536, QByteArray(1536, 'x'), true}};
        });
    }
    agent::AddMaintenanceRequestDialog* open()
    {
        dialog = new agent::AddMaintenanceRequestDialog(&window);
        result = std::make_shared<std::optional<int>>();
        auto res = result;
        fireAndForget([](agent::AddMaintenanceRequestDialog* d, QWidget* w, std::shared_ptr<std::optional<int>> out) -> QCoro::Task<void> {
            *out = co_await FormDialog::open(d, w);
        }(dialog, &window, res), "test");
        return dialog;
    }
    int count(const QString& method, const QString& path) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.method == method && r.path == path;
        return n;
    }
    QLineEdit* line(const char* name) const { return dialog->findChild<QLineEdit*>(name); }

    agent::AddMaintenanceRequestDialog* dialog = nullptr;
    std::shared_ptr<std::optional<int>> result;
};

TEST(AddMaintenanceRequest, FieldChecks)
{
    struct Case {
        QString title, cost;
        QString titleMessage, costMessage;
    };
    const QString t190 = QString(190, 'a'), t191 = QString(191, 'a');
    for (const Case& c : QList<Case>{{"  " + t190 + "  ", "0", "", ""},
                                     {t191, "", "Must not exceed 190 characters", ""},
                                     {"", "-1", "Title is required", "Cannot be negative"},
                                     {"T", "999999999999.99", "", ""},
                                     {"T", "1000000000000", "", "Must not exceed 999999999999.99"},
                                     {"T", "abc", "", trKey("invalid_cost_estimate")},
                                     {"T", "nan", "", trKey("invalid_cost_estimate")},
                                     {"T", "inf", "", trKey("invalid_cost_estimate")},
                                     {"T", "   ", "", trKey("invalid_cost_estimate")},
                                     {"T", "1e3", "", ""}}) {
        AddDialogFixture f;
        auto* d = f.open();
        f.line("titleField")->setText(c.title);
        f.line("costEstimateField")->setText(c.cost);
        d->validate();
        auto message = [&](const char* name) { return d->findChild<PlainLabel*>(name)->text(); };
        EXPECT_EQ(d->findChild<PlainLabel*>("titleError")->isVisible() ? message("titleError") : QString(), c.titleMessage)
            << c.title.size();
        EXPECT_EQ(d->findChild<PlainLabel*>("costEstimateError")->isVisible() ? message("costEstimateError") : QString(),
                  c.costMessage)
            << c.cost.toStdString();
    }
}

TEST(AddMaintenanceRequest, UploadsFirstThenCreatesWithEveryKey)
{
    AddDialogFixture f;
    f.server.on("POST", "/api/agent/maintenance", FixtureResponse::json(201, QByteArray(R"({"success":true,"message":"Created"})")));
    auto* d = f.open();
    ASSERT_TRUE(spinUntil([&] { return !f.controller->propertiesForDropdown().isEmpty(); }));
    EXPECT_FALSE(d->_hasUnsavedChanges());
    f.line("titleField")->setText(" Burst pipe ");
    d->chooseProperty(QVariant::fromValue<qint64>(3), "Kilimani Heights");
    ASSERT_TRUE(spinUntil([&] { return d->unitBox()->count() == 3; }));
    EXPECT_EQ(d->unitBox()->itemText(1), QString("A1"));
    d->unitBox()->setCurrentIndex(2);
    runTask(d->_pickAttachments());
    EXPECT_EQ(d->findChild<QPushButton*>("attachButton")->text(), QString("Attachments (2)"));
    QStringList sizes;
    for (auto* l : d->findChildren<PlainLabel*>("attachmentSize"))
        sizes << l->text();
    EXPECT_EQ(sizes, QStringList({"0.0 KB", "1.5 KB"}));

    // No visibility yet: nothing is uploaded.
    d->submit();
    spinFor(50);
    EXPECT_EQ(f.count("POST", "/api/agent/maintenance/generate-upload-url"), 0);
    EXPECT_EQ(d->findChild<PlainLabel*>("visibilityError")->text(), QString("Please select attachment visibility."));

    d->visibilityBox()->setCurrentIndex(4); // our_team
    d->submit();
    d->submit(); // a second press sends nothing more
    ASSERT_TRUE(spinUntil([&] { return f.result->has_value(); }));
    EXPECT_EQ(**f.result, ModalHost::Accepted);
    EXPECT_EQ(f.count("POST", "/api/agent/maintenance"), 1);
    QStringList order;
    QJsonObject create;
    for (const auto& r : f.server.requests()) {
        if (r.method != "GET")
            order << r.method + " " + r.path;
        if (r.method == "POST" && r.path == "/api/agent/maintenance")
            create = r.jsonBody();
        if (r.path.endsWith("generate-upload-url")) {
            EXPECT_EQ(r.jsonBody().value("visibility").toString(), QString("our_team"));
            EXPECT_EQ(r.jsonBody().value("property_id"), QJsonValue(3));
            EXPECT_EQ(r.jsonBody().value("unit_id"), QJsonValue(32));
        }
    }
    EXPECT_EQ(order.last(), QString("POST /api/agent/maintenance"));
    EXPECT_EQ(order.size(), 7);
    EXPECT_EQ(create.value("title").toString(), QString("Burst pipe"));
    EXPECT_TRUE(create.value("description").isNull());
    EXPECT_TRUE(create.value("cost_estimate").isNull());
    EXPECT_TRUE(create.value("assigned_vendor_id").isNull());
    EXPECT_TRUE(create.contains("description") && create.contains("cost_estimate") && create.contains("assigned_vendor_id"));
    EXPECT_EQ(create.value("priority").toString(), QString("medium"));
    EXPECT_EQ(create.value("requested_by").toString(), QString("agent"));
    EXPECT_EQ(create.value("unit_id"), QJsonValue(32));
    EXPECT_EQ(create.value("documents").toArray().size(), 2);
}

TEST(AddMaintenanceRequest, AFailedCreateKeepsEverythingAndARetryUploadsNothingAgain)
{
    AddDialogFixture f;
    int creates = 0;
    f.server.on("POST", "/api/agent/maintenance", [&](const RecordedRequest&) {
        return ++creates == 1 ? FixtureResponse::json(422, QByteArray(R"({"success":false,"message":"Vendor is not active"})"))
                              : FixtureResponse::json(201, QByteArray(R"({"success":true})"));
    });
    auto* d = f.open();
    f.line("titleField")->setText("Gate");
    d->chooseProperty(QVariant::fromValue<qint64>(3), "Kilimani Heights");
    runTask(d->_pickAttachments());
    d->visibilityBox()->setCurrentIndex(0);
    d->submit();
    ASSERT_TRUE(spinUntil([&] { return creates == 1 && !d->isBusy(); }));
    spinFor(30);
    EXPECT_EQ(f.ui.messages("error"), QStringList({"Vendor is not active"}));
    EXPECT_FALSE(f.result->has_value());
    EXPECT_EQ(d->pickedFiles().size(), 2);
    EXPECT_EQ(f.line("titleField")->text(), QString("Gate"));
    const int uploads = f.count("POST", "/api/agent/maintenance/generate-upload-url");
    EXPECT_EQ(uploads, 2);
    d->submit();
    ASSERT_TRUE(spinUntil([&] { return f.result->has_value(); }));
    EXPECT_EQ(f.count("POST", "/api/agent/maintenance/generate-upload-url"), uploads);
    EXPECT_EQ(creates, 2);
}

TEST(AddMaintenanceRequest, TheDiscardQuestionComesOnlyAfterAChange)
{
    AddDialogFixture f;
    auto* d = f.open();
    d->cancel();
    ASSERT_TRUE(spinUntil([&] { return f.result->has_value(); }));
    EXPECT_EQ(**f.result, ModalHost::Rejected);

    AddDialogFixture g;
    auto* e = g.open();
    e->findChild<QComboBox*>("priorityField")->setCurrentIndex(2);
    e->findChild<QComboBox*>("priorityField")->setCurrentIndex(1); // back to medium: no change
    EXPECT_FALSE(e->_hasUnsavedChanges());
    e->findChild<QComboBox*>("requestedByField")->setCurrentIndex(1);
    EXPECT_TRUE(e->_hasUnsavedChanges());
    e->cancel();
    ASSERT_TRUE(spinUntil([&] { return g.window.findChild<QWidget*>("DiscardChangesDialog") != nullptr; }));
    EXPECT_FALSE(g.result->has_value());
    // Removing the last file clears the visibility.
    runTask(e->_pickAttachments());
    e->visibilityBox()->setCurrentIndex(1);
    e->_removeAttachment(1);
    e->_removeAttachment(0);
    EXPECT_EQ(e->visibilityBox()->currentIndex(), -1);
}

} // namespace
