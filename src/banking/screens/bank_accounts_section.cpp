/*
 * Shows the bank accounts as table and cards, with a bank filter, a switch for inactive accounts
 * and the create, edit and toggle actions. The controller holds the state: user input goes to it,
 * and the signals of its account list run a sync that copies rows and switch state back into the
 * widgets. The filter's choices come from a separate lookup, filled once without rows and again
 * when the read succeeds. Handlers that run later test the guarded controller pointer first.
 */
#include "banking/screens/bank_accounts_section.h"

#include "banking/controllers/banking_controller.h"
#include "banking/screens/banking_cards.h"
#include "banking/screens/banking_format.h"
#include "foundation/async.h"
#include "banking/screens/bank_account_dialogs.h"
#include "ui/forms/bank_account_pickers.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kAccountsTag = QStringLiteral("banking");
} // namespace

// The controller must not be null here, as its account list is used at once. The order matters
// too: model, page and toolbar widgets have to exist before the first sync() and fillBankFilter(),
// which write to them.
BankAccountsSection::BankAccountsSection(BankingController* c, QWidget* parent) : QWidget(parent), _controller(c)
{
    setObjectName(QStringLiteral("BankAccountsSection"));
    using Column = BankAccountsModel::Column;
    Column name{.headerKey = QStringLiteral("account_name"), .weight = QFont::DemiBold};
    name.text = [](const BankAccount& a) { return a.accountName.value_or(QStringLiteral("N/A")); };
    Column number{.headerKey = QStringLiteral("account_number")};
    number.text = [](const BankAccount& a) { return a.accountNumber.value_or(QStringLiteral("N/A")); };
    Column bank{.headerKey = QStringLiteral("bank")};
    bank.text = [](const BankAccount& a) { return a.bankName.value_or(QStringLiteral("N/A")); };
    Column type{.headerKey = QStringLiteral("type")};
    type.text = [](const BankAccount& a) { return a.accountType.value_or(QStringLiteral("N/A")); };
    type.worded = true;
    Column balance{.headerKey = QStringLiteral("balance"), .alignment = Qt::AlignRight | Qt::AlignVCenter,
                   .weight = QFont::DemiBold};
    balance.text = [](const BankAccount& a) { return BankingFormat::money(a.currentBalance); };
    balance.color = [](const BankAccount& a) { return BankingFormat::balanceColor(a.currentBalance); };
    Column status{.headerKey = QStringLiteral("status"), .badge = true};
    status.text = [](const BankAccount& a) { return a.active() ? QStringLiteral("Active") : QStringLiteral("Inactive"); };
    status.color = [](const BankAccount& a) { return a.active() ? Material::green600 : Material::grey600; };
    Column actions = BankAccountsModel::keyedActionsCell(QStringLiteral("actions"));
    _model = new BankAccountsModel({name, number, bank, type, balance, status, actions},
                                   [](const BankAccount& a) {
                                       // The label names what a click will do, while the colour
                                       // shows the present state: an active account offers
                                       // "Deactivate" in green. The key stays "toggle" either way,
                                       // so the handler below needs no second case.
                                       return QList<RowAction>{
                                           {QStringLiteral("edit"), QStringLiteral("Edit"), Material::blue},
                                           {QStringLiteral("toggle"), a.active() ? QStringLiteral("Deactivate") : QStringLiteral("Activate"),
                                            a.active() ? Material::green600 : Material::grey600}};
                                   },
                                   this);
    BankAccountList* list = c->accountList();
    _page = BankingCards::frame(
        this,
        {.title = QStringLiteral("Bank Accounts"), .primaryText = QStringLiteral("Add Account"),
         .emptyIcon = QStringLiteral("credit-card"), .emptyTitle = QStringLiteral("No bank accounts yet"),
         .emptyMessage = QStringLiteral("Create a bank account linked to one of\nyour banks to track balances and transactions."),
         .emptyActionText = QStringLiteral("Add Account"), .primaryOnWideOnly = true},
        _model, list);
    // The card is made from the model's row when it is asked for, so it follows whatever rows the
    // last sync set.
    PaintedCardDelegate::install(_page->cards(), [this](int row, std::optional<double> windowWidth) {
        return BankingCards::accountCard(_model->row(row), windowWidth);
    });

    auto* toolbar = new QWidget();
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    // The drop-down's label stands above it, in sight.
    auto* filterBox = new QWidget();
    auto* filterColumn = new QVBoxLayout(filterBox);
    filterColumn->setContentsMargins(0, 0, 0, 0);
    filterColumn->setSpacing(4);
    filterColumn->addWidget(PlainLabel::make(QStringLiteral("Filter by bank"), 12, QFont::Medium,
                                             Material::grey700, QStringLiteral("bankFilterLabel")));
    _bankFilter = new QComboBox();
    _bankFilter->setObjectName(QStringLiteral("bankFilter"));
    _bankFilter->setAccessibleName(QStringLiteral("Filter by bank"));
    _bankFilter->setStyleSheet(UiKit::fieldStyle());
    filterColumn->addWidget(_bankFilter);
    bar->addWidget(filterBox, 1);
    _inactive = new QPushButton(QStringLiteral("Include inactive"));
    _inactive->setObjectName(QStringLiteral("includeInactiveChip"));
    _inactive->setCheckable(true);
    bar->addWidget(_inactive, 0, Qt::AlignBottom);
    _page->setToolbar(toolbar);

    // Copies the controller's state into the widgets. It runs on new rows and on a changed query,
    // because the switch depends on the chosen bank as well as on its own flag.
    auto sync = [this, c] {
        _model->setRows(c->bankAccounts());
        _inactive->setChecked(c->includeInactiveAccounts());
        // The per-bank list has no inactive switch.
        _inactive->setEnabled(!c->selectedBankFilter());
        _inactive->setToolTip(c->selectedBankFilter() ? QStringLiteral("Shows every account of the chosen bank")
                                                      : QStringLiteral("Include inactive"));
    };
    connect(list, &PagedListBase::rowsChanged, this, sync);
    connect(list, &PagedListBase::queryChanged, this, sync);
    // Shows what the list already holds; without this call, rows loaded before the section was
    // built would wait for the next signal.
    sync();
    // clicked is sent for user action, not for the setChecked() in sync. Listening to toggled
    // instead would send the controller's own state back to it.
    connect(_inactive, &QPushButton::clicked, c, [c](bool on) { c->setIncludeInactiveAccounts(on); });
    // activated, too, comes from the user alone. With currentIndexChanged, each refill of the box
    // would set the filter again.
    connect(_bankFilter, &QComboBox::activated, this, [this](int index) {
        if (!_controller)
            return;
        // "All banks" carries an invalid QVariant, which becomes nullopt here and so lifts the
        // filter; the other entries carry their bank id.
        const QVariant v = _bankFilter->itemData(index);
        fireAndForget(_controller->setBankFilter(v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt),
                      kAccountsTag);
    });
    fillBankFilter();

    // Shared by the header's button and the one shown on the empty page.
    auto create = [this] {
        if (_controller)
            fireAndForget(FormDialog::open(BankAccountDialogs::makeCreate(_controller, this), this), kAccountsTag);
    };
    connect(_page, &ListPageScaffold::primaryRequested, this, create);
    connect(_page, &ListPageScaffold::emptyActionRequested, this, create);
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString& key) {
        // The account is copied before the delay, because the row number may stand for another
        // account once the rows are replaced.
        const BankAccount account = _model->row(row);
        // Waits for the next turn of the event loop, so that no dialog opens and no row changes
        // while the model is still sending its signal. If the section is destroyed first, the
        // timer does not call back.
        QTimer::singleShot(0, this, [this, account, key] {
            if (!_controller)
                return;
            if (key == QLatin1String("edit"))
                fireAndForget(FormDialog::open(BankAccountDialogs::makeEdit(_controller, account, this), this), kAccountsTag);
            else if (key == QLatin1String("toggle"))
                fireAndForget(_controller->toggleAccountStatus(account), kAccountsTag);
        });
    });
    // Loads just when the list has neither been asked for nor is loading, so a section built again
    // over the same controller uses the rows already there.
    if (!list->state()->hasRequested() && !list->state()->isLoading())
        fireAndForget(list->refresh(), kAccountsTag);
}

// The banks come from the pick-list read, so every bank can be chosen, not
// only those of the banks section's page.
void BankAccountsSection::fillBankFilter()
{
    // The lookup may return after the section has been closed; the guarded pointer lets refill
    // notice that.
    QPointer<BankAccountsSection> self(this);
    // Rebuilds the box from scratch: "All banks", then the rows given, then the chosen bank if
    // they lacked it. It captures nothing and reads the current filter from the controller on each
    // run.
    auto refill = [](QPointer<BankAccountsSection> self, QList<QJsonObject> rows) {
        if (!self || !self->_controller)
            return;
        QComboBox* box = self->_bankFilter;
        box->clear();
        box->addItem(QStringLiteral("All banks"), QVariant());
        const std::optional<qint64> chosen = self->_controller->selectedBankFilter();
        bool listed = false;
        QSet<qint64> seen;
        for (const QJsonObject& r : rows) {
            // Rows without an id are skipped and a repeated id keeps its first name: ids 3, 3, 5
            // give two entries.
            const std::optional<qint64> id = BankAccountPickers::rowId(r);
            if (!id || seen.contains(*id))
                continue;
            seen.insert(*id);
            const QJsonValue name = r.value(QStringLiteral("name"));
            box->addItem(name.isString() ? name.toString() : QStringLiteral("Bank %1").arg(*id), QVariant::fromValue<qint64>(*id));
            // chosen may be empty; it then differs from every real id, so listed stays false and
            // the test below also needs chosen.
            listed = listed || id == chosen;
        }
        // With bank 7 chosen and only 3 and 5 listed, "Bank 7" is added at the end. Otherwise
        // findData() would return -1 and the box would look unset while the filter still applies.
        if (chosen && !listed)
            box->addItem(QStringLiteral("Bank %1").arg(*chosen), QVariant::fromValue<qint64>(*chosen));
        box->setCurrentIndex(chosen ? box->findData(QVariant::fromValue<qint64>(*chosen)) : 0);
    };
    // A first filling without rows makes the box usable at once, with "All banks" and any chosen
    // bank.
    refill(self, {});
    LookupsApiService* api = &LookupsApiService::registered();
    // Everything is passed as a parameter and nothing captured: parameters are copied into the
    // coroutine's frame, whereas captures would die with this temporary lambda while the lookup is
    // still pending.
    fireAndForget([](QPointer<BankAccountsSection> self, LookupsApiService* api,
                     std::function<void(QPointer<BankAccountsSection>, QList<QJsonObject>)> refill) -> QCoro::Task<void> {
        QList<QJsonObject> rows;
        try {
            rows = co_await api->banks();
        } catch (...) {
            // A failed lookup is dropped silently and leaves the first filling in place.
            co_return;
        }
        refill(self, rows);
    }(self, api, refill), kAccountsTag);
}
