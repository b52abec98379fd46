/*
 * Shows the People and Groups conversation lists and the pane that holds them, as a view over the
 * chat controller. A list puts a filter and an accessibility layer over the controller's row
 * model, and its delegate paints what lineAt makes of a row and the controller's present state.
 * Loading, paging and opening go back to the controller; its change signals then lead to a refresh
 * or a repaint. The two lists share one base and differ in the texts, the set of controller
 * members (the feed) and the row functions they give it. The pane builds a new list when the
 * active tab changes and carries the search text over to it.
 */
#include "chat/screens/chat_list_widget.h"
#include "ui/widgets/filter_widgets.h"

#include "chat/controllers/chat_controller.h"
#include "chat/screens/chat_people_dialogs.h"
#include "chat/screens/chat_screen_style.h"
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/list/json_rows_model.h"
#include "ui/list/accessible_rows_model.h"
#include "ui/list/card_painter.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_end_marker.h"
#include "ui/list/list_views.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/corner_pin.h"
#include "ui/widgets/load_states.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/pill_strip.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Leaves 14 px above and below the 48 px avatar: (76 - 48) / 2 = 14, the same as the gap at its
// left.
constexpr int kRowHeight = 76;
const QColor kOnline(0x22, 0xC5, 0x5E);

// Paints one conversation row from the line its list makes of it.
class ConversationRowDelegate : public QStyledItemDelegate {
public:
    // The list is also the delegate's parent, so the delegate cannot outlive the pointer it paints
    // from.
    ConversationRowDelegate(ChatRowsList* list, bool group) : QStyledItemDelegate(list), _list(list), _group(group) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // No width of its own: a list row takes the view's width as it is now, so a
        // width read before a scroll bar showed cannot make it scroll sideways.
        return QSize(0, kRowHeight);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The line is made again at each paint and nothing is cached here, so updating the
        // viewport is enough to show new presence, typing or selection.
        const ChatListRows::Line line = _list->lineAt(index.row());
        const AppTheme theme = ThemeController::current();
        const QRect r = option.rect;
        // The view hands the same painter to row after row. Without this save and the restore at
        // the end, the pen, brush and antialiasing set here would carry into the next row.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Selected here comes from the line, which is made with the controller's open chat. The
        // view itself has selection turned off, so its own selection state says nothing.
        if (line.selected) {
            p->fillRect(r, Material::withOpacity(Material::blue, 0.08));
            p->fillRect(QRect(r.left(), r.top(), 3, r.height()), Material::blue);
        }
        if (option.state & QStyle::State_HasFocus)
            paintFocusedRow(p, _list->list(), r.adjusted(2, 2, -2, -2), 8);

        const QRect avatar(r.left() + 14, r.top() + (r.height() - 48) / 2, 48, 48);
        QFont letter = option.font;
        letter.setPixelSize(18);
        letter.setBold(true);
        AvatarUtils::paintRound(p, avatar,
                                _group ? AvatarUtils::diagonal(avatar, ChatStyle::groupFrom(), ChatStyle::groupTo())
                                       : AvatarUtils::diagonal(avatar, ChatStyle::personFrom(), ChatStyle::personTo()),
                                line.letter, letter, Qt::white,
                                _group ? UiKit::icon(QStringLiteral("users-group"), QStringLiteral("users"), Qt::white, 24) : QIcon(), 24);
        // The pen in the card colour draws a ring that parts the dot from the avatar. The 13 px
        // box starts 12 px before the avatar's right and bottom edges, so it ends exactly on them.
        if (!_group && line.online) {
            p->setPen(QPen(theme.cardColor, 2));
            p->setBrush(kOnline);
            p->drawEllipse(QRect(avatar.right() - 12, avatar.bottom() - 12, 13, 13));
        }

        const int x = avatar.right() + 12;
        const int right = r.right() - 12;
        const bool unread = line.unread > 0;
        QFont nameFont = option.font;
        nameFont.setPixelSize(15);
        nameFont.setWeight(unread ? QFont::Bold : QFont::DemiBold);
        QFont small = option.font;
        small.setPixelSize(12);
        const QFontMetrics nm(nameFont);
        const QFontMetrics sm(small);
        const int top = r.top() + 14;

        // First line: the name, and the presence or the online count at its right.
        const QString aside = _group ? line.besideName : line.presence;
        // The weight is settled before the text is measured, because demi-bold text is wider and
        // would be cut if measured in the plain font.
        QFont asideFont = small;
        if (!_group && line.online)
            asideFont.setWeight(QFont::DemiBold);
        // Both share the line: when they do not fit, the presence gives up to half of it and both are cut.
        const int line1 = std::max(0, right - x - 8);
        // With 200 px to share, an aside of 124 and a name of 150 do not fit, so the aside falls
        // to 100 and the name gets 100. An aside of 44 beside a name of 180 does not fit either,
        // but it is under half, so it keeps its 44 and only the name is cut, to 156.
        int asideWidth = aside.isEmpty() ? 0 : QFontMetrics(asideFont).horizontalAdvance(aside) + 4;
        if (asideWidth + nm.horizontalAdvance(line.name) > line1)
            asideWidth = std::min(asideWidth, line1 / 2);
        const int nameWidth = line1 - asideWidth;
        CardPainter::text(p, QRect(x, top, nameWidth, nm.height()), line.name, nameFont, theme.textPrimary);
        if (!aside.isEmpty())
            CardPainter::text(p, QRect(right - asideWidth, top, asideWidth, nm.height()), aside, asideFont,
                              !_group && line.online ? Material::blue : Material::grey600, Qt::AlignRight | Qt::AlignVCenter);

        // Second line: the mark, the typing text or the last message; the badge and the time at its right.
        const int y = top + nm.height() + 6;
        // The second line is filled from the right: end moves left past the time, then past the
        // badge, and the message gets what remains. With right at 300, a time box of 40 moves end
        // to 254, and a badge of 20 moves it to 228. A missing time or badge takes no room.
        int end = right;
        QFont timeFont = small;
        timeFont.setBold(unread);
        if (!line.time.isEmpty()) {
            const int w = QFontMetrics(timeFont).horizontalAdvance(line.time) + 2;
            CardPainter::text(p, QRect(end - w, y, w, sm.height()), line.time, timeFont,
                              line.selected ? Material::blue : Material::grey600, Qt::AlignRight | Qt::AlignVCenter);
            end -= w + 6;
        }
        if (unread) {
            QFont badgeFont = small;
            badgeFont.setPixelSize(11);
            badgeFont.setBold(true);
            const QString count = QString::number(line.unread);
            // The floor keeps short counts from making a sliver: digits 7 px wide would give 19,
            // which is raised to 20, while digits 21 px wide give 33.
            const int w = std::max(20, QFontMetrics(badgeFont).horizontalAdvance(count) + 12);
            const QRect badge(end - w, y - 1, w, sm.height() + 2);
            CardPainter::badge(p, badge, count, badgeFont, Material::blue, Qt::white);
            end -= w + 6;
        }
        int tx = x;
        if (line.mark != ChatListRows::Mark::None) {
            const bool failed = line.mark == ChatListRows::Mark::Failed;
            // Failed and Sending have icons of their own. The remaining marks share the checks, so
            // Read differs from them by its blue colour alone.
            const QString icon = failed ? QStringLiteral("refresh")
                                 : line.mark == ChatListRows::Mark::Sending ? QStringLiteral("clock")
                                                                             : QStringLiteral("checks");
            const QColor colour = failed ? Material::red : line.mark == ChatListRows::Mark::Read ? Material::blue : Material::grey500;
            p->drawPixmap(QRect(tx, y + (sm.height() - 16) / 2, 16, 16),
                          UiKit::icon(icon, QStringLiteral("check"), colour, 16).pixmap(16, 16));
            // 16 px for the icon and 4 px of gap; with no mark the text starts directly under the
            // name.
            tx += 20;
        }
        QFont lastFont = small;
        lastFont.setPixelSize(13);
        // Typing text takes the place of the last message and is set apart by italics and blue. It
        // never gets the unread weight, though the badge and the bold time stay.
        lastFont.setItalic(!line.typing.isEmpty());
        if (line.typing.isEmpty() && unread)
            lastFont.setWeight(QFont::DemiBold);
        const QColor ink = !line.typing.isEmpty() ? Material::blue : unread ? theme.textPrimary : Material::grey600;
        const QString text = line.typing.isEmpty() ? line.lastMessage : line.typing;
        // A message may hold line breaks, and simplified() folds them and runs of spaces into
        // single spaces so that it fits on one line. The floor of 10 keeps the width positive when
        // the time and badge use up a narrow row.
        CardPainter::text(p, QRect(tx, y, std::max(10, end - tx), sm.height()), text.simplified(), lastFont, ink);
        p->restore();
    }

private:
    ChatRowsList* _list;
    bool _group;
};

// Gathers what the controller has open now, so that a line can tell whether its own row is the
// open one. The values are matched by position, so their order must stay that of
// ChatListRows::Open.
ChatListRows::Open openOf(const ChatController& chat)
{
    return {chat.activeChatType(), chat.activePartnerType(), chat.activePartnerId(), chat.activeGroupId()};
}

} // namespace

// --- the filter -------------------------------------------------------------------

ChatListFilter::ChatListFilter(JsonRowsModel* rows, bool directOnly, QObject* parent)
    : QSortFilterProxyModel(parent), _directOnly(directOnly)
{
    // The proxy only hides rows, so the controller's model stays as it is whatever is searched.
    setSourceModel(rows);
}

void ChatListFilter::setSearch(const QString& text)
{
    // Trimming comes before the comparison, so "ann" followed by a typed space counts as unchanged
    // and the rows are not filtered again.
    const QString trimmed = text.trimmed();
    if (trimmed == _search)
        return;
    _search = trimmed;
    invalidateFilter();
}

// A row must pass the chat type test first, where it applies, and then the search, which looks for
// the text anywhere in the name without regard to case: "AN" finds "Joanna". group_name stands in
// when name gives no text. A row with neither is shown while the search is empty and hidden by any
// search.
bool ChatListFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QJsonObject row = sourceModel()->index(sourceRow, 0, sourceParent).data(JsonRowsModel::RowRole).toJsonObject();
    if (_directOnly && row.value(QStringLiteral("chat_type")).toString() != QLatin1String("direct"))
        return false;
    if (_search.isEmpty())
        return true;
    QString name = ChatRows::textOf(row.value(QStringLiteral("name")));
    if (name.isEmpty())
        name = ChatRows::textOf(row.value(QStringLiteral("group_name")));
    return name.contains(_search, Qt::CaseInsensitive);
}

// --- one list -----------------------------------------------------------------------

ChatRowsList::ChatRowsList(ChatController& chat, JsonRowsModel* rows, bool directOnly, const Texts& texts, const Feed& feed,
                           QWidget* parent)
    : QWidget(parent), _chat(&chat), _feed(feed)
{
    // The names of the child widgets are built from this one, as in "peopleList" and
    // "peopleListView", so changing it changes theirs too.
    setObjectName(texts.objectName);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The list and its footer share one box because LoadStates swaps them together for the spinner
    // or the empty message.
    auto* listBox = new QWidget();
    auto* listColumn = new QVBoxLayout(listBox);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    _filter = new ChatListFilter(rows, directOnly, this);
    // The callback goes through lineAt, which the derived lists supply, so a row's spoken text and
    // its painted text come from the same line.
    auto* shown = new AccessibleRowsModel(_filter, [this](const QModelIndex& i) { return lineAt(i.row()).accessibleText(); }, this);
    _list = new QListView();
    _list->setObjectName(texts.objectName + QStringLiteral("View"));
    _list->setAccessibleName(directOnly ? QStringLiteral("Conversations") : QStringLiteral("Groups"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Holds because the delegate gives one height for any row. A delegate with varying heights
    // would need this turned off, since the view then measures a single item for them all.
    _list->setUniformItemSizes(true);
    _list->setModel(shown);
    _list->setItemDelegate(new ConversationRowDelegate(this, !directOnly));
    // The row comes from the accessible model but openRow uses it on the filter, so the two must
    // keep the same row order.
    openRowsOnActivate(_list, [this](int row) { openRow(row); });
    listColumn->addWidget(_list, 1);
    _footer = new ListEndMarker({.doneText = texts.doneText,
                                 .name = directOnly ? QStringLiteral("people_list_footer") : QStringLiteral("group_list_footer"),
                                 .doneName = texts.objectName + QStringLiteral("Done"),
                                 .height = 32});
    listColumn->addWidget(_footer);
    _body = new LoadStates(listBox,
                           {.icon = texts.emptyIcon, .fallbackIcon = QStringLiteral("messages"), .title = texts.emptyTitle,
                            .line = texts.emptyLine, .name = texts.objectName + QStringLiteral("Empty"),
                            .titleName = texts.objectName + QStringLiteral("EmptyTitle"),
                            .lineName = texts.objectName + QStringLiteral("EmptyLine"), .margins = QMargins(24, 24, 24, 24)},
                           28, texts.objectName + QStringLiteral("Spinner"));
    column->addWidget(_body, 1);

    connect(rows, &JsonRowsModel::rowsChanged, this, [this] { refresh(); });
    connect(_filter, &QAbstractItemModel::modelReset, this, [this] { refresh(); });
    connect(_filter, &QAbstractItemModel::layoutChanged, this, [this] { refresh(); });
    // Presence, typing and the open chat are not part of the filter's rows, so a change to them
    // need not make the view redraw. The viewport is therefore updated by hand.
    const auto repaint = [this] {
        refresh();
        _list->viewport()->update();
    };
    connect(&chat, &ChatController::activeChatTypeChanged, this, repaint);
    connect(&chat, &ChatController::activeGroupIdChanged, this, repaint);
    connect(&chat, &ChatController::activePartnerIdChanged, this, repaint);
    connect(&chat, &ChatController::userPresenceChanged, this, repaint);
    connect(&chat, &ChatController::typingStatusChanged, this, repaint);
    for (auto changed : {feed.loadingChanged, feed.loadingMoreChanged, feed.hasMoreChanged})
        connect(&chat, changed, this, [this] { refresh(); });
    // The next page is asked for only without a search: a search can leave so few rows that the
    // end is always near, and page after page would then load. The two loading checks keep a
    // second request from starting while one runs.
    watchNearEnd(_list, [this] {
        if (_chat && _filter->search().isEmpty() && (_chat->*_feed.hasMore)() && !(_chat->*_feed.loadingMore)() && !(_chat->*_feed.loading)())
            fireAndForget((_chat->*_feed.loadMore)(), _feed.tag);
    });
    // Sets the first state from the controller as it is now, since no signal need arrive before
    // the list is shown.
    refresh();
}

// Loads the first page once in the life of this list. Hiding and showing the same list does not
// load it again.
void ChatRowsList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_loadedOnce)
        return;
    // Set before the timer is started, so a second show event that comes before it fires cannot
    // queue another load.
    _loadedOnce = true;
    // After the first paint.
    QTimer::singleShot(0, this, [this] {
        // The controller may have gone between the show and this call, so it is tested again. The
        // list itself is the timer's context, which drops the call if the list is destroyed first.
        if (_chat)
            fireAndForget((_chat->*_feed.loadFirst)(), _feed.tag);
    });
}

// Filtering adds and removes rows without a model reset or a layout change, so the signals
// connected to the filter do not cover it. The refresh here is what moves the body between the
// rows and the empty message.
void ChatRowsList::setSearch(const QString& text)
{
    _filter->setSearch(text);
    refresh();
}

// Loading goes before the row count, so the spinner shows even when rows are already there.
// Otherwise the count after filtering decides: twelve conversations with no match for the search
// show the same empty state as no conversations.
void ChatRowsList::refresh()
{
    if (!_chat)
        return;
    if ((_chat->*_feed.loading)())
        _body->setState(LoadStates::State::Loading);
    else
        _body->setState(_filter->rowCount() > 0 ? LoadStates::State::Content : LoadStates::State::Empty);
    _footer->follow((_chat->*_feed.loadingMore)(), (_chat->*_feed.hasMore)());
}

QString ChatRowsList::state() const
{
    const LoadStates::State shown = _body->state();
    return shown == LoadStates::State::Loading ? QStringLiteral("spinner")
           : shown == LoadStates::State::Empty ? QStringLiteral("empty")
                                               : QStringLiteral("rows");
}

// The footer keeps following the feed while the spinner or the empty message covers it, so its own
// state is reported only when the rows are on show.
QString ChatRowsList::footerState() const
{
    return _body->state() == LoadStates::State::Content ? _footer->stateName() : QStringLiteral("none");
}

// The row counts within the filtered list. If a search leaves source rows 2 and 5, row 1 opens
// source row 5. A row out of range, or a controller that has gone, does nothing.
void ChatRowsList::openRow(int row)
{
    if (row < 0 || row >= _filter->rowCount() || !_chat)
        return;
    open(_filter->index(row, 0).data(JsonRowsModel::RowRole).toJsonObject());
}

// --- the two tabs -------------------------------------------------------------------

PeopleListWidget::PeopleListWidget(ChatController& chat, QWidget* parent)
    : ChatRowsList(chat, chat.chatList(), true,
                   {QStringLiteral("peopleList"), QStringLiteral("messages"), QStringLiteral("No conversations yet"),
                    QStringLiteral("Start a new chat to message a tenant, landlord, or staff member."),
                    QStringLiteral("All conversations loaded")},
                   {&ChatController::isLoadingChats, &ChatController::isLoadingMoreChats, &ChatController::hasMoreChats,
                    &ChatController::isLoadingChatsChanged, &ChatController::isLoadingMoreChatsChanged,
                    &ChatController::hasMoreChatsChanged, &ChatController::fetchChatList, &ChatController::loadMoreChats,
                    QStringLiteral("chat list")},
                   parent)
{
}

// Presence and typing are read from the controller at each call, which is why a repaint is enough
// to show a change. Without a controller the line is empty.
ChatListRows::Line PeopleListWidget::lineAt(int row) const
{
    if (!_chat)
        return {};
    return ChatListRows::directLine(rows()->index(row, 0).data(JsonRowsModel::RowRole).toJsonObject(), _chat->userPresence(),
                                    _chat->typingStatus(), ChatController::me(), openOf(*_chat));
}

// The partner's type and id identify the conversation. The chat type is read from the row, which
// the filter let through because it says "direct".
void PeopleListWidget::open(const QJsonObject& row)
{
    ChatController::OpenChatOptions options;
    options.partnerType = ChatRows::textOf(row.value(QStringLiteral("partner_type")));
    options.partnerId = ChatRows::intOf(row.value(QStringLiteral("partner_id")));
    // The name is taken from the line maker so that the opened chat bears the name its row shows.
    // Only the name is used, so the live state is passed empty.
    const QString name = ChatListRows::directLine(row, {}, {}, {}, {}).name;
    fireAndForget(_chat->openChat(name, ChatRows::textOf(row.value(QStringLiteral("chat_type"))), options),
                  QStringLiteral("chat open"));
}

GroupListWidget::GroupListWidget(ChatController& chat, QWidget* parent)
    : ChatRowsList(chat, chat.groupList(), false,
                   {QStringLiteral("groupList"), QStringLiteral("users-group"), QStringLiteral("No groups yet"),
                    QStringLiteral("Create a group to communicate with multiple people at once."),
                    QStringLiteral("All groups loaded")},
                   {&ChatController::isLoadingGroups, &ChatController::isLoadingMoreGroups, &ChatController::hasMoreGroups,
                    &ChatController::isLoadingGroupsChanged, &ChatController::isLoadingMoreGroupsChanged,
                    &ChatController::hasMoreGroupsChanged, &ChatController::fetchGroupList, &ChatController::loadMoreGroups,
                    QStringLiteral("group list")},
                   parent)
{
}

// Unlike a direct line, a group line is given no presence, only typing, the current user and the
// open chat.
ChatListRows::Line GroupListWidget::lineAt(int row) const
{
    if (!_chat)
        return {};
    return ChatListRows::groupLine(rows()->index(row, 0).data(JsonRowsModel::RowRole).toJsonObject(), _chat->typingStatus(),
                                   ChatController::me(), openOf(*_chat));
}

// A group is found by its id alone, so the partner fields stay unset, and the chat type is given
// here rather than read from the row.
void GroupListWidget::open(const QJsonObject& row)
{
    ChatController::OpenChatOptions options;
    options.groupId = ChatRows::intOf(row.value(QStringLiteral("group_id")));
    const QString name = ChatListRows::groupLine(row, {}, {}, {}).name;
    fireAndForget(_chat->openChat(name, QStringLiteral("group"), options), QStringLiteral("chat open"));
}

// --- the switch ----------------------------------------------------------------------

ChatTabSwitch::ChatTabSwitch(ChatController& chat, int maxWidth, QWidget* parent) : QWidget(parent), _chat(&chat)
{
    setObjectName(QStringLiteral("chatTabSwitch"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _strip = new PillStrip({QStringLiteral("People"), QStringLiteral("Groups")}, QStringLiteral("chatTab"));
    // They share the strip, never narrower than their words.
    for (QPushButton* pill : _strip->pills())
        pill->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    // Comes after the pills exist, because the limit depends on their size hints.
    setWidest(maxWidth);
    // The strip has the stretch factor, so it grows to its maximum width first. The spacer takes
    // what is left over, which keeps the strip at the right.
    row->addStretch();
    row->addWidget(_strip, 1);
    // Runs on each change of the controller's tab, so the strip also follows a switch made
    // elsewhere. Any value other than "groups" shows People.
    const auto follow = [this] {
        if (_chat)
            _strip->select(_chat->activeTab() == QLatin1String("groups") ? QStringLiteral("Groups") : QStringLiteral("People"));
    };
    connect(_strip, &PillStrip::pressed, this, [this](const QString& choice) {
        if (_chat)
            _chat->switchTab(choice == QLatin1String("Groups") ? QStringLiteral("groups") : QStringLiteral("people"));
    });
    connect(&chat, &ChatController::activeTabChanged, this, follow);
    follow();
}

// Caps the strip at maxWidth, but not below what two pills as wide as the wider one need. With
// pills of 70 and 90, margins of 3 and 3 and spacing of 4, the least is 190: a maxWidth of 180
// becomes 190, while 300 stays 300.
void ChatTabSwitch::setWidest(int maxWidth)
{
    // Either pill may be the bold one.
    int words = 0;
    for (QPushButton* pill : _strip->pills())
        words = std::max(words, pill->sizeHint().width());
    const QMargins m = _strip->layout()->contentsMargins();
    const int least = m.left() + m.right() + _strip->layout()->spacing() + 2 * words;
    _strip->setMaximumWidth(std::max(maxWidth, least));
}

// --- the pane ------------------------------------------------------------------------

ChatListWidget::ChatListWidget(ChatController& chat, bool showHeader, QWidget* parent) : QWidget(parent), _chat(&chat)
{
    setObjectName(QStringLiteral("chatListWidget"));
    const AppTheme theme = ThemeController::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Without the header there is no tab switch here, but the pane still follows the controller's
    // active tab, so the switch may sit elsewhere.
    if (showHeader) {
        _header = new QWidget();
        _header->setObjectName(QStringLiteral("chatListHeader"));
        auto* row = new QHBoxLayout(_header);
        row->setContentsMargins(16, 12, 12, 4);
        row->addWidget(PlainLabel::make(QStringLiteral("Chats"), 20, 700, theme.textPrimary, QStringLiteral("chatListTitle")));
        row->addWidget(new ChatTabSwitch(chat, 180), 1);
        column->addWidget(_header);
    }
    DelayedSearchField::Options o;
    o.placeholder = QStringLiteral("Search chats...");
    o.objectName = QStringLiteral("chatSearch");
    // Given as a function, so the field can ask for the delay in force instead of holding a number
    // fixed at construction.
    o.delay = [] { return Durations::current().kit.pickListDebounce; };
    _search = new DelayedSearchField(o);
    _search->setAccessibleName(QStringLiteral("Search chats"));
    _search->setStyleSheet(UiKit::fieldStyle(10, QStringLiteral("8px")));
    FilterWidgets::fitBarField(_search);
    auto* searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(12, 8, 12, 8);
    searchRow->addWidget(_search);
    column->addLayout(searchRow);
    PageFocus::setSearchField(this, _search);
    // Only the list on show is searched. A list made later gets the field's text in showTab.
    connect(_search, &DelayedSearchField::searchRequested, this, [this](const QString& text) {
        if (_current)
            _current->setSearch(text);
    });

    // Keeps the list's place in the column, so that swapping lists does not disturb the search row
    // above.
    _holder = new QWidget();
    auto* holder = new QVBoxLayout(_holder);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_holder, 1);

    // A child of the pane but in no layout, because it floats over the list and CornerPin places
    // it. The radius of 26 is half of 52, which makes it round.
    _new = new QToolButton(this);
    _new->setObjectName(QStringLiteral("chatNewButton"));
    _new->setFixedSize(52, 52);
    _new->setIconSize(QSize(24, 24));
    _new->setIcon(UiKit::icon(QStringLiteral("messages"), QStringLiteral("plus"), Qt::white, 24));
    _new->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 26px; }")
                            .arg(UiKit::css(Material::blue)));
    connect(_new, &QToolButton::clicked, this, [this] {
        if (!_chat)
            return;
        if (_chat->activeTab() == QLatin1String("groups"))
            fireAndForget(NewGroupDialog::open(this), QStringLiteral("new group"));
        else
            fireAndForget(NewChatDialog::open(this), QStringLiteral("new chat"));
    });
    CornerPin::pin(_new, this, 20, [] { return 20; });
    setStyleSheet(QStringLiteral("#chatListWidget { border-right: 1px solid %1; }").arg(UiKit::css(theme.divider)));

    connect(&chat, &ChatController::activeTabChanged, this, [this] { showTab(); });
    // Must stay after the search field, the holder and the new button are made, since showTab uses
    // all three.
    showTab();
}

// Replaces the list with a new one for the active tab, and names the new button after what it will
// create. Scroll position and loaded state belong to the old list and go with it; the search text
// lives in the field and is handed on.
void ChatListWidget::showTab()
{
    if (!_chat)
        return;
    const bool groups = _chat->activeTab() == QLatin1String("groups");
    const QString name = groups ? QStringLiteral("New group") : QStringLiteral("New chat");
    // The button shows an icon without words, so the name is given both to assistive tools and as
    // the tooltip.
    _new->setAccessibleName(name);
    _new->setToolTip(name);
    // The list shown is made anew, so it loads its first page.
    if (_current) {
        // deleteLater only takes effect once control returns to the event loop, so the old list is
        // hidden at once to keep it from sharing the holder with the new one.
        _current->hide();
        _current->deleteLater();
    }
    // Made without a parent; adding it to the holder's layout below gives it to the holder, which
    // then owns it.
    if (groups)
        _current = new GroupListWidget(*_chat);
    else
        _current = new PeopleListWidget(*_chat);
    // Set before the list is placed in the pane, so a search already typed applies from its first
    // showing.
    _current->setSearch(_search->text());
    _holder->layout()->addWidget(_current);
    // The button overlaps the list area, so it is put back on top after the swap to stay visible
    // and clickable.
    _new->raise();
}
