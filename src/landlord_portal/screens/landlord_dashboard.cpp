/*
 * Builds the landlord's home page from the figures held by LandlordDashboardController. The
 * constructor makes the lasting parts once: the refresh button, the loading skeleton and the
 * scroll area. rebuild() then replaces the scroll area's whole content whenever the controller
 * reports a change or the width calls for another layout. The cards are throwaway widgets that
 * read the controller while they are built; their pills send a new choice to the controller, whose
 * signals lead back to rebuild(). Between builds the page itself remembers only which column
 * layout it last used.
 */
#include "landlord_portal/screens/landlord_dashboard.h"

#include "foundation/async.h"
#include "foundation/json_readers.h"
#include "foundation/registry.h"
#include "landlord_portal/controllers/landlord_dashboard_controller.h"
#include "tenant_portal/models/tenant_portal_text.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/columns_layout.h"
#include "ui/widgets/hero_area.h"
#include "ui/widgets/animated_counter.h"
#include "ui/widgets/card.h"
#include "ui/widgets/dashboard_loading_skeleton.h"
#include "ui/widgets/dashboard_pill.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace {
const QString kLandlordDashboardTag = QStringLiteral("LandlordDashboard");

// One value for the whole process, shared by each dashboard, and none means the real clock. It
// sits inside a function so that it is made on first use, whatever the order in which static
// objects start.
std::optional<QDateTime>& dashboardNow()
{
    static std::optional<QDateTime> now;
    return now;
}

using Options = QList<LandlordDashboardController::Option>;

// Keeps the options' order and puts the value first and the label second.
QList<QPair<QString, QString>> pairsOf(const Options& options)
{
    QList<QPair<QString, QString>> out;
    for (const auto& o : options)
        out.append({o.value, o.label});
    return out;
}

// None shows as 0, so a page without a summary still reads as full sentences and figures.
QString countText(const std::optional<qint64>& v) { return QString::number(v.value_or(0)); }

// None falls back to a default Money and is shown as an amount, unlike SettlementText::money,
// which gives a dash.
QString moneyText(const std::optional<Money>& v) { return TenantBillingText::money(v.value_or(Money())); }

// Returns the card and, through `col`, the layout that the caller fills. `col` must point to a
// real pointer variable, as it is written and then used here. The card has no parent yet; the
// layout it is added to gives it one.
QWidget* sectionCard(const QString& name, QVBoxLayout** col)
{
    Card* card = UiKit::card(col, 20);
    card->setObjectName(name);
    (*col)->setSpacing(14);
    return card;
}

QWidget* metricBox(const QString& caption, const QString& value, const QColor& color, const QString& name)
{
    auto* box = new QWidget();
    box->setObjectName(name);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(PlainLabel::make(caption, 12, 500, Material::grey600, QStringLiteral("metricCaption")));
    col->addWidget(PlainLabel::make(value, 18, 700, color, QStringLiteral("metricValue")));
    // Caption and value are two separate labels, so the box joins them for assistive tools, for
    // example "Vacant: 3".
    box->setAccessibleName(caption + QStringLiteral(": ") + value);
    return box;
}
} // namespace

// Takes effect at the next rebuild, as the page is not redrawn from here. The value stays for
// later pages until none is passed to go back to the real clock.
void LandlordDashboard::setNowForTesting(std::optional<QDateTime> now) { dashboardNow() = std::move(now); }

// Gives the largest whole unit that fits and drops the rest: 7300 seconds is "2 hours ago", 90000
// is "1 day ago" and 59 is "Just now". A text that does not parse is returned as it came, so the
// row still shows something.
QString LandlordDashboard::formatTimestamp(const QString& timestamp, const QDateTime& now)
{
    const auto parsed = JsonReaders::parseIsoDateTime(timestamp);
    if (!parsed)
        return timestamp;
    // Positive when the timestamp lies before `now`. A time ahead of this computer's clock gives a
    // negative number and reads as "Just now" instead of a negative age.
    const qint64 seconds = parsed->at.secsTo(now);
    if (seconds <= 0)
        return QStringLiteral("Just now");
    auto ago = [](qint64 n, const QString& unit) {
        return QString::number(n) + QStringLiteral(" ") + unit + (n >= 2 ? QStringLiteral("s") : QString()) + QStringLiteral(" ago");
    };
    // The units must be tried from the largest down; with minutes first, 90000 seconds would read
    // as "1500 minutes ago".
    if (seconds / 86400 >= 1)
        return ago(seconds / 86400, QStringLiteral("day"));
    if (seconds / 3600 >= 1)
        return ago(seconds / 3600, QStringLiteral("hour"));
    if (seconds / 60 >= 1)
        return ago(seconds / 60, QStringLiteral("minute"));
    return QStringLiteral("Just now");
}

double LandlordDashboard::occupancyRate(const std::optional<DashboardSummary>& summary)
{
    const qint64 total = summary ? summary->totalUnits.value_or(0) : 0;
    const qint64 occupied = summary ? summary->occupiedUnits.value_or(0) : 0;
    // A missing summary or a total of 0 gives 0 instead of a division by zero. The casts keep the
    // fraction that whole-number division would lose: 45 of 60 units is 75.0, not 0.
    return total > 0 ? double(occupied) / double(total) * 100.0 : 0.0;
}

// Rounds to one decimal, so 7 of 9 units reads "Occupancy Rate: 77.8%".
QString LandlordDashboard::occupancyText(const std::optional<DashboardSummary>& summary)
{
    return QStringLiteral("Occupancy Rate: ") + QString::number(occupancyRate(summary), 'f', 1) + QStringLiteral("%");
}

LandlordDashboard::LandlordDashboard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LandlordDashboard"));
    followTheme(this);
    // The registered controller: its record and filters outlive the page. A
    // shell without the landlord module still gets its home page.
    Registry& r = Registry::instance();
    if (!r.isRegistered<LandlordDashboardController>())
        r.put(new LandlordDashboardController());
    // The lookup has to follow the registration above. The page keeps only the address and does
    // not become the controller's parent, so closing the page leaves the controller in place.
    _controller = &r.find<LandlordDashboardController>();
    const AppTheme theme = ThemeController::current();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The button's row stands outside the scroll area, so it stays in view while the cards scroll
    // and while the skeleton is up.
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(16, 8, 16, 0);
    bar->addStretch(1);
    _refresh = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"), theme.textPrimary, 20);
    _refresh->setObjectName(QStringLiteral("refreshButton"));
    bar->addWidget(_refresh);
    outer->addLayout(bar);
    // The skeleton and the scroll area both have stretch 1 in the same column; rebuild() shows one
    // and hides the other, so the visible one gets all the space under the button.
    _skeleton = new DashboardLoadingSkeleton(DashboardSkeletonVariant::landlord);
    _skeleton->setObjectName(QStringLiteral("dashboardSkeleton"));
    outer->addWidget(_skeleton, 1);
    _scroll = new QScrollArea();
    _scroll->setObjectName(QStringLiteral("dashboardScroll"));
    // Lets the body follow the viewport's width. Without it the body would keep its own size, and
    // wrapped texts and columns would not adapt to the window.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(_scroll, 1);

    // Shared by the button and F5. The button is disabled during a load but the shortcut is not,
    // so the check here is what keeps F5 from starting a second refresh.
    auto refresh = [this] {
        if (!_controller->isLoading())
            fireAndForget(_controller->refreshDashboard(), kLandlordDashboardTag);
    };
    connect(_refresh, &QToolButton::clicked, this, refresh);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // Limits F5 to the time when the focus is inside this page; the default context would answer
    // anywhere in the window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, refresh);
    connect(_controller, &LandlordDashboardController::isLoadingChanged, this, &LandlordDashboard::rebuild);
    connect(_controller, &LandlordDashboardController::dashboardChanged, this, &LandlordDashboard::rebuild);
    // A write since the figures loaded reloads them, now and while the page is on show.
    QPointer<LandlordDashboardController> figures(_controller);
    // The callback holds a weak pointer, so a write reported after the controller is gone does
    // nothing.
    BackEndWrites::follow(this, [figures] {
        if (figures)
            figures->loadIfStale();
    });
    followWidth(this, [this] { rebuild(); });
    // Compares the layout this width calls for with the one last built. On a wide page, going from
    // 1400 to 1500 keeps the cards, while 1400 to 1300 rebuilds them in one column. The test must
    // match the one in rebuild(); if they differed, each resize between the two limits would
    // rebuild the page.
    connect(new WidthFollower(this), &WidthFollower::resized, this, [this] {
        const bool two = Responsive::isWide(this);
        if ((two && Responsive::screenWidth(this) >= 1360) != _twoColumns)
            rebuild();
    });
    // Comes last because rebuild() uses the controller, the button, the skeleton and the scroll
    // area.
    rebuild();
}

// Safe to repeat is not assumed of the cards: they are made from nothing each time, so no widget
// has to be told of a changed figure. During a load the old body is removed and none is put in its
// place until the call that finds loading finished.
void LandlordDashboard::rebuild()
{
    const bool loading = _controller->isLoading();
    _skeleton->setVisible(loading);
    _scroll->setVisible(!loading);
    _refresh->setEnabled(!loading);
    // Read before the old body leaves, since taking it out can change the scroll bar's range and
    // value.
    const int scroll = _scroll->verticalScrollBar()->value();
    // takeWidget() hands the body over to the caller, which has to delete it. The deletion waits
    // for the event loop because a pill inside this body may have started the change that led
    // here, and its handler may still be running.
    if (QWidget* old = _scroll->takeWidget())
        old->deleteLater();
    if (loading)
        return;
    const bool mobile = Responsive::isMobile(this);
    const bool desktop = Responsive::isWide(this);
    // Recorded at each build so that the resize handler in the constructor has something to
    // compare with.
    _twoColumns = desktop && Responsive::screenWidth(this) >= 1360;
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("dashboardBody"));
    auto* col = new QVBoxLayout(body);
    const int pad = mobile ? 16 : 24;
    col->setContentsMargins(pad, pad, pad, pad);
    col->setSpacing(24);
    col->addWidget(heroSection(mobile, !desktop));
    if (_twoColumns) {
        auto* columns = new QHBoxLayout();
        columns->setSpacing(24);
        auto* left = new QVBoxLayout();
        left->setSpacing(24);
        left->addWidget(settlementOverview());
        left->addWidget(topPropertiesCard());
        left->addWidget(maintenanceMetrics());
        // The stretch takes the spare height when the other column is longer, so the cards keep
        // their size and stay at the top.
        left->addStretch(1);
        auto* right = new QVBoxLayout();
        right->setSpacing(24);
        right->addWidget(propertyOverview());
        right->addWidget(recentActivities());
        right->addStretch(1);
        // Shares the width two to one: 1200 pixels left after the gap become 800 and 400, as long
        // as the cards' minimum widths allow it.
        columns->addLayout(left, 2);
        columns->addLayout(right, 1);
        col->addLayout(columns);
    } else {
        // In one column the property overview comes second, right after the settlements, where two
        // columns put it at the top of the right side. A card added to one branch has to be added
        // to the other as well.
        for (QWidget* w : {settlementOverview(), propertyOverview(), topPropertiesCard(), maintenanceMetrics(), recentActivities()})
            col->addWidget(w);
    }
    col->addSpacing(100);
    // Takes the height left over in a tall window, which would otherwise be spread among the
    // cards.
    col->addStretch(1);
    _scroll->setWidget(body);
    // Has to follow setWidget(), as an empty area has nothing to scroll. The bar keeps the value
    // within its range, so a shorter body stops at its end.
    _scroll->verticalScrollBar()->setValue(scroll);
}

// `mobile` picks the sizes and `strip` the arrangement of the four cards. They are separate
// because a window can be too narrow for one row without being a phone. Without a summary the
// sentence and the cards show zeros.
QWidget* LandlordDashboard::heroSection(bool mobile, bool strip)
{
    const std::optional<DashboardSummary> s = _controller->summary();
    const int bannerHeight = mobile ? 180 : 198;
    const int overlap = mobile ? 84 : 90;
    auto* banner = new QWidget();
    banner->setObjectName(QStringLiteral("heroBanner"));
    banner->setAttribute(Qt::WA_StyledBackground);
    // The rule names the banner by its object name; a bare rule would pass the gradient and the
    // rounded corners on to the labels inside it. The name set above must therefore stay the same
    // as the one used here.
    banner->setStyleSheet(QStringLiteral("#heroBanner { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #115E59, stop:1 #14B8A6);"
                                         " border-radius: 20px; }"));
    auto* bannerCol = new QVBoxLayout(banner);
    bannerCol->setContentsMargins(24, 24, 24, 24);
    PlainLabel* heroTitle = PlainLabel::make(QStringLiteral("Landlord Dashboard"), mobile ? 22 : 28, 700, Qt::white, QStringLiteral("heroTitle"));
    bannerCol->addWidget(heroTitle);
    PlainLabel* heroText = PlainLabel::make(QStringLiteral("You have ") + countText(s ? s->occupiedUnits : std::nullopt) +
                                                QStringLiteral(" occupied units out of ") + countText(s ? s->totalUnits : std::nullopt) +
                                                QStringLiteral(" total."),
                                            14, 400, Qt::white, QStringLiteral("heroText"))
                               ->wrapped();
    bannerCol->addWidget(heroText);
    bannerCol->addStretch(1);

    // The amounts go in as bare whole units with "KSh " passed separately, so the counter gets a
    // plain number to work with, unlike moneyText(), whose result already holds the currency.
    QList<QWidget*> cards{
        statCard(QStringLiteral("Total Properties"), countText(s ? s->totalProperties : std::nullopt), QString(),
                 QStringLiteral("Properties managed"), QStringLiteral("building"), Material::blue, QStringLiteral("statTotalProperties")),
        statCard(QStringLiteral("Monthly Collections"), QString::number(s ? s->totalCollectedMonth.value_or(Money()).wholeUnits() : 0),
                 QStringLiteral("KSh "), QStringLiteral("This month"), QStringLiteral("cash"), Material::green,
                 QStringLiteral("statMonthlyCollections")),
        statCard(QStringLiteral("Outstanding Balance"), QString::number(s ? s->outstandingBalance.value_or(Money()).wholeUnits() : 0),
                 QStringLiteral("KSh "), QStringLiteral("Unpaid amounts"), QStringLiteral("wallet"), Material::orange,
                 QStringLiteral("statOutstandingBalance")),
        statCard(QStringLiteral("Pending Maintenance"), countText(s ? s->pendingMaintenance : std::nullopt), QString(),
                 QStringLiteral("Open requests"), QStringLiteral("tool"), Material::amber, QStringLiteral("statPendingMaintenance"))};
    QWidget* row = nullptr;
    if (strip) {
        // Narrow: the four cards two by two (one above the other on a phone), never a sideways strip.
        row = new QWidget();
        row->setObjectName(QStringLiteral("statGrid"));
        auto* grid = new ColumnsLayout(4, row, 16);
        for (QWidget* c : cards) {
            // On a phone a card may shrink as far as its content allows; at other narrow widths it
            // keeps at least 260 pixels.
            c->setMinimumWidth(mobile ? 0 : 260);
            grid->addWidget(c);
        }
    } else {
        row = new QWidget();
        row->setObjectName(QStringLiteral("statRow"));
        auto* line = new QHBoxLayout(row);
        // Insets the row by 16 pixels so that the banner shows on both sides of the cards.
        line->setContentsMargins(16, 0, 16, 0);
        line->setSpacing(16);
        for (QWidget* c : cards)
            line->addWidget(c, 1);
    }
    // The cards sit on the banner's lower edge, below the banner's words: a
    // sentence wrapped on a narrow window makes the banner and the hero taller.
    HeroArea::Options options;
    options.bannerHeight = bannerHeight;
    options.overlap = overlap;
    options.bottomGap = mobile ? 0 : 16;
    options.rowHeight = 150;
    // Gives the height at which the banner's words end for a given width: top margin, title, gap
    // and the sentence as wrapped. A width of 400 leaves 400 - 24 - 24 = 352 for the sentence. The
    // limits keep a tiny width from going below 1 and a negative spacing from shortening the sum.
    // The captured pointers belong to the banner, so the function must not outlive it.
    options.wordsBottom = [bannerCol, heroTitle, heroText](int width) {
        const QMargins m = bannerCol->contentsMargins();
        return m.top() + heroTitle->sizeHint().height() + std::max(0, bannerCol->spacing()) +
               heroText->heightForWidth(std::max(1, width - m.left() - m.right()));
    };
    auto* hero = new HeroArea(banner, row, options);
    hero->setObjectName(QStringLiteral("heroSection"));
    return hero;
}

QWidget* LandlordDashboard::statCard(const QString& label, const QString& value, const QString& prefix, const QString& caption,
                                     const QString& icon, const QColor& accent, const QString& name)
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 16);
    card->setObjectName(name);
    col->setSpacing(6);
    auto* head = new QHBoxLayout();
    auto* tile = UiKit::iconLabel(icon, QStringLiteral("circle"), accent, 22);
    head->addWidget(tile);
    head->addWidget(PlainLabel::make(label, 13, 600, Material::grey700, QStringLiteral("statLabel")), 1);
    col->addLayout(head);
    // The counter runs for two seconds and belongs to this card, so each rebuild makes a new one.
    auto* counter = new AnimatedCounter(value, std::chrono::seconds(2), prefix);
    counter->setObjectName(QStringLiteral("statValue"));
    col->addWidget(counter);
    col->addWidget(PlainLabel::make(caption, 12, 400, Material::grey600, QStringLiteral("statCaption")));
    card->setAccessibleName(label);
    Q_UNUSED(theme);
    return card;
}

// Both figures come from the same summary fields as the hero's collections and balance cards, but
// go through moneyText() instead of a counter. The two pills act independently, each passing its
// own choice to the controller.
QWidget* LandlordDashboard::settlementOverview()
{
    const AppTheme theme = ThemeController::current();
    const std::optional<DashboardSummary> s = _controller->summary();
    QVBoxLayout* col = nullptr;
    QWidget* card = sectionCard(QStringLiteral("settlementOverviewCard"), &col);
    auto* head = new QWidget();
    // Lets the pills move to a second line when the title leaves them too little room, where a
    // plain row would force the card wider.
    auto* flow = new FlowLayout(head, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(PlainLabel::make(QStringLiteral("Settlement Overview"), 16, 700, theme.textPrimary, QStringLiteral("cardTitle")));
    // The pills' callbacks hold this weak pointer instead of the page, so a choice made after the
    // controller is gone is dropped.
    QPointer<LandlordDashboardController> c(_controller);
    // Takes its label from the controller's present choice, so a pill made by a later rebuild
    // shows the same period.
    auto* period = new DashboardPill(
        LandlordDashboardController::labelForOption(_controller->settlementPeriod(), LandlordDashboardController::periodOptions()),
        pairsOf(LandlordDashboardController::periodOptions()), [c](const QString& v) {
            if (c)
                fireAndForget(c->updateSettlementPeriod(v), kLandlordDashboardTag);
        });
    period->setObjectName(QStringLiteral("settlementPeriodPill"));
    auto* status = new DashboardPill(
        LandlordDashboardController::labelForOption(_controller->settlementStatus(), LandlordDashboardController::settlementStatusOptions()),
        pairsOf(LandlordDashboardController::settlementStatusOptions()), [c](const QString& v) {
            if (c)
                fireAndForget(c->updateSettlementStatus(v), kLandlordDashboardTag);
        });
    status->setObjectName(QStringLiteral("settlementStatusPill"));
    flow->addWidget(period);
    flow->addWidget(status);
    col->addWidget(head);
    auto* figures = new QHBoxLayout();
    figures->addWidget(metricBox(QStringLiteral("Monthly Income"), moneyText(s ? s->totalCollectedMonth : std::nullopt), Material::green600,
                              QStringLiteral("monthlyIncome")),
                       1);
    figures->addWidget(metricBox(QStringLiteral("Pending Settlements"), moneyText(s ? s->outstandingBalance : std::nullopt),
                              Material::orange, QStringLiteral("pendingSettlements")),
                       1);
    col->addLayout(figures);
    return card;
}

QWidget* LandlordDashboard::topPropertiesCard()
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    QWidget* card = sectionCard(QStringLiteral("topPropertiesCard"), &col);
    auto* head = new QHBoxLayout();
    head->addWidget(PlainLabel::make(QStringLiteral("Top Properties"), 16, 700, theme.textPrimary, QStringLiteral("cardTitle")), 1);
    QPointer<LandlordDashboardController> c(_controller);
    auto* pill = new DashboardPill(
        LandlordDashboardController::labelForOption(_controller->topPropertiesPeriod(), LandlordDashboardController::periodOptions()),
        pairsOf(LandlordDashboardController::periodOptions()), [c](const QString& v) {
            if (c)
                fireAndForget(c->updateTopPropertiesPeriod(v), kLandlordDashboardTag);
        });
    pill->setObjectName(QStringLiteral("topPropertiesPeriodPill"));
    head->addWidget(pill);
    col->addLayout(head);
    col->addWidget(PlainLabel::make(QStringLiteral("Period: ") +
                                        LandlordDashboardController::labelForOption(_controller->topPropertiesPeriod(),
                                                                                    LandlordDashboardController::periodOptions()),
                                    12, 400, Material::grey600, QStringLiteral("topPropertiesPeriod")));
    // Rows are shown in the controller's order and number; nothing is sorted or cut here.
    const QList<TopProperty> rows = _controller->topProperties();
    // Leaves only after the title and the pill are in place, so another period can still be chosen
    // when this one has no rows.
    if (rows.isEmpty()) {
        col->addWidget(PlainLabel::make(QStringLiteral("N/A"), 14, 400, Material::grey600, QStringLiteral("topPropertiesEmpty")), 0,
                       Qt::AlignHCenter);
        return card;
    }
    for (int i = 0; i < rows.size(); ++i) {
        // Lines go between rows and not above the first: three rows get two dividers.
        if (i > 0) {
            QWidget* line = UiKit::divider();
            line->setObjectName(QStringLiteral("topPropertyDivider"));
            col->addWidget(line);
        }
        auto* row = new QWidget();
        row->setObjectName(QStringLiteral("topPropertyRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        // The name takes the spare width and wraps, so a long one grows downwards and leaves the
        // amount its place at the right.
        line->addWidget(PlainLabel::make(rows[i].propertyName.value_or(QStringLiteral("Unknown Property")), 14, 600, theme.textPrimary,
                                         QStringLiteral("topPropertyName"))
                            ->wrapped(),
                        1);
        auto* amount = new QVBoxLayout();
        amount->setSpacing(2);
        amount->addWidget(PlainLabel::make(QStringLiteral("Amount Collected"), 11, 400, Material::grey600), 0, Qt::AlignRight);
        amount->addWidget(PlainLabel::make(moneyText(rows[i].totalCollected), 14, 700, Material::green600, QStringLiteral("topPropertyAmount")),
                          0, Qt::AlignRight);
        line->addLayout(amount);
        col->addWidget(row);
    }
    return card;
}

QWidget* LandlordDashboard::propertyOverview()
{
    const AppTheme theme = ThemeController::current();
    const std::optional<DashboardSummary> s = _controller->summary();
    QVBoxLayout* col = nullptr;
    QWidget* card = sectionCard(QStringLiteral("propertyOverviewCard"), &col);
    col->addWidget(PlainLabel::make(QStringLiteral("Property Overview"), 16, 700, theme.textPrimary, QStringLiteral("cardTitle")));
    auto* figures = new QHBoxLayout();
    figures->addWidget(metricBox(QStringLiteral("Occupied"), countText(s ? s->occupiedUnits : std::nullopt), Material::green600,
                              QStringLiteral("occupiedUnits")),
                       1);
    // Vacant units have their own field in the summary and are not worked out from the total and
    // the occupied units, so the two figures need not add up to the total.
    figures->addWidget(metricBox(QStringLiteral("Vacant"), countText(s ? s->vacantUnits : std::nullopt), Material::orange,
                              QStringLiteral("vacantUnits")),
                       1);
    col->addLayout(figures);
    auto* bar = new QProgressBar();
    bar->setObjectName(QStringLiteral("occupancyBar"));
    // The bar counts tenths of a percent so that it agrees with the one decimal shown below it: 7
    // of 9 units gives 77.78, times ten and rounded is 778, beside the text "77.8%".
    bar->setRange(0, 1000);
    bar->setValue(int(std::lround(occupancyRate(s) * 10)));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    bar->setAccessibleName(QStringLiteral("Occupancy"));
    col->addWidget(bar);
    col->addWidget(PlainLabel::make(occupancyText(s), 13, 500, Material::grey700, QStringLiteral("occupancyRate")));
    return card;
}

QWidget* LandlordDashboard::maintenanceMetrics()
{
    const AppTheme theme = ThemeController::current();
    const std::optional<DashboardSummary> s = _controller->summary();
    QVBoxLayout* col = nullptr;
    QWidget* card = sectionCard(QStringLiteral("maintenanceMetricsCard"), &col);
    auto* head = new QWidget();
    auto* flow = new FlowLayout(head, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(PlainLabel::make(QStringLiteral("Maintenance Metrics"), 16, 700, theme.textPrimary, QStringLiteral("cardTitle")));
    QPointer<LandlordDashboardController> c(_controller);
    auto* period = new DashboardPill(
        LandlordDashboardController::labelForOption(_controller->maintenancePeriod(), LandlordDashboardController::periodOptions()),
        pairsOf(LandlordDashboardController::periodOptions()), [c](const QString& v) {
            if (c)
                fireAndForget(c->updateMaintenancePeriod(v), kLandlordDashboardTag);
        });
    period->setObjectName(QStringLiteral("maintenancePeriodPill"));
    auto* status = new DashboardPill(
        LandlordDashboardController::labelForOption(_controller->maintenanceStatus(), LandlordDashboardController::maintenanceStatusOptions()),
        pairsOf(LandlordDashboardController::maintenanceStatusOptions()), [c](const QString& v) {
            if (c)
                fireAndForget(c->updateMaintenanceStatus(v), kLandlordDashboardTag);
        });
    status->setObjectName(QStringLiteral("maintenanceStatusPill"));
    flow->addWidget(period);
    flow->addWidget(status);
    col->addWidget(head);
    // The metrics can be missing from a summary that has loaded, so there are two levels to
    // unwrap. Only the breaches and the average come from them; the pending count stands in the
    // summary itself.
    const std::optional<MaintenanceMetrics> m = s ? s->maintenanceMetrics : std::nullopt;
    auto* figures = new QHBoxLayout();
    figures->addWidget(metricBox(QStringLiteral("Pending Requests"), countText(s ? s->pendingMaintenance : std::nullopt), Material::amber,
                              QStringLiteral("pendingRequests")),
                       1);
    figures->addWidget(metricBox(QStringLiteral("SLA Breaches"), countText(m ? m->openSlaBreaches : std::nullopt), Material::red600,
                              QStringLiteral("slaBreaches")),
                       1);
    // The box is left out when there is no average, because "0.0 hours" would read as a real
    // result. The other two figures fall back to 0, which is a sensible count.
    if (m && m->averageCompletionHours)
        figures->addWidget(metricBox(QStringLiteral("Avg. Completion Time"),
                                  QString::number(*m->averageCompletionHours, 'f', 1) + QStringLiteral(" hours"), Material::blue,
                                  QStringLiteral("averageCompletion")),
                           1);
    col->addLayout(figures);
    return card;
}

QWidget* LandlordDashboard::recentActivities()
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    QWidget* card = sectionCard(QStringLiteral("recentActivitiesCard"), &col);
    col->addWidget(PlainLabel::make(QStringLiteral("Recent Activities"), 16, 700, theme.textPrimary, QStringLiteral("cardTitle")));
    const QList<RecentActivity> all = _controller->recentActivities();
    if (all.isEmpty()) {
        col->addWidget(PlainLabel::make(QStringLiteral("No recent activities"), 14, 400, Material::grey600, QStringLiteral("activitiesEmpty")),
                       0, Qt::AlignHCenter);
        return card;
    }
    // Read once before the loop, so that all rows are measured from the same moment. The ages are
    // plain text and stay as they are until the next rebuild.
    const QDateTime now = dashboardNow().value_or(QDateTime::currentDateTimeUtc());
    // Takes the first five in the controller's order without sorting; a list of three gives three
    // rows.
    for (const RecentActivity& a : all.mid(0, 5)) {
        auto* row = new QWidget();
        row->setObjectName(QStringLiteral("activityRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* dot = new QWidget();
        dot->setFixedSize(8, 8);
        // A radius of 4 on a square of 8 pixels makes a round dot.
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(UiKit::css(theme.primary)));
        line->addWidget(dot, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(PlainLabel::make(a.description.value_or(QStringLiteral("Activity")), 13, 500, theme.textPrimary,
                                          QStringLiteral("activityText"))
                             ->wrapped());
        // An activity without a timestamp gets no time line, while one without a description still
        // gets a row reading "Activity".
        if (a.timestamp)
            texts->addWidget(PlainLabel::make(formatTimestamp(*a.timestamp, now), 11, 400, Material::grey600, QStringLiteral("activityTime")));
        line->addLayout(texts, 1);
        col->addWidget(row);
    }
    return card;
}
