/*
 * Frames the billing sections: a stack of four pages that lives as long as the screen, with chrome
 * around it that is thrown away and rebuilt. The controller's selected tab drives both; a click in
 * the section switch sets it and then moves the router, and selectedTabChanged brings the page,
 * the chrome and the mark into line. Crossing the wide limit also rebuilds the chrome. Tab numbers
 * are page indexes in the stack, while the switch shows its items in another order, so the two
 * must not be mixed.
 */
#include "billing/screens/billing_screen.h"

#include "billing/controllers/billing_controller.h"
#include "billing/screens/add_bill_screen.h"
#include "billing/screens/billing_automation_tab.h"
#include "billing/screens/billing_overview_tab.h"
#include "billing/screens/bills_filter_sheet.h"
#include "billing/screens/bills_list_tab.h"
#include "billing/screens/payments_list_tab.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "ui/widgets/current_page_stack.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_range_picker.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/filter_target.h"
#include "ui/responsive.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/corner_pin.h"
#include "ui/widgets/desktop_input.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
const QString kScreenTag = QStringLiteral("billing");

QColor billingPrimary() { return ThemeController::current().primary; }

// Hands back the button and, through `dot`, its marker. The dot is placed by hand: at (30, 4) with
// size 10 it sits in the upper right of the 44 square. Icon, frame and the dot's visibility are
// left to billingMarkFilter(), so call that once after making the button.
QToolButton* billingFilterButton(const QString& name, QWidget** dot, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(QStringLiteral("Filters"));
    b->setFixedSize(44, 44);
    auto* d = new QWidget(b);
    d->setObjectName(name + QStringLiteral("Dot"));
    d->setFixedSize(10, 10);
    d->move(30, 4);
    d->setStyleSheet(QStringLiteral("background: #FB8C00; border-radius: 5px;"));
    *dot = d;
    return b;
}

// Shows an active filter in three ways at once: filled background, white icon and visible dot. The
// theme's colour is read on each call.
void billingMarkFilter(QToolButton* b, QWidget* dot, bool active)
{
    const QColor primary = billingPrimary();
    b->setIcon(UiKit::icon(QStringLiteral("filter"), QStringLiteral("filter"), active ? Qt::white : primary, 20));
    b->setStyleSheet(active ? QStringLiteral("QToolButton { background: %1; border-radius: 10px; }").arg(UiKit::css(primary))
                            : QStringLiteral("QToolButton { border: 1px solid #BDBDBD; border-radius: 10px; }"));
    dot->setVisible(active);
}
}

// ---- tabs ----

const QList<int>& BillingTabs::itemTabs()
{
    // Position is the item, value is the tab: item 2 is tab 3 (automation) and item 3 is tab 2
    // (payments).
    static const QList<int> tabs{0, 1, 3, 2};
    return tabs;
}

// Any number without a case, 0 included, leads to the overview.
QString BillingTabs::routeForTab(int tab)
{
    switch (tab) {
    case 1:
        return QStringLiteral("/agent/billing/bills");
    case 2:
        return QStringLiteral("/agent/billing/payments");
    case 3:
        return QStringLiteral("/agent/billing/automation");
    default:
        return QStringLiteral("/agent/billing/overview");
    }
}

BillingTabs::BillingTabs(BillingController* c, bool wide, QWidget* parent) : QWidget(parent), _c(c), _wide(wide)
{
    setObjectName(wide ? QStringLiteral("billingChips") : QStringLiteral("billingBottomBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(wide ? 0 : 8, 0, wide ? 0 : 8, 0);
    if (!wide)
        setFixedHeight(68);
    // "Payments" comes last: no other control reaches that section.
    const QStringList labels = wide ? QStringList{"Overview", "Bills", "Automation", "Payments"}
                                    : QStringList{"Overview", "Bills", "Auto", "Payments"};
    // Labels and icons follow the item order of itemTabs(), not the tab numbers. A new item needs
    // an entry in all of them, as the loop reads them by the same index.
    const QStringList icons{"dashboard", "receipt", "calendar", "cash"};
    for (int i = 0; i < int(itemTabs().size()); ++i) {
        auto* item = new QToolButton(this);
        item->setObjectName(QStringLiteral("billingTab%1").arg(itemTabs().at(i)));
        item->setText(labels.at(i));
        item->setToolButtonStyle(wide ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon);
        item->setCheckable(true);
        DesktopInput::markTab(item);
        item->setAutoRaise(true);
        if (!wide)
            item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        row->addWidget(item);
        _items.append(item);
        auto* fill = new QVariantAnimation(item);
        // With no duration the narrow bar jumps straight to its end colour; the chips fade.
        fill->setDuration(wide ? 240 : 0);
        connect(fill, &QVariantAnimation::valueChanged, item, [item, wide](const QVariant& v) {
            // The colour is written with its alpha (HexArgb). Plain "#RRGGBB" would turn the
            // transparent fill of an unmarked item into solid black and lose the narrow bar's
            // tint.
            const QColor c = v.value<QColor>();
            item->setStyleSheet(wide ? QStringLiteral("QToolButton { background: %1; border-radius: 18px; padding: 6px 14px; }")
                                           .arg(c.name(QColor::HexArgb))
                                     : QStringLiteral("QToolButton { background: %1; border-radius: 14px; }")
                                           .arg(c.name(QColor::HexArgb)));
        });
        _fills.append(fill);
        const int tab = itemTabs().at(i);
        connect(item, &QToolButton::clicked, this, [this, tab] {
            // The tab is selected first, so the page can change without waiting for the route.
            // That may make the screen replace this very switch during the click, so what follows
            // uses just the captured number and a static method. Without a root router the section
            // still changes.
            _c->selectTabOnly(tab);
            if (RouterDelegate* router = RouterDelegate::root())
                router->toNamed(routeForTab(tab));
        });
        // Kept on the item because sync() draws the icon again in the colour of its state.
        item->setProperty("iconName", icons.at(i));
    }
    connect(c, &BillingController::selectedTabChanged, this, &BillingTabs::sync);
    sync();
}

// Turns the tab number into an item position; a tab not in the list gives -1, which marks nothing.
int BillingTabs::markedItem() const { return int(itemTabs().indexOf(_c->selectedTab())); }

void BillingTabs::sync()
{
    const int marked = markedItem();
    const QColor primary = billingPrimary();
    for (int i = 0; i < _items.size(); ++i) {
        QToolButton* item = _items.at(i);
        const bool on = i == marked;
        item->setChecked(on);
        // White on a filled chip, the theme's colour on the narrow bar's pale tint, grey when
        // unmarked.
        const QColor fg = on && _wide ? QColor(Qt::white) : (on ? primary : QColor(0x61, 0x61, 0x61));
        item->setIcon(UiKit::icon(item->property("iconName").toString(), QStringLiteral("receipt"), fg, 20));
        QColor target = on ? primary : QColor(0, 0, 0, 0);
        if (on && !_wide)
            target.setAlphaF(0.16);
        QVariantAnimation* fill = _fills.at(i);
        fill->stop();
        // A fade cut short goes on from the colour it had reached, so quick clicks don't make it
        // jump. Before the first run there is no current value, and the fade starts from
        // transparent.
        const QVariant from = fill->currentValue().isValid() ? fill->currentValue() : QVariant(QColor(0, 0, 0, 0));
        fill->setStartValue(from);
        fill->setEndValue(target);
        fill->start();
    }
}

// ---- page ----

int BillingScreen::_indexForLocation(const RouteMatch& route)
{
    // The section comes from the matched route; a number outside 0 to 3 falls back to the
    // overview.
    const int tab = route.section();
    return tab >= 0 && tab <= 3 ? tab : 0;
}

BillingScreen::BillingScreen(int tab, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BillingScreen"));
    Registry& registry = Registry::instance();
    // The controller is shared through the registry and made on first need. Later screens find the
    // registered one with the tab and queries it holds, and find() relies on the put() before it.
    if (!registry.isRegistered<BillingController>())
        registry.put(new BillingController());
    _c = &registry.find<BillingController>();

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QWidget(this);
    frame->setMaximumWidth(1320);
    outer->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 0);
    // These two holders stay for the screen's life. rebuildChrome() swaps what is inside them, so
    // the pages between them keep their lists and scroll positions.
    _upper = new QWidget(frame);
    (new QVBoxLayout(_upper))->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_upper);
    _content = new CurrentPageStack(frame);
    _content->setObjectName(QStringLiteral("billingContent"));
    column->addWidget(_content, 1);
    _lower = new QWidget(frame);
    (new QVBoxLayout(_lower))->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_lower);

    _overview = new BillingOverviewTab(_c, _content);
    _bills = new BillsListTab(_c, _content);
    // The order of adding is the tab number that syncContent() uses: 0 overview, 1 bills, 2
    // payments, 3 automation.
    _content->addWidget(_overview);
    _content->addWidget(_bills);
    _content->addWidget(new PaymentsListTab(_c, _content));
    _content->addWidget(new BillingAutomationTab(_c, _content));
    connect(_bills, &BillsListTab::addBillRequested, this, &BillingScreen::openAddBill);

    // A child of the screen outside any layout, so it floats over the page and has to be placed by
    // hand.
    _addBill = new QPushButton(QStringLiteral("Add Bill"), this);
    _addBill->setObjectName(QStringLiteral("billingAddBillFab"));
    _addBill->setIcon(UiKit::icon(QStringLiteral("plus"), QStringLiteral("plus"), Qt::white, 18));
    _addBill->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 16px; padding: 12px 18px; }")
                                .arg(UiKit::css(billingPrimary())));
    connect(_addBill, &QPushButton::clicked, this, &BillingScreen::openAddBill);

    // The narrow filter row and "Add Bill" depend on the tab, so a change of tab needs new chrome
    // as well as another page.
    connect(_c, &BillingController::selectedTabChanged, this, [this] {
        syncContent();
        rebuildChrome();
    });
    // The location's section directly: one request per list on opening.
    _c->setSelectedTab(tab >= 0 && tab <= 3 ? tab : 0);
    // Called outright, since selecting the tab the shared controller already had may report no
    // change.
    rebuildChrome();
    syncContent();
    followWidth(this, [this] { widthCrossed(); });
    // The lower gap is worked out when the button is placed: 24 on wide windows, otherwise 92,
    // which is the 68 of the bottom bar plus 24.
    CornerPin::pin(_addBill, this, 24, [this] { return _wide ? 24 : 92; });
}

void BillingScreen::widthCrossed()
{
    // Rebuilding just when the limit is crossed keeps the narrow search field and its focus
    // through ordinary resizing. The button still has to be placed at each width.
    const bool wide = Responsive::isWide(this);
    if (wide != _wide || !_built)
        rebuildChrome();
    placeAddBill();
}

void BillingScreen::placeAddBill() { CornerPin::place(_addBill); }

// A tab outside the four pages shows the overview.
void BillingScreen::syncContent()
{
    const int tab = _c->selectedTab();
    _content->setCurrentIndex(tab >= 0 && tab <= 3 ? tab : 0);
}

void BillingScreen::rebuildChrome()
{
    _built = true;
    _wide = Responsive::isWide(this);
    // Rebuilt from inside a tab's own click: the pressed tab must live on.
    UiKit::discard(_tabs); // a child of the header card on wide windows: first
    // Each pointer is cleared after its discard, because not every branch sets it again: wide
    // windows have no filter row, narrow ones no header. A stale one would be discarded twice and
    // handed out by the accessors.
    _tabs = nullptr;
    UiKit::discard(_header);
    _header = nullptr;
    UiKit::discard(_filterRow);
    _filterRow = nullptr;
    // These two live inside the filter row and go with it.
    _billsFilter = nullptr;
    _billsDot = nullptr;
    if (_wide) {
        _header = new QFrame(_upper);
        _header->setObjectName(QStringLiteral("billingHeaderCard"));
        auto* row = new QHBoxLayout(_header);
        auto* texts = new QVBoxLayout();
        texts->addWidget(PlainLabel::make(QStringLiteral("Billing Center"), 24, QFont::Bold, QColor(0x21, 0x21, 0x21)));
        texts->addWidget(PlainLabel::make(QStringLiteral("Track collections, manage invoices, and automate recurring billing."),
                                          13, QFont::Normal, QColor(0x75, 0x75, 0x75)));
        row->addLayout(texts, 1);
        _tabs = new BillingTabs(_c, true, _header);
        row->addWidget(_tabs);
        _upper->layout()->addWidget(_header);
    } else {
        // Null on the automation tab, which has no filters.
        _filterRow = buildFilterRow();
        if (_filterRow)
            _upper->layout()->addWidget(_filterRow);
        _tabs = new BillingTabs(_c, false, _lower);
        _lower->layout()->addWidget(_tabs);
    }
    _addBill->setVisible(!_wide && _c->selectedTab() == 1);
    _addBill->adjustSize();
    // Uses the size adjustSize() has just set. In a 400 by 800 screen a button of 120 by 44 goes
    // to x = 400 - 120 - 24 = 256 and y = 800 - 44 - 92 = 664.
    _addBill->move(width() - _addBill->width() - 24, height() - _addBill->height() - 92);
    _addBill->raise();
}

// Builds the narrow window's row for the selected tab: search and filter button for bills and
// payments, plus a download button for bills, or the month box for the overview. The caller puts
// the row in a layout and must expect null. Since a change of tab rebuilds the chrome, the tab
// number captured by the handlers stays right for the row's life.
QWidget* BillingScreen::buildFilterRow()
{
    const int tab = _c->selectedTab();
    if (tab == 3)
        return nullptr;
    auto* row = new QWidget(_upper);
    row->setObjectName(QStringLiteral("billingFilterRow%1").arg(tab == 1 || tab == 2 ? tab : 0));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    if (tab == 1 || tab == 2) {
        DelayedSearchField::Options so;
        so.placeholder = tab == 1 ? QStringLiteral("Search bills...") : QStringLiteral("Search payments...");
        so.objectName = tab == 1 ? QStringLiteral("billingNarrowBillSearch") : QStringLiteral("billingNarrowPaymentSearch");
        so.atOnce = true;
        auto* search = new DelayedSearchField(so, row);
        line->addWidget(search, 1);
        QPointer<BillingController> c = _c;
        // Starts with the search in force, so a filtered list never sits under an empty field.
        if (tab == 1)
            followListSearch(search, _c->bills(), [c](QString text) { return c->searchBills(std::move(text)); });
        else
            followListSearch(search, _c->payments(), [c](QString text) { return c->searchPayments(std::move(text)); });
        if (tab == 1) {
            auto* download = UiKit::iconButton(QStringLiteral("download"), QStringLiteral("download"),
                                               QStringLiteral("Download"), billingPrimary());
            download->setObjectName(QStringLiteral("billingNarrowDownload"));
            // Disabled while an export runs, so a second can't be started from this button. It is
            // called once by hand because the row may be built in the middle of an export, and its
            // link ends with the button.
            auto syncExport = [download, c] { download->setEnabled(c && !c->isExportingBills()); };
            syncExport();
            connect(_c, &BillingController::isExportingBillsChanged, download, syncExport);
            connect(download, &QToolButton::clicked, this, [this] { openBillsExport(this, _c); });
            line->addWidget(download);
        }
        QWidget* dot = nullptr;
        auto* filter = billingFilterButton(tab == 1 ? QStringLiteral("billingBillsFilter")
                                                    : QStringLiteral("billingPaymentsFilter"),
                                           &dot, row);
        line->addWidget(filter);
        // Active while the tab's main filter is set (the status for bills, the method for payments).
        auto sync = [filter, dot, c, tab] {
            if (c)
                billingMarkFilter(filter, dot, tab == 1 ? c->bills()->query().status.has_value()
                                                        : c->payments()->query().method.has_value());
        };
        sync();
        // The two lists differ in type, so one side is cast to the base that declares
        // queryChanged. With the button as context, a discarded row stops listening.
        connect(tab == 1 ? static_cast<PagedListBase*>(_c->bills()) : _c->payments(), &PagedListBase::queryChanged, filter,
                sync);
        connect(filter, &QToolButton::clicked, this, tab == 1 ? &BillingScreen::openBillFilters
                                                              : &BillingScreen::openPaymentFilters);
        // The accessors speak of the bills filter alone, so the payments button isn't kept.
        if (tab == 1) {
            _billsFilter = filter;
            _billsDot = dot;
        }
    } else {
        line->addWidget(UiKit::iconLabel(QStringLiteral("calendar"), QStringLiteral("calendar"), QColor(0x75, 0x75, 0x75), 20));
        // This box and the one in the overview tab follow the same controller month, so a choice
        // made here still shows there after the window turns wide.
        line->addWidget(billingMonthBox(_c, row), 1);
    }
    return row;
}

void BillingScreen::openAddBill()
{
    // A mobile-width window always gets the page form.
    AddBillScreen::open(this, _c, !Responsive::isWide(this));
}

// Opens the payment filters as a draft sheet over the payments list. The fields are those
// PaymentsListTab declares, so the sheet needs no list of its own.
void BillingScreen::openPaymentFilters()
{
    QPointer<BillingController> c = _c;
    const std::function<FilterSet(FilterTarget<PaymentQuery>)> declared = &PaymentsListTab::filters;
    const std::function<void()> clearAll = [c] {
        if (!c)
            return;
        // Works on a copy of the current query and drops just the method, so the search and the
        // rest of the query stay in force.
        PaymentQuery q = c->payments()->query();
        q.method.reset();
        fireAndForget(c->payments()->applyFilters(q), kScreenTag);
    };
    // The sheet runs as a task nobody here waits for, so this method returns before the user has
    // finished with it.
    fireAndForget(openDraftSheet(this, _c->payments(), declared,
                                 BillsFilterSheet::sheetOptions("paymentFilterPanel", "Payment Filters"), clearAll),
                  kScreenTag);
}

void BillingScreen::openBillFilters() { fireAndForget(BillsFilterSheet::open(this, _c), kScreenTag); }
