#pragma once

#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "support/api/support_api_service.h"
#include "support/controllers/support_controller.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/screens/support_screen.h"
#include "support/test_app.h"

#include <QJsonObject>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

// The help desk's services on a fixture server whose primary read answers `data`.
struct SupportFixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    explicit SupportFixture(const QJsonObject& data)
    {
        Registry::instance().put(new SupportApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<SupportController>();
        server.on("GET", "/api/agent/support/data", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", data}}));
    }
    SupportController& controller() { return Registry::instance().find<SupportController>(); }
    // The page filling a window of this size, once its data has loaded.
    SupportScreen* show(QWidget& window, int width, int height)
    {
        window.resize(width, height);
        auto* page = new SupportScreen(&window);
        (new QVBoxLayout(&window))->addWidget(page);
        window.show();
        EXPECT_TRUE(spinUntil([&] { return !controller().isLoading(); }));
        return page;
    }
};
