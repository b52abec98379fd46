/*
 * Builds the settings page, which shows either a scrolling main list or one section under a shared
 * title bar. The router drives it: a location change reaches showLocation, which matches the
 * location to a section, sets the title and hands a newly built widget to setContent. Theme,
 * language and user changes rebuild the main list instead of patching it, so builders read
 * colours, texts and the user afresh. Several pages can be alive at once, so a file-wide pointer
 * marks the newest, and the others ignore location changes. Dialogs and loads run as
 * fire-and-forget coroutines, which check guarded pointers after waiting before they touch
 * widgets.
 */
#include "account/screens/settings_page.h"

#include "account/controllers/settings_rules.h"
#include "account/screens/notification_settings_page.h"
#include "account/screens/password_security_dialog.h"
#include "services/agent_portal/agent_portal_api_service.h"
#include "services/app_version/app_version_controller.h"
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
#include "account/screens/settings_item.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/text_page.h"
#include "ui/widgets/toggle_switch.h"
#include "ui/widgets/ui_kit.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>
#include <QPainterPath>
#include <QToolButton>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Gives no user when no AuthController is registered, so callers have a single empty case to
// handle. Click handlers call this again at press time instead of reusing the user the list was
// built with.
std::optional<User> currentUser()
{
    auto* auth = Registry::instance().tryFind<AuthController>();
    return auth ? auth->currentUser() : std::nullopt;
}

// Without a root router the request is dropped, so rows can be pressed harmlessly when the page
// runs outside the routed app.
void go(const QString& location)
{
    if (auto* router = RouterDelegate::root())
        router->toNamed(location);
}

// The primary colour is read here once and fixed in the icon, which is one reason a theme change
// has to rebuild the list.
QIcon itemIcon(const QString& name, const QString& fallback)
{
    return UiKit::icon(name, fallback, ThemeController::current().primary, 22);
}

// A settings row added to a card, with a divider above all but the first.
SettingsItem* addItem(QVBoxLayout* card, const QString& objectName, const QIcon& icon, const QString& label,
                      QWidget* trailing)
{
    // The count includes dividers, but the test needs just empty or not: three rows give row,
    // divider, row, divider, row. Adding the divider before the row keeps one from trailing after
    // the last.
    if (card->count() > 0)
        card->addWidget(UiKit::divider());
    auto* item = new SettingsItem(icon, label, trailing);
    item->setObjectName(objectName);
    card->addWidget(item);
    return item;
}

// The page the outlet made last.
QPointer<Settings>& newestPage()
{
    // A QPointer goes null when the page it names is destroyed, so comparing it with a living page
    // never matches a stale address. The Settings constructor sets it, and showLocation reads it.
    static QPointer<Settings> page;
    return page;
}

// An empty version means it is not known yet and reads "Loading..."; "2.4.1" becomes "v2.4.1".
QString versionText(const QString& version)
{
    return version.isEmpty() ? QStringLiteral("Loading...") : QStringLiteral("v") + version;
}
} // namespace

// One language of the language dialog: flag, title over subtitle, and a
// filled circle with a check mark when selected. The selection's look eases
// in and out instead of jumping.
class LanguageOption : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal selection READ selection)

public:
    // The initial check state is set before toggled is connected below, and _selection is set
    // directly to match. An option that starts selected is therefore drawn selected at once,
    // without fading in when the dialog opens.
    LanguageOption(const QString& flag, const QString& title, const QString& subtitle, bool selected)
        : _flag(flag), _title(title), _subtitle(subtitle)
    {
        setCheckable(true);
        setChecked(selected);
        _selection = selected ? 1 : 0;
        // paintEvent draws _title itself, so the button text and accessible name have to be set
        // separately for code and assistive tools that read them. setTitle keeps the three in
        // step.
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(68);
        _fade.setDuration(180);
        _fade.setEasingCurve(QEasingCurve::InOutQuad);
        // Each animation step stores the intermediate value and asks for a repaint; paintEvent
        // derives the whole look from that one number.
        connect(&_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            _selection = v.toReal();
            update();
        });
        // Starts from the value on screen, not from the opposite end, so a change reversed midway
        // does not jump: an option at 0.4 that loses its selection fades from 0.4 to 0. toggled is
        // emitted only on a real change, so setting the same state again starts no fade.
        connect(this, &QAbstractButton::toggled, this, [this](bool on) {
            _fade.stop();
            _fade.setStartValue(_selection);
            _fade.setEndValue(on ? 1.0 : 0.0);
            _fade.start();
        });
    }
    QSize sizeHint() const override { return {380, 68}; }
    void setTitle(const QString& title)
    {
        _title = title;
        setText(title);
        setAccessibleName(title);
        update();
    }
    // 0 unselected, 1 selected; in between while the change animates.
    qreal selection() const { return _selection; }

protected:
    // Blends the unselected and selected looks by t. At t = 0.5 the border is 1.25 wide and its
    // colour is halfway between the plain border and blue.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = ThemeController::currentIsDark();
        const QColor blue = Material::blue;
        const qreal t = _selection;
        // The inset of 1 leaves room for the border, whose pen is centred on the outline and
        // reaches at most 0.75 outside it at the selected width of 1.5.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QColor plainFill = dark ? QColor(0x2A, 0x2A, 0x2A) : Material::grey50;
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, Material::mix(plainFill, Material::withOpacity(blue, 0.12), t));
        g.setColorAt(1, Material::mix(plainFill, Material::withOpacity(blue, 0.04), t));
        p.setBrush(g);
        p.setPen(QPen(Material::mix(dark ? Material::withOpacity(Qt::white, 0.08) : Material::grey200, blue, t), 1 + 0.5 * t));
        p.drawRoundedRect(r, 14, 14);
        // In a 380 by 68 option r runs from 1 to 379 across, so the flag box spans 13 to 57 and,
        // centred on y = 34, 12 to 56 down.
        const QRectF flagBox(r.left() + 12, r.center().y() - 22, 44, 44);
        p.setPen(Qt::NoPen);
        p.setBrush(dark ? QColor(0x33, 0x33, 0x33) : Qt::white);
        p.drawRoundedRect(flagBox, 10, 10);
        p.setPen(ThemeController::current().textPrimary);
        p.setFont(AppFonts::font(24));
        p.drawText(flagBox, Qt::AlignCenter, _flag);
        // Continuing the 380 wide example, text starts at 57 + 14 = 71 and is 378 - 71 - 50 = 257
        // wide. It ends at 328, short of the selection circle that begins at 343.
        const qreal textLeft = flagBox.right() + 14;
        p.setFont(AppFonts::font(15, 700));
        p.setPen(Material::mix(ThemeController::current().textPrimary, blue, t));
        p.drawText(QRectF(textLeft, r.top() + 12, r.width() - textLeft - 50, 24), Qt::AlignLeft | Qt::AlignVCenter, _title);
        p.setFont(AppFonts::font(12));
        p.setPen(Material::grey600);
        p.drawText(QRectF(textLeft, r.top() + 36, r.width() - textLeft - 50, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   _subtitle);
        const QRectF circle(r.right() - 36, r.center().y() - 11, 22, 22);
        // Ring and fill trade places: at t = 0.25 the grey ring has opacity 0.75 and the blue fill
        // 0.25, so a circle is visible throughout the fade.
        p.setPen(QPen(Material::withOpacity(Material::grey400, 1 - t), 1.5));
        p.setBrush(Material::withOpacity(blue, t));
        p.drawEllipse(circle);
        // The tick fades in with the fill and is skipped entirely when unselected. Its points are
        // offsets from the circle's edges: for a circle from (343, 23) to (365, 45) it runs (349,
        // 34), (353, 39), (360, 30).
        if (t > 0) {
            p.setPen(QPen(Material::withOpacity(Qt::white, t), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            QPainterPath tick;
            tick.moveTo(circle.left() + 6, circle.center().y());
            tick.lineTo(circle.left() + 10, circle.bottom() - 6);
            tick.lineTo(circle.right() - 5, circle.top() + 7);
            p.drawPath(tick);
        }
    }

private:
    QString _flag, _title, _subtitle;
    qreal _selection = 0;
    QVariantAnimation _fade;
};

// The order matters: _title and _body must exist, and this page must be registered as the newest,
// before showLocation runs at the end, because that call fills both and returns early for any
// other page. _host is a plain pointer into the route entries, so those must outlive the page.
Settings::Settings(const PageContext& context, QWidget* parent)
    : QWidget(parent), _pages(context.buildPage), _host(context.route.found() ? context.route.deepest() : nullptr),
      _portal(std::make_shared<AgentPortalApiService>())
{
    setObjectName(QStringLiteral("Settings"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    PlainLabel* title = nullptr;
    // The handler looks the router up when pressed, not when built. From the main list it goes
    // back, with the user's home route as fallback, or "/" when no AuthController is registered.
    // The bar's label comes back through the last argument, since its text changes with each
    // location.
    QHBoxLayout* bar = UiKit::pageBar(this, QString(), QStringLiteral("settingsTitle"), [] {
        auto* router = RouterDelegate::root();
        if (!router)
            return;
        // From a section, back is the settings list.
        if (currentLocation() != QLatin1String("/settings")) {
            router->toNamed(QStringLiteral("/settings"));
            return;
        }
        auto* auth = Registry::instance().tryFind<AuthController>();
        UiKit::goBackOr(auth ? auth->homeRoute() : QStringLiteral("/"));
    }, &title);
    _title = title;
    col->addLayout(bar);
    _body = new QVBoxLayout();
    _body->setContentsMargins(0, 0, 0, 0);
    col->addLayout(_body, 1);

    // Must come before the first showLocation. From here on an older page still alive fails the
    // check there and leaves the new location to this one.
    newestPage() = this;
    if (auto* router = RouterDelegate::root())
        connect(router, &RouterDelegate::locationChanged, this, &Settings::showLocation);
    if (auto* auth = Registry::instance().tryFind<AuthController>())
        connect(auth, &AuthController::currentUserChanged, this, &Settings::onUserChanged);
    // A switch keeps the page and the section it shows; the bar and the main
    // list are redone in the new language and colours, at the same scroll.
    onThemeOrLanguageChange(this, [this] {
        // Until a location has been shown there is no section to name, so the title is left alone.
        if (!_shownLocation.isEmpty())
            _title->setText(SettingsRules::titleForSection(shownSection()));
        // Finds the list by type and object name, so it gives null while a section is on show. The
        // name must match the one buildMainSettings sets.
        auto mainList = [this]() -> QScrollArea* {
            auto* list = qobject_cast<QScrollArea*>(_content);
            return list && list->objectName() == QLatin1String("mainSettings") ? list : nullptr;
        };
        // Taken before the rebuild because setContent replaces _content. The old list is only
        // scheduled for deletion there, so its scroll position can still be read afterwards.
        QPointer<QScrollArea> before = mainList();
        refreshMainList();
        carryScroll(before, mainList());
    });
    showLocation();

    // The load may finish after the page is gone. The page and the service go in as parameters,
    // which the coroutine frame keeps, whereas lambda captures would die with the temporary lambda
    // at the first suspension. The shared pointer keeps the service alive for the request, and the
    // QPointer tells whether the page still exists.
    QPointer<Settings> self(this);
    fireAndForget([](QPointer<Settings> self, std::shared_ptr<AgentPortalApiService> portal) -> QCoro::Task<void> {
        std::exception_ptr failure;
        QJsonObject settings;
        try {
            settings = co_await portal->getPortalSettings();
        } catch (...) {
            failure = std::current_exception();
        }
        // A failed load is only logged. The flag keeps its starting value of false and the switch
        // stays off, with no dialog to interrupt the user.
        if (failure) {
            logLine(QStringLiteral("Failed to load portal settings: ")
                    + stripUrls(ApiResponseHandler::extractErrorMessage(failure, QStringLiteral("unknown error"))));
            co_return;
        }
        // Checked after the wait and before any member is touched, since the user may have left
        // the page meanwhile.
        if (!self)
            co_return;
        // The flag is stored as well as shown, so either order works: a list built later reads it
        // in buildMainSettings, and one already built is updated through the switch pointer. That
        // pointer is null when no agency block was built or its list has been deleted.
        self->_paymentIntegrationEnabled = SettingsRules::paymentIntegrationEnabled(settings);
        // Only the switch shows it; an open section is left alone.
        if (self->_integrationSwitch)
            self->_integrationSwitch->setChecked(self->_paymentIntegrationEnabled);
    }(self, _portal), QStringLiteral("Settings"));
}

Settings::~Settings() = default;

// Falls back in steps: the router's location, then the last entry of its history if that is empty,
// then "/settings". The result is therefore never empty, which lets an empty _shownLocation mean
// that nothing has been shown yet.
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

void Settings::showLocation()
{
    // The outlet makes a new page for every location; the one it replaces
    // hears the same change and must not build a section of its own.
    if (newestPage() != this)
        return;
    const QString location = currentLocation();
    // With a settings route, the route decides which locations belong to this page. Without one,
    // just the path "/settings" counts.
    const bool mine = _host ? AppPages::serves(*_host, location) : AppPages::pathOf(location) == QLatin1String("/settings");
    // A repeated signal for the same location stops here, so the content is not rebuilt and its
    // scroll position and input survive.
    if (!mine || location == _shownLocation)
        return;
    // Both members must be set before the title and the content, because shownSection reads _shown
    // and buildDetail passes both on to the hosted page.
    _shownLocation = location;
    _shown = _host ? AppPages::matchBelow(*_host, location) : RouteMatch{};
    _title->setText(SettingsRules::titleForSection(shownSection()));
    setContent(showsMainList() ? buildMainSettings() : buildDetail());
}

SettingsRules::Section Settings::shownSection() const { return SettingsRules::sectionForLocation(_shown); }

// Lists the sections that have a page of their own; whatever else a location resolves to counts as
// the main list. A new section with its own page needs an entry both here and in buildDetail, or
// the list is shown in its place.
bool Settings::showsMainList() const
{
    const SettingsRules::Section section = shownSection();
    return section != SettingsRules::Section::Notifications && section != SettingsRules::Section::PaymentChannels;
}

// Does nothing before the first location is shown or while a section is open, so callers need not
// check. An open section is not rebuilt, which would lose what the user has entered there.
void Settings::refreshMainList()
{
    if (!_shownLocation.isEmpty() && showsMainList())
        setContent(buildMainSettings());
}

// The user card, the agency block and its dimmed rows depend on the user, so the main list is
// rebuilt whole.
void Settings::onUserChanged()
{
    if (_shownLocation.isEmpty())
        return;
    if (showsMainList()) {
        refreshMainList();
        return;
    }
    // The channel section changes only when the user's access to it does.
    if (shownSection() == SettingsRules::Section::PaymentChannels
        && SettingsRules::isPrimaryAdmin(currentUser()) != _shownAsPrimaryAdmin)
        setContent(buildDetail());
}

// Takes over the new widget: adding it to the layout gives it this page as parent. The previous
// content is replaced, so there is at most one current content widget.
void Settings::setContent(QWidget* content)
{
    if (_content) {
        // Deletion is deferred because the rebuild can be set off from inside the old content, as
        // when its theme switch is clicked, and a sender must not be destroyed during its own
        // signal. Hiding it first keeps old and new from showing together until then.
        _content->hide();
        _content->deleteLater();
    }
    _content = content;
    _body->addWidget(_content);
}

QWidget* Settings::buildDetail()
{
    switch (shownSection()) {
    case SettingsRules::Section::Notifications:
        return new NotificationSettingsPage();
    case SettingsRules::Section::PaymentChannels:
        // Recorded at build time so that onUserChanged can tell whether access has changed since.
        // It has to be set before either widget is made.
        _shownAsPrimaryAdmin = SettingsRules::isPrimaryAdmin(currentUser());
        if (_shownAsPrimaryAdmin) {
            // Another feature's page: the type its hosted route names.
            const QString type = _shown.page();
            // The hosted page gets the shown location, the builder and the route match, so it can
            // resolve its own sub-pages in turn. Without a builder a placeholder for the type
            // stands in.
            return _pages ? _pages(type, PageContext{_shownLocation, {}, {}, _pages, _shown}) : TextPage::placeholder(type);
        } else {
            auto* text = new PlainLabel(QStringLiteral("Only the primary administrator can access this section."));
            text->setObjectName(QStringLiteral("primaryAdminOnly"));
            text->setAlignment(Qt::AlignCenter);
            return text;
        }
    default:
        return buildMainSettings();
    }
}

// Builds the list from scratch and returns its scroll area, which the caller must hand to
// setContent. User, theme and texts are read once here, so a change in them shows only after a
// rebuild; the language name and version labels also follow their own signals.
QWidget* Settings::buildMainSettings()
{
    auto* content = new QWidget();
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(16, 8, 16, 24);
    outer->setSpacing(0);
    auto* scroll = UiKit::transparentScroll(content);
    // The language and theme handler in the constructor finds the list by this name to carry its
    // scroll position over.
    scroll->setObjectName(QStringLiteral("mainSettings"));
    // The list keeps a readable width on wide windows.
    auto* centred = new QWidget();
    centred->setMaximumWidth(820);
    auto* col = new QVBoxLayout(centred);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    outer->addWidget(centred, 0, Qt::AlignHCenter);
    centred->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    outer->addStretch();
    const std::optional<User> user = currentUser();
    const AppTheme theme = ThemeController::current();
    // Colours follow what is on screen, while the theme switch further down follows the chosen
    // theme mode. The two are read separately.
    const bool darkOnScreen = ThemeController::currentIsDark();

    // User card.
    QVBoxLayout* userCol = nullptr;
    Card* userCard = UiKit::card(&userCol, 16);
    userCard->setObjectName(QStringLiteral("userCard"));
    auto* userRow = new QHBoxLayout();
    userRow->setSpacing(16);
    userCol->addLayout(userRow);
    const QString name = user ? user->displayName() : QStringLiteral("User");
    // The first letter in upper case: "amina" gives "A". With no user the name is "User", and a
    // user with an empty display name also gets "U".
    auto* initial = new PlainLabel(name.isEmpty() ? QStringLiteral("U") : name.left(1).toUpper());
    initial->setObjectName(QStringLiteral("userInitial"));
    initial->setFixedSize(60, 60);
    initial->setAlignment(Qt::AlignCenter);
    initial->setFont(AppFonts::font(24, 700));
    initial->setAttribute(Qt::WA_StyledBackground);
    initial->setStyleSheet(QStringLiteral("color: white; border-radius: 14px;"
                                          " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #42A5F5, stop:1 #1565C0);"));
    userRow->addWidget(initial);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    auto* nameLabel = new PlainLabel(name);
    nameLabel->setObjectName(QStringLiteral("userName"));
    nameLabel->styled(17, 700, theme.textPrimary);
    auto* roleLabel = new PlainLabel(SettingsRules::extractUserRole(user));
    roleLabel->setObjectName(QStringLiteral("userRole"));
    roleLabel->styled(13, 400, Material::grey600);
    names->addStretch();
    names->addWidget(nameLabel);
    names->addWidget(roleLabel);
    names->addStretch();
    userRow->addLayout(names, 1);
    auto* editProfile = UiKit::iconButton(QStringLiteral("edit"), QStringLiteral("user-circle"), QStringLiteral("Profile"),
                                          theme.primary, 22);
    editProfile->setObjectName(QStringLiteral("editProfileButton"));
    connect(editProfile, &QToolButton::clicked, this, [] { go(QStringLiteral("/profile")); });
    userRow->addWidget(editProfile);
    col->addWidget(userCard);

    // Built for agent staff in general, not just the primary admin; the rows are dimmed for the
    // others further down. Other user types get no block and no integration switch.
    if (user && user->userType == QLatin1String("agent_staff")) {
        auto* agency = new QWidget();
        agency->setObjectName(QStringLiteral("agencySettings"));
        auto* a = new QVBoxLayout(agency);
        a->setContentsMargins(0, 0, 0, 0);
        a->setSpacing(0);
        a->addWidget(UiKit::sectionHeading(QStringLiteral("AGENCY SETTINGS")));
        auto* note = new QHBoxLayout();
        note->setContentsMargins(4, 0, 4, 8);
        note->setSpacing(6);
        note->addWidget(UiKit::iconLabel(QStringLiteral("info-circle"), QStringLiteral("info-circle"), Material::grey600, 14));
        auto* noteText = new PlainLabel(QStringLiteral("Accessible only to the primary admin (root account) who created this workspace."));
        noteText->styled(12, 400, Material::grey600);
        noteText->setWordWrap(true);
        note->addWidget(noteText, 1);
        a->addLayout(note);
        QVBoxLayout* items = nullptr;
        a->addWidget(UiKit::card(&items));
        auto* toggle = new ToggleSwitch();
        toggle->setObjectName(QStringLiteral("paymentIntegrationSwitch"));
        toggle->setAccessibleName(QStringLiteral("Payment Integration Enabled"));
        // Shows the last loaded value, or false while the load is still running. Storing the
        // switch below lets the load correct it when it finishes.
        toggle->setChecked(_paymentIntegrationEnabled);
        _integrationSwitch = toggle;
        // Shown, never changed here: the state belongs to the back office.
        toggle->setAttribute(Qt::WA_TransparentForMouseEvents);
        // With mouse events passed through and no keyboard focus, the switch cannot be flipped by
        // the user, and a press on it lands on the row, which explains the setting.
        toggle->setFocusPolicy(Qt::NoFocus);
        auto* integration = addItem(items, QStringLiteral("paymentIntegrationItem"),
                                    itemIcon(QStringLiteral("credit-card"), QStringLiteral("credit-card")),
                                    QStringLiteral("Payment Integration Enabled"), toggle);
        connect(integration, &QAbstractButton::clicked, this, [] {
            fireAndForget([]() -> QCoro::Task<void> {
                // Access is checked with the user signed in at the moment of the press, not the
                // one the row was built for. When the guard refuses, the explanation is not shown.
                if (!co_await SettingsRules::guardPrimaryAdminAccess(currentUser()))
                    co_return;
                co_await DialogBridge::showErrorDialog(
                    QStringLiteral("This setting is controlled by Zandrell.\n\nPlease first configure your payment channels under "
                                   "\"Manage Payment Channels\".\n\nAfter that, contact Zandrell support to enable the payment "
                                   "integration for your account."),
                    QStringLiteral("Payment Integration"));
            }(), QStringLiteral("Settings"));
        });
        auto* manage = addItem(items, QStringLiteral("managePaymentChannelsItem"),
                               itemIcon(QStringLiteral("building-bank"), QStringLiteral("wallet")),
                               QStringLiteral("Manage Payment Channels"), SettingsItem::navigationIcon());
        connect(manage, &QAbstractButton::clicked, this, [] {
            fireAndForget([]() -> QCoro::Task<void> {
                // Navigates only once the guard agrees. buildDetail checks again on arrival,
                // because the location can also be reached without this row.
                if (co_await SettingsRules::guardPrimaryAdminAccess(currentUser()))
                    go(QStringLiteral("/settings/payment-channels"));
            }(), QStringLiteral("Settings"));
        });
        // The rows stay pressable (a press says who may use them) but look out of reach to anyone else.
        if (!SettingsRules::isPrimaryAdmin(user)) {
            for (SettingsItem* row : {integration, manage}) {
                // Each row needs its own effect: a graphics effect belongs to one widget at a
                // time, so sharing one would remove it from the first row. The row takes ownership
                // of it.
                auto* dim = new QGraphicsOpacityEffect(row);
                dim->setOpacity(0.5);
                row->setGraphicsEffect(dim);
                row->setProperty("outOfReach", true);
                row->setAccessibleDescription(QStringLiteral("Only the primary administrator can use this."));
                PlainLabel::setPlainToolTip(row, QStringLiteral("Only the primary administrator can use this."));
            }
        }
        col->addWidget(agency);
    }

    col->addWidget(UiKit::sectionHeading(trKey(QStringLiteral("account"))));
    QVBoxLayout* account = nullptr;
    col->addWidget(UiKit::card(&account));
    // The dialog's task yields an int that is not needed here, so a small coroutine awaits it and
    // drops the result to fit the Task<void> that fireAndForget is given elsewhere. The task is
    // moved in as a parameter, which keeps it alive until the dialog closes.
    connect(addItem(account, QStringLiteral("passwordSecurityItem"), itemIcon(QStringLiteral("lock"), QStringLiteral("settings")),
                    trKey(QStringLiteral("password_security")), SettingsItem::navigationIcon()),
            &QAbstractButton::clicked, this, [this] {
                fireAndForget([](QCoro::Task<int> shown) -> QCoro::Task<void> { co_await std::move(shown); }(
                                  PasswordSecurityDialog::open(this)),
                              QStringLiteral("Settings"));
            });
    connect(addItem(account, QStringLiteral("notificationSettingsItem"), itemIcon(QStringLiteral("bell"), QStringLiteral("bell")),
                    trKey(QStringLiteral("notification_settings")), SettingsItem::navigationIcon()),
            &QAbstractButton::clicked, this, [] { go(QStringLiteral("/settings/notifications")); });

    col->addWidget(UiKit::sectionHeading(trKey(QStringLiteral("app_settings"))));
    QVBoxLayout* app = nullptr;
    col->addWidget(UiKit::card(&app));
    auto* themeController = Registry::instance().tryFind<ThemeController>();
    // True only for an explicit dark mode; any other mode, or no controller, shows the sun icon
    // and the light label.
    const bool dark = themeController && themeController->themeMode() == ThemeController::ThemeMode::Dark;
    auto* themeSwitch = new ToggleSwitch();
    themeSwitch->setObjectName(QStringLiteral("themeSwitch"));
    themeSwitch->setChecked(dark);
    auto* themeItem = addItem(app, QStringLiteral("themeItem"),
                              dark ? itemIcon(QStringLiteral("moon"), QStringLiteral("settings"))
                                   : itemIcon(QStringLiteral("sun"), QStringLiteral("settings")),
                              trKey(dark ? QStringLiteral("dark_mode") : QStringLiteral("light_mode")), themeSwitch);
    themeSwitch->setAccessibleName(themeItem->label());
    // Decides from the controller's mode, not from the switch's check state. A click on the switch
    // has already changed that state while a click on the row has not, so both paths lead to the
    // same theme this way.
    auto flipTheme = [themeController] {
        if (!themeController)
            return;
        fireAndForget(themeController->themeMode() == ThemeController::ThemeMode::Dark ? themeController->setLightTheme()
                                                                                         : themeController->setDarkTheme(),
                      QStringLiteral("Settings"));
    };
    connect(themeItem, &QAbstractButton::clicked, this, flipTheme);
    connect(themeSwitch, &QAbstractButton::clicked, this, flipTheme);

    auto* language = Registry::instance().tryFind<LanguageController>();
    auto* languageTrail = new QWidget();
    auto* lt = new QHBoxLayout(languageTrail);
    lt->setContentsMargins(0, 0, 0, 0);
    lt->setSpacing(6);
    auto* languageName = new PlainLabel(language ? language->languageName() : QStringLiteral("English"));
    languageName->setObjectName(QStringLiteral("languageName"));
    languageName->styled(13, 400, Material::grey600);
    lt->addWidget(languageName);
    lt->addWidget(SettingsItem::navigationIcon());
    // The label is the connection's context, so the connection ends with it when a rebuild deletes
    // the old list, and the captured pointer is not used after that.
    if (language)
        connect(language, &LanguageController::languageNameChanged, languageName,
                [languageName, language] { languageName->setText(language->languageName()); });
    connect(addItem(app, QStringLiteral("languageItem"), itemIcon(QStringLiteral("language"), QStringLiteral("messages")),
                    trKey(QStringLiteral("language")), languageTrail),
            &QAbstractButton::clicked, this, &Settings::showLanguageDialog);

    auto* version = Registry::instance().tryFind<AppVersionController>();
    auto* versionLabel = new PlainLabel(versionText(version ? version->displayVersion() : QString()));
    versionLabel->setObjectName(QStringLiteral("versionText"));
    versionLabel->styled(13, 400, Material::grey600);
    // The version can arrive after the list is built. The label starts at "Loading..." and is
    // replaced on the signal; as with the language name, the connection lasts as long as the
    // label.
    if (version)
        connect(version, &AppVersionController::displayVersionChanged, versionLabel,
                [versionLabel, version] { versionLabel->setText(versionText(version->displayVersion())); });
    auto* versionItem = addItem(app, QStringLiteral("versionItem"), itemIcon(QStringLiteral("info-circle"), QStringLiteral("info-circle")),
                                QStringLiteral("App version"), versionLabel);
    // This row just shows a value and has no click handler, so it drops the hand cursor and is
    // skipped when tabbing.
    versionItem->setCursor(Qt::ArrowCursor);
    versionItem->setFocusPolicy(Qt::NoFocus);
    connect(addItem(app, QStringLiteral("helpSupportItem"), itemIcon(QStringLiteral("help-circle"), QStringLiteral("help-circle")),
                    trKey(QStringLiteral("help_support")), SettingsItem::navigationIcon()),
            &QAbstractButton::clicked, this, [] { go(QStringLiteral("/support")); });

    col->addSpacing(24);
    auto* logout = new QPushButton(trKey(QStringLiteral("log_out")));
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setIcon(UiKit::icon(QStringLiteral("logout"), QStringLiteral("logout"),
                                darkOnScreen ? Material::red300 : Material::red600, 20));
    logout->setCursor(Qt::PointingHandCursor);
    // The colours are written into the style sheet as text, so they do not follow a later theme
    // switch by themselves; the rebuild picks the other pair.
    logout->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; font-weight: 700; font-size: 15px;"
                                         " padding: 14px; border: none; border-radius: 12px; }")
                              .arg(darkOnScreen ? QStringLiteral("#EF9A9A") : QStringLiteral("#D32F2F"),
                                   darkOnScreen ? QStringLiteral("#4A1C1C") : QStringLiteral("#FFEBEE")));
    connect(logout, &QPushButton::clicked, this, [this] {
        fireAndForget(DialogUtils::showLogoutConfirmationDialog(this), QStringLiteral("Settings"));
    });
    col->addWidget(logout);
    return scroll;
}

// Builds the dialog card anew on each call and shows it modally. Picking a language does not
// select it directly: the controller changes the language, its signal updates the options through
// sync, and the dialog closes once the change succeeds.
void Settings::showLanguageDialog()
{
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 20);
    card->setObjectName(QStringLiteral("languageDialog"));
    const bool dark = ThemeController::currentIsDark();
    card->setFill(ThemeController::current().dialogBackground);
    card->setRadius(24);
    card->setShadow(QColor(0, 0, 0, dark ? 160 : 60), QPointF(0, 10), 30);
    card->setMaximumWidth(460);
    // Keeps a margin of 48 in total within the page but stays between 280 and 460: a page 400 wide
    // gives 352, one 300 wide gives 280, and one 900 wide gives 460.
    card->setMinimumWidth(qMin(460, std::max(280, width() - 48)));
    col->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->setSpacing(14);
    auto* tile = UiKit::iconTile(QStringLiteral("language"), QStringLiteral("messages"), Qt::white, 24, 48,
                                 QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #42A5F5, stop:1 #1565C0)"), 14);
    header->addWidget(tile);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto* title = new PlainLabel(trKey(QStringLiteral("language")));
    title->styled(20, 800, ThemeController::current().textPrimary);
    title->setObjectName(QStringLiteral("languageDialogTitle"));
    auto* subtitle = new PlainLabel(QStringLiteral("Choose the language used across the app."));
    subtitle->styled(13, 400, Material::grey600);
    subtitle->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), Material::grey600, 20);
    close->setObjectName(QStringLiteral("closeLanguageDialog"));
    header->addWidget(close, 0, Qt::AlignTop);
    col->addLayout(header);

    auto* language = Registry::instance().tryFind<LanguageController>();
    struct Option {
        const char* flag{};
        const char* titleKey{};
        const char* subtitle{};
        const char* code{};
    };
    // Three parallel lists: index i means the same language in each, so they must be filled
    // together in the loop below.
    QList<LanguageOption*> options;
    QStringList codes;
    QStringList titleKeys;
    // Codes must be written exactly as getCurrentLanguageCode returns them, or the option never
    // shows as selected. The flags are outside Latin-1 and so are decoded as UTF-8; the other
    // fields are plain ASCII.
    for (const Option& o : {Option{"🇬🇧", "english", "English", "en_US"}, Option{"🇹🇿", "swahili", "Kiswahili", "sw_KE"}}) {
        const QString code = QString::fromLatin1(o.code);
        auto* b = new LanguageOption(QString::fromUtf8(o.flag), trKey(QLatin1String(o.titleKey)), QLatin1String(o.subtitle),
                                     language && language->getCurrentLanguageCode() == code);
        b->setObjectName(QStringLiteral("language_") + code);
        col->addWidget(b);
        options << b;
        codes << code;
        titleKeys << QLatin1String(o.titleKey);
    }
    // The options follow the language as it changes: selection and texts.
    QPointer<PlainLabel> heading(title);
    // Brings check marks, titles and heading in line with the controller's current language. It
    // holds plain pointers to the options, so it may run only while the card that contains them
    // lives; the connections below use the card as context for that reason. With no controller,
    // nothing is checked.
    auto sync = [options, codes, titleKeys, language, heading] {
        for (int i = 0; i < options.size(); ++i) {
            options[i]->setChecked(language && language->getCurrentLanguageCode() == codes[i]);
            options[i]->setTitle(trKey(titleKeys[i]));
        }
        if (heading)
            heading->setText(trKey(QStringLiteral("language")));
    };
    if (language)
        connect(language, &LanguageController::localeChanged, card, sync);
    QPointer<Card> guard(card);
    for (int i = 0; i < options.size(); ++i) {
        const QString code = codes[i];
        connect(options[i], &QAbstractButton::clicked, card, [language, code, guard, sync] {
            // The click has already toggled the checkable button, so this puts the marks back to
            // the language in force. Otherwise a pressed option would look selected before the
            // change succeeds, and pressing the current one would clear its mark.
            sync();
            if (!language)
                return;
            // The values go in as parameters because the handler's captures are not kept by the
            // coroutine while it waits. The card is passed as a QPointer since the user can close
            // the dialog during the change.
            fireAndForget([](LanguageController* language, QString code, QPointer<Card> card) -> QCoro::Task<void> {
                const bool ok = co_await language->changeLanguage(code);
                if (!card)
                    co_return;
                // Success closes the dialog. On failure it stays open behind the error message,
                // with the marks still on the old language, so the user can try again.
                if (ok) {
                    if (ModalHost* host = ModalHost::hostOf(card))
                        host->finish(ModalHost::Accepted);
                } else {
                    co_await DialogBridge::showErrorDialog(QStringLiteral("Failed to change language."),
                                                           trKey(QStringLiteral("language")));
                }
            }(language, code, guard), QStringLiteral("Settings"));
        });
    }
    connect(close, &QToolButton::clicked, card, [card] {
        if (ModalHost* host = ModalHost::hostOf(card))
            host->finish(ModalHost::Dismissed);
    });
    // As with the password dialog, the int result is awaited and dropped; the outcome has already
    // been handled by the option and close handlers.
    fireAndForget([](QCoro::Task<int> shown) -> QCoro::Task<void> { co_await std::move(shown); }(
                      DialogUtils::showDialog(card, ModalHost::Options{}, this)),
                  QStringLiteral("Settings"));
}

#include "settings_page.moc"
