/*
 * Lays one FilterSet out as a wide form and, unless the bar is always wide, a narrow row, and
 * shows the one that fits the window's width. The constructor leaves the wide page empty for its
 * owner to fill through addControls and addTitle. Filter values stay outside the bar: when the
 * list reports a changed query, refresh reads them again and updates the filters button, its dot,
 * the clear buttons and the set's controls. The sheet works on a copy of the set and clears
 * through the function that clearAll hands out.
 */
#include "ui/list/filter_bar.h"

#include "foundation/async.h"
#include "foundation/list/paged_list.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/current_page_stack.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// `_list` is read from `_options` because the parameter has been moved from by then; this relies
// on the header declaring `_options` before `_list`.
FilterBar::FilterBar(FilterSet filters, Options options, QWidget* parent)
    : QWidget(parent), _set(std::move(filters)), _options(std::move(options)), _list(_options.list)
{
    setObjectName(_options.prefix + QStringLiteral("FilterBar"));
    auto* wide = new QWidget();
    wide->setObjectName(_options.prefix + QStringLiteral("WideBar"));
    _wide = new QVBoxLayout(wide);
    _wide->setContentsMargins(0, 0, 0, 0);
    _wide->setSpacing(12);
    _stack = new CurrentPageStack(this);
    _stack->addWidget(wide);
    if (_options.wideFrom != WideFrom::Always) {
        auto* narrow = new QWidget();
        narrow->setObjectName(_options.prefix + QStringLiteral("NarrowBar"));
        _narrow = new QHBoxLayout(narrow);
        _narrow->setContentsMargins(0, 0, 0, 0);
        _narrow->setSpacing(8);
        _filters = FilterWidgets::filtersButton(_options.prefix + QStringLiteral("FiltersButton"), &_dot);
        if (!_options.dotName.isEmpty())
            _dot->setObjectName(_options.dotName);
        connect(_filters, &QToolButton::clicked, this, [this] { fireAndForget(openSheet(), objectName()); });
        _narrow->addWidget(_filters);
        _stack->addWidget(narrow);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_stack);
    _width = followWidth(this, [this] {
        _stack->setCurrentIndex(isWide() ? 0 : 1);
        Q_EMIT formChanged();
    });
    // Picks the starting page without emitting formChanged, which the handler above does. With
    // Always no second page exists, and isWide keeps the index at 0.
    _stack->setCurrentIndex(isWide() ? 0 : 1);
    if (_list)
        connect(_list, &PagedListBase::queryChanged, this, &FilterBar::refresh);
    refresh();
}

// While no width follower is set the bar counts as wide, so a call made before followWidth has
// returned still gets an answer.
bool FilterBar::isWide() const
{
    switch (_options.wideFrom) {
    case WideFrom::Always:
        return true;
    case WideFrom::Tablet:
        return !_width || !_width->isMobile();
    case WideFrom::Desktop:
        break;
    }
    return !_width || _width->isWide();
}

bool FilterBar::active() const
{
    if (_options.active)
        return _options.active();
    return _list && _list->hasFilters();
}

// The returned function may run much later, as an open sheet holds it, so it keeps the list
// through a QPointer and does nothing once the list is gone.
std::function<void()> FilterBar::clearAll() const
{
    if (_options.clearAll)
        return _options.clearAll;
    QPointer<PagedListBase> list = _list;
    return [list] {
        if (list)
            fireAndForget(list->clearFilters(), list->tag());
    };
}

QList<QWidget*> FilterBar::addControls(QBoxLayout* row, const QList<int>& widths, bool labelled)
{
    QList<QWidget*> made;
    for (const auto& [label, control] : _set.labelledControls(this)) {
        // The width goes by position, and value() gives 0 past the end of the list: with widths
        // {120} the first control gets 120, the second gets 0 and so a stretch of 1.
        int width = widths.value(int(made.size()));
        // A pick-list (alone or under its label) is never narrower than what
        // reads its longest choice.
        auto* box = qobject_cast<QComboBox*>(control);
        // A composite control is measured by its drop-down when it has exactly one as a direct
        // child; with several, the given width stands.
        if (const auto inside = control->findChildren<QComboBox*>(Qt::FindDirectChildrenOnly); !box && inside.size() == 1)
            box = inside.first();
        if (width > 0 && box) {
            // Polishing first lets the size hint take in the style sheet. A width of 120 with a
            // hint of 150 becomes 150; a hint of 100 leaves 120.
            box->ensurePolished();
            width = std::max(width, box->sizeHint().width());
        }
        if (width > 0)
            control->setFixedWidth(width);
        if (labelled) {
            control->setMinimumHeight(40);
            row->addWidget(FilterWidgets::labelledField(label, control), width > 0 ? 0 : 1, Qt::AlignBottom);
        } else {
            row->addWidget(control, width > 0 ? 0 : 1);
        }
        made.append(control);
    }
    return made;
}

PlainLabel* FilterBar::addTitle(QBoxLayout* row, const QString& title, const QString& titleName, const QString& countName,
                                int stretch)
{
    const AppTheme theme = ThemeController::current();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(PlainLabel::make(title, 18, 700, theme.textPrimary, titleName));
    PlainLabel* count = PlainLabel::make(QString(), 13, 400, Material::grey600, countName);
    titles->addWidget(count);
    row->addLayout(titles, stretch);
    return count;
}

void FilterBar::clearsFilters(QAbstractButton* button, bool whileActive)
{
    connect(button, &QAbstractButton::clicked, this, [this] { clearAll()(); });
    if (whileActive) {
        // Kept so that refresh can show or hide the button later; the list holds QPointers, so a
        // button deleted by its page is skipped there.
        _shownWhileActive.append(button);
        button->setVisible(active());
    }
}

QCoro::Task<void> FilterBar::openSheet(QWidget* context)
{
    // The sheet may outlive the bar: it holds its own copy of the set.
    const FilterSet set = _set;
    const FilterSet::SheetOptions sheet = _options.sheet;
    co_await set.openSheet(context ? context : this, sheet, active(), clearAll());
}

void FilterBar::refresh()
{
    const bool on = active();
    if (_filters)
        FilterWidgets::setFiltersActive(_filters, _dot, on);
    for (QAbstractButton* button : _shownWhileActive)
        if (button)
            button->setVisible(on);
    // The set finds its controls by object name below this bar, so controls moved out of the bar
    // would no longer follow the filters.
    _set.refresh(this);
}
