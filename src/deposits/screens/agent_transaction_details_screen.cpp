#include "deposits/screens/agent_transaction_details_screen.h"

#include "deposits/controllers/deposits_ledger_controller.h"
#include "deposits/deposits_timings.h"
#include "deposits/screens/deposits_text.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/list/detail_state.h"
#include "foundation/list/followed_detail.h"
#include "foundation/router/router_delegate.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/actions_drawer.h"
#include "ui/widgets/card.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

namespace {
const QString kTransactionTag = QStringLiteral("deposit-transaction");

bool hasValue(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }

QString typeOf(const QJsonObject& t)
{
    const QJsonValue v = t.value(QStringLiteral("transaction_type"));
    return hasValue(v) ? DepositsText::textOf(v) : QString();
}

QWidget* typeChip(const QJsonObject& transaction)
{
    const DepositsText::ChipColours c = DepositsText::transactionChip(typeOf(transaction));
    auto* chip = new QWidget();
    chip->setObjectName(QStringLiteral("transactionTypeChip"));
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setStyleSheet(QStringLiteral("#transactionTypeChip { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(UiKit::css(c.fill), UiKit::css(c.border)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 12, 4);
    row->setSpacing(6);
    auto* dot = new QWidget();
    dot->setObjectName(QStringLiteral("transactionTypeDot"));
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(UiKit::css(c.text)));
    row->addWidget(dot);
    const QString type = typeOf(transaction);
    row->addWidget(PlainLabel::make(type.isEmpty() ? QStringLiteral("N/A") : type.toUpper(), 12, 600, c.text,
                                    QStringLiteral("transactionTypeText")));
    return chip;
}

Card* infoCard(const QString& objectName, const QString& title, QVBoxLayout** rows)
{
    auto* card = new Card();
    card->setObjectName(objectName);
    card->setRadius(16);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(10);
    col->addWidget(PlainLabel::make(title, 15, 700, ThemeController::current().textPrimary));
    *rows = col;
    return card;
}

// A captioned value on one line, cut with an ellipsis; an e-mail address
// of more than 30 characters is shortened first.
void addInfoRow(QVBoxLayout* col, const QString& label, QString value, bool primary = false)
{
    const AppTheme theme = ThemeController::current();
    if (label.toLower() == QLatin1String("email"))
        value = DepositsText::shortEmail(value);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    auto* caption = PlainLabel::make(label, 13, 400, Material::grey600);
    caption->setFixedWidth(140);
    row->addWidget(caption, 0, Qt::AlignTop);
    auto* text = new ElidedLabel(value, 1);
    text->setObjectName(QStringLiteral("row_") + label);
    text->styled(13, primary ? 600 : 400, primary ? theme.primary : theme.textPrimary);
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->setToolTip(value);
    row->addWidget(text, 1);
    col->addLayout(row);
}
} // namespace

AgentTransactionDetailsScreen::AgentTransactionDetailsScreen(QString transactionId, QWidget* parent)
    : QWidget(parent), _id(std::move(transactionId)), _c(&DepositsLedgerController::registered()),
      _detail(new DetailState(_id, DetailState::integerIds(), this)),
      _follow(new FollowedDetail(_detail, [this] { return _c && _c->transactionFor(_id).has_value(); }, this))
{
    setObjectName(QStringLiteral("AgentTransactionDetailsScreen"));
    followTheme(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    DetailPageScaffold::Options o;
    o.title = QStringLiteral("Transaction Details");
    o.notFoundText = QStringLiteral("Transaction not found");
    o.notFoundIcon = QStringLiteral("arrows-exchange");
    o.hideSingleTab = true;
    o.errorsReportedElsewhere = true;
    _scaffold = new DetailPageScaffold(o, _detail);
    outer->addWidget(_scaffold);
    _scroll = new QScrollArea();
    _scroll->setObjectName(QStringLiteral("transactionDetailsScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scaffold->addTab(QStringLiteral("Details"), _scroll);
    _scaffold->tabs()->setTabBarAutoHide(true);
    _scaffold->setActionsHandler([this] { fireAndForget(openActions(), kTransactionTag); }, QStringLiteral("More Actions"));
    _wide = Responsive::isDesktop(parent) || Responsive::isLargeDesktop(parent);

    connect(_scaffold, &DetailPageScaffold::loadRequested, this, [this] { fireAndForget(reload(), kTransactionTag); });
    connect(_scaffold, &DetailPageScaffold::backRequested, this, [] {
        if (RouterDelegate* router = RouterDelegate::root())
            router->back();
    });
    connect(_detail, &DetailState::changed, this, &AgentTransactionDetailsScreen::rebuild);
    connect(_c, &DepositsLedgerController::transactionDetailsChanged, this, [this] {
        _follow->sync();
        rebuild();
    });
    followWidth(this, [this] {
        const bool wide = Responsive::isDesktop(this) || Responsive::isLargeDesktop(this);
        if (wide != _wide) {
            _wide = wide;
            rebuild();
        }
    });
    _scaffold->start();
}

AgentTransactionDetailsScreen::~AgentTransactionDetailsScreen()
{
    if (_drawer)
        _drawer->close(ModalHost::Dismissed);
}

std::optional<QJsonObject> AgentTransactionDetailsScreen::transaction() const
{
    if (!_c || !_detail->matches(_id))
        return std::nullopt;
    return _c->transactionFor(_id);
}

QString AgentTransactionDetailsScreen::titleFor(const QJsonObject& transaction)
{
    const QJsonValue id = transaction.value(QStringLiteral("id"));
    return QStringLiteral("Transaction #") + (hasValue(id) ? DepositsText::textOf(id) : QStringLiteral("N/A"));
}

QCoro::Task<void> AgentTransactionDetailsScreen::reload()
{
    QPointer<DepositsLedgerController> c = _c;
    if (!c)
        co_return;
    const QString id = _id;
    const FollowedDetail::Fetch fetch = [c, id]() -> QCoro::Task<void> {
        if (c)
            co_await c->fetchTransactionDetails(id);
    };
    co_await _follow->reload(fetch);
}

void AgentTransactionDetailsScreen::rebuild()
{
    const std::optional<QJsonObject> record = transaction();
    if (!record) {
        _scaffold->setTitle(QStringLiteral("Transaction Details"));
        return;
    }
    _scaffold->setTitle(titleFor(*record));
    const int keep = _scroll->verticalScrollBar()->value();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("transactionDetailsContent"));
    auto* col = new QVBoxLayout(content);
    const int margin = _wide ? 24 : 16;
    col->setContentsMargins(margin, margin, margin, margin);
    col->setSpacing(0);
    col->addWidget(buildHeader(*record, _wide));
    col->addSpacing(24);
    col->addWidget(buildTransactionCard(*record));
    col->addSpacing(16);
    col->addWidget(buildTenantCard(*record));
    col->addStretch(1);
    QWidget* old = _scroll->takeWidget();
    _scroll->setWidget(content);
    _content = content;
    if (old)
        old->deleteLater();
    _scroll->verticalScrollBar()->setValue(keep);
    Q_EMIT contentRebuilt();
}

QWidget* AgentTransactionDetailsScreen::buildHeader(const QJsonObject& transaction, bool wide)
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
    left->addWidget(PlainLabel::make(titleFor(transaction), wide ? 24 : 20, 700, theme.textPrimary,
                                     QStringLiteral("transactionHeaderTitle")));
    const QString type = typeOf(transaction);
    if (hasValue(transaction.value(QStringLiteral("transaction_type"))))
        left->addWidget(PlainLabel::make(type.toUpper(), 12, 400, Material::grey600, QStringLiteral("transactionHeaderType")));
    top->addLayout(left, 1);
    top->addWidget(typeChip(transaction), 0, Qt::AlignTop);
    col->addLayout(top);

    auto* amounts = new QWidget();
    amounts->setObjectName(QStringLiteral("transactionAmountPanel"));
    amounts->setAttribute(Qt::WA_StyledBackground);
    QColor tint = theme.primary;
    tint.setAlphaF(0.08);
    amounts->setStyleSheet(QStringLiteral("#transactionAmountPanel { background: %1; border-radius: 12px; }").arg(UiKit::css(tint)));
    auto* row = new QHBoxLayout(amounts);
    row->setContentsMargins(16, 12, 16, 12);
    auto* amountCol = new QVBoxLayout();
    amountCol->addWidget(PlainLabel::make(QStringLiteral("Amount"), 12, 500, Material::grey600));
    const QJsonValue amount = transaction.value(QStringLiteral("amount"));
    amountCol->addWidget(PlainLabel::make(hasValue(amount) ? DepositsText::detailsMoney(amount) : QStringLiteral("N/A"), wide ? 28 : 24,
                                          700, theme.primary, QStringLiteral("transactionAmount")));
    row->addLayout(amountCol, 1);
    const QJsonValue balance = transaction.value(QStringLiteral("balance_after"));
    if (hasValue(balance)) {
        auto* balanceCol = new QVBoxLayout();
        balanceCol->addWidget(PlainLabel::make(QStringLiteral("Balance After"), 12, 500, Material::grey600), 0, Qt::AlignRight);
        balanceCol->addWidget(PlainLabel::make(DepositsText::detailsMoney(balance), 18, 700, theme.textPrimary,
                                               QStringLiteral("transactionBalance")),
                              0, Qt::AlignRight);
        row->addLayout(balanceCol, 1);
    }
    col->addWidget(amounts);
    return card;
}

QWidget* AgentTransactionDetailsScreen::buildTransactionCard(const QJsonObject& transaction)
{
    QVBoxLayout* rows = nullptr;
    Card* card = infoCard(QStringLiteral("transactionInfoCard"), QStringLiteral("Transaction Information"), &rows);
    auto value = [&transaction](const char* key) { return transaction.value(QLatin1String(key)); };
    addInfoRow(rows, QStringLiteral("Transaction ID"), hasValue(value("id")) ? DepositsText::textOf(value("id")) : QStringLiteral("N/A"));
    const QString type = typeOf(transaction);
    addInfoRow(rows, QStringLiteral("Transaction Type"), type.isEmpty() ? QStringLiteral("N/A") : type);
    if (hasValue(value("amount")))
        addInfoRow(rows, QStringLiteral("Amount"), DepositsText::detailsMoney(value("amount")), true);
    if (hasValue(value("balance_after")))
        addInfoRow(rows, QStringLiteral("Balance After"), DepositsText::detailsMoney(value("balance_after")));
    if (hasValue(value("reference_type")))
        addInfoRow(rows, QStringLiteral("Reference Type"), DepositsText::textOf(value("reference_type")));
    if (hasValue(value("reference_id")))
        addInfoRow(rows, QStringLiteral("Reference ID"), DepositsText::textOf(value("reference_id")));
    if (hasValue(value("created_at")))
        addInfoRow(rows, QStringLiteral("Created At"), DepositsText::transactionDay(value("created_at")));
    return card;
}

QWidget* AgentTransactionDetailsScreen::buildTenantCard(const QJsonObject& transaction)
{
    QVBoxLayout* rows = nullptr;
    Card* card = infoCard(QStringLiteral("transactionTenantCard"), QStringLiteral("Tenant Information"), &rows);
    if (hasValue(transaction.value(QStringLiteral("first_name"))) || hasValue(transaction.value(QStringLiteral("last_name"))))
        addInfoRow(rows, QStringLiteral("Tenant Name"), DepositsText::transactionTenant(transaction));
    const QJsonValue email = transaction.value(QStringLiteral("email"));
    if (hasValue(email))
        addInfoRow(rows, QStringLiteral("Email"), DepositsText::textOf(email));
    return card;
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
    o.liveTiles = [self]() -> std::optional<QList<ActionsDrawer::Tile>> {
        if (!self)
            return std::nullopt;
        const std::optional<QJsonObject> shown = self->transaction();
        if (!shown)
            return std::nullopt;
        QList<ActionsDrawer::Tile> tiles;
        if (hasValue(shown->value(QStringLiteral("tenant_id"))))
            tiles.append({QStringLiteral("relatedDeposit"), QStringLiteral("View Related Deposit"),
                          QStringLiteral("View the deposit for this transaction"), QStringLiteral("wallet"), Material::blue});
        ActionsDrawer::Tile all{QStringLiteral("tenantTransactions"), QStringLiteral("View All Transactions for Tenant"),
                                QStringLiteral("Filter transactions by tenant"), QStringLiteral("filter"), Material::purple};
        all.dividerBefore = true;
        tiles.append(all);
        return tiles;
    };
    o.follow = [self](QObject* context, std::function<void()> rebuildTiles) {
        if (!self)
            return;
        QObject::connect(self->_detail, &DetailState::changed, context, rebuildTiles);
        if (self->_c)
            QObject::connect(self->_c, &DepositsLedgerController::transactionDetailsChanged, context, rebuildTiles);
    };
    const std::optional<QString> chosen = co_await ActionsDrawer::choose(this, {}, o, &_drawer);
    if (!self)
        co_return;
    _drawer = nullptr;
    if (!chosen)
        co_return;
    // Neither action is available yet: both say so once the drawer has gone.
    co_await QCoro::sleepFor(DepositsTimings::current().drawerActionWait);
    if (!self)
        co_return;
    co_await DialogBridge::showErrorDialog(QStringLiteral("This feature will be implemented soon."), QStringLiteral("Coming Soon"));
}
