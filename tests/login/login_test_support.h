#pragma once

#include "auth/auth_test_support.h"
#include "auth/screens/login_page.h"
#include "auth/screens/sign_in_style.h"
#include "foundation/i18n/language_controller.h"
#include "foundation/i18n/translations.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace logintest {

// A shown window holding the login page, wired to a fixture server as the
// binding would: AuthController (memory secrets), the language controller
// and a root router at "/". Controller messages land in `session.ui`; the
// page's own dialogs open as layers of the window.
struct LoginScreen {
    authtest::Session session;
    RouterDelegate router{QStringLiteral("/")};
    LanguageController* language = nullptr;
    std::unique_ptr<QWidget> window;
    LoginPage* page = nullptr;

    explicit LoginScreen(QSize size = QSize(1280, 800))
    {
        SignInStyle::setAnimationScaleForTesting(0.01);
        LoginPage::setGoogleLogoUrl(QUrl());
        Translations::setCurrentLocale(QStringLiteral("en_US"));
        RouterDelegate::setRoot(&router);
        spinUntil([&] { return !session.auth->isRestoring(); });
        language = Registry::instance().put(new LanguageController());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        window->resize(size);
        page = new LoginPage(window.get());
        layout->addWidget(page);
        window->show();
        DialogUtils::setRootWindow(window.get());
        spinFor(10);
    }
    ~LoginScreen()
    {
        DialogUtils::setRootWindow(nullptr);
        window.reset();
        RouterDelegate::setRoot(nullptr);
        SignInStyle::setAnimationScaleForTesting(1.0);
        Translations::setCurrentLocale(QStringLiteral("en_US"));
    }

    FixtureHttpServer& server() { return session.server; }
    AuthController& auth() { return *session.auth; }

    template <class T = QWidget>
    T* find(const QString& name) const
    {
        return window->findChild<T*>(name);
    }
    // The visible one of possibly several (a rebuilt layout is deleted later).
    template <class T = QWidget>
    T* shown(const QString& name) const
    {
        for (T* w : window->findChildren<T*>(name))
            if (w->isVisibleTo(window.get()))
                return w;
        return nullptr;
    }
    ModalHost* topDialog() const { return ModalHost::topDialog(window.get()); }
    template <class T>
    T* dialog() const
    {
        ModalHost* h = topDialog();
        return h ? qobject_cast<T*>(h->content()) : nullptr;
    }
    // The narrow form takes input only after the welcome sequence.
    bool waitForForm() const
    {
        return spinUntil([&] { return page->formShown() && shown<QLineEdit>(QStringLiteral("emailField")); });
    }
    void type(const QString& fieldName, const QString& text) const
    {
        QLineEdit* f = shown<QLineEdit>(fieldName);
        f->setFocus();
        f->clear();
        // The test library types ASCII only; other characters arrive as a paste would.
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClicks(f, QString(c));
            else
                f->insert(QString(c));
        }
    }
    void press(const QString& buttonName) const
    {
        QPushButton* b = shown<QPushButton>(buttonName);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QString text(const QString& labelName) const
    {
        QLabel* l = shown<QLabel>(labelName);
        return l ? l->text() : QString();
    }
    int requestsTo(const QString& path) const
    {
        int n = 0;
        for (const auto& r : session.server.requests())
            n += r.path == path;
        return n;
    }
};

inline QJsonObject mfaAnswer()
{
    return QJsonObject{{"success", true},
                       {"data", QJsonObject{{"mfaRequired", true}, {"userId", 7}, {"userType", "agent_staff"},
                                            {"email", "w***@example.co.ke"}}}};
}

} // namespace logintest
