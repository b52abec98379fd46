/*
 * Builds the agent's home page from what DashboardController holds: greeting, stat cards, two
 * charts, unit bars, top properties and recent activities. Controller signals drive it: a change
 * of record or ranges, like a change of user, theme or width class, goes to rebuild(), which makes
 * the whole scroll content anew, while the busy flag goes to sync(), which swaps content and
 * skeleton. Choices in the pills go back to the controller and return as signals. rebuild() must
 * set _builtClass before the build methods run, since they choose their arrangement by it.
 */
#include "dashboard/screens/agent_dashboard.h"

#include "auth/controllers/auth_controller.h"
#include "dashboard/controllers/dashboard_controller.h"
#include "dashboard/models/dashboard_chart_rules.h"
#include "dashboard/screens/dashboard_charts.h"
#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/animated_counter.h"
#include "ui/widgets/card.h"
#include "ui/widgets/dashboard_loading_skeleton.h"
#include "ui/widgets/hero_area.h"
#include "ui/widgets/icon_spin.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/refresh_failed_notice.h"
#include "ui/widgets/scroll_content.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace AgentDashboardText {

// Lowers the whole part and raises its first letter: "mARY" becomes "Mary".
QString normalizeNamePart(const QString& part)
{
    if (part.isEmpty())
        return part;
    const QString lower = part.toLower();
    return lower.left(1).toUpper() + lower.mid(1);
}

// Prefers the first name and falls back to the first word of the display name: " jane DOE " gives
// "Jane". No user, or no usable name, gives an empty string, which greeting() turns into a plain
// welcome.
QString greetingFirstName(const std::optional<User>& user)
{
    if (!user)
        return {};
    QString name = user->firstName.value_or(QString()).trimmed();
    if (name.isEmpty()) {
        // Splits on any run of white space. A blank display name leaves no words at all, hence the
        // test before first().
        const QStringList words = user->displayName().trimmed().split(QRegularExpression(QStringLiteral("\\s+")),
                                                                       Qt::SkipEmptyParts);
        name = words.isEmpty() ? QString() : words.first();
    }
    return name.isEmpty() ? QString() : normalizeNamePart(name);
}

QString greeting(const std::optional<User>& user)
{
    const QString name = greetingFirstName(user);
    return name.isEmpty() ? QStringLiteral("Welcome back!") : QStringLiteral("Welcome back, ") + name + QStringLiteral("!");
}

// The largest unit with at least one whole step wins, and the rest is cut off: 90 minutes read "1
// hour ago", 47 hours "1 day ago".
QString formatTimestamp(const QString& timestamp, const QDateTime& now)
{
    const QDateTime at = QDateTime::fromString(timestamp, Qt::ISODateWithMs);
    // Text that is no ISO timestamp is shown as it came instead of being dropped.
    if (!at.isValid())
        return timestamp;
    const qint64 seconds = at.secsTo(now);
    const qint64 d = seconds / 86400, h = seconds / 3600, m = seconds / 60;
    if (d > 0)
        return QString::number(d) + (d > 1 ? QStringLiteral(" days ago") : QStringLiteral(" day ago"));
    if (h > 0)
        return QString::number(h) + (h > 1 ? QStringLiteral(" hours ago") : QStringLiteral(" hour ago"));
    // Also catches timestamps ahead of the clock, whose differences are negative and pass the two
    // tests above.
    if (m < 1)
        return QStringLiteral("Just now");
    return QString::number(m) + (m > 1 ? QStringLiteral(" minutes ago") : QStringLiteral(" minute ago"));
}

// Takes the first letter of the first two space-separated pieces: "Rent paid late" gives "RP". An
// absent description counts as "A".
QString initials(const std::optional<QString>& description)
{
    const QStringList pieces = description.value_or(QStringLiteral("A")).split(u' ');
    QString out;
    for (int i = 0; i < pieces.size() && i < 2; ++i)
        out += pieces.at(i).left(1);
    return out.toUpper();
}

QString typeChip(const QString& type) { return valueInWords(type); }

// Matches the lower-case status words exactly; an absent or different status gets the neutral
// grey.
QColor statusColor(const std::optional<QString>& status)
{
    const QString s = status.value_or(QString());
    if (s == u"occupied")
        return QColor(0x22, 0xC5, 0x5E);
    if (s == u"vacant")
        return QColor(0x3B, 0x82, 0xF6);
    if (s == u"maintenance")
        return QColor(0x63, 0x66, 0xF1);
    if (s == u"reserved")
        return QColor(0xF5, 0x9E, 0x0B);
    return QColor(0x64, 0x74, 0x8B);
}

QString unitsText(std::optional<qint64> count)
{
    // An absent count reads as zero, and the singular is used for exactly 1.
    const qint64 n = count.value_or(0);
    return QString::number(n) + (n == 1 ? QStringLiteral(" unit") : QStringLiteral(" units"));
}

// Percent to the 0 to 1 share that UnitBar paints: 45 gives 0.45. The clamp turns 130 into 1, so
// that the fill does not run past its track.
double unitFraction(std::optional<double> percentage)
{
    return percentage ? std::clamp(*percentage / 100.0, 0.0, 1.0) : 0.0;
}

// 316 is one card of 300 plus the gap of 16 set in buildStatsCards(); change them together.
// Rounding flips the page halfway: offset 157 is still page 0, 158 is page 1.
int statsPageFor(double offset) { return int(std::lround(offset / 316.0)); }

// Plain digits without currency or grouping, as the counter's target; statCard() supplies "KSh "
// separately.
QString moneyTarget(const std::optional<Money>& amount)
{
    return QString::number(amount.value_or(Money()).wholeUnits());
}
}

using namespace AgentDashboardText;

namespace {

const QColor kDashIndigo(0x4F, 0x46, 0xE5);
const QColor kDashGrey(0x6B, 0x72, 0x80);

enum WidthClass { Mobile, Tablet, Wide };

// Returns the card and, through column, the layout its caller fills. Theme and margins are read
// while building, so a change of theme or width shows after a rebuild.
Card* sectionCard(const QString& name, QVBoxLayout** column, bool mobile)
{
    auto* card = new Card();
    card->setObjectName(name);
    card->applyDecoration(ThemeController::current().dark ? ThemeController::darkContainerDecoration()
                                                          : ThemeController::lightContainerDecoration());
    card->setRadius(16);
    *column = new QVBoxLayout(card);
    (*column)->setContentsMargins(mobile ? 12 : 18, mobile ? 12 : 18, mobile ? 12 : 18, mobile ? 12 : 18);
    (*column)->setSpacing(12);
    return card;
}

// A bar of a unit status: a light track filled from the left.
class UnitBar : public QWidget {
public:
    UnitBar(double fraction, QColor color) : _fraction(fraction), _color(color)
    {
        setObjectName(QStringLiteral("unitBar"));
        setFixedHeight(10);
        setProperty("fraction", fraction);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE5, 0xE7, 0xEB));
        p.drawRoundedRect(rect(), 5, 5);
        if (_fraction > 0) {
            p.setBrush(_color);
            p.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), 5, 5);
        }
    }

private:
    double _fraction;
    QColor _color;
};

// The gradient banner behind the greeting.
class HeroBanner : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(rect(), 20, 20);
        // Both circles below reach 50 pixels or 30 pixels past the right edge and past the top or
        // bottom, so they are cut to the rounded shape.
        p.setClipPath(clip);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, QColor(0x4F, 0x46, 0xE5));
        g.setColorAt(1, QColor(0x7C, 0x3A, 0xED));
        p.fillRect(rect(), g);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 20));
        p.drawEllipse(QRectF(width() - 110, -50, 160, 160));
        p.setBrush(QColor(255, 255, 255, 15));
        p.drawEllipse(QRectF(width() - 90, height() - 70, 120, 120));
    }
};

// What one stat card shows. The target is the number as text, money adds the currency prefix, and
// name becomes the card's object name.
struct StatSpec {
    QString title, name, icon, sub;
    QString target;
    bool money;
    QColor accent;
};

QWidget* statCard(const StatSpec& s)
{
    const AppTheme theme = ThemeController::current();
    auto* card = new Card();
    card->setObjectName(s.name);
    card->setAccessibleName(s.title);
    card->applyDecoration(theme.dark ? ThemeController::darkContainerDecoration()
                                     : ThemeController::lightContainerDecoration());
    card->setRadius(18);
    card->setFixedHeight(130);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(18, 16, 18, 16);
    auto* top = new QHBoxLayout();
    top->addWidget(PlainLabel::make(s.title, 12, 500, kDashGrey), 1);
    auto* tile = new PlainLabel(); // the icon tile: a pixmap, and like every label here never rich text
    // The tile's background is the accent at 12 % opacity, while the icon on it keeps the full
    // colour.
    QColor tint = s.accent;
    tint.setAlphaF(0.12);
    tile->setFixedSize(34, 34);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(UiKit::css(tint)));
    tile->setPixmap(UiKit::icon(s.icon, QStringLiteral("info-circle"), s.accent, 18).pixmap(18, 18));
    top->addWidget(tile);
    col->addLayout(top);
    auto* value = new AnimatedCounter(s.target, std::chrono::seconds(2), s.money ? QStringLiteral("KSh ") : QString());
    value->setObjectName(QStringLiteral("statValue"));
    QFont f = value->font();
    f.setPixelSize(22);
    f.setWeight(QFont::Bold);
    value->setTextStyle(f, theme.textPrimary);
    col->addWidget(value);
    col->addWidget(PlainLabel::make(s.sub, 11, 400, kDashGrey, QStringLiteral("statSub")));
    return card;
}

// The see-all link of the activities card.
QPushButton* linkButton(const QString& text)
{
    auto* b = new QPushButton(text);
    b->setObjectName(QStringLiteral("seeAllButton"));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-weight: 600; padding: 4px 6px; }")
                         .arg(UiKit::css(kDashIndigo)));
    return b;
}

// Keeps a card's table as high as its rows, and higher by the scroll bar
// while one shows, so that no row hides behind it. The table shares its
// width between its columns itself (ListTableView::fitColumns).
class DashboardTableFit : public QObject {
public:
    // Being a child of the table, this helper is deleted with it, so fixedTable() need not keep a
    // pointer.
    DashboardTableFit(QTableView* table, int rowHeight) : QObject(table), _table(table), _rowHeight(rowHeight)
    {
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The bar's range changes when columns stop or start fitting the width, which is when the
        // extra height is needed or no longer needed.
        connect(table->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fitHeight(); });
        fitHeight();
    }

private:
    void fitHeight()
    {
        const QScrollBar* bar = _table->horizontalScrollBar();
        // A maximum above 0 means there is something to scroll sideways, so room for the bar is
        // added.
        const int below = bar->maximum() > 0 ? bar->sizeHint().height() : 0;
        // Five rows of 48 give 52 + 240 + 4 = 296, plus the bar's height while it shows.
        _table->setFixedHeight(52 + _rowHeight * _table->model()->rowCount() + 4 + below);
    }

    QTableView* _table;
    int _rowHeight;
};

// The model must hold its rows before it comes here: the height is worked out from the row count
// at once and again when the scroll range changes, not when rows are added.
template <class Row>
ListTableView* fixedTable(ColumnTableModel<Row>* model, int rowHeight)
{
    auto* table = new ListTableView();
    // Must precede DashboardTableFit, whose constructor already asks the table's model for its row
    // count.
    table->setModel(model);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    // The table is as high as its rows, so vertical scrolling is left to the page.
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    new DashboardTableFit(table, rowHeight);
    return table;
}

} // namespace

AgentDashboard::AgentDashboard(QWidget* parent) : QWidget(parent), _now([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("AgentDashboard"));
    Registry& r = Registry::instance();
    // Lets the page work when nothing has bound a controller yet: it registers one itself, and
    // find() below then succeeds in both cases.
    if (!r.isRegistered<DashboardController>())
        r.put(new DashboardController());
    _controller = &r.find<DashboardController>();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Refresh stands above the body, so its turning icon stays in sight while
    // the placeholder takes the body's place during the reload.
    auto* tools = new QWidget();
    tools->setObjectName(QStringLiteral("dashboardTools"));
    _toolsRow = new QHBoxLayout(tools);
    _toolsRow->addStretch(1);
    _refresh = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"),
                                 ThemeController::current().iconColor);
    _refresh->setObjectName(QStringLiteral("refreshButton"));
    auto* spin = new IconSpin(_refresh);
    // Every refresh by hand passes through this click: F5 and the notice's retry press the same
    // button, so the icon turns for them too.
    connect(_refresh, &QToolButton::clicked, this, [this, spin] {
        if (_controller)
            fireAndForget(spin->during(_controller->refreshDashboard()), QStringLiteral("dashboard"));
    });
    _toolsRow->addWidget(_refresh);
    outer->addWidget(tools);
    // Figures a reload could not refresh stay, and say so.
    _stale = new RefreshFailedNotice();
    _staleRow = new QHBoxLayout();
    _staleRow->addWidget(_stale);
    outer->addLayout(_staleRow);
    connect(_stale, &RefreshFailedNotice::retryRequested, _refresh, &QToolButton::click);
    // Runs when an error appears and when it is cleared, so the same call also handles the empty
    // text after a successful load.
    connect(_controller, &DashboardController::loadErrorChanged, this,
            [this] { _stale->showFailure(_controller ? _controller->loadError() : QString()); });
    // The controller may already hold an error from before this page existed, for which no signal
    // will come.
    _stale->showFailure(_controller->loadError());
    _stack = new QStackedLayout();
    outer->addLayout(_stack, 1);
    _skeleton = new DashboardLoadingSkeleton(DashboardSkeletonVariant::agent);
    _scroll = UiKit::transparentScroll(new QWidget());
    _scroll->setObjectName(QStringLiteral("dashboardScroll"));
    _stack->addWidget(_skeleton);
    _stack->addWidget(_scroll);

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works while the focus is on this page or inside it, and leaves other pages alone.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] {
        // Holding the key down or pressing it again during a load starts no further request.
        if (_controller && !_controller->isLoading())
            _refresh->click();
    });

    connect(_controller, &DashboardController::isLoadingChanged, this, &AgentDashboard::sync);
    connect(_controller, &DashboardController::dashboardChanged, this, &AgentDashboard::rebuild);
    // The pills show the chosen ranges, so they have to be made anew when a choice is taken or put
    // back after a failed load.
    connect(_controller, &DashboardController::rangesChanged, this, &AgentDashboard::rebuild);
    // The greeting depends on the user; without an AuthController it stays the plain welcome.
    if (auto* auth = r.tryFind<AuthController>())
        connect(auth, &AuthController::currentUserChanged, this, &AgentDashboard::rebuild);
    onThemeOrLanguageChange(this, [this] { rebuild(); });
    // The next user after a sign-out gets figures of their own; a write since the figures loaded reloads them.
    QPointer<DashboardController> figures(_controller);
    BackEndWrites::follow(this, [figures] {
        if (figures)
            figures->loadIfStale();
    });
    // First content and first stack page are set by hand, because a load may have begun or ended
    // before the signals were connected. rebuild() also sets _builtClass, which widthCrossed()
    // compares with, so it comes before followWidth().
    rebuild();
    sync();
    followWidth(this, [this] { widthCrossed(); });
}

// The charts' day and the activities' ages are read from this clock while building, hence the
// rebuild. The function must not be empty, since calling an empty std::function throws.
void AgentDashboard::setClock(std::function<QDateTime()> now)
{
    _now = std::move(now);
    rebuild();
}

int AgentDashboard::widthClass() const
{
    if (Responsive::isMobile(this))
        return Mobile;
    return Responsive::isTablet(this) ? Tablet : Wide;
}

void AgentDashboard::widthCrossed()
{
    // Resizing within one class leaves the layouts to adapt; crossing into another changes the
    // arrangement and needs new widgets.
    if (widthClass() != _builtClass)
        rebuild();
}

void AgentDashboard::sync()
{
    // A vanished controller counts as not loading, so the page does not stay on the skeleton.
    const bool loading = _controller && _controller->isLoading();
    // The content stays in the stack behind the skeleton and comes back when a load fails. The
    // cast gives both branches of the conditional one pointer type.
    _stack->setCurrentWidget(loading ? static_cast<QWidget*>(_skeleton) : _scroll);
}

void AgentDashboard::rebuild()
{
    if (!_controller)
        return;
    // Stored before buildContent(), so that all sections of one build use the same class.
    _builtClass = widthClass();
    const int margin = _builtClass == Mobile ? 16 : 24;
    // The tools and notice rows lie outside the scroll area, so their margins are set here to line
    // up with the content.
    _toolsRow->setContentsMargins(margin, margin / 2, margin, 0);
    _staleRow->setContentsMargins(margin, margin / 2, margin, 0);
    ScrollContent::replace(_scroll, buildContent());
}

QWidget* AgentDashboard::buildContent()
{
    const bool mobile = _builtClass == Mobile;
    const bool wide = _builtClass == Wide;
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("dashboardContent"));
    auto* col = new QVBoxLayout(content);
    const int margin = mobile ? 16 : 24;
    col->setContentsMargins(margin, margin / 2, margin, margin);
    col->setSpacing(0);

    col->addWidget(buildHero());
    col->addSpacing(mobile ? 12 : 24);

    // Read once for both charts, so they agree on the day even when the build runs across
    // midnight.
    const QDate today = _now().date();
    QWidget* collections = DashboardChartCards::salesPerformance(_controller, mobile, today);
    QWidget* revenue = DashboardChartCards::revenueUpdates(_controller, mobile, today);
    QWidget* units = buildUnits();
    QWidget* top = buildTopProperties();
    QWidget* activities = buildRecentActivities();
    if (wide) {
        auto* row1 = new QHBoxLayout();
        row1->setSpacing(24);
        // The stretch factors share the free width 5 : 5 : 3 between the two charts and the
        // narrower units card.
        row1->addWidget(collections, 5);
        row1->addWidget(revenue, 5);
        row1->addWidget(units, 3);
        col->addLayout(row1);
        col->addSpacing(24);
        auto* row2 = new QHBoxLayout();
        row2->setSpacing(24);
        // Aligned to the top, the two cards keep their own heights instead of the shorter one
        // stretching to the taller.
        row2->addWidget(top, 2, Qt::AlignTop);
        row2->addWidget(activities, 1, Qt::AlignTop);
        col->addLayout(row2);
    } else {
        // Tablet and mobile stack the same five cards in one column, in the order in which the
        // wide rows read.
        for (QWidget* w : {collections, revenue, units, top, activities}) {
            col->addWidget(w);
            col->addSpacing(24);
        }
    }
    col->addSpacing(100);
    col->addStretch(1);
    return content;
}

QWidget* AgentDashboard::buildHero()
{
    const bool mobile = _builtClass == Mobile;
    auto* banner = new HeroBanner();
    banner->setObjectName(QStringLiteral("heroBanner"));
    auto* text = new QVBoxLayout(banner);
    text->setContentsMargins(24, 24, 24, 24);
    auto* auth = Registry::instance().tryFind<AuthController>();
    // Without a registered AuthController there is no user, and greeting() answers "Welcome
    // back!".
    const std::optional<User> user = auth ? auth->currentUser() : std::nullopt;
    // A long name is shortened on narrow windows instead of widening the banner.
    text->addWidget(PlainLabel::make(greeting(user), mobile ? 22 : 28, 700, Qt::white, QStringLiteral("greeting"))->elidedWhenSqueezed());
    text->addWidget(PlainLabel::make(QStringLiteral("Here is your property summary for today."), 14, 400,
                                     QColor(255, 255, 255, 220), QStringLiteral("heroSubtitle")));
    text->addStretch(1);
    // The stat cards stand on the banner's lower edge.
    HeroArea::Options hero;
    hero.bannerHeight = mobile ? 180 : 198;
    hero.overlap = mobile ? 80 : 90;
    hero.bottomGap = mobile ? 0 : 16;
    return new HeroArea(banner, buildStatsCards(), hero);
}

// Wide windows get the four cards side by side; the others get a sideways scroller with one dot
// per card. Without a summary the cards still appear, with zeros.
QWidget* AgentDashboard::buildStatsCards()
{
    const std::optional<DashboardSummary> s = _controller->summary();
    auto count = [](std::optional<qint64> v) { return QString::number(v.value_or(0)); };
    const QList<StatSpec> specs{
        {QStringLiteral("Total Properties"), QStringLiteral("statTotalProperties"), QStringLiteral("building"),
         count(s ? s->totalUnits : std::nullopt) + QStringLiteral(" units"), count(s ? s->totalProperties : std::nullopt),
         false, QColor(0x3B, 0x82, 0xF6)},
        {QStringLiteral("Monthly Collections"), QStringLiteral("statMonthlyCollections"), QStringLiteral("wallet"),
         QStringLiteral("This month"), moneyTarget(s ? s->totalCollectedMonth : std::nullopt), true,
         QColor(0x22, 0xC5, 0x5E)},
        {QStringLiteral("Outstanding Balance"), QStringLiteral("statOutstandingBalance"), QStringLiteral("receipt"),
         QStringLiteral("Unpaid bills"), moneyTarget(s ? s->outstandingBalance : std::nullopt), true,
         QColor(0xF8, 0x71, 0x71)},
        {QStringLiteral("Total Tenants"), QStringLiteral("statTotalTenants"), QStringLiteral("users"),
         QStringLiteral("Active tenants"), count(s ? s->totalTenants : std::nullopt), false, QColor(0xA8, 0x55, 0xF7)},
    };
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("statsCards"));
    // The old dots belong to the content about to be replaced, so their pointers are dropped
    // before updateDots() can reach them. In the wide arrangement the list stays empty and
    // updateDots() has nothing to do.
    _dots.clear();
    if (_builtClass == Wide) {
        holder->setProperty("arrangement", QStringLiteral("row"));
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        for (const StatSpec& spec : specs)
            row->addWidget(statCard(spec), 1);
        return holder;
    }
    holder->setProperty("arrangement", QStringLiteral("scroller"));
    auto* col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* strip = new QWidget();
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(16);
    for (const StatSpec& spec : specs) {
        QWidget* card = statCard(spec);
        // This width and the row spacing of 16 make up the 316 that statsPageFor() divides by.
        card->setFixedWidth(300);
        row->addWidget(card);
    }
    auto* scroller = new QScrollArea();
    scroller->setObjectName(QStringLiteral("statsScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setWidget(strip);
    // The strip keeps its own width, 4 x 300 + 3 x 16 + 2 x 16 = 1280, instead of being squeezed
    // into the viewport; the surplus is what scrolls.
    scroller->setWidgetResizable(false);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setFixedHeight(160);
    // The bar is hidden but still holds the position, so its value is what moves the dots.
    connect(scroller->horizontalScrollBar(), &QScrollBar::valueChanged, this, &AgentDashboard::onStatsScroll);
    col->addWidget(scroller);
    auto* dots = new QHBoxLayout();
    dots->setSpacing(8);
    dots->addStretch(1);
    for (int i = 0; i < specs.size(); ++i) {
        auto* dot = new QWidget();
        dot->setObjectName(QStringLiteral("statsDot"));
        dot->setFixedHeight(6);
        _dots.append(dot);
        dots->addWidget(dot);
    }
    dots->addStretch(1);
    col->addLayout(dots);
    // New dots have neither width nor colour until this call gives them both.
    updateDots();
    return holder;
}

void AgentDashboard::onStatsScroll(int offset)
{
    const int page = statsPageFor(offset);
    // The scroll bar reports each small movement. Without this return the dots' animations would
    // be restarted throughout a drag.
    if (page == _currentStatsPage)
        return;
    _currentStatsPage = page;
    updateDots();
}

void AgentDashboard::updateDots()
{
    for (int i = 0; i < _dots.size(); ++i) {
        QWidget* dot = _dots.at(i);
        // At most one dot matches the page; it grows to 20 pixels and the others go to 6.
        const bool on = i == _currentStatsPage;
        dot->setProperty("active", on);
        // No start value is set, so Qt starts from the dot's current minimum width. The dot is the
        // animation's parent, so both go together if a rebuild removes it halfway.
        auto* grow = new QPropertyAnimation(dot, "minimumWidth", dot);
        grow->setDuration(300);
        grow->setEndValue(on ? 20 : 6);
        // The maximum follows the animated minimum, which pins the width so that the layout cannot
        // stretch the dot.
        connect(grow, &QPropertyAnimation::valueChanged, dot, [dot](const QVariant& v) { dot->setMaximumWidth(v.toInt()); });
        grow->start(QAbstractAnimation::DeleteWhenStopped);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;")
                               .arg(UiKit::css(on ? kDashIndigo : QColor(0xD1, 0xD5, 0xDB))));
    }
}

QWidget* AgentDashboard::buildUnits()
{
    QVBoxLayout* col = nullptr;
    Card* card = sectionCard(QStringLiteral("unitsCard"), &col, _builtClass == Mobile);
    const AppTheme theme = ThemeController::current();
    auto* header = new QHBoxLayout();
    auto* title = PlainLabel::make(QStringLiteral("Units Overview"), 16, 700, theme.textPrimary, QStringLiteral("cardTitle"));
    header->addWidget(title, 1);
    // No options and no callback: the controller keeps no range for the units, so this pill is a
    // plain label.
    header->addWidget(new DashboardPill(QStringLiteral("Current")));
    col->addLayout(header);
    const std::optional<UnitStatusOverview> overview = _controller->unitStatusOverview();
    // A missing record, a missing list and an empty list all end as no rows and show the same
    // text.
    const QList<UnitStatusRow> rows = overview && overview->rows ? *overview->rows : QList<UnitStatusRow>{};
    if (rows.isEmpty())
        col->addWidget(PlainLabel::make(QStringLiteral("No unit status data available"), 13, 400, kDashGrey,
                                        QStringLiteral("unitsEmpty")));
    for (const UnitStatusRow& row : rows) {
        auto* line = new QHBoxLayout();
        line->addWidget(PlainLabel::make(row.label.value_or(QStringLiteral("Status")), 13, 500, theme.textPrimary), 1);
        line->addWidget(PlainLabel::make(unitsText(row.count), 12, 600, kDashGrey, QStringLiteral("unitCount")));
        col->addLayout(line);
        // For an occupied row with percentage 45 the bar is green and filled to 0.45 of its width.
        col->addWidget(new UnitBar(unitFraction(row.percentage), statusColor(row.status)));
        col->addSpacing(4);
    }
    col->addStretch(1);
    return card;
}

// Shows at most five properties in the order the record gives them: as a table in wide windows, as
// small cards otherwise. Both forms use the same name and amount functions, so their texts agree.
QWidget* AgentDashboard::buildTopProperties()
{
    const bool mobile = _builtClass == Mobile;
    QVBoxLayout* col = nullptr;
    Card* card = sectionCard(QStringLiteral("topPropertiesCard"), &col, mobile);
    const AppTheme theme = ThemeController::current();
    auto* header = new QHBoxLayout();
    header->addWidget(PlainLabel::make(QStringLiteral("Top Performing Properties"), 16, 700, theme.textPrimary,
                                       QStringLiteral("cardTitle")),
                      1);
    // The pill's callback runs later, when the controller may be gone, so it holds a guarded
    // pointer.
    QPointer<DashboardController> c(_controller);
    header->addWidget(new DashboardPill(
        DashboardCharts::labelForOption(_controller->topPropertiesRange(), DashboardCharts::topPropertiesOptions()),
        DashboardCharts::topPropertiesOptions(), [c](const QString& v) {
            if (c)
                fireAndForget(c->updateTopPropertiesRange(v), QStringLiteral("dashboard"));
        }));
    col->addLayout(header);
    const QList<TopProperty> all = _controller->topProperties();
    // mid() copes with fewer than five entries and then returns what there is.
    const QList<TopProperty> shown = all.mid(0, 5);
    if (shown.isEmpty()) {
        col->addWidget(PlainLabel::make(QStringLiteral("N/A"), 13, 400, kDashGrey, QStringLiteral("topPropertiesEmpty")));
        return card;
    }
    const QLocale money(QLocale::English, QLocale::UnitedStates);
    auto name = [](const TopProperty& p) {
        // A name that is absent and one that is empty are treated alike.
        return p.propertyName && !p.propertyName->isEmpty() ? *p.propertyName : QStringLiteral("Unknown");
    };
    auto amount = [money](const TopProperty& p) {
        // Whole units grouped in the US English manner whatever the system language: 1234567 reads
        // "KSh 1,234,567". An absent total reads "KSh 0".
        return QStringLiteral("KSh ") + money.toString(p.totalCollected.value_or(Money()).wholeUnits());
    };
    const QColor green(0x16, 0xA3, 0x4A);
    if (_builtClass == Wide) {
        using Model = ColumnTableModel<TopProperty>;
        Model::Column property{.headerKey = QStringLiteral("property")};
        property.text = name;
        property.tooltip = name;
        Model::Column collected{.headerKey = QStringLiteral("collected"), .alignment = Qt::AlignRight | Qt::AlignVCenter,
                                .weight = QFont::DemiBold};
        collected.text = amount;
        collected.color = [green](const TopProperty&) { return green; };
        auto* model = new Model({property, collected}, {}, card);
        // Filled before fixedTable(), which takes the table's height from the row count.
        model->setRows(shown);
        auto* table = fixedTable(model, 48);
        table->setObjectName(QStringLiteral("topPropertiesTable"));
        col->addWidget(table);
        return card;
    }
    for (const TopProperty& p : shown) {
        auto* item = new Card();
        item->setObjectName(QStringLiteral("topPropertyItem"));
        item->setFill(theme.dark ? QColor(0x2A, 0x2D, 0x33) : QColor(0xF8, 0xFA, 0xFC));
        item->setRadius(12);
        // These cards lie inside another card, so they are set off by their fill and cast no
        // shadow.
        item->setShadow(Qt::transparent, {}, 0);
        auto* line = new QHBoxLayout(item);
        line->setContentsMargins(12, 10, 12, 10);
        auto* label = PlainLabel::make(name(p), 13, 500, theme.textPrimary, QStringLiteral("propertyName"));
        line->addWidget(label, 1);
        line->addWidget(PlainLabel::make(amount(p), 13, 600, green));
        col->addWidget(item);
    }
    return card;
}

// Follows the same pattern as the top properties: five entries at most, a table when wide and
// cards otherwise. On mobile the header has no range pill, so the range in force is kept there.
QWidget* AgentDashboard::buildRecentActivities()
{
    const bool mobile = _builtClass == Mobile;
    QVBoxLayout* col = nullptr;
    Card* card = sectionCard(QStringLiteral("activitiesCard"), &col, mobile);
    const AppTheme theme = ThemeController::current();
    auto* header = new QHBoxLayout();
    header->addWidget(PlainLabel::make(QStringLiteral("Recent Activities"), 16, 700, theme.textPrimary,
                                       QStringLiteral("cardTitle")),
                      1);
    QPointer<DashboardController> c(_controller);
    if (!mobile) {
        auto* pill = new DashboardPill(
            DashboardCharts::labelForOption(_controller->activitiesRange(), DashboardCharts::activitiesOptions()),
            DashboardCharts::activitiesOptions(), [c](const QString& v) {
                if (c)
                    fireAndForget(c->updateActivitiesRange(v), QStringLiteral("dashboard"));
            });
        pill->setObjectName(QStringLiteral("activitiesPill"));
        header->addWidget(pill);
    }
    auto* seeAll = linkButton(QStringLiteral("See all"));
    connect(seeAll, &QPushButton::clicked, this, [] { RouterDelegate::root()->toNamed(QStringLiteral("/agent/system-logs")); });
    header->addWidget(seeAll);
    col->addLayout(header);

    const QList<RecentActivity> shown = _controller->recentActivities().mid(0, 5);
    if (shown.isEmpty()) {
        col->addWidget(PlainLabel::make(QStringLiteral("No recent activities"), 13, 400, kDashGrey,
                                        QStringLiteral("activitiesEmpty")));
        return card;
    }
    // One reading serves all rows, so their ages are measured from the same moment. The texts are
    // fixed until the next rebuild.
    const QDateTime now = _now();
    auto description = [](const RecentActivity& a) {
        return a.description && !a.description->isEmpty() ? *a.description : QStringLiteral("Activity");
    };
    auto when = [now](const RecentActivity& a) {
        // The table needs something in the cell, so a missing time becomes a dash; the cards below
        // leave the label out instead.
        return a.timestamp ? formatTimestamp(*a.timestamp, now) : QStringLiteral("—");
    };
    auto chip = [](const RecentActivity& a) { return typeChip(a.type.value_or(QString())); };
    if (_builtClass == Wide) {
        using Model = ColumnTableModel<RecentActivity>;
        Model::Column desc{.headerKey = QStringLiteral("description")};
        desc.text = description;
        desc.tooltip = description;
        Model::Column type{.headerKey = QStringLiteral("type"), .badge = true};
        type.text = chip;
        type.color = [](const RecentActivity&) { return kDashIndigo; };
        Model::Column time{.headerKey = QStringLiteral("time")};
        time.text = when;
        auto* model = new Model({desc, type, time}, {}, card);
        model->setRows(shown);
        // With five rows the table is 52 + 280 + 4 = 336 high, plus the scroll bar when one shows.
        auto* table = fixedTable(model, 56);
        table->setObjectName(QStringLiteral("activitiesTable"));
        col->addWidget(table);
        return card;
    }
    for (const RecentActivity& a : shown) {
        auto* item = new Card();
        item->setObjectName(QStringLiteral("activityItem"));
        item->setFill(theme.dark ? QColor(0x2A, 0x2D, 0x33) : QColor(0xF8, 0xFA, 0xFC));
        item->setRadius(12);
        item->setShadow(Qt::transparent, {}, 0);
        auto* line = new QHBoxLayout(item);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(12);
        // Works on the raw field; for an absent description its "A" agrees with the "Activity"
        // shown beside it.
        auto* avatar = PlainLabel::make(initials(a.description), 13, 700, Qt::white, QStringLiteral("activityInitials"));
        avatar->setFixedSize(40, 40);
        avatar->setAlignment(Qt::AlignCenter);
        // A radius of 20 on a square of 40 makes a circle.
        avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(UiKit::css(kDashIndigo)));
        line->addWidget(avatar, 0, Qt::AlignTop);
        auto* text = new QVBoxLayout();
        auto* d = PlainLabel::make(description(a), 13, 500, theme.textPrimary, QStringLiteral("activityDescription"));
        d->setWordWrap(true);
        // Limits the wrapped text to two lines: with a line spacing of 16 the limit is 34 pixels,
        // and further lines are not seen.
        d->setMaximumHeight(d->fontMetrics().lineSpacing() * 2 + 2);
        text->addWidget(d);
        auto* meta = new QHBoxLayout();
        // Without a type the chip is left out, since an empty one would still show as a coloured
        // box through its padding.
        if (a.type && !a.type->isEmpty()) {
            auto* t = PlainLabel::make(chip(a), 10, 700, kDashIndigo, QStringLiteral("activityType"));
            t->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; padding: 2px 6px;")
                                 .arg(UiKit::css(QColor(0xE0, 0xE7, 0xFF))));
            meta->addWidget(t);
        }
        if (a.timestamp)
            meta->addWidget(PlainLabel::make(formatTimestamp(*a.timestamp, now), 11, 400, kDashGrey,
                                             QStringLiteral("activityTime")));
        // Takes up the rest of the line, so that chip and time stay together on the left.
        meta->addStretch(1);
        text->addLayout(meta);
        line->addLayout(text, 1);
        col->addWidget(item);
    }
    return card;
}
