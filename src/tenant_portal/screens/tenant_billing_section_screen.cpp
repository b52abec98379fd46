#include "tenant_portal/screens/tenant_billing_section_screen.h"

#include "foundation/async.h"
#include "tenant_portal/models/tenant_portal_text.h"
#include "tenant_portal/screens/tenant_billing_dialogs.h"
#include "tenant_portal/screens/tenant_billing_downloads.h"
#include "tenant_portal/screens/tenant_billing_look.h"
#include "tenant_portal/screens/vacate_refund_dialog.h"
#include "tenant_portal/tenant_portal_timings.h"
#include "ui/forms/date_text_field.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/filter_set.h"
#include "ui/list/list_views.h"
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
using Column = TenantBillingModel::Column;

const QString kBillingPageTag = QStringLiteral("TenantBillingPage");

Column billingText(const QString& header, std::function<QString(const QJsonObject&)> text)
{
    return TenantBillingModel::withText({.headerUpper = false, .headerText = header}, std::move(text));
}

std::function<QString(const QJsonObject&)> billingField(const char* key)
{
    return [key](const QJsonObject& r) { return textOr(r, QLatin1String(key), QStringLiteral("-")); };
}

std::function<QString(const QJsonObject&)> billingMoney(const char* key)
{
    return [key](const QJsonObject& r) { return money(toDouble(r.value(QLatin1String(key)))); };
}

std::function<QString(const QJsonObject&)> billingSigned(const char* key)
{
    return [key](const QJsonObject& r) { return signedMoney(toDouble(r.value(QLatin1String(key)))); };
}

std::function<QString(const QJsonObject&)> billingDate(const char* key)
{
    return [key](const QJsonObject& r) { return formatDate(r.value(QLatin1String(key))); };
}

std::function<QString(const QJsonObject&)> billingWord(const char* key)
{
    return [key](const QJsonObject& r) { return capitalize(r.value(QLatin1String(key))); };
}

Column billingChip(const QString& header, const char* key)
{
    Column c = billingText(header, [key](const QJsonObject& r) {
        return capitalize(std::optional<QString>(textOf(r.value(QLatin1String(key))).value_or(QStringLiteral("-"))));
    });
    c.badge = true;
    c.color = [key](const QJsonObject& r) {
        return TenantBillingLook::statusColour(textOf(r.value(QLatin1String(key))).value_or(QStringLiteral("-")));
    };
    return c;
}

Column billingActions(const QString& header)
{
    Column c = TenantBillingModel::actionsCell(header);
    c.headerUpper = false;
    return c;
}

QList<RowAction> billingActionsOf(TenantBillingSection section)
{
    switch (section) {
    case TenantBillingSection::leases:
        // Every lease may be ended, whatever its status.
        return {{.key = QStringLiteral("view"), .text = QStringLiteral("View details"), .icon = QStringLiteral("eye")},
                {.key = QStringLiteral("terminate"), .text = QStringLiteral("Terminate lease"), .color = Material::red600,
                 .icon = QStringLiteral("door-exit")}};
    case TenantBillingSection::bills: return {};
    case TenantBillingSection::payments:
        return {{.key = QStringLiteral("view"), .text = QStringLiteral("View details"), .icon = QStringLiteral("eye")},
                {.key = QStringLiteral("receipt"), .text = QStringLiteral("Download receipt"),
                 .icon = QStringLiteral("download")}};
    case TenantBillingSection::account:
        return {{.key = QStringLiteral("view"), .text = QStringLiteral("View transaction details"),
                 .icon = QStringLiteral("eye")}};
    }
    return {};
}

} // namespace

QString TenantBillingSectionScreen::title(TenantBillingSection section)
{
    switch (section) {
    case TenantBillingSection::leases: return QStringLiteral("Leases");
    case TenantBillingSection::bills: return QStringLiteral("Bills");
    case TenantBillingSection::payments: return QStringLiteral("Payments");
    case TenantBillingSection::account: break;
    }
    return QStringLiteral("Account Statement");
}

QList<TenantBillingModel::Column> TenantBillingSectionScreen::columns(TenantBillingSection section)
{
    switch (section) {
    case TenantBillingSection::leases:
        return {billingText(QStringLiteral("Lease Code"), billingField("lease_code")),
                billingText(QStringLiteral("Property / Unit"),
                            [](const QJsonObject& r) {
                                return textOr(r, QStringLiteral("property_name"), QStringLiteral("-")) + QStringLiteral(" / ") +
                                       textOr(r, QStringLiteral("unit_label"), QStringLiteral("-"));
                            }),
                billingChip(QStringLiteral("Status"), "lease_status"),
                billingText(QStringLiteral("Rent"), billingMoney("rent_amount")),
                billingText(QStringLiteral("Deposit"), billingMoney("deposit_amount")),
                billingText(QStringLiteral("Start Date"), billingDate("lease_start_date")),
                billingText(QStringLiteral("End Date"), billingDate("lease_end_date")),
                billingActions(QStringLiteral("Actions"))};
    case TenantBillingSection::bills:
        return {billingText(QStringLiteral("Bill Code"), billingField("bill_code")),
                billingText(QStringLiteral("Type"), billingWord("bill_type")),
                billingText(QStringLiteral("Amount"), billingMoney("amount")),
                billingText(QStringLiteral("Due Date"), billingDate("due_date")),
                billingChip(QStringLiteral("Status"), "status")};
    case TenantBillingSection::payments:
        return {billingText(QStringLiteral("Reference"), &paymentReference),
                billingText(QStringLiteral("Method"), billingWord("payment_method")),
                billingText(QStringLiteral("Amount"), billingMoney("amount")),
                billingText(QStringLiteral("Paid On"), billingDate("paid_on")),
                billingText(QStringLiteral("Bill"), billingField("bill_code")),
                billingActions(QStringLiteral("Actions"))};
    case TenantBillingSection::account: break;
    }
    Column description = billingText(QStringLiteral("Description"), billingField("description"));
    description.width = 320;
    return {billingText(QStringLiteral("Date"),
                        [](const QJsonObject& r) { return formatDateTime(r.value(QStringLiteral("created_at"))); }),
            billingText(QStringLiteral("Entry Type"), billingWord("entry_type")),
            description,
            billingText(QStringLiteral("Amount"), billingSigned("amount")),
            billingText(QStringLiteral("Balance After"), billingSigned("balance_after")),
            billingActions(QStringLiteral("View"))};
}

TenantBillingSectionScreen::TenantBillingSectionScreen(TenantBillingSection section, QWidget* parent)
    : ColumnListPage(QStringLiteral("TenantBillingSectionScreen"), columns(section),
                     [section](const QJsonObject&) { return billingActionsOf(section); }, parent),
      _section(section)
{
    // The registered controller, never a second one.
    TenantBillingController::registered();
    _controller = Registry::instance().hold<TenantBillingController>();
    TenantBillingController* c = _controller.get();
    _list = c ? c->list(section) : nullptr;
    // A page made anew shows the filters its requests carry.
    if (c && section == TenantBillingSection::account) {
        _fields.search = c->accountSearchText();
        _fields.entryType = c->accountEntryType();
        _fields.dateFrom = c->accountDateFromText();
        _fields.dateTo = c->accountDateToText();
    }

    ListPageScaffold::Options o;
    o.title = title(section);
    o.loadingRow = true;
    o.tableKeepsHeader = true;
    o.errorsReportedElsewhere = true;
    // Appended pages under a pager naming the last one: the page it names, alone.
    o.reloadPageOnWiden = true;
    o.emptyTitle = QStringLiteral("No records found");
    o.emptyIcon = TenantBillingLook::icon(section);
    place(new ListPageScaffold(o, _model, static_cast<PagedListBase*>(_list.data()), this));
    _page->setTitleWidget(buildTitleWidget());
    if (section == TenantBillingSection::account) {
        _page->setToolbar(buildFilterRow());
        _page->setNarrowToolbar(buildNarrowAccount());
    }

    ListTableView* table = _page->table();
    QList<QPair<int, int>> fixed;
    if (section == TenantBillingSection::account) {
        fixed.append({2, 320});
        table->setWordWrap(true);
    }
    QStringList keys;
    for (const RowAction& a : billingActionsOf(section))
        keys << a.key;
    if (const int actions = _model->actionsColumn(); actions >= 0)
        fixed.append({actions, 48 * int(keys.size()) + 24});
    stretchColumns(table, fixed);
    if (!keys.isEmpty())
        showRowButtons(table, keys, QStringLiteral("tenant-%1-row").arg(sectionName(section)));
    _page->cards()->setItemDelegate(new AccentCardDelegate(
        [this](int row) { return TenantBillingLook::card(_section, _model->row(row)); }, _page->cards()));
    _page->loadMoreRow()->setObjectName(QStringLiteral("tenant-%1-load-more").arg(sectionName(section)));

    if (_list) {
        connect(_list, &PagedListBase::rowsChanged, this, &TenantBillingSectionScreen::syncRows);
        connect(_list->state(), &PagedListState::changed, this, &TenantBillingSectionScreen::syncTitle);
        if (section == TenantBillingSection::account)
            connect(c, &TenantBillingController::currentBalanceChanged, this, &TenantBillingSectionScreen::syncTitle);
    }
    _width = followWidth(this, [this] { updateWidthClass(); });
    PageFocus::setFirst(this, [this]() -> QWidget* {
        if (_section == TenantBillingSection::account && !_searchFields.isEmpty())
            return _width->isWide() ? _searchFields.value(0) : _searchFields.value(1);
        return _page->headerButton(QStringLiteral("refreshButton"));
    });
    if (section == TenantBillingSection::account)
        PageFocus::setSearchField(this, [this]() -> QWidget* {
            return _width->isWide() ? _searchFields.value(0) : _searchFields.value(1);
        });
    syncRows();
    syncFields();
    updateWidthClass();
    fireAndForget(refresh(), kBillingPageTag);
}

TenantBillingSectionScreen::~TenantBillingSectionScreen() = default;

QWidget* TenantBillingSectionScreen::buildTitleWidget()
{
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("tenantBillingTitle"));
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    _titleLabel = PlainLabel::make(QString(), 20, 700, ThemeController::current().textPrimary,
                                   QStringLiteral("tenantBillingTitleText"));
    row->addWidget(_titleLabel, 1);
    if (_section == TenantBillingSection::account) {
        _accountHeader = buildAccountHeader();
        row->addWidget(_accountHeader, 1);
    }
    return holder;
}

QLineEdit* TenantBillingSectionScreen::makeSearchField(const QString& name, const QString& hint)
{
    auto* field = new DelayedSearchField({.placeholder = hint, .objectName = name});
    // Never squeezed below its padded text.
    field->setMinimumHeight(48);
    field->setTextQuietly(_fields.search);
    _searchFields << field;
    return field;
}

BalanceBadge* TenantBillingSectionScreen::makeBadge(const QString& name)
{
    auto* badge = new BalanceBadge(TenantPortalTimings::current().balanceBadge);
    badge->setObjectName(name);
    _badges << badge;
    return badge;
}

QPushButton* TenantBillingSectionScreen::makeDownloadButton(const QString& name, const QString& text)
{
    auto* download = new QPushButton(text);
    download->setObjectName(name);
    download->setIcon(UiKit::icon(QStringLiteral("download"), QStringLiteral("download"), ThemeController::current().primary, 16));
    connect(download, &QPushButton::clicked, this, [this] {
        if (TenantBillingController* c = _controller.get())
            fireAndForget(TenantBillingDownloads::downloadStatement(this, c), kBillingPageTag);
    });
    return download;
}

QWidget* TenantBillingSectionScreen::buildAccountHeader()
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
    connect(reload, &QToolButton::clicked, this, [this] { fireAndForget(refresh(), kBillingPageTag); });
    row->addWidget(reload);
    return header;
}

QComboBox* TenantBillingSectionScreen::makeEntryTypeBox(const QString& name)
{
    auto* box = new QComboBox();
    box->setObjectName(name);
    box->setAccessibleName(QStringLiteral("Entry Type"));
    box->setToolTip(QStringLiteral("Entry Type"));
    box->setMinimumHeight(48);
    connect(box, qOverload<int>(&QComboBox::activated), this, [this, box](int index) {
        const QVariant v = box->itemData(index);
        _fields.entryType = v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
        syncFields();
    });
    _entryTypeBoxes << box;
    return box;
}

DateTextField* TenantBillingSectionScreen::makeDateField(const QString& name, const QString& hint, bool start)
{
    DateTextField::Options opts;
    opts.firstDate = QDate(2000, 1, 1);
    opts.lastDate = QDate(2100, 1, 1);
    opts.placeholder = hint;
    opts.pickerTitle = hint;
    opts.opensOnItsDay = true;
    auto* field = new DateTextField(name, hint, opts);
    field->setObjectName(name);
    field->label()->hide();
    field->setText(start ? _fields.dateFrom : _fields.dateTo);
    connect(field, &DateTextField::dateEdited, this, [this, start, field] {
        (start ? _fields.dateFrom : _fields.dateTo) = field->text();
        syncFields();
    });
    (start ? _startFields : _endFields) << field;
    return field;
}

QWidget* TenantBillingSectionScreen::buildFilterRow()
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
    connect(apply, &QPushButton::clicked, this, [this] { fireAndForget(applyAccountFilters(), kBillingPageTag); });
    row->addWidget(apply);
    auto* clear = new QPushButton(QStringLiteral("Clear Filters"));
    clear->setObjectName(QStringLiteral("accountClearFiltersButton"));
    connect(clear, &QPushButton::clicked, this, [this] { fireAndForget(clearAccountFilters(), kBillingPageTag); });
    row->addWidget(clear);
    row->addStretch();
    return bar;
}

QWidget* TenantBillingSectionScreen::buildNarrowAccount()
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
        setSearch(text, search);
        fireAndForget(applyAccountFilters(), kBillingPageTag);
    });
    row->addWidget(search, 1);
    _filterButton = FilterWidgets::filtersButton(QStringLiteral("accountFiltersButton"), &_filterDot,
                                                 {.size = 48, .icon = 22, .radius = 10, .dotName = QStringLiteral("accountFiltersDot")});
    connect(_filterButton, &QToolButton::clicked, this, [this] { fireAndForget(openFilterSheet(), kBillingPageTag); });
    row->addWidget(_filterButton);
    col->addLayout(row);
    return holder;
}

bool TenantBillingSectionScreen::filtersMarked() const
{
    return _fields.entryType.has_value() || !_fields.dateFrom.isEmpty() || !_fields.dateTo.isEmpty();
}

void TenantBillingSectionScreen::updateWidthClass()
{
    const bool wide = _width->isWide();
    if (_section == TenantBillingSection::account) {
        if (_accountHeader)
            _accountHeader->setVisible(wide);
        _titleLabel->setVisible(!wide);
        if (QToolButton* refresh = _page->headerButton(QStringLiteral("refreshButton")))
            refresh->setVisible(!wide);
    }
}

void TenantBillingSectionScreen::syncRows()
{
    if (!_list)
        return;
    _model->showRows(_list->rows());
    syncTitle();
    if (_section == TenantBillingSection::account)
        syncEntryTypes();
}

void TenantBillingSectionScreen::syncTitle()
{
    const int total = _list ? _list->state()->total() : 0;
    _titleLabel->setText(title(_section) + QStringLiteral(" (") + QString::number(total) + QStringLiteral(")"));
    if (_entriesLabel)
        _entriesLabel->setText(QString::number(total) + QStringLiteral(" entries  \u2022  Current Balance: "));
    if (TenantBillingController* c = _controller.get())
        for (BalanceBadge* b : _badges)
            b->setBalance(c->currentBalance(), signedMoney(c->currentBalance()));
}

void TenantBillingSectionScreen::syncEntryTypes()
{
    QStringList options = _list ? entryTypeOptions(_list->rows()) : QStringList();
    // A chosen type no row shows now stays chosen (it may still be applied).
    if (_fields.entryType && !options.contains(*_fields.entryType)) {
        options << *_fields.entryType;
        options.sort(Qt::CaseSensitive);
    }
    for (QComboBox* box : _entryTypeBoxes) {
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItem(QStringLiteral("All Entry Types"));
        for (const QString& t : options)
            box->addItem(capitalize(std::optional<QString>(t)), t);
        box->setCurrentIndex(_fields.entryType ? int(options.indexOf(*_fields.entryType)) + 1 : 0);
    }
}

void TenantBillingSectionScreen::syncFields()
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
    if (_section == TenantBillingSection::account)
        syncEntryTypes();
    if (_filterButton)
        FilterWidgets::setFiltersActive(_filterButton, _filterDot, filtersMarked());
}

void TenantBillingSectionScreen::setSearch(const QString& text, QLineEdit* from)
{
    _fields.search = text;
    for (QLineEdit* f : _searchFields)
        if (f != from && f->text() != text)
            f->setText(text);
}

QCoro::Task<void> TenantBillingSectionScreen::refresh()
{
    TenantBillingController* c = _controller.get();
    if (!c)
        co_return;
    TenantBillingFetch how;
    how.reset = true;
    co_await c->fetch(_section, 1, how);
}

QCoro::Task<void> TenantBillingSectionScreen::applyAccountFilters()
{
    TenantBillingController* c = _controller.get();
    if (!c)
        co_return;
    TenantStatementFilters filters;
    filters.search = _fields.search.trimmed();
    filters.entryType = _fields.entryType;
    filters.dateFrom = _fields.dateFrom.trimmed();
    filters.dateTo = _fields.dateTo.trimmed();
    co_await c->applyAccountFilters(filters);
}

QCoro::Task<void> TenantBillingSectionScreen::clearAccountFilters()
{
    _fields = {};
    syncFields();
    co_await applyAccountFilters();
}

void TenantBillingSectionScreen::rowAction(const QJsonObject& r, const QString& action)
{
    if (action == QLatin1String("receipt")) {
        if (TenantBillingController* c = _controller.get())
            fireAndForget(TenantBillingDownloads::downloadReceipt(this, c, r), kBillingPageTag);
        return;
    }
    if (action == QLatin1String("terminate")) {
        if (_section == TenantBillingSection::leases)
            fireAndForget(TerminateLeaseConfirmationDialog::open(this, r), kBillingPageTag);
        return;
    }
    if (action != QLatin1String("view"))
        return;
    using Kind = TenantBillingDetailsDialog::Kind;
    switch (_section) {
    case TenantBillingSection::leases: fireAndForget(TenantBillingDetailsDialog::show(Kind::Lease, r, this), kBillingPageTag); break;
    case TenantBillingSection::payments:
        fireAndForget(TenantBillingDetailsDialog::show(Kind::Payment, r, this), kBillingPageTag);
        break;
    case TenantBillingSection::account: fireAndForget(TenantBillingDetailsDialog::show(Kind::Entry, r, this), kBillingPageTag); break;
    case TenantBillingSection::bills: break;
    }
}

QCoro::Task<void> TenantBillingSectionScreen::openFilterSheet()
{
    if (_sheetTypes)
        co_return;
    FilterSet sheet;
    // The sheet's fields go with the sheet.
    sheet.add(FilterSet::Field{.label = QStringLiteral("Entry Type"), .make = [this] {
        QComboBox* types = makeEntryTypeBox(QStringLiteral("accountSheetEntryType"));
        _sheetTypes = types;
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
        connect(dates, &QObject::destroyed, this, [this, from, to] {
            _startFields.removeAll(from);
            _endFields.removeAll(to);
        });
        return dates;
    }});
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
    QPointer<TenantBillingSectionScreen> self(this);
    // Applies as it closes, without waiting for the statement.
    o.done = [self] {
        if (self)
            fireAndForget(self->applyAccountFilters(), kBillingPageTag);
    };
    // Clear All empties the sheet's fields; only Apply Filters fetches.
    const std::function<void()> clearAll = [self] {
        if (!self)
            return;
        self->_fields.entryType.reset();
        self->_fields.dateFrom.clear();
        self->_fields.dateTo.clear();
        self->syncFields();
    };
    auto shown = sheet.openSheet(this, o, filtersMarked(), clearAll);
    syncFields();
    co_await std::move(shown);
}
