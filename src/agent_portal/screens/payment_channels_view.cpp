/*
 * Shows the payment channels as a table on a wide page and as painted cards otherwise, with
 * create, edit and delete. The controller's list loads the rows, its rowsChanged signal copies
 * them into the model, and the cards are painted from that model. Create and edit open the dialog
 * and delete goes to the controller; a saved or deleted channel shows up through a reload, not by
 * changing the model directly. An open dialog uses services reached through this view, so it is
 * destroyed before the controller.
 */
#include "agent_portal/screens/payment_channels_view.h"

#include "agent_portal/controllers/payment_channels_controller.h"
#include "agent_portal/models/payment_channel_rules.h"
#include "agent_portal/screens/payment_channel_dialog.h"
#include "foundation/async.h"
#include "lookups/api/lookups_api_service.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kChannelsTag = QStringLiteral("PaymentChannelsView");
constexpr int kChannelCardHeight = 96;
constexpr int kChannelButton = 36;
} // namespace

// ---------------------------------------------------------------- cards

PaymentChannelCardDelegate::PaymentChannelCardDelegate(PaymentChannelsModel* model, QObject* parent)
    : CardActionDelegate(parent), _model(model)
{
}

QSize PaymentChannelCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The extra 8 pixels are the gap between cards: paint and buttonRect both take 4 off at the
    // top and 4 at the bottom.
    return {option.rect.width(), kChannelCardHeight + 8};
}

// Used for painting and for finding the clicked button, so the two cannot drift apart. With
// card.right() at 399, delete covers 352 to 387 and edit, 44 further left, 308 to 343. The + 1 is
// there because QRect::right() is the last pixel inside the rectangle. An action other than "edit"
// gets the place of delete.
QRect PaymentChannelCardDelegate::buttonRect(const QRect& row, const QString& action)
{
    const QRect card = row.adjusted(0, 4, 0, -4);
    const int right = card.right() - 12 - (action == QLatin1String("edit") ? kChannelButton + 8 : 0);
    return {right - kChannelButton + 1, card.center().y() - kChannelButton / 2, kChannelButton, kChannelButton};
}

QString PaymentChannelCardDelegate::actionAt(const QStyleOptionViewItem& option, const QModelIndex&, QPoint pos) const
{
    // The whole square counts as the button, including the corners outside the painted circle.
    for (const QString& key : {QStringLiteral("edit"), QStringLiteral("delete")})
        if (buttonRect(option.rect, key).contains(pos))
            return key;
    return {};
}

void PaymentChannelCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Keeps an index past the model's current rows away from the row() call below.
    if (index.row() >= _model->rowCount())
        return;
    const AppTheme theme = ThemeController::current();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(0, 4, 0, -4);
    QPainterPath path;
    path.addRoundedRect(card, 8, 8);
    // The shadow is the card's own shape moved down one pixel. It is drawn first, so the card
    // covers all but its lower edge.
    p->fillPath(path.translated(0, 1), QColor(0, 0, 0, 25));
    p->fillPath(path, theme.cardColor);
    if (option.state & QStyle::State_HasFocus)
        p->strokePath(path, QPen(theme.primary, 1));
    const QStringList lines = PaymentChannels::cardLines(_model->row(index.row()));
    // Edit is the leftmost button, so text that ends 12 pixels before it stays clear of both.
    const int textRight = buttonRect(option.rect, QStringLiteral("edit")).left() - 12;
    QFont font = option.font;
    qreal y = card.top() + 14;
    // The three lines start 14, 38 and 62 pixels below the card's top and are 20 tall, so the last
    // ends at 82, inside the height of 96. A fourth would start at 86 and run over the edge.
    for (int i = 0; i < lines.size(); ++i) {
        font.setPixelSize(i == 2 ? 12 : 14);
        font.setWeight(i == 0 ? QFont::Bold : QFont::Normal);
        p->setFont(font);
        p->setPen(i == 2 ? Material::grey600 : theme.textPrimary);
        const QRectF line(card.left() + 12, y, textRight - card.left() - 12, 20);
        // Measured with the font just set, since the bold first line needs more room than a normal
        // one.
        p->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(font).elidedText(lines.at(i), Qt::ElideRight, int(line.width())));
        y += 24;
    }
    for (const auto& [key, icon, colour] : {std::tuple{QStringLiteral("edit"), QStringLiteral("edit"), theme.primary},
                                            std::tuple{QStringLiteral("delete"), QStringLiteral("trash"), QColor(Material::red)}}) {
        const QRect b = buttonRect(option.rect, key);
        QPainterPath round;
        round.addEllipse(QRectF(b));
        p->fillPath(round, Material::withOpacity(colour, 0.12));
        // Taking 9 off each side of the 36 pixel button leaves 18, the size the icon is made for.
        UiKit::icon(icon, QStringLiteral("x"), colour, 18).paint(p, b.adjusted(9, 9, -9, -9));
    }
    p->restore();
}

// ---------------------------------------------------------------- page

QList<PaymentChannelsModel::Column> PaymentChannelsView::columns()
{
    using Column = PaymentChannelsModel::Column;
    Column type{.headerText = QStringLiteral("TYPE")};
    type.text = PaymentChannels::typeCell;
    Column bank{.headerText = QStringLiteral("BANK")};
    bank.text = PaymentChannels::bankCell;
    Column account{.headerText = QStringLiteral("BANK ACCOUNT")};
    account.text = PaymentChannels::accountCell;
    Column code{.headerText = QStringLiteral("SHORT CODE")};
    code.text = PaymentChannels::shortCodeCell;
    Column status{.headerText = QStringLiteral("STATUS")};
    status.text = PaymentChannels::statusCell;
    status.color = [](const QJsonObject& c) {
        // Compares the displayed word, so a new wording in statusCell must be repeated here or
        // active channels lose their green.
        return PaymentChannels::statusCell(c) == QLatin1String("Active") ? QColor(0x43A047) : QColor(0x757575);
    };
    return {type, bank, account, code, status, PaymentChannelsModel::actionsCell(QStringLiteral("ACTIONS"))};
}

PaymentChannelsView::~PaymentChannelsView()
{
    // The open dialog's form works on this view's services: it goes with the view.
    if (_channelDialog) {
        // Looked up before the delete, as it needs the living dialog, and guarded in case the host
        // goes with it. The controller is a child of this view and is destroyed only after this
        // body, so the form's service still exists here. Dismissed is not the result that makes
        // the dialog reload the list.
        QPointer<ModalHost> host(ModalHost::hostOf(_channelDialog));
        delete _channelDialog.data();
        if (host)
            host->finish(ModalHost::Dismissed);
    }
}

// The controller is a child and goes with the page. The lookups service is only borrowed and has
// to outlive the view.
PaymentChannelsView::PaymentChannelsView(QWidget* parent)
    : QWidget(parent), _controller(new PaymentChannelsController(this)), _lookups(&LookupsApiService::registered())
{
    setObjectName(QStringLiteral("PaymentChannelsView"));
    // A switch keeps the page and the list: the colours made from the theme follow it.
    followTheme(this);
    const AppTheme theme = ThemeController::current();
    // The row is ignored: each channel offers the same two actions. Their keys must match those
    // tested in the rowActionRequested handler below.
    _model = new PaymentChannelsModel(columns(), [](const QJsonObject&) {
        return QList<RowAction>{{.key = QStringLiteral("edit"), .text = QStringLiteral("Edit"), .color = Material::blue,
                                 .icon = QStringLiteral("edit")},
                                {.key = QStringLiteral("delete"), .text = QStringLiteral("Delete"), .color = Material::red,
                                 .icon = QStringLiteral("trash"), .colorText = true}};
    }, this);
    ListPageScaffold::Options o{.title = QStringLiteral("Payment Channels"), .refresh = false,
                                .primaryText = QStringLiteral("Create"), .pageSizeSelector = false,
                                .errorsReportedElsewhere = true};
    o.tableFromTablet = true;
    PaymentChannelList* list = _controller->channelList();
    _page = new ListPageScaffold(o, _model, list, this);
    _page->cards()->setItemDelegate(new PaymentChannelCardDelegate(_model, _page->cards()));
    (new QVBoxLayout(this))->addWidget(_page);

    auto* empty = new QWidget();
    auto* emptyCol = new QVBoxLayout(empty);
    emptyCol->addSpacing(24);
    auto* emptyText = PlainLabel::make(QStringLiteral("No payment channels found. Click Create to add your first channel."), 14,
                                       400, Material::grey600, QStringLiteral("emptyChannelsText"))->wrapped();
    emptyText->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(emptyText);
    emptyCol->addSpacing(16);
    auto* createFirst = new QPushButton(QStringLiteral("Create Payment Channel"));
    createFirst->setObjectName(QStringLiteral("createFirstChannelButton"));
    UiKit::styleFilledButton(createFirst, theme.primary, 8, 14);
    emptyCol->addWidget(createFirst, 0, Qt::AlignCenter);
    emptyCol->addStretch();
    _page->setEmptyPanel(empty);
    // The scaffold may have no primary button, so the pointer is tested before styling.
    if (QPushButton* create = _page->primaryButton())
        UiKit::styleFilledButton(create, theme.primary, 8, 14);

    auto sync = [this, list] { _model->showRows(list->rows()); };
    connect(list, &PagedListBase::rowsChanged, this, sync);
    connect(_page, &ListPageScaffold::primaryRequested, this, [this] { showEditDialog(std::nullopt); });
    connect(createFirst, &QPushButton::clicked, this, [this] { showEditDialog(std::nullopt); });
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString& key) {
        if (row < 0 || row >= _model->rowCount())
            return;
        // The delayed call gets a copy of the channel, not its row number, because a reload in
        // between could put another channel in that row.
        const QJsonObject channel = _model->row(row);
        // Entries act once their menu has closed.
        QTimer::singleShot(0, this, [this, channel, key] {
            if (key == QLatin1String("edit"))
                showEditDialog(channel);
            else if (key == QLatin1String("delete"))
                fireAndForget(_controller->deleteChannel(channel), kChannelsTag);
        });
    });
    // Comes last because the load runs inside this call up to its first suspension, and by then
    // the list must be connected to the model.
    fireAndForget(_controller->loadChannels(), kChannelsTag);
}

bool PaymentChannelsView::showsCards() const { return !_page->isWide(); }

void PaymentChannelsView::showEditDialog(std::optional<QJsonObject> channel)
{
    // Without a channel the dialog creates one, otherwise it edits the one given. The pointer is
    // kept so that the destructor can find a dialog that is still open.
    _channelDialog = PaymentChannelDialog::open(this, _controller, _lookups, std::move(channel));
}
