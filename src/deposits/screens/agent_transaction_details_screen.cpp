/*
 * Shows a single deposit transaction as a header and two cards, and opens a drawer of actions for
 * it. The constructor gives the base page a test for whether the controller holds the record, then
 * starts the scaffold; reload() asks the controller to fetch, and fill() builds the widgets from
 * what transaction() returns. That method is the gate the other parts share: it yields a record
 * while the controller is alive and the detail state matches this page's id. The coroutines hold
 * guarded pointers, because the page or the controller may be deleted while they wait.
 */
#include "deposits/screens/agent_transaction_details_screen.h"

#include "deposits/controllers/deposits_ledger_controller.h"
#include "deposits/deposits_timings.h"
#include "deposits/screens/deposits_text.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/formatting/string_format.h"
#include "foundation/list/detail_state.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/actions_drawer.h"
#include "ui/widgets/detail_cards.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

namespace {

// QJsonObject::value() gives Undefined for a missing key and Null for a stored null; both count as
// no value here. Zero and the empty string do count, so an amount of 0 is formatted as money,
// where a null amount is left out or reads "N/A".
bool hasTransactionValue(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }

QString transactionTypeOf(const QJsonObject& t)
{
    const QJsonValue v = t.value(QStringLiteral("transaction_type"));
    return hasTransactionValue(v) ? DepositsText::textOf(v) : QString();
}

QWidget* transactionTypeChip(const QJsonObject& transaction)
{
    // The colours are looked up by the type as stored, while the label is its worded form. A
    // record without a type passes an empty string to the lookup.
    const DepositsText::ChipColours c = DepositsText::transactionChip(transactionTypeOf(transaction));
    const QString type = transactionTypeOf(transaction);
    return DetailCards::dotChip(QStringLiteral("transactionTypeChip"), type.isEmpty() ? QStringLiteral("N/A") : valueInWords(type),
                                QStringLiteral("transactionTypeText"), c.fill, c.border, c.text);
}

// Captioned values on one line, cut with an ellipsis; an e-mail address of
// more than 30 characters is shortened first.
DetailCards::InfoCard* transactionInfoCard(const QString& objectName, const QString& title)
{
    return new DetailCards::InfoCard({.objectName = objectName, .title = title, .elide = true});
}

QWidget* transactionHeader(const QJsonObject& transaction, bool wide)
{
    const AppTheme theme = ThemeController::current();
    auto* card = new Card();
    card->setObjectName(QStringLiteral("transactionHeader"));
    card->setRadius(16);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(20, 18, 20, 18);
    col->setSpacing(12);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    auto* left = new QVBoxLayout();
    left->setSpacing(4);
    left->addWidget(PlainLabel::make(AgentTransactionDetailsScreen::titleFor(transaction), wide ? 24 : 20, 700,
                                     theme.textPrimary, QStringLiteral("transactionHeaderTitle")));
    // Without a type this line is dropped, while the chip beside it still shows "N/A".
    if (hasTransactionValue(transaction.value(QStringLiteral("transaction_type"))))
        left->addWidget(PlainLabel::make(valueInWords(transactionTypeOf(transaction)), 12, 400, Material::grey600,
                                         QStringLiteral("transactionHeaderType")));
    top->addLayout(left, 1);
    top->addWidget(transactionTypeChip(transaction), 0, Qt::AlignTop);
    col->addLayout(top);
    const QJsonValue amount = transaction.value(QStringLiteral("amount"));
    const QJsonValue balance = transaction.value(QStringLiteral("balance_after"));
    std::optional<DetailCards::Figure> after;
    if (hasTransactionValue(balance))
        after = DetailCards::Figure{QStringLiteral("Balance After"), DepositsText::detailsMoney(balance),
                                    QStringLiteral("transactionBalance"), 18, theme.textPrimary};
    col->addWidget(DetailCards::amountPanel(
        QStringLiteral("transactionAmountPanel"),
        {QStringLiteral("Amount"), hasTransactionValue(amount) ? DepositsText::detailsMoney(amount) : QStringLiteral("N/A"),
         QStringLiteral("transactionAmount"), wide ? 28 : 24},
        after));
    return card;
}

// The id and the type have a row in any case, with "N/A" for a missing value; the rows after them
// appear when the record holds a value for them. A record of just an id and an amount gives three
// rows: Transaction ID, Transaction Type as "N/A", and Amount.
QWidget* transactionDetailsCard(const QJsonObject& transaction)
{
    DetailCards::InfoCard* card = transactionInfoCard(QStringLiteral("transactionInfoCard"), QStringLiteral("Transaction Information"));
    auto value = [&transaction](const char* key) { return transaction.value(QLatin1String(key)); };
    card->addRow(QStringLiteral("Transaction ID"), hasTransactionValue(value("id")) ? DepositsText::textOf(value("id")) : QStringLiteral("N/A"));
    const QString type = transactionTypeOf(transaction);
    card->addRow(QStringLiteral("Transaction Type"), type.isEmpty() ? QStringLiteral("N/A") : type);
    if (hasTransactionValue(value("amount")))
        card->addRow(QStringLiteral("Amount"), DepositsText::detailsMoney(value("amount")), true);
    if (hasTransactionValue(value("balance_after")))
        card->addRow(QStringLiteral("Balance After"), DepositsText::detailsMoney(value("balance_after")));
    if (hasTransactionValue(value("reference_type")))
        card->addRow(QStringLiteral("Reference Type"), DepositsText::textOf(value("reference_type")));
    if (hasTransactionValue(value("reference_id")))
        card->addRow(QStringLiteral("Reference ID"), DepositsText::textOf(value("reference_id")));
    if (hasTransactionValue(value("created_at")))
        card->addRow(QStringLiteral("Created At"), DepositsText::transactionDay(value("created_at")));
    return card;
}

// One name part is enough for the name row. With neither name nor e-mail the card comes back with
// its title and no rows.
QWidget* transactionTenantCard(const QJsonObject& transaction)
{
    DetailCards::InfoCard* card = transactionInfoCard(QStringLiteral("transactionTenantCard"), QStringLiteral("Tenant Information"));
    if (hasTransactionValue(transaction.value(QStringLiteral("first_name"))) || hasTransactionValue(transaction.value(QStringLiteral("last_name"))))
        card->addRow(QStringLiteral("Tenant Name"), DepositsText::transactionTenant(transaction));
    const QJsonValue email = transaction.value(QStringLiteral("email"));
    if (hasTransactionValue(email))
        card->addRow(QStringLiteral("Email"), DepositsText::shortEmail(DepositsText::textOf(email)));
    return card;
}
} // namespace

// The base class is built before _id and _c. The id is therefore handed to DetailState first and
// moved into _id afterwards, so it is not read once emptied. The lambda reads both members, so it
// must not be called until the base constructor has returned.
AgentTransactionDetailsScreen::AgentTransactionDetailsScreen(QString transactionId, QWidget* parent)
    : ScrolledDetailPage({.objectName = QStringLiteral("AgentTransactionDetailsScreen"),
                          .scaffold = {.title = QStringLiteral("Transaction Details"),
                                       .notFoundText = QStringLiteral("Transaction not found"),
                                       .notFoundIcon = QStringLiteral("arrows-exchange"),
                                       .errorsReportedElsewhere = true},
                          .scrollName = QStringLiteral("transactionDetailsScroll"),
                          .contentName = QStringLiteral("transactionDetailsContent")},
                         new DetailState(transactionId, DetailState::integerIds()),
                         [this] { return _c && _c->transactionFor(_id).has_value(); }, parent),
      _id(std::move(transactionId)), _c(&DepositsLedgerController::registered())
{
    // Following the controller's signal comes before start(), so that a change signalled from then
    // on already reaches the page.
    followRecord(_c.data(), &DepositsLedgerController::transactionDetailsChanged);
    scaffold()->start();
}

// Three things can leave it empty: the controller has gone, the detail state stands for another
// id, or the controller holds no transaction for this one.
std::optional<QJsonObject> AgentTransactionDetailsScreen::transaction() const
{
    if (!_c || !detailState()->matches(_id))
        return std::nullopt;
    return _c->transactionFor(_id);
}

std::optional<QString> AgentTransactionDetailsScreen::recordTitle() const
{
    const std::optional<QJsonObject> record = transaction();
    return record ? std::optional<QString>(titleFor(*record)) : std::nullopt;
}

QString AgentTransactionDetailsScreen::titleFor(const QJsonObject& transaction)
{
    const QJsonValue id = transaction.value(QStringLiteral("id"));
    return QStringLiteral("Transaction #") + (hasTransactionValue(id) ? DepositsText::textOf(id) : QStringLiteral("N/A"));
}

QCoro::Task<void> AgentTransactionDetailsScreen::reload()
{
    QPointer<DepositsLedgerController> c = _c;
    if (!c)
        co_return;
    // The id and the pointer are copied into the lambda, so the fetch doesn't touch the page. The
    // lambda is itself a coroutine and reads its captures from the closure object; keeping it in a
    // named local holds that object in this frame until reloadWith() has finished.
    const QString id = _id;
    const std::function<QCoro::Task<void>()> fetch = [c, id]() -> QCoro::Task<void> {
        if (c)
            co_await c->fetchTransactionDetails(id);
    };
    co_await reloadWith(fetch);
}

// Precondition: transaction() holds a record, since the header and the cards are built straight
// from it.
void AgentTransactionDetailsScreen::fill(QVBoxLayout* col, bool wide)
{
    const std::optional<QJsonObject> record = transaction();
    col->addWidget(transactionHeader(*record, wide));
    col->addSpacing(24);
    col->addWidget(transactionDetailsCard(*record));
    col->addSpacing(16);
    col->addWidget(transactionTenantCard(*record));
}

QCoro::Task<void> AgentTransactionDetailsScreen::openActions()
{
    if (_drawer)
        co_return;
    const std::optional<QJsonObject> record = transaction();
    if (!record)
        co_return;
    QPointer<AgentTransactionDetailsScreen> self(this);
    ActionsDrawer::Options o;
    o.title = QStringLiteral("Transaction Actions");
    o.subtitle = titleFor(*record);
    o.objectName = QStringLiteral("transactionActionsDrawer");
    o.width = 320;
    // The tiles are made from transaction() at the time of the call, not from the record read
    // above, so they follow a reload. An empty optional, as opposed to an empty list, tells that
    // the page or its record has gone.
    o.liveTiles = [self]() -> std::optional<QList<ActionsDrawer::Tile>> {
        if (!self)
            return std::nullopt;
        const std::optional<QJsonObject> shown = self->transaction();
        if (!shown)
            return std::nullopt;
        QList<ActionsDrawer::Tile> tiles;
        if (hasTransactionValue(shown->value(QStringLiteral("tenant_id"))))
            tiles.append({QStringLiteral("relatedDeposit"), QStringLiteral("View Related Deposit"),
                          QStringLiteral("View the deposit for this transaction"), QStringLiteral("wallet"), Material::blue});
        ActionsDrawer::Tile all{QStringLiteral("tenantTransactions"), QStringLiteral("View All Transactions for Tenant"),
                                QStringLiteral("Filter transactions by tenant"), QStringLiteral("filter"), Material::purple};
        all.dividerBefore = true;
        tiles.append(all);
        return tiles;
    };
    // Both sources that can change transaction() trigger a rebuild: the detail state and the
    // controller. The connections have context as receiver, so Qt drops them when that object is
    // destroyed.
    o.follow = [self](QObject* context, std::function<void()> rebuildTiles) {
        if (!self)
            return;
        QObject::connect(self->detailState(), &DetailState::changed, context, rebuildTiles);
        if (self->_c)
            QObject::connect(self->_c, &DepositsLedgerController::transactionDetailsChanged, context, rebuildTiles);
    };
    const std::optional<QString> chosen = co_await ActionsDrawer::choose(this, {}, o, &_drawer);
    // The page may have been deleted while the drawer was open, so self is tested before the
    // member _drawer is written. Clearing it comes before the test of the choice, so that a
    // dismissed drawer can be opened again.
    if (!self)
        co_return;
    _drawer = nullptr;
    if (!chosen)
        co_return;
    // Neither action is available yet: both say so once the drawer has gone.
    co_await QCoro::sleepFor(DepositsTimings::current().drawerActionWait);
    // The pause is another point where the page can be deleted; no message is shown then.
    if (!self)
        co_return;
    co_await DialogBridge::showErrorDialog(QStringLiteral("This feature will be implemented soon."), QStringLiteral("Coming Soon"));
}
