/*
 * Shows the tenant's account statement with its running balance, a download and filters laid out
 * for wide and narrow widths. The wide header and filter row, the narrow bar and the filter sheet
 * all edit one shared record, _fields, and setSearch() and syncFields() copy it back to the
 * controls that show the same value. Edits reach the controller when applyAccountFilters() sends a
 * trimmed copy: from "Apply" on wide pages, on each search edit on narrow ones, and from the
 * sheet's "Apply Filters". In the other direction, signals from the list and the controller
 * refresh the entry types, the count and the balance badges.
 */
#include "tenant_portal/screens/tenant_account_statement_screen.h"

#include "foundation/async.h"
#include "tenant_portal/models/tenant_portal_text.h"
#include "tenant_portal/screens/tenant_billing_downloads.h"
#include "tenant_portal/tenant_portal_timings.h"
#include "ui/forms/date_text_field.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/filter_set.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/balance_badge.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/tinted_box.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace TenantBillingText;

const QString kStatementPageTag = QStringLiteral("TenantBillingPage");

} // namespace

TenantAccountStatementScreen::TenantAccountStatementScreen(QWidget* parent)
    : TenantBillingSectionScreen(TenantBillingSection::account, parent)
{
    TenantBillingController* c = controller();
    // A page made anew shows the filters its requests carry.
    if (c) {
        // Filled before any builder runs, because makeSearchField() and makeDateField() take their
        // first text from _fields.
        _fields.search = c->accountSearchText();
        _fields.entryType = c->accountEntryType();
        _fields.dateFrom = c->accountDateFromText();
        _fields.dateTo = c->accountDateToText();
    }
    // Must come before buildNarrowAccount(): each of them adds a search field to _searchFields,
    // and shownSearchField() tells the two apart by that order.
    _accountHeader = buildAccountHeader();
    titleRow()->addWidget(_accountHeader, 1);
    _page->setToolbar(buildFilterRow());
    _page->setNarrowToolbar(buildNarrowAccount());
    // The description keeps its width and wraps.
    _page->table()->setWordWrap(true);

    // The list and the controller may each be missing, in which case the page is built without
    // their signals. The entry types are derived from the rows, so they follow rowsChanged; the
    // number of entries follows the list's state.
    if (TenantBillingList* l = list()) {
        connect(l, &PagedListBase::rowsChanged, this, &TenantAccountStatementScreen::syncEntryTypes);
        connect(l->state(), &PagedListState::changed, this, &TenantAccountStatementScreen::syncBalance);
    }
    if (c)
        connect(c, &TenantBillingController::currentBalanceChanged, this, &TenantAccountStatementScreen::syncBalance);
    // Set ahead of the focus callbacks and updateWidthClass(), which all read _width without a
    // null check.
    _width = followWidth(this, [this] { updateWidthClass(); });
    // The field is looked up at the time of each call, since the one on show changes with the
    // width.
    PageFocus::setFirst(this, [this]() -> QWidget* { return shownSearchField(); });
    PageFocus::setSearchField(this, [this]() -> QWidget* { return shownSearchField(); });
    // First fill of widgets the builders left blank: the balance line, the entry type boxes and
    // the mark on the filter button. It needs every builder to have finished.
    syncBalance();
    syncFields();
    updateWidthClass();
}

TenantAccountStatementScreen::~TenantAccountStatementScreen() = default;

// Index 0 is the field from the wide header and 1 the one from the narrow bar, in the order they
// were made. QList::value() gives null rather than failing when the field does not exist.
QLineEdit* TenantAccountStatementScreen::shownSearchField() const
{
    return _width->isWide() ? _searchFields.value(0) : _searchFields.value(1);
}

// Without a list the count reads 0, as in "0 entries"; without a controller the badges keep what
// they last showed. The label is used unchecked, so buildAccountHeader() must have run.
void TenantAccountStatementScreen::syncBalance()
{
    const int total = list() ? list()->state()->total() : 0;
    _entriesLabel->setText(QString::number(total) + QStringLiteral(" entries  \u2022  Current Balance: "));
    if (TenantBillingController* c = controller())
        for (BalanceBadge* b : _badges)
            b->setBalance(c->currentBalance(), signedMoney(c->currentBalance()));
}

// Adds the field to _searchFields but connects nothing: the wide and narrow callers react
// differently to typing, so each makes its own connection.
QLineEdit* TenantAccountStatementScreen::makeSearchField(const QString& name, const QString& hint)
{
    auto* field = new DelayedSearchField({.placeholder = hint, .objectName = name});
    // Never squeezed below its padded text.
    field->setMinimumHeight(48);
    field->setTextQuietly(_fields.search);
    _searchFields << field;
    return field;
}

// Adds the badge to _badges, so syncBalance() gives the wide and the narrow one the same balance.
BalanceBadge* TenantAccountStatementScreen::makeBadge(const QString& name)
{
    auto* badge = new BalanceBadge(TenantPortalTimings::current().balanceBadge);
    badge->setObjectName(name);
    _badges << badge;
    return badge;
}

QPushButton* TenantAccountStatementScreen::makeDownloadButton(const QString& name, const QString& text)
{
    auto* download = new QPushButton(text);
    download->setObjectName(name);
    download->setIcon(UiKit::icon(QStringLiteral("download"), QStringLiteral("download"), ThemeController::current().primary, 16));
    download->setMinimumHeight(36);
    UiKit::styleLineButton(download, ThemeController::current().primary);
    connect(download, &QPushButton::clicked, this, [this] {
        // Asked for at the click rather than captured, so the button does nothing when there is no
        // controller by then.
        if (TenantBillingController* c = controller())
            fireAndForget(TenantBillingDownloads::downloadStatement(this, c), kStatementPageTag);
    });
    return download;
}

QWidget* TenantAccountStatementScreen::buildAccountHeader()
{
    const AppTheme theme = ThemeController::current();
    auto* header = new QWidget();
    header->setObjectName(QStringLiteral("accountHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    texts->addWidget(PlainLabel::make(QStringLiteral("Account Statement"), 20, 700, theme.textPrimary,
                                      QStringLiteral("accountHeaderTitle")));
    auto* line = new QHBoxLayout();
    line->setSpacing(6);
    _entriesLabel = PlainLabel::make(QString(), 13, 400, Material::grey600, QStringLiteral("accountEntriesText"));
    line->addWidget(_entriesLabel);
    line->addWidget(makeBadge(QStringLiteral("accountBalanceBadge")));
    line->addStretch();
    texts->addLayout(line);
    row->addLayout(texts, 1);

    QLineEdit* search = makeSearchField(QStringLiteral("accountSearch"), QStringLiteral("Search transaction details..."));
    search->setFixedWidth(280);
    // The wide search waits for "Apply": typing and clearing fetch nothing.
    connect(search, &QLineEdit::textEdited, this, [this, search](const QString& text) { setSearch(text, search); });
    row->addWidget(search);
    row->addWidget(makeDownloadButton(QStringLiteral("accountDownloadButton"), QStringLiteral("Download")));
    QToolButton* reload = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"),
                                            QStringLiteral("Refresh statement"), theme.primary);
    reload->setObjectName(QStringLiteral("refreshStatementButton"));
    connect(reload, &QToolButton::clicked, this, [this] { fireAndForget(refresh(), kStatementPageTag); });
    row->addWidget(reload);
    return header;
}

// The box starts empty and is filled by syncEntryTypes(). It listens to activated, which Qt emits
// for a user's choice and not for setCurrentIndex(), so refilling the box never writes back into
// _fields. A box destroyed before the page must be taken out of _entryTypeBoxes.
QComboBox* TenantAccountStatementScreen::makeEntryTypeBox(const QString& name)
{
    auto* box = new QComboBox();
    box->setObjectName(name);
    box->setAccessibleName(QStringLiteral("Entry Type"));
    box->setToolTip(QStringLiteral("Entry Type"));
    box->setMinimumHeight(48);
    connect(box, qOverload<int>(&QComboBox::activated), this, [this, box](int index) {
        // "All Entry Types" is added without data, so its null variant becomes nullopt, meaning no
        // filter. The other items carry the raw type, not the capitalized text on show.
        const QVariant v = box->itemData(index);
        _fields.entryType = v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
        // Repeats the choice in the other boxes and updates the filter button's mark; nothing is
        // fetched yet.
        syncFields();
    });
    _entryTypeBoxes << box;
    return box;
}

// The start flag picks both the text that is edited, dateFrom or dateTo, and the list the field
// joins, so that syncFields() can keep the fields for the same date alike.
DateTextField* TenantAccountStatementScreen::makeDateField(const QString& name, const QString& hint, bool start)
{
    DateTextField::Options opts;
    opts.firstDate = QDate(2000, 1, 1);
    opts.lastDate = QDate(2100, 1, 1);
    opts.placeholder = hint;
    opts.pickerTitle = hint;
    opts.opensOnItsDay = true;
    auto* field = new DateTextField(name, hint, opts);
    field->setObjectName(name);
    // With the label hidden, the placeholder is what names the field on the page.
    field->label()->hide();
    // Set before dateEdited is connected, so the first text cannot come back as an edit.
    field->setText(start ? _fields.dateFrom : _fields.dateTo);
    connect(field, &DateTextField::dateEdited, this, [this, start, field] {
        (start ? _fields.dateFrom : _fields.dateTo) = field->text();
        syncFields();
    });
    (start ? _startFields : _endFields) << field;
    return field;
}

QWidget* TenantAccountStatementScreen::buildFilterRow()
{
    auto* bar = new QWidget();
    bar->setObjectName(QStringLiteral("accountFilterRow"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    QComboBox* types = makeEntryTypeBox(QStringLiteral("accountEntryType"));
    types->setFixedWidth(180);
    row->addWidget(types);
    DateTextField* from = makeDateField(QStringLiteral("accountStartDate"), QStringLiteral("Start Date"), true);
    from->setFixedWidth(150);
    row->addWidget(from);
    DateTextField* to = makeDateField(QStringLiteral("accountEndDate"), QStringLiteral("End Date"), false);
    to->setFixedWidth(150);
    row->addWidget(to);
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    apply->setObjectName(QStringLiteral("accountApplyButton"));
    UiKit::styleFilledButton(apply, ThemeController::current().primary);
    // Sends the search text from the header too, since the whole of _fields goes out together.
    connect(apply, &QPushButton::clicked, this, [this] { fireAndForget(applyAccountFilters(), kStatementPageTag); });
    row->addWidget(apply);
    auto* clear = new QPushButton(QStringLiteral("Clear Filters"));
    clear->setObjectName(QStringLiteral("accountClearFiltersButton"));
    // Empties the search as well as the type and dates, unlike the sheet's "Clear All", and
    // fetches straight away.
    connect(clear, &QPushButton::clicked, this, [this] { fireAndForget(clearAccountFilters(), kStatementPageTag); });
    row->addWidget(clear);
    row->addStretch();
    return bar;
}

QWidget* TenantAccountStatementScreen::buildNarrowAccount()
{
    const AppTheme theme = ThemeController::current();
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("accountNarrowBar"));
    auto* col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    QFrame* box = TintedBox::make(QStringLiteral("accountBalanceBox"), theme.cardColor, theme.divider, 12);
    auto* boxCol = new QVBoxLayout(box);
    boxCol->setContentsMargins(16, 12, 16, 12);
    auto* boxRow = new QHBoxLayout();
    boxRow->addWidget(PlainLabel::make(QStringLiteral("Current Balance: "), 14, 600, theme.textPrimary), 1);
    boxRow->addWidget(makeBadge(QStringLiteral("accountNarrowBalanceBadge")));
    boxCol->addLayout(boxRow);
    boxCol->addWidget(makeDownloadButton(QStringLiteral("accountDownloadStatementButton"), QStringLiteral("Download Statement")));
    col->addWidget(box);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    QLineEdit* search = makeSearchField(QStringLiteral("accountNarrowSearch"), QStringLiteral("Search details..."));
    // The narrow search applies at once on every change (the clear button too).
    connect(search, &QLineEdit::textEdited, this, [this, search](const QString& text) {
        // Has to come first: applyAccountFilters() reads _fields and would otherwise send the text
        // from before this edit. A type or date chosen but not yet applied goes out with it.
        setSearch(text, search);
        fireAndForget(applyAccountFilters(), kStatementPageTag);
    });
    row->addWidget(search, 1);
    // Also hands back the dot through _filterDot; syncFields() later passes both to
    // setFiltersActive().
    _filterButton = FilterWidgets::filtersButton(QStringLiteral("accountFiltersButton"), &_filterDot,
                                                 {.size = 48, .icon = 22, .radius = 10, .dotName = QStringLiteral("accountFiltersDot")});
    connect(_filterButton, &QToolButton::clicked, this, [this] { fireAndForget(openFilterSheet(), kStatementPageTag); });
    row->addWidget(_filterButton);
    col->addLayout(row);
    return holder;
}

// Counts what is entered, applied or not. The search text is left out, so typing in the narrow bar
// does not mark the filter button.
bool TenantAccountStatementScreen::filtersMarked() const
{
    return _fields.entryType.has_value() || !_fields.dateFrom.isEmpty() || !_fields.dateTo.isEmpty();
}

// The wide header brings its own title and refresh button, so the scaffold's are hidden while it
// shows and return when it goes. The header button is looked up each time and may be absent.
void TenantAccountStatementScreen::updateWidthClass()
{
    const bool wide = _width->isWide();
    _accountHeader->setVisible(wide);
    titleLabel()->setVisible(!wide);
    if (QToolButton* refresh = _page->headerButton(QStringLiteral("refreshButton")))
        refresh->setVisible(!wide);
}

void TenantAccountStatementScreen::syncEntryTypes()
{
    QStringList options = list() ? entryTypeOptions(list()->rows()) : QStringList();
    // A chosen type no row shows now stays chosen (it may still be applied).
    if (_fields.entryType && !options.contains(*_fields.entryType)) {
        options << *_fields.entryType;
        // Sorted again after the append, so the kept type takes its place among the others instead
        // of always standing last.
        options.sort(Qt::CaseSensitive);
    }
    for (QComboBox* box : _entryTypeBoxes) {
        // Clearing and refilling a combo box changes its current index several times; blocking its
        // signals keeps those steps from reaching listeners.
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItem(QStringLiteral("All Entry Types"));
        for (const QString& t : options)
            box->addItem(capitalize(std::optional<QString>(t)), t);
        // The added 1 skips "All Entry Types" at index 0. With options "charge" and "payment" and
        // "payment" chosen, indexOf() gives 1 and the box shows item 2. The chosen type is certain
        // to be found, because it was added above if absent.
        box->setCurrentIndex(_fields.entryType ? int(options.indexOf(*_fields.entryType)) + 1 : 0);
    }
}

// Pushes _fields out to every control. Text is set just where it differs, because setText() on a
// line edit moves the cursor to the end, which would disturb someone typing.
void TenantAccountStatementScreen::syncFields()
{
    for (QLineEdit* f : _searchFields)
        if (f->text() != _fields.search)
            f->setText(_fields.search);
    for (DateTextField* f : _startFields)
        if (f->text() != _fields.dateFrom)
            f->setText(_fields.dateFrom);
    for (DateTextField* f : _endFields)
        if (f->text() != _fields.dateTo)
            f->setText(_fields.dateTo);
    syncEntryTypes();
    if (_filterButton)
        FilterWidgets::setFiltersActive(_filterButton, _filterDot, filtersMarked());
}

// The field being typed in is skipped and its twin is updated. setText() does not emit textEdited,
// so an edit in the wide field does not set off the narrow field's fetch, and the two cannot call
// each other in a loop.
void TenantAccountStatementScreen::setSearch(const QString& text, QLineEdit* from)
{
    _fields.search = text;
    for (QLineEdit* f : _searchFields)
        if (f != from && f->text() != text)
            f->setText(text);
}

QCoro::Task<void> TenantAccountStatementScreen::applyAccountFilters()
{
    TenantBillingController* c = controller();
    if (!c)
        co_return;
    TenantStatementFilters filters;
    // Trimming is done on the copy that is sent: " rent " goes out as "rent" while the field keeps
    // its spaces. An entry type of nullopt goes through as it is and asks for all types.
    filters.search = _fields.search.trimmed();
    filters.entryType = _fields.entryType;
    filters.dateFrom = _fields.dateFrom.trimmed();
    filters.dateTo = _fields.dateTo.trimmed();
    co_await c->applyAccountFilters(filters);
}

QCoro::Task<void> TenantAccountStatementScreen::clearAccountFilters()
{
    // Resets every filter, the search included, and redraws the controls before the request
    // starts, so they are empty even while it runs or when there is no controller.
    _fields = {};
    syncFields();
    co_await applyAccountFilters();
}

QCoro::Task<void> TenantAccountStatementScreen::openFilterSheet()
{
    // Set once a sheet has built its type box; a call that finds it set opens no second sheet.
    if (_sheetTypes)
        co_return;
    FilterSet sheet;
    // The sheet's fields go with the sheet.
    sheet.add(FilterSet::Field{.label = QStringLiteral("Entry Type"), .make = [this] {
        QComboBox* types = makeEntryTypeBox(QStringLiteral("accountSheetEntryType"));
        _sheetTypes = types;
        // The box goes before the page does. Left in _entryTypeBoxes, it would be a dangling
        // pointer for the next syncEntryTypes(); here the pointer is only compared, never
        // followed.
        connect(types, &QObject::destroyed, this, [this, types] { _entryTypeBoxes.removeAll(types); });
        return static_cast<QWidget*>(types);
    }});
    sheet.add(FilterSet::Field{.label = QStringLiteral("Date Range"), .make = [this] {
        auto* dates = new QWidget();
        auto* row = new QHBoxLayout(dates);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        DateTextField* from = makeDateField(QStringLiteral("accountSheetStartDate"), QStringLiteral("Start Date"), true);
        DateTextField* to = makeDateField(QStringLiteral("accountSheetEndDate"), QStringLiteral("End Date"), false);
        row->addWidget(from, 1);
        row->addWidget(to, 1);
        // Both fields are children of dates and go with it, so one connection removes the two from
        // the lists that syncFields() walks.
        connect(dates, &QObject::destroyed, this, [this, from, to] {
            _startFields.removeAll(from);
            _endFields.removeAll(to);
        });
        return dates;
    }});
    // The sheet has no draft of its own: its controls write to _fields at each edit, and nothing
    // here rolls that back if it closes without "Apply Filters". Such edits stay in the controls
    // and go out with the next apply.
    FilterSet::SheetOptions o;
    o.objectName = QStringLiteral("accountFilterSheetPanel");
    o.contentName = QStringLiteral("accountFilterSheet");
    o.title = QStringLiteral("Account Statement Filters");
    o.clearText = QStringLiteral("Clear All");
    o.clearName = QStringLiteral("accountSheetClearAll");
    o.clearColor = ThemeController::current().textPrimary;
    o.clearKeepsOpen = true;
    o.closeName = QStringLiteral("accountSheetClose");
    o.applyInPlace = true;
    o.doneText = QStringLiteral("Apply Filters");
    o.doneName = QStringLiteral("accountSheetApply");
    // The sheet's callbacks hold this guarded pointer instead of the page itself and do nothing if
    // the page has been destroyed.
    QPointer<TenantAccountStatementScreen> self(this);
    // Applies as it closes, without waiting for the statement.
    o.done = [self] {
        if (self)
            fireAndForget(self->applyAccountFilters(), kStatementPageTag);
    };
    // Clear All empties the sheet's fields; only Apply Filters fetches.
    const std::function<void()> clearAll = [self] {
        if (!self)
            return;
        // The search is kept, because it has its own field outside the sheet.
        self->_fields.entryType.reset();
        self->_fields.dateFrom.clear();
        self->_fields.dateTo.clear();
        self->syncFields();
    };
    // Started here but awaited below. A QCoro task begins running at the call, so the sheet's
    // controls can be filled by syncFields() while it is open; awaiting at once would leave the
    // new type box empty until the sheet had closed.
    auto shown = sheet.openSheet(this, o, filtersMarked(), clearAll);
    syncFields();
    co_await std::move(shown);
}
