/*
 * Shows a tenant's dashboard: a refresh button above a stack that holds either a loading skeleton
 * or a scroll area with summary cards and four list cards. The figures live in the shared
 * TenantDashboardController, and the build functions read them from there each time. No card is
 * updated in place: new data, a new theme or language, another width class or another clock make
 * rebuild() replace the whole content. sync() is separate and only chooses which side of the stack
 * is seen. rebuild() stores the width class in _built, and the build functions lay themselves out
 * by it.
 */
#include "tenant_portal/screens/tenant_dashboard.h"

#include "billing/controllers/billing_controller.h"

#include "ui/widgets/dashboard_loading_skeleton.h"
#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "foundation/router/router_delegate.h"
#include "tenant_portal/models/tenant_portal_text.h"
#include "tenant_portal/tenant_portal_timings.h"
#include "ui/responsive.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/animated_counter.h"
#include "ui/widgets/columns_layout.h"
#include "ui/widgets/card.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/icon_spin.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/scroll_content.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

using TenantBillingText::textOf;

// A summary card; on tablets the grid keeps it 1.8 times as wide as high.
class TenantSummaryCard : public Card {
public:
    TenantSummaryCard() { UiKit::keepShape(this); }
    // The size rule changes with the aspect, so the layout must be told to ask for it again.
    void setAspect(double aspect)
    {
        _aspect = aspect;
        updateGeometry();
    }
    // An aspect of 0 turns the rule off. Layouts ask for heightForWidth() only when this is true,
    // which keeps its division away from 0.
    bool hasHeightForWidth() const override { return _aspect > 0; }
    // The shape gives way to the contents: at 1.8 a card 360 wide is 200 high, but if its contents
    // need 230 it becomes 230 high.
    int heightForWidth(int width) const override
    {
        return std::max(minimumSizeHint().height(), int(std::lround(width / _aspect)));
    }

private:
    // Width divided by height; 0 means the height does not depend on the width.
    double _aspect = 0;
};

// Grey leaves the switch and shares the last return, which also catches any value outside the four
// tones.
QColor tenantStatusColour(TenantDashboardText::StatusTone tone)
{
    switch (tone) {
    case TenantDashboardText::StatusTone::Orange: return Material::orange;
    case TenantDashboardText::StatusTone::Blue: return Material::blue;
    case TenantDashboardText::StatusTone::Green: return Material::green;
    case TenantDashboardText::StatusTone::Grey: break;
    }
    return Material::grey600;
}

// One colour gives both parts of the badge: full strength for the text, 12% opacity for the
// background behind it.
PlainLabel* tenantBadge(const QString& text, const QColor& colour, const QString& objectName)
{
    auto* badge = PlainLabel::make(text, 11, 600, colour, objectName);
    badge->setAttribute(Qt::WA_StyledBackground);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 2px 8px;")
                             .arg(UiKit::css(Material::withOpacity(colour, 0.12))));
    return badge;
}

// A list card: the bold heading (with its tools), then the rows or the grey empty text.
Card* tenantListCard(const QString& objectName, const QString& heading, QVBoxLayout** body, QHBoxLayout** head = nullptr)
{
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 20);
    card->setObjectName(objectName);
    col->setSpacing(12);
    auto* row = new QHBoxLayout();
    // The stretch gives the heading the spare width, so tools added to the row later stand at the
    // right edge.
    row->addWidget(PlainLabel::make(heading, 16, 700, ThemeController::current().textPrimary, objectName + QStringLiteral("Heading")), 1);
    col->addLayout(row);
    // Only the leases card asks for the heading row, to put its files button there; the others
    // leave head null.
    if (head)
        *head = row;
    *body = col;
    return card;
}

void tenantEmptyLine(QVBoxLayout* col, const QString& text)
{
    auto* line = PlainLabel::make(text, 13, 400, Material::grey500, QStringLiteral("emptyText"));
    line->setAlignment(Qt::AlignCenter);
    col->addSpacing(12);
    col->addWidget(line);
    col->addSpacing(12);
}

// Turns an optional array into rows, in the order received. A missing list and an empty one both
// give no rows, so callers need only one test for their empty text. A negative most means no
// limit; with 5, a list of eight gives its first five.
QList<QJsonObject> tenantRowsOf(const std::optional<QJsonArray>& list, int most = -1)
{
    QList<QJsonObject> out;
    if (!list)
        return out;
    for (const QJsonValue& v : *list) {
        if (most >= 0 && out.size() >= most)
            break;
        // An entry that is not an object becomes an empty one. It still counts as a row and is
        // drawn with the fallback texts.
        out.append(v.toObject());
    }
    return out;
}

// A row of two sides: the texts at the left, the figures at the right.
QWidget* tenantTwoSided(const QString& objectName, QLayout* left, QLayout* right)
{
    auto* row = new QWidget();
    row->setObjectName(objectName);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    // The texts take the spare width, so the figures keep to the right edge with the width they
    // need.
    h->addLayout(left, 1);
    h->addLayout(right);
    return row;
}

} // namespace

// The order matters: the controller is taken first, then the widgets are made, then the signals
// are connected, and only then does rebuild() fill the page. The clock starts as the system's time
// and can be replaced through setClock().
TenantDashboard::TenantDashboard(QWidget* parent) : QWidget(parent), _now([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("TenantDashboard"));
    Registry& r = Registry::instance();
    // The registered controller (the binding's factory makes it and starts its load); never a second one.
    if (!r.isRegistered<TenantDashboardController>())
        r.put(new TenantDashboardController());
    // Comes before hold(), so that a binding registered as a factory has made its controller by
    // then.
    r.find<TenantDashboardController>();
    _controller = r.hold<TenantDashboardController>();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Refresh stands above the body, so its turning icon stays in sight while the placeholder fills the body.
    auto* tools = new QHBoxLayout();
    tools->setContentsMargins(16, 8, 16, 0);
    tools->addStretch(1);
    _refresh = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"),
                                 ThemeController::current().iconColor);
    _refresh->setObjectName(QStringLiteral("refreshButton"));
    auto* spin = new IconSpin(_refresh);
    // A click during a load is dropped, so a second refresh does not start on top of it. The
    // refresh task is passed through during(), which ties the icon's turning to it.
    connect(_refresh, &QToolButton::clicked, this, [this, spin] {
        if (TenantDashboardController* c = _controller.get(); c && !c->isLoading())
            fireAndForget(spin->during(c->refreshDashboard()), QStringLiteral("TenantDashboard"));
    });
    tools->addWidget(_refresh);
    outer->addLayout(tools);
    _stack = new QStackedLayout();
    outer->addLayout(_stack, 1);
    _skeleton = new DashboardLoadingSkeleton(DashboardSkeletonVariant::tenant);
    // The empty widget only fills the place until rebuild() puts the first real content in.
    _scroll = UiKit::transparentScroll(new QWidget());
    _scroll->setObjectName(QStringLiteral("dashboardScroll"));
    _stack->addWidget(_skeleton);
    _stack->addWidget(_scroll);

    // Works only while the focus is within the dashboard. It clicks the button instead of
    // refreshing directly, so the check for a running load and the turning icon apply to the key
    // as well.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, _refresh, &QToolButton::click);
    PageFocus::setFirst(this, _refresh);

    // Without a controller the page still builds, with zeros in the summary and the empty texts in
    // the lists.
    if (TenantDashboardController* c = _controller.get()) {
        // Loading and data are signalled apart: the first flips the stack, the second builds new
        // cards. Neither handler does the other's work.
        connect(c, &TenantDashboardController::isLoadingChanged, this, &TenantDashboard::sync);
        connect(c, &TenantDashboardController::dashboardChanged, this, &TenantDashboard::rebuild);
        // The next tenant after a sign-out gets figures of their own; a write since they loaded reloads them.
        QPointer<TenantDashboardController> figures(c);
        // The callback holds a QPointer, so a call that comes after the controller is gone does
        // nothing.
        BackEndWrites::follow(this, [figures] {
            if (figures)
                figures->loadIfStale();
        });
    }
    // Colours are written into the widgets when they are made, so a new theme needs new widgets.
    onThemeOrLanguageChange(this, [this] { rebuild(); });
    // Run before followWidth(), whose callback compares against the _built set here.
    rebuild();
    sync();
    // The layouts stretch by themselves within a width class. Only crossing from one class to
    // another needs other columns and margins, so dragging the window edge does not rebuild the
    // cards at every step.
    followWidth(this, [this] {
        if (widthNow() != _built)
            rebuild();
    });
}

// Rebuilds at once, because the times in the maintenance card were written with the old clock. The
// function must not be empty: buildMaintenanceCard() calls it as soon as there are requests.
void TenantDashboard::setClock(std::function<QDateTime()> now)
{
    _now = std::move(now);
    rebuild();
}

// Mobile is tested first, then tablet; whatever is neither counts as wide.
TenantDashboard::Width TenantDashboard::widthNow() const
{
    if (Responsive::isMobile(this))
        return Width::Mobile;
    return Responsive::isTablet(this) ? Width::Tablet : Width::Wide;
}

// Shows the skeleton only while a controller is loading; without a controller the content is
// shown. The cast gives both branches the common type QWidget*, which the conditional operator
// needs.
void TenantDashboard::sync()
{
    const TenantDashboardController* c = _controller.get();
    _stack->setCurrentWidget(c && c->isLoading() ? static_cast<QWidget*>(_skeleton) : _scroll);
}

// _built must be set before buildContent(), which reads it for margins, columns and card shapes.
// It also records what was built, so the next width change can be compared with it.
void TenantDashboard::rebuild()
{
    _built = widthNow();
    ScrollContent::replace(_scroll, buildContent());
}

QWidget* TenantDashboard::buildContent()
{
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("dashboardContent"));
    auto* col = new QVBoxLayout(content);
    const int margin = _built == Width::Mobile ? 16 : 24;
    // The bottom margin is 0 because the fixed space added at the end of the column takes its
    // place.
    col->setContentsMargins(margin, margin, margin, 0);
    col->setSpacing(0);
    col->addWidget(buildSummary());
    col->addSpacing(24);
    // All four cards are made before the layout is chosen and have no parent yet. Each branch
    // below must place every one of them, or that card would be neither shown nor deleted with the
    // content.
    QWidget* leases = buildLeasesCard();
    QWidget* bills = buildBillsCard();
    QWidget* payments = buildPaymentsCard();
    QWidget* maintenance = buildMaintenanceCard();
    // Two columns shared 2 to 1: with 1224 pixels, 24 go to the gap, leaving 800 for the left and
    // 400 for the right if the contents allow it. The stretch at the end of each column keeps the
    // cards of the shorter one at the top.
    if (_built == Width::Wide) {
        auto* row = new QHBoxLayout();
        row->setSpacing(24);
        auto* left = new QVBoxLayout();
        left->setSpacing(24);
        left->addWidget(leases);
        left->addWidget(payments);
        left->addStretch(1);
        auto* right = new QVBoxLayout();
        right->setSpacing(24);
        right->addWidget(bills);
        right->addWidget(maintenance);
        right->addStretch(1);
        row->addLayout(left, 2);
        row->addLayout(right, 1);
        col->addLayout(row);
    } else {
        // In a single column the order is leases, bills, payments, maintenance, so bills come
        // before payments, which the wide layout puts below the leases.
        for (QWidget* w : {leases, bills, payments, maintenance}) {
            col->addWidget(w);
            col->addSpacing(24);
        }
    }
    col->addSpacing(100);
    // Takes up the height left over in a tall window, so the cards are not pulled apart.
    col->addStretch(1);
    return content;
}

// Makes the four figure cards from one table of specs, so they differ only in their data. A
// missing controller, dashboard, summary or single figure all end as 0, and the cards are there
// even before anything has loaded.
QWidget* TenantDashboard::buildSummary()
{
    const TenantDashboardController* c = _controller.get();
    const std::optional<DashboardSummary> s = c && c->dashboard() ? c->dashboard()->summary : std::nullopt;
    // Only the whole units of the balance are put on the card, without a fraction.
    const Money balance = s ? s->currentBalance.value_or(Money()) : Money();
    const auto count = [](std::optional<qint64> v) { return QString::number(v.value_or(0)); };
    // The name is the stem of the card's object names: "upcomingBills" gives "upcomingBillsCard",
    // "upcomingBillsTitle", "upcomingBillsCounter" and "upcomingBillsCaption". Style sheets or
    // lookups by object name depend on it.
    struct Spec {
        QString title, value, prefix, caption, name, icon;
        QColor colour;
    };
    const QList<Spec> specs{
        {QStringLiteral("Current Balance"), QString::number(balance.wholeUnits()), QStringLiteral("KSh "),
         QStringLiteral("Account balance"), QStringLiteral("currentBalance"), QStringLiteral("wallet"), Material::blue},
        {QStringLiteral("Upcoming Bills"), count(s ? s->upcomingBillsCount : std::nullopt), QString(),
         QStringLiteral("Due within 30 days"), QStringLiteral("upcomingBills"), QStringLiteral("receipt"), Material::orange},
        {QStringLiteral("Active Leases"), count(s ? s->activeLeasesCount : std::nullopt), QString(),
         QStringLiteral("Allocated units"), QStringLiteral("activeLeases"), QStringLiteral("file-text"), Material::green},
        {QStringLiteral("Pending Maintenance"), count(s ? s->openMaintenanceRequests : std::nullopt), QString(),
         QStringLiteral("Open requests"), QStringLiteral("openMaintenance"), QStringLiteral("tool"), Material::purple},
    };
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("summaryCards"));
    // The most columns of the width class; fewer where the cards' contents do not fit.
    auto* grid = new ColumnsLayout(_built == Width::Mobile ? 1 : _built == Width::Tablet ? 2 : 4, box, 16);
    const AppTheme theme = ThemeController::current();
    for (int i = 0; i < specs.size(); ++i) {
        const Spec& spec = specs.at(i);
        auto* card = new TenantSummaryCard();
        card->setObjectName(spec.name + QStringLiteral("Card"));
        // The theme controller is only looked for, not required; without one the card takes the
        // light decoration.
        if (auto* themes = Registry::instance().tryFind<ThemeController>())
            card->applyDecoration(themes->getContainerDecoration());
        else
            card->applyDecoration(ThemeController::lightContainerDecoration());
        auto* cardCol = new QVBoxLayout(card);
        cardCol->setContentsMargins(20, 18, 20, 18);
        cardCol->setSpacing(6);
        auto* top = new QHBoxLayout();
        top->addWidget(PlainLabel::make(spec.title, 14, 500, Material::grey600, spec.name + QStringLiteral("Title")), 1);
        top->addWidget(UiKit::iconLabel(spec.icon, QStringLiteral("info-circle"), spec.colour, 22));
        cardCol->addLayout(top);
        auto* counter = new AnimatedCounter(spec.value, TenantPortalTimings::current().summaryCount, spec.prefix);
        counter->setObjectName(spec.name + QStringLiteral("Counter"));
        counter->setTextStyle(AppFonts::font(24, 700), theme.textPrimary);
        // A bare number tells a screen reader nothing, so the counter is named after its card.
        counter->setAccessibleName(spec.title);
        cardCol->addWidget(counter);
        cardCol->addWidget(PlainLabel::make(spec.caption, 12, 400, Material::grey500, spec.name + QStringLiteral("Caption")));
        // Keeps the texts at the top when the card is made higher than they need, as the tablet
        // shape can do.
        cardCol->addStretch(1);
        // Other widths leave the aspect at 0, so there the contents and the grid decide the
        // height.
        if (_built == Width::Tablet)
            card->setAspect(1.8);
        grid->addWidget(card);
    }
    return box;
}

// Shows every active lease the controller has, without a limit. The heading row is asked for as
// well, to hold the button that leads to the property files.
QWidget* TenantDashboard::buildLeasesCard()
{
    const TenantDashboardController* c = _controller.get();
    const QList<QJsonObject> leases = tenantRowsOf(c ? c->activeLeases() : std::nullopt);
    QVBoxLayout* col = nullptr;
    QHBoxLayout* head = nullptr;
    Card* card = tenantListCard(QStringLiteral("activeLeasesList"), QStringLiteral("Allocated Units (Active Leases)"), &col, &head);
    const AppTheme theme = ThemeController::current();
    auto* files = UiKit::iconButton(QStringLiteral("folder"), QStringLiteral("file-text"), QStringLiteral("View property files"),
                                    theme.primary);
    files->setObjectName(QStringLiteral("viewPropertyFilesButton"));
    // Without a lease the button stays visible but cannot be pressed. The state is set once here
    // and is renewed when the card is rebuilt.
    files->setEnabled(!leases.isEmpty());
    // The router is looked up at the click, so a missing one just leaves the button without
    // effect.
    connect(files, &QToolButton::clicked, this, [] {
        if (auto* router = RouterDelegate::root())
            router->toNamed(QStringLiteral("/tenant/property-files"));
    });
    head->addWidget(files);
    if (leases.isEmpty()) {
        tenantEmptyLine(col, QStringLiteral("No active leases found"));
        return card;
    }
    // Numbers the items so that each has an object name of its own for the style sheet below.
    int n = 0;
    for (const QJsonObject& lease : leases) {
        auto* item = new QWidget();
        item->setObjectName(QStringLiteral("leaseItem%1").arg(n++));
        item->setAttribute(Qt::WA_StyledBackground);
        // The selector names this one widget, as in "#leaseItem0". Without it the border and
        // background would also apply to the labels inside the item.
        item->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                                .arg(item->objectName(), UiKit::css(Material::withOpacity(theme.primary, 0.04)),
                                     UiKit::css(theme.divider)));
        auto* itemCol = new QVBoxLayout(item);
        itemCol->setContentsMargins(16, 14, 16, 14);
        itemCol->setSpacing(8);
        itemCol->addWidget(PlainLabel::make(TenantBillingText::textOr(lease, QStringLiteral("property_name"),
                                                                      QStringLiteral("Unknown Property")),
                                            15, 700, theme.textPrimary, QStringLiteral("leaseProperty")));
        auto* unitRow = new QHBoxLayout();
        unitRow->addWidget(PlainLabel::make(QStringLiteral("Unit ") + TenantBillingText::textOr(lease, QStringLiteral("unit_label"),
                                                                                             QStringLiteral("Unknown")),
                                            13, 400, Material::grey600, QStringLiteral("leaseUnit")));
        // The badge is green whatever the word says, since these rows come from activeLeases(); a
        // lease without a status reads as active.
        unitRow->addWidget(tenantBadge(valueInWords(TenantBillingText::textOr(lease, QStringLiteral("lease_status"), QStringLiteral("active"))),
                                       Material::green, QStringLiteral("leaseStatus")));
        unitRow->addStretch(1);
        itemCol->addLayout(unitRow);
        auto* foot = new QHBoxLayout();
        auto* codeCol = new QVBoxLayout();
        codeCol->addWidget(PlainLabel::make(QStringLiteral("Lease Code"), 11, 400, Material::grey500));
        codeCol->addWidget(PlainLabel::make(TenantBillingText::textOr(lease, QStringLiteral("lease_code"), QStringLiteral("N/A")),
                                            13, 600, theme.textPrimary, QStringLiteral("leaseCode")));
        auto* rentCol = new QVBoxLayout();
        auto* rentLabel = PlainLabel::make(QStringLiteral("Rent / Month"), 11, 400, Material::grey500);
        rentLabel->setAlignment(Qt::AlignRight);
        rentCol->addWidget(rentLabel);
        auto* rent = PlainLabel::make(TenantDashboardText::money(lease.value(QStringLiteral("rent_amount"))), 14, 700,
                                      theme.primary, QStringLiteral("leaseRent"));
        rent->setAlignment(Qt::AlignRight);
        rentCol->addWidget(rent);
        // The code side takes the spare width, which sets the rent against the right edge.
        foot->addLayout(codeCol, 1);
        foot->addLayout(rentCol);
        itemCol->addLayout(foot);
        col->addWidget(item);
    }
    return card;
}

// Shows at most the first five bills, in the order the controller has them; nothing is sorted
// here.
QWidget* TenantDashboard::buildBillsCard()
{
    const TenantDashboardController* c = _controller.get();
    const QList<QJsonObject> bills = tenantRowsOf(c ? c->upcomingBills() : std::nullopt, 5);
    QVBoxLayout* col = nullptr;
    Card* card = tenantListCard(QStringLiteral("upcomingBillsList"), QStringLiteral("Upcoming Bills"), &col);
    if (bills.isEmpty()) {
        tenantEmptyLine(col, QStringLiteral("No upcoming bills"));
        return card;
    }
    const AppTheme theme = ThemeController::current();
    for (const QJsonObject& bill : bills) {
        auto* left = new QVBoxLayout();
        left->setSpacing(2);
        // The bill type's label ("service_charge": "Service Charge"), a type without one as sent.
        const QString type = BillingController::labelOf(BillingController::billTypeOptions(),
                                                        TenantBillingText::textOr(bill, QStringLiteral("bill_type"), QStringLiteral("Bill")));
        left->addWidget(PlainLabel::make(type, 14, 500, theme.textPrimary, QStringLiteral("billType")));
        // A bill without a due date loses the line altogether instead of showing a placeholder.
        if (const auto due = textOf(bill.value(QStringLiteral("due_date"))))
            left->addWidget(PlainLabel::make(QStringLiteral("Due: ") + TenantDashboardText::formatDate(*due), 12, 400,
                                             Material::grey600, QStringLiteral("billDue")));
        auto* right = new QVBoxLayout();
        // What is still to pay: a partly paid bill is not owed in full.
        const QJsonValue owed = bill.value(QStringLiteral("outstanding_balance"));
        // Only a missing or null balance falls back to the bill's amount. With an amount of 12000
        // and 4500 outstanding the row shows 4500; with null it shows 12000; an outstanding 0
        // stays 0.
        const QJsonValue shown = owed.isUndefined() || owed.isNull() ? bill.value(QStringLiteral("amount")) : owed;
        auto* amount = PlainLabel::make(TenantDashboardText::money(shown), 14, 700, theme.textPrimary,
                                        QStringLiteral("billAmount"));
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        right->addWidget(amount);
        col->addWidget(tenantTwoSided(QStringLiteral("billRow"), left, right));
    }
    return card;
}

// Shows all the payments the controller gives; unlike bills and maintenance there is no limit
// here.
QWidget* TenantDashboard::buildPaymentsCard()
{
    const TenantDashboardController* c = _controller.get();
    const QList<QJsonObject> payments = tenantRowsOf(c ? c->recentPayments() : std::nullopt);
    QVBoxLayout* col = nullptr;
    Card* card = tenantListCard(QStringLiteral("recentPaymentsList"), QStringLiteral("Recent Payments"), &col);
    if (payments.isEmpty()) {
        tenantEmptyLine(col, QStringLiteral("No recent payments"));
        return card;
    }
    const AppTheme theme = ThemeController::current();
    for (const QJsonObject& payment : payments) {
        auto* left = new QVBoxLayout();
        left->setSpacing(2);
        left->addWidget(PlainLabel::make(
            valueInWords(TenantBillingText::textOr(payment, QStringLiteral("payment_method"), QStringLiteral("payment"))), 14, 500,
            theme.textPrimary, QStringLiteral("paymentMethod")));
        // The date and the reference below are optional lines: each is added only when its field
        // has text, so a row can be one or two lines high on either side.
        if (const auto paid = textOf(payment.value(QStringLiteral("paid_on"))))
            left->addWidget(PlainLabel::make(TenantDashboardText::formatDate(*paid), 12, 400, Material::grey600,
                                             QStringLiteral("paymentDate")));
        auto* right = new QVBoxLayout();
        right->setSpacing(2);
        auto* amount = PlainLabel::make(TenantDashboardText::money(payment.value(QStringLiteral("amount"))), 14, 700,
                                        theme.textPrimary, QStringLiteral("paymentAmount"));
        amount->setAlignment(Qt::AlignRight);
        right->addWidget(amount);
        if (const auto ref = textOf(payment.value(QStringLiteral("reference_number")))) {
            auto* r = PlainLabel::make(*ref, 12, 400, Material::grey600, QStringLiteral("paymentReference"));
            r->setAlignment(Qt::AlignRight);
            right->addWidget(r);
        }
        col->addWidget(tenantTwoSided(QStringLiteral("paymentRow"), left, right));
    }
    return card;
}

// Shows at most the first three requests, in the order received.
QWidget* TenantDashboard::buildMaintenanceCard()
{
    const TenantDashboardController* c = _controller.get();
    const QList<QJsonObject> requests = tenantRowsOf(c ? c->openMaintenance() : std::nullopt, 3);
    QVBoxLayout* col = nullptr;
    Card* card = tenantListCard(QStringLiteral("openMaintenanceList"), QStringLiteral("Open Maintenance"), &col);
    if (requests.isEmpty()) {
        tenantEmptyLine(col, QStringLiteral("No open maintenance requests"));
        return card;
    }
    const AppTheme theme = ThemeController::current();
    // Read once before the loop, so all rows are measured against the same moment.
    const QDateTime now = _now();
    for (const QJsonObject& request : requests) {
        auto* left = new QVBoxLayout();
        left->setSpacing(2);
        // One line, cut with an ellipsis when too long.
        auto* title = new ElidedLabel(
            TenantBillingText::textOr(request, QStringLiteral("title"), QStringLiteral("Maintenance Request")), 1);
        title->setObjectName(QStringLiteral("requestTitle"));
        title->styled(14, 500, theme.textPrimary);
        // Together with the Ignored policy this stops a long title from widening the card: the
        // label takes the width it is given and cuts its text to fit.
        title->setMinimumWidth(0);
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        left->addWidget(title);
        if (const auto at = textOf(request.value(QStringLiteral("requested_at"))))
            left->addWidget(PlainLabel::make(TenantDashboardText::formatTimestamp(*at, now), 12, 400, Material::grey600,
                                             QStringLiteral("requestTime")));
        // Stays optional instead of getting a fallback here. The badge's text and its tone are
        // both worked out from this same value, so statusBadge() and statusTone() each have to
        // cope with a missing status.
        const std::optional<QString> status = textOf(request.value(QStringLiteral("status")));
        auto* right = new QVBoxLayout();
        // The alignment keeps the badge at its own size; without it the coloured background would
        // stretch over the whole cell.
        right->addWidget(tenantBadge(TenantDashboardText::statusBadge(status),
                                     tenantStatusColour(TenantDashboardText::statusTone(status)), QStringLiteral("requestStatus")),
                         0, Qt::AlignRight | Qt::AlignVCenter);
        col->addWidget(tenantTwoSided(QStringLiteral("requestRow"), left, right));
    }
    return card;
}
