#include "app/feature_modules.h"
#include "billing/api/agent_billing_api_service.h"
#include "billing/controllers/billing_controller.h"
#include "app/my_app.h"
#include "app/router_outlet.h"
#include "e2e/e2e_app.h"
#include "e2e/layout_faults.h"
#include "e2e/screen_words.h"
#include "financials/controllers/unpaid_bills.h"
#include "financials/screens/reconciled_payments_tab.h"
#include "financials/screens/record_tenant_payment_dialog.h"
#include "foundation/http/http_helper.h"
#include "foundation/i18n/app_translations.h"
#include "foundation/i18n/language_controller.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "foundation/router/route_table.h"
#include "foundation/router/router_delegate.h"
#include "guest/controllers/guest_listings_controller.h"
#include "shell/screens/side_bar.h"
#include "ui/responsive.h"
#include "support/test_app.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/widgets/elided_label.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextDocumentFragment>
#include <algorithm>
#include <iostream>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

using e2e::E2eApp;

namespace {

// Who walks the pages: a signed-in account, or a visitor without one.
enum class Role { Agent, Landlord, Tenant, Guest };

const char* roleName(Role role)
{
    switch (role) {
    case Role::Agent:
        return "agent";
    case Role::Landlord:
        return "landlord";
    case Role::Tenant:
        return "tenant";
    case Role::Guest:
        return "guest";
    }
    return "";
}

std::optional<e2e::DemoAccount> accountOf(Role role)
{
    switch (role) {
    case Role::Agent:
        return e2e::primaryAdmin();
    case Role::Landlord:
        return e2e::landlord();
    case Role::Tenant:
        return e2e::tenant();
    case Role::Guest:
        break;
    }
    return std::nullopt;
}

// The pages a role reaches: those under its own prefix and the shared ones
// every signed-in user has; the guest's are the ones its binding opens.
bool reaches(Role role, const RouteEntry& entry)
{
    const QString& p = entry.pattern;
    // "/unsubscribe" opens its form over the sign-in page, not a page of the shell.
    if (role == Role::Guest)
        return entry.guestBinding && p != QLatin1String("/unsubscribe");
    if (entry.guestBinding)
        return false;
    static const QStringList shared{QStringLiteral("/settings"), QStringLiteral("/settings/notifications"),
                                    QStringLiteral("/profile"), QStringLiteral("/notifications")};
    if (shared.contains(p))
        return true;
    switch (role) {
    case Role::Agent:
        return p.startsWith(QLatin1String("/agent")) || p == QLatin1String("/support");
    case Role::Landlord:
        return p.startsWith(QLatin1String("/landlord"));
    case Role::Tenant:
        return p.startsWith(QLatin1String("/tenant"));
    case Role::Guest:
        break;
    }
    return false;
}

// Every location of the route table whose page is built (ids read "1"), the
// hosted routes of the hosts included.
void addBuilt(const QList<RouteEntry>& entries, const FeatureModule& modules, Role role, QStringList& locations)
{
    for (const RouteEntry& entry : entries) {
        if (modules.pageBuilder(entry.page) && reaches(role, entry)) {
            QString location = entry.pattern;
            location.replace(QRegularExpression(QStringLiteral(":[A-Za-z]+")), QStringLiteral("1"));
            locations << location;
        }
        addBuilt(entry.children, modules, role, locations);
    }
}

QStringList builtLocations(Role role)
{
    QStringList locations;
    addBuilt(AppPages::routes().first().children, FeatureModules::collected(), role, locations);
    locations.removeDuplicates();
    return locations;
}

bool networkIdle()
{
    for (QNetworkReply* reply : HttpHelper::network().findChildren<QNetworkReply*>())
        if (reply->isRunning())
            return false;
    return true;
}

// The outlet's slide from the last page to this one is over.
bool transitionDone(QWidget* window)
{
    for (QWidget* w : window->findChildren<QWidget*>(QStringLiteral("routerOutletSnapshot")))
        if (w->isVisible())
            return false;
    return true;
}

// Where every shown widget of the window stands.
QList<QRect> shownGeometry(QWidget* window)
{
    QList<QRect> out;
    for (const QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisible())
            out << QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    return out;
}

// The page's loads have answered and what they drew has been laid out: no
// widget moves over a turn of the event loop (a nested layout may take
// several turns to settle on a loaded machine).
void settle(QWidget* window)
{
    spinUntil([window] { return transitionDone(window); }, 5000);
    spinUntil(networkIdle, 15000);
    QList<QRect> before;
    for (int turn = 0; turn < 50; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QList<QRect> now = shownGeometry(window);
        if (turn >= 2 && now == before && networkIdle())
            break;
        before = now;
    }
}

// Records every window other than the main one that is shown: a widget shown
// before it has a parent flashes up as a window of its own.
class StrayWindows : public QObject {
public:
    explicit StrayWindows(QWidget* main) : _main(main) { qApp->installEventFilter(this); }
    ~StrayWindows() override { qApp->removeEventFilter(this); }
    QStringList take() { return std::exchange(_seen, {}); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            const Qt::WindowType type = w->windowType();
            if (w != _main && (type == Qt::Window || type == Qt::Dialog))
                _seen << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
        }
        return false;
    }

private:
    QWidget* _main;
    QStringList _seen;
};

RouterOutlet* shownOutlet(QWidget* window)
{
    for (RouterOutlet* outlet : window->findChildren<RouterOutlet*>())
        if (outlet->isVisibleTo(window) && outlet->currentPage())
            return outlet;
    return nullptr;
}

bool continueAsGuest(QWidget* window)
{
    // The login page keeps a wide and a narrow form: the shown one's button.
    QPushButton* button = nullptr;
    spinUntil([&] {
        for (QPushButton* b : window->findChildren<QPushButton*>(QStringLiteral("continueAsGuestButton")))
            if (b->isVisibleTo(window))
                button = b;
        return button != nullptr;
    });
    // The narrow sign-in form offers no such button: a visitor opens the listings' address.
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
    else
        RouterDelegate::root()->toNamed(QStringLiteral("/guest/listings"));
    return spinUntil([&] {
        auto* c = Registry::instance().tryFind<GuestListingsController>();
        return c && !c->isLoading() && shownOutlet(window);
    }, 20000);
}

using PageCheck = std::function<void(const QString& location, QWidget* window, RouterOutlet*)>;

// Switches the interface language as the settings page does and waits until
// the window has redone its texts.
bool chooseLanguage(E2eApp& app, const QString& locale)
{
    const int announced = AppearanceNotifier::instance().announcements();
    return runTask(app.app().languageController()->changeLanguage(locale)) &&
           spinUntil([&] { return AppearanceNotifier::instance().announcements() > announced; });
}

// Opens the window at `size` as `role` (signed in, or as a guest), in
// `locale` when one is given, and runs `check` on every page the role
// reaches, once its loads have answered.
void tour(Role role, QSize size, const PageCheck& check, const QString& locale = {})
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    QWidget* window = app.app().window();
    if (const auto account = accountOf(role)) {
        ASSERT_EQ(app.openShell(*account, size), QString());
    } else {
        window->resize(size);
        ASSERT_TRUE(continueAsGuest(window)) << app.shownRoutes().toStdString();
    }
    if (!locale.isEmpty()) {
        ASSERT_TRUE(chooseLanguage(app, locale)) << locale.toStdString();
    }
    StrayWindows strays(window);
    const QStringList locations = builtLocations(role);
    ASSERT_FALSE(locations.isEmpty());
    for (const QString& location : locations) {
        app.app().router()->toNamed(location);
        // A page may take another location in its place (the bare financials
        // route); a guest page may stand in place of the shell (unsubscribing).
        const bool outside = role == Role::Guest && location == QLatin1String("/unsubscribe");
        ASSERT_TRUE(spinUntil([&] {
            return outside ? app.app().router()->currentLocation() == location
                           : app.showsRoute(app.app().router()->currentLocation());
        })) << location.toStdString() << " " << app.shownRoutes().toStdString();
        settle(window);
        RouterOutlet* outlet = shownOutlet(window);
        if (!outside) {
            ASSERT_NE(outlet, nullptr) << location.toStdString();
        }
        check(location, window, outlet);
        const QStringList shown = strays.take();
        EXPECT_TRUE(shown.isEmpty()) << location.toStdString() << ": " << shown.join(QStringLiteral(", ")).toStdString();
    }
    // The stored choice and the lookup go back to English for what runs next.
    if (!locale.isEmpty()) {
        EXPECT_TRUE(chooseLanguage(app, QStringLiteral("en_US")));
    }
}

// The widths the page tour resizes one window through, narrowest to widest:
// phones, tablets, desktops and large desktops.
const QList<int>& tourWidths()
{
    static const QList<int> widths{480, 600, 900, 1280, 1440, 1920, 2560};
    return widths;
}

using WidthCheck = std::function<void(const QString& location, int width, QWidget* window, RouterOutlet*)>;

// Signs in once as `role` and opens every page the role reaches (those of
// `shard` of `shards`), and on each page resizes the same window through
// `widths` (one page from the narrowest up, the next from the widest down,
// so pages open at both ends), running `check` once the page has settled at
// each width.
void tourThroughWidths(Role role, const QList<int>& widths, const WidthCheck& check, int shard = 0, int shards = 1)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
    QWidget* window = app.app().window();
    const QSize first(widths.first(), 800);
    if (const auto account = accountOf(role)) {
        ASSERT_EQ(app.openShell(*account, first), QString());
    } else {
        window->resize(first);
        ASSERT_TRUE(continueAsGuest(window)) << app.shownRoutes().toStdString();
    }
    StrayWindows strays(window);
    const QStringList locations = builtLocations(role);
    ASSERT_FALSE(locations.isEmpty());
    for (int i = shard; i < locations.size(); i += shards) {
        const QString& location = locations.at(i);
        app.app().router()->toNamed(location);
        ASSERT_TRUE(spinUntil([&] { return app.showsRoute(app.app().router()->currentLocation()); }))
            << location.toStdString() << " " << app.shownRoutes().toStdString();
        QList<int> order = widths;
        if (window->width() != order.first())
            std::reverse(order.begin(), order.end());
        for (const int width : order) {
            if (window->width() != width) {
                window->resize(width, 800);
                // A tablet width folds the side bar to its rail and a wider one opens it: over 300 ms.
                const int rail = width < Responsive::desktopLowerBound ? SideBar::kCollapsedWidth : SideBar::kExpandedWidth;
                spinUntil([window, rail] {
                    for (const SideBar* bar : window->findChildren<SideBar*>())
                        if (bar->isVisible() && bar->window() == window && bar->width() != rail)
                            return false;
                    return true;
                }, 3000);
            }
            settle(window);
            RouterOutlet* outlet = shownOutlet(window);
            ASSERT_NE(outlet, nullptr) << location.toStdString() << " @ " << width;
            check(location, width, window, outlet);
        }
        const QStringList shown = strays.take();
        EXPECT_TRUE(shown.isEmpty()) << location.toStdString() << ": " << shown.join(QStringLiteral(", ")).toStdString();
    }
}

constexpr int kAgentShards = 3;

struct TourCase {
    Role role;
    int shard = 0;
    int shards = 1;
};

std::string caseName(const testing::TestParamInfo<TourCase>& info)
{
    std::string name = roleName(info.param.role);
    if (info.param.shards > 1)
        name += "_" + std::to_string(info.param.shard + 1) + "_of_" + std::to_string(info.param.shards);
    return name;
}

// One sign-in per role; the agent's many pages in shards that run side by side.
const std::vector<TourCase>& tourCases()
{
    static const std::vector<TourCase> cases = [] {
        std::vector<TourCase> out;
        for (Role role : {Role::Agent, Role::Landlord, Role::Tenant, Role::Guest}) {
            const int shards = role == Role::Agent ? kAgentShards : 1;
            for (int shard = 0; shard < shards; ++shard)
                out.push_back({role, shard, shards});
        }
        return out;
    }();
    return cases;
}

class PageTour : public testing::TestWithParam<TourCase> {};

// What is drawn over its siblings on purpose (never over their words): a
// list's floating add button and the chats' new-chat button lie over the
// rows (clear of the pager), and the bell's "+N" chip reaches past the
// bell's corner.
bool floatsOverRows(const QWidget* w)
{
    static const QStringList floating{QStringLiteral("floatingPrimaryButton"), QStringLiteral("chatNewButton"),
                                      QStringLiteral("uploadFileButton"), QStringLiteral("bankingAddButton")};
    return floating.contains(w->objectName()) || w->objectName().endsWith(QLatin1String("Fab"));
}

bool meantToOverlap(const QWidget* over, const QWidget* under)
{
    // The dashboards' stat cards sit on the hero banner's lower edge (below its words).
    static const QStringList onBanner{QStringLiteral("statRow"), QStringLiteral("statStrip"), QStringLiteral("statsCards"),
                                      QStringLiteral("statGrid")};
    if (onBanner.contains(over->objectName()) && under->objectName() == QLatin1String("heroBanner"))
        return true;
    // A tab strip's fade at its end hints at more tabs; a gallery tile's "+N" lies over its picture.
    // The camera button on the profile picture's corner and the view badge on a document's thumbnail.
    static const QStringList marks{QStringLiteral("tabStripHint"), QStringLiteral("galleryOverlay"),
                                   QStringLiteral("pictureMenuButton"), QStringLiteral("thumbnailViewBadge"),
                                   QStringLiteral("thumbnailBadge")};
    if (marks.contains(over->objectName()))
        return true;
    // A header's picture and its shade lie under its title and buttons; the
    // guest's listing scrolls under its header; the keyboard's focus ring
    // is drawn around what has focus.
    static const QStringList backdrops{QStringLiteral("headerPicture"), QStringLiteral("headerShade")};
    if (backdrops.contains(under->objectName()) || over->objectName() == QLatin1String("detailsHeader") ||
        over->objectName() == QLatin1String("focusRing"))
        return true;
    return floatsOverRows(over) || over->objectName() == QLatin1String("notificationRiseChip");
}

bool insideA(const QWidget* w, const char* className)
{
    for (const QWidget* at = w; at; at = at->parentWidget())
        if (at->inherits(className))
            return true;
    return false;
}

// Values shown as stored where the pages say so: the inbox's TYPE is each
// notification's event type as sent, the bills' TYPE the bill type upper-cased
// as received, a landlord's property type is capitalised as stored, a
// maintenance request's "Requested By" and "Request Type" as stored, and the keys no translation
// table holds ("app_settings", "notifications", "min_rating") show themselves.
bool meantRaw(const QWidget* widget, int column)
{
    if (column >= 0) {
        const QString name = widget->objectName();
        if (name == QLatin1String("notificationsTable") && column == 0)
            return true;
        if (name == QLatin1String("propertiesTable") && insideA(widget, "LandlordDetailsScreen") && column == 2)
            return true;
        const auto* table = qobject_cast<const QTableView*>(widget);
        return table && insideA(widget, "BillingScreen") &&
               table->model()->headerData(column, Qt::Horizontal).toString() == QLatin1String("TYPE");
    }
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (!label)
        return false;
    static const QStringList keys{QStringLiteral("app_settings"), QStringLiteral("notifications"), QStringLiteral("min_rating")};
    if (keys.contains(label->text()))
        return true;
    static const QStringList asStored{QStringLiteral("requested by"), QStringLiteral("request type")};
    return label->objectName() == QLatin1String("infoValue") && asStored.contains(label->accessibleName().toLower());
}

// Strips the pages scroll sideways on purpose below 1280 px: a tab strip with
// its fade at the end, a row of view pills, the agent dashboard's cards with
// their page dots.
bool sideStripMeant(const QWidget* w)
{
    static const QStringList strips{QStringLiteral("tabStripScroll"), QStringLiteral("pillScroll"), QStringLiteral("statsScroller")};
    return strips.contains(w->objectName());
}

} // namespace

// Every page of every role is whole at the phone, tablet, desktop and large
// desktop widths, one window resized through them: it keeps the window's
// size, nothing of it reaches beyond its parent or lies over a sibling, no
// chip or status is cut, no button is blank (text clipped, or an icon with no
// name), nothing with content has no height, and from 1280 px up nothing
// scrolls sideways. Below 1280 px only a table may scroll sideways, inside its
// own frame; every control stays whole on screen, a pick-list reads its
// value, and no second menu stands beside the open side bar. A window wider
// than 1280 px shows every control the page shows at 1280 px. The kit elides
// no cell, chip, heading or label where its table or row has room for it,
// every table's header band ends where its rows do, and each heading stands
// over its column.
TEST_P(PageTour, EveryPageIsWhole)
{
    const TourCase c = GetParam();
    QMap<QString, QStringList> faults; // fault -> the locations showing it
    QMap<QString, QStringList> controlsAt1280; // location -> its controls at 1280 px
    QMap<QString, QMap<int, QStringList>> controlsWider; // location -> width -> its controls
    tourThroughWidths(c.role, tourWidths(), [&](const QString& page, int width, QWidget* window, RouterOutlet* outlet) {
        const QSize size(width, 800);
        const QString location = page + QStringLiteral(" @ ") + QString::number(width);
        EXPECT_EQ(window->size(), size) << location.toStdString();
        // Below 1280 px the outlet scrolls a page wider than its room whole.
        if (outlet && width >= 1280 && outlet->currentPage()->minimumSizeHint().width() > outlet->width()) {
            const QString fault = QStringLiteral("wider than the room beside the side bar (%1 of %2 px)")
                                      .arg(outlet->width())
                                      .arg(outlet->currentPage()->minimumSizeHint().width());
            faults[fault] << location;
        }
        LayoutRules rules;
        rules.sideScrollIsFault = width >= 1280;
        rules.overlapIntended = meantToOverlap;
        rules.floatsOverRows = floatsOverRows;
        rules.rawIntended = meantRaw;
        // The keyboard's focus ring is drawn round what has focus, a little past a control at the edge.
        rules.intended = [](const QWidget* w) { return w->objectName() == QLatin1String("focusRing"); };
        for (const QString& f : layoutFaults(window, rules))
            faults[f] << location;
        LayoutRules reach = rules;
        reach.intended = [](const QWidget* w) { return w->objectName() == QLatin1String("focusRing") || sideStripMeant(w); };
        for (const QString& f : reachFaults(window, width, reach))
            faults[f] << location;
        // What is wide at 1280 px stays wide: a wider window shows every control of 1280 px.
        if (width == 1280)
            controlsAt1280[page] = shownControls(outlet->currentPage());
        else if (width > 1440)
            controlsWider[page][width] = shownControls(outlet->currentPage());
        // What the kit elided where there was room, and tables whose headings stray from their columns.
        for (const QString& f : elisionFaults(window, rules) + tableHeadingFaults(window, rules))
            faults[f] << location;
        for (const QString& f : screenWordFaults(window, location))
            faults[f] << location;
    }, c.shard, c.shards);
    for (auto it = controlsWider.cbegin(); it != controlsWider.cend(); ++it)
        for (auto at = it.value().cbegin(); at != it.value().cend(); ++at) {
            QStringList gone;
            for (const QString& control : controlsAt1280.value(it.key()))
                if (!at.value().contains(control))
                    gone << control;
            if (!gone.isEmpty())
                faults[QStringLiteral("the narrow form of the page: hides what 1280 px shows: ") + gone.join(QStringLiteral(", "))]
                    << it.key() + QStringLiteral(" @ ") + QString::number(at.key());
        }
    QStringList lines;
    for (auto it = faults.cbegin(); it != faults.cend(); ++it)
        for (const QString& location : it.value())
            lines << location + QStringLiteral(": ") + it.key();
    EXPECT_TRUE(lines.isEmpty()) << lines.size() << " faults:\n" << lines.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Widths, PageTour, testing::ValuesIn(tourCases()), caseName);

// Every line edit and pick-list shown on a page is high enough for its text
// and placeholder.
TEST(PageTourE2e, FieldsShowTheirWholeText)
{
    tour(Role::Agent, QSize(1280, 800), [](const QString& location, QWidget*, RouterOutlet* outlet) {
        ASSERT_NE(outlet, nullptr) << location.toStdString();
        QWidget* page = outlet->currentPage();
        for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
            if (!edit->isVisibleTo(page) || qobject_cast<QComboBox*>(edit->parentWidget()))
                continue;
            EXPECT_GE(edit->height(), edit->minimumSizeHint().height())
                << location.toStdString() << " " << edit->objectName().toStdString() << " "
                << edit->placeholderText().toStdString();
        }
        for (QComboBox* box : page->findChildren<QComboBox*>()) {
            if (!box->isVisibleTo(page))
                continue;
            EXPECT_GE(box->height(), box->minimumSizeHint().height())
                << location.toStdString() << " " << box->objectName().toStdString() << " "
                << box->placeholderText().toStdString();
        }
    });
}

// The record tenant payment dialog, the agent's busiest form, is whole at
// the desktop and tablet widths once a tenant is chosen: it grows with the
// fields that choice shows, up to the window, and none of them lies in a
// scroll area smaller than itself.
TEST(PageTourE2e, RecordTenantPaymentDialogIsWholeOnceATenantIsChosen)
{
    for (const int width : {1280, 900}) {
        SCOPED_TRACE(width);
        E2eApp app;
        ASSERT_TRUE(app.startError().isEmpty()) << app.startError().toStdString();
        ASSERT_EQ(app.openShell(e2e::primaryAdmin(), QSize(width, 900)), QString());
        QWidget* window = app.app().window();
        app.app().router()->toNamed(QStringLiteral("/agent/financials/tenant-payments"));
        ReconciledPaymentsTab* tab = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            tab = e2e::shownPage<ReconciledPaymentsTab>(window);
            return tab && tab->controller() && !tab->controller()->payments()->state()->isLoading();
        }, 15000)) << app.shownErrors().toStdString();
        auto& billing = Registry::instance().find<AgentBillingApiService>();
        BillFilters filters;
        filters.search = QStringLiteral("Grace Achieng");
        const BillListResponse found = runTask(billing.getBills(1, 20, filters));
        ASSERT_TRUE(found.data && found.data->data && !found.data->data->isEmpty());
        const std::optional<qint64> tenantId = found.data->data->first().tenantId;
        ASSERT_TRUE(tenantId);

        tab->scaffold()->primaryButton()->click();
        RecordTenantPaymentDialog* dialog = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (dialog = window->findChild<RecordTenantPaymentDialog*>()) != nullptr; }));
        const int before = dialog->height();
        // A box on desktop widths; the whole window on tablet ones.
        const bool box = before < window->height();
        dialog->chooseTenant(*tenantId, QStringLiteral("Grace Achieng"));
        ASSERT_TRUE(spinUntil([&] { return dialog->unpaidBills()->hasLoaded(); }, 10000)) << app.shownErrors().toStdString();
        settle(window);
        if (box) {
            EXPECT_GT(dialog->height(), before) << "the dialog grows with the fields a tenant shows";
        }
        EXPECT_LE(dialog->height(), window->height());
        auto* body = dialog->findChild<QScrollArea*>();
        ASSERT_NE(body, nullptr);
        if (dialog->height() < window->height() - 48) {
            EXPECT_EQ(body->verticalScrollBar()->maximum(), 0) << "a dialog with room left scrolls nothing";
        }
        LayoutRules rules;
        rules.overlapIntended = meantToOverlap;
        rules.floatsOverRows = floatsOverRows;
        const QStringList faults = layoutFaults(dialog, rules);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
}

namespace {

// A text a widget shows, and the widget showing it.
struct ShownText {
    QString text;
    const QWidget* widget;
};

QString plainTextOf(const QLabel* label)
{
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
}

// The words of the shown widgets of `window` a translation could give: label,
// button, tab and group box texts, a pick-list's choice, an empty field's
// placeholder and a table's column titles.
QList<ShownText> wordsShown(QWidget* window)
{
    QList<ShownText> out;
    auto add = [&out](const QString& text, const QWidget* w) {
        if (!text.trimmed().isEmpty())
            out.append({text.trimmed(), w});
    };
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        if (const auto* elided = qobject_cast<const ElidedLabel*>(w))
            add(elided->fullText(), w);
        else if (const auto* label = qobject_cast<const QLabel*>(w))
            add(plainTextOf(label), w);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            add(button->text(), w);
        else if (const auto* box = qobject_cast<const QComboBox*>(w))
            add(box->currentText(), w);
        else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
            if (edit->text().isEmpty())
                add(edit->placeholderText(), w);
        } else if (const auto* group = qobject_cast<const QGroupBox*>(w))
            add(group->title(), w);
        else if (const auto* bar = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i))
                    add(bar->tabText(i), w);
        } else if (const auto* header = qobject_cast<const QHeaderView*>(w)) {
            for (int i = 0; header->model() && i < header->count(); ++i)
                if (!header->isSectionHidden(i))
                    add(header->model()->headerData(i, header->orientation()).toString(), w);
        }
    }
    return out;
}

// The keys, in table order, whose trimmed English text is `text` (or, when
// none is, whose English text in capitals is, as column titles show it) and
// whose Swahili text is another; a shown text of Swahili counts in `swahili`.
struct KeyLookup {
    QHash<QString, QStringList> english, capitals;
    QSet<QString> swahili;

    QStringList keysOf(const QString& text) const
    {
        const QStringList keys = english.value(text);
        return keys.isEmpty() ? capitals.value(text) : keys;
    }
};

const KeyLookup& englishKeys()
{
    static const KeyLookup lookup = [] {
        KeyLookup out;
        for (const QString& key : AppTranslations::orderedKeys(QStringLiteral("en_US"))) {
            const QString english = AppTranslations::enUs().value(key).trimmed();
            const QString swahili = AppTranslations::swKe().value(key).trimmed();
            if (english.isEmpty() || swahili.isEmpty() || swahili == english)
                continue;
            out.english[english] << key;
            out.capitals[english.toUpper()] << key;
            out.swahili << swahili;
        }
        return out;
    }();
    return lookup;
}

// "Class#objectName" of the widget showing a text; a header or tab bar
// without a name of its own by the view or tab widget holding it.
const QWidget* showingWidgetOf(const QWidget* w)
{
    const bool part = qobject_cast<const QHeaderView*>(w) || qobject_cast<const QTabBar*>(w);
    const bool unnamed = w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"));
    return part && unnamed && w->parentWidget() ? w->parentWidget() : w;
}

QString showingWidget(const QWidget* w)
{
    w = showingWidgetOf(w);
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
}

// Texts a page shows in English on purpose, each where it shows it: `where`
// is the showing widget's object name or class, or (starting with "/") a
// location; `at`, when given, the one location of a widget whose name other
// pages use too. A null `text` stands for every text of the location. A
// location ending in "*" stands for every location starting with the rest.
struct MeantEnglish {
    const char* text;
    const char* where;
    const char* at = nullptr;
};

bool atLocation(const char* pattern, const QString& location)
{
    const QLatin1String p(pattern);
    return p.endsWith(QLatin1Char('*')) ? location.startsWith(p.chopped(1)) : location == p;
}

const MeantEnglish kMeantEnglish[] = {
    // The side bar names the signed-in users' pages in fixed English; the guest's menu is translated.
    {"Dashboard", "sidebarItem"}, {"Landlords", "sidebarItem"}, {"Properties", "sidebarItem"},
    {"Tenants", "sidebarItem"}, {"Maintenance", "sidebarItem"}, {"Billing", "sidebarItem"},
    {"Accounts", "sidebarItem"}, {"Tenant Payments", "sidebarItem"}, {"Landlord Settlements", "sidebarItem"},
    {"Deposits", "sidebarItem"}, {"Reports", "sidebarItem"}, {"Support Tickets", "sidebarItem"},
    {"Settlements", "sidebarItem"}, {"Support", "sidebarItem"}, {"Bills", "sidebarItem"},
    {"Account", "sidebarItem"},
    // Pages written wholly in fixed English (the shared pager keeps its own translated line).
    {nullptr, "/agent/billing/bills"},
    {nullptr, "/agent/properties/1/files"},
    {nullptr, "/agent/properties/1/units/1"},
    {nullptr, "/agent/tenants/create"},
    {nullptr, "/landlord/dashboard"},
    {nullptr, "/landlord/maintenance/1"},
    {nullptr, "/landlord/properties/1"},
    {nullptr, "/landlord/settlements"},
    {nullptr, "/landlord/settlements/1"},
    {nullptr, "/landlord/settlements/ledger"},
    {nullptr, "/profile"},
    {nullptr, "/support"},
    {nullptr, "/tenant/maintenance"},
    {nullptr, "/tenant/property-files"},
    {nullptr, "/tenant/support*"},
    {nullptr, "/landlord/support*"},
    // /agent/billing: fixed English on this page
    {"Bills", "billingTab1"},
    {"Paid Amount", "PlainLabel", "/agent/billing"},
    {"Total Amount", "PlainLabel", "/agent/billing"},
    // /agent/billing/bills/1: fixed English on this page
    {"Created", "PlainLabel", "/agent/billing/bills/1"},
    {"Description", "PlainLabel", "/agent/billing/bills/1"},
    {"Due Date", "PlainLabel", "/agent/billing/bills/1"},
    {"Paid Amount", "PlainLabel", "/agent/billing/bills/1"},
    {"Property", "PlainLabel", "/agent/billing/bills/1"},
    {"Tenant", "PlainLabel", "/agent/billing/bills/1"},
    {"Total Amount", "PlainLabel", "/agent/billing/bills/1"},
    {"Unit", "PlainLabel", "/agent/billing/bills/1"},
    // /agent/billing/overview: fixed English on this page
    {"Paid Amount", "PlainLabel", "/agent/billing/overview"},
    {"Total Amount", "PlainLabel", "/agent/billing/overview"},
    // /agent/billing/payments: fixed English on this page
    {"ACTIONS", "listTable", "/agent/billing/payments"},
    {"AMOUNT", "listTable", "/agent/billing/payments"},
    {"BILL CODE", "listTable", "/agent/billing/payments"},
    {"PAID ON", "listTable", "/agent/billing/payments"},
    {"PROPERTY", "listTable", "/agent/billing/payments"},
    {"REFERENCE", "listTable", "/agent/billing/payments"},
    {"TENANT", "listTable", "/agent/billing/payments"},
    // /agent/communications/broadcast: fixed English on this page
    {"Email", "channel_email"},
    // /agent/dashboard: fixed English on this page
    {"Deposits", "PlainLabel", "/agent/dashboard"},
    // /agent/dashboard: the value as the server sends it, shown as stored or in capitals
    {"Occupied", "PlainLabel", "/agent/dashboard"},
    {"Vacant", "PlainLabel", "/agent/dashboard"},
    // /agent/financials/agent-commissions: fixed English on this page
    {"All Types", "commissionEntryTypeFilter"},
    // /agent/financials/cash: fixed English on this page
    {"All Properties", "cashPropertyFilter"},
    {"BALANCE AFTER", "listTable", "/agent/financials/cash"},
    {"Property", "PlainLabel", "/agent/financials/cash"},
    {"TENANT", "listTable", "/agent/financials/cash"},
    {"Tenant", "PlainLabel", "/agent/financials/cash"},
    // /agent/financials/cash/1: fixed English on this page
    {"Balance After", "PlainLabel", "/agent/financials/cash/1"},
    {"Description", "PlainLabel", "/agent/financials/cash/1"},
    {"N/A", "cashDetail_reference_id"},
    // /agent/financials/deposit-refund-requests: fixed English on this page
    {"Search", "PlainLabel", "/agent/financials/deposit-refund-requests"},
    {"Status", "PlainLabel", "/agent/financials/deposit-refund-requests"},
    // /agent/financials/deposit-refund-requests/1: fixed English on this page
    {"Email", "PlainLabel", "/agent/financials/deposit-refund-requests/1"},
    {"Lease Code", "PlainLabel", "/agent/financials/deposit-refund-requests/1"},
    {"Name", "PlainLabel", "/agent/financials/deposit-refund-requests/1"},
    {"Property Code", "PlainLabel", "/agent/financials/deposit-refund-requests/1"},
    {"Property", "PlainLabel", "/agent/financials/deposit-refund-requests/1"},
    {"Requested At", "PlainLabel", "/agent/financials/deposit-refund-requests/1"},
    {"Status", "PlainLabel", "/agent/financials/deposit-refund-requests/1"},
    {"Unit Type", "PlainLabel", "/agent/financials/deposit-refund-requests/1"},
    {"Unit", "PlainLabel", "/agent/financials/deposit-refund-requests/1"},
    // /agent/financials/deposit-refund-requests/1: the value as the server sends it, shown as stored or in capitals
    {"APPROVED", "refundStatusText"},
    // /agent/financials/deposit-transactions: fixed English on this page
    {"Search", "PlainLabel", "/agent/financials/deposit-transactions"},
    {"Type", "PlainLabel", "/agent/financials/deposit-transactions"},
    // /agent/financials/deposit-transactions/1: fixed English on this page
    {"Amount", "PlainLabel", "/agent/financials/deposit-transactions/1"},
    {"Balance After", "PlainLabel", "/agent/financials/deposit-transactions/1"},
    {"Created At", "PlainLabel", "/agent/financials/deposit-transactions/1"},
    {"Email", "PlainLabel", "/agent/financials/deposit-transactions/1"},
    // /agent/financials/deposits-ledger: fixed English on this page
    {"Date", "ledgerBarEndDate"},
    {"Date", "ledgerBarStartDate"},
    {"Deposits", "ledgerTitle", "/agent/financials/deposits-ledger"},
    {"Search", "PlainLabel", "/agent/financials/deposits-ledger"},
    {"Tenant", "PlainLabel", "/agent/financials/deposits-ledger"},
    // /agent/financials/deposits-ledger: the value as the server sends it, shown as stored or in capitals
    {"PAID", "listTable", "/agent/financials/deposits-ledger"},
    // /agent/financials/expenses: fixed English on this page
    {"Total Expenses", "PlainLabel", "/agent/financials/expenses"},
    // /agent/financials/expenses/general: fixed English on this page
    {"Category", "PlainLabel", "/agent/financials/expenses/general"},
    {"Date", "expenseEndDateButton"},
    {"Date", "expenseStartDateButton"},
    {"Status", "PlainLabel", "/agent/financials/expenses/general"},
    // /agent/financials/expenses/general/1: fixed English on this page
    {"Account Number", "PlainLabel", "/agent/financials/expenses/general/1"},
    {"Agent", "PlainLabel", "/agent/financials/expenses/general/1"},
    {"Amount", "PlainLabel", "/agent/financials/expenses/general/1"},
    {"Bank Name", "PlainLabel", "/agent/financials/expenses/general/1"},
    {"Category", "PlainLabel", "/agent/financials/expenses/general/1"},
    {"Created At", "PlainLabel", "/agent/financials/expenses/general/1"},
    {"Description", "PlainLabel", "/agent/financials/expenses/general/1"},
    {"N/A", "expenseValue_UpdatedBy"},
    {"Paid Amount", "PlainLabel", "/agent/financials/expenses/general/1"},
    {"Payment Method", "PlainLabel", "/agent/financials/expenses/general/1"},
    {"Reference", "PlainLabel", "/agent/financials/expenses/general/1"},
    {"Status", "PlainLabel", "/agent/financials/expenses/general/1"},
    {"Updated At", "PlainLabel", "/agent/financials/expenses/general/1"},
    // /agent/financials/expenses/general/1: the value as the server sends it, shown as stored or in capitals
    {"Bank", "expenseValue_PaymentMethod"},
    {"Property", "expenseValue_ReferenceType"},
    // /agent/financials/expenses/overview: fixed English on this page
    {"Total Expenses", "PlainLabel", "/agent/financials/expenses/overview"},
    // /agent/financials/landlord-settlements/downloads/1: the value as the server sends it, shown as stored or in capitals
    {"COMPLETED", "runStatusChip"},
    // /agent/financials/tenant-payments: fixed English on this page
    {"Select date", "endDateFilter"},
    {"Select date", "startDateFilter"},
    // /agent/financials/tenant-payments/unreconciled: fixed English on this page
    {"Actions", "listTable", "/agent/financials/tenant-payments/unreconciled"},
    {"Date", "listTable", "/agent/financials/tenant-payments/unreconciled"},
    {"Reference", "listTable", "/agent/financials/tenant-payments/unreconciled"},
    {"Status", "listTable", "/agent/financials/tenant-payments/unreconciled"},
    // /agent/landlords: fixed English on this page
    {"ACTIONS", "listTable", "/agent/landlords"},
    {"All Statuses", "landlordStatusBox"},
    {"CODE", "listTable", "/agent/landlords"},
    {"EMAIL", "listTable", "/agent/landlords"},
    {"LANDLORD", "listTable", "/agent/landlords"},
    {"PHONE", "listTable", "/agent/landlords"},
    {"PROPERTIES", "listTable", "/agent/landlords"},
    {"STATUS", "listTable", "/agent/landlords"},
    {"Search", "PlainLabel", "/agent/landlords"},
    {"Status", "PlainLabel", "/agent/landlords"},
    // /agent/landlords/1: fixed English on this page
    {"Account Name", "paymentDetailsTable"},
    {"Account Number", "paymentDetailsTable"},
    {"Actions", "paymentDetailsTable"},
    {"Bank", "paymentDetailsTable"},
    {"Basic Information", "PlainLabel", "/agent/landlords/1"},
    {"City", "propertiesTable", "/agent/landlords/1"},
    {"Code", "propertiesTable", "/agent/landlords/1"},
    {"Company Name", "PlainLabel", "/agent/landlords/1"},
    {"Contact Information", "PlainLabel", "/agent/landlords/1"},
    {"Contact Name", "PlainLabel", "/agent/landlords/1"},
    {"Edit Landlord", "editLandlordButton"},
    {"Email", "PlainLabel", "/agent/landlords/1"},
    {"Name", "propertiesTable", "/agent/landlords/1"},
    {"Phone", "PlainLabel", "/agent/landlords/1"},
    {"Status", "paymentDetailsTable"},
    {"Status", "propertiesTable", "/agent/landlords/1"},
    {"Total Units", "PlainLabel", "/agent/landlords/1"},
    {"Total Units", "highlightUnitsLabel"},
    {"Type", "propertiesTable", "/agent/landlords/1"},
    {"Units", "propertiesTable", "/agent/landlords/1"},
    // /agent/landlords/1: the value as the server sends it, shown as stored or in capitals
    {"Active", "highlightStatusValue"},
    {"Email", "contactInformationCard_PreferredContactMode"},
    {"Status", "highlightStatusLabel"},
    // /agent/landlords/create: fixed English on this page
    {"Active", "statusField", "/agent/landlords/create"},
    {"Cancel", "cancelButton", "/agent/landlords/create"},
    {"Company Name", "companyNameField"},
    {"Company Name", "companyNameFieldLabel"},
    {"Contact Information", "PlainLabel", "/agent/landlords/create"},
    {"Create Landlord", "submitButton", "/agent/landlords/create"},
    {"Notes", "notesFieldLabel"},
    {"Phone", "phoneField", "/agent/landlords/create"},
    {"Phone", "phoneFieldLabel"},
    {"Phone", "preferredContactModeField"},
    // /agent/maintenance/1: fixed English on this page
    {"Actual Cost", "infoLabel", "/agent/maintenance/1"},
    {"Address", "infoLabel", "/agent/maintenance/1"},
    {"Basic Information", "cardTitle", "/agent/maintenance/1"},
    {"Description", "cardTitle", "/agent/maintenance/1"},
    {"Due Date", "infoLabel", "/agent/maintenance/1"},
    {"Landlord", "infoLabel", "/agent/maintenance/1"},
    {"N/A", "infoValue", "/agent/maintenance/1"},
    {"Notes", "cardTitle", "/agent/maintenance/1"},
    {"Priority", "infoLabel", "/agent/maintenance/1"},
    {"Property", "infoLabel", "/agent/maintenance/1"},
    {"Request ID", "infoLabel", "/agent/maintenance/1"},
    {"Requested By", "infoLabel", "/agent/maintenance/1"},
    {"Status", "infoLabel", "/agent/maintenance/1"},
    {"Unit", "infoLabel", "/agent/maintenance/1"},
    {"Vendor", "infoLabel", "/agent/maintenance/1"},
    // /agent/maintenance/1: the value as the server sends it, shown as stored or in capitals
    {"Landlord", "infoValue", "/agent/maintenance/1"},
    // /agent/properties: fixed English on this page
    {"ACTIONS", "propertiesTable", "/agent/properties"},
    {"All Statuses", "propertyStatusBox"},
    {"CODE", "propertiesTable", "/agent/properties"},
    {"Download", "downloadButton", "/agent/properties"},
    {"LOCATION", "propertiesTable", "/agent/properties"},
    {"Landlord", "PlainLabel", "/agent/properties"},
    {"PROPERTY NAME", "propertiesTable", "/agent/properties"},
    {"STATUS", "propertiesTable", "/agent/properties"},
    {"Search", "PlainLabel", "/agent/properties"},
    {"Status", "PlainLabel", "/agent/properties"},
    {"TYPE", "propertiesTable", "/agent/properties"},
    {"UNITS", "propertiesTable", "/agent/properties"},
    // /agent/properties/1: fixed English on this page
    {"Actions", "unitsTable", "/agent/properties/1"},
    {"Basic Information", "PlainLabel", "/agent/properties/1"},
    {"Bathrooms", "unitsTable", "/agent/properties/1"},
    {"Bedrooms", "unitsTable", "/agent/properties/1"},
    {"City", "PlainLabel", "/agent/properties/1"},
    {"Commission", "unitsTable", "/agent/properties/1"},
    {"Contact Name", "PlainLabel", "/agent/properties/1"},
    {"County", "PlainLabel", "/agent/properties/1"},
    {"Deposit", "unitsTable", "/agent/properties/1"},
    {"Description", "PlainLabel", "/agent/properties/1"},
    {"Email", "PlainLabel", "/agent/properties/1"},
    {"Landlord Code", "PlainLabel", "/agent/properties/1"},
    {"Location", "PlainLabel", "/agent/properties/1"},
    {"Phone", "PlainLabel", "/agent/properties/1"},
    {"Property Code", "PlainLabel", "/agent/properties/1"},
    {"Property Name", "PlainLabel", "/agent/properties/1"},
    {"Property Type", "PlainLabel", "/agent/properties/1"},
    {"Status", "PlainLabel", "/agent/properties/1"},
    {"Status", "unitsTable", "/agent/properties/1"},
    {"Total Units", "PlainLabel", "/agent/properties/1"},
    {"Type", "unitsTable", "/agent/properties/1"},
    // /agent/properties/1: the value as the server sends it, shown as stored or in capitals
    {"Active", "infoValue", "/agent/properties/1"},
    {"Residential", "infoValue", "/agent/properties/1"},
    // /agent/properties/create: fixed English on this page
    {"Basic Information", "sectionHeading"},
    {"Cancel", "cancelButton", "/agent/properties/create"},
    {"Create Property", "submitButton", "/agent/properties/create"},
    {"Description", "descriptionLabel"},
    {"Property Code", "propertyCodeLabel"},
    // /agent/reports: fixed English on this page
    {"Active", "operationsTable"},
    {"Category", "operationsTable"},
    {"Occupied", "legendOccupied"},
    {"Other", "operationsTable"},
    {"Reports", "reportsTitle"},
    // /agent/staff: fixed English on this page
    {"All Statuses", "staffStatusBox"},
    {"Search", "PlainLabel", "/agent/staff"},
    {"Status", "PlainLabel", "/agent/staff"},
    // /agent/staff/1: fixed English on this page
    {"Basic Information", "PlainLabel", "/agent/staff/1"},
    {"Contact Information", "PlainLabel", "/agent/staff/1"},
    {"Email", "PlainLabel", "/agent/staff/1"},
    {"Full Name", "PlainLabel", "/agent/staff/1"},
    {"Phone", "PlainLabel", "/agent/staff/1"},
    {"Yes", "infoValue_Email Verified"},
    // /agent/staff/1: the value as the server sends it, shown as stored or in capitals
    {"Active", "highlightValue_Account Status"},
    // /agent/staff/create: fixed English on this page
    {"Active", "statusField", "/agent/staff/create"},
    {"Basic Information", "PlainLabel", "/agent/staff/create"},
    {"Cancel", "cancelButton", "/agent/staff/create"},
    {"Middle Name", "middleNameField"},
    {"Middle Name", "middleNameFieldLabel"},
    {"Phone", "phoneField", "/agent/staff/create"},
    // /agent/system-logs: fixed English on this page
    {"All Types", "entityTypeBox"},
    // /agent/tenant-support: fixed English on this page
    {"All Statuses", "supportStatusBox"},
    {"All Types", "supportTypeBox"},
    {"Created", "listTable", "/agent/tenant-support"},
    {"Name", "listTable", "/agent/tenant-support"},
    {"Status", "PlainLabel", "/agent/tenant-support"},
    {"Status", "listTable", "/agent/tenant-support"},
    {"Support Tickets", "supportQueueTitle"},
    {"Type", "PlainLabel", "/agent/tenant-support"},
    {"Type", "listTable", "/agent/tenant-support"},
    // /agent/tenant-support/1: fixed English on this page
    {"Created At", "PlainLabel", "/agent/tenant-support/1"},
    {"Description", "PlainLabel", "/agent/tenant-support/1"},
    {"Priority", "PlainLabel", "/agent/tenant-support/1"},
    {"Request Type", "PlainLabel", "/agent/tenant-support/1"},
    {"Status", "PlainLabel", "/agent/tenant-support/1"},
    {"Tenant", "PlainLabel", "/agent/tenant-support/1"},
    // /agent/tenant-support/1: the value as the server sends it, shown as stored or in capitals
    {"LOW", "supportTicketPriorityChip"},
    {"PENDING", "supportTicketStatusChip"},
    // /agent/tenants: fixed English on this page
    {"ACTIONS", "listTable", "/agent/tenants"},
    {"All Statuses", "tenantStatusBox"},
    {"CODE", "listTable", "/agent/tenants"},
    {"EMAIL", "listTable", "/agent/tenants"},
    {"OCCUPATION", "listTable", "/agent/tenants"},
    {"PHONE", "listTable", "/agent/tenants"},
    {"STATUS", "listTable", "/agent/tenants"},
    {"Search", "PlainLabel", "/agent/tenants"},
    {"Status", "PlainLabel", "/agent/tenants"},
    {"TENANT", "listTable", "/agent/tenants"},
    // /agent/tenants/1: fixed English on this page
    {"Bills", "detailTabs", "/agent/tenants/1"},
    {"Contact Information", "PlainLabel", "/agent/tenants/1"},
    {"Date of Birth", "PlainLabel", "/agent/tenants/1"},
    {"Deposits", "detailTabs", "/agent/tenants/1"},
    {"Email", "PlainLabel", "/agent/tenants/1"},
    {"Full Name", "PlainLabel", "/agent/tenants/1"},
    {"Notes", "PlainLabel", "/agent/tenants/1"},
    {"Phone", "PlainLabel", "/agent/tenants/1"},
    {"Status", "PlainLabel", "/agent/tenants/1"},
    // /agent/tenants/1: the value as the server sends it, shown as stored or in capitals
    {"Active", "row_Status"},
    {"Employer", "PlainLabel", "/agent/tenants/1"},
    {"Occupation", "PlainLabel", "/agent/tenants/1"},
    {"Tenant Code", "PlainLabel", "/agent/tenants/1"},
    // /notifications: fixed English on this page
    {"DATE", "notificationsTable"},
    {"STATUS", "notificationsTable"},
    {"TITLE", "notificationsTable"},
    {"TYPE", "notificationsTable"},
    // /settings: fixed English on this page
    {"Swahili", "languageName"},
    // /tenant/account: fixed English on this page
    {"Amount", "listTable", "/tenant/account"},
    {"Balance After", "listTable", "/tenant/account"},
    {"Clear Filters", "accountClearFiltersButton"},
    {"Date", "listTable", "/tenant/account"},
    {"Description", "listTable", "/tenant/account"},
    {"Download", "accountDownloadButton"},
    {"View", "listTable", "/tenant/account"},
    // /tenant/bills: fixed English on this page
    {"Amount", "listTable", "/tenant/bills"},
    {"Bill Code", "listTable", "/tenant/bills"},
    {"Due Date", "listTable", "/tenant/bills"},
    {"Status", "listTable", "/tenant/bills"},
    {"Type", "listTable", "/tenant/bills"},
    // /tenant/dashboard: fixed English on this page
    {"Lease Code", "PlainLabel", "/tenant/dashboard"},
    // /tenant/dashboard: the value as the server sends it, shown as stored or in capitals
    {"ACTIVE", "leaseStatus"},
    {"PENDING", "requestStatus"},
    // /tenant/deposits: fixed English on this page
    {"All Statuses", "depositStatusBox"},
    // /tenant/deposits: the value as the server sends it, shown as stored or in capitals
    {"AMOUNT", "listTable", "/tenant/deposits"},
    {"PAID", "listTable", "/tenant/deposits"},
    {"PROPERTY", "listTable", "/tenant/deposits"},
    {"STATUS", "listTable", "/tenant/deposits"},
    {"TYPE", "listTable", "/tenant/deposits"},
    {"UNIT", "listTable", "/tenant/deposits"},
    // /tenant/deposits/my-deposits: fixed English on this page
    {"Created", "listTable", "/tenant/deposits/my-deposits"},
    {"Paid", "listTable", "/tenant/deposits/my-deposits"},
    {"Property", "listTable", "/tenant/deposits/my-deposits"},
    {"Status", "listTable", "/tenant/deposits/my-deposits"},
    {"Unit", "listTable", "/tenant/deposits/my-deposits"},
    // /tenant/leases: fixed English on this page
    {"Actions", "listTable", "/tenant/leases"},
    {"Deposit", "listTable", "/tenant/leases"},
    {"Lease Code", "listTable", "/tenant/leases"},
    {"Status", "listTable", "/tenant/leases"},
    // /tenant/payments: fixed English on this page
    {"Actions", "listTable", "/tenant/payments"},
    {"Amount", "listTable", "/tenant/payments"},
    {"Paid On", "listTable", "/tenant/payments"},
    {"Reference", "listTable", "/tenant/payments"},
    // /agent/financials/cash: the ledger's headings are fixed English
    {"ACTIONS", "listTable", "/agent/financials/cash"},
    {"AMOUNT", "listTable", "/agent/financials/cash"},
    {"DATE", "listTable", "/agent/financials/cash"},
    {"DESCRIPTION", "listTable", "/agent/financials/cash"},
    {"TYPE", "listTable", "/agent/financials/cash"},
};

bool meantEnglish(const ShownText& shown, const QString& location)
{
    const QWidget* w = showingWidgetOf(shown.widget);
    for (const MeantEnglish& m : kMeantEnglish) {
        if (m.text && shown.text != QLatin1String(m.text))
            continue;
        if (m.at && !atLocation(m.at, location))
            continue;
        const QLatin1String where(m.where);
        if (where.startsWith(QLatin1Char('/')) ? atLocation(m.where, location)
                                               : w->objectName() == where ||
                                                     QLatin1String(w->metaObject()->className()) == where)
            return true;
    }
    return false;
}

// Restores the lookup's language however the test ends.
class LocaleKept {
public:
    LocaleKept() : _locale(Translations::currentLocale()), _fallback(Translations::fallbackLocale()) {}
    ~LocaleKept()
    {
        Translations::setCurrentLocale(_locale);
        Translations::setFallbackLocale(_fallback);
    }
    LocaleKept(const LocaleKept&) = delete;
    LocaleKept& operator=(const LocaleKept&) = delete;

private:
    std::optional<QString> _locale;
    QString _fallback;
};

} // namespace

// With Swahili chosen, no page of any role shows an English text the
// translation tables give in Swahili, unless the page means English there.
// Each finding reads "Text [keys] Class#objectName @ location (+n more places)".
TEST(PageTourE2e, SwahiliPagesShowNoEnglishTextThatHasAKey)
{
    const LocaleKept kept;
    QStringList report;
    int total = 0;
    for (Role role : {Role::Agent, Role::Landlord, Role::Tenant, Role::Guest}) {
        SCOPED_TRACE(roleName(role));
        QMap<QString, QStringList> found; // "Text [keys] Class#name" -> the locations showing it
        int swahiliShown = 0;
        tour(role, QSize(1280, 800), [&](const QString& location, QWidget* window, RouterOutlet*) {
            EXPECT_EQ(Translations::currentLocale(), QStringLiteral("sw_KE")) << location.toStdString();
            const QStringList words = screenWordFaults(window, location);
            EXPECT_TRUE(words.isEmpty()) << location.toStdString() << ":\n" << words.join(QLatin1Char('\n')).toStdString();
            for (const ShownText& shown : wordsShown(window)) {
                swahiliShown += englishKeys().swahili.contains(shown.text) ? 1 : 0;
                const QStringList keys = englishKeys().keysOf(shown.text);
                if (keys.isEmpty() || meantEnglish(shown, location))
                    continue;
                const QString entry = QStringLiteral("%1 [%2] %3")
                                          .arg(shown.text, keys.join(QStringLiteral(", ")), showingWidget(shown.widget));
                QStringList& at = found[entry];
                if (!at.contains(location))
                    at << location;
            }
        }, QStringLiteral("sw_KE"));
        EXPECT_EQ(Translations::currentLocale(), QStringLiteral("en_US"));
        // The walk saw the pages in Swahili at all.
        EXPECT_GT(swahiliShown, 0);
        if (found.isEmpty())
            continue;
        report << QStringLiteral("%1 (%2):").arg(QString::fromLatin1(roleName(role))).arg(found.size());
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            report << QStringLiteral("  %1 @ %2 (+%3 more places)")
                          .arg(it.key(), it.value().first())
                          .arg(it.value().size() - 1);
        total += int(found.size());
    }
    EXPECT_EQ(total, 0) << "English texts with a Swahili translation:\n"
                        << report.join(QLatin1Char('\n')).toStdString();
}
