/*
 * Builds the notification inbox page and keeps it in step with the registered
 * NotificationController, which holds the rows, the paging state and the counts. One table model
 * feeds both a table with a pager for wide windows and a card list that loads further pages near
 * its end, and a stack shows one of the two. Clicks start controller calls through fireAndForget.
 * The controller's signals then lead back to sync, which rewrites the widgets from the
 * controller's current state. Without a registered controller the widgets are still built, but the
 * sync methods return before filling them.
 */
#include "realtime/screens/notifications_screen.h"

#include "auth/controllers/auth_controller.h"
#include "foundation/async.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/i18n/translations.h"
#include "foundation/router/router_delegate.h"
#include "realtime/controllers/notification_controller.h"
#include "ui/dialogs/loading_card.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/current_page_stack.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Goes with every fireAndForget call here, so all of the page's background work carries one tag.
const QString kInboxTag = QStringLiteral("NotificationsScreen");
// Shared by the card delegate and the table's row background, so both layouts tint unread rows
// alike.
const QColor kUnreadTint(255, 248, 225);  // a faint amber

// A row of the model stands for the empty table's single row when its id is 0.
bool isPlaceholder(const AppNotification& n) { return n.dispatchDetailId == 0 && n.eventType.isEmpty(); }

// The narrow cards: amber, orange-outlined with an orange bell and a bold
// title while unread, with a "Read" mark at the end; plain and grey once read.
class NotificationCardDelegate : public QStyledItemDelegate {
public:
    NotificationCardDelegate(ColumnTableModel<AppNotification>* model, QObject* parent)
        : QStyledItemDelegate(parent), _model(model)
    {
    }

    // Three lines of text plus 40 pixels. paint uses 38 of those: 6 above and below the card, 10
    // above and below inside it, and gaps of 4 and 2 between the lines. With a 16 pixel line the
    // row is 88 high. A change to the spacing in paint needs the same change here, or the date
    // line runs out of the card.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const QFontMetrics fm(option.font);
        return {option.rect.width(), 24 + fm.height() * 3 + 16};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // An index past the model's end paints nothing, since row() must be given a row that
        // exists. This returns before save(), so save and restore stay paired.
        if (index.row() >= _model->rowCount())
            return;
        const AppNotification& n = _model->row(index.row());
        const AppTheme theme = ThemeController::current();
        const bool unread = !n.isRead;
        // The view uses the same painter for its other rows, so the font, pen and antialiasing set
        // below must be undone at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(option.rect).adjusted(8, 6, -8, -6);
        QPainterPath path;
        path.addRoundedRect(card, 12, 12);
        p->fillPath(path, unread ? kUnreadTint : theme.cardColor);
        p->setPen(QPen(unread ? Material::orange : theme.divider, 1));
        p->drawPath(path);
        const QRect inner = card.toRect().adjusted(14, 10, -14, -10);
        const QColor bell = unread ? Material::orange : Material::grey500;
        p->drawPixmap(inner.left(), inner.top() + 2, UiKit::icon(QStringLiteral("bell"), QStringLiteral("bell"), bell, 20).pixmap(20, 20));
        // The bell takes 20 pixels and a gap of 10 follows it.
        QRect text = inner.adjusted(30, 0, 0, 0);
        // The mark is drawn before the text because its width decides how much room the text has.
        // If the word measures 30, w is 38 and the right edge of the text moves in by 46. That
        // shortens the body and date lines as well as the title.
        if (unread) {
            QFont f = option.font;
            f.setWeight(QFont::DemiBold);
            const QFontMetrics fm(f);
            const QString read = QStringLiteral("Read");
            const int w = fm.horizontalAdvance(read) + 8;
            p->setFont(f);
            p->setPen(theme.primary);
            p->drawText(QRect(inner.right() - w, inner.top(), w, fm.height()), Qt::AlignRight | Qt::AlignVCenter, read);
            text.setRight(inner.right() - w - 8);
        }
        QFont title = option.font;
        title.setWeight(unread ? QFont::Bold : QFont::Normal);
        // The title is measured in its own weight. Bold glyphs are usually wider, so eliding with
        // the plain font's metrics could let an unread title run past its space.
        const QFontMetrics tm(title);
        p->setFont(title);
        p->setPen(theme.textPrimary);
        p->drawText(QRect(text.left(), text.top(), text.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    tm.elidedText(n.title, Qt::ElideRight, text.width()));
        const QFontMetrics fm(option.font);
        p->setFont(option.font);
        p->setPen(Material::grey700);
        const int y = text.top() + tm.height() + 4;
        p->drawText(QRect(text.left(), y, text.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(n.body, Qt::ElideRight, text.width()));
        p->setPen(Material::grey600);
        p->drawText(QRect(text.left(), y + fm.height() + 2, text.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    NotificationsScreen::dateText(n.createdAt));
        p->restore();
    }

private:
    // Not owned. paint looks rows up here by the index's row number, so the view must show this
    // same model, with no sorting or filtering proxy in between.
    ColumnTableModel<AppNotification>* _model;
};

} // namespace

// An invalid time gives an empty string. Otherwise the moment is converted to the zone before
// formatting, so 12:00 UTC in a zone two hours ahead is formatted as 14:00.
QString NotificationsScreen::dateText(const QDateTime& at, const QTimeZone& zone)
{
    if (!at.isValid())
        return {};
    return DateUtils::formatDateTime(at.toTimeZone(zone));
}

QString NotificationsScreen::totalText(int total)
{
    return QStringLiteral("%1 notifications").arg(total);
}

NotificationsScreen::NotificationsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NotificationsScreen"));
    // The bell's controller (made now when the bell has not made it yet).
    if (Registry::instance().isRegistered<NotificationController>())
        _c = Registry::instance().hold<NotificationController>();
    const AppTheme theme = ThemeController::current();

    using Model = ColumnTableModel<AppNotification>;
    Model::Column type;
    type.headerText = QStringLiteral("TYPE");
    type.text = [](const AppNotification& n) { return isPlaceholder(n) ? QString() : n.eventType; };
    type.worded = true;
    Model::Column title;
    title.headerText = QStringLiteral("TITLE");
    // Captures the screen because the placeholder's wording depends on the inbox at the time the
    // cell is read: blank while it loads, which leaves the cell free for the spinner, and the "No
    // notifications yet" text otherwise or when there is no controller.
    title.text = [this](const AppNotification& n) {
        if (isPlaceholder(n))
            return _c && _c->inbox()->state()->isLoading() ? QString() : QStringLiteral("No notifications yet");
        return n.title;
    };
    title.weightOf = [](const AppNotification& n) { return !isPlaceholder(n) && !n.isRead ? int(QFont::Bold) : int(QFont::Medium); };
    Model::Column message;
    message.headerText = QStringLiteral("MESSAGE");
    message.text = [](const AppNotification& n) { return n.body; };
    message.tooltip = [](const AppNotification& n) { return n.body; };
    Model::Column date;
    date.headerText = QStringLiteral("DATE");
    date.text = [](const AppNotification& n) { return isPlaceholder(n) ? QString() : dateText(n.createdAt); };
    Model::Column status;
    status.headerText = QStringLiteral("STATUS");
    status.text = [](const AppNotification& n) {
        return isPlaceholder(n) ? QString() : n.isRead ? QStringLiteral("Read") : QStringLiteral("Unread");
    };
    // Colour and weight do not test for the placeholder, since its status text is empty and
    // neither would show.
    status.color = [](const AppNotification& n) { return n.isRead ? Material::grey600 : Material::orange; };
    status.weightOf = [](const AppNotification& n) { return n.isRead ? int(QFont::Normal) : int(QFont::Bold); };
    Model::Column action = Model::actionsCell();
    // The order of this list sets the column numbers. sync places the empty table's spinner on
    // column 1, the title, so moving that column means changing sync too.
    _model = new Model({type, title, message, date, status, action},
                       [](const AppNotification& n) {
                           if (isPlaceholder(n) || n.isRead)
                               return QList<RowAction>();
                           return QList<RowAction>{RowAction{.key = QStringLiteral("read"), .text = QStringLiteral("Mark read")}};
                       },
                       this);
    _model->setRowBackground([](const AppNotification& n) { return !isPlaceholder(n) && !n.isRead ? kUnreadTint : QColor(); });
    // The string argument is ignored because "Mark read" is the only action offered. A second
    // action would have to be told apart here.
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) { markRead(row); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(12);

    // The top bar.
    auto* bar = new QHBoxLayout();
    bar->setSpacing(8);
    QToolButton* back = UiKit::backButton(theme.textPrimary);
    back->setToolTip(QStringLiteral("Back to dashboard"));
    back->setAccessibleName(QStringLiteral("Back to dashboard"));
    // Router and auth controller are looked up at each click instead of being kept. If either is
    // absent, the click does nothing.
    connect(back, &QToolButton::clicked, this, [] {
        auto* auth = Registry::instance().tryFind<AuthController>();
        if (RouterDelegate* router = RouterDelegate::root(); router && auth)
            router->toNamed(auth->homeRoute());
    });
    bar->addWidget(back);
    bar->addWidget(PlainLabel::make(trKey(QStringLiteral("notifications")), 20, 700, theme.textPrimary), 1);
    _markAll = new QPushButton(QStringLiteral("Mark all read"));
    _markAll->setObjectName(QStringLiteral("markAllRead"));
    _markAll->setCursor(Qt::PointingHandCursor);
    connect(_markAll, &QPushButton::clicked, this, [this] {
        if (_c)
            fireAndForget(_c->markAllAsRead(), kInboxTag);
    });
    bar->addWidget(_markAll);
    _refresh = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"), theme.textPrimary);
    _refresh->setObjectName(QStringLiteral("refreshNotifications"));
    // One handler for the button, F5 and the banner. Each connection takes its own copy and has
    // the screen as context, so none of them fires after the screen is gone.
    auto refresh = [this] {
        if (_c)
            fireAndForget(_c->refreshNotifications(), kInboxTag);
    };
    connect(_refresh, &QToolButton::clicked, this, refresh);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works only while the focus is on this page or a widget inside it, so it does not take the
    // key from the rest of the window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, refresh);
    bar->addWidget(_refresh);
    outer->addLayout(bar);

    // What arrived while the page is open.
    _banner = new QPushButton();
    _banner->setObjectName(QStringLiteral("newNotificationsBanner"));
    _banner->setIcon(UiKit::icon(QStringLiteral("bell"), QStringLiteral("bell"), Material::amber900, 18));
    _banner->setCursor(Qt::PointingHandCursor);
    _banner->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 14px; border-radius: 10px;"
                                          " background: %1; border: 1px solid %2; color: %3; }")
                               .arg(UiKit::css(Material::amber50), UiKit::css(Material::amber200), UiKit::css(Material::amber900)));
    connect(_banner, &QPushButton::clicked, this, refresh);
    outer->addWidget(_banner);

    // Wide: the table panel and the pager.
    _wide = new QWidget();
    auto* wideCol = new QVBoxLayout(_wide);
    wideCol->setContentsMargins(0, 0, 0, 0);
    wideCol->setSpacing(8);
    QVBoxLayout* panelCol = nullptr;
    // card() hands its inner layout back through the pointer, so panelCol is null until this call.
    Card* panel = UiKit::card(&panelCol, 20);
    panel->setRadius(16);
    panel->setObjectName(QStringLiteral("notificationsPanel"));
    panelCol->addWidget(PlainLabel::make(trKey(QStringLiteral("notifications")), 16, 700, theme.textPrimary));
    _total = PlainLabel::make(QString(), 13, 400, Material::grey600, QStringLiteral("notificationsTotal"));
    panelCol->addWidget(_total);
    panelCol->addWidget(UiKit::divider());
    _table = new ListTableView();
    _table->setObjectName(QStringLiteral("notificationsTable"));
    _table->setAccessibleName(QStringLiteral("Notifications"));
    _table->setModel(_model);
    _table->setWordWrap(true);
    panelCol->addWidget(_table, 1);
    auto* emptySpinner = new DotSpinner(theme.primary, 18);
    emptySpinner->setAccessibleName(QStringLiteral("Loading"));
    emptySpinner->setObjectName(QStringLiteral("emptyTableSpinner"));
    _emptySpinner = emptySpinner;
    // A child of the viewport and in no layout: sync moves it by hand, using cell coordinates that
    // are relative to this same viewport.
    emptySpinner->setParent(_table->viewport());
    emptySpinner->hide();
    wideCol->addWidget(panel, 1);
    auto* tableSpinner = new DotSpinner(theme.primary, 18);
    tableSpinner->setAccessibleName(QStringLiteral("Loading"));
    tableSpinner->setObjectName(QStringLiteral("tableSpinner"));
    _tableSpinner = tableSpinner;
    wideCol->addWidget(tableSpinner, 0, Qt::AlignHCenter);
    _pager = new UnifiedTablePagination();
    _pager->setObjectName(QStringLiteral("notificationsPager"));
    wideCol->addWidget(_pager);

    // Narrow: the cards, the next page at their end.
    _narrow = new QWidget();
    auto* narrowCol = new QVBoxLayout(_narrow);
    narrowCol->setContentsMargins(0, 0, 0, 0);
    _cards = new ListCardView();
    _cards->setObjectName(QStringLiteral("notificationCards"));
    _cards->setAccessibleName(QStringLiteral("Notifications"));
    // The table shows this model too, so one showRows call fills both views.
    _cards->setModel(_model);
    // A view does not take ownership of its delegate, so the card view is also passed as its
    // parent to have it deleted along with the view.
    _cards->setItemDelegate(new NotificationCardDelegate(_model, _cards));
    narrowCol->addWidget(_cards, 1);
    _narrowEmpty = PlainLabel::make(QStringLiteral("No notifications yet"), 14, 400, Material::grey600, QStringLiteral("noNotifications"));
    narrowCol->addWidget(_narrowEmpty, 0, Qt::AlignCenter);
    auto* moreSpinner = new DotSpinner(theme.primary, 18);
    moreSpinner->setAccessibleName(QStringLiteral("Loading"));
    moreSpinner->setObjectName(QStringLiteral("loadMoreSpinner"));
    _moreSpinner = moreSpinner;
    narrowCol->addWidget(moreSpinner, 0, Qt::AlignHCenter);
    // Asks for one page at a time: the busy check drops repeated signals during a load, and the
    // page check stops at the end. On page 2 of 3 it loads the third; on page 3 of 3 it does
    // nothing. An empty list is left to the first load, and in the wide layout the pager chooses
    // the page.
    connect(_cards, &ListCardView::nearEnd, this, [this] {
        if (!_c || isWideLayout())
            return;
        PagedListState* s = _c->inbox()->state();
        if (!s->isBusy() && s->page() < s->totalPages() && !_c->notifications().isEmpty())
            fireAndForget(_c->loadNextPageForMobile(), kInboxTag);
    });

    _stack = new CurrentPageStack();
    _stack->addWidget(_wide);
    _stack->addWidget(_narrow);
    outer->addWidget(_stack, 1);

    // The signals are connected before the first request below, so no change that the request
    // causes is missed.
    if (NotificationController* c = _c.get()) {
        connect(c->inbox(), &NotificationList::rowsChanged, this, &NotificationsScreen::syncRows);
        connect(c->inbox()->state(), &PagedListState::changed, this, &NotificationsScreen::sync);
        connect(c, &NotificationController::unreadCountChanged, this, &NotificationsScreen::sync);
        connect(c, &NotificationController::newSinceOpenChanged, this, &NotificationsScreen::sync);
        // Set here and cleared in the destructor, so the flag follows the lifetime of this widget,
        // not whether it is visible.
        c->setNotificationsPageActive(true);
        // An inbox emptied at a sign-out holds nothing of the user now signed
        // in until something loads it: the page asks for it once.
        if (!c->inbox()->state()->hasRequested())
            fireAndForget(c->refreshNotifications(), kInboxTag);
        // Once more after the first paint.
        QTimer::singleShot(0, this, [this] {
            // The screen is the timer's context, so this does not run if the screen is destroyed
            // first.
            if (_c)
                _c->ensureUnreadPolling();
        });
    }
    // A new width can change the layout, and with it the stack page, the placeholder row and the
    // spinners, so it goes through the full sync. This must come after the widgets are built,
    // because sync touches nearly all of them.
    _follower = followWidth(this, [this] { sync(); });
    // A function instead of a fixed widget, so the choice follows the layout in use when it is
    // called. The cast gives both branches of the conditional a common type.
    PageFocus::setFirst(this, [this]() -> QWidget* { return isWideLayout() ? static_cast<QWidget*>(_table) : _cards; });
    syncRows();
}

NotificationsScreen::~NotificationsScreen()
{
    if (_c)
        _c->setNotificationsPageActive(false);
}

bool NotificationsScreen::isWideLayout() const
{
    // Tablet widths count as narrow and get the cards.
    return !Responsive::isMobile(this) && !Responsive::isTablet(this);
}

// Checks the row again because the number comes from a signal. Rows out of range, the placeholder
// and rows already read are ignored. The model is not changed here; the row alters once the
// controller reports new rows.
void NotificationsScreen::markRead(int row)
{
    if (!_c || row < 0 || row >= _model->rowCount())
        return;
    const AppNotification& n = _model->row(row);
    if (isPlaceholder(n) || n.isRead)
        return;
    fireAndForget(_c->markAsRead(n.dispatchDetailId), kInboxTag);
}

// The result depends on the layout as well as the inbox: an empty inbox gives one row when wide
// and none when narrow. It therefore has to be worked out again whenever the layout changes.
QList<AppNotification> NotificationsScreen::shownRows() const
{
    QList<AppNotification> rows = _c ? _c->notifications() : QList<AppNotification>();
    // The empty table keeps one row whose title says so (or spins).
    if (rows.isEmpty() && isWideLayout())
        rows.append(AppNotification());
    return rows;
}

void NotificationsScreen::syncRows()
{
    if (!_c)
        return;
    _model->showRows(shownRows());
    sync();
}

// Works everything out afresh from the controller and the width, so the signals may call it in any
// order and as often as they like.
void NotificationsScreen::sync()
{
    if (!_c)
        return;
    const bool wide = isWideLayout();
    _stack->setCurrentWidget(wide ? _wide : _narrow);
    // Needed even when the inbox is unchanged, because a switch of layout adds or drops the
    // placeholder row. It also has to come before the spinner is placed, which needs that row's
    // cell.
    _model->showRows(shownRows());
    PagedListState* s = _c->inbox()->state();
    const bool loading = s->isBusy();
    // Taken from the controller, not the model, whose row count is 1 for an empty inbox in the
    // wide layout.
    const bool empty = _c->notifications().isEmpty();
    _markAll->setVisible(_c->unreadCount() >= 1);
    const int fresh = _c->newSinceOpen();
    _banner->setVisible(fresh > 0);
    _banner->setText(QStringLiteral("%1 new notification(s). Tap to refresh.").arg(fresh));
    _total->setText(totalText(s->total()));
    // At most one of the three spinners shows: this one below a wide table that has rows, one
    // inside the empty wide table, and one below the narrow cards.
    _tableSpinner->setVisible(wide && loading && !empty);
    // The empty table's title cell: a ring while loading.
    const bool emptyLoading = wide && empty && loading && _model->rowCount() == 1;
    if (emptyLoading) {
        // Column 1 is the title. The spinner is centred on the cell's height: with the centre at
        // 40 and a spinner 18 high, its top goes to 31.
        const QRect cell = _table->visualRect(_model->index(0, 1));
        _emptySpinner->move(cell.left() + 8, cell.center().y() - _emptySpinner->height() / 2);
    }
    _emptySpinner->setVisible(emptyLoading);
    _narrowEmpty->setVisible(!wide && empty && !loading);
    _moreSpinner->setVisible(!wide && loading && !empty);
    _cards->setVisible(!wide && !empty);
    PagerState state;
    state.currentPage = s->page();
    state.totalPages = s->totalPages();
    state.totalItems = s->total();
    state.pageSize = s->pageSize();
    state.isLoading = loading;
    // The callbacks are handed to the pager, so they hold a guarded pointer that turns null if the
    // screen is destroyed before one of them runs.
    QPointer<NotificationsScreen> self(this);
    // onPrevious is left unset on page 1 and onNext on the last page; with a single page both are
    // unset.
    if (s->page() > 1)
        state.onPrevious = [self] {
            if (self && self->_c)
                fireAndForget(self->_c->loadPreviousPage(), kInboxTag);
        };
    // The target is worked out from the page current at the click, not from the one seen during
    // this sync.
    if (s->page() < s->totalPages())
        state.onNext = [self] {
            if (self && self->_c)
                fireAndForget(self->_c->goToPage(self->_c->inbox()->state()->page() + 1), kInboxTag);
        };
    state.onPageChanged = [self](int page) {
        if (self && self->_c)
            fireAndForget(self->_c->goToPage(page), kInboxTag);
    };
    state.onPageSizeChanged = [self](int size) {
        if (self && self->_c)
            fireAndForget(self->_c->setItemsPerPage(size), kInboxTag);
    };
    _pager->setState(state);
    _pager->setVisible(wide);
    // A list too short to scroll would give the user no way to reach its end, so the check is also
    // made after each narrow sync. It waits for the next turn of the event loop so that the
    // visibility and row changes above are made first. Pages can follow one another this way until
    // the last is reached, where the nearEnd handler stops asking.
    if (!wide)
        QTimer::singleShot(0, _cards, [cards = QPointer<ListCardView>(_cards)] {
            if (cards)
                cards->checkNearEnd();
        });
}
