/*
 * Implements a searchable list filled by a coroutine, and a button-like field that opens it.
 * Typing restarts a debounce timer, whose timeout goes through requestLoad and runLoads to
 * loadOnce; that calls the loader and hands the rows to setItems, and rebuild redraws the list
 * from _items, _options and _loading. Choosing a row emits chosen, which pick() turns into the
 * result of a modal dialog. PickField awaits pick() and keeps the value and label. Widgets can be
 * deleted while a coroutine waits, so a QPointer is checked after an await before members are
 * touched.
 */
#include "ui/forms/searchable_pick_list.h"
#include "foundation/signal_wait.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/log.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStyledItemDelegate>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The row's value sits in Qt::UserRole itself. Together these roles hold what the delegate and the
// choose handler need, so neither has to look a row up in _items.
constexpr int isAllRole = Qt::UserRole + 1;
constexpr int labelRole = Qt::UserRole + 2;
constexpr int detailRole = Qt::UserRole + 3;
constexpr int pickableRole = Qt::UserRole + 4;
constexpr int checkedRole = Qt::UserRole + 5;

// A row of two lines: the label, and under it the detail in smaller grey
// type (italic on a row that cannot be chosen); the icon in front, a blue
// check at the end of a checked row.
class PickRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString detail = index.data(detailRole).toString();
        const bool checked = index.data(checkedRole).toBool();
        // A plain row is left to the base delegate; the drawing below is needed only for a second
        // line or a check mark.
        if (detail.isEmpty() && !checked) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString label = index.data(labelRole).toString();
        const bool pickable = index.data(pickableRole).toBool();
        // The style should paint only the row's background and selection. The item's text holds
        // both lines and would otherwise show beneath the ones drawn by hand.
        o.text.clear();
        const QIcon icon = o.icon;
        o.icon = QIcon();
        QStyle* style = o.widget ? o.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        painter->save();
        // The space still free for text: the icon takes its width plus 10 from the left, the check
        // 28 from the right, and the texts are elided to what remains.
        QRect r = o.rect.adjusted(8, 4, -8, -4);
        if (!icon.isNull()) {
            const QSize size = o.decorationSize;
            icon.paint(painter, QRect(r.left(), r.center().y() - size.height() / 2, size.width(), size.height()));
            r.setLeft(r.left() + size.width() + 10);
        }
        if (checked) {
            const QIcon check = UiKit::icon(QStringLiteral("circle-check"), QStringLiteral("check"), Material::blue, 20);
            check.paint(painter, QRect(r.right() - 20, r.center().y() - 10, 20, 20));
            r.setRight(r.right() - 28);
        }
        const AppTheme theme = ThemeController::current();
        QFont titleFont = o.font;
        painter->setFont(titleFont);
        painter->setPen(pickable ? theme.textPrimary : Material::grey500);
        const QFontMetrics fm(titleFont);
        const int titleHeight = fm.height();
        // Both lines are centred as one block, with the title font's height used for each. With a
        // height of 16 the block is 16 + 2 + 16 = 34, so the label starts 17 above the centre and
        // the detail 18 below the label's top.
        const int total = detail.isEmpty() ? titleHeight : titleHeight + 2 + QFontMetrics(titleFont).height();
        int y = r.center().y() - total / 2;
        painter->drawText(QRect(r.left(), y, r.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(label, Qt::ElideRight, r.width()));
        if (!detail.isEmpty()) {
            QFont small = titleFont;
            // Two pixels smaller than the label but at least 10: 14 gives 12, 11 gives 10. A font
            // sized in points reports a pixel size of -1 and gets 12.
            small.setPixelSize(std::max(10, titleFont.pixelSize() > 0 ? titleFont.pixelSize() - 2 : 12));
            small.setItalic(!pickable);
            painter->setFont(small);
            painter->setPen(Material::grey600);
            y += titleHeight + 2;
            const QFontMetrics sm(small);
            painter->drawText(QRect(r.left(), y, r.width(), sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              sm.elidedText(detail, Qt::ElideRight, r.width()));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Keeps a row with a detail at least 48 high, so that paint() has room for both lines.
        if (!index.data(detailRole).toString().isEmpty())
            s.setHeight(std::max(s.height(), 48));
        return s;
    }
};

// Paints a 32 by 32 badge, the icon size the constructor sets for the list, with the first letter
// in upper case or "?" for an empty name. The colours are fixed when it is painted, so a theme
// change shows only once the rows are rebuilt.
QIcon pickInitialsIcon(const QString& name)
{
    const int size = 32;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Material::withOpacity(ThemeController::current().primary, 0.15));
    painter.drawEllipse(0, 0, size, size);
    painter.setPen(ThemeController::current().primary);
    QFont f = painter.font();
    f.setBold(true);
    f.setPixelSize(14);
    painter.setFont(f);
    const QString letter = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}
}

SearchablePickList::SearchablePickList(Loader loader, const Options& options, QWidget* parent)
    : QWidget(parent), _loader(std::move(loader)), _options(options)
{
    const AppTheme theme = ThemeController::current();
    UiKit::dialogSurface(this, options.objectName, options.title);
    setFixedWidth(options.width);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 20, 20, 16);
    col->setSpacing(12);
    if (!options.title.isEmpty())
        col->addWidget(PlainLabel::make(options.title, 18, 700, theme.textPrimary, QStringLiteral("pickTitle"))->wrapped());
    _search = new QLineEdit();
    _search->setObjectName(QStringLiteral("searchField"));
    _search->setPlaceholderText(options.searchHint);
    _search->setAccessibleName(options.searchHint.isEmpty() ? QStringLiteral("Search") : options.searchHint);
    _search->setStyleSheet(UiKit::fieldStyle());
    _search->addAction(UiKit::icon(QStringLiteral("search"), QStringLiteral("search"), Material::grey600, 18),
                       QLineEdit::LeadingPosition);
    if (options.loadingMarks) {
        auto* fieldRow = new QHBoxLayout();
        fieldRow->setSpacing(8);
        fieldRow->addWidget(_search, 1);
        auto* ring = new DotSpinner(theme.primary, 18);
        ring->setObjectName(QStringLiteral("pickFieldSpinner"));
        ring->hide();
        _fieldSpinner = ring;
        fieldRow->addWidget(ring);
        col->addLayout(fieldRow);
    } else {
        col->addWidget(_search);
    }
    _list = new QListWidget();
    _list->setObjectName(QStringLiteral("pickList"));
    _list->setAccessibleName(options.title);
    _list->setFixedHeight(options.listHeight);
    _list->setFrameShape(QFrame::NoFrame);
    if (options.initialsAvatars)
        _list->setIconSize(QSize(32, 32));
    _list->setItemDelegate(new PickRowDelegate(_list));
    col->addWidget(_list);
    if (options.loadingMarks) {
        // A child of the viewport and in no layout, so it floats over the rows; rebuild() places
        // it by hand.
        auto* ring = new DotSpinner(theme.primary, 28, _list->viewport());
        ring->setObjectName(QStringLiteral("pickListSpinner"));
        ring->hide();
        _listSpinner = ring;
        connect(this, &SearchablePickList::loadingChanged, this, &SearchablePickList::rebuild);
    }
    if (!options.noResultsText.isEmpty()) {
        auto* none = PlainLabel::make(options.noResultsText, 14, 400, Material::grey600, QStringLiteral("pickNoResults"));
        none->setAlignment(Qt::AlignCenter);
        _noResults = none;
        col->addWidget(none);
        connect(this, &SearchablePickList::loadingChanged, this, &SearchablePickList::rebuild);
    }
    _search->setClearButtonEnabled(options.clearButton);
    if (options.cancelButton) {
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        cancel->setObjectName(QStringLiteral("pickCancelButton"));
        cancel->setFlat(true);
        connect(cancel, &QPushButton::clicked, this, [this] {
            // Finishing without a chosen signal leaves pick() with no choice, so it returns none.
            // Outside a modal layer there is no host and the button does nothing.
            if (ModalHost* host = ModalHost::hostOf(this))
                host->finish(ModalHost::Rejected);
        });
        col->addWidget(cancel, 0, Qt::AlignRight);
    }
    // Focus given to the whole widget lands in the search field, so the user can type at once.
    setFocusProxy(_search);

    _debounce.setSingleShot(true);
    _debounce.setInterval(options.debounce);
    // textEdited comes from the user's edits and not from setText(), so text set by code starts no
    // load. Each edit restarts the timer: with a delay of 300 ms, keys 100 ms apart cause one
    // load, 300 ms after the last.
    connect(_search, &QLineEdit::textEdited, this, [this] { _debounce.start(); });
    connect(&_debounce, &QTimer::timeout, this, &SearchablePickList::requestLoad);
    // Serves both clicks and activation, and one double click can deliver both. A receiver must
    // therefore expect the same row more than once; pick() keeps the first.
    auto choose = [this](QListWidgetItem* item) {
        if (item && item->data(pickableRole).toBool())
            Q_EMIT chosen(Item{item->data(labelRole).toString(),
                               item->data(isAllRole).toBool() ? QVariant() : item->data(Qt::UserRole),
                               item->data(detailRole).toString()});
    };
    connect(_list, &QListWidget::itemClicked, this, choose);
    connect(_list, &QListWidget::itemActivated, this, choose);
    // Down from the search field goes into the list.
    connect(_search, &QLineEdit::returnPressed, this, [this] {
        // Enter in the field only moves the focus to the first row and chooses nothing; with an
        // empty list the focus stays where it is.
        if (_list->count() > 0) {
            _list->setFocus();
            _list->setCurrentRow(0);
        }
    });
    // Shows the "All" row and sets the marks before anything has loaded.
    rebuild();
}

void SearchablePickList::setItems(const QList<Item>& items)
{
    // Stored and drawn before the signal, so a slot on itemsChanged finds the new rows in both
    // items() and list().
    _items = items;
    rebuild();
    Q_EMIT itemsChanged();
}

// Recreates the rows from scratch and updates the marks. Clearing deletes the old
// QListWidgetItems, so pointers to them, the current row and the selection do not survive a call.
void SearchablePickList::rebuild()
{
    _list->clear();
    const QColor tint = Material::withOpacity(ThemeController::current().primary, 0.08);
    auto add = [&](const QString& label, const QVariant& value, bool all, const QString& detail = {},
                   bool pickable = true, bool checked = false) {
        // Constructed with the list, the item appends itself and belongs to it, so the order of
        // the add() calls is the order of the rows. The text carries both lines for the size hint,
        // while the delegate draws from the roles.
        auto* item = new QListWidgetItem(detail.isEmpty() ? label : label + QLatin1Char('\n') + detail, _list);
        item->setData(labelRole, label);
        item->setData(detailRole, detail);
        item->setData(pickableRole, pickable);
        item->setData(checkedRole, checked);
        if (!pickable)
            item->setIcon(UiKit::icon(QStringLiteral("lock"), QStringLiteral("lock"), Material::grey500, 24));
        else if (_options.initialsAvatars && !all)
            item->setIcon(pickInitialsIcon(label));
        // The row stays enabled and can still be clicked; what keeps it from being chosen is the
        // pickableRole test in the choose handler.
        if (!pickable)
            item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        item->setData(Qt::UserRole, value);
        item->setData(isAllRole, all);
        // An invalid selected value means "All". The validity test matters for the other rows: two
        // invalid QVariants compare equal, so a row without a value would otherwise be tinted
        // while nothing is selected.
        const bool selected = all ? !_options.selected.isValid()
                                  : (_options.selected.isValid() && value == _options.selected);
        if (selected && (!all || !_options.allLabel.isEmpty()))
            item->setBackground(tint);
    };
    if (!_options.allLabel.isEmpty())
        add(_options.allLabel, QVariant(), true);
    for (const Item& i : _items)
        add(i.label, i.value, false, i.detail, i.pickable, i.checked);
    // Looks at _items and not at the list's row count, because the "All" row is there even when a
    // search finds nothing.
    if (_noResults)
        _noResults->setVisible(_items.isEmpty() && !_loading);
    if (_fieldSpinner)
        _fieldSpinner->setVisible(_loading);
    if (_listSpinner) {
        // Only over an empty list, since rows from the previous search stay visible and usable
        // during the next load.
        _listSpinner->setVisible(_loading && _items.isEmpty());
        // Centred by hand: a viewport 400 wide and a mark 28 wide give x = (400 - 28) / 2 = 186.
        _listSpinner->move((_list->viewport()->width() - _listSpinner->width()) / 2,
                           (_list->viewport()->height() - _listSpinner->height()) / 2);
    }
}

void SearchablePickList::setLoading(bool loading)
{
    // Repeating the current state emits nothing. reload() relies on this: while _loading is true,
    // the next loadingChanged can only be the end of the load.
    if (_loading == loading)
        return;
    _loading = loading;
    Q_EMIT loadingChanged(loading);
}

void SearchablePickList::requestLoad()
{
    fireAndForget(runLoads(), QStringLiteral("SearchablePickList"));
}

QCoro::Task<void> SearchablePickList::reload()
{
    QPointer<SearchablePickList> self(this);
    // Must be read before runLoads(), which starts a run itself when none is under way; afterwards
    // the two cases could not be told apart.
    const bool folded = _latest.isRunning();
    co_await runLoads();
    // Folded into the load under way: done when that one ends.
    if (folded && self && _loading) {
        auto wait = nextSignal(this, &SearchablePickList::loadingChanged);
        co_await wait;
    }
}

QCoro::Task<void> SearchablePickList::runLoads()
{
    // The same callable serves a first request and one made during a run; it takes no search text,
    // as loadOnce() reads that from the field.
    LatestRequest::Load load = [this](LatestRequest::Ticket ticket) { return loadOnce(std::move(ticket)); };
    // The call that finds _latest idle owns the loading flag, setting it before the run and
    // clearing it after. A call made during a run only passes its request on; if it cleared the
    // flag too, the marks would vanish while rows are still loading.
    if (_latest.isRunning()) {
        co_await _latest.run(load);
        co_return;
    }
    QPointer<SearchablePickList> self(this);
    setLoading(true);
    // The run stops re-running once this list has gone (its LatestRequest with it).
    co_await _latest.run(load);
    if (self)
        setLoading(false);
}

QCoro::Task<void> SearchablePickList::loadOnce(LatestRequest::Ticket ticket)
{
    QPointer<SearchablePickList> self(this);
    // The loader's captures must outlive this list if it goes during the load.
    const Loader loader = _loader;
    // Read when this load starts, not when it was requested, so a re-run uses the newest text. If
    // "abc" is typed while "ab" loads, the rows for "ab" are dropped below and the next run asks
    // for "abc".
    const QString search = _search->text().trimmed();
    QList<Item> rows;
    std::exception_ptr failure;
    try {
        rows = co_await loader(search);
    } catch (...) {
        // Kept until the check below, so the failure of an outdated load is dropped without a log
        // line.
        failure = std::current_exception();
    }
    if (!self || !ticket.isCurrent())
        co_return; // gone, or a newer search runs next
    // A failed search keeps the rows shown; the loader reports it.
    if (failure)
        logLine(QStringLiteral("Pick-list load failed: ") + describeFailure(failure));
    else
        setItems(rows);
}

namespace {
// Arguments by value: the loader's copy may go while the search runs.
QCoro::Task<QList<SearchablePickList::Item>> loadRows(QPointer<QObject> source, SearchablePickList::RowsSearch search,
                                                      std::function<QList<SearchablePickList::Item>(const QList<QJsonObject>&)> items,
                                                      QString text)
{
    // Tested before search is called, so a source that has gone is not asked; the answer is then
    // an empty list, not a failure.
    if (!source)
        co_return QList<SearchablePickList::Item>{};
    // A named value, not a conditional's temporary: GCC 12 destroys such a
    // temporary twice when it is passed to a coroutine.
    std::optional<QString> wanted;
    // An empty text becomes nullopt, so the source is asked for its unfiltered rows and not for
    // matches of an empty string.
    if (!text.isEmpty())
        wanted = text;
    const QList<QJsonObject> rows = co_await search(wanted);
    co_return items(rows);
}
} // namespace

SearchablePickList::Loader SearchablePickList::rowsLoader(QObject* source, RowsSearch search,
                                                          std::function<QList<Item>(const QList<QJsonObject>&)> items)
{
    // The loader only watches the source and does not keep it alive, so it may be stored longer
    // than the source exists.
    QPointer<QObject> alive(source);
    return [alive, search, items](QString text) { return loadRows(alive, search, items, std::move(text)); };
}

QCoro::Task<std::optional<SearchablePickList::Item>> SearchablePickList::pick(QWidget* context, Loader loader,
                                                                              Options options)
{
    // Created without a parent, because it may load before there is a dialog to hold it. Until
    // showDialog() takes it, this coroutine must delete it on an early exit.
    auto* list = new SearchablePickList(std::move(loader), options);
    QPointer<SearchablePickList> alive(list);
    QPointer<QWidget> where(context);
    // Initial rows win over openBeforeLoad, and a set but empty list counts as well: the dialog
    // then opens empty and loads nothing until the user types.
    if (options.initialItems)
        list->setItems(*options.initialItems);
    else if (options.openBeforeLoad)
        list->requestLoad();
    else
        co_await list->reload();
    if (!alive)
        co_return std::nullopt;
    // The window to show it over went during the load, so the list is deleted here; nothing else
    // owns it yet.
    if (!where) {
        delete list;
        co_return std::nullopt;
    }
    // Shared by the handler and this coroutine, which reads it after the dialog has closed and the
    // list may be gone. It stays empty when the dialog is dismissed.
    auto choice = std::make_shared<std::optional<Item>>();
    const std::function<QCoro::Task<void>(Item)> whileChosen = options.whileChosen;
    connect(list, &SearchablePickList::chosen, list, [list, choice, whileChosen](const Item& item) {
        // The choice is recorded before whileChosen runs, so if the layer closes in another way
        // meanwhile, pick() still returns this row.
        if (*choice)
            return; // a choice is already being carried out
        *choice = item;
        if (!whileChosen) {
            if (ModalHost* host = ModalHost::hostOf(list))
                host->finish(ModalHost::Accepted);
            return;
        }
        // Captures nothing and takes its data by value: parameters are copied into the coroutine's
        // frame, while captures would live in the lambda object, which is gone once this handler
        // returns.
        auto carryOut = [](QPointer<SearchablePickList> alive, std::function<QCoro::Task<void>(Item)> step,
                           Item chosenItem) -> QCoro::Task<void> {
            co_await step(chosenItem);
            if (!alive)
                co_return;
            if (ModalHost* host = ModalHost::hostOf(alive))
                host->finish(ModalHost::Accepted);
        };
        fireAndForget(carryOut(QPointer<SearchablePickList>(list), whileChosen, item), QStringLiteral("SearchablePickList"));
    });
    co_await DialogUtils::showDialog(list, {}, where);
    co_return *choice;
}

// ---- PickField -------------------------------------------------------------------

PickField::PickField(const QString& name, const QString& label, SearchablePickList::Loader loader,
                     SearchablePickList::Options options, QWidget* parent)
    : QWidget(parent), _loader(std::move(loader)), _options(std::move(options))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _button = new QPushButton();
    _button->setObjectName(name);
    _button->setAccessibleName(label);
    _button->setCursor(Qt::PointingHandCursor);
    // Points the shared field style at the button by replacing its selector. The text must match
    // the selector in UiKit::fieldStyle() exactly, or nothing is replaced and the button loses the
    // field look.
    _button->setStyleSheet(UiKit::fieldStyle().replace(QStringLiteral("QLineEdit, QComboBox, QPlainTextEdit"), QStringLiteral("QPushButton"))
                           + QStringLiteral(" QPushButton { text-align: left; }"));
    _button->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(_button);
    auto* spinner = new DotSpinner(Material::grey600, 16);
    spinner->setAccessibleName(QStringLiteral("Loading"));
    spinner->hide();
    _spinner = spinner;
    row->addWidget(spinner);
    connect(_button, &QPushButton::clicked, this, [this] {
        if (_picking || _loading)
            return;
        // With an opener set, the field's own pick is skipped: _picking stays false and picked is
        // not emitted from here.
        if (_opener) {
            _opener();
            return;
        }
        // Without captures for the same reason as in pick(): the coroutine outlives this handler,
        // so it carries its own QPointer to the field.
        auto run = [](QPointer<PickField> self) -> QCoro::Task<void> {
            // Set before the list loads, so the button is disabled from the click until pick()
            // ends and a second click cannot open another list.
            self->_picking = true;
            self->sync();
            // A copy, so marking the current value as selected for this opening leaves the field's
            // own options unchanged.
            SearchablePickList::Options options = self->_options;
            options.selected = self->_value;
            const std::optional<SearchablePickList::Item> item =
                co_await SearchablePickList::pick(self, self->_loader, options);
            if (!self)
                co_return;
            self->_picking = false;
            self->sync();
            // A dismissed list keeps the old value and emits nothing. Choosing "All" is different:
            // it returns an item whose value is invalid.
            if (!item)
                co_return;
            // Stored before the signal, so a slot on picked reads the new value from the field.
            self->setValue(item->value, item->label);
            Q_EMIT self->picked(item->value, item->label);
        };
        fireAndForget(run(QPointer<PickField>(this)), QStringLiteral("PickField"));
    });
    sync();
}

// Returns what the button shows, which is the grey placeholder text while no value is set; use
// value() to tell whether something is chosen.
QString PickField::text() const { return _button->text(); }

void PickField::setLoading(bool loading)
{
    if (_loading == loading)
        return;
    _loading = loading;
    sync();
}

void PickField::setValue(const QVariant& value, const QString& label)
{
    // Emits no picked signal, so code can set the field without triggering the reaction to a
    // user's choice. The label given with an invalid value is dropped.
    _value = value;
    _label = value.isValid() ? label : QString();
    sync();
}

// Derives the button's whole look from _value, _label, _picking and _loading, so it has to run
// after a change to one of them.
void PickField::sync()
{
    const bool none = !_value.isValid();
    // With no value, an emptyText of "Select tenant" wins over an allLabel of "All Tenants"; if
    // emptyText is empty, "All Tenants" is shown.
    _button->setText(none ? (_options.emptyText.isEmpty() ? _options.allLabel : _options.emptyText) : _label);
    // The list loads before it opens: the field waits meanwhile.
    _button->setEnabled(!_picking && !_loading);
    _button->setIcon(_loading ? QIcon()
                              : UiKit::icon(QStringLiteral("chevron-down"), QStringLiteral("chevron-down"), Material::grey600, 16));
    _spinner->setVisible(_loading);
    QPalette p = _button->palette();
    p.setColor(QPalette::ButtonText, none ? Material::grey600 : ThemeController::current().textPrimary);
    _button->setPalette(p);
}
