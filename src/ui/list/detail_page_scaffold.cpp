/*
 * Builds the frame of a detail page once and then only switches what it shows. The constructor
 * puts the loading, not-found, error and tabs panels into one stack; from then on refreshView
 * reads the DetailState, sets `_body` and derives the visible panel, the actions button and the
 * bar controls from it. Changes of the state and of the actions lead back to refreshView, so those
 * setters may be called in any order. Loads are only asked for by signal, and a chosen action goes
 * through trigger, which checks the state again before reporting it.
 */
#include "ui/list/detail_page_scaffold.h"

#include "foundation/list/detail_state.h"
#include "ui/dialogs/loading_card.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace detail_page_scaffold_detail {

// A tab bar whose tabs carry their icon above the title.
class IconAboveTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    // Stacks icon and title, so the width is that of the wider one plus both sides and the height
    // is the sum of the parts. With a 24 px square icon, a title 60 wide and a font 16 high, that
    // is 60 + 32 = 92 by 8 + 24 + 4 + 16 + 8 = 60. Tabs without an icon keep the size of the base
    // class.
    QSize tabSizeHint(int index) const override
    {
        if (tabIcon(index).isNull())
            return QTabBar::tabSizeHint(index);
        const QFontMetrics fm(font());
        const QSize icon = iconSize();
        return {std::max(fm.horizontalAdvance(tabText(index)), icon.width()) + 2 * kSide,
                kTop + icon.height() + kGap + fm.height() + kBottom};
    }

    // Lets the style draw the shape of a tab and paints icon and title over it by hand. It must
    // use the same spacing constants as tabSizeHint, or the title would no longer fit the tab.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab option;
            initStyleOption(&option, i);
            if (option.icon.isNull()) {
                painter.drawControl(QStyle::CE_TabBarTab, option);
                continue;
            }
            const QIcon icon = option.icon;
            const QString text = option.text;
            // Icon and text are copied out first and then emptied in the option; otherwise the
            // style would draw them too, side by side under the stacked ones.
            option.icon = QIcon();
            option.text.clear();
            painter.drawControl(QStyle::CE_TabBarTab, option);
            const QRect r = option.rect;
            const QSize size = iconSize();
            const QRect iconRect(r.center().x() - size.width() / 2, r.top() + kTop, size.width(), size.height());
            icon.paint(&painter, iconRect, Qt::AlignCenter, isTabEnabled(i) ? QIcon::Normal : QIcon::Disabled);
            // tabTextColor is invalid until a colour has been set for the tab, hence the fallback
            // to the palette.
            const QColor colour = tabTextColor(i).isValid() ? tabTextColor(i) : option.palette.color(QPalette::WindowText);
            painter.setPen(colour);
            // QRect::bottom() is the last row inside the rectangle, hence the + 1. In a tab 60
            // high with a 24 px icon, the icon covers rows 8 to 31, and the title starts at 36
            // with height 59 - 31 - 4 = 24, ending on row 59, the tab's last.
            const QRect textRect(r.left(), iconRect.bottom() + 1 + kGap, r.width(), r.bottom() - iconRect.bottom() - kGap);
            painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, text);
        }
    }

private:
    static constexpr int kSide = 16;
    static constexpr int kTop = 8;
    static constexpr int kGap = 4;
    static constexpr int kBottom = 8;
};

// setTabBar is protected: a tab widget that takes the bar above.
class IconAboveTabWidget : public QTabWidget {
public:
    // QTabWidget wants its bar replaced before the first tab is added, which the constructor
    // guarantees.
    IconAboveTabWidget() { setTabBar(new IconAboveTabBar(this)); }
};

} // namespace detail_page_scaffold_detail

// Without a state (null) the page stays on the loading panel, as refreshView has nothing else to
// go by. The options are kept because setTitle returns to the title in them.
DetailPageScaffold::DetailPageScaffold(Options options, DetailState* state, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _state(state)
{
    const AppTheme theme = ThemeController::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout();
    _bar = bar;
    bar->setContentsMargins(8, 8, 16, 8);
    if (_options.backButton) {
        auto* back = UiKit::backButton(theme.textPrimary);
        connect(back, &QToolButton::clicked, this, &DetailPageScaffold::backRequested);
        bar->addWidget(back);
        _back = back;
    }
    _title = new PlainLabel(_options.title);
    _title->setObjectName(QStringLiteral("detailTitle"));
    _title->styled(20, 700, theme.textPrimary);
    // A long record name on a narrow window ends in an ellipsis rather than a cut letter.
    _title->elidedWhenSqueezed();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    titles->addWidget(_title);
    _subtitle = new PlainLabel();
    _subtitle->setObjectName(QStringLiteral("detailSubtitle"));
    _subtitle->styled(12, 400, Material::grey600);
    _subtitle->hide();
    titles->addWidget(_subtitle);
    bar->addLayout(titles, 1);
    _actionsButton = UiKit::iconButton(QStringLiteral("dots-vertical"), QStringLiteral("menu-2"),
                                       QStringLiteral("Actions"), theme.textPrimary, 22);
    _actionsButton->setObjectName(QStringLiteral("actionsButton"));
    _actionsButton->hide();
    connect(_actionsButton, &QToolButton::clicked, this, &DetailPageScaffold::openActions);
    bar->addWidget(_actionsButton);
    column->addLayout(bar);

    _stack = new QStackedWidget();
    _stack->setObjectName(QStringLiteral("detailBody"));
    // Starts a panel with a stretch; each block below adds its content and a second stretch, and
    // the two together centre the content vertically.
    auto centred = [](const QString& name) {
        auto* w = new QWidget();
        w->setObjectName(name);
        auto* l = new QVBoxLayout(w);
        l->setSpacing(12);
        l->addStretch();
        return std::pair{w, l};
    };
    {
        auto [w, l] = centred(QStringLiteral("loadingState"));
        auto* spin = new DotSpinner(Material::blue, 40);
        spin->setAccessibleName(QStringLiteral("Loading"));
        l->addWidget(spin, 0, Qt::AlignHCenter);
        if (!_options.loadingText.isEmpty()) {
            auto* text = new PlainLabel(_options.loadingText);
            text->setObjectName(QStringLiteral("loadingStateText"));
            text->styled(14, 400, Material::grey600);
            text->setAlignment(Qt::AlignCenter);
            l->addWidget(text);
        }
        l->addStretch();
        _loadingPanel = w;
    }
    {
        auto [w, l] = centred(QStringLiteral("notFoundState"));
        if (!_options.notFoundIcon.isEmpty()) {
            auto* icon = UiKit::iconLabel(_options.notFoundIcon, QStringLiteral("info-circle"), Material::grey400, 64);
            icon->setObjectName(QStringLiteral("notFoundIcon"));
            icon->setAlignment(Qt::AlignCenter);
            l->addWidget(icon, 0, Qt::AlignHCenter);
        }
        auto* text = new PlainLabel(_options.notFoundText);
        text->setObjectName(QStringLiteral("notFoundText"));
        text->styled(16, 500, Material::grey600);
        text->setAlignment(Qt::AlignCenter);
        l->addWidget(text);
        if (!_options.notFoundRetry.isEmpty()) {
            auto* retry = new QPushButton(_options.notFoundRetry);
            retry->setObjectName(QStringLiteral("notFoundRetryButton"));
            UiKit::styleFilledButton(retry, Material::blue, 10, 14);
            // Both retry buttons send the same signal as start(), so the page needs one slot for
            // first and repeated loads.
            connect(retry, &QPushButton::clicked, this, &DetailPageScaffold::loadRequested);
            l->addWidget(retry, 0, Qt::AlignHCenter);
        }
        l->addStretch();
        _notFoundPanel = w;
    }
    {
        auto [w, l] = centred(QStringLiteral("errorState"));
        auto* heading = new PlainLabel(QStringLiteral("Failed to load data"));
        heading->styled(18, 700, theme.textPrimary);
        heading->setAlignment(Qt::AlignCenter);
        l->addWidget(heading);
        _errorMessage = new PlainLabel();
        _errorMessage->setObjectName(QStringLiteral("errorStateMessage"));
        _errorMessage->styled(14, 400, Material::grey600);
        _errorMessage->setAlignment(Qt::AlignCenter);
        _errorMessage->setWordWrap(true);
        l->addWidget(_errorMessage);
        auto* retry = new QPushButton(QStringLiteral("Try Again"));
        retry->setObjectName(QStringLiteral("tryAgainButton"));
        UiKit::styleFilledButton(retry, Material::blue, 10, 14);
        connect(retry, &QPushButton::clicked, this, &DetailPageScaffold::loadRequested);
        l->addWidget(retry, 0, Qt::AlignHCenter);
        l->addStretch();
        _errorPanel = w;
    }
    _tabs = _options.tabIconsAbove ? new detail_page_scaffold_detail::IconAboveTabWidget() : new QTabWidget();
    _tabs->setObjectName(QStringLiteral("detailTabs"));
    _tabs->setDocumentMode(true);
    _tabs->setTabBarAutoHide(_options.hideSingleTab);
    // The stack takes ownership of the four panels, including those that are not being shown.
    for (QWidget* w : {_loadingPanel, _notFoundPanel, _errorPanel, static_cast<QWidget*>(_tabs)})
        _stack->addWidget(w);
    column->addWidget(_stack, 1);

    if (_state)
        connect(_state, &DetailState::changed, this, &DetailPageScaffold::refreshView);
    _width = new WidthFollower(this);
    // Taken before `crossed` is connected, so that followWidth has a true earlier value to compare
    // with.
    _wide = _width->isWide();
    connect(_width, &WidthFollower::crossed, this, &DetailPageScaffold::followWidth);
    connect(_width, &WidthFollower::resized, this, &DetailPageScaffold::placeDrawer);
    // Comes after the widgets are built because it uses the stack, its panels, the error label and
    // the actions button, several of which have no initial value in the class.
    refreshView();
    // The page's first action: a bar control of its own, else the actions button
    // (both come with the record; focus waits on the back arrow until then).
    PageFocus::setFirst(this, [this]() -> QWidget* {
        for (const auto& w : _barWidgets)
            if (PageFocus::isTabStop(w))
                return w;
        return _actionsButton;
    });
}

void DetailPageScaffold::setTitle(const QString& title)
{
    // An empty title brings back the one from the options, so a page can reset it between records.
    _title->setText(title.isEmpty() ? _options.title : title);
}

void DetailPageScaffold::setSubtitle(const QString& subtitle)
{
    _subtitle->setText(subtitle);
    _subtitle->setVisible(!subtitle.isEmpty());
}

void DetailPageScaffold::addBarWidget(QWidget* widget)
{
    // Tab reaches it where it stands: after the back arrow and the bar controls before it.
    QWidget* anchor = nullptr;
    // Walks left from the actions button to the nearest control that takes focus. With back arrow,
    // titles and a plain label before the button (index 3), i runs 2, 1, 0: the label has no
    // stops, the titles are a layout whose widget() is null, and the back arrow becomes the
    // anchor.
    for (int i = _bar->indexOf(_actionsButton) - 1; i >= 0 && !anchor; --i)
        if (QWidget* before = _bar->itemAt(i)->widget())
            if (const QList<QWidget*> stops = PageFocus::focusables(before); !stops.isEmpty())
                anchor = stops.last();
    // Inserting just before the actions button keeps that button last and the controls in the
    // order they were added.
    _bar->insertWidget(_bar->indexOf(_actionsButton), widget);
    if (anchor)
        PageFocus::placeAfter(anchor, PageFocus::focusables(widget));
    _barWidgets.append(widget);
    // Hides the new control at once if the record isn't showing yet.
    refreshView();
}

void DetailPageScaffold::setActionsHandler(std::function<void()> open, const QString& tooltip)
{
    // An empty function gives the button back to the entries of addAction, since refreshView and
    // openActions both test the handler first or alongside them.
    _actionsHandler = std::move(open);
    _actionsButton->setToolTip(tooltip);
    _actionsButton->setAccessibleName(tooltip);
    refreshView();
}

int DetailPageScaffold::addTab(const QString& title, QWidget* page, const QIcon& icon)
{
    return _tabs->addTab(page, icon, title);
}

void DetailPageScaffold::addAction(const QString& key, const QString& text, const QColor& color)
{
    _actions.append({key, text, color});
    refreshView();
}

void DetailPageScaffold::setActionShown(const QString& key, bool shown)
{
    // A key that matches no entry changes nothing, and entries sharing a key change together.
    for (Entry& e : _actions)
        if (e.key == key)
            e.shown = shown;
    refreshView();
}

bool DetailPageScaffold::hasShownAction() const
{
    return std::any_of(_actions.cbegin(), _actions.cend(), [](const Entry& e) { return e.shown; });
}

void DetailPageScaffold::start()
{
    // Only a signal, so the page must have connected loadRequested before it calls this.
    Q_EMIT loadRequested();
}

// The one place that sets `_body`. The order of the tests is the rule: a record that is showing
// wins over an error, an error over not-found, and loading is what remains. A state with both an
// error text and the not-found mark therefore shows the error panel with its retry.
void DetailPageScaffold::refreshView()
{
    if (_state && _state->isShowing())
        _body = Body::Record;
    else if (_state && !_state->error().isEmpty())
        _body = Body::Error; // a failure is no "not found"
    else if (_state && _state->isNotFound())
        _body = Body::NotFound;
    else
        _body = Body::Loading;
    _errorMessage->setText(_state ? _state->error() : QString());
    switch (_body) {
    case Body::Loading: _stack->setCurrentWidget(_loadingPanel); break;
    case Body::NotFound: _stack->setCurrentWidget(_notFoundPanel); break;
    case Body::Error: _stack->setCurrentWidget(_errorPanel); break;
    case Body::Record: _stack->setCurrentWidget(_tabs); break;
    }
    // A handler counts as an action by itself, so the button shows with the record even if no
    // entry was added.
    _actionsButton->setVisible(_body == Body::Record && (hasShownAction() || _actionsHandler));
    for (const auto& w : _barWidgets)
        if (w)
            w->setVisible(_body == Body::Record);
    // A drawer left open would offer actions for a record that is no longer on the page.
    if (_body != Body::Record)
        closeDrawer();
}

void DetailPageScaffold::trigger(const QString& key)
{
    // This runs inside the click of a button that sits in the drawer. closeDrawer only schedules
    // the deletion, so the button and the key held by its connection last until the signal below
    // has been handled.
    closeDrawer();
    // Acting on a record that is no longer the route's would touch the wrong one.
    if (_state && _state->isShowing())
        Q_EMIT actionRequested(key);
}

void DetailPageScaffold::openActions()
{
    // With a handler the entries are ignored and the width makes no difference: the page's own
    // panel opens or, without a record, nothing does.
    if (_actionsHandler) {
        if (_body == Body::Record)
            _actionsHandler();
        return;
    }
    if (_body != Body::Record || !hasShownAction())
        return;
    if (_wide) {
        // Built anew at each opening, so it shows the entries as they are now; it deletes itself
        // when closed.
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("detailActionsMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const Entry& e : _actions) {
            if (!e.shown)
                continue;
            QAction* a = menu->addAction(e.text);
            a->setObjectName(e.key);
            // The key is copied because `_actions` may grow or change while the menu is open,
            // which would leave a reference to the entry dangling.
            connect(a, &QAction::triggered, this, [this, key = e.key] { trigger(key); });
        }
        // popup returns at once, unlike exec, so the choice arrives later through trigger. The
        // point is the button's lower left corner.
        menu->popup(_actionsButton->mapToGlobal(QPoint(0, _actionsButton->height())));
        return;
    }
    // An open drawer is kept, so repeated calls don't stack a second one on top.
    if (_drawer)
        return;
    // Narrow windows: a panel at the right edge over the page.
    const AppTheme theme = ThemeController::current();
    // A child outside the page's layout: it lies over the content, and its geometry has to be set
    // by hand here and in placeDrawer.
    _drawer = new QWidget(this);
    _drawer->setObjectName(QStringLiteral("detailActionsDrawer"));
    _drawer->setAttribute(Qt::WA_StyledBackground);
    _drawer->setStyleSheet(QStringLiteral("#detailActionsDrawer { background: %1; border-left: 1px solid %2; }")
                               .arg(UiKit::css(theme.cardColor), UiKit::css(Material::grey300)));
    auto* col = new QVBoxLayout(_drawer);
    col->setContentsMargins(16, 16, 16, 16);
    auto* head = new QHBoxLayout();
    auto* title = new PlainLabel(QStringLiteral("Actions"));
    title->styled(18, 700, theme.textPrimary);
    head->addWidget(title, 1);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), Material::grey600, 20);
    connect(close, &QToolButton::clicked, this, &DetailPageScaffold::closeDrawer);
    head->addWidget(close);
    col->addLayout(head);
    for (const Entry& e : _actions) {
        if (!e.shown)
            continue;
        auto* b = new QPushButton(e.text);
        b->setObjectName(e.key);
        b->setFlat(true);
        if (e.color.isValid())
            b->setStyleSheet(QStringLiteral("color: %1; text-align: left; padding: 10px;").arg(UiKit::css(e.color)));
        connect(b, &QPushButton::clicked, this, [this, key = e.key] { trigger(key); });
        col->addWidget(b);
    }
    col->addStretch();
    // At most 280 px, flush with the right edge: a page 600 wide gives w = 280 at x = 320, one 240
    // wide is covered whole, with x = 0. placeDrawer must use the same numbers or the drawer would
    // jump at the first resize.
    const int w = std::min(280, width());
    _drawer->setGeometry(width() - w, 0, w, height());
    _drawer->show();
    _drawer->raise();
    // Finds an entry and not the close button, which is a QToolButton. hasShownAction was checked
    // above, so there is at least one.
    if (auto* first = _drawer->findChild<QPushButton*>())
        first->setFocus();
}

void DetailPageScaffold::closeDrawer()
{
    // Deleted later rather than now because the caller may be a slot of a button inside the
    // drawer.
    if (_drawer)
        _drawer->deleteLater();
    // Cleared at once, so actionsDrawer() reports null and openActions can build a new drawer
    // before the old one is gone.
    _drawer = nullptr;
}

void DetailPageScaffold::followWidth()
{
    const bool wide = _width->isWide();
    if (wide != _wide) {
        _wide = wide;
        // The drawer belongs to the narrow form; in the wide one openActions would show the menu
        // instead.
        closeDrawer();
    }
}

// Runs at each resize the follower reports, since no layout keeps the drawer at the right edge or
// at full height.
void DetailPageScaffold::placeDrawer()
{
    if (_drawer) {
        const int w = std::min(280, width());
        _drawer->setGeometry(width() - w, 0, w, height());
    }
}
