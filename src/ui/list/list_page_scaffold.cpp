/*
 * Builds a list page: a header of buttons, optional toolbars, a stack that shows loading, empty,
 * error, table or cards, and a pager or load-more row below. A new width goes through
 * updateWidthClass, and a change of the list state or of the model's rows through refreshView,
 * which picks the body and then has updatePager set the bottom rows. Clicks leave as signals, and
 * bind joins them to a paged list's calls. Table and cards show the same rows, and the chosen row
 * is carried over from one to the other.
 */
#include "ui/list/list_page_scaffold.h"

#include "foundation/async.h"
#include "foundation/list/paged_list.h"
#include "ui/dialogs/loading_card.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/icon_spin.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/tinted_box.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/unified_table_pagination.h"
#include "ui/widgets/wrap_row_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <memory>
#include <QMetaMethod>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A row of controls (a filter bar) that wraps to further rows when the page
// is narrower than the row (its horizontal boxes become wrapping rows), so
// the row's width never becomes the page's minimum width; only a single
// control wider than the page scrolls sideways. As high as the rows at its
// width, plus the scroll bar while it shows; hidden while the row is hidden.
class SideScrollRow : public QScrollArea {
public:
    explicit SideScrollRow(QWidget* row, QWidget* parent = nullptr);

    // No width of its own, so the page can shrink below the row; the height is the one fit() has
    // fixed.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Sets the frame's height from the row's height at the present width; run on resize, on the
    // row's layout requests and when the scroll bar comes or goes.
    void fit();
};

SideScrollRow::SideScrollRow(QWidget* row, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("sideScrollRow"));
    // Only the controls in the row are Tab stops, not its frame.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A row made without a parent counts as hidden until shown; only one the
    // page hid on purpose keeps the frame hidden.
    const bool hiddenOnPurpose = row->testAttribute(Qt::WA_WState_ExplicitShowHide) && row->isHidden();
    // The page's background shows through both the viewport and the row. setWidget turns the row's
    // own fill on, so the row's is cleared only after that call.
    viewport()->setAutoFillBackground(false);
    WrapRowLayout::wrapRowsOf(row);
    setWidget(row);
    row->setAutoFillBackground(false);
    row->setVisible(!hiddenOnPurpose);
    // Installed after the row got its first visibility, so that this setVisible is not taken for
    // the page showing or hiding it.
    row->installEventFilter(this);
    // The bar takes height from the frame while it shows, so its coming and going must reach fit()
    // too.
    horizontalScrollBar()->installEventFilter(this);
    // Never shown here: made without a parent, it would open as a window of its own.
    if (hiddenOnPurpose)
        hide();
    fit();
}

QSize SideScrollRow::minimumSizeHint() const { return QSize(0, height()); }

QSize SideScrollRow::sizeHint() const
{
    const QWidget* row = widget();
    return QSize(row ? row->sizeHint().width() : 0, height());
}

// Measures the row at the viewport's width, or at the row's minimum width when that is larger,
// since it then scrolls sideways instead of wrapping further. With a viewport of 300 and a minimum
// of 360 the height is asked for 360; rows of 80 and a bar of 12 then make a frame of 92.
void SideScrollRow::fit()
{
    const QWidget* row = widget();
    if (!row)
        return;
    const int bar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->sizeHint().height() : 0;
    const int width = std::max(viewport()->width(), row->minimumSizeHint().width());
    const int rows = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    const int h = std::max(rows, row->minimumSizeHint().height()) + bar;
    // Stops the resize and layout events from calling each other without end. The minimum height
    // is compared as well, because the height may match by chance before it was ever fixed.
    if (h == height() && minimumHeight() == h)
        return;
    setFixedHeight(h);
    placeViewportLater(this);
}

void SideScrollRow::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The rows wrap anew at the new width.
    fit();
}

bool SideScrollRow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The ToParent events report the row's own setVisible calls. A plain Hide also comes when the
    // whole page is hidden, and following that would leave the frame hidden for good.
    if (watched == widget()) {
        // The page shows or hides the row itself; the frame follows it.
        if (type == QEvent::HideToParent)
            setVisible(false);
        else if (type == QEvent::ShowToParent)
            setVisible(true);
        else if (type == QEvent::LayoutRequest)
            fit();
    } else if (watched == horizontalScrollBar() && (type == QEvent::Show || type == QEvent::Hide)) {
        // The height with or without the bar differs, so it is worked out again at each change.
        fit();
    }
    return QScrollArea::eventFilter(watched, event);
}

// Runs `moved` whenever a watched widget moves, resizes, shows or hides.
class PlaceWatcher : public QObject {
public:
    PlaceWatcher(QObject* parent, std::function<void()> moved) : QObject(parent), _moved(std::move(moved)) {}

protected:
    // Qt has already stored the new geometry or hidden state when these events arrive, so the
    // callback can read it from the widget. The event itself is passed on, not consumed.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            _moved();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> _moved;
};

} // namespace


namespace {
// The object name is more than a label: headerButton searches by it, and bind finds the refresh
// button that way to attach its spin.
QToolButton* headerIcon(const QString& name, const QString& icon, const QString& fallback, const QString& tooltip)
{
    auto* b = UiKit::iconButton(icon, fallback, tooltip, ThemeController::current().textPrimary, 20);
    b->setObjectName(name);
    return b;
}
}

// The model and the state may be null; without a state the page counts as loading. All widgets are
// made first and the three update calls come last, since those read nearly every widget made here.
ListPageScaffold::ListPageScaffold(Options options, ColumnModelBase* model, PagedListState* state, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _model(model), _state(state)
{
    const AppTheme theme = ThemeController::current();
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(16, 16, 16, 16);
    _column->setSpacing(12);

    auto* header = new QHBoxLayout();
    _header = header;
    header->setSpacing(4);
    auto* title = new PlainLabel(_options.title);
    title->setObjectName(QStringLiteral("listTitle"));
    _title = title;
    title->styled(20, 700, theme.textPrimary);
    title->elidedWhenSqueezed();
    // The stretch hands the spare width to the title, which keeps the buttons at the right edge.
    header->addWidget(title, 1);
    if (_options.refresh) {
        auto* b = headerIcon(QStringLiteral("refreshButton"), QStringLiteral("refresh"), QStringLiteral("refresh"),
                             QStringLiteral("Refresh"));
        connect(b, &QToolButton::clicked, this, &ListPageScaffold::refreshRequested);
        header->addWidget(b);
        auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
        // F5 works only while the focus is in this page, so other pages in the same window can
        // have the same key without the two clashing.
        f5->setContext(Qt::WidgetWithChildrenShortcut);
        connect(f5, &QShortcut::activated, this, &ListPageScaffold::refreshRequested);
    }
    if (_options.clearFilters) {
        _clearFilters = headerIcon(QStringLiteral("clearFiltersButton"), QStringLiteral("filter-off"), QStringLiteral("x"),
                                   QStringLiteral("Clear Filters"));
        // updateFiltersLook, run at the end of the constructor and at each change of filters or
        // width, decides when it shows.
        _clearFilters->setVisible(false);
        connect(_clearFilters, &QToolButton::clicked, this, &ListPageScaffold::clearFiltersRequested);
        header->addWidget(_clearFilters);
    }
    if (_options.filters || _options.narrowFiltersSheet) {
        auto* b = headerIcon(QStringLiteral("filtersButton"), QStringLiteral("filter"), QStringLiteral("list-details"),
                             QStringLiteral("Filters"));
        connect(b, &QToolButton::clicked, this, &ListPageScaffold::filtersRequested);
        header->addWidget(b);
        _filtersButton = b;
        if (_options.narrowFiltersSheet) {
            b->setAttribute(Qt::WA_StyledBackground);
            _filtersDot = new QWidget(b);
            _filtersDot->setObjectName(QStringLiteral("filtersDot"));
            // The dot lies on the button outside any layout, at its upper right. A radius of 4 on
            // a side of 8 makes it a circle.
            _filtersDot->setGeometry(24, 2, 8, 8);
            _filtersDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(UiKit::css(Material::orange)));
            _filtersDot->setVisible(false);
        }
    }
    if (_options.download) {
        auto* b = headerIcon(QStringLiteral("downloadButton"), QStringLiteral("download"), QStringLiteral("file-text"),
                             QStringLiteral("Download"));
        connect(b, &QToolButton::clicked, this, &ListPageScaffold::downloadRequested);
        header->addWidget(b);
        _download = b;
    }
    if (!_options.primaryText.isEmpty()) {
        _primary = new QPushButton(_options.primaryText);
        _primary->setObjectName(QStringLiteral("primaryActionButton"));
        _primary->setIcon(UiKit::icon(_options.primaryIcon, QStringLiteral("plus"), Qt::white, 18));
        UiKit::styleFilledButton(_primary, Material::blue, 10, 14);
        connect(_primary, &QPushButton::clicked, this, &ListPageScaffold::primaryRequested);
        header->addSpacing(8);
        header->addWidget(_primary);
        if (_options.floatingPrimary) {
            // A child of the page in no layout: placeFloating gives it its position. The radius of
            // 28 is half its side of 56, hence round.
            _floating = new QPushButton(QStringLiteral("+"), this);
            _floating->setObjectName(QStringLiteral("floatingPrimaryButton"));
            _floating->setToolTip(_options.primaryText);
            _floating->setAccessibleName(_options.primaryText);
            _floating->setFixedSize(56, 56);
            _floating->setStyleSheet(
                QStringLiteral("QPushButton{background:%1;color:white;border-radius:28px;font-size:26px;font-weight:600;}")
                    .arg(UiKit::css(theme.primary)));
            connect(_floating, &QPushButton::clicked, this, &ListPageScaffold::primaryRequested);
        }
    }
    // The header is item 0 of the column; setToolbar counts on that when it inserts its bar at 1.
    _column->addLayout(header);
    // A page without a title shows none (its header holds only its buttons).
    if (_options.title.isEmpty())
        title->hide();
    if (!_options.narrowHeading.isEmpty()) {
        _narrowHeading = PlainLabel::make(_options.narrowHeading, 16, 700, theme.textPrimary,
                                          QStringLiteral("listNarrowHeading"));
        _column->addWidget(_narrowHeading);
    }

    _stack = new QStackedWidget();
    _stack->setObjectName(QStringLiteral("listBody"));
    _loadingPanel = new QWidget();
    _loadingPanel->setObjectName(QStringLiteral("loadingState"));
    {
        auto* col = new QVBoxLayout(_loadingPanel);
        col->addStretch();
        auto* spin = new DotSpinner(Material::blue, 40);
        spin->setAccessibleName(QStringLiteral("Loading"));
        col->addWidget(spin, 0, Qt::AlignHCenter);
        auto* text = new PlainLabel(QStringLiteral("Loading..."));
        text->styled(14, 400, Material::grey600);
        col->addWidget(text, 0, Qt::AlignHCenter);
        col->addStretch();
    }
    // Filled in by buildStatePanel. The message label is made in any case, the button only when
    // there is a text for it, so emptyButton can stay null.
    PlainLabel* emptyMessage = nullptr;
    QPushButton* emptyButton = nullptr;
    _emptyPanel = buildStatePanel(QStringLiteral("emptyState"), _options.emptyIcon, Material::blue, _options.emptyTitle,
                                  &emptyMessage, _options.emptyActionText, &emptyButton);
    emptyMessage->setText(_options.emptyMessage);
    emptyMessage->setVisible(!_options.emptyMessage.isEmpty());
    _emptyAction = emptyButton;
    if (emptyButton) {
        emptyButton->setObjectName(QStringLiteral("emptyActionButton"));
        emptyButton->setIcon(UiKit::icon(QStringLiteral("plus"), QStringLiteral("plus"), Qt::white, 18));
        connect(emptyButton, &QPushButton::clicked, this, &ListPageScaffold::emptyActionRequested);
    }
    QPushButton* retry = nullptr;
    _errorPanel = buildStatePanel(QStringLiteral("errorState"), QStringLiteral("alert-triangle"), Material::red,
                                  QStringLiteral("Failed to load data"), &_errorMessage, QStringLiteral("Try Again"), &retry);
    // Needs no null check, because the button text passed above is not empty.
    retry->setObjectName(QStringLiteral("tryAgainButton"));
    retry->setIcon(UiKit::icon(QStringLiteral("refresh"), QStringLiteral("refresh"), Qt::white, 18));
    // Goes through askRetry and not straight to a signal, since a page may answer only
    // refreshRequested.
    connect(retry, &QPushButton::clicked, this, &ListPageScaffold::askRetry);

    _table = new ListTableView();
    _table->setModel(_model);
    _cards = new ListCardView();
    _cards->setModel(_model);
    // Assistive tools name the rows after the section's title.
    _table->setAccessibleName(_options.title);
    _cards->setAccessibleName(_options.title);
    // One selection for both views: a row chosen on one width is still chosen on the other.
    if (QItemSelectionModel* chosen = _cards->selectionModel(); chosen && _table->selectionModel()) {
        _cards->setSelectionModel(_table->selectionModel());
        delete chosen;
    }
    if (_options.tableKeepsHeader) {
        // The empty state moves between its own page (narrow) and the slot
        // under the table's header (wide).
        auto* holder = new QWidget();
        holder->setObjectName(QStringLiteral("emptyHolder"));
        _emptyHolder = new QVBoxLayout(holder);
        _emptyHolder->setContentsMargins(0, 0, 0, 0);
        _emptyHolder->addWidget(_emptyPanel);
        _tablePanel = new QWidget();
        _tablePanel->setObjectName(QStringLiteral("tablePanel"));
        _tablePanelColumn = new QVBoxLayout(_tablePanel);
        _tablePanelColumn->setContentsMargins(0, 0, 0, 0);
        _tablePanelColumn->setSpacing(8);
        _tablePanelColumn->addWidget(_table, 1);
        // The place of the empty state under the header on wide pages. seatEmptyPanel moves the
        // panel between this layout and _emptyHolder.
        _emptySlot = new QVBoxLayout();
        _emptySlot->setContentsMargins(0, 0, 0, 0);
        _tablePanelColumn->addLayout(_emptySlot);
        _tableRing = new QWidget();
        _tableRing->setObjectName(QStringLiteral("tableLoadingRing"));
        auto* ringRow = new QHBoxLayout(_tableRing);
        ringRow->setContentsMargins(0, 4, 0, 4);
        auto* ring = new DotSpinner(Material::blue, 24);
        ring->setAccessibleName(QStringLiteral("Loading"));
        ringRow->addWidget(ring, 0, Qt::AlignHCenter);
        _tableRing->hide();
        _tablePanelColumn->addWidget(_tableRing);
        // Must stay the last item of this column: refreshView reaches it as count() - 1 to give it
        // the spare height while there are no rows.
        _tablePanelColumn->addStretch(0);
        for (QWidget* w : {_loadingPanel, holder, _errorPanel, _tablePanel, static_cast<QWidget*>(_cards)})
            _stack->addWidget(w);
    } else {
        // The empty panel must be the second page, as setEmptyPanel puts a replacement back at
        // index 1.
        for (QWidget* w : {_loadingPanel, _emptyPanel, _errorPanel, static_cast<QWidget*>(_table), static_cast<QWidget*>(_cards)})
            _stack->addWidget(w);
    }
    _column->addWidget(_stack, 1);

    // The pager and the load-more row are never shown together: updatePager shows the first only
    // on a paged width and the second only on the others.
    _pager = new UnifiedTablePagination();
    _pager->setObjectName(QStringLiteral("listPager"));
    _column->addWidget(_pager);
    _loadMore = new QWidget();
    _loadMore->setObjectName(QStringLiteral("loadMoreRow"));
    {
        auto* row = new QHBoxLayout(_loadMore);
        row->setContentsMargins(0, 8, 0, 8);
        _loadMoreText = new PlainLabel(QStringLiteral("Loading more..."));
        _loadMoreText->styled(12, 400, Material::grey600);
        _loadMoreSpinner = new DotSpinner(Material::blue, 20);
        // After a failed load-more the row waits for this instead of asking again by itself.
        _loadMoreRetry = new QPushButton(QStringLiteral("Try Again"));
        _loadMoreRetry->setObjectName(QStringLiteral("loadMoreRetryButton"));
        _loadMoreRetry->setIcon(UiKit::icon(QStringLiteral("refresh"), QStringLiteral("refresh"), Material::blue, 16));
        _loadMoreRetry->hide();
        // This button shows only after a bound list's load-more failed, and bind has by then
        // connected retryRequested, so no fallback like askRetry's is needed.
        connect(_loadMoreRetry, &QPushButton::clicked, this, &ListPageScaffold::retryRequested);
        row->addStretch();
        row->addWidget(_loadMoreText);
        row->addWidget(_loadMoreSpinner);
        row->addWidget(_loadMoreRetry);
        row->addStretch();
    }
    _column->addWidget(_loadMore);

    // Asks for the next page only while the cards scroll by themselves on a narrow page. With an
    // outer scroll area checkLoadMoreShown does this, and with a pager the user turns the pages.
    // After a failure the row's button must be pressed, or each scroll would repeat the failing
    // call.
    connect(_cards, &ListCardView::nearEnd, this, [this] {
        if (_state && !_wide && !_outerScroll && !_options.pagerOnCards && _body == Body::Rows && _state->canLoadMore() &&
            !loadMoreFailed())
            Q_EMIT loadMoreRequested();
    });
    if (_state)
        connect(_state, &PagedListState::changed, this, &ListPageScaffold::refreshView);
    // Only signals that can change the number of rows matter here, since the body depends on
    // whether there are any. The views follow changed cells themselves.
    if (_model) {
        connect(_model, &QAbstractItemModel::modelReset, this, &ListPageScaffold::refreshView);
        connect(_model, &QAbstractItemModel::rowsInserted, this, &ListPageScaffold::refreshView);
        connect(_model, &QAbstractItemModel::rowsRemoved, this, &ListPageScaffold::refreshView);
    }
    _width = new WidthFollower(this);
    connect(_width, &WidthFollower::crossed, this, &ListPageScaffold::updateWidthClass);
    if (_floating) {
        // The button is in no layout, so each resize has to place it again, even one that leaves
        // the width class as it was.
        connect(_width, &WidthFollower::resized, this, &ListPageScaffold::placeFloating);
        // The button stays clear of the pager wherever the pager goes.
        auto* watcher = new PlaceWatcher(this, [this] { placeFloating(); });
        _pager->installEventFilter(watcher);
        _loadMore->installEventFilter(watcher);
    }
    // updateWidthClass refreshes the view only when the class differs from the starting value, so
    // refreshView is called here in any case.
    updateWidthClass();
    updateFiltersLook();
    refreshView();
}

// Builds a centred icon, heading, message and optional button between two stretches. The parts are
// named from objectName, such as "emptyStateTitle", and the setEmpty... methods find them by those
// names. *button is null when buttonText is empty.
QWidget* ListPageScaffold::buildStatePanel(const QString& objectName, const QString& icon, const QColor& tint,
                                           const QString& title, PlainLabel** message, const QString& buttonText,
                                           QPushButton** button)
{
    const AppTheme theme = ThemeController::current();
    auto* panel = new QWidget();
    panel->setObjectName(objectName);
    auto* col = new QVBoxLayout(panel);
    col->setSpacing(12);
    col->addStretch();
    QLabel* badge = TintedBox::roundIcon(icon, tint, 80);
    badge->setObjectName(objectName + QStringLiteral("Icon"));
    col->addWidget(badge, 0, Qt::AlignHCenter);
    auto* heading = new PlainLabel(title);
    heading->setObjectName(objectName + QStringLiteral("Title"));
    heading->styled(18, 700, theme.textPrimary);
    heading->setAlignment(Qt::AlignCenter);
    col->addWidget(heading);
    *message = new PlainLabel();
    (*message)->setObjectName(objectName + QStringLiteral("Message"));
    (*message)->styled(14, 400, Material::grey600);
    (*message)->setAlignment(Qt::AlignCenter);
    (*message)->setWordWrap(true);
    col->addWidget(*message);
    *button = nullptr;
    if (!buttonText.isEmpty()) {
        *button = new QPushButton(buttonText);
        UiKit::styleFilledButton(*button, Material::blue, 10, 14);
        col->addWidget(*button, 0, Qt::AlignHCenter);
    }
    col->addStretch();
    return panel;
}

// Only stores the flag and redraws; filters are not touched. After bind it is called at each
// queryChanged of the list.
void ListPageScaffold::setFiltersActive(bool active)
{
    _filtersActive = active;
    updateFiltersLook();
}

// Sets everything that depends on both the filters and the width: the clear button, which toolbar
// shows, and the look of the Filters button. It can run at any time, as missing parts are skipped.
void ListPageScaffold::updateFiltersLook()
{
    const bool sheet = _options.narrowFiltersSheet;
    if (_clearFilters) {
        // Where filters live in a sheet, the narrow page has no clear button in its header. With
        // clearFiltersAlways the button stays without filters too, and its colour tells whether
        // some are set.
        _clearFilters->setVisible((_filtersActive || _options.clearFiltersAlways) && (!sheet || _wide));
        if (_options.clearFiltersAlways)
            _clearFilters->setIcon(UiKit::icon(QStringLiteral("filter-off"), QStringLiteral("x"),
                                               _filtersActive ? Material::orange : ThemeController::current().textPrimary, 20));
    }
    // The wide toolbar gives way on a narrow page only if a sheet or a narrow toolbar replaces it;
    // otherwise it stays and wraps. The frame around each bar follows its visibility.
    if (_toolbar && (sheet || _narrowToolbar))
        _toolbar->setVisible(_wide);
    if (_narrowToolbar)
        _narrowToolbar->setVisible(!_wide);
    if (!_filtersButton || !sheet)
        return;
    // Measured apart from _wide: with tableFromTablet a tablet already counts as wide and shows
    // the table, yet it keeps the Filters button until the desktop width.
    const bool desktop = Responsive::isWide(this);
    _filtersButton->setVisible(_options.tableFromTablet ? !desktop : !_wide);
    // The dot is made together with the button when narrowFiltersSheet is set, so the return above
    // also covers a null dot.
    _filtersDot->setVisible(_filtersActive);
    const AppTheme theme = ThemeController::current();
    _filtersButton->setIcon(UiKit::icon(QStringLiteral("filter"), QStringLiteral("list-details"),
                                        _filtersActive ? QColor(Qt::white) : Material::grey600, 20));
    _filtersButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 10px; padding: 6px; }")
                                      .arg(UiKit::css(_filtersActive ? theme.primary : theme.inputFill)));
}

// Looks the labels up by name in the current panel, so a panel given to setEmptyPanel keeps its
// own texts unless it uses the same names. An empty message hides its line and the gap it would
// leave.
void ListPageScaffold::setEmptyTexts(const QString& title, const QString& message)
{
    if (auto* heading = _emptyPanel->findChild<PlainLabel*>(QStringLiteral("emptyStateTitle")))
        heading->setText(title);
    if (auto* line = _emptyPanel->findChild<PlainLabel*>(QStringLiteral("emptyStateMessage"))) {
        line->setText(message);
        line->setVisible(!message.isEmpty());
    }
}

void ListPageScaffold::setEmptyActionVisible(bool visible)
{
    if (_emptyAction)
        _emptyAction->setVisible(visible);
}

// Draws the icon at 40 in the badge of 80. A panel without a label of this name is left as it is.
void ListPageScaffold::setEmptyIcon(const QString& icon)
{
    if (auto* badge = _emptyPanel->findChild<QLabel*>(QStringLiteral("emptyStateIcon")))
        badge->setPixmap(UiKit::icon(icon, QStringLiteral("info-circle"), Material::blue, 40).pixmap(40, 40));
}

// The text is kept in the options because updateWidthClass writes it to the button again when the
// page widens. Until then a narrow page with a short text of its own keeps that one.
void ListPageScaffold::setPrimaryText(const QString& text)
{
    _options.primaryText = text;
    if (_primary && (_options.primaryNarrowText.isEmpty() || _wide))
        _primary->setText(text);
    if (_floating) {
        _floating->setToolTip(text);
        _floating->setAccessibleName(text);
    }
}

// Replaces the empty state and takes the new panel over; null changes nothing. The old panel is
// deleted later and its action button with it, so setEmptyActionVisible has no effect afterwards.
void ListPageScaffold::setEmptyPanel(QWidget* panel)
{
    if (!panel)
        return;
    if (_options.tableKeepsHeader) {
        // The panel sits in one of the two layouts, depending on the width. Removing it from the
        // other does nothing, so both are simply asked.
        _emptySlot->removeWidget(_emptyPanel);
        _emptyHolder->removeWidget(_emptyPanel);
        // deleteLater leaves the widget alive until the event loop runs again, and it must not
        // show beside its replacement until then.
        _emptyPanel->hide();
        _emptyPanel->deleteLater();
        _emptyAction = nullptr;
        _emptyPanel = panel;
        // Always starts in the holder; refreshView then seats it under the table's header if the
        // page is wide.
        _emptyHolder->addWidget(panel);
        refreshView();
        return;
    }
    // Read before the removal, because removing the current page makes the stack switch to
    // another.
    const bool shown = _stack->currentWidget() == _emptyPanel;
    _stack->removeWidget(_emptyPanel);
    _emptyPanel->deleteLater();
    _emptyAction = nullptr;
    _emptyPanel = panel;
    _stack->insertWidget(1, panel);
    if (shown)
        _stack->setCurrentWidget(panel);
}

// Swaps the loading state in place: its index and whether it was showing are read before the old
// panel leaves the stack. Null changes nothing, and the page takes the new panel over.
void ListPageScaffold::setLoadingPanel(QWidget* panel)
{
    if (!panel)
        return;
    const bool shown = _stack->currentWidget() == _loadingPanel;
    const int at = _stack->indexOf(_loadingPanel);
    _stack->removeWidget(_loadingPanel);
    _loadingPanel->deleteLater();
    _loadingPanel = panel;
    _stack->insertWidget(at, panel);
    if (shown)
        _stack->setCurrentWidget(panel);
}

// Returns the count label, empty at first, for the caller to fill. The title widget owns it, so it
// goes when the title is replaced again.
PlainLabel* ListPageScaffold::setCountedTitle(const QString& title, int pixels, const QString& titleName,
                                          const QString& countName, int spacing)
{
    PlainLabel* count = PlainLabel::make(QString(), 13, 400, Material::grey600, countName);
    // A long title on a narrow window ends in an ellipsis rather than a cut letter.
    setTitleOverCount(PlainLabel::make(title, pixels, 700, ThemeController::current().textPrimary, titleName)->elidedWhenSqueezed(),
                      count, spacing);
    return count;
}

// Deletes the old title and puts the given widget in its place, with the same stretch and
// visibility. Null is ignored.
void ListPageScaffold::setTitleWidget(QWidget* title)
{
    if (!title)
        return;
    // An empty title was hidden only for being empty.
    const bool shown = _title->isVisibleTo(this) || _options.title.isEmpty();
    // replaceWidget returns the layout item that held the old title and leaves it to the caller,
    // hence this delete; the widget itself is a separate one.
    delete _header->replaceWidget(_title, title);
    delete _title;
    _title = title;
    _header->setStretchFactor(title, 1);
    title->setVisible(shown);
    // Applies titleFromTablet and titleOnWideOnly to the new widget, which may overrule the
    // visibility just set.
    updateWidthClass();
}

void ListPageScaffold::setTitleOverCount(QLabel* heading, QLabel* count, int spacing)
{
    auto* title = new QWidget();
    auto* column = new QVBoxLayout(title);
    column->setContentsMargins(0, 0, 0, 0);
    // A negative spacing keeps the layout's default.
    if (spacing >= 0)
        column->setSpacing(spacing);
    column->addWidget(heading);
    column->addWidget(count);
    setTitleWidget(title);
}

// Needs the two layouts made for tableKeepsHeader, so it is called only with that option.
void ListPageScaffold::seatEmptyPanel(bool underTable)
{
    QVBoxLayout* to = underTable ? _emptySlot : _emptyHolder;
    QVBoxLayout* from = underTable ? _emptyHolder : _emptySlot;
    // refreshView comes here at every change, and a panel already in place must not be taken out
    // and put back.
    if (to->indexOf(_emptyPanel) >= 0)
        return;
    from->removeWidget(_emptyPanel);
    to->addWidget(_emptyPanel);
}

// The stack page that holds the table: the panel with header, empty slot and ring if there is one,
// else the bare table.
QWidget* ListPageScaffold::tableSide() const
{
    return _tablePanel ? _tablePanel : static_cast<QWidget*>(_table);
}

// Replaces the toolbar; null only removes it. The widget becomes the child of a new SideScrollRow,
// so callers show or hide the toolbar itself and the frame follows.
void ListPageScaffold::setToolbar(QWidget* toolbar)
{
    if (_toolbar) {
        // The row's sideways frame goes with it.
        QWidget* frame = _toolbar->parentWidget() ? _toolbar->parentWidget()->parentWidget() : nullptr;
        (dynamic_cast<SideScrollRow*>(frame) ? frame : _toolbar)->deleteLater();
    }
    // Stored before placeInTabOrder and updateFiltersLook run; the latter then hides the new bar
    // if the width calls for it.
    _toolbar = toolbar;
    if (toolbar) {
        // A bar wider than the page scrolls sideways instead of widening it.
        _column->insertWidget(1, new SideScrollRow(toolbar, this));
        placeInTabOrder(toolbar);
    }
    updateFiltersLook();
}

void ListPageScaffold::placeInTabOrder(QWidget* toolbar)
{
    // Made after the rows and the pager: Tab reaches the toolbar right after the header.
    QWidget* anchor = nullptr;
    // Keeps the last focusable widget that is outside the rows, the pager, the load-more row and
    // the toolbar itself. With Refresh and then Filters in the header that is Filters, and the
    // toolbar's controls follow it. Without such a widget the order stays as it was.
    for (QWidget* w : PageFocus::focusables(this))
        if (!_stack->isAncestorOf(w) && !_pager->isAncestorOf(w) && !_loadMore->isAncestorOf(w) &&
            !toolbar->isAncestorOf(w) && w != _floating)
            anchor = w;
    if (anchor)
        PageFocus::placeAfter(anchor, PageFocus::focusables(toolbar));
}

// Works once; a later call or a null toolbar is ignored. updateFiltersLook then shows this bar on
// narrow pages and the wide one on the others.
void ListPageScaffold::setNarrowToolbar(QWidget* toolbar)
{
    if (!toolbar || _narrowToolbar)
        return;
    _narrowToolbar = toolbar;
    // The toolbar's parent is the scroll area's viewport and the next one up is the SideScrollRow,
    // which is what the column holds. With that frame at 1 this bar goes to 2, and without a wide
    // toolbar to 1.
    QWidget* wideFrame = _toolbar && _toolbar->parentWidget() ? _toolbar->parentWidget()->parentWidget() : nullptr;
    const int at = wideFrame ? _column->indexOf(wideFrame) + 1 : 1;
    _column->insertWidget(at, new SideScrollRow(toolbar, this));
    placeInTabOrder(toolbar);
    updateFiltersLook();
}

// Puts a GroupedRowsModel between the rows and the cards, while the table stays on the rows
// themselves. A second call, or a page without a model, changes nothing.
void ListPageScaffold::groupCards(std::function<QString(int row)> nameOf, GroupedCards options)
{
    if (_grouped || !_model)
        return;
    _grouped = new GroupedRowsModel(_model, std::move(nameOf), this);
    // Gives the cards a selection model of their own, ending the one shared with the table; the
    // two connections further down take its place.
    _cards->setModel(_grouped);
    // Letter headers and cards differ in height, 36 and 84 by default, so the view must ask for
    // the size of each entry.
    _cards->setUniformItemSizes(false);
    _cards->setItemDelegate(new PersonCardDelegate(options.card, _cards));
    // A model made anew keeps the list where it was scrolled.
    auto held = std::make_shared<int>(0);
    // Saved before the reset, as the view's scroll range may shrink during it. The shared pointer
    // keeps the value alive for the lambdas after this method returns.
    connect(_grouped, &QAbstractItemModel::modelAboutToBeReset, _cards,
            [this, held] { *held = _cards->verticalScrollBar()->value(); });
    connect(_grouped, &QAbstractItemModel::modelReset, _cards, [this, held] {
        // The view's own reset handler was connected earlier, by setModel, and so has run by now.
        // A scroll bar cuts values to its range, which may be right only after a delayed layout,
        // so the value is set again from the event loop.
        _cards->verticalScrollBar()->setValue(*held);
        QTimer::singleShot(0, _cards, [this, held] { _cards->verticalScrollBar()->setValue(*held); });
    });
    // The row chosen on one width is chosen on the other.
    auto syncing = std::make_shared<bool>(false);
    // The two sides count differently: rows Ash (0) and Birch (1) make the entries A, Ash, B,
    // Birch, so table row 1 is card entry 3. entryOf and rowOf translate. The syncing flag keeps
    // the change made on one side from coming back from the other.
    QItemSelectionModel* table = _table->selectionModel();
    QItemSelectionModel* cards = _cards->selectionModel();
    connect(table, &QItemSelectionModel::currentChanged, this, [this, syncing, cards](const QModelIndex& now) {
        if (*syncing || !now.isValid())
            return;
        *syncing = true;
        cards->setCurrentIndex(_grouped->index(_grouped->entryOf(now.row()), 0), QItemSelectionModel::NoUpdate);
        *syncing = false;
    });
    connect(cards, &QItemSelectionModel::currentChanged, this, [this, syncing, table](const QModelIndex& now) {
        // A letter header has no row, so moving onto one leaves the table's current row alone.
        const int row = now.isValid() ? _grouped->rowOf(now.row()) : -1;
        if (*syncing || row < 0)
            return;
        *syncing = true;
        table->setCurrentIndex(_model->index(row, 0), QItemSelectionModel::NoUpdate);
        *syncing = false;
    });

    placeIndexBar(new GroupIndexBar(_grouped, _cards, options.indexJumps), options.bottomSpace);
}

// Adds the letters as plain marks beside ungrouped cards, which is why the groups can be null. If
// there is a bar already, from groupCards or an earlier call, it stays.
void ListPageScaffold::markCardsIndex()
{
    if (!_indexBar)
        placeIndexBar(new GroupIndexBar(nullptr, _cards, false), 0);
}

// Wraps the cards and the bar in one panel that takes over the cards' page in the stack. From then
// on cardsSide returns that panel, since the cards are no longer a page themselves.
void ListPageScaffold::placeIndexBar(GroupIndexBar* bar, int bottomSpace)
{
    _cardsPanel = new QWidget();
    _cardsPanel->setObjectName(QStringLiteral("groupedCards"));
    auto* row = new QHBoxLayout(_cardsPanel);
    row->setContentsMargins(0, 0, 0, bottomSpace);
    row->setSpacing(0);
    // Index and current page are read while the cards are still in the stack; afterwards neither
    // could be found.
    const int at = _stack->indexOf(_cards);
    const bool shown = _stack->currentWidget() == _cards;
    _stack->removeWidget(_cards);
    row->addWidget(_cards, 1);
    _cards->show(); // the stack hid it while it was one of its other pages
    _indexBar = bar;
    row->addWidget(_indexBar);
    _stack->insertWidget(at, _cardsPanel);
    if (shown)
        _stack->setCurrentWidget(_cardsPanel);
    refreshView();
}

QWidget* ListPageScaffold::cardsSide() const { return _cardsPanel ? _cardsPanel : static_cast<QWidget*>(_cards); }

// Places the button 20 from the right and bottom edges, or 12 above whichever row shows below. On
// a page of 400 by 800 it lands at 324, 724; with the pager starting at 740 it moves up to 672.
void ListPageScaffold::placeFloating()
{
    if (!_floating)
        return;
    // Over the rows, but never over the pager's buttons or the load-more row below them.
    int bottom = height() - 20;
    for (QWidget* below : {static_cast<QWidget*>(_pager), _loadMore})
        if (below && below->isVisibleTo(this))
            bottom = std::min(bottom, below->mapTo(this, QPoint(0, 0)).y() - 12);
    _floating->move(width() - _floating->width() - 20, bottom - _floating->height());
    // The stack was made after the button and would lie over it otherwise.
    _floating->raise();
}

void ListPageScaffold::setSearchField(QLineEdit* field) { PageFocus::setSearchField(this, field); }

// Null when the option for that button is off.
QToolButton* ListPageScaffold::headerButton(const QString& objectName) const
{
    return findChild<QToolButton*>(objectName);
}

// Sends retryRequested if something listens to it and refreshRequested otherwise, so "Try Again"
// also works on a page that handles only refreshing.
void ListPageScaffold::askRetry()
{
    if (isSignalConnected(QMetaMethod::fromSignal(&ListPageScaffold::retryRequested)))
        Q_EMIT retryRequested();
    else
        Q_EMIT refreshRequested();
}

// Picks the body from the state, the rows and the width, then brings the stack, the table and the
// pager in line. It is run after each change of any of these and keeps no memory of the previous
// body.
void ListPageScaffold::refreshView()
{
    const bool empty = !_model || _model->rowCount() == 0;
    // A list that was never asked for counts as loading, so the page does not say "nothing here"
    // before the first answer.
    const bool loading = !_state || !_state->hasRequested() || _state->isLoading();
    const bool keepHeader = _options.tableKeepsHeader && _wide;
    // A failed load without rows is the failure with "Try Again", never "nothing here".
    const bool keepsRows = _options.errorsReportedElsewhere || _options.keepRowsOnError;
    // The order of the tests matters. An error comes first, unless there are rows and an option
    // keeps them. A kept header then shows the table even while loading, and loadingRow does
    // likewise with its own row. An empty page beyond the first stays on the rows, so that its
    // pager can lead back.
    if (_state && _state->hasError() && (empty || !keepsRows))
        _body = Body::Error;
    else if (keepHeader)
        _body = empty && !loading ? Body::Empty : Body::Rows;
    else if (_options.loadingRow)
        _body = empty && !loading && emptyShows() && !(_state && _state->page() > 1) ? Body::Empty : Body::Rows;
    else if (!_state || !_state->hasRequested() || (_state->isLoading() && empty))
        _body = Body::Loading;
    else if (empty && !(_state && _state->page() > 1) && !(_options.emptyOnWideOnly && !_wide) &&
             !(_options.emptyUnlessSearched && _list && _list->rowsFromSearch()))
        _body = Body::Empty;
    else
        _body = Body::Rows;
    if (_state)
        _errorMessage->setText(_state->error());
    if (_options.tableKeepsHeader) {
        // Seated before its visibility is set, because a widget moved to another parent is hidden
        // by the move.
        seatEmptyPanel(keepHeader);
        _emptyPanel->setVisible(_body == Body::Empty);
        _tableRing->setVisible(keepHeader && loading);
        // Without rows the table is its header alone, the empty state right under it.
        const int headerOnly = _table->horizontalHeader()->sizeHint().height() + 2 * _table->frameWidth();
        // With a header of 32 and a frame of 1 the table is held to 34 while empty; with rows the
        // limit is lifted.
        _table->setMaximumHeight(empty ? headerOnly : QWIDGETSIZE_MAX);
        // The spare height goes to the table when there are rows and otherwise to the stretch at
        // the end, which keeps the empty state up against the header.
        _tablePanelColumn->setStretchFactor(_table, empty ? 0 : 1);
        _tablePanelColumn->setStretch(_tablePanelColumn->count() - 1, empty ? 1 : 0);
    }
    switch (_body) {
    case Body::Loading: _stack->setCurrentWidget(_loadingPanel); break;
    case Body::Empty:
        // On a wide page with a kept header the empty state is part of the table's panel; on the
        // others it is a page of its own, inside its holder if it has one.
        if (keepHeader)
            _stack->setCurrentWidget(_tablePanel);
        else
            _stack->setCurrentWidget(_emptyHolder ? _emptyHolder->parentWidget() : _emptyPanel);
        break;
    case Body::Error: _stack->setCurrentWidget(_errorPanel); break;
    case Body::Rows:
        _stack->setCurrentWidget(_wide && !_options.cardsOnWide ? tableSide() : cardsSide());
        break;
    }
    // Passed on at every refresh, so the row also goes away when the page narrows or the body
    // changes in the middle of a load.
    if (_options.loadingRow)
        _table->setLoadingRow(_wide && _body == Body::Rows && _state && _state->isLoading());
    // Comes after the choice above, since updatePager reads _body.
    updatePager();
    // The rows may have changed without any scrolling, so the end is checked here as well.
    if (!_wide && _body == Body::Rows)
        _cards->checkNearEnd();
}

// Chooses between pager and load-more row and fills the one in use. Wide pages have the pager,
// narrow ones only with pagerOnCards.
void ListPageScaffold::updatePager()
{
    const bool hasMore = _state && _state->hasMore();
    const bool paged = _wide || _options.pagerOnCards;
    // Loading counts as having rows here, so the pager does not vanish while the next page is on
    // its way.
    const bool withRows = !_options.pagerOnlyWithRows ||
                          (_model && _model->rowCount() > 0) || (_state && _state->isLoading());
    const bool pages = !_options.pagerOnlyWhenPaged || (_state && _state->totalPages() > 1);
    _pager->setVisible(paged && withRows && pages);
    // With a loading row the narrow list's ring stands after the cards during any load.
    const bool ringAfterCards = _options.loadingRow && _body == Body::Rows && _state && _state->isLoading();
    _loadMore->setVisible(!paged && (hasMore || ringAfterCards));
    const bool more = _state && (_state->isLoadingMore() || ringAfterCards);
    // Exactly one of text, spinner and button shows in the row: the spinner while loading, the
    // button after a failure, the text otherwise. A running load hides an earlier failure.
    const bool failed = !more && loadMoreFailed();
    _loadMoreText->setVisible(!more && !failed);
    _loadMoreSpinner->setVisible(more);
    _loadMoreRetry->setVisible(failed);
    if (!paged || !_state)
        return;
    PagerState s;
    s.currentPage = _state->page();
    s.totalPages = _state->totalPages();
    s.totalItems = _state->total();
    s.totalIsOpen = _state->totalIsOpen();
    s.pageSize = _state->pageSize();
    s.isLoading = _state->isLoading();
    s.showPageSizeSelector = _options.pageSizeSelector;
    // The pager holds these callbacks, so they watch the page through a QPointer and do nothing
    // once it is gone.
    QPointer<ListPageScaffold> self(this);
    // The page number is read at the click and not when the callback is made, so it starts from
    // where the list stands then.
    s.onPrevious = [self] {
        if (self && self->_state)
            Q_EMIT self->pageRequested(self->_state->page() - 1);
    };
    s.onNext = [self] {
        if (self && self->_state)
            Q_EMIT self->pageRequested(self->_state->page() + 1);
    };
    // Drops the next action once the pages so far cover the total: with 20 per page and 55 items,
    // page 2 gives 40 and keeps it, page 3 gives 60 and loses it. The product is taken in 64 bits
    // so that it can't overflow an int.
    if (_options.nextWithinTotal && qint64(s.currentPage) * s.pageSize >= s.totalItems)
        s.onNext = nullptr;
    s.onPageChanged = [self](int page) {
        if (self)
            Q_EMIT self->pageRequested(page);
    };
    s.onPageSizeChanged = [self](int size) {
        if (self)
            Q_EMIT self->pageSizeRequested(size);
    };
    _pager->setState(std::move(s));
}

// Applies the width to the header at every call, but to the body only when the page changes
// between wide and narrow. setTitleWidget relies on the first part for its new title.
void ListPageScaffold::updateWidthClass()
{
    // With tableFromTablet everything above a mobile width is wide; otherwise only the width
    // Responsive::isWide accepts.
    const bool wide = _options.tableFromTablet ? !Responsive::isMobile(this)
                                               : Responsive::isWide(this);
    if (_options.titleFromTablet)
        _title->setVisible(!Responsive::isMobile(this));
    if (_options.titleOnWideOnly)
        _title->setVisible(wide);
    if (_primary && (_options.primaryOnWideOnly || _options.floatingPrimary))
        _primary->setVisible(wide);
    if (_floating) {
        _floating->setVisible(!wide || _options.floatingOnWide);
        placeFloating();
    }
    if (_primary && !_options.primaryNarrowText.isEmpty())
        _primary->setText(wide ? _options.primaryText : _options.primaryNarrowText);
    if (_narrowHeading)
        _narrowHeading->setVisible(!wide);
    if (_download && _options.downloadOnNarrowOnly)
        _download->setVisible(!wide);
    if (wide == _wide) {
        updateFiltersLook(); // the Filters button follows the desktop width itself
        return;
    }
    // Set before the calls below, as they all read it.
    _wide = wide;
    // Cards may have gathered several pages, say 60 rows at a page size of 20, while the table
    // shows one page at a time, so the list is loaded again.
    if (_wide && _options.reloadPageOnWiden && _list && _state && _list->rowCount() > _state->pageSize())
        fireAndForget(_list->reload(), _list->tag());
    updateFiltersLook();
    // The stack has to show the new view before that view is scrolled.
    refreshView();
    // The view now shown opens where the other one stood: at the chosen row.
    QAbstractItemView* shown = _wide ? static_cast<QAbstractItemView*>(_table) : _cards;
    if (const QModelIndex current = shown->selectionModel() ? shown->selectionModel()->currentIndex() : QModelIndex();
        current.isValid())
        shown->scrollTo(current);
}

// The list may be null, which leaves a page without state. bind comes after the other constructor
// because it looks up the refresh button made there.
ListPageScaffold::ListPageScaffold(Options options, ColumnModelBase* model, PagedListBase* list, QWidget* parent)
    : ListPageScaffold(std::move(options), model, list ? list->state() : nullptr, parent)
{
    bind(list);
}

// Asked only for pages with a loading row. Narrow pages always allow the empty state; wide ones
// only with wideEmptyUnlessSearched, and not while the rows come from a search.
bool ListPageScaffold::emptyShows() const
{
    if (!_wide)
        return true;
    return _options.wideEmptyUnlessSearched && !(_list && _list->rowsFromSearch());
}

// Connects the page's requests to the list and the list's filters to the header. The list is not
// owned.
void ListPageScaffold::bind(PagedListBase* list)
{
    if (!list)
        return;
    _list = list;
    QPointer<PagedListBase> l(list);
    const QString tag = list->tag();
    QToolButton* refresh = headerButton(QStringLiteral("refreshButton"));
    IconSpin* spin = refresh ? new IconSpin(refresh) : nullptr;
    // With the list as context object the connection ends when the list is destroyed, so l is
    // valid whenever these lambdas run.
    connect(this, &ListPageScaffold::refreshRequested, list, [l, spin, tag] {
        // Without a refresh button, as when the option is off, there is nothing to spin, but the
        // signal can still come from askRetry or other callers.
        if (!spin) {
            fireAndForget(l->refresh(), tag);
            return;
        }
        fireAndForget(spin->during(l->refresh()), tag);
    });
    connect(this, &ListPageScaffold::retryRequested, list, [l, tag] { fireAndForget(l->retry(), tag); });
    connect(this, &ListPageScaffold::clearFiltersRequested, list, [l, tag] { fireAndForget(l->clearFilters(), tag); });
    connect(this, &ListPageScaffold::pageRequested, list, &PagedListBase::goToPage);
    connect(this, &ListPageScaffold::pageSizeRequested, list, &PagedListBase::changePageSize);
    connect(this, &ListPageScaffold::loadMoreRequested, list, [l, tag] { fireAndForget(l->loadMore(), tag); });
    auto follow = [this, l] {
        if (l)
            setFiltersActive(l->hasFilters());
    };
    connect(list, &PagedListBase::queryChanged, this, follow);
    // The list may have filters already, and queryChanged would not report those.
    follow();
}

// For a page inside a larger scrolling area: the cards grow to their full height and stop
// scrolling, so the area's position tells when more rows are needed. Null changes nothing.
void ListPageScaffold::followOuterScroll(QScrollArea* area)
{
    if (!area)
        return;
    _outerScroll = area;
    _cards->setFitsContent(true);
    // Checked once the layout has placed what changed.
    auto later = [this] { QTimer::singleShot(0, this, &ListPageScaffold::checkLoadMoreShown); };
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, later);
    // The range changes when content grows or shrinks, which can bring the load-more row into view
    // without a scroll.
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, later);
    if (_state)
        connect(_state, &PagedListState::changed, this, later);
    // The row may be in view from the start, before any signal comes.
    later();
}

// Without a bound list there is no record of a failure, so the answer is false.
bool ListPageScaffold::loadMoreFailed() const { return _list && _list->failedLoadMore(); }

// Asks for more rows when the load-more row is in sight. Each finished load changes the state and
// so leads back here, until the row is pushed out of view, nothing more can be loaded or a load
// fails.
void ListPageScaffold::checkLoadMoreShown()
{
    if (!_outerScroll || _wide || _options.pagerOnCards || _body != Body::Rows || !_state || !_state->canLoadMore() ||
        loadMoreFailed())
        return;
    // isVisible stays true for a row scrolled out of the area; only its visible region, clipped by
    // the parents, is empty then.
    if (_loadMore->isVisible() && !_loadMore->visibleRegion().isEmpty())
        Q_EMIT loadMoreRequested();
}
