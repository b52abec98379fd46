/*
 * Hosts the four banking sections in one stack and keeps the stack page, the title and the add
 * button in step with a single section index. A drawer choice does not switch the stack itself: it
 * asks the router for the section's route, and the router's new location comes back through
 * followLocation to showSection. The index is held within 0 to 3 wherever it is set, and the
 * labels, titles, routes, stack pages and lists all depend on that same numbering.
 */
#include "banking/screens/banking_screen.h"
#include "ui/widgets/plain_label.h"
#include "ui/theme/appearance_notifier.h"

#include "banking/controllers/banking_controller.h"
#include "banking/screens/bank_account_dialogs.h"
#include "banking/screens/bank_accounts_section.h"
#include "banking/screens/bank_transactions_section.h"
#include "banking/screens/banks_section.h"
#include "banking/screens/reconciliation_section.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/corner_pin.h"
#include "ui/widgets/section_app_bar.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kScreenTag = QStringLiteral("banking");
// Both arrays are read by section index in openDrawer, so their order must match the stack's pages
// and the cases of titleForIndex and routeForIndex. These are the drawer's own labels; the app bar
// uses the longer titles.
const char* const kSectionLabels[] = {"Transactions", "Banks", "Bank Accounts", "Reconciliation"};
const char* const kSectionIcons[] = {"arrows-exchange", "building-bank", "credit-card", "scale"};
} // namespace

// Any section number outside 0 to 3 falls back to the transactions, so the result can index the
// stack directly.
int BankingScreen::_indexForLocation(const RouteMatch& hosted)
{
    const int section = hosted.section();
    return section >= 0 && section <= 3 ? section : 0;
}

QString BankingScreen::titleForIndex(int index)
{
    switch (index) {
    case 1: return QStringLiteral("Banks");
    case 2: return QStringLiteral("Bank Accounts");
    case 3: return QStringLiteral("Bank Reconciliation");
    default: return QStringLiteral("Bank Transactions");
    }
}

// chooseSection compares these strings with the current location exactly, so a location that
// differs in any character leads to a navigation.
QString BankingScreen::routeForIndex(int index)
{
    switch (index) {
    case 1: return QStringLiteral("/agent/financials/banking/banks");
    case 2: return QStringLiteral("/agent/financials/banking/accounts");
    case 3: return QStringLiteral("/agent/financials/banking/reconciliation");
    default: return QStringLiteral("/agent/financials/banking/transactions");
    }
}

BankingScreen::BankingScreen(int index, QWidget* parent) : QWidget(parent), _index(index >= 0 && index <= 3 ? index : 0)
{
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    setObjectName(QStringLiteral("BankingScreen"));
    // The registry hands out a reference, but the page keeps a QPointer, which turns null if the
    // controller is destroyed first; later uses test it for that reason.
    _controller = &Registry::instance().find<BankingController>();
    const AppTheme theme = ThemeController::current();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    _appBar = new SectionAppBar(titleForIndex(_index), QStringLiteral("Sections"),
                                {QStringLiteral("bankingAppBar"), QStringLiteral("bankingMenuButton"), QStringLiteral("bankingTitle")});
    col->addWidget(_appBar);
    connect(_appBar, &SectionAppBar::menuPressed, this, &BankingScreen::openDrawer);

    // Every section is built at once, so the lists load whichever is shown.
    _stack = new QStackedWidget();
    _transactions = new BankTransactionsSection(_controller);
    _banks = new BanksSection(_controller);
    _accounts = new BankAccountsSection(_controller);
    _reconciliation = new ReconciliationSection(_controller);
    // The order of adding fixes each section's stack index: 0 transactions, 1 banks, 2 accounts, 3
    // reconciliation.
    for (QWidget* w : {static_cast<QWidget*>(_transactions), static_cast<QWidget*>(_banks),
                       static_cast<QWidget*>(_accounts), static_cast<QWidget*>(_reconciliation)})
        _stack->addWidget(w);
    _stack->setCurrentIndex(_index);
    col->addWidget(_stack, 1);

    _fab = UiKit::iconButton(QStringLiteral("plus"), QStringLiteral("plus"), QStringLiteral("Add"), Qt::white, 26);
    _fab->setObjectName(QStringLiteral("bankingAddButton"));
    // The button is a child of the page and stays out of the layout, so it floats over the
    // sections. Its radius of 28 is half of 56, which makes it a circle.
    _fab->setParent(this);
    _fab->setFixedSize(56, 56);
    _fab->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 28px; }").arg(UiKit::css(theme.primary)));
    connect(_fab, &QToolButton::clicked, this, &BankingScreen::addForIndex);
    CornerPin::pin(_fab, this, 16, [] { return 16; });
    // The first call sets the starting state, and followWidth repeats it later. Both must come
    // after the button exists and is pinned, because updateWidthClass uses it.
    updateWidthClass();
    followWidth(this, [this] { updateWidthClass(); });
}

QWidget* BankingScreen::appBar() const { return _appBar; }

QToolButton* BankingScreen::menuButton() const { return _appBar->menuButton(); }

// The add button shows only in narrow windows and only for sections 1 to 3, as transactions have
// nothing to add here. Its visibility depends on both width and index, so this runs after a change
// of either.
void BankingScreen::updateWidthClass()
{
    _wide = Responsive::isWide(this);
    _fab->setVisible(!_wide && _index >= 1 && _index <= 3);
    CornerPin::place(_fab);
}

// Picks the create dialog for the section shown. Index 0 matches no branch and leaves the pointer
// null, so nothing opens.
void BankingScreen::addForIndex()
{
    if (!_controller)
        return;
    FormDialog* dialog = nullptr;
    if (_index == 1)
        dialog = BanksSection::makeBankDialog(_controller, std::nullopt, this);
    else if (_index == 2)
        dialog = BankAccountDialogs::makeCreate(_controller, this);
    else if (_index == 3)
        dialog = ReconciliationSection::makeCreateDialog(_controller, this);
    if (dialog)
        fireAndForget(FormDialog::open(dialog, this), kScreenTag);
}

void BankingScreen::openDrawer()
{
    QList<SectionDrawer::Section> sections;
    for (int i = 0; i < 4; ++i)
        sections.append({QLatin1String(kSectionLabels[i]), QLatin1String(kSectionIcons[i])});
    SectionDrawer::Options o;
    o.objectName = QStringLiteral("bankingDrawer");
    o.accessibleName = QStringLiteral("Banking sections");
    o.entryPrefix = QStringLiteral("bankingSection");
    SectionAppBar::openSectionDrawer(this, sections, _index, o, [this](int chosen) { chooseSection(chosen); }, kScreenTag);
}

void BankingScreen::chooseSection(int index)
{
    QPointer<BankingScreen> self(this);
    // Loading comes before the route check, so choosing the section already on screen can still
    // fill its empty list although no navigation follows.
    _loadDataForIndex(index);
    RouterDelegate* router = RouterDelegate::root();
    const QString current = router ? router->currentLocation() : QString();
    if (router && current != routeForIndex(index))
        router->toNamed(routeForIndex(index)); // this page then shows that section (followLocation)
}

bool BankingScreen::followLocation(const PageContext& context)
{
    showSection(_indexForLocation(context.route.hosted()));
    // A drawer still open over the section it named goes, as it would with the page.
    if (QWidget* w = window())
        for (SlideUpPanel* drawer : w->findChildren<SlideUpPanel*>(QStringLiteral("bankingDrawer")))
            drawer->close(ModalHost::Dismissed);
    return true;
}

// The index must be stored before updateWidthClass runs, since that decides from it whether the
// add button shows.
void BankingScreen::showSection(int index)
{
    _index = index >= 0 && index <= 3 ? index : 0;
    _stack->setCurrentIndex(_index);
    _appBar->title()->setText(titleForIndex(_index));
    updateWidthClass();
}

// Starts a refresh only for a list that has no rows and is not already loading, so filled lists
// keep what they have and a running request is not doubled.
void BankingScreen::_loadDataForIndex(int index)
{
    BankingController* c = _controller;
    if (!c)
        return;
    // Ordered by section index, with the balance list serving the transactions. An index outside
    // the list makes value() return null, which the check below skips.
    const QList<PagedListBase*> lists{c->balanceList(), c->bankList(), c->accountList(), c->reconciliationList()};
    PagedListBase* list = lists.value(index);
    if (list && list->rowCount() == 0 && !list->state()->isLoading())
        fireAndForget(list->refresh(), kScreenTag);
}
