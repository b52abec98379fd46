/*
 * Draws a pager from a State the caller supplies, and reports clicks through that state's
 * callbacks without changing the page itself. setState stores the new state and compares what it
 * would draw with what was drawn last; only a difference leads to build, which throws the old
 * parts away and makes new ones. placeParts then arranges the parts for the width at hand, and
 * runs again on each resize. The handlers read _state at the time of the click, so callbacks can
 * change without a redraw.
 */
#include "ui/widgets/unified_table_pagination.h"

#include "foundation/i18n/translations.h"
#include "ui/icons/icons.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The list fills the size box and also gives the index to select, so both stay in step. A page
// size that is not in it has index -1, which leaves the box without a selection.
const QList<int>& UnifiedTablePagination::pageSizes()
{
    static const QList<int> sizes{5, 10, 20, 50};
    return sizes;
}

// Gives at most five neighbouring pages, with the current one in the middle where there is room.
// Of 10 pages, page 2 gives 1 to 5, page 5 gives 3 to 7, and page 8 gives 6 to 10, since the
// window stops at the last page. With five pages or fewer all are listed, and a total of zero
// gives an empty list.
QList<int> UnifiedTablePagination::pageWindow(int totalPages, int currentPage)
{
    QList<int> pages;
    const int count = std::min(totalPages, 5);
    for (int i = 0; i < count; ++i) {
        if (totalPages <= 5 || currentPage <= 3)
            pages << i + 1;
        else if (currentPage < totalPages - 2)
            pages << currentPage - 2 + i;
        else
            pages << totalPages - 4 + i;
    }
    return pages;
}

// The range counts from 1 and includes both ends. With 25 rows at 10 a page, page 3 gives 21 to
// 25, cut off at the total, and page 4 gives 0 and 0.
QPair<int, int> UnifiedTablePagination::rowRange(int currentPage, int pageSize, int totalItems)
{
    // No rows, or a page past the last row (an empty page after a full one): nothing shown.
    if (totalItems == 0 || (currentPage - 1) * pageSize >= totalItems)
        return {0, 0};
    return {(currentPage - 1) * pageSize + 1, std::min(currentPage * pageSize, totalItems)};
}

UnifiedTablePagination::UnifiedTablePagination(State state, QWidget* parent) : QWidget(parent), _state(std::move(state))
{
    setObjectName(QStringLiteral("UnifiedTablePagination"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _card = new Card(this);
    _card->setRadius(16);
    _card->setShadow(Material::withOpacity(Material::black, 0.06), QPointF(0, 4), 10);
    outer->addWidget(_card);
    // The pager's own minimum (the wider part) holds the card, not the sum of both parts.
    _card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _row = new QBoxLayout(QBoxLayout::LeftToRight, _card);
    build();
}

void UnifiedTablePagination::setState(State state)
{
    _state = std::move(state);
    // The same drawing again keeps its parts (the taps read the new state's
    // callbacks): a redraw makes, styles and destroys every part for nothing.
    if (_drawn == drawnFor(_state))
        return;
    build();
}

// Collects everything that affects the drawing, including the theme's darkness and the locale,
// which are not part of State: after a switch of either, passing the same state again still
// redraws. A new State field that changes the look must be added here, or setState will skip the
// redraw.
UnifiedTablePagination::Drawn UnifiedTablePagination::drawnFor(const State& state) const
{
    Drawn d;
    d.currentPage = state.currentPage;
    d.totalPages = state.totalPages;
    d.totalItems = state.totalItems;
    d.totalIsOpen = state.totalIsOpen;
    d.pageSize = state.pageSize;
    d.isLoading = state.isLoading;
    // Callbacks cannot be compared, so only the presence of onNext counts, because it decides
    // whether the next arrow looks enabled.
    d.canNext = bool(state.onNext);
    d.showPageSizeSelector = state.showPageSizeSelector;
    d.dark = ThemeController::currentIsDark();
    d.margin = state.margin;
    d.padding = state.padding;
    d.locale = Translations::currentLocale().value_or(QString());
    return d;
}

// Unlike nextEnabled, this does not ask for a callback; the click handler checks that separately.
bool UnifiedTablePagination::previousEnabled() const { return _state.currentPage > 1 && !_state.isLoading; }
bool UnifiedTablePagination::nextEnabled() const
{
    return _state.onNext && _state.currentPage < _state.totalPages && !_state.isLoading;
}

// With a single page there is no summary label, and the text is empty.
QString UnifiedTablePagination::summaryText() const { return _summary ? _summary->text() : QString(); }

void UnifiedTablePagination::styleArrow(QPushButton* b, bool enabled)
{
    const bool dark = ThemeController::currentIsDark();
    const QColor tile = enabled ? Material::withOpacity(Material::blue, 0.1) : (dark ? Material::grey800 : Material::grey200);
    const QColor icon = enabled ? Material::blue : Material::grey500;
    // The direction comes from comparing with _previous, so that member must be set before this is
    // called; any other button gets the right chevron.
    b->setIcon(Icons::icon(b == _previous ? QStringLiteral("chevron-left") : QStringLiteral("chevron-right"), icon, 22));
    b->setIconSize(QSize(22, 22));
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; padding: 8px; }")
                         .arg(tile.name(QColor::HexArgb)));
}

void UnifiedTablePagination::build()
{
    // Recorded before the early return below, so an empty pager also counts as drawn and is not
    // rebuilt for the same state.
    _drawn = drawnFor(_state);
    while (QLayoutItem* item = _row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Later: the widget may be the button whose click is being handled.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The other parts sit inside the widgets discarded above and are deleted with them. The
    // pointers are cleared at once because the size hints, placeParts and summaryText test them to
    // know whether there is anything to work on.
    _controls = nullptr;
    _controlRow = nullptr;
    _sizePart = _pagesPart = nullptr;
    _summary = nullptr;
    _rowsLabel = nullptr;
    _sizeBox = nullptr;
    _previous = _next = nullptr;
    _pageButtons.clear();

    if (_state.totalPages <= 1) {
        // Nothing is drawn for a single page.
        setContentsMargins(0, 0, 0, 0);
        _card->hide();
        setFixedHeight(0);
        return;
    }
    // Undoes the fixed height of 0 that a single page sets; without both calls the pager would
    // stay collapsed once more pages arrive.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    _card->show();
    setContentsMargins(_state.margin);
    _row->setContentsMargins(_state.padding);
    _row->setSpacing(0);

    const bool dark = ThemeController::currentIsDark();
    _card->setFill(dark ? Material::argb(0xFF1E1E1E) : Material::white);
    const auto [first, last] = rowRange(_state.currentPage, _state.pageSize, _state.totalItems);

    // An open total gets a plus sign, so 42 known rows read as "42+".
    _summary = new PlainLabel(trParams(QStringLiteral("showing_entries"),
                                       {{QStringLiteral("start"), QString::number(first)},
                                        {QStringLiteral("end"), QString::number(last)},
                                        {QStringLiteral("total"), QString::number(_state.totalItems)
                                                                      + (_state.totalIsOpen ? QStringLiteral("+") : QString())}}),
                              _card);
    _summary->setObjectName(QStringLiteral("pagerSummary"));
    _summary->styled(13, 500, Material::grey600);
    _controls = new QWidget(_card);
    _controls->setObjectName(QStringLiteral("pagerControls"));
    _controlRow = new QBoxLayout(QBoxLayout::LeftToRight, _controls);
    _controlRow->setContentsMargins(0, 0, 0, 0);
    _controlRow->setSpacing(0);

    if (_state.showPageSizeSelector) {
        _sizePart = new QWidget(_controls);
        auto* sizeRow = new QHBoxLayout(_sizePart);
        sizeRow->setContentsMargins(0, 0, 0, 0);
        sizeRow->setSpacing(0);
        _rowsLabel = new PlainLabel(trKey(QStringLiteral("rows_per_page")), _sizePart);
        _rowsLabel->setObjectName(QStringLiteral("rowsPerPageLabel"));
        _rowsLabel->styled(13, 500, Material::grey600);
        sizeRow->addWidget(_rowsLabel);
        sizeRow->addSpacing(8);
        _sizeBox = new QComboBox(_sizePart);
        _sizeBox->setObjectName(QStringLiteral("pageSizeBox"));
        _sizeBox->setAccessibleName(trKey(QStringLiteral("rows_per_page")));
        _sizeBox->setFixedSize(64, 42);
        _sizeBox->setStyleSheet(QStringLiteral("QComboBox { border: 1px solid %1; border-radius: 8px; padding: 0 6px; }")
                                    .arg((dark ? Material::grey700 : Material::grey300).name()));
        for (int size : pageSizes())
            _sizeBox->addItem(QString::number(size), size);
        _sizeBox->setCurrentIndex(int(pageSizes().indexOf(_state.pageSize)));
        _sizeBox->setEnabled(!_state.isLoading);
        // `activated` comes from a choice by the user and not from setCurrentIndex, so neither the
        // initial selection nor the reset in the handler calls back.
        connect(_sizeBox, &QComboBox::activated, this, [this](int index) {
            const int chosen = _sizeBox->itemData(index).toInt();
            // Keep showing the caller's size until it draws the pager again.
            _sizeBox->setCurrentIndex(int(pageSizes().indexOf(_state.pageSize)));
            // A copy: the callback may redraw the pager, replacing _state.
            if (auto cb = _state.onPageSizeChanged; cb && !_state.isLoading)
                cb(chosen);
        });
        sizeRow->addWidget(_sizeBox);
    }

    _pagesPart = new QWidget(_controls);
    auto* pagesRow = new QHBoxLayout(_pagesPart);
    pagesRow->setContentsMargins(0, 0, 0, 0);
    pagesRow->setSpacing(0);
    _previous = new QPushButton(_pagesPart);
    _previous->setObjectName(QStringLiteral("previousPage"));
    _previous->setToolTip(trKey(QStringLiteral("previous_page")));
    _previous->setAccessibleName(_previous->toolTip());
    styleArrow(_previous, previousEnabled());
    // The arrow is only styled as disabled and still receives clicks, so the handler asks
    // previousEnabled again. The callback is copied first, as in the size box, because it may
    // replace _state while it runs.
    connect(_previous, &QPushButton::clicked, this, [this] {
        if (auto cb = _state.onPrevious; cb && previousEnabled())
            cb();
    });
    pagesRow->addWidget(_previous);
    pagesRow->addSpacing(8);

    for (int page : pageWindow(_state.totalPages, _state.currentPage)) {
        const bool current = page == _state.currentPage;
        auto* b = new QPushButton(QString::number(page), _pagesPart);
        b->setObjectName(QStringLiteral("page_%1").arg(page));
        b->setCheckable(false);
        b->setProperty("current", current);
        b->setFont(AppFonts::font(14, current ? 600 : 500));
        if (current) {
            b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                            " border-radius: 8px; padding: 10px 16px; }")
                                 .arg(Material::blue.name()));
        } else {
            b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                            " border-radius: 8px; padding: 10px 16px; }")
                                 .arg((dark ? Material::grey800 : Material::grey100).name(),
                                      (dark ? Material::grey300 : Material::grey800).name(),
                                      (dark ? Material::grey700 : Material::grey300).name()));
        }
        // `page` and `current` are fixed when the button is made. That holds because a change of
        // the current page or the page count makes setState build new buttons.
        connect(b, &QPushButton::clicked, this, [this, page, current] {
            if (auto cb = _state.onPageChanged; cb && !current && !_state.isLoading)
                cb(page);
        });
        pagesRow->addSpacing(4);
        pagesRow->addWidget(b);
        pagesRow->addSpacing(4);
        _pageButtons << b;
    }

    pagesRow->addSpacing(8);
    _next = new QPushButton(_pagesPart);
    _next->setObjectName(QStringLiteral("nextPage"));
    _next->setToolTip(trKey(QStringLiteral("next_page")));
    _next->setAccessibleName(_next->toolTip());
    styleArrow(_next, nextEnabled());
    connect(_next, &QPushButton::clicked, this, [this] {
        if (auto cb = _state.onNext; cb && nextEnabled())
            cb();
    });
    pagesRow->addWidget(_next);
    // Forced, because the new parts are in no layout yet: _stacked and _split may still match from
    // the former parts, and an unforced call would then return without placing them.
    placeParts(true);
}

// The layout's own minimum reflects the present arrangement and would keep a side-by-side pager
// from shrinking to the point where it stacks. The width asked for is that of the widest single
// part plus margins: parts of 150, 260 and 170 with 32 of margins give 292.
QSize UnifiedTablePagination::minimumSizeHint() const
{
    const QSize all = QWidget::minimumSizeHint();
    if (!_summary || !_controls || _card->isHidden())
        return all;
    const QMargins m = contentsMargins() + _row->contentsMargins();
    int parts = std::max(_summary->minimumSizeHint().width(), _pagesPart->minimumSizeHint().width());
    if (_sizePart)
        parts = std::max(parts, _sizePart->minimumSizeHint().width());
    return QSize(parts + m.left() + m.right(), all.height());
}

// Asks for the width at which everything fits on one line, even while the parts are stacked, so a
// parent with room to give can bring the single line back.
QSize UnifiedTablePagination::sizeHint() const
{
    const QSize all = QWidget::sizeHint();
    if (!_summary || !_controls || _card->isHidden())
        return all;
    return QSize(sideBySideWidth(), all.height());
}

int UnifiedTablePagination::controlsWidth() const
{
    // The 16 is the gap placeParts puts between the size part and the pages when they share a
    // line; the two must stay equal, or the split happens at the wrong width.
    return (_sizePart ? _sizePart->sizeHint().width() + 16 : 0) + _pagesPart->sizeHint().width();
}

int UnifiedTablePagination::sideBySideWidth() const
{
    const QMargins m = contentsMargins() + _row->contentsMargins();
    // Here the 16 is the least gap between summary and controls; the stretch between them takes
    // whatever room is left over.
    return _summary->sizeHint().width() + 16 + controlsWidth() + m.left() + m.right();
}

void UnifiedTablePagination::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeParts(false);
}

// Chooses one of three arrangements: all on one line, the summary above the controls, or the
// controls themselves split over two lines as well. Unless forced, it returns when the arrangement
// would not change, so an ordinary resize moves nothing.
void UnifiedTablePagination::placeParts(bool force)
{
    if (!_summary || !_controls)
        return;
    const QMargins m = contentsMargins() + _row->contentsMargins();
    const bool stacked = width() < sideBySideWidth();
    // Splitting is a second step after stacking. If one line needs 620, the controls 430 and the
    // margins 32, then a width of 600 only stacks, as 568 is left, while 450 leaves 418 and splits
    // too. Without a size part there is nothing to split.
    const bool split = stacked && _sizePart && width() - m.left() - m.right() < controlsWidth();
    if (stacked == _stacked && split == _split && !force)
        return;
    _stacked = stacked;
    _split = split;
    // The parts stay; only their places go.
    while (QLayoutItem* item = _controlRow->takeAt(0))
        delete item;
    _controlRow->setDirection(split ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (_sizePart) {
        _controlRow->addWidget(_sizePart, 0, Qt::AlignRight);
        _controlRow->addSpacing(split ? 8 : 16);
    }
    _controlRow->addWidget(_pagesPart, 0, Qt::AlignRight);
    while (QLayoutItem* item = _row->takeAt(0))
        delete item;
    _row->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (stacked) {
        _row->addWidget(_summary, 0, Qt::AlignLeft);
        _row->addSpacing(12);
        _row->addWidget(_controls, 0, Qt::AlignRight);
    } else {
        _row->addWidget(_summary);
        _row->addStretch(1);
        _row->addWidget(_controls);
    }
    // The height needed differs between the arrangements, so the parent layout has to ask for the
    // hints again.
    updateGeometry();
}
