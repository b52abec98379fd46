/*
 * Builds the shell's navigation column and the drawer that slides it in on narrow windows.
 * rebuild() reads the role, the narrowness and the collapsed state, makes a fresh body of header,
 * scrolling menu and version footer, and records those three inputs in the _built fields. Later
 * signals compare the present state with that record: a difference means another rebuild,
 * otherwise applyState() just moves highlights and folds on the existing rows. A tap goes out to
 * NavigationController and the router, and the highlight changes when the controller's signal
 * comes back. The drawer wraps a side bar set to drawer mode and closes when that bar asks.
 */
#include "shell/screens/side_bar.h"

#include "foundation/navigation/guest_form_opener.h"

#include "services/app_version/app_version_controller.h"
#include "auth/controllers/auth_controller.h"
#include "foundation/i18n/language_controller.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "shell/screens/shell_widgets.h"
#include "ui/icons/icons.h"
#include "ui/responsive.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

QColor white(qreal opacity) { return ShellWidgets::withAlpha(Qt::white, opacity); }

// The opacity replaces the alpha byte of argb, it does not multiply it.
QColor withOpacity(QRgb argb, qreal opacity) { return ShellWidgets::withAlpha(QColor::fromRgba(argb), opacity); }

constexpr QRgb kHighlightedChild = 0xFF60A5FA;
constexpr QRgb kVersionBlue = 0xFF38BDF8;
// Shared by the fold of a branch and the change of the rail width; both also run 300 ms, so they
// move in step.
const QEasingCurve kEaseInOut(QEasingCurve::InOutCubic);

const SideBar::GuestFormOpener& guestFormOpener() { return ::GuestFormOpener::installed(); }

QString toggleIconName(bool collapsed)
{
    return collapsed ? QStringLiteral("layout-sidebar-left-expand") : QStringLiteral("layout-sidebar-left-collapse");
}

// The role badge of the header: upper-case title on a tinted pill.
class RoleBadge : public QWidget {
public:
    RoleBadge(SideBarRoleBadge badge, QWidget* parent) : QWidget(parent), _badge(std::move(badge))
    {
        setObjectName(QStringLiteral("sidebarRoleBadge"));
        setMinimumHeight(28);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // text() reads _badge, not the parameter, which has been moved from by now.
        setAccessibleName(text());
        setToolTip(_badge.title);
    }
    QString text() const { return _badge.title.toUpper(); }
    QSize sizeHint() const override { return {120, 28}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-pixel border on pixel centres; on whole coordinates
        // antialiasing would smear it over two pixels and the outer half would be cut off.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(withOpacity(_badge.argb, 0.30), 1));
        p.setBrush(withOpacity(_badge.argb, 0.15));
        p.drawRoundedRect(r, 8, 8);
        QFont f = AppFonts::font(8.5, 800);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
        // At the hinted 120 x 28 the pill is 119 x 27, which leaves 103 x 17 for the text.
        const QRectF textRect = r.adjusted(8, 5, -8, -5);
        // The role reads whole: a narrower header takes a smaller type first.
        f = AppFonts::fitted(f, text(), textRect.width(), 7);
        p.setFont(f);
        p.setPen(QColor::fromRgba(_badge.argb));
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(textRect.width())));
    }

private:
    SideBarRoleBadge _badge;
};

// Header: the badge card with the collapse button, or, on the narrow rail
// (under 100 pixels actually available), only the expand button.
class SideBarHeader : public QWidget {
public:
    // Builds both forms up front and lets fitForm() show one of them by width. `narrow` is read
    // here alone, so a change of narrowness needs a new header.
    SideBarHeader(const SideBarRoleBadge& badge, bool narrow, NavigationController* nav, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("sidebarHeader"));
        auto* stack = new QVBoxLayout(this);
        _layout = stack;
        stack->setSpacing(0);

        _expanded = new QWidget(this);
        auto* expandedColumn = new QVBoxLayout(_expanded);
        expandedColumn->setContentsMargins(0, 0, 0, 0);
        expandedColumn->setSpacing(0);
        auto* card = new QFrame(_expanded);
        card->setObjectName(QStringLiteral("sidebarHeaderCard"));
        // HexArgb is needed because the default colour name drops the alpha: white at 0.06 becomes
        // #0fffffff, while the plain name would give solid white.
        card->setStyleSheet(QStringLiteral("#sidebarHeaderCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                .arg(white(0.06).name(QColor::HexArgb), white(0.12).name(QColor::HexArgb)));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(10, 8, 8, 8);
        row->setSpacing(8);
        _badge = new RoleBadge(badge, card);
        row->addWidget(_badge, 1);
        // While narrow the bar ignores the collapsed state, so a collapse button would have no
        // visible effect.
        if (!narrow) {
            auto* collapse = makeToggle(card, nav, 32, 18, 8, QStringLiteral("Collapse sidebar"), false);
            collapse->setObjectName(QStringLiteral("sidebarCollapseButton"));
            row->addWidget(collapse);
        }
        expandedColumn->addWidget(card);
        expandedColumn->addSpacing(12);
        auto* divider = new QFrame(_expanded);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(white(0.16).name(QColor::HexArgb)));
        expandedColumn->addWidget(divider);
        stack->addWidget(_expanded);

        _compact = new QWidget(this);
        auto* compactRow = new QHBoxLayout(_compact);
        compactRow->setContentsMargins(0, 0, 0, 0);
        auto* expand = makeToggle(_compact, nav, 40, 22, 10, QStringLiteral("Expand sidebar"), true);
        expand->setObjectName(QStringLiteral("sidebarExpandButton"));
        compactRow->addStretch();
        compactRow->addWidget(expand);
        compactRow->addStretch();
        stack->addWidget(_compact);
        // Must come after _layout, _expanded and _compact are set; resizeEvent repeats the choice
        // later.
        fitForm();
    }

protected:
    void resizeEvent(QResizeEvent*) override { fitForm(); }

private:
    // `collapsed` names the state the button is offered in, so it picks the icon for the opposite
    // action.
    static QToolButton* makeToggle(QWidget* parent, NavigationController* nav, int box, int icon, int radius,
                                   const QString& tip, bool collapsed)
    {
        auto* b = new QToolButton(parent);
        b->setFixedSize(box, box);
        b->setIcon(Icons::icon(toggleIconName(collapsed), white(0.70), icon));
        b->setIconSize(QSize(icon, icon));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: %3px; }")
                             .arg(white(0.08).name(QColor::HexArgb), white(0.10).name(QColor::HexArgb))
                             .arg(radius));
        // The button changes the controller and nothing else; the bar follows through
        // isSidebarCollapsedChanged. Without a controller a click does nothing.
        QObject::connect(b, &QToolButton::clicked, parent, [nav] {
            if (nav)
                nav->toggleSidebar();
        });
        return b;
    }
    // The limit of 100 lies between the rail's 64 and 230 pixels, so during the width animation
    // the header changes form on the way, not at the start. Exactly 100 still counts as expanded.
    void fitForm()
    {
        const bool compact = width() < 100;
        if (compact)
            _layout->setContentsMargins(8, 22, 8, 10);
        else
            _layout->setContentsMargins(12, 24, 12, 10);
        _expanded->setVisible(!compact);
        _compact->setVisible(compact);
    }

    QVBoxLayout* _layout;
    QWidget* _expanded;
    QWidget* _compact;
    RoleBadge* _badge;
};

} // namespace

// ---- SideBarItemRow

SideBarItemRow::SideBarItemRow(SideBarEntry entry, int depth, bool collapsed, QWidget* parent)
    : QAbstractButton(parent), _entry(std::move(entry)), _depth(depth), _collapsed(collapsed)
{
    setObjectName(QStringLiteral("sidebarItem"));
    setProperty("route", _entry.route);
    setText(_entry.label);
    setAccessibleName(_entry.label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The rail paints just the icon, so the label moves to the tooltip. addEntry() may replace it
    // with the "not available" text.
    if (_collapsed)
        setToolTip(_entry.label);
    setAttribute(Qt::WA_Hover);
}

// The height is fixed by the size policy, the width is a mere hint. A child row is 38 high, of
// which paintEvent() fills 36.
QSize SideBarItemRow::sizeHint() const
{
    // Dense rows: a little lower for children, plus their 1-pixel margins.
    return {_collapsed ? SideBar::kCollapsedWidth : SideBar::kExpandedWidth, _depth == 0 ? 44 : 38};
}

// applyState() calls this on the whole menu at each change of route; the early return limits
// repainting to rows that really change.
void SideBarItemRow::setHighlighted(bool on)
{
    if (_highlighted == on)
        return;
    _highlighted = on;
    update();
}

// Turns the arrow only. The block of children is folded separately, and applyState() gives both
// the same value.
void SideBarItemRow::setUnfolded(bool on)
{
    if (_unfolded == on)
        return;
    _unfolded = on;
    update();
}

void SideBarItemRow::enterEvent(QEnterEvent* e)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(e);
}

void SideBarItemRow::leaveEvent(QEvent* e)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(e);
}

// The box is 24 high and centred on the row. In a 38-pixel child row it spans y 7 to 31, so the
// vertical line comes in at the top edge and ends at y 19, the middle, where the horizontal branch
// starts. The dot is painted last to lie over the joint.
void SideBarItemRow::paintConnector(QPainter& p, const QRectF& box) const
{
    // Drawn without clipping: the line reaches 12 pixels above the box to
    // join the row before it.
    p.setPen(Qt::NoPen);
    p.setBrush(white(0.15));
    p.drawRect(QRectF(box.left() + 8, box.top() - 12, 1.5, box.height()));
    p.drawRect(QRectF(box.left() + 8, box.top() + 12, 10, 1.5));
    const qreal d = _highlighted ? 6 : 5;
    p.setBrush(_highlighted ? QColor::fromRgba(kHighlightedChild) : white(0.30));
    p.drawEllipse(QRectF(box.left() + 6, box.top() + 9, d, d));
}

// Paints in layers: background, focus frame, icon or connector, then arrow and title.
// QAbstractButton draws nothing itself, so whatever the row should show has to be painted here.
void SideBarItemRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool child = _depth > 0;
    QRectF r = rect();
    // Indents by depth: 12 pixels at depth 1, 26 at depth 2, 40 at depth 3. The pixel taken off
    // above and below keeps neighbouring fills apart.
    if (child)
        r.adjust(12 + 14 * (_depth - 1), 1, 0, -1);

    // Highlight wins over hover. With neither, the fill stays transparent and the background step
    // is skipped.
    QColor fill = Qt::transparent;
    if (_highlighted)
        fill = white(child ? 0.08 : 0.24);
    else if (_hovered)
        fill = white(child ? 0.04 : 0.10);
    if (fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        if (child)
            p.drawRoundedRect(r, 10, 10);
        else
            p.drawRect(r);
    }
    if (hasFocus()) {
        p.setPen(QPen(white(0.5), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), child ? 10 : 2, child ? 10 : 2);
    }

    // On the rail 8 + 48 + 8 makes exactly the 64 pixels of kCollapsedWidth, which centres the
    // icon at x 32. If one of these numbers changes, the others must follow.
    const qreal leftPad = _collapsed ? 8 : (child ? 4 : 14);
    const qreal rightPad = 8;
    QRectF content = r.adjusted(leftPad, 0, -rightPad, 0);
    const qreal leadWidth = _collapsed ? 48 : (child ? 20 : 24);
    const QRectF lead(content.left(), content.top(), leadWidth, content.height());

    if (child) {
        paintConnector(p, QRectF(lead.left(), lead.center().y() - 12, 20, 24));
    } else {
        const int size = 22;
        const QPixmap pm = Icons::pixmap(_entry.icon, _highlighted ? QColor(Qt::white) : white(0.70), size,
                                         devicePixelRatioF());
        if (!pm.isNull())
            p.drawPixmap(QPointF(lead.center().x() - size / 2.0, lead.center().y() - size / 2.0), pm);
    }
    // Rail rows end here, without arrow or title.
    if (_collapsed)
        return;

    qreal titleLeft = lead.right() + (child ? 8 : 12);
    qreal titleRight = content.right();
    if (_entry.hasChildren()) {
        const int size = 16;
        const QString arrow = _unfolded ? QStringLiteral("chevron-down") : QStringLiteral("chevron-right");
        const QPixmap pm = Icons::pixmap(arrow, white(0.70), size, devicePixelRatioF());
        if (!pm.isNull())
            p.drawPixmap(QPointF(content.right() - size, content.center().y() - size / 2.0), pm);
        // Keeps the title clear of the arrow and its gap. In a top-level row 230 wide the title
        // starts at x 50 and ends at 222, or at 198 with an arrow.
        titleRight -= size + 8;
    }
    const qreal fontSize = _depth == 0 ? 15 : (_depth == 1 ? 14 : 13);
    const int weight = _highlighted ? (child ? 600 : 700) : (child ? 500 : 400);
    const QColor color = _highlighted ? (child ? QColor::fromRgba(kHighlightedChild) : QColor(Qt::white)) : white(0.70);
    // Rows built for the expanded form are shown while the rail is still growing. At 64 pixels a
    // branch title would run from 50 to 32, so the width is held at zero or more.
    const QRectF titleRect(titleLeft, content.top(), std::max<qreal>(0, titleRight - titleLeft), content.height());
    // A long entry name takes a smaller type before it is cut.
    const QFont f = AppFonts::fitted(AppFonts::font(fontSize, weight), _entry.label, titleRect.width(), 12);
    p.setFont(f);
    p.setPen(color);
    p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(_entry.label, Qt::ElideRight, int(titleRect.width())));
}

// ---- SideBarChildrenBlock

SideBarChildrenBlock::SideBarChildrenBlock(QString route, QWidget* parent) : QWidget(parent), _route(std::move(route))
{
    setObjectName(QStringLiteral("sidebarChildren"));
    setProperty("route", _route);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 2, 8, 2);
    _column->setSpacing(0);
    // Starts folded, in agreement with _unfolded being false: a first call to fold returns early
    // and the block stays hidden.
    setMaximumHeight(0);
    hide();
}

// Animates the maximum height rather than the height, so the surrounding layout moves the rows
// below along with it. A call for the state already held returns at once when no animation is
// running; during one, an animated call starts afresh from the height reached.
void SideBarChildrenBlock::setUnfolded(bool on, bool instant)
{
    if (_unfolded == on && (!_animation || instant))
        return;
    _unfolded = on;
    // Stopping midway does not emit finished, so the old animation cannot hide or release the
    // block under the new one.
    if (_animation)
        _animation->stop();
    // Measured from the layout, because the widget's own height may be squeezed to 0. Three
    // childless rows give 3 * 38 plus margins of 2 and 2, so 118.
    const int full = _column->sizeHint().height();
    if (instant) {
        setMaximumHeight(on ? QWIDGETSIZE_MAX : 0);
        setVisible(on);
        return;
    }
    // A fold reversed halfway continues from its present height: stopped at 60 of 118, it opens
    // again from 60.
    const int from = isVisible() ? std::min(height(), full) : 0;
    // Needed before growing, as a hidden widget takes no room. A folded block still has a maximum
    // height of 0, so showing it does not flash its full size.
    show();
    auto* a = new QVariantAnimation(this);
    _animation = a;
    a->setDuration(300);
    a->setEasingCurve(kEaseInOut);
    a->setStartValue(from);
    a->setEndValue(on ? full : 0);
    connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setMaximumHeight(v.toInt()); });
    connect(a, &QVariantAnimation::finished, this, [this] {
        // The cap is lifted after unfolding, not left at the measured height, so a nested branch
        // that unfolds later still finds room.
        setMaximumHeight(_unfolded ? QWIDGETSIZE_MAX : 0);
        setVisible(_unfolded);
    });
    // The animation deletes itself when it stops, which clears the QPointer; a non-null _animation
    // therefore marks a recent or running one.
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- SideBar

SideBar::SideBar(NavigationController* navigation, QWidget* parent)
    : QFrame(parent), _nav(navigation ? navigation : Registry::instance().tryFind<NavigationController>())
{
    setObjectName(QStringLiteral("SideBar"));
    setAutoFillBackground(false);
    FocusRing::setDarkSurface(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // _nav may still be null when none was passed or registered. The menu is then built for route
    // "/", expanded and without highlights.
    if (_nav) {
        connect(_nav, &NavigationController::activeRouteChanged, this, &SideBar::onActiveRouteChanged);
        connect(_nav, &NavigationController::expandedSidebarBranchChanged, this, [this] { applyState(false); });
        connect(_nav, &NavigationController::isSidebarCollapsedChanged, this, &SideBar::onCollapsedChanged);
    }
    // Switches keep the side bar and its state: colours repaint, labels are made again.
    onThemeChange(this, [this] { update(); });
    // rebuild() detaches the old body at once but deletes it later. That is why the second search
    // finds the new menu, while the old one is still there for carryScroll() to read.
    onLanguageChange(this, [this] {
        QPointer<QScrollArea> menu = findChild<QScrollArea*>(QStringLiteral("sidebarMenu"));
        rebuild();
        carryScroll(menu, findChild<QScrollArea*>(QStringLiteral("sidebarMenu")));
    });
    _railWidth = isCollapsedShown() ? kCollapsedWidth : kExpandedWidth;
    setFixedWidth(_railWidth);
    rebuild();
}

// The leading :: is required: inside SideBar the bare name means the std::function alias of the
// class.
void SideBar::setGuestFormOpener(GuestFormOpener opener) { ::GuestFormOpener::install(std::move(opener)); }
bool SideBar::hasGuestFormOpener() { return static_cast<bool>(guestFormOpener()); }

// Narrowness decides the width, the collapse button and the folding, so a switch needs both a new
// width and a new body.
void SideBar::setDrawerMode(bool drawer)
{
    if (_drawerMode == drawer)
        return;
    _drawerMode = drawer;
    setRailWidth(isCollapsedShown() ? kCollapsedWidth : kExpandedWidth);
    rebuild();
}

bool SideBar::isNarrow() const { return _drawerMode || Responsive::isMobile(this); }

// Narrow wins over the controller: with the sidebar collapsed there, a narrow window still gets
// the full 230 pixels.
bool SideBar::isCollapsedShown() const { return !isNarrow() && _nav && _nav->isSidebarCollapsed(); }

// Also the setter behind the railWidth property, called at each animation step. _railWidth holds
// the width reached so far, from which a reversed animation starts.
void SideBar::setRailWidth(int width)
{
    _railWidth = width;
    setFixedWidth(width);
}

// The user type counts only when someone is logged in and the user object is there; otherwise
// roleFor() decides from the route and an empty optional.
std::optional<QString> SideBar::currentRole() const
{
    std::optional<QString> userType;
    if (auto* auth = Registry::instance().tryFind<AuthController>()) {
        if (auth->isLoggedIn() && auth->currentUser())
            userType = auth->currentUser()->userType;
    }
    return SideBarMenu::roleFor(_nav ? _nav->activeRoute() : QStringLiteral("/"), userType);
}

// Runs at each rebuild, because the controller may be registered after the bar is made. The flag
// prevents a second set of connections, which would multiply the rebuilds.
void SideBar::watchUser()
{
    if (_userWatched)
        return;
    if (auto* auth = Registry::instance().tryFind<AuthController>()) {
        _userWatched = true;
        // One sign-in can fire both signals. Once the first has rebuilt the menu, the role equals
        // _builtRole and the second does nothing.
        auto onUser = [this] {
            if (currentRole() != _builtRole)
                rebuild();
        };
        connect(auth, &AuthController::currentUserChanged, this, onUser);
        connect(auth, &AuthController::loggedInChanged, this, onUser);
    }
}

void SideBar::watchVersion()
{
    if (_versionWatched)
        return;
    if (auto* version = Registry::instance().tryFind<AppVersionController>()) {
        _versionWatched = true;
        // A full rebuild, since the footer may not exist yet: it is left out while the version is
        // empty.
        connect(version, &AppVersionController::displayVersionChanged, this, [this] { rebuild(); });
    }
}

// Takes labels joined with '/', such as "Parent/Child" for a row below "Parent". With duplicate
// paths the first row wins; an unknown path gives null. The pointer is good until the next
// rebuild.
SideBarItemRow* SideBar::rowFor(const QString& labelPath) const
{
    for (const auto& [path, row] : _rowPaths)
        if (path == labelPath)
            return row;
    return nullptr;
}

// Looks for the route of the branch row itself. Gives null on the collapsed rail, where no blocks
// are built.
SideBarChildrenBlock* SideBar::childrenOf(const QString& route) const
{
    for (const auto& [row, block] : _blocks)
        if (row->entry().route == route)
            return block;
    return nullptr;
}

// Replaces the whole body. Row and block pointers taken earlier must not be used afterwards, as
// the old widgets are deleted later from the event loop.
void SideBar::rebuild()
{
    watchUser();
    watchVersion();
    const bool narrow = isNarrow();
    const bool collapsed = isCollapsedShown();
    const std::optional<QString> role = currentRole();

    // The lists hold bare pointers, so they are emptied before the widgets behind them are
    // retired. On the first run _body is null and retire() returns at once.
    _rows.clear();
    _rowPaths.clear();
    _blocks.clear();
    ShellWidgets::retire(_body);
    auto* body = new QWidget(this);
    _body = body;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(collapsed, narrow));

    auto* scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("sidebarMenu"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent here and in the viewport, so the colour filled by paintEvent() shows through the
    // menu.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #sidebarMenuContent { background: transparent; }"));
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("sidebarMenuContent"));
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    for (const SideBarEntry& entry : SideBarMenu::menuItems(role))
        addEntry(listColumn, entry, collapsed, 0, QString());
    listColumn->addStretch();
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    // The menu takes the spare height and scrolls, while header and footer keep their own.
    column->addWidget(scroll, 1);
    column->addSpacing(12);
    if (QWidget* footer = buildVersionFooter(collapsed))
        column->addWidget(footer);

    static_cast<QVBoxLayout*>(layout())->addWidget(body);
    body->show();

    // Recorded before applyState(), which reads _builtCollapsed and _builtNarrow to decide the
    // folding.
    _builtRole = role;
    _builtNarrow = narrow;
    _builtCollapsed = collapsed;
    _built = true;
    // New blocks start folded; applying the state instantly keeps each rebuild from playing the
    // unfolding again.
    applyState(true);
}

// Adds the row, then calls itself for the children inside their block. Rows are thus listed in
// display order, whereas a nested block enters _blocks before the one around it, so applyState()
// settles inner branches before an outer one measures its height.
void SideBar::addEntry(QVBoxLayout* column, const SideBarEntry& entry, bool collapsed, int depth, const QString& parentPath)
{
    const QString path = parentPath.isEmpty() ? entry.label : parentPath + QLatin1Char('/') + entry.label;
    auto* row = new SideBarItemRow(entry, depth, collapsed, column->parentWidget());
    if (entry.isModal() && !hasGuestFormOpener())
        row->setToolTip(QString::fromLatin1(kNotAvailableTooltip));
    // Captures a copy of the entry: the reference belongs to the list being looped over, which
    // need not outlive the build.
    connect(row, &QAbstractButton::clicked, this, [this, entry] { onTap(entry); });
    column->addWidget(row);
    _rows.append(row);
    _rowPaths.append({path, row});
    // The collapsed rail shows no children at all.
    if (entry.hasChildren() && !collapsed) {
        auto* block = new SideBarChildrenBlock(entry.route, column->parentWidget());
        for (const SideBarEntry& c : entry.children)
            addEntry(block->column(), c, collapsed, depth + 1, path);
        column->addWidget(block);
        _blocks.append({row, block});
    }
}

QWidget* SideBar::buildHeader(bool collapsed, bool narrow)
{
    Q_UNUSED(collapsed);
    // Asks currentRole() again because _builtRole still holds the previous role at this point of a
    // rebuild. The header gets its parent when the layout takes it in.
    return new SideBarHeader(SideBarMenu::roleBadge(currentRole()), narrow, _nav, nullptr);
}

// Returns null without a version controller or with an empty version, and rebuild() then leaves
// the footer out. The holder has no parent until the caller adds it to the layout.
QWidget* SideBar::buildVersionFooter(bool collapsed)
{
    auto* version = Registry::instance().tryFind<AppVersionController>();
    if (!version)
        return nullptr;
    const QString v = version->displayVersion();
    if (v.isEmpty())
        return nullptr;
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("sidebarVersionFooter"));
    auto* outer = new QHBoxLayout(holder);
    outer->setContentsMargins(collapsed ? 10 : 14, 8, collapsed ? 10 : 14, 8);
    auto* badge = new QFrame(holder);
    badge->setObjectName(QStringLiteral("sidebarVersionBadge"));
    badge->setToolTip(QStringLiteral("App version ") + v);
    badge->setAccessibleName(QStringLiteral("App version ") + v);
    badge->setStyleSheet(QStringLiteral("#sidebarVersionBadge { background: %1; border: 1px solid %2; border-radius: 6px; }")
                             .arg(withOpacity(kVersionBlue, 0.09).name(QColor::HexArgb),
                                  withOpacity(kVersionBlue, 0.22).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(collapsed ? 3 : 7, 4, collapsed ? 3 : 7, 4);
    row->setSpacing(5);
    const QColor textColor = withOpacity(kVersionBlue, 0.92);
    if (!collapsed) {
        auto* icon = new QLabel(badge);
        icon->setTextFormat(Qt::PlainText);
        icon->setPixmap(Icons::pixmap(QStringLiteral("info-circle"), textColor, 12, devicePixelRatioF()));
        row->addWidget(icon);
    }
    // The rail drops what follows the first '+': "1.4.2+37" shows as "v1.4.2" there and as
    // "v1.4.2+37" when expanded. The tooltip keeps the full version.
    const QString text = collapsed ? QStringLiteral("v") + v.section(QLatin1Char('+'), 0, 0) : QStringLiteral("v") + v;
    auto* label = new PlainLabel(text, badge);
    label->setObjectName(QStringLiteral("sidebarVersionText"));
    label->styled(collapsed ? 8.5 : 10, collapsed ? 700 : 600, textColor);
    label->setAlignment(collapsed ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(label, 1);
    // On the rail the badge fills the width; expanded, it keeps its natural width and the stretch
    // pushes it to the left.
    outer->addWidget(badge, collapsed ? 1 : 0);
    if (!collapsed)
        outer->addStretch();
    return holder;
}

// Updates the existing rows in place, which keeps the scroll position and the keyboard focus that
// a rebuild would lose. Without a controller it leaves the rows as they were built.
void SideBar::applyState(bool instant)
{
    if (!_nav)
        return;
    const QString active = _nav->activeRoute();
    const QString expanded = _nav->expandedSidebarBranch();
    for (SideBarItemRow* row : _rows)
        row->setHighlighted(SideBarMenu::isRouteSelected(active, row->entry().route));
    for (const auto& [row, block] : _blocks) {
        // Uses the recorded form, not the present one, so that the folding matches the body that
        // is actually on display.
        const bool unfolded = SideBarMenu::isUnfolded(row->entry(), _builtCollapsed, _builtNarrow, active, expanded);
        row->setUnfolded(unfolded);
        // A bar that is not visible skips the animation and takes its final state directly.
        block->setUnfolded(unfolded, instant || !isVisible());
    }
}

void SideBar::onActiveRouteChanged()
{
    // Entering or leaving the guest pages changes the menu itself.
    if (currentRole() != _builtRole)
        rebuild();
    else
        applyState(false);
}

// The body changes to its new form at once while the width follows over 300 ms. In a narrow bar
// the target stays 230 and the form stays the same, so nothing is rebuilt.
void SideBar::onCollapsedChanged()
{
    const bool collapsed = isCollapsedShown();
    const int target = collapsed ? kCollapsedWidth : kExpandedWidth;
    if (_widthAnimation)
        _widthAnimation->stop();
    if (isVisible() && !isNarrow()) {
        // The name must match the Q_PROPERTY in the class, as it is looked up at run time.
        auto* a = new QPropertyAnimation(this, "railWidth", this);
        _widthAnimation = a;
        a->setDuration(300);
        a->setEasingCurve(kEaseInOut);
        // Starts at the width reached, so a second toggle midway turns back from there, for
        // example from 150 to 64.
        a->setStartValue(_railWidth);
        a->setEndValue(target);
        a->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        setRailWidth(target);
    }
    if (collapsed != _builtCollapsed)
        rebuild();
}

// Modal entries open a form and leave the active route alone; other entries, branches included,
// navigate. A branch has no fold action of its own here: its folding follows from applyState().
void SideBar::onTap(const SideBarEntry& entry)
{
    const bool narrow = isNarrow();
    if (entry.isModal()) {
        if (!hasGuestFormOpener())
            return;
        if (narrow)
            Q_EMIT drawerCloseRequested();
        // After the current event, so the drawer has begun closing first.
        QPointer<SideBar> self(this);
        // Copied because the entry may be gone by the time the timer fires.
        const QString route = entry.route;
        // The opener is checked again, since it may have been replaced in the meantime. The form
        // gets the window as its context, which outlasts a rebuild of the rows.
        QTimer::singleShot(0, this, [self, route] {
            if (self && guestFormOpener())
                guestFormOpener()(route, self->window());
        });
        return;
    }
    // This may signal a role change and rebuild the bar while the tapped row is still handling its
    // click; the row survives because retire() defers the deletion.
    if (_nav)
        _nav->setActiveRoute(entry.route);
    if (auto* router = RouterDelegate::root())
        router->toNamed(entry.route);
    if (narrow)
        Q_EMIT drawerCloseRequested();
}

// The colour is looked up at each paint, so a theme change needs nothing more than update().
void SideBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeController::currentIsDark() ? QColor::fromRgba(0xFF1E1E1E) : QColor::fromRgba(0xFF2C3E50));
}

void SideBar::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    // The width class follows the window: watch its resizes.
    QWidget* w = window();
    if (w != _watchedWindow) {
        if (_watchedWindow)
            _watchedWindow->removeEventFilter(this);
        // Held in a QPointer, so a window destroyed in the meantime reads as null and is not
        // touched above.
        _watchedWindow = w;
        w->installEventFilter(this);
    }
    // The bar may have been built before it was in its final window, or the window may have
    // changed size while it was hidden, so the recorded form is checked on showing.
    if (_built && (isNarrow() != _builtNarrow || isCollapsedShown() != _builtCollapsed)) {
        setRailWidth(isCollapsedShown() ? kCollapsedWidth : kExpandedWidth);
        rebuild();
    }
}

// Rebuilds when the window crosses the narrow limit, not at each resize step. The event is passed
// on, so the window still handles it.
bool SideBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _watchedWindow && event->type() == QEvent::Resize) {
        if (isNarrow() != _builtNarrow) {
            // A running animation would go on writing widths towards its old target and undo the
            // one set next.
            if (_widthAnimation)
                _widthAnimation->stop();
            setRailWidth(isCollapsedShown() ? kCollapsedWidth : kExpandedWidth);
            rebuild();
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---- SideBarDrawer

SideBarDrawer::SideBarDrawer(QWidget* window, NavigationController* navigation) : QWidget(window)
{
    setObjectName(QStringLiteral("SideBarDrawer"));
    // The bar is placed by fit() rather than a layout, so that it can slide in from outside the
    // left edge.
    _sideBar = new SideBar(navigation, this);
    _sideBar->setDrawerMode(true);
    connect(_sideBar, &SideBar::drawerCloseRequested, this, &SideBarDrawer::close);
    setFocusPolicy(Qt::StrongFocus);
    if (window)
        window->installEventFilter(this);
    hide();
}

void SideBarDrawer::open()
{
    if (_open)
        return;
    _open = true;
    // Places the panel for the current progress before it is shown; from a closed start that is x
    // -230, out of sight.
    fit();
    show();
    raise();
    // Gives the drawer the keyboard, so that Esc reaches keyPressEvent().
    setFocus();
    slideTo(true);
    Q_EMIT openChanged(true);
}

// openChanged is sent as the slide begins; the widget stays visible until the animation ends and
// hides it.
void SideBarDrawer::close()
{
    if (!_open)
        return;
    _open = false;
    slideTo(false);
    Q_EMIT openChanged(false);
}

// Starts from _progress, so closing a half-open drawer turns back from where it is instead of
// jumping.
void SideBarDrawer::slideTo(bool open)
{
    if (_animation)
        _animation->stop();
    auto* a = new QVariantAnimation(this);
    _animation = a;
    a->setDuration(250);
    a->setEasingCurve(QEasingCurve::OutCubic);
    a->setStartValue(_progress);
    a->setEndValue(open ? 1.0 : 0.0);
    connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _progress = v.toReal();
        fit();
        update();
    });
    connect(a, &QVariantAnimation::finished, this, [this] {
        // Reads the present state, so a drawer that is open again by then is not hidden.
        if (!_open)
            hide();
    });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

// Covers the whole window and shifts the bar by the progress: at 0.5 its left edge is at -230 +
// 115 = -115.
void SideBarDrawer::fit()
{
    if (QWidget* w = parentWidget())
        setGeometry(w->rect());
    const int width = SideBar::kExpandedWidth;
    _sideBar->setGeometry(int(-width + width * _progress), 0, width, height());
}

bool SideBarDrawer::eventFilter(QObject* watched, QEvent* event)
{
    // A hidden drawer can skip this, as open() calls fit() before showing it.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        fit();
    return QWidget::eventFilter(watched, event);
}

void SideBarDrawer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The barrier darkens along with the slide: alpha 69 halfway, 138 when fully open.
    p.fillRect(rect(), QColor(0, 0, 0, int(138 * _progress)));
}

void SideBarDrawer::mousePressEvent(QMouseEvent* event)
{
    if (!_sideBar->geometry().contains(event->position().toPoint()))
        close();
    // Accepted in both cases, so a press does not travel on to the window below the barrier.
    event->accept();
}

// Keys that a focused row does not use travel up to the drawer, so Esc also works from inside the
// menu.
void SideBarDrawer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
