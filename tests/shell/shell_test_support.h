#pragma once

#include "auth/auth_test_support.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"

#include <QWidget>
#include <memory>

namespace shelltest {

// A signed-in (or signed-out) session on a fixture server, the navigation
// state and a root router, as the application wires them.
struct Shell {
    authtest::Session session;
    NavigationController* nav = Registry::instance().put(new NavigationController());
    std::unique_ptr<RouterDelegate> router = std::make_unique<RouterDelegate>(QStringLiteral("/"));

    Shell() { RouterDelegate::setRoot(router.get()); }
    ~Shell() { RouterDelegate::setRoot(nullptr); }

    void signIn(const QString& userType)
    {
        session.server.on(QStringLiteral("POST"), QStringLiteral("/api/auth/login"),
                          FixtureResponse::json(200, authtest::signInAnswer(authtest::tokenExpiringIn(900),
                                                                            QStringLiteral("refresh"), userType)));
        session.auth->setEmail(QStringLiteral("wanjiru@example.co.ke"));
        session.auth->setPassword(QStringLiteral("secret-pass"));
        runTask(session.auth->login());
    }
};

// A top-level window of the given size, shown offscreen.
inline std::unique_ptr<QWidget> window(int width, int height = 800)
{
    auto w = std::make_unique<QWidget>();
    w->resize(width, height);
    return w;
}

}
