/*
 * Lays out the chat hubs: a list, a divider and either the open conversation or an empty panel,
 * side by side or one at a time by width. ChatMasterDetail reads the open conversation from the
 * controller; width changes and the controller's signals lead to arrange, which adds and drops
 * parts until the row matches. The agent's Communications page puts that layout, or the broadcast
 * page, in a card under a section bar, choosing by location and changing section through the
 * router.
 */
#include "chat/screens/communications_hubs.h"

#include "chat/controllers/chat_controller.h"
#include "chat/screens/chat_detail_widget.h"
#include "chat/screens/chat_list_widget.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/pill_strip.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/section_app_bar.h"
#include "ui/widgets/text_page.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Takes a part out of the page; it goes once the event that asked has ended
// (the row or the back arrow that changed the conversation may be inside it).
template <class Part>
void drop(QHBoxLayout* row, Part*& part)
{
    if (!part)
        return;
    // Deletion waits for the event loop, so the part is hidden and taken out of the layout now, or
    // it would stay visible beside its replacement. Clearing the caller's pointer is what lets
    // arrange build a new part in the same pass.
    part->hide();
    row->removeWidget(part);
    part->deleteLater();
    part = nullptr;
}

QWidget* titleBar(const QString& title, ChatTabSwitch* tabs)
{
    const AppTheme theme = ThemeController::current();
    auto* bar = new QWidget();
    bar->setObjectName(QStringLiteral("chatHubBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 12, 6);
    row->setSpacing(8);
    row->addWidget(PlainLabel::make(title, 18, 700, theme.textPrimary, QStringLiteral("chatHubTitle")));
    // The switch takes the spare width when there is one; otherwise a stretch does, which keeps
    // the title at the left.
    if (tabs)
        row->addWidget(tabs, 1);
    else
        row->addStretch(1);
    return bar;
}

} // namespace

// --- the master-detail page -----------------------------------------------------------

QPair<QString, QString> ChatMasterDetail::emptyTexts(Portal portal, const QString& tab)
{
    // Outside the agent portal the tab makes no difference, and the empty second text makes
    // refreshEmpty hide that line.
    if (portal != Portal::Agent)
        return {QStringLiteral("Select a chat to start"), QString()};
    if (tab == QLatin1String("groups"))
        return {QStringLiteral("Select a group to start messaging"),
                QStringLiteral("Or create a new group from the list on the left")};
    return {QStringLiteral("Select a conversation to start messaging"),
            QStringLiteral("Or start a new chat with a tenant, landlord, or staff member")};
}

ChatMasterDetail::ChatMasterDetail(ChatController& chat, Portal portal, QWidget* parent)
    : QWidget(parent), _chat(&chat), _portal(portal)
{
    setObjectName(QStringLiteral("chatMasterDetail"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The agent's layout gets no bar here because Communications puts the tab switch in its own;
    // _bar and _barSwitch are therefore tested before use in arrange.
    if (portal != Portal::Agent) {
        _barSwitch = new ChatTabSwitch(chat, 180);
        _bar = titleBar(QStringLiteral("Chats"), _barSwitch);
        column->addWidget(_bar);
    }
    _row = new QHBoxLayout();
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    column->addLayout(_row, 1);
    // The divider is the row's first and permanent item. The list is later inserted at index 0 and
    // the right-hand part appended, so the divider always ends up between them.
    _divider = new QWidget();
    _divider->setObjectName(QStringLiteral("chatHubDivider"));
    _divider->setFixedWidth(1);
    _divider->setStyleSheet(QStringLiteral("background: %1;").arg(UiKit::css(ThemeController::current().divider)));
    _row->addWidget(_divider);

    _width = followWidth(this, [this] { arrange(); });
    connect(&chat, &ChatController::activeChatTypeChanged, this, [this] { arrange(); });
    connect(&chat, &ChatController::activeTabChanged, this, [this] { refreshEmpty(); });
    // The first pass has to come after the row, the divider and the width follower exist, since
    // arrange uses all three.
    arrange();
}

int ChatMasterDetail::listStretch() const
{
    if (!_list)
        return 0;
    return _row->stretch(_row->indexOf(_list));
}

int ChatMasterDetail::detailStretch() const
{
    // The conversation pane counts before the empty panel; with neither present the share is 0.
    QWidget* right = _pane ? static_cast<QWidget*>(_pane) : _empty;
    if (!right)
        return 0;
    return _row->stretch(_row->indexOf(right));
}

// Brings the row in line with the width class and the open conversation. It can run any number of
// times: a part that is still wanted and still fits is kept, so its widget state survives.
void ChatMasterDetail::arrange()
{
    if (!_chat)
        return;
    const bool mobile = _width->isMobile();
    const bool wide = _width->isWide();
    const bool open = !_chat->activeChatType().isEmpty();
    if (_bar)
        _bar->setVisible(!wide);
    if (_barSwitch)
        _barSwitch->setWidest(mobile ? 156 : 180);

    // On mobile one part fills the row: the list while nothing is open, the conversation once
    // something is. Wider layouts keep the list in both cases.
    const bool wantList = !mobile || !open;
    // The header flag is passed only when the list is constructed, so crossing the wide limit in
    // either direction replaces the list.
    if (!wantList || (_list && _listHeader != wide))
        drop(_row, _list);
    if (wantList && !_list) {
        _listHeader = wide;
        _list = new ChatListWidget(*_chat, wide);
        _row->insertWidget(0, _list);
    }
    // An existing pane stays when the type changes from one non-empty value to another; it is
    // built only on going from nothing open to something open.
    if (!open)
        drop(_row, _pane);
    else if (!_pane) {
        _pane = new ChatDetailWidget(*_chat);
        _row->addWidget(_pane);
    }
    if (open || mobile) {
        drop(_row, _empty);
        // Both labels are children of the panel and go with it, so their pointers are cleared
        // together with it.
        _emptyTitle = nullptr;
        _emptyLine = nullptr;
    } else if (!_empty) {
        _empty = new QWidget();
        _empty->setObjectName(QStringLiteral("chatEmptyPanel"));
        auto* col = new QVBoxLayout(_empty);
        col->addStretch();
        const bool groups = _chat->activeTab() == QLatin1String("groups");
        const QString icon = _portal != Portal::Agent ? QStringLiteral("messages")
                             : groups               ? QStringLiteral("users-group")
                                                    : QStringLiteral("messages");
        col->addWidget(UiKit::iconLabel(icon, QStringLiteral("messages"), Material::grey400, 72), 0, Qt::AlignHCenter);
        _emptyTitle = PlainLabel::make(QString(), 18, 600, ThemeController::current().textPrimary,
                                       QStringLiteral("chatEmptyTitle"));
        _emptyTitle->setAlignment(Qt::AlignCenter);
        _emptyTitle->setWordWrap(true);
        col->addWidget(_emptyTitle);
        _emptyLine = PlainLabel::make(QString(), 14, 400, Material::grey600, QStringLiteral("chatEmptyLine"));
        _emptyLine->setAlignment(Qt::AlignCenter);
        _emptyLine->setWordWrap(true);
        col->addWidget(_emptyLine);
        col->addStretch();
        _row->addWidget(_empty);
        // The labels were created without text, so they are filled here from the current tab;
        // later tab changes arrive through the signal.
        refreshEmpty();
    }
    _divider->setVisible(!mobile && _list);
    // The shares are stretch factors out of ten: about 30 to 70 percent when wide and 40 to 60 in
    // between, so a row of 1000 pixels gives the list roughly 300 or 400. On mobile a single part
    // is shown, and equal factors are enough.
    const int listShare = mobile ? 1 : (wide ? 3 : 4);
    const int detailShare = mobile ? 1 : (wide ? 7 : 6);
    // Set on every pass, because a part that was just built enters the row with a stretch of 0.
    if (_list)
        _row->setStretch(_row->indexOf(_list), listShare);
    if (_pane)
        _row->setStretch(_row->indexOf(_pane), detailShare);
    if (_empty)
        _row->setStretch(_row->indexOf(_empty), detailShare);
}

void ChatMasterDetail::refreshEmpty()
{
    // The tab can change while a conversation is open or on mobile, when there is no panel and the
    // label pointers are null.
    if (!_empty || !_chat)
        return;
    const QPair<QString, QString> texts = emptyTexts(_portal, _chat->activeTab());
    _emptyTitle->setText(texts.first);
    _emptyLine->setText(texts.second);
    _emptyLine->setVisible(!texts.second.isEmpty());
}

IndividualChatsScreen::IndividualChatsScreen(ChatController& chat, QWidget* parent)
    : ChatMasterDetail(chat, Portal::Agent, parent)
{
    setObjectName(QStringLiteral("IndividualChatsScreen"));
}

IndividualChatsScreen::~IndividualChatsScreen()
{
    // Leaving the agent's page closes the conversation in the shared controller. This body runs
    // before the base class is torn down, so a signal sent from here can still reach arrange.
    if (_chat)
        _chat->clearActiveChat();
}

LandlordCommunications::LandlordCommunications(ChatController& chat, QWidget* parent)
    : ChatMasterDetail(chat, Portal::Landlord, parent)
{
    setObjectName(QStringLiteral("LandlordCommunications"));
}

TenantCommunications::TenantCommunications(ChatController& chat, QWidget* parent)
    : ChatMasterDetail(chat, Portal::Tenant, parent)
{
    setObjectName(QStringLiteral("TenantCommunications"));
}

// --- the agent's hub ----------------------------------------------------------------------

namespace {

// The location given by the page context wins, then the last entry of the router's history, then
// the Chats route, so the result is never an empty location taken from either source.
QString startLocation(const QString& given)
{
    if (!given.isEmpty())
        return given;
    if (RouterDelegate* router = RouterDelegate::root()) {
        const QStringList history = router->history();
        if (!history.isEmpty() && !history.last().isEmpty())
            return history.last();
    }
    return QLatin1String(Communications::kChats);
}

} // namespace

int Communications::sectionForLocation(const QString& location)
{
    // Only an exact match selects Broadcast; the bare hub and any other location count as Chats.
    return location == QLatin1String(kBroadcast) ? 1 : 0;
}

Communications::Communications(const PageContext& context, QWidget* parent)
    : QWidget(parent), _location(startLocation(context.location))
{
    setObjectName(QStringLiteral("Communications"));
    followTheme(this);
    // The section is fixed here for the life of the page and decides the title, the tab switch and
    // the content. Changing section therefore goes through the router.
    _section = sectionForLocation(_location);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ChatController& chat = Registry::instance().find<ChatController>();
    auto* bar = new SectionAppBar(_section == 1 ? QStringLiteral("Broadcast") : QStringLiteral("Chats"),
                                  QStringLiteral("Communications sections"),
                                  {QStringLiteral("chatHubBar"), QStringLiteral("communicationsMenu"), QStringLiteral("chatHubTitle")});
    _menu = bar->menuButton();
    connect(bar, &SectionAppBar::menuPressed, this, [this] { openDrawer(); });
    if (_section == 0)
        bar->addAction(new ChatTabSwitch(chat, 180), 1);
    _bar = bar;
    column->addWidget(_bar);

    if (_section == 1) {
        // The nested page gets the part of the route match below this page's deepest match, or an
        // empty match when the context has none. Without a page builder a placeholder stands in.
        const RouteMatch hosted = context.route.found() ? AppPages::matchBelow(*context.route.deepest(), _location)
                                                        : RouteMatch{};
        const QString type = QStringLiteral("BroadcastScreen");
        _content = context.buildPage ? context.buildPage(type, PageContext{_location, {}, {}, context.buildPage, hosted})
                                     : TextPage::placeholder(type);
    } else {
        _content = new IndividualChatsScreen(chat);
    }
    QVBoxLayout* inside = nullptr;
    Card* card = UiKit::card(&inside);
    card->setObjectName(QStringLiteral("communicationsCard"));
    inside->addWidget(_content);
    auto* margin = new QVBoxLayout();
    margin->setContentsMargins(8, 8, 8, 8);
    margin->addWidget(card);
    column->addLayout(margin, 1);

}

void Communications::openDrawer()
{
    // The order matters: an entry's index is compared with 1 in the callback and passed in as
    // _section, so Chats must stay 0 and Broadcast 1.
    QList<SectionDrawer::Section> sections{{QStringLiteral("Chats"), QStringLiteral("messages")},
                                           {QStringLiteral("Broadcast"), QStringLiteral("send")}};
    SectionDrawer::Options o;
    o.objectName = QStringLiteral("communicationsDrawer");
    o.accessibleName = QStringLiteral("Communications sections");
    o.entryPrefix = QStringLiteral("communicationsSection");
    o.width = 280;
    SectionAppBar::openSectionDrawer(this, sections, _section, o, [](int chosen) {
        const QString target = QLatin1String(chosen == 1 ? kBroadcast : kChats);
        // The router is looked up when the choice is made, and choosing the location already shown
        // does nothing.
        RouterDelegate* router = RouterDelegate::root();
        if (router && router->currentLocation() != target)
            router->toNamed(target);
    }, QStringLiteral("communications"));
}

void Communications::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A page can be shown many times, but the redirect is scheduled once, and only for a page that
    // started at the bare hub.
    if (_location != QLatin1String(kHub) || _movedOn)
        return;
    _movedOn = true;
    // The bare hub shows Chats at once and then takes the Chats route's place.
    QTimer::singleShot(0, this, [] {
        RouterDelegate* router = RouterDelegate::root();
        if (router && router->currentLocation() == QLatin1String(kHub))
            router->offNamed(QLatin1String(kChats));
    });
}
