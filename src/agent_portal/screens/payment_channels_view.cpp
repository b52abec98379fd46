#include "agent_portal/screens/payment_channels_view.h"

#include "agent_portal/controllers/payment_channel_form.h"
#include "agent_portal/controllers/payment_channels_controller.h"
#include "agent_portal/models/payment_channel_rules.h"
#include "banking/api/agent_banking_api_service.h"
#include "foundation/async.h"
#include "foundation/json_readers.h"
#include "foundation/registry.h"
#include "ui/widgets/plain_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

void PaymentChannelsTableModel::setChannels(const QList<QJsonObject>& channels)
{
    beginResetModel();
    _channels = channels;
    endResetModel();
}

QVariant PaymentChannelsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const QJsonObject& c = _channels.at(index.row());
    switch (index.column()) {
    case 0: return PaymentChannels::typeCell(c);
    case 1: return PaymentChannels::bankCell(c);
    case 2: return PaymentChannels::accountCell(c);
    case 3: return PaymentChannels::shortCodeCell(c);
    default: return PaymentChannels::statusCell(c);
    }
}

QVariant PaymentChannelsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* names[] = {"TYPE", "BANK", "BANK ACCOUNT", "SHORT CODE", "STATUS"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5)
        return QString::fromLatin1(names[section]);
    return {};
}

PaymentChannelsView::PaymentChannelsView(QWidget* parent)
    : QWidget(parent), _controller(new PaymentChannelsController(this)), _model(new PaymentChannelsTableModel(this))
{
    setObjectName(QStringLiteral("PaymentChannelsView"));
    auto& registry = Registry::instance();
    _banking = registry.tryFind<AgentBankingApiService>();
    if (!_banking)
        _banking = registry.put(new AgentBankingApiService());

    auto* col = new QVBoxLayout(this);
    auto* header = new QHBoxLayout();
    header->addWidget(new PlainLabel(QStringLiteral("Payment Channels")), 1);
    auto* create = new QPushButton(QStringLiteral("Create"));
    create->setObjectName(QStringLiteral("createChannelButton"));
    connect(create, &QPushButton::clicked, this, [this] { showEditDialog(std::nullopt); });
    header->addWidget(create);
    col->addLayout(header);

    _states = new QStackedWidget();
    auto* busy = new QProgressBar();
    busy->setRange(0, 0);
    busy->setAccessibleName(QStringLiteral("Loading"));
    _states->addWidget(busy);

    auto* tablePage = new QWidget();
    auto* tableCol = new QVBoxLayout(tablePage);
    _table = new QTableView();
    _table->setObjectName(QStringLiteral("channelsTable"));
    _table->setModel(_model);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->horizontalHeader()->setStretchLastSection(true);
    tableCol->addWidget(_table);
    auto* actions = new QHBoxLayout();
    auto* edit = new QPushButton(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("editChannelButton"));
    connect(edit, &QPushButton::clicked, this, [this] {
        if (auto c = selectedChannel())
            showEditDialog(*c);
    });
    auto* remove = new QPushButton(QStringLiteral("Delete"));
    remove->setObjectName(QStringLiteral("deleteChannelButton"));
    connect(remove, &QPushButton::clicked, this, [this] {
        if (auto c = selectedChannel())
            fireAndForget(_controller->deleteChannel(*c), QStringLiteral("PaymentChannelsView"));
    });
    actions->addStretch();
    actions->addWidget(edit);
    actions->addWidget(remove);
    tableCol->addLayout(actions);
    _states->addWidget(tablePage);

    auto* empty = new QWidget();
    auto* emptyCol = new QVBoxLayout(empty);
    auto* emptyText = new PlainLabel(QStringLiteral("No payment channels found. Click Create to add your first channel."));
    emptyText->setObjectName(QStringLiteral("emptyChannelsText"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(emptyText);
    auto* createFirst = new QPushButton(QStringLiteral("Create Payment Channel"));
    connect(createFirst, &QPushButton::clicked, this, [this] { showEditDialog(std::nullopt); });
    emptyCol->addWidget(createFirst, 0, Qt::AlignCenter);
    emptyCol->addStretch();
    _states->addWidget(empty);
    col->addWidget(_states, 1);

    connect(_controller, &PaymentChannelsController::loadingChanged, this, &PaymentChannelsView::refresh);
    connect(_controller, &PaymentChannelsController::channelsChanged, this, &PaymentChannelsView::refresh);
    refresh();
    fireAndForget(_controller->loadChannels(), QStringLiteral("PaymentChannelsView"));
}

void PaymentChannelsView::refresh()
{
    _model->setChannels(_controller->channels());
    _states->setCurrentIndex(_controller->loading() ? 0 : (_controller->channels().isEmpty() ? 2 : 1));
}

std::optional<QJsonObject> PaymentChannelsView::selectedChannel() const
{
    const QModelIndexList rows = _table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return _model->channels().value(rows.first().row());
}

void PaymentChannelsView::showEditDialog(std::optional<QJsonObject> channel)
{
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("paymentChannelDialog"));
    auto* form = new PaymentChannelForm(channel, &_controller->portal(), _banking, dialog);
    dialog->setWindowTitle(form->title());
    dialog->resize(600, dialog->sizeHint().height());
    auto* col = new QVBoxLayout(dialog);
    col->addWidget(new PlainLabel(form->title()));
    col->addWidget(new PlainLabel(QStringLiteral("Configure your payment integration")));
    auto* fields = new QFormLayout();
    auto* type = new QComboBox();
    type->setObjectName(QStringLiteral("channelTypeField"));
    type->addItems(PaymentChannels::channelTypes());
    fields->addRow(QStringLiteral("Channel Type"), type);
    auto* bank = new QComboBox();
    bank->setObjectName(QStringLiteral("bankField"));
    fields->addRow(QStringLiteral("Bank"), bank);
    auto* account = new QComboBox();
    account->setObjectName(QStringLiteral("accountField"));
    fields->addRow(QStringLiteral("Bank Account"), account);
    auto* identifier = new QLineEdit(form->identifier());
    identifier->setObjectName(QStringLiteral("identifierField"));
    identifier->setToolTip(QStringLiteral("Shortcode prefix"));
    fields->addRow(QStringLiteral("Identifier"), identifier);
    auto* active = new QCheckBox(QStringLiteral("Active Channel"));
    active->setObjectName(QStringLiteral("activeField"));
    active->setChecked(form->active());
    fields->addRow(active);
    col->addLayout(fields);
    auto* errors = new PlainLabel();
    errors->setObjectName(QStringLiteral("formErrors"));
    col->addWidget(errors);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* save = new QPushButton(form->saveLabel());
    save->setObjectName(QStringLiteral("saveChannelButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    col->addLayout(buttons);

    auto sync = [=]() {
        type->setCurrentText(form->channelType());
        bank->clear();
        if (form->loadingBanks()) {
            bank->addItem(QStringLiteral("Loading banks..."));
        } else {
            bank->addItem(QStringLiteral("Please select a bank"), QVariant());
            for (const QJsonObject& row : form->banks())
                if (auto id = PaymentChannels::idOf(row.value(QStringLiteral("id"))))
                    bank->addItem(PaymentChannels::bankLabel(row), *id);
            if (auto id = form->shownBankId())
                bank->setCurrentIndex(bank->findData(*id));
        }
        account->clear();
        if (form->loadingAccounts()) {
            account->addItem(QStringLiteral("Loading accounts..."));
        } else {
            account->addItem(QStringLiteral("Please select an account"), QVariant());
            for (const QJsonObject& row : form->accounts())
                if (auto id = PaymentChannels::idOf(row.value(QStringLiteral("id"))))
                    account->addItem(PaymentChannels::accountLabel(row), *id);
            if (auto id = form->shownAccountId())
                account->setCurrentIndex(account->findData(*id));
        }
        save->setEnabled(!form->isSaving());
    };
    auto* syncing_ = new bool(false);
    connect(dialog, &QObject::destroyed, [syncing_] { delete syncing_; });
    // Rebuilding the pick-lists must not read as the user choosing.
    auto resync = [=] {
        *syncing_ = true;
        sync();
        *syncing_ = false;
    };
    connect(form, &PaymentChannelForm::changed, dialog, resync);
    connect(type, &QComboBox::activated, dialog, [=](int index) {
        form->chooseChannelType(PaymentChannels::channelTypes().value(index));
    });
    connect(bank, &QComboBox::activated, dialog, [=](int index) {
        if (*syncing_)
            return;
        const QVariant id = bank->itemData(index);
        if (id.isValid())
            form->selectBank(id.toLongLong());
    });
    connect(account, &QComboBox::activated, dialog, [=](int index) {
        const QVariant id = account->itemData(index);
        form->selectAccount(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    connect(identifier, &QLineEdit::textEdited, form, &PaymentChannelForm::setIdentifier);
    connect(active, &QCheckBox::toggled, form, &PaymentChannelForm::setActive);
    QPointer<PaymentChannelsView> self(this);
    connect(save, &QPushButton::clicked, dialog, [=] {
        const PaymentChannelForm::Errors e = form->validate();
        errors->setText(QStringList({e.bank, e.account, e.identifier}).join(QLatin1Char('\n')).trimmed());
        QPointer<QDialog> d(dialog);
        fireAndForget([](QPointer<QDialog> d, PaymentChannelForm* form, QPointer<PaymentChannelsView> self) -> QCoro::Task<void> {
            const bool saved = co_await form->save();
            if (!saved || !d)
                co_return;
            d->accept();
            if (self)
                co_await self->_controller->loadChannels();
        }(d, form, self), QStringLiteral("PaymentChannelsView"));
    });
    resync();
    dialog->open();
    fireAndForget(form->start(), QStringLiteral("PaymentChannelsView"));
}
