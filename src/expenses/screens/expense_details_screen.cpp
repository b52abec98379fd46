/*
 * Shows one expense in three cards and offers payment, editing and deletion from a drawer. The
 * route's id drives the load, but the expense itself lives in the shared controller as its
 * selection; shown() lets it through only when it belongs to this page, and sync() copies it into
 * the labels. Changes of the selection or of the load state both lead back to sync(). The actions
 * run as coroutines that may outlast the page, so they test it again after their waits before
 * touching it.
 */
#include "expenses/screens/expense_details_screen.h"

#include "foundation/formatting/date_utils.h"
#include "expenses/controllers/expenses_controller.h"
#include "expenses/expenses_timings.h"
#include "expenses/models/expense_format.h"
#include "expenses/screens/edit_expense_dialog.h"
#include "expenses/screens/expense_payment_dialog.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
#include "foundation/list/detail_load.h"
#include "foundation/list/detail_state.h"
#include "foundation/router/router_delegate.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/actions_drawer.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

namespace {
const QString kExpenseDetailsTag = QStringLiteral("ExpenseDetailsScreen");
// Where the page goes on "back" and after a deletion.
const QString kGeneralList = QStringLiteral("/agent/financials/expenses/general");

QString orNa(const std::optional<QString>& v) { return v && !v->isEmpty() ? *v : QStringLiteral("N/A"); }
QString numberOrNa(const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("N/A"); }
// Falls back from the name to the bare id: no name and id 42 give "42", neither gives "N/A".
QString nameOrId(const std::optional<QString>& name, const std::optional<qint64>& id)
{
    return name && !name->isEmpty() ? *name : numberOrNa(id);
}
} // namespace

// Judged from the amounts alone, not from isPaid(), and the order of the tests matters. For an
// expense of 1000, nothing paid is "Pending", 400 paid leaves 600 and is "Partially Paid", and
// 1000 or more is "Fully Paid". A missing amount counts as 0, so any positive payment then covers
// it.
ExpenseDetailsScreen::PaymentStatus ExpenseDetailsScreen::paymentStatus(const GeneralExpense& e)
{
    if (!e.paidAmount.isPositive())
        return {QStringLiteral("Pending"), Material::orange};
    if ((e.amount.value_or(Money()) - e.paidAmount).isPositive())
        return {QStringLiteral("Partially Paid"), Material::blue};
    return {QStringLiteral("Fully Paid"), Material::green600};
}

// A missing date and an invalid one look the same to the user, "N/A".
QString ExpenseDetailsScreen::_formatDate(const std::optional<QDateTime>& date, bool includeTime)
{
    if (!date || !date->isValid())
        return QStringLiteral("N/A");
    return includeTime ? DateUtils::shownDayTime(*date) : DateUtils::shownDay(date);
}

// Turns a key into words: "bank_transfer" becomes "Bank Transfer". Letters after the first keep
// their case. Two underscores in a row give an empty piece, which must be skipped because it has
// no first character to change.
QString ExpenseDetailsScreen::_prettyText(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return QStringLiteral("N/A");
    QStringList pieces = text->split(QLatin1Char('_'));
    for (QString& piece : pieces)
        if (!piece.isEmpty())
            piece[0] = piece[0].toUpper();
    return pieces.join(QLatin1Char(' '));
}

QString ExpenseDetailsScreen::money(const Money& amount) { return amount.shown(); }

// Both tests are needed: a partly paid expense may not count as paid yet, but its payments already
// rule out an edit.
bool ExpenseDetailsScreen::canEdit(const GeneralExpense& e) { return !e.isPaid() && !e.paidAmount.isPositive(); }

ExpenseDetailsScreen::ExpenseDetailsScreen(QString expenseId, QWidget* parent)
    : QWidget(parent), _id(std::move(expenseId)), _state(new DetailState({}, DetailState::integerIds(), this))
{
    setObjectName(QStringLiteral("ExpenseDetailsScreen"));
    followTheme(this);
    Registry& registry = Registry::instance();
    // The page may be the first to need the controller, so it registers one if there is none;
    // find() below relies on that.
    if (!registry.isRegistered<ExpensesController>())
        registry.lazyPut<ExpensesController>();
    // The plain reference serves the connections and the first load inside this constructor. Later
    // code goes through the held one and tests it first.
    ExpensesController* controller = &registry.find<ExpensesController>();
    _c = registry.hold<ExpensesController>();

    DetailPageScaffold::Options o;
    o.title = QStringLiteral("Expense Details");
    o.notFoundText = QStringLiteral("Expense not found");
    o.notFoundRetry = QStringLiteral("Retry");
    o.notFoundIcon = QStringLiteral("receipt");
    o.loadingText = QStringLiteral("Loading expense...");
    o.hideSingleTab = true;
    // The controller's dialog reports a failed load.
    o.errorsReportedElsewhere = true;
    _page = new DetailPageScaffold(o, _state, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);

    // Empty until sync() has an expense to show, which also sets its colours.
    _badge = PlainLabel::make(QString(), 12, 700, Material::orange, QStringLiteral("expensePaymentBadge"));
    _page->addBarWidget(_badge);
    _page->setActionsHandler([this] { openActions(); }, QStringLiteral("More Actions"));

    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("expenseCards"));
    // A plain QBoxLayout rather than a vertical or horizontal one, because layoutCards() turns its
    // direction when the width changes.
    _cardRow = new QBoxLayout(QBoxLayout::TopToBottom, content);
    _cardRow->setContentsMargins(16, 16, 16, 16);
    _cardRow->setSpacing(16);
    // Each label is also the key under which sync() finds its value. All three cards share one
    // map, so a label must be unique across them and spelled exactly as in sync().
    _cardRow->addWidget(card(QStringLiteral("expenseOverviewCard"), QStringLiteral("receipt-2"), QStringLiteral("Expense Overview"),
                             {"Category", "Description", "Amount", "Expense Date", "Receipt Number"}),
                        1, Qt::AlignTop);
    _cardRow->addWidget(card(QStringLiteral("expensePaymentCard"), QStringLiteral("credit-card"), QStringLiteral("Payment Details"),
                             {"Status", "Payment Status", "Payment Method", "Paid Amount", "Pending Amount", "Paid Date",
                              "Payment Reference", "Bank Name", "Bank Account", "Account Number"}),
                        1, Qt::AlignTop);
    _cardRow->addWidget(card(QStringLiteral("expenseAuditCard"), QStringLiteral("file-text"), QStringLiteral("Reference & Audit"),
                             {"Agent", "Reference Type", "Reference", "Created By", "Updated By", "Created At", "Updated At"}),
                        1, Qt::AlignTop);
    auto* scroll = UiKit::transparentScroll(content);
    _page->addTab(QStringLiteral("Details"), scroll);
    // Sets the direction once for the present width; after that followWidth() calls it again.
    layoutCards();
    followWidth(this, [this] { layoutCards(); });

    // sync() needs both signals, because shown() depends on the controller's selection as well as
    // on the load state.
    connect(controller, &ExpensesController::selectedExpenseChanged, this, &ExpenseDetailsScreen::sync);
    connect(_state, &DetailState::changed, this, &ExpenseDetailsScreen::sync);
    connect(_page, &DetailPageScaffold::loadRequested, this, [this] { fireAndForget(_loadExpense(), kExpenseDetailsTag); });
    // The selection is shared through the controller, so it is cleared on leaving; otherwise this
    // expense would stay selected after the page has gone.
    connect(_page, &DetailPageScaffold::backRequested, this, [this] {
        if (_c)
            _c->setSelectedExpense(std::nullopt);
        leaveToList();
    });
    // The categories serve the edit dialog.
    fireAndForget(controller->loadExpenseCategories(), kExpenseDetailsTag);
    sync();
    // Comes last, when the signals are connected and the cards exist, so that a load request
    // raised by the start finds its handler.
    _page->start();
}

// Builds one card with a caption and a value per label. The values start as "N/A" and are entered
// in `_values`, through which sync() and value() reach them later.
QWidget* ExpenseDetailsScreen::card(const QString& objectName, const QString& icon, const QString& title,
                                    const QStringList& labels)
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    Card* c = UiKit::card(&col, 16);
    c->setObjectName(objectName);
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    head->addWidget(UiKit::iconLabel(icon, QStringLiteral("file-text"), theme.primary, 20));
    head->addWidget(PlainLabel::make(title, 16, 700, theme.textPrimary), 1);
    col->addLayout(head);
    for (const QString& label : labels) {
        auto* row = new QVBoxLayout();
        row->setSpacing(2);
        row->addWidget(PlainLabel::make(label, 12, 500, Material::grey600));
        PlainLabel* value = PlainLabel::make(QStringLiteral("N/A"), 14, 600, theme.textPrimary);
        value->setWordWrap(true);
        // Spaces are dropped for the object name: "Paid Amount" becomes "expenseValue_PaidAmount".
        value->setObjectName(QStringLiteral("expenseValue_") + QString(label).remove(QLatin1Char(' ')));
        row->addWidget(value);
        col->addLayout(row);
        _values.insert(label, value);
    }
    // Takes up spare height below the rows, so they stay together at the top.
    col->addStretch();
    return c;
}

void ExpenseDetailsScreen::layoutCards()
{
    const bool wide = Responsive::isWide(this);
    _cardRow->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Read back from the layout itself, so there is no separate flag to keep in step with
// layoutCards().
bool ExpenseDetailsScreen::cardsSideBySide() const { return _cardRow->direction() == QBoxLayout::LeftToRight; }

// An unknown label gives nullopt, which keeps it apart from a known one that shows "N/A".
std::optional<QString> ExpenseDetailsScreen::value(const QString& label) const
{
    const PlainLabel* l = _values.value(label);
    return l ? std::optional<QString>(l->text()) : std::nullopt;
}

// The controller's selection may belong to another page or to an earlier id, so it counts only
// when the load state is showing and the ids agree. With "12" in the route and expense 15
// selected, the result is nullopt.
std::optional<GeneralExpense> ExpenseDetailsScreen::shown() const
{
    if (!_c || !_state->isShowing())
        return std::nullopt;
    const std::optional<GeneralExpense>& e = _c->selectedExpense();
    if (!e || !e->id || QString::number(*e->id) != _state->routeId())
        return std::nullopt;
    return e;
}

void ExpenseDetailsScreen::sync()
{
    const std::optional<GeneralExpense> e = shown();
    // Set before the early return, so the title falls back to the general one when there is no
    // expense to show. The badge and the values are left as they are in that case.
    _page->setTitle(e && e->categoryName && !e->categoryName->isEmpty() ? *e->categoryName : QStringLiteral("Expense Details"));
    if (!e)
        return;
    const PaymentStatus status = paymentStatus(*e);
    _badge->setText(status.text);
    QColor tint = status.colour;
    tint.setAlphaF(0.15);
    _badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px;")
                              .arg(UiKit::css(status.colour), UiKit::css(tint)));
    // "Status" follows isPaid(), while "Payment Status" is worked out from the amounts. "Pending
    // Amount" is the expense's own field, shown as 0 when missing, and is not calculated here.
    const QMap<QString, QString> values{
        {"Category", orNa(e->categoryName)},
        {"Description", orNa(e->description)},
        {"Amount", money(e->amount.value_or(Money()))},
        {"Expense Date", _formatDate(e->expenseDate, false)},
        {"Receipt Number", orNa(e->receiptNumber)},
        {"Status", e->isPaid() ? QStringLiteral("Paid") : QStringLiteral("Unpaid")},
        {"Payment Status", status.text},
        {"Payment Method", _prettyText(e->paymentMethod)},
        {"Paid Amount", money(e->paidAmount)},
        {"Pending Amount", money(e->pendingAmount.value_or(Money()))},
        {"Paid Date", _formatDate(e->paidDate)},
        {"Payment Reference", orNa(e->paymentReference)},
        {"Bank Name", orNa(e->bankName)},
        {"Bank Account", orNa(e->bankAccountName)},
        {"Account Number", orNa(e->bankAccountNumber)},
        {"Agent", orNa(e->agentName)},
        {"Reference Type", _prettyText(e->referenceType)},
        {"Reference", nameOrId(e->referenceDisplayName, e->referenceId)},
        {"Created By", nameOrId(e->createdByName, e->createdBy)},
        {"Updated By", nameOrId(e->updatedByName, e->updatedBy)},
        {"Created At", _formatDate(e->createdAt)},
        {"Updated At", _formatDate(e->updatedAt)},
    };
    // Keys without a label on the cards are passed over, and a label without a key here would keep
    // its "N/A".
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (PlainLabel* l = _values.value(it.key()))
            l->setText(it.value());
}

// The same id again does nothing, which spares a second request. The new id is stored first
// because _loadExpense() reads it from `_id`.
void ExpenseDetailsScreen::setExpenseId(const QString& id)
{
    if (id == _id)
        return;
    _id = id;
    fireAndForget(_loadExpense(), kExpenseDetailsTag);
}

QCoro::Task<void> ExpenseDetailsScreen::_loadExpense()
{
    // Held locally so that the steps below can still use the controller after a wait, whatever has
    // become of the page.
    Held<ExpensesController> c = _c;
    if (!c)
        co_return;
    // Empty when the route's text is not an integer; the request below then asks for nothing and
    // answers as refused.
    const std::optional<qint64> id = ApiPath::strictInteger(_id);
    DetailLoadSteps<GeneralExpense> steps;
    // Controller and id are captured by value, so the request does not depend on the page being
    // alive while it waits.
    steps.request = [c, id]() -> QCoro::Task<DetailAnswer<GeneralExpense>> {
        std::optional<GeneralExpense> e;
        if (c && id)
            e = co_await c->getGeneralExpenseById(*id);
        // The controller has shown the failure in its dialog.
        co_return e ? DetailAnswer<GeneralExpense>::of(*e) : DetailAnswer<GeneralExpense>::refused({});
    };
    steps.idOf = [](const GeneralExpense& e) { return e.id ? QString::number(*e.id) : QString(); };
    // The answer passed in is ignored, since sync() reads the expense from the controller through
    // shown().
    steps.take = [this](const std::optional<GeneralExpense>&) { sync(); };
    // Tells after the wait whether the page still exists. If it has gone, the selection is left
    // alone, as another page may be using it by then.
    QPointer<QObject> owner(this);
    const bool sent = co_await loadDetail<GeneralExpense>(owner, _state, _id, steps);
    // An id that is no integer sends nothing and shows no expense.
    if (!sent && owner && c)
        c->setSelectedExpense(std::nullopt);
}

void ExpenseDetailsScreen::openActions()
{
    // The drawer and the action work on this copy, so a change of the selection in the meantime
    // cannot redirect them to another expense.
    const std::optional<GeneralExpense> e = shown();
    if (!e)
        return;
    const bool hasId = e->id.has_value();
    // "Edit" stays enabled for a paid expense too: act() then explains the refusal in a dialog.
    // The other two need an id for their requests and are disabled without one.
    const QList<ActionsDrawer::Tile> tiles{
        {.key = QStringLiteral("pay"), .title = QStringLiteral("Process Payment"), .subtitle = QStringLiteral("Record full or partial payment"),
         .icon = QStringLiteral("cash"), .colour = Material::green600, .enabled = hasId},
        {.key = QStringLiteral("edit"), .title = QStringLiteral("Edit Expense"), .subtitle = QStringLiteral("Update details and payment state"),
         .icon = QStringLiteral("pencil"), .colour = Material::blue, .dividerBefore = true},
        {.key = QStringLiteral("delete"), .title = QStringLiteral("Delete Expense"), .subtitle = QStringLiteral("Remove this unpaid expense"),
         .icon = QStringLiteral("trash"), .colour = Material::red600, .dividerBefore = true, .enabled = hasId},
    };
    ActionsDrawer::Options o;
    o.title = QStringLiteral("Actions");
    o.subtitle = QStringLiteral("Expense Management");
    o.headerIcon = QStringLiteral("receipt-2");
    o.objectName = QStringLiteral("expenseActionsDrawer");
    QPointer<ExpenseDetailsScreen> self(this);
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, whereas captures would die with the temporary lambda at the end of
    // this statement, while the drawer is still open.
    fireAndForget([](QPointer<ExpenseDetailsScreen> self, QList<ActionsDrawer::Tile> tiles, ActionsDrawer::Options o,
                     GeneralExpense e) -> QCoro::Task<void> {
        const std::optional<QString> key = co_await ActionsDrawer::choose(self, tiles, o);
        // No key means that the drawer was closed without a choice.
        if (!self || !key)
            co_return;
        // The tile acts a moment after the drawer has gone.
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(ExpensesTimings::current().tileDelay);
        co_await wait;
        // The page may have gone during the delay as well, so the earlier test is not enough.
        if (self)
            co_await self->act(*key, e);
    }(self, tiles, o, *e), kExpenseDetailsTag);
}

// The parameters are taken by value because a coroutine can outlive its caller's variables. A key
// that matches none of the three does nothing.
QCoro::Task<void> ExpenseDetailsScreen::act(QString key, GeneralExpense expense)
{
    if (key == QLatin1String("pay")) {
        if (expense.id)
            co_await _showProcessPaymentDialog(expense);
    } else if (key == QLatin1String("edit")) {
        // Tested on the copy taken when the drawer opened, the same expense the user was looking
        // at.
        if (canEdit(expense))
            co_await _showEditExpenseDialog(expense);
        else
            co_await DialogBridge::showErrorDialog(
                QStringLiteral("This expense cannot be edited because it has been paid or partially paid."),
                QStringLiteral("Cannot Edit Expense"));
    } else if (key == QLatin1String("delete")) {
        if (expense.id)
            co_await _showDeleteExpenseConfirmation(*expense.id);
    }
}

// Reached from the "pay" tile and from an edit that asked for a payment; in the second case it
// gets the expense as fetched after the update.
QCoro::Task<void> ExpenseDetailsScreen::_showProcessPaymentDialog(GeneralExpense expense)
{
    // The page's expense first, then the list.
    co_await ExpensePaymentDialog::openReloading(_c, std::move(expense), true, this);
}

QCoro::Task<void> ExpenseDetailsScreen::_showEditExpenseDialog(GeneralExpense expense)
{
    Held<ExpensesController> c = _c;
    if (!c)
        co_return;
    QPointer<ExpenseDetailsScreen> self(this);
    const EditExpenseDialog::Outcome outcome = co_await EditExpenseDialog::open(c.get(), expense, this);
    // Anything but an accepted form, such as a cancelled one, leaves list and page as they are.
    if (!self || !c || outcome.result != ModalHost::Accepted)
        co_return;
    // Not waited for, so a payment dialog that follows can open while the list is still reloading.
    fireAndForget(c->loadGeneralExpenses(true), kExpenseDetailsTag);
    // A ticked "Mark as paid": the payment itself, on the updated expense.
    if (outcome.paymentRequested && outcome.updated)
        co_await _showProcessPaymentDialog(*outcome.updated);
}

QCoro::Task<void> ExpenseDetailsScreen::_showDeleteExpenseConfirmation(qint64 id)
{
    // Stops a second request while a deletion is running. `_deleting` is set only after the
    // confirmation, so two questions can be open at once; the test after the wait makes sure that
    // just one of them goes on to delete.
    if (_deleting)
        co_return;
    QPointer<ExpenseDetailsScreen> self(this);
    const std::optional<bool> sure = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Delete"), QStringLiteral("Are you sure you want to delete this expense? This action cannot be undone."),
        QStringLiteral("Delete Expense"));
    Held<ExpensesController> c = _c;
    // The answer is an optional, and comparing it with true turns away both "no" and no answer at
    // all.
    if (!self || sure != true || !c || _deleting)
        co_return;
    _deleting = true;
    const bool deleted = co_await c->deleteGeneralExpense(id);
    // Reset after a failure too, so that the user can try again. The flag is a member and must not
    // be touched once the page has gone.
    if (self)
        _deleting = false;
    if (!deleted || !c)
        co_return;
    // The list is fetched again before the page is left, so the deleted expense should no longer
    // be in it on return. The reload and the clearing of the selection go ahead even if the page
    // has closed; only the navigation needs it.
    co_await c->loadGeneralExpenses(true);
    if (c)
        c->setSelectedExpense(std::nullopt);
    if (self)
        leaveToList();
}

void ExpenseDetailsScreen::leaveToList()
{
    RouterDelegate::goBackTo(kGeneralList);
}
