#include "account/screens/settings_page.h"

#include "account/controllers/settings_rules.h"
#include "account/screens/notification_settings_page.h"
#include "account/screens/password_security_dialog.h"
#include "agent_portal/api/agent_portal_api_service.h"
#include "agent_portal/screens/payment_channels_view.h"
#include "app_version/controllers/app_version_controller.h"
#include "auth/controllers/auth_controller.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/i18n/language_controller.h"
#include "foundation/i18n/translations.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
std::optional<User> currentUser()
{
    auto* auth = Registry::instance().tryFind<AuthController>();
    return auth ? auth->currentUser() : std::nullopt;
}

void go(const QString& location)
{
    if (auto* router = RouterDelegate::root())
        router->toNamed(location);
}

QPushButton* item(QVBoxLayout* into, const QString& name, const QString& text, const QString& trailing = QStringLiteral("›"))
{
    auto* b = new QPushButton(trailing.isEmpty() ? text : text + QStringLiteral("   ") + trailing);
    b->setObjectName(name);
    b->setAccessibleName(text);
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("text-align: left; padding: 10px;"));
    into->addWidget(b);
    return b;
}

PlainLabel* heading(const QString& text)
{
    auto* l = new PlainLabel(text);
    l->styled(12, 700, QColor(0x75, 0x75, 0x75));
    return l;
}
} // namespace

Settings::Settings(QWidget* parent) : QWidget(parent), _portal(std::make_unique<AgentPortalApiService>())
{
    setObjectName(QStringLiteral("Settings"));
    auto* col = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout();
    auto* back = new QPushButton(QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QPushButton::clicked, this, [] {
        auto* router = RouterDelegate::root();
        if (!router)
            return;
        if (currentLocation() != QLatin1String("/settings")) {
            router->toNamed(QStringLiteral("/settings"));
            return;
        }
        if (!router->back()) {
            auto* auth = Registry::instance().tryFind<AuthController>();
            router->offAllNamed(auth ? auth->homeRoute() : QStringLiteral("/"));
        }
    });
    bar->addWidget(back);
    _title = new PlainLabel();
    _title->setObjectName(QStringLiteral("settingsTitle"));
    bar->addWidget(_title, 1);
    col->addLayout(bar);
    _body = new QVBoxLayout();
    col->addLayout(_body, 1);

    if (auto* router = RouterDelegate::root())
        connect(router, &RouterDelegate::locationChanged, this, &Settings::rebuild);
    if (auto* auth = Registry::instance().tryFind<AuthController>())
        connect(auth, &AuthController::currentUserChanged, this, [this] {
            _shownLocation.clear();
            rebuild();
        });
    if (auto* theme = Registry::instance().tryFind<ThemeController>())
        connect(theme, &ThemeController::themeModeChanged, this, [this] {
            _shownLocation.clear();
            rebuild();
        });
    rebuild();

    QPointer<Settings> self(this);
    fireAndForget([](QPointer<Settings> self, AgentPortalApiService* portal) -> QCoro::Task<void> {
        std::exception_ptr failure;
        QJsonObject settings;
        try {
            settings = co_await portal->getPortalSettings();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            logLine(QStringLiteral("Failed to load portal settings: ")
                    + stripUrls(ApiResponseHandler::extractErrorMessage(failure, QStringLiteral("unknown error"))));
            co_return;
        }
        if (!self)
            co_return;
        self->_paymentIntegrationEnabled = SettingsRules::paymentIntegrationEnabled(settings);
        self->_shownLocation.clear();
        self->rebuild();
    }(self, _portal.get()), QStringLiteral("Settings"));
}

Settings::~Settings() = default;

QString Settings::currentLocation()
{
    auto* router = RouterDelegate::root();
    if (!router)
        return QStringLiteral("/settings");
    QString location = router->currentLocation();
    if (location.isEmpty() && !router->history().isEmpty())
        location = router->history().last();
    return location.isEmpty() ? QStringLiteral("/settings") : location;
}

void Settings::rebuild()
{
    const QString location = currentLocation();
    if (!location.startsWith(QLatin1String("/settings")) || location == _shownLocation)
        return;
    _shownLocation = location;
    _title->setText(SettingsRules::titleForLocation(location));
    if (_content)
        _content->deleteLater();
    _content = SettingsRules::sectionForLocation(location) == SettingsRules::Section::Main ? buildMainSettings()
                                                                                            : buildDetail(location);
    _body->addWidget(_content);
}

QWidget* Settings::buildDetail(const QString& location)
{
    switch (SettingsRules::sectionForLocation(location)) {
    case SettingsRules::Section::Notifications:
        return new NotificationSettingsPage();
    case SettingsRules::Section::PaymentChannels:
        if (SettingsRules::isPrimaryAdmin(currentUser()))
            return new PaymentChannelsView();
        else {
            auto* text = new PlainLabel(QStringLiteral("Only the primary administrator can access this section."));
            text->setObjectName(QStringLiteral("primaryAdminOnly"));
            text->setAlignment(Qt::AlignCenter);
            return text;
        }
    default:
        return buildMainSettings();
    }
}

QWidget* Settings::buildMainSettings()
{
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("mainSettings"));
    scroll->setWidgetResizable(true);
    auto* content = new QWidget();
    auto* col = new QVBoxLayout(content);
    scroll->setWidget(content);
    const std::optional<User> user = currentUser();

    // User card.
    auto* card = new QHBoxLayout();
    const QString name = user ? user->displayName() : QStringLiteral("User");
    auto* initial = new PlainLabel(name.isEmpty() ? QStringLiteral("U") : name.left(1).toUpper());
    initial->setObjectName(QStringLiteral("userInitial"));
    initial->setFixedSize(60, 60);
    initial->setAlignment(Qt::AlignCenter);
    card->addWidget(initial);
    auto* names = new QVBoxLayout();
    auto* nameLabel = new PlainLabel(name);
    nameLabel->setObjectName(QStringLiteral("userName"));
    auto* roleLabel = new PlainLabel(SettingsRules::extractUserRole(user));
    roleLabel->setObjectName(QStringLiteral("userRole"));
    names->addWidget(nameLabel);
    names->addWidget(roleLabel);
    card->addLayout(names, 1);
    auto* editProfile = new QPushButton(QStringLiteral("Edit"));
    editProfile->setObjectName(QStringLiteral("editProfileButton"));
    editProfile->setToolTip(QStringLiteral("Profile"));
    connect(editProfile, &QPushButton::clicked, this, [] { go(QStringLiteral("/profile")); });
    card->addWidget(editProfile);
    col->addLayout(card);

    if (user && user->userType == QLatin1String("agent_staff")) {
        auto* agency = new QWidget();
        agency->setObjectName(QStringLiteral("agencySettings"));
        auto* a = new QVBoxLayout(agency);
        a->addWidget(heading(QStringLiteral("AGENCY SETTINGS")));
        a->addWidget(new PlainLabel(QStringLiteral("Accessible only to the primary admin (root account) who created this workspace.")));
        auto* row = new QHBoxLayout();
        auto* integration = item(new QVBoxLayout(), QStringLiteral("paymentIntegrationItem"),
                                 QStringLiteral("Payment Integration Enabled"), QString());
        row->addWidget(integration, 1);
        auto* toggle = new QCheckBox();
        toggle->setObjectName(QStringLiteral("paymentIntegrationSwitch"));
        toggle->setAccessibleName(QStringLiteral("Payment Integration Enabled"));
        toggle->setChecked(_paymentIntegrationEnabled);
        toggle->setEnabled(false);
        row->addWidget(toggle);
        a->addLayout(row);
        connect(integration, &QPushButton::clicked, this, [] {
            fireAndForget([]() -> QCoro::Task<void> {
                if (!co_await SettingsRules::guardPrimaryAdminAccess(currentUser()))
                    co_return;
                co_await DialogBridge::showErrorDialog(
                    QStringLiteral("This setting is controlled by Zandrell.\n\nPlease first configure your payment channels under "
                                   "\"Manage Payment Channels\".\n\nAfter that, contact Zandrell support to enable the payment "
                                   "integration for your account."),
                    QStringLiteral("Payment Integration"));
            }(), QStringLiteral("Settings"));
        });
        connect(item(a, QStringLiteral("managePaymentChannelsItem"), QStringLiteral("Manage Payment Channels")),
                &QPushButton::clicked, this, [] {
                    fireAndForget([]() -> QCoro::Task<void> {
                        if (co_await SettingsRules::guardPrimaryAdminAccess(currentUser()))
                            go(QStringLiteral("/settings/payment-channels"));
                    }(), QStringLiteral("Settings"));
                });
        col->addWidget(agency);
    }

    col->addWidget(heading(trKey(QStringLiteral("account"))));
    connect(item(col, QStringLiteral("passwordSecurityItem"), trKey(QStringLiteral("password_security"))),
            &QPushButton::clicked, this, [this] {
                auto* dialog = new PasswordSecurityDialog(this);
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->open();
            });
    connect(item(col, QStringLiteral("notificationSettingsItem"), trKey(QStringLiteral("notification_settings"))),
            &QPushButton::clicked, this, [] { go(QStringLiteral("/settings/notifications")); });

    col->addWidget(heading(trKey(QStringLiteral("app_settings"))));
    auto* theme = Registry::instance().tryFind<ThemeController>();
    const bool dark = theme && theme->themeMode() == ThemeController::ThemeMode::Dark;
    auto* themeRow = new QHBoxLayout();
    auto* themeItem = item(new QVBoxLayout(), QStringLiteral("themeItem"),
                           trKey(dark ? QStringLiteral("dark_mode") : QStringLiteral("light_mode")), QString());
    themeRow->addWidget(themeItem, 1);
    auto* themeSwitch = new QCheckBox();
    themeSwitch->setObjectName(QStringLiteral("themeSwitch"));
    themeSwitch->setAccessibleName(themeItem->accessibleName());
    themeSwitch->setChecked(dark);
    themeRow->addWidget(themeSwitch);
    col->addLayout(themeRow);
    auto flipTheme = [theme] {
        if (!theme)
            return;
        fireAndForget(theme->themeMode() == ThemeController::ThemeMode::Dark ? theme->setLightTheme() : theme->setDarkTheme(),
                      QStringLiteral("Settings"));
    };
    connect(themeItem, &QPushButton::clicked, this, flipTheme);
    connect(themeSwitch, &QCheckBox::clicked, this, flipTheme);

    auto* language = Registry::instance().tryFind<LanguageController>();
    connect(item(col, QStringLiteral("languageItem"), trKey(QStringLiteral("language")),
                 (language ? language->languageName() : QStringLiteral("English")) + QStringLiteral("  ›")),
            &QPushButton::clicked, this, &Settings::showLanguageDialog);

    auto* version = Registry::instance().tryFind<AppVersionController>();
    const QString shown = version ? version->displayVersion() : QString();
    auto* versionLabel = new PlainLabel(QStringLiteral("App version    ")
                                        + (shown.isEmpty() ? QStringLiteral("Loading...") : QStringLiteral("v") + shown));
    versionLabel->setObjectName(QStringLiteral("versionItem"));
    col->addWidget(versionLabel);
    if (version)
        connect(version, &AppVersionController::displayVersionChanged, versionLabel, [versionLabel, version] {
            const QString v = version->displayVersion();
            versionLabel->setText(QStringLiteral("App version    ")
                                  + (v.isEmpty() ? QStringLiteral("Loading...") : QStringLiteral("v") + v));
        });
    connect(item(col, QStringLiteral("helpSupportItem"), trKey(QStringLiteral("help_support"))), &QPushButton::clicked,
            this, [] { go(QStringLiteral("/support")); });

    auto* logout = new QPushButton(trKey(QStringLiteral("log_out")));
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setStyleSheet(dark ? QStringLiteral("color: #ff8a80; background: #5c1a1a; font-weight: bold; padding: 12px;")
                               : QStringLiteral("color: #d32f2f; background: #ffebee; font-weight: bold; padding: 12px;"));
    connect(logout, &QPushButton::clicked, this, [this] {
        fireAndForget(DialogUtils::showLogoutConfirmationDialog(this), QStringLiteral("Settings"));
    });
    col->addWidget(logout);
    col->addStretch();
    return scroll;
}

void Settings::showLanguageDialog()
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("languageDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMaximumWidth(460);
    auto* col = new QVBoxLayout(dialog);
    col->addWidget(new PlainLabel(trKey(QStringLiteral("language"))));
    col->addWidget(new PlainLabel(QStringLiteral("Choose the language used across the app.")));
    auto* language = Registry::instance().tryFind<LanguageController>();
    struct Option {
        const char* flag;
        const char* titleKey;
        const char* subtitle;
        const char* code;
    };
    for (const Option& o : {Option{"🇬🇧", "english", "English", "en_US"}, Option{"🇹🇿", "swahili", "Kiswahili", "sw_KE"}}) {
        const QString code = QString::fromLatin1(o.code);
        const bool selected = language && language->getCurrentLanguageCode() == code;
        auto* b = new QPushButton(QString::fromUtf8(o.flag) + QStringLiteral("  ") + trKey(QLatin1String(o.titleKey))
                                  + QStringLiteral(" — ") + QLatin1String(o.subtitle) + (selected ? QStringLiteral("  ✓") : QString()));
        b->setObjectName(QStringLiteral("language_") + code);
        b->setAccessibleName(trKey(QLatin1String(o.titleKey)));
        b->setCheckable(true);
        b->setChecked(selected);
        QPointer<QDialog> d(dialog);
        connect(b, &QPushButton::clicked, dialog, [language, code, d] {
            if (!language)
                return;
            fireAndForget([](LanguageController* language, QString code, QPointer<QDialog> d) -> QCoro::Task<void> {
                const bool ok = co_await language->changeLanguage(code);
                if (!d)
                    co_return;
                if (ok)
                    d->accept();
                else
                    co_await DialogBridge::showErrorDialog(QStringLiteral("Failed to change language."),
                                                           trKey(QStringLiteral("language")));
            }(language, code, d), QStringLiteral("Settings"));
        });
        col->addWidget(b);
    }
    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    col->addWidget(close);
    dialog->open();
}
