/*
 * Runs the Firebase set-up, waits for the Google sign-in set-up, then creates and shows the
 * application root. An AppException from either step is logged and does not stop the start.
 */
#include "app/startup.h"

#include "app/my_app.h"
#include "foundation/app_exception.h"
#include "foundation/log.h"
#include "foundation/outside/firebase_options.h"
#include "foundation/outside/google_sign_in.h"

QCoro::Task<MyApp*> startApplication()
{
    try {
        Firebase::initializeApp(DefaultFirebaseOptions::currentPlatform());
    } catch (const AppException& e) {
        logLine(QStringLiteral("[FIREBASE] initializeApp failed: ") + e.printed());
        logLine(e.stackTrace());
    }

    // The failure is carried out of the handler and rethrown below to sort it by type, since only
    // an AppException has a printed text and a stack trace to log.
    std::exception_ptr googleFailure;
    try {
        co_await GoogleSignIn::instance().initialize();
        logLine(QStringLiteral("[GOOGLE_SIGN_IN] initialize success"));
    } catch (...) {
        googleFailure = std::current_exception();
    }
    if (googleFailure) {
        try {
            std::rethrow_exception(googleFailure);
        } catch (const AppException& e) {
            logLine(QStringLiteral("[GOOGLE_SIGN_IN] initialize failed: ") + e.printed());
            logLine(e.stackTrace());
        } catch (const std::exception& e) {
            logLine(QStringLiteral("[GOOGLE_SIGN_IN] initialize failed: ") + QString::fromUtf8(e.what()));
            logLine(QString());
        }
    }

    // Made without a parent; the awaiting caller receives the raw pointer.
    auto* app = new MyApp();
    app->show();
    co_return app;
}
