/*
 * Shows the open group's members as painted lines under a title bar, with a paging footer and an
 * add button below. The controller owns the rows; lineOf turns one row into the texts and flags
 * that painting, the spoken text and the menu share, so the three agree about a member. Changed
 * rows run refresh and placeMenuButtons, while loading, paging, administrator and chat type
 * changes run refresh alone. Scrolling near the end asks the controller for the next page, and a
 * menu choice goes through choose to the controller or to ChatActions.
 */
#include "chat/screens/group_members_widget.h"

#include "chat/controllers/chat_controller.h"
#include "chat/models/chat_labels.h"
#include "chat/screens/chat_actions.h"
#include "chat/screens/chat_people_dialogs.h"
#include "foundation/async.h"
#include "foundation/list/json_rows_model.h"
#include "ui/dialogs/loading_card.h"
#include "ui/list/accessible_rows_model.h"
#include "ui/list/card_painter.h"
#include "ui/list/list_end_marker.h"
#include "ui/list/list_views.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The same height for each line, which setUniformItemSizes in the constructor relies on. It has to
// hold the 40 pixel avatar and up to three text lines, which paint stacks from 10 pixels below the
// top.
constexpr int kLineHeight = 68;
const QColor kPurple(0x8E, 0x24, 0xAA);

// Paints one member line; the menu button beside it is a real button.
class MemberLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // No width of its own: a list row takes the view's width as it is now, so a
        // width read before a scroll bar showed cannot make it scroll sideways.
        return QSize(0, kLineHeight);
    }

    // Draws the line without calling the base class, so the focus tint has to be painted here too.
    // The Line is worked out afresh from the row on each call, so no cached copy can go stale. The
    // last 48 pixels on the right are left out of the text's width for the button that
    // placeMenuButtons lays there.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const GroupMembersWidget::Line line =
            GroupMembersWidget::lineOf(index.data(JsonRowsModel::RowRole).toJsonObject(), ChatController::me());
        const AppTheme theme = ThemeController::current();
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_HasFocus)
            p->fillRect(r, Material::withOpacity(theme.primary, 0.08));
        const QRect avatar(r.left() + 12, r.top() + (r.height() - 40) / 2, 40, 40);
        p->setPen(Qt::NoPen);
        p->setBrush(Material::withOpacity(Material::blue, 0.15));
        p->drawEllipse(avatar);
        QFont f = option.font;
        f.setPixelSize(16);
        f.setBold(true);
        p->setFont(f);
        p->setPen(Material::blue);
        p->drawText(avatar, Qt::AlignCenter, line.letter);

        // QRect::right() is the last pixel inside: in a row 400 wide starting at 0 the avatar
        // covers 12 to 51, so the text starts at 63 and its limit is 351.
        const int x = avatar.right() + 12;
        const int right = r.right() - 48;
        int y = r.top() + 10;
        f.setPixelSize(14);
        p->setFont(f);
        QFontMetrics fm(f);
        QFont badgeFont = option.font;
        badgeFont.setPixelSize(10);
        badgeFont.setBold(true);
        const QFontMetrics bm(badgeFont);
        const int badgeWidth = line.badge.isEmpty() ? 0 : bm.horizontalAdvance(line.badge) + 12;
        // The title takes its own width when it fits, else what the badge leaves: in that 400 wide
        // row a 90 wide badge leaves 351 - 63 - 90 - 8 = 190, and a longer title is elided. The
        // floor of 20 keeps the width positive in a very narrow view.
        const int titleWidth = std::max(20, std::min(fm.horizontalAdvance(line.title) + 1, right - x - badgeWidth - 8));
        p->setPen(theme.textPrimary);
        p->drawText(QRect(x, y, titleWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(line.title, Qt::ElideRight, titleWidth));
        if (!line.badge.isEmpty()) {
            const QRect badge(x + titleWidth + 8, y + (fm.height() - bm.height() - 4) / 2, badgeWidth, bm.height() + 4);
            CardPainter::badge(p, badge, line.badge, badgeFont, Material::withOpacity(line.badgeColour, 0.12), line.badgeColour, 6);
        }
        y += fm.height() + 2;
        QFont small = option.font;
        small.setPixelSize(12);
        p->setFont(small);
        const QFontMetrics sm(small);
        p->setPen(Material::grey600);
        p->drawText(QRect(x, y, right - x, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    sm.elidedText(line.subtitle, Qt::ElideRight, right - x));
        y += sm.height();
        if (!line.joined.isEmpty()) {
            small.setItalic(true);
            small.setPixelSize(11);
            p->setFont(small);
            p->drawText(QRect(x, y, right - x, sm.height()), Qt::AlignLeft | Qt::AlignVCenter, line.joined);
        }
        p->restore();
    }
};

// The member lines' accessible texts.
QString spokenMember(const QModelIndex& index)
{
    const GroupMembersWidget::Line l =
        GroupMembersWidget::lineOf(index.data(JsonRowsModel::RowRole).toJsonObject(), ChatController::me());
    // Empty parts are left out, so no stray comma is read; the order is that of the painted line.
    QStringList parts{l.title};
    if (!l.badge.isEmpty())
        parts << l.badge;
    parts << l.subtitle;
    if (!l.joined.isEmpty())
        parts << l.joined;
    return parts.join(QStringLiteral(", "));
}

} // namespace

bool GroupMembersWidget::flagOf(const QJsonValue& value)
{
    // Other values, such as the text "1", the number 2, null or a missing key, count as not set.
    return value == QJsonValue(true) || (value.isDouble() && value.toDouble() == 1);
}

GroupMembersWidget::Line GroupMembersWidget::lineOf(const QJsonObject& row, const ChatRows::Me& me, const QDateTime& now)
{
    Line l;
    const QJsonValue name = row.value(QStringLiteral("name"));
    const QString shown = name.isNull() || name.isUndefined() ? QStringLiteral("Unknown") : ChatRows::textOf(name);
    // isMine looks for a message's sender keys, so the member's user_id and user_type are passed
    // under those names. Besides the suffix, the result is what menuOf and placeMenuButtons use to
    // leave the user's own row without a menu.
    l.own = ChatRows::isMine({{QStringLiteral("sender_id"), row.value(QStringLiteral("user_id"))},
                              {QStringLiteral("sender_type"), row.value(QStringLiteral("user_type"))}},
                             me);
    l.title = l.own ? shown + QStringLiteral(" (You)") : shown;
    l.letter = ChatLabels::initialOf(ChatRows::textOf(name));
    l.creator = flagOf(row.value(QStringLiteral("is_creator")));
    l.admin = flagOf(row.value(QStringLiteral("is_admin")));
    // Creator is tested first, so a row with both flags shows "Creator & Admin" and not the plain
    // badge. With neither flag the badge stays empty, which paint and spokenMember take as none.
    if (l.creator) {
        l.badge = QStringLiteral("Creator & Admin");
        l.badgeColour = kPurple;
    } else if (l.admin) {
        l.badge = QStringLiteral("Admin");
        l.badgeColour = Material::blue;
    }
    l.subtitle = ChatLabels::memberTypeLabel(row.value(QStringLiteral("user_type")));
    const QString email = ChatRows::textOf(row.value(QStringLiteral("email")));
    if (!email.isEmpty())
        l.subtitle += QStringLiteral(" • ") + email;
    l.joined = ChatLabels::joinedText(row.value(QStringLiteral("created_at")), now);
    return l;
}

// Offers just the message entry on the creator's row or to a user who is no administrator, and all
// three entries otherwise. The keys are what choose compares with, so a key changed here has to
// change there too.
QList<RowAction> GroupMembersWidget::menuOf(const QJsonObject& row, const ChatRows::Me& me, bool userIsAdmin)
{
    const Line l = lineOf(row, me);
    if (l.own)
        return {};
    const QJsonValue name = row.value(QStringLiteral("name"));
    const QString shown = name.isNull() || name.isUndefined() ? QStringLiteral("Unknown") : ChatRows::textOf(name);
    QList<RowAction> out;
    RowAction message;
    message.key = QStringLiteral("message");
    message.text = QStringLiteral("Message ") + shown;
    message.icon = QStringLiteral("messages");
    out << message;
    if (!l.creator && userIsAdmin) {
        RowAction toggle;
        toggle.key = QStringLiteral("toggle_admin");
        toggle.text = l.admin ? QStringLiteral("Dismiss as Admin") : QStringLiteral("Make Admin");
        toggle.icon = QStringLiteral("shield");
        toggle.dividerBefore = true;
        RowAction remove;
        remove.key = QStringLiteral("remove");
        remove.text = QStringLiteral("Remove from Group");
        remove.icon = QStringLiteral("user-off");
        remove.color = Material::red;
        remove.colorText = true;
        remove.dividerBefore = true;
        out << toggle << remove;
    }
    return out;
}

// Connects the controller's signals and then fills everything once by hand, since the signals
// report later changes and not the rows already loaded. The connections have this widget as their
// context, so they end with it.
GroupMembersWidget::GroupMembersWidget(ChatController& chat, QWidget* parent) : QWidget(parent), _chat(&chat)
{
    setObjectName(QStringLiteral("groupMembersWidget"));
    const AppTheme theme = ThemeController::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(8, 6, 8, 6);
    auto* back = UiKit::backButton(theme.textPrimary);
    back->setObjectName(QStringLiteral("groupMembersBack"));
    // Back tells the controller to stop showing all members; the widget doesn't close itself.
    connect(back, &QToolButton::clicked, this, [this] {
        if (_chat)
            _chat->setShowAllMembers(false);
    });
    bar->addWidget(back);
    _title = PlainLabel::make(QString(), 17, 700, theme.textPrimary, QStringLiteral("groupMembersTitle"));
    bar->addWidget(_title, 1);
    column->addLayout(bar);

    _list = new QListView();
    _list->setObjectName(QStringLiteral("groupMembersList"));
    _list->setAccessibleName(QStringLiteral("Members"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setUniformItemSizes(true);
    auto* rows = new AccessibleRowsModel(chat.groupMembers(), spokenMember, _list);
    _list->setModel(rows);
    _list->setItemDelegate(new MemberLineDelegate(_list));
    column->addWidget(_list, 1);

    _footer = new ListEndMarker({.doneText = QStringLiteral("All members loaded"), .name = QStringLiteral("groupMembersFooter"),
                                 .doneName = QStringLiteral("groupMembersDone"),
                                 .spinnerName = QStringLiteral("groupMembersSpinner"), .spinnerSize = 20, .height = 36});
    column->addWidget(_footer);

    _add = new QPushButton(QStringLiteral("Add Member"));
    _add->setObjectName(QStringLiteral("groupMembersAdd"));
    _add->setIcon(UiKit::icon(QStringLiteral("user-plus"), QStringLiteral("plus"), Qt::white, 18));
    UiKit::styleFilledButton(_add, Material::blue);
    // The group is read at the click, so the dialog gets the one open at that moment; with none
    // open the click does nothing.
    connect(_add, &QPushButton::clicked, this, [this] {
        if (_chat && _chat->activeGroupId())
            fireAndForget(AddMemberDialog::open(*_chat->activeGroupId(), this), QStringLiteral("members add"));
    });
    auto* addBar = new QHBoxLayout();
    addBar->setContentsMargins(12, 8, 12, 12);
    addBar->addWidget(_add);
    column->addLayout(addBar);

    const auto redraw = [this] { refresh(); };
    // The buttons sit on row indexes, so they are placed again when the rows change. The signals
    // below need no such rebuild, because the menu reads the administrator flag when it is opened.
    connect(chat.groupMembers(), &JsonRowsModel::rowsChanged, this, [this] {
        refresh();
        placeMenuButtons();
    });
    connect(&chat, &ChatController::isLoadingMoreMembersChanged, this, redraw);
    connect(&chat, &ChatController::hasMoreMembersChanged, this, redraw);
    connect(&chat, &ChatController::isCurrentUserGroupAdminChanged, this, redraw);
    connect(&chat, &ChatController::activeChatTypeChanged, this, redraw);
    watchNearEnd(_list, [this] { loadMoreIfNear(); });
    refresh();
    placeMenuButtons();
}

QString GroupMembersWidget::footerState() const { return _footer->stateName(); }

void GroupMembersWidget::refresh()
{
    if (!_chat)
        return;
    // Counts the rows loaded so far, so the title's number can grow as pages arrive. At 0 the
    // footer is told that more may come, which keeps "All members loaded" away.
    const qsizetype count = _chat->groupMembers()->size();
    _title->setText(QStringLiteral("All Members (%1)").arg(count));
    // Nothing under an empty list.
    _footer->follow(_chat->isLoadingMoreMembers(), _chat->hasMoreMembers() || count == 0);
    _add->setVisible(_chat->isCurrentUserGroupAdmin());
}

// Lays a menu button over each line but the user's own. It goes through all rows each time;
// setIndexWidget deletes the widget it replaces, so the buttons don't pile up.
void GroupMembersWidget::placeMenuButtons()
{
    if (!_chat)
        return;
    const ChatRows::Me me = ChatController::me();
    const AppTheme theme = ThemeController::current();
    for (int i = 0; i < _list->model()->rowCount(); ++i) {
        const QModelIndex index = _list->model()->index(i, 0);
        const QJsonObject row = index.data(JsonRowsModel::RowRole).toJsonObject();
        const Line line = lineOf(row, me);
        if (line.own) {
            // The index may still hold a button from another member's row; null takes it away.
            _list->setIndexWidget(index, nullptr);
            continue;
        }
        // A real button per line so the keyboard and screen readers reach each menu.
        auto* holder = new QWidget();
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 8, 0);
        h->addStretch();
        auto* button = UiKit::iconButton(QStringLiteral("dots-vertical"), QStringLiteral("menu-2"),
                                         QStringLiteral("More actions for ") + line.title, theme.textPrimary, 20);
        button->setObjectName(QStringLiteral("memberMenu_%1").arg(i));
        h->addWidget(button);
        holder->setAttribute(Qt::WA_TranslucentBackground);
        // Follows the row when others are inserted or removed before the click, and turns invalid
        // once the row itself goes. The plain number i could by then point at another member.
        const QPersistentModelIndex at(index);
        connect(button, &QToolButton::clicked, this, [this, at, button] {
            if (!_chat || !at.isValid())
                return;
            // Row and administrator flag are read at the click, so the menu fits the member's
            // present state. The choice then acts on this copy, even if the rows change while the
            // menu is open.
            const QJsonObject member = at.data(JsonRowsModel::RowRole).toJsonObject();
            QPointer<GroupMembersWidget> self(this);
            QMenu* menu = rowActionsMenu(this, menuOf(member, ChatController::me(), _chat->isCurrentUserGroupAdmin()),
                                         [self, member](const QString& key) {
                                             if (self)
                                                 fireAndForget(self->choose(member, key), QStringLiteral("member menu"));
                                         });
            menu->setObjectName(QStringLiteral("memberActions"));
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        });
        _list->setIndexWidget(index, holder);
    }
}

void GroupMembersWidget::loadMoreIfNear()
{
    // Scrolling can call this many times. Without the loading check the same page could be asked
    // for twice.
    if (!_chat || _chat->isLoadingMoreMembers() || !_chat->hasMoreMembers() || !_chat->activeGroupId())
        return;
    fireAndForget(_chat->loadMoreMembers(*_chat->activeGroupId()), QStringLiteral("members next page"));
}

// Row and key are taken by value because the coroutine can outlive the menu callback that started
// it. Nothing of the widget is touched after an await, so it may be deleted meanwhile; a step
// added after one would need its own guard.
QCoro::Task<void> GroupMembersWidget::choose(QJsonObject row, QString key)
{
    if (!_chat)
        co_return;
    const QJsonValue type = row.value(QStringLiteral("user_type"));
    const std::optional<qint64> userId = ChatRows::intOf(row.value(QStringLiteral("user_id")));
    // Type and id together name the member in the calls below, so a row lacking either is dropped
    // before an action starts.
    if (!type.isString() || type.toString().isEmpty() || !userId)
        co_return;
    ChatController& chat = *_chat;
    const QJsonValue name = row.value(QStringLiteral("name"));
    const QString shown = name.isNull() || name.isUndefined() ? QStringLiteral("Unknown") : ChatRows::textOf(name);
    if (key == QLatin1String("message")) {
        ChatController::OpenChatOptions options;
        options.partnerType = type.toString();
        options.partnerId = userId;
        co_await chat.openChat(shown, QStringLiteral("direct"), options);
    } else if (key == QLatin1String("toggle_admin")) {
        if (const std::optional<qint64> group = chat.activeGroupId())
            co_await chat.toggleGroupAdmin(*group, type.toString(), *userId);
    } else if (key == QLatin1String("remove")) {
        ChatActions::Member member{*userId, type.toString(), shown, false};
        co_await ChatActions::removeMember(this, chat, member);
    }
}
