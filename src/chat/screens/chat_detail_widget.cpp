/*
 * Shows the open conversation as a header, a bottom-anchored message list and an input area, and
 * swaps in a details, members or gallery panel when the controller's flags ask for one. Controller
 * signals drive it: each leads to a refresh method that reads the controller's current values
 * again. The list runs oldest to newest through an adapter that reverses the source model and adds
 * one row at the top for the history loader. Scrolling, range changes and finished loads all end
 * in checkLoader, which asks for older messages. Typed text passes through _onTextChanged to the
 * counter, the send button and the typing status, and is kept as a draft per conversation.
 */
#include "chat/screens/chat_detail_widget.h"

#include "chat/controllers/chat_controller.h"
#include "chat/models/chat_details.h"
#include "chat/models/chat_labels.h"
#include "chat/models/chat_rows.h"
#include "chat/screens/chat_conversation_header.h"
#include "chat/screens/chat_info_panels.h"
#include "chat/screens/chat_media_gallery_screen.h"
#include "chat/screens/chat_message_bubble.h"
#include "chat/screens/group_members_widget.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/list/json_rows_model.h"
#include "ui/dialogs/loading_card.h"
#include "ui/list/list_end_marker.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/load_states.h"
#include "ui/widgets/message_composer.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used three ways that must agree: the height of row 0, the height of the loader placed over it,
// and the scroll distance from the top within which the loader counts as reached.
constexpr int kLoaderHeight = 40;
constexpr int kMaxLines = 5;

// Row 0 of the pane's history: room for the loader, which is a widget over it.
class LoaderRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // No width of its own: a list row takes the view's width as it is now, so a
        // width read before a scroll bar showed cannot make it scroll sideways.
        return QSize(0, kLoaderHeight);
    }
    // Paints nothing, since the loader widget lying over the row does the drawing.
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
};

} // namespace

// --- the rows ------------------------------------------------------------------

ChatPaneRows::ChatPaneRows(QAbstractItemModel* source, QObject* parent) : QAbstractListModel(parent), _source(source)
{
    // Source row i of n shows at n - i: its newest (0) last, the loader first.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int last) {
        // The source has not changed yet, so n is the old count. With n = 3, a new message at
        // source row 0 gives row 4, the end; two older ones at source rows 3 and 4 give rows 1 and
        // 2, just below the loader.
        const int n = _source->rowCount();
        beginInsertRows({}, n - first + 1, n - first + 1 + (last - first));
    });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        // Here too n is the count before the change, and the range flips: removing source rows 0
        // to 1 of 5 removes rows 4 to 5.
        const int n = _source->rowCount();
        beginRemoveRows({}, n - last, n - first);
    });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    // A begin call here must be matched by its end call from the source's later signal, so both
    // halves of the reset are forwarded.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { Q_EMIT layoutAboutToBeChanged(); });
    connect(source, &QAbstractItemModel::layoutChanged, this, [this] { Q_EMIT layoutChanged(); });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                // Reversal swaps the ends of the range: with n = 5, source rows 1 to 3 show at
                // rows 2 to 4, so the source's last row gives the first index.
                const int n = _source->rowCount();
                Q_EMIT dataChanged(index(n - to.row()), index(n - from.row()), roles);
            });
}

// The loader row is counted even when the source is empty, so row 0 exists at all times and
// refreshLoader can ask for its place.
int ChatPaneRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : _source->rowCount() + 1; }

// Inverse of the n - i mapping. With three messages, row 1 gives 2 (the oldest) and row 3 gives 0
// (the newest); the loader row and rows out of range give -1.
int ChatPaneRows::sourceRow(int row) const
{
    if (row <= 0 || row > _source->rowCount())
        return -1;
    return _source->rowCount() - row;
}

QVariant ChatPaneRows::data(const QModelIndex& index, int role) const
{
    const int source = sourceRow(index.row());
    if (source < 0) {
        // The loader row has no message, but this role still yields a JSON object, an empty one,
        // so its type is the same for each row. Other roles give an invalid value.
        if (role == JsonRowsModel::RowRole)
            return QVariant::fromValue(QJsonObject());
        return {};
    }
    return _source->index(source, 0).data(role);
}

// --- the pane ---------------------------------------------------------------------

QString ChatDetailWidget::counterText(int count)
{
    // An empty field shows no counter. Otherwise the text is what is left: 0 exactly at the limit,
    // and -3 when three characters over it.
    if (count <= 0)
        return {};
    if (count <= kMaxLength)
        return QString::number(kMaxLength - count);
    return QStringLiteral("-") + QString::number(count - kMaxLength);
}

// Gives an empty text when there is no block, or when neither side is named as the blocker.
QString ChatDetailWidget::blockedText(const QJsonValue& blockInfo)
{
    if (!ChatDetails::blockFlag(blockInfo, QStringLiteral("isBlocked")))
        return {};
    // Tested before blockedByMe, so when both sides have blocked each other the other side's block
    // is the one told.
    if (ChatDetails::blockFlag(blockInfo, QStringLiteral("blockedByThem"))) {
        QString when = QStringLiteral("recently");
        const QJsonValue at = blockInfo.toObject().value(QStringLiteral("blockedAt"));
        // The word "recently" stays when the time is absent, is not a string or cannot be parsed.
        if (at.isString()) {
            if (const std::optional<QDateTime> t = ChatLabels::parseTime(at.toString()))
                when = DateUtils::formatLastSeenWhatsAppStyle(*t);
        }
        return QStringLiteral("This user blocked you ") + when + QStringLiteral(". You cannot send a message to this user.");
    }
    if (ChatDetails::blockFlag(blockInfo, QStringLiteral("blockedByMe")))
        return QStringLiteral("You blocked this user. Unblock them to send a message.");
    return {};
}

ChatDetailWidget::ChatDetailWidget(ChatController& chat, QWidget* parent) : QWidget(parent), _chat(&chat)
{
    setObjectName(QStringLiteral("chatDetailWidget"));
    const AppTheme theme = ThemeController::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _views = new QStackedWidget();
    column->addWidget(_views);

    _conversation = new QWidget();
    _conversation->setObjectName(QStringLiteral("chatConversation"));
    auto* conv = new QVBoxLayout(_conversation);
    conv->setContentsMargins(0, 0, 0, 0);
    conv->setSpacing(0);
    _header = new ChatConversationHeader(chat);
    conv->addWidget(_header);
    conv->addWidget(UiKit::divider());

    // The messages: a spinner, "No messages yet" or the bubbles.
    _messages = new QListView();
    _messages->setObjectName(QStringLiteral("chatMessages"));
    _messages->setAccessibleName(QStringLiteral("Messages"));
    _messages->setFrameShape(QFrame::NoFrame);
    // Must come before the adapter is made: the adapter wraps the model that the view holds after
    // this call, and then takes its place on the view.
    ChatMessageBubble::install(_messages, chat);
    _rows = new ChatPaneRows(_messages->model(), _messages);
    _messages->setModel(_rows);
    // Only row 0 gets this delegate; the message rows keep the view's own. The view does not own
    // delegates, so the parent frees it.
    _messages->setItemDelegateForRow(0, new LoaderRowDelegate(_messages));
    _body = new LoadStates(_messages,
                           {.title = QStringLiteral("No messages yet"), .titleSize = 15, .titleWeight = 400,
                            .titleColour = Material::grey600, .titleName = QStringLiteral("chatNoMessages")},
                           28, QStringLiteral("chatHistorySpinner"));
    conv->addWidget(_body, 1);

    // The loader sits over row 0 and moves with it.
    _loader = new ListEndMarker({.doneText = QStringLiteral("Beginning of conversation"),
                                 .name = QStringLiteral("chat-history-loader"), .doneName = QStringLiteral("chatBeginning"),
                                 .spinnerName = QStringLiteral("chatHistoryMoreSpinner")},
                                _messages->viewport());
    // Presses and wheel turns over the loader go to the list beneath it, so scrolling works there
    // as well.
    _loader->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The input area: the blocked banner, or the composer row.
    _input = new QStackedWidget();
    _input->setObjectName(QStringLiteral("chatInputArea"));
    _banner = PlainLabel::make(QString(), 13, 400, Material::grey600, QStringLiteral("chatBlockedBanner"));
    QFont italic = _banner->font();
    italic.setItalic(true);
    _banner->setFont(italic);
    _banner->setAlignment(Qt::AlignCenter);
    _banner->setWordWrap(true);
    _banner->setContentsMargins(16, 14, 16, 14);
    // The banner must be added first and the composer second, because refreshInput picks the
    // composer by index 1.
    _input->addWidget(_banner);

    _attach = UiKit::iconButton(QStringLiteral("paperclip"), QStringLiteral("plus"), QStringLiteral("Attach a file"),
                                theme.iconColor, 22);
    _attach->setObjectName(QStringLiteral("chatAttach"));
    connect(_attach, &QToolButton::clicked, this, [this] {
        if (_chat)
            fireAndForget(_chat->pickAndSendAttachment(), QStringLiteral("chat attach"));
    });
    _send = new QToolButton();
    _send->setObjectName(QStringLiteral("chatSend"));
    _send->setAccessibleName(QStringLiteral("Send message"));
    _send->setToolTip(QStringLiteral("Send message"));
    _send->setFixedSize(44, 44);
    _send->setIconSize(QSize(20, 20));
    auto* shadow = new QGraphicsDropShadowEffect(_send);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(Material::withOpacity(Material::blue, 0.4));
    _send->setGraphicsEffect(shadow);
    auto* ringRow = new QHBoxLayout(_send);
    ringRow->setContentsMargins(0, 0, 0, 0);
    _sendRing = new DotSpinner(Qt::white, 18);
    _sendRing->setObjectName(QStringLiteral("chatSendRing"));
    ringRow->addWidget(_sendRing, 0, Qt::AlignCenter);
    // One line at first, growing to five; Enter sends.
    auto* composer = new MessageComposer({.fieldName = QStringLiteral("chatComposer"), .fieldAccessibleName = QStringLiteral("Message"),
                                          .fieldStyle = UiKit::fieldStyle(18, QStringLiteral("6px 10px")), .maxLines = kMaxLines,
                                          .frame = 14, .enterSends = true, .counterName = QStringLiteral("chatCounter"),
                                          .margins = QMargins(10, 8, 10, 10)},
                                         _send, _attach);
    _field = composer->field();
    _counter = composer->counter();
    // The composer asks the same canSend that enables the button, so both follow one rule.
    composer->setCanSend([this] { return canSend(); });
    connect(composer, &MessageComposer::sendRequested, this, [this] { _sendMessage(); });
    _input->addWidget(composer);
    conv->addWidget(UiKit::divider());
    conv->addWidget(_input);
    _views->addWidget(_conversation);

    // Restarted by each edit, so it fires only after a full idle period and then reports that
    // typing has stopped.
    _typingTimer.setSingleShot(true);
    connect(&_typingTimer, &QTimer::timeout, this, [this] {
        report(false);
    });
    connect(_field, &QPlainTextEdit::textChanged, this, [this] { _onTextChanged(); });
    // Moving the cursor counts as activity and renews the idle time. The focus test leaves out
    // moves made while the user is elsewhere, and _restoring leaves out those caused by putting a
    // draft back.
    connect(_field, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!_restoring && _field->hasFocus())
            _onTextChanged();
    });

    // The view stays where it was measured from its bottom while rows come and go.
    QScrollBar* bar = _messages->verticalScrollBar();
    // Only scrolling from outside keepBottom updates the remembered distance. Without the _placing
    // test, keepBottom's own setValue would overwrite the distance it is meant to restore.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar] {
        if (!_placing)
            _fromBottom = bar->maximum() - bar->value();
        refreshLoader();
        checkLoader();
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { keepBottom(); });

    JsonRowsModel* history = chat.currentChatHistory();
    // A reset history is shown from its newest message, not at the distance scrolled to in the
    // rows before it.
    connect(history, &QAbstractItemModel::modelReset, this, [this] { _fromBottom = 0; });
    connect(history, &JsonRowsModel::rowsChanged, this, [this] { refreshMessages(); });
    connect(&chat, &ChatController::isLoadingHistoryChanged, this, [this] { refreshMessages(); });
    connect(&chat, &ChatController::isLoadingMoreHistoryChanged, this, [this](bool loading) {
        // Replaced by the spinner while it loads, shown anew afterwards.
        if (loading)
            _loaderInView = false;
        refreshLoader();
        checkLoaderLater();
    });
    connect(&chat, &ChatController::hasMoreHistoryChanged, this, [this] { refreshLoader(); });
    connect(&chat, &ChatController::isSendingChanged, this, [this] { refreshInput(); });
    connect(&chat, &ChatController::blockInfoChanged, this, [this] { refreshInput(); });
    // The conversation's identity is spread over four properties, each with its own signal. Each
    // one leads to the same check, which does nothing while the combined key is unchanged.
    connect(&chat, &ChatController::activeChatTypeChanged, this, [this] {
        refreshMessages();
        conversationMaybeChanged();
    });
    connect(&chat, &ChatController::activeGroupIdChanged, this, [this] { conversationMaybeChanged(); });
    connect(&chat, &ChatController::activePartnerIdChanged, this, [this] { conversationMaybeChanged(); });
    connect(&chat, &ChatController::activePartnerTypeChanged, this, [this] { conversationMaybeChanged(); });
    connect(&chat, &ChatController::showDetailsChanged, this, [this] { showView(); });
    connect(&chat, &ChatController::showAllMembersChanged, this, [this] { showView(); });
    connect(&chat, &ChatController::showAllMediaChanged, this, [this] { showView(); });

    _width = followWidth(this, [this] { refreshHint(); });
    // Set before any signal can arrive, so that the first switch files its text under the
    // conversation the pane opened with.
    _draftKey = conversationKey();
    refreshHint();
    // Signals tell only of changes, so the state the controller already has is read once here.
    refreshMessages();
    refreshInput();
    showView();
}

ChatDetailWidget::~ChatDetailWidget() { _typingTimer.stop(); }

// Gives an empty key when the controller is gone or its values form no conversation; no draft is
// stored under an empty key.
QString ChatDetailWidget::conversationKey() const
{
    if (!_chat)
        return {};
    return ChatRows::conversationKey(_chat->activeChatType(), _chat->activeGroupId(), _chat->activePartnerType(),
                                     _chat->activePartnerId())
        .value_or(QString());
}

void ChatDetailWidget::conversationMaybeChanged()
{
    // The four parts may change one after another. The first call that sees a new key files the
    // text under the old one, and later calls only move on from there.
    const QString key = conversationKey();
    if (key == _draftKey)
        return;
    // The text typed belongs to the conversation it was typed for.
    const QString text = _field->toPlainText();
    if (!_draftKey.isEmpty()) {
        // A draft the user has erased is dropped, so it does not come back on the next visit.
        if (text.isEmpty())
            _drafts.remove(_draftKey);
        else
            _drafts.insert(_draftKey, text);
    }
    _draftKey = key;
    _typingTimer.stop();
    // Cleared directly and not through report, so a switch emits no typing status; the next edit
    // with text in the field reports typing afresh.
    _isTyping = false;
    // setPlainText fires textChanged. The flag lets _onTextChanged update the count and the button
    // but stops it before the typing report, since a restored draft is not typing.
    _restoring = true;
    _field->setPlainText(_drafts.value(key));
    _charCount = int(_field->toPlainText().size());
    _restoring = false;
    _counter->setText(counterText(_charCount));
    refreshInput();
}

QString ChatDetailWidget::shownView() const
{
    if (_views->currentWidget() == _conversation || _panelKind.isEmpty())
        return QStringLiteral("conversation");
    return _panelKind;
}

// Derives the wanted view from the three flags and rebuilds the panel only when its kind changes.
// The conversation widget stays in the stack throughout, so its field and scroll position outlive
// a visit to a panel.
void ChatDetailWidget::showView()
{
    if (!_chat)
        return;
    QString kind;
    // The gallery wins over the details. The members list needs both showDetails and a group;
    // showAllMembers alone leaves the conversation in view.
    if (_chat->showAllMedia())
        kind = QStringLiteral("gallery");
    else if (_chat->showDetails()) {
        const ChatDetails::Record details = ChatDetails::_resolveChatDetails(chatDetailsInput(*_chat));
        if (details.isGroup())
            kind = _chat->showAllMembers() ? QStringLiteral("members") : QStringLiteral("group");
        else
            kind = QStringLiteral("contact");
    }
    // Several flag signals may lead to the same view. An existing panel of the right kind is kept,
    // so its state is not lost.
    if (kind == _panelKind && (kind.isEmpty() || _panel))
        return;
    if (_panel) {
        _views->removeWidget(_panel);
        // Deleted later because the flag may have been changed from inside this panel, whose
        // handler would then still be running.
        _panel->deleteLater();
        _panel = nullptr;
    }
    _panelKind = kind;
    if (kind.isEmpty()) {
        _views->setCurrentWidget(_conversation);
        return;
    }
    if (kind == QLatin1String("gallery"))
        _panel = new ChatMediaGalleryScreen(*_chat);
    else if (kind == QLatin1String("members"))
        _panel = new GroupMembersWidget(*_chat);
    else if (kind == QLatin1String("group"))
        _panel = new GroupInfoWidget(*_chat);
    else
        _panel = new ContactInfoWidget(*_chat);
    _views->addWidget(_panel);
    _views->setCurrentWidget(_panel);
}

QString ChatDetailWidget::messagesState() const
{
    const LoadStates::State shown = _body->state();
    return shown == LoadStates::State::Loading ? QStringLiteral("spinner")
           : shown == LoadStates::State::Empty ? QStringLiteral("empty")
                                               : QStringLiteral("list");
}

QString ChatDetailWidget::loaderState() const
{
    const QString state = _loader->stateName();
    return state == QLatin1String("done") ? QStringLiteral("beginning") : state == QLatin1String("blank") ? QStringLiteral("watched") : state;
}

void ChatDetailWidget::refreshMessages()
{
    if (!_chat)
        return;
    const bool empty = _chat->currentChatHistory()->isEmpty();
    // The spinner appears only while there are no rows; a reload with messages present leaves them
    // visible.
    if (empty)
        _body->setState(_chat->isLoadingHistory() ? LoadStates::State::Loading : LoadStates::State::Empty);
    else
        _body->setState(LoadStates::State::Content);
    refreshLoader();
    checkLoaderLater();
}

void ChatDetailWidget::checkLoaderLater()
{
    // Once the rows that changed are placed (and the view kept its place).
    QTimer::singleShot(0, this, [this] {
        // Forces the pending layout now, so checkLoader reads a scroll range that matches the new
        // rows. Otherwise it could take the old position for the top and load a page needlessly.
        if (_messages->isVisible())
            _messages->doItemsLayout();
        checkLoader();
    });
}

void ChatDetailWidget::refreshLoader()
{
    if (!_chat)
        return;
    _loader->follow(_chat->isLoadingMoreHistory(), _chat->hasMoreHistory());
    // The rectangle is in viewport coordinates, which are also the loader's, as the viewport is
    // its parent. Its top turns negative as row 0 scrolls out. The width comes from the viewport
    // because the row hints none.
    const QRect row = _messages->visualRect(_rows->index(0));
    _loader->setGeometry(0, row.top(), _messages->viewport()->width(), kLoaderHeight);
    _loader->raise();
}

void ChatDetailWidget::keepBottom()
{
    QScrollBar* bar = _messages->verticalScrollBar();
    _placing = true;
    // With a maximum of 1000 and a value of 800 the distance is 200; when older rows raise the
    // maximum to 1600 the value becomes 1400 and the same messages stay put. A distance of 0 holds
    // the newest in view. The lower bound covers a history now shorter than the distance.
    bar->setValue(std::max(bar->minimum(), bar->maximum() - _fromBottom));
    _placing = false;
    // Called here as well because setValue emits nothing when the value stays the same, as in a
    // list too short to scroll.
    refreshLoader();
    checkLoader();
}

// Asks for older messages once per arrival at the top, not on each scroll step: going from 300 to
// 35 loads, going on from 35 to 10 does not. Leaving the top or starting a load arms it again.
void ChatDetailWidget::checkLoader()
{
    if (!_chat || !_messages->isVisible() || _chat->currentChatHistory()->isEmpty()) {
        // A hidden or empty list counts as not at the top, so the next check that finds it there
        // is a new arrival.
        _loaderInView = false;
        return;
    }
    // While a page loads the loader is the spinner: whether it is in reach is
    // counted again once the load settles, so a failure or a short page still
    // in reach asks again.
    if (_chat->isLoadingMoreHistory() || _chat->isLoadingHistory())
        return;
    // In view once the view is within one row of its top.
    const bool inView = _messages->verticalScrollBar()->value() <= kLoaderHeight;
    const bool arrived = inView && !_loaderInView;
    _loaderInView = inView;
    if (arrived && _chat->hasMoreHistory())
        fireAndForget(_chat->loadMoreHistory(), QStringLiteral("chat history"));
}

void ChatDetailWidget::refreshHint()
{
    _field->setPlaceholderText(Responsive::isMobile(this)
                                   ? QStringLiteral("Message...")
                                   : QStringLiteral("Type a message... (Enter to send, Shift+Enter for new line)"));
}

bool ChatDetailWidget::bannerShown() const { return _input->currentWidget() == _banner; }

bool ChatDetailWidget::canSend() const
{
    // The limit applies to the raw text, spaces included, while _sendMessage measures the trimmed
    // text. Text of spaces alone cannot be sent.
    return _chat && !_chat->isSending() && _charCount <= kMaxLength && !_field->toPlainText().trimmed().isEmpty();
}

void ChatDetailWidget::refreshInput()
{
    if (!_chat)
        return;
    const QJsonValue block = _chat->blockInfo();
    // The block decides which page shows; the composer's counter and button are updated below in
    // either case, so they are current when the block is lifted.
    if (ChatDetails::blockFlag(block, QStringLiteral("isBlocked"))) {
        _banner->setText(blockedText(block));
        _input->setCurrentWidget(_banner);
    } else {
        _input->setCurrentIndex(1);
    }
    _counter->setStyleSheet(QStringLiteral("color: %1;").arg(UiKit::css(_charCount > kMaxLength ? Material::red
                                                                                                  : Material::grey600)));
    const bool enabled = canSend();
    const bool sending = _chat->isSending();
    _send->setEnabled(enabled);
    _send->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 22px; }")
                             .arg(UiKit::css(enabled ? Material::blue : Material::grey400)));
    // The blue shadow belongs to the enabled look only. The effect is the one the constructor set
    // on the button.
    _send->graphicsEffect()->setEnabled(enabled);
    // While a message is being sent the icon gives way to the ring, which sits in the centre of
    // the same button.
    _send->setIcon(sending ? QIcon() : UiKit::icon(QStringLiteral("send"), QStringLiteral("chevron-right"), Qt::white, 20));
    _sendRing->setVisible(sending);
}

void ChatDetailWidget::_onTextChanged()
{
    const QString text = _field->toPlainText();
    // Must be set before refreshInput, which reads it for the counter's colour and, through
    // canSend, for the button.
    _charCount = int(text.size());
    _counter->setText(counterText(_charCount));
    refreshInput();
    if (_restoring || !_chat)
        return;
    const bool hasText = !text.isEmpty();
    // Reported only on the change from idle to typing; further edits just restart the timer. Once
    // the timer has run out, the next edit reports typing again.
    if (hasText && !_isTyping)
        report(true);
    _typingTimer.stop();
    if (hasText)
        _typingTimer.start(ChatTimings::current().composerIdle);
    else if (_isTyping)
        report(false);
}

void ChatDetailWidget::report(bool typing)
{
    // The flag is set before anything is emitted, so a handler that comes back into this widget
    // sees the new state.
    _isTyping = typing;
    if (_chat)
        _chat->emitTypingStatus(typing);
    Q_EMIT typingReported(typing);
}

void ChatDetailWidget::_sendMessage()
{
    if (!_chat)
        return;
    const QString text = _field->toPlainText().trimmed();
    // A text that is too long stays in the field for the user to shorten; only the dialog appears.
    if (text.size() > kMaxLength) {
        fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Message must not exceed %1 characters. Current: %2")
                                                        .arg(kMaxLength)
                                                        .arg(text.size()),
                                                    QStringLiteral("Message Too Long")),
                      QStringLiteral("chat send"));
        return;
    }
    if (text.isEmpty())
        return;
    // The send is started but not awaited, so the field is cleared and ready while it may still be
    // under way.
    fireAndForget(_chat->sendMessage(text), QStringLiteral("chat send"));
    // Returns the list to its end on the next range change, so the sent message comes into view
    // even if the user had scrolled up.
    _fromBottom = 0;
    // Clearing fires textChanged, which also empties the counter, disables the button and reports
    // the end of typing.
    _field->clear();
    // A draft restored earlier is still stored under this key and goes with the message it became.
    _drafts.remove(_draftKey);
    _field->setFocus();
}
