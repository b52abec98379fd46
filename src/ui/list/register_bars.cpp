/*
 * Builds a wide and a narrow toolbar from one filter set and keeps their search texts and the
 * page's empty state in step. The constructor hands both bars to the page and then wires the two
 * search fields, passing searches and resets on as signals. follow() adds a second path: a changed
 * query or search text refreshes the controls and rewrites the empty state. Controls are found
 * again by object name, a choice's key plus "Box" or "Chip", so those names tie the builders to
 * the lookups.
 */
#include "ui/list/register_bars.h"

#include "foundation/list/paged_list.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/filter_widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

RegisterBars::RegisterBars(ListPageScaffold* page, FilterSet filters, Options options)
    : QObject(page), _page(page), _filters(std::move(filters)), _options(std::move(options))
{
    // Both bars are built before the loop below, because the builders create the two fields it
    // connects.
    page->setToolbar(buildWide());
    page->setNarrowToolbar(buildNarrow());
    for (DelayedSearchField* field : {_wide, _narrow}) {
        DelayedSearchField* other = field == _wide ? _narrow : _wide;
        // QLineEdit emits textEdited for the user's edits but not for text set from code, so
        // mirroring into the other field cannot bounce back here.
        connect(field, &QLineEdit::textEdited, this, [other](const QString& text) { other->setTextQuietly(text); });
        connect(field, &DelayedSearchField::searchRequested, this, &RegisterBars::searchRequested);
        // An emptied field empties the other one too.
        connect(field, &DelayedSearchField::cleared, this, [this, other] {
            other->setTextQuietly(QString());
            Q_EMIT searchCleared();
        });
    }
}

QWidget* RegisterBars::buildWide()
{
    const bool dark = ThemeController::current().dark;
    auto* bar = new QWidget();
    bar->setObjectName(QStringLiteral("registerBar"));
    auto* row = _bar = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    _wide = new DelayedSearchField(_options.wideSearch);
    _wide->setStyleSheet(FilterWidgets::desktopInputStyle(dark));
    FilterWidgets::fitBarField(_wide, _options.searchWidth);
    row->addWidget(FilterWidgets::labelledField(_options.searchCaption, _wide), 0, Qt::AlignBottom);
    for (QWidget* control : _filters.barControls(bar)) {
        auto* box = qobject_cast<QComboBox*>(control);
        // Chopping three characters takes "Box" off the object name and leaves the key:
        // "statusBox" gives "status".
        if (box && _options.chipsOnly.contains(box->objectName().chopped(3))) {
            // The filter set has already created this control, so leaving it out of the row means
            // deleting it too.
            delete box;
            continue;
        }
        if (!box) {
            row->addWidget(control, 0, Qt::AlignBottom);
            continue;
        }
        // Stays -1 when the choice has no entry in boxWidths; if a key is listed twice, the last
        // width wins.
        int width = -1;
        for (const auto& [key, w] : _options.boxWidths)
            if (box->objectName() == key + QStringLiteral("Box"))
                width = w;
        box->setPlaceholderText(_options.boxHint.isEmpty() ? box->itemText(0) : _options.boxHint);
        box->setStyleSheet(FilterWidgets::desktopInputStyle(dark));
        FilterWidgets::fitBarField(box, width);
        row->addWidget(FilterWidgets::labelledField(box->accessibleName(), box), 0, Qt::AlignBottom);
    }
    auto* reset = new QPushButton(_options.resetText);
    reset->setObjectName(_options.resetName);
    reset->setFlat(true);
    reset->setFixedHeight(ThemeController::current().fieldHeight);
    connect(reset, &QPushButton::clicked, this, &RegisterBars::resetRequested);
    row->addWidget(reset, 0, Qt::AlignBottom);
    // The stretch packs everything before it to the left, and what addTrailing() appends later
    // lands at the right end.
    row->addStretch(1);
    return bar;
}

QWidget* RegisterBars::buildNarrow()
{
    const bool dark = ThemeController::current().dark;
    auto* bar = new QWidget();
    bar->setObjectName(QStringLiteral("registerNarrowBar"));
    auto* col = new QVBoxLayout(bar);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    _narrow = new DelayedSearchField(_options.narrowSearch);
    col->addWidget(_narrow);
    auto* chips = _chips = new QHBoxLayout();
    chips->setSpacing(8);
    QPushButton* reset = FilterWidgets::filterChip(dark, _options.resetChipText, false, QStringLiteral("refresh"));
    reset->setObjectName(_options.resetChipName);
    connect(reset, &QPushButton::clicked, this, &RegisterBars::resetChipRequested);
    chips->addWidget(reset);
    QList<QPushButton*> made = _filters.chips(bar, _options.openChoice);
    // Chips named in chipOrder come first, then the rest in the order they were made: a, b, c with
    // the order {c, a} gives c, a, b. A key without a chip is passed over.
    QList<QPushButton*> ordered;
    for (const QString& key : _options.chipOrder)
        for (QPushButton* chip : made)
            if (chip->objectName() == key + QStringLiteral("Chip"))
                ordered << chip;
    for (QPushButton* chip : made)
        if (!ordered.contains(chip))
            ordered << chip;
    for (QPushButton* chip : ordered)
        chips->addWidget(chip);
    // addChip() counts on this stretch being the last item: with Reset, three chips and the
    // stretch the count is 5, and a new chip goes in at 4.
    chips->addStretch(1);
    col->addLayout(chips);
    return bar;
}

void RegisterBars::follow(PagedListBase* list, Follow follow)
{
    // The search fields can still trigger the lambda after the list is gone; the guarded pointer
    // is null then, and only the search text decides whether Reset shows.
    QPointer<PagedListBase> held(list);
    auto sync = [this, held, follow] {
        refresh();
        const bool searching = this->searching();
        if (follow.resetWhileSet)
            if (auto* reset = _page->findChild<QPushButton*>(_options.resetName))
                reset->setVisible(searching || (held && held->hasFilters()));
        if (const QString icon = searching ? follow.searchIcon : follow.emptyIcon; !icon.isEmpty())
            _page->setEmptyIcon(icon);
        const QString title = searching && !follow.searchTitle.isEmpty() ? follow.searchTitle : follow.emptyTitle;
        _page->setEmptyTexts(FilterSet::shownNow(title), searching ? QString() : FilterSet::shownNow(follow.emptyMessage));
        _page->setEmptyActionVisible(!searching);
    };
    connect(list, &PagedListBase::queryChanged, this, sync);
    // Unlike textEdited, textChanged is also emitted for text set from code.
    for (DelayedSearchField* field : {_wide, _narrow})
        connect(field, &QLineEdit::textChanged, this, sync);
    // Sets up the empty state now, without waiting for a first signal.
    sync();
}

bool RegisterBars::searching() const { return !searchField()->text().isEmpty(); }

DelayedSearchField* RegisterBars::searchField() const { return _page->isWide() ? _wide : _narrow; }

QComboBox* RegisterBars::box(const QString& key) const
{
    // Searches the page's whole widget tree and gives null when no drop-down has that name, so
    // callers need to check.
    return _page->findChild<QComboBox*>(key + QStringLiteral("Box"));
}

QPushButton* RegisterBars::chip(const QString& key) const
{
    return _page->findChild<QPushButton*>(key + QStringLiteral("Chip"));
}

void RegisterBars::setSearchText(const QString& text)
{
    _wide->setTextQuietly(text);
    _narrow->setTextQuietly(text);
}

void RegisterBars::refresh() { _filters.refresh(_page); }

void RegisterBars::addToBar(QWidget* control, int index, const QString& caption)
{
    // The stretch and each captioned field count as one item each. Index 1 lands right after the
    // search field, while an index past the end is cut to the count and lands behind the stretch.
    const int at = std::min(index, _bar->count());
    _bar->insertWidget(at, caption.isEmpty() ? control : FilterWidgets::labelledField(caption, control), 0, Qt::AlignBottom);
}

void RegisterBars::addTrailing(QWidget* control) { _bar->addWidget(control, 0, Qt::AlignBottom); }

void RegisterBars::addChip(QWidget* chip) { _chips->insertWidget(_chips->count() - 1, chip); }
