#include "agent_portal/screens/payment_channels_view.h"

#include "agent_portal/controllers/payment_channel_form.h"
#include "agent_portal/controllers/payment_channels_controller.h"
#include "agent_portal/models/payment_channel_rules.h"
#include "foundation/async.h"
#include "foundation/json_readers.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/toggle_switch.h"
#include "ui/widgets/ui_kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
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
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole && index.column() == 5)
        return int(Qt::AlignCenter);
    if (role == Qt::ToolTipRole && index.column() == 5)
        return QStringLiteral("Actions");
    if (role == Qt::ForegroundRole && index.column() == 4)
        return PaymentChannels::statusCell(_channels.at(index.row())) == QLatin1String("Active") ? QColor(0x43A047)
                                                                                                : QColor(0x757575);
    if (role != Qt::DisplayRole)
        return {};
    const QJsonObject& c = _channels.at(index.row());
    switch (index.column()) {
    case 0: return PaymentChannels::typeCell(c);
    case 1: return PaymentChannels::bankCell(c);
    case 2: return PaymentChannels::accountCell(c);
    case 3: return PaymentChannels::shortCodeCell(c);
    case 4: return PaymentChannels::statusCell(c);
    default: return QStringLiteral("⋮");
    }
}

QVariant PaymentChannelsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* names[] = {"TYPE", "BANK", "BANK ACCOUNT", "SHORT CODE", "STATUS", "ACTIONS"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 6)
        return QString::fromLatin1(names[section]);
    return {};
}

namespace {
// A field that waits for its pick-list: a small spinner and a grey text.
QWidget* loadingField(const QString& label, const QString& name)
{
    auto* box = new QWidget();
    box->setObjectName(name);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->addWidget(new DotSpinner(ThemeController::current().primary, 16));
    row->addWidget(PlainLabel::make(label, 13, 400, Material::grey600)->wrapped(), 1);
    return box;
}
} // namespace

PaymentChannelsView::~PaymentChannelsView()
{
    // The open dialog's form works on this view's services: it goes with the view.
    if (_channelDialog) {
        QPointer<ModalHost> host(ModalHost::hostOf(_channelDialog));
        delete _channelDialog.data();
        if (host)
            host->finish(ModalHost::Dismissed);
    }
}

PaymentChannelsView::PaymentChannelsView(QWidget* parent)
    : QWidget(parent), _controller(new PaymentChannelsController(this)), _model(new PaymentChannelsTableModel(this))
{
    setObjectName(QStringLiteral("PaymentChannelsView"));
    _lookups = &LookupsApiService::registered();
    const AppTheme theme = ThemeController::current();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(12);
    auto* header = new QHBoxLayout();
    auto* title = PlainLabel::make(QStringLiteral("Payment Channels"), 18, 700, theme.textPrimary,
                                   QStringLiteral("channelsTitle"))->wrapped();
    header->addWidget(title, 1);
    auto* create = new QPushButton(QStringLiteral("Create"));
    create->setObjectName(QStringLiteral("createChannelButton"));
    create->setIcon(UiKit::icon(QStringLiteral("plus"), QStringLiteral("wallet"), Qt::white, 18));
    UiKit::styleFilledButton(create, theme.primary, 8, 14);
    connect(create, &QPushButton::clicked, this, [this] { showEditDialog(std::nullopt); });
    header->addWidget(create);
    col->addLayout(header);

    _states = new QStackedWidget();
    auto* busyPage = new QWidget();
    auto* busyCol = new QVBoxLayout(busyPage);
    auto* busy = new DotSpinner(theme.primary, 36);
    busy->setObjectName(QStringLiteral("channelsLoading"));
    busy->setAccessibleName(QStringLiteral("Loading"));
    busyCol->addStretch();
    busyCol->addWidget(busy, 0, Qt::AlignCenter);
    busyCol->addStretch();
    _states->addWidget(busyPage);

    _table = new QTableView();
    _table->setObjectName(QStringLiteral("channelsTable"));
    _table->setModel(_model);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->setShowGrid(false);
    _table->setFrameShape(QFrame::NoFrame);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setDefaultSectionSize(60);
    _table->horizontalHeader()->setFixedHeight(52);
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _table->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Fixed);
    _table->horizontalHeader()->resizeSection(5, 90);
    _table->horizontalHeader()->setMinimumSectionSize(110);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _table->setContextMenuPolicy(Qt::CustomContextMenu);
    auto styleTable = [table = _table] {
        table->setStyleSheet(QStringLiteral("QTableView { background: transparent; border: none; }"
                                            "QTableView::item { border-bottom: 0.5px solid %1; padding: 0 8px; }"
                                            "QHeaderView::section { background: transparent; border: none; border-bottom: 0.5px solid %1;"
                                            " font-weight: 700; padding: 0 8px; }")
                                 .arg(UiKit::css(ThemeController::current().divider)));
    };
    styleTable();
    connect(_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == 5)
            showActionsMenu(index.row(), _table->viewport()->mapToGlobal(_table->visualRect(index).bottomLeft()));
    });
    connect(_table, &QTableView::activated, this, [this](const QModelIndex& index) {
        showActionsMenu(index.row(), _table->viewport()->mapToGlobal(_table->visualRect(index).center()));
    });
    connect(_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = _table->indexAt(at);
        if (index.isValid())
            showActionsMenu(index.row(), _table->viewport()->mapToGlobal(at));
    });
    QVBoxLayout* tableCol = nullptr;
    Card* tableCard = UiKit::card(&tableCol, 8);
    tableCol->setContentsMargins(20, 4, 20, 8);
    tableCol->addWidget(_table);
    _states->addWidget(tableCard);

    auto* empty = new QWidget();
    auto* emptyCol = new QVBoxLayout(empty);
    emptyCol->addSpacing(24);
    auto* emptyText = PlainLabel::make(QStringLiteral("No payment channels found. Click Create to add your first channel."), 14, 400,
                           Material::grey600, QStringLiteral("emptyChannelsText"))->wrapped();
    emptyText->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(emptyText);
    emptyCol->addSpacing(16);
    auto* createFirst = new QPushButton(QStringLiteral("Create Payment Channel"));
    createFirst->setObjectName(QStringLiteral("createFirstChannelButton"));
    UiKit::styleFilledButton(createFirst, theme.primary, 8, 14);
    connect(createFirst, &QPushButton::clicked, this, [this] { showEditDialog(std::nullopt); });
    emptyCol->addWidget(createFirst, 0, Qt::AlignCenter);
    emptyCol->addStretch();
    _states->addWidget(empty);

    auto* cardsPage = new QWidget();
    _cards = new QVBoxLayout(cardsPage);
    _cards->setContentsMargins(0, 0, 0, 0);
    _cards->setSpacing(8);
    _states->addWidget(UiKit::transparentScroll(cardsPage));
    col->addWidget(_states, 1);

    connect(_controller, &PaymentChannelsController::loadingChanged, this, &PaymentChannelsView::refresh);
    connect(_controller, &PaymentChannelsController::channelsChanged, this, &PaymentChannelsView::refresh);
    // A switch keeps the page and the list: only the colours are redone (the
    // narrow cards are painted anew from the same rows).
    onThemeChange(this, [this, title, create, busy, createFirst, tableCard, styleTable] {
        const AppTheme now = ThemeController::current();
        title->styled(18, 700, now.textPrimary);
        UiKit::styleFilledButton(create, now.primary, 8, 14);
        UiKit::styleFilledButton(createFirst, now.primary, 8, 14);
        busy->setColor(now.primary);
        if (auto* theme = Registry::instance().tryFind<ThemeController>())
            tableCard->applyDecoration(theme->getContainerDecoration());
        styleTable();
        if (_cardsShown)
            rebuildCards();
    });
    refresh();
    fireAndForget(_controller->loadChannels(), QStringLiteral("PaymentChannelsView"));
    followWidth(this, [this] { widthCrossed(); });
}

void PaymentChannelsView::widthCrossed()
{
    if (Responsive::isMobile(this) != _cardsShown)
        refresh();
}

void PaymentChannelsView::refresh()
{
    _model->setChannels(_controller->channels());
    _cardsShown = Responsive::isMobile(this);
    if (_controller->loading())
        _states->setCurrentIndex(0);
    else if (_controller->channels().isEmpty())
        _states->setCurrentIndex(2);
    else if (_cardsShown) {
        rebuildCards();
        _states->setCurrentIndex(3);
    } else
        _states->setCurrentIndex(1);
}

void PaymentChannelsView::rebuildCards()
{
    while (QLayoutItem* item = _cards->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const AppTheme theme = ThemeController::current();
    for (const QJsonObject& channel : _controller->channels()) {
        auto* card = new Card();
        card->setObjectName(QStringLiteral("channelCard"));
        card->setFill(theme.cardColor);
        card->setRadius(8);
        card->setShadow(QColor(0, 0, 0, 25), QPointF(0, 1), 6);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(12, 12, 12, 12);
        auto* lines = new QVBoxLayout();
        lines->setSpacing(4);
        const QStringList texts = PaymentChannels::cardLines(channel);
        for (int i = 0; i < texts.size(); ++i)
            lines->addWidget(PlainLabel::make(texts.at(i), i == 2 ? 12 : 14, i == 0 ? 700 : 400,
                                  i == 2 ? Material::grey600 : theme.textPrimary, QStringLiteral("cardLine%1").arg(i))->wrapped());
        row->addLayout(lines, 1);
        auto* edit = UiKit::iconButton(QStringLiteral("edit"), QStringLiteral("settings"), QStringLiteral("Edit"), theme.primary, 18);
        edit->setObjectName(QStringLiteral("editCardButton"));
        edit->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 18px; padding: 8px; }")
                                .arg(UiKit::css(Material::withOpacity(theme.primary, 0.12))));
        auto* remove = UiKit::iconButton(QStringLiteral("trash"), QStringLiteral("x"), QStringLiteral("Delete"), Material::red, 18);
        remove->setObjectName(QStringLiteral("deleteCardButton"));
        remove->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 18px; padding: 8px; }")
                                  .arg(UiKit::css(Material::withOpacity(Material::red, 0.12))));
        connect(edit, &QToolButton::clicked, this, [this, channel] { showEditDialog(channel); });
        connect(remove, &QToolButton::clicked, this, [this, channel] {
            fireAndForget(_controller->deleteChannel(channel), QStringLiteral("PaymentChannelsView"));
        });
        row->addWidget(edit);
        row->addWidget(remove);
        _cards->addWidget(card);
    }
    _cards->addStretch();
}

void PaymentChannelsView::showActionsMenu(int row, const QPoint& globalPos)
{
    if (row < 0 || row >= _model->channels().size())
        return;
    const QJsonObject channel = _model->channels().at(row);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("channelActionsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* edit = menu->addAction(UiKit::icon(QStringLiteral("edit"), QStringLiteral("settings"), Material::blue, 18),
                                    QStringLiteral("Edit"));
    edit->setData(QStringLiteral("edit"));
    QAction* remove = menu->addAction(UiKit::icon(QStringLiteral("trash"), QStringLiteral("x"), Material::red, 18),
                                      QStringLiteral("Delete"));
    remove->setData(QStringLiteral("delete"));
    connect(edit, &QAction::triggered, this, [this, channel] { showEditDialog(channel); });
    connect(remove, &QAction::triggered, this, [this, channel] {
        fireAndForget(_controller->deleteChannel(channel), QStringLiteral("PaymentChannelsView"));
    });
    menu->popup(globalPos);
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
    const AppTheme theme = ThemeController::current();
    auto* form = new PaymentChannelForm(channel, &_controller->portal(), _lookups);
    FormDialog::Options o;
    o.title = form->title();
    o.submitLabel = form->saveLabel();
    o.objectName = QStringLiteral("paymentChannelDialog");
    o.discardMessage = QStringLiteral("The channel details you entered will be lost.");
    // Full screen only in the mobile width class; a tablet gets the box too,
    // 600 wide, narrower only when the window leaves no room around it.
    o.boxOnTablet = true;
    o.maxWidth = 600;
    o.windowRoom = 80;
    o.boxRadius = 24;
    o.maxHeight = 720;
    o.band = {.shown = true,
              .subtitle = QStringLiteral("Configure your payment integration"),
              .icon = form->isEdit() ? QStringLiteral("edit") : QStringLiteral("plus"),
              .fallbackIcon = form->isEdit() ? QStringLiteral("settings") : QStringLiteral("wallet")};
    auto* dialog = new FormDialog(o, this);
    // The page redoes only its own colours on a switch; an open dialog follows by itself.
    followTheme(dialog);
    form->setParent(dialog);
    dialog->setProperty("narrow", dialog->isFullScreen());
    _channelDialog = dialog;
    QVBoxLayout* body = dialog->body();
    body->setSpacing(8);

    auto* info = new QWidget();
    info->setObjectName(QStringLiteral("channelInfoPanel"));
    info->setAttribute(Qt::WA_StyledBackground);
    info->setStyleSheet(QStringLiteral("#channelInfoPanel { background: %1; border-radius: 16px; }")
                            .arg(UiKit::css(Material::withOpacity(theme.primary, theme.dark ? 0.18 : 0.08))));
    auto* infoCol = new QVBoxLayout(info);
    infoCol->setContentsMargins(16, 16, 16, 16);
    infoCol->setSpacing(8);
    infoCol->addWidget(PlainLabel::make(QStringLiteral("What is a Payment Channel?"), 14, 700, theme.textPrimary)->wrapped());
    infoCol->addWidget(PlainLabel::make(QStringLiteral("A payment channel links a bank or payment provider to your Zandrell Agent Account. "
                                           "When tenants pay via the provider, notifications are sent automatically to Zandrell "
                                           "which updates records and reconciles payments in real time."),
                            13, 400, theme.textPrimary)->wrapped());
    infoCol->addWidget(PlainLabel::make(QStringLiteral("How automation works"), 14, 700, theme.textPrimary)->wrapped());
    infoCol->addWidget(PlainLabel::make(QStringLiteral("1) Tenant pays using the payment provider and includes the identifier shortcode (e.g., "
                                           "123456#UnitNumber).\n\n2) The provider sends a payment notification message to your "
                                           "device, to the tenant`s device and an electronic notification to Zandrell System.\n\n"
                                           "3) Zandrell receives the notification, matches your Zandrell Agent Account by your "
                                           "shortcode, and automatically marks the payment and reconciles it — no manual entry "
                                           "needed."),
                            13, 400, theme.textPrimary)->wrapped());
    body->addWidget(info);
    body->addSpacing(16);
    auto* caption = PlainLabel::make(QStringLiteral("CHANNEL DETAILS"), 12, 700, Material::grey600)->wrapped();
    QFont capFont = caption->font();
    capFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    caption->setFont(capFont);
    body->addWidget(caption);
    auto fieldLabel = [&](const QString& t) { body->addWidget(PlainLabel::make(t, 13, 600, theme.textPrimary)->wrapped()); };

    fieldLabel(QStringLiteral("Channel Type"));
    auto* type = new QComboBox();
    type->setObjectName(QStringLiteral("channelTypeField"));
    type->setAccessibleName(QStringLiteral("Channel Type"));
    type->setStyleSheet(UiKit::fieldStyle());
    const QIcon lock = UiKit::icon(QStringLiteral("lock"), QStringLiteral("x"), Material::grey500, 14);
    for (const QString& t : PaymentChannels::channelTypes())
        type->addItem(t == QLatin1String("bank") ? QIcon() : lock, t);
    // An edited channel of another type shows that type.
    if (type->findText(form->channelType()) < 0)
        type->addItem(form->channelType());
    body->addWidget(type);

    fieldLabel(QStringLiteral("Bank"));
    auto* bankLoading = loadingField(QStringLiteral("Loading banks..."), QStringLiteral("bankLoading"));
    auto* bank = new QComboBox();
    bank->setObjectName(QStringLiteral("bankField"));
    bank->setAccessibleName(QStringLiteral("Bank"));
    bank->setStyleSheet(UiKit::fieldStyle());
    body->addWidget(bankLoading);
    body->addWidget(bank);
    auto* bankError = PlainLabel::fieldMessage(QStringLiteral("bankError"));
    body->addWidget(bankError);

    fieldLabel(QStringLiteral("Bank Account"));
    auto* accountLoading = loadingField(QStringLiteral("Loading accounts..."), QStringLiteral("accountLoading"));
    auto* account = new QComboBox();
    account->setObjectName(QStringLiteral("accountField"));
    account->setAccessibleName(QStringLiteral("Bank Account"));
    account->setStyleSheet(UiKit::fieldStyle());
    body->addWidget(accountLoading);
    body->addWidget(account);
    auto* accountError = PlainLabel::fieldMessage(QStringLiteral("accountError"));
    body->addWidget(accountError);

    auto* identifierRow = new QHBoxLayout();
    identifierRow->addWidget(PlainLabel::make(QStringLiteral("Identifier"), 13, 600, theme.textPrimary)->wrapped());
    auto* infoIcon = UiKit::iconLabel(QStringLiteral("info-circle"), QStringLiteral("info-circle"), Material::grey600, 16);
    infoIcon->setToolTip(QStringLiteral("Shortcode prefix"));
    identifierRow->addWidget(infoIcon);
    identifierRow->addStretch();
    body->addLayout(identifierRow);
    auto* identifier = new QLineEdit(form->identifier());
    identifier->setObjectName(QStringLiteral("identifierField"));
    identifier->setAccessibleName(QStringLiteral("Identifier"));
    identifier->setToolTip(QStringLiteral("Shortcode prefix"));
    identifier->setStyleSheet(UiKit::fieldStyle());
    body->addWidget(identifier);
    body->addWidget(PlainLabel::make(QStringLiteral("Shortcode prefix used to identify payments. Tenants can append unit when paying "
                                        "(e.g., 123456#UnitNumber)."),
                         12, 400, Material::grey600)->wrapped());
    auto* identifierError = PlainLabel::fieldMessage(QStringLiteral("identifierError"));
    body->addWidget(identifierError);

    auto* activeRow = new QWidget();
    activeRow->setObjectName(QStringLiteral("activeRow"));
    activeRow->setAttribute(Qt::WA_StyledBackground);
    activeRow->setStyleSheet(QStringLiteral("#activeRow { border: 1px solid %1; border-radius: 10px; }")
                                 .arg(UiKit::css(theme.inputEnabledBorder)));
    auto* activeLayout = new QHBoxLayout(activeRow);
    activeLayout->setContentsMargins(14, 10, 14, 10);
    activeLayout->addWidget(PlainLabel::make(QStringLiteral("Active Channel"), 14, 500, theme.textPrimary)->wrapped(), 1);
    auto* active = new ToggleSwitch();
    active->setObjectName(QStringLiteral("activeField"));
    active->setAccessibleName(QStringLiteral("Active Channel"));
    active->setOnColor(Material::green);
    active->setChecked(form->active());
    activeLayout->addWidget(active);
    body->addSpacing(8);
    body->addWidget(activeRow);
    body->addStretch();

    // What the user changed, so that an outside click asks before dropping it.
    auto touched = std::make_shared<bool>(false);
    dialog->setChangeCheck([touched] { return *touched; });

    auto sync = [=]() {
        type->setCurrentText(form->channelType());
        bankLoading->setVisible(form->loadingBanks());
        bank->setVisible(!form->loadingBanks());
        bank->clear();
        if (!form->loadingBanks()) {
            bank->addItem(QStringLiteral("Please select a bank"), QVariant());
            for (const QJsonObject& row : form->banks())
                if (auto id = PaymentChannels::idOf(row.value(QStringLiteral("id"))))
                    bank->addItem(PaymentChannels::bankLabel(row), *id);
            if (auto id = form->shownBankId())
                bank->setCurrentIndex(bank->findData(*id));
        }
        accountLoading->setVisible(form->loadingAccounts());
        account->setVisible(!form->loadingAccounts());
        account->clear();
        if (!form->loadingAccounts()) {
            account->addItem(QStringLiteral("Please select an account"), QVariant());
            for (const QJsonObject& row : form->accounts())
                if (auto id = PaymentChannels::idOf(row.value(QStringLiteral("id"))))
                    account->addItem(PaymentChannels::accountLabel(row), *id);
            if (auto id = form->shownAccountId())
                account->setCurrentIndex(account->findData(*id));
        }
    };
    auto syncing = std::make_shared<bool>(false);
    // Rebuilding the pick-lists must not read as the user choosing.
    auto resync = [=] {
        *syncing = true;
        sync();
        *syncing = false;
    };
    connect(form, &PaymentChannelForm::changed, dialog, resync);
    connect(type, &QComboBox::activated, dialog, [=](int index) {
        *touched = true;
        form->chooseChannelType(type->itemText(index));
    });
    connect(bank, &QComboBox::activated, dialog, [=](int index) {
        if (*syncing)
            return;
        *touched = true;
        const QVariant id = bank->itemData(index);
        if (id.isValid())
            form->selectBank(id.toLongLong());
    });
    connect(account, &QComboBox::activated, dialog, [=](int index) {
        *touched = true;
        const QVariant id = account->itemData(index);
        form->selectAccount(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    connect(identifier, &QLineEdit::textEdited, form, [=](const QString& t) {
        *touched = true;
        form->setIdentifier(t);
    });
    connect(active, &QAbstractButton::toggled, form, [=](bool on) {
        *touched = true;
        form->setActive(on);
    });
    // The messages go under the fields; the save itself asks to fix them.
    dialog->setFormCheck([=] {
        const PaymentChannelForm::Errors e = form->validate();
        bankError->showMessage(e.bank);
        accountError->showMessage(e.account);
        identifierError->showMessage(e.identifier);
        return true;
    });
    dialog->setReportedSubmit([form] { return form->save(); });
    resync();
    QPointer<PaymentChannelForm> alive(form);
    fireAndForget([](FormDialog* dialog, QPointer<PaymentChannelsView> self) -> QCoro::Task<void> {
        const int result = co_await FormDialog::open(dialog, self);
        if (result == ModalHost::Accepted && self)
            co_await self->_controller->loadChannels();
    }(dialog, QPointer<PaymentChannelsView>(this)), QStringLiteral("PaymentChannelsView"));
    if (alive)
        fireAndForget(form->start(), QStringLiteral("PaymentChannelsView"));
}
