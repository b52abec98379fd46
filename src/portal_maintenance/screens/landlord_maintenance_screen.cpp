/*
 * Shows the landlord's maintenance requests as a table on wide windows and as cards on narrow
 * ones, with search, two filters and actions on each row. The controller owns the query and the
 * rows; the screen passes user input to it and redraws when its list signals a change, so the
 * filter boxes mirror the controller and hold no state of their own. Search exists twice, once per
 * toolbar, and the two fields are kept at the same text. Work that waits is started as a
 * coroutine, and those that need the screen or controller after a wait hold it by QPointer.
 */
#include "portal_maintenance/screens/landlord_maintenance_screen.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "portal_maintenance/controllers/landlord_maintenance_controller.h"
#include "portal_maintenance/screens/landlord_maintenance_delete_dialog.h"
#include "portal_maintenance/screens/landlord_maintenance_dialogs.h"
#include "portal_maintenance/screens/portal_chips.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/filter_sheet.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/status_chip_delegate.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kListTag = QStringLiteral("LandlordMaintenanceScreen");

// A function and not a constant, so the text is looked up at each use and follows a language
// switch.
QString naText() { return trKey(QStringLiteral("not_available")); }
// Only a missing value is replaced; a value that is present but empty stays empty.
QString orNA(const std::optional<QString>& v) { return v ? *v : naText(); }

QString dateText(const std::optional<QDateTime>& at) { return at ? DateUtils::shownDay(at) : naText(); }

// The cards' accent: urgent red, high orange, low green, anything else blue.
QColor accentOf(const std::optional<QString>& priority)
{
    // Lowercased first, so "High" and "high" both give orange. A missing priority becomes empty
    // text and falls through to blue.
    const QString p = priority.value_or(QString()).toLower();
    if (p == QLatin1String("urgent"))
        return QColor(0xE53935);
    if (p == QLatin1String("high"))
        return QColor(0xFB8C00);
    if (p == QLatin1String("low"))
        return QColor(0x43A047);
    return QColor(0x1E88E5);
}

// Builds a filter box whose first item stands for no filter. Its data is an invalid QVariant,
// which choiceOf reads as nullopt, and showChoice relies on that item being at index 0.
QComboBox* choiceBox(const QString& name, const QString& allKey, const QList<LandlordMaintenanceController::Option>& options)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->addItem(trKey(allKey), QVariant());
    for (const auto& o : options)
        box->addItem(o.label, o.value);
    box->setStyleSheet(FilterWidgets::desktopInputStyle(ThemeController::currentIsDark()));
    return box;
}

// Shows a value without emitting the box's signals. No value selects index 0, and so does a value
// the box lacks, because findData then returns -1.
void showChoice(QComboBox* box, const std::optional<QString>& value)
{
    const QSignalBlocker quiet(box);
    const int at = value ? box->findData(*value) : 0;
    box->setCurrentIndex(at < 0 ? 0 : at);
}

// The reverse of showChoice: the first item carries no data and becomes nullopt, any other gives
// its stored value and not its label.
std::optional<QString> choiceOf(const QComboBox* box)
{
    const QVariant v = box->currentData();
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

} // namespace

QString LandlordMaintenanceScreen::money(const Money& amount)
{
    return amount.shown();
}

// The actual cost wins over the estimate. With an actual cost of 1200 and an estimate of 1500 only
// the 1200 is shown, without the "estimated" prefix, which marks an amount that is not final.
QString LandlordMaintenanceScreen::costText(const MaintenanceListItem& r)
{
    if (r.actualCost)
        return money(*r.actualCost);
    if (r.costEstimate)
        return trKey(QStringLiteral("estimated")) + QStringLiteral(": ") + money(*r.costEstimate);
    return naText();
}

// Decides the actions row by row. A missing id leaves the buttons in place but disabled, whereas a
// request that may not be deleted has no delete action at all.
QList<RowAction> LandlordMaintenanceScreen::actionsOf(const MaintenanceListItem& r)
{
    // A row without an id offers nothing that would send a request.
    const bool usable = r.id.has_value();
    RowAction view{.key = QStringLiteral("view"), .text = trKey(QStringLiteral("view_details")), .color = QColor(0x1E88E5)};
    view.icon = QStringLiteral("eye");
    RowAction edit{.key = QStringLiteral("edit"), .text = trKey(QStringLiteral("edit")), .color = QColor(0xFB8C00)};
    edit.icon = QStringLiteral("edit");
    RowAction remove{.key = QStringLiteral("delete"), .text = trKey(QStringLiteral("delete")), .color = QColor(0xE53935)};
    remove.icon = QStringLiteral("trash");
    remove.colorText = true;
    // Goes through pointers so that the three objects themselves change. The lists returned below
    // hold copies, so this has to happen before them.
    for (RowAction* a : {&view, &edit, &remove})
        a->enabled = usable;
    // Delete is offered only where the back end would take it.
    if (!LandlordMaintenanceController::mayDelete(r.requestedBy, r.status))
        return {view, edit};
    return {view, edit, remove};
}

// The order matters beyond the layout: counted from 0, priority is column 3 and status column 4,
// and the constructor sets the chip delegates by those numbers. The texts are functions that
// translate when called, so cells pick up a new language once they are read again.
QList<LandlordMaintenanceTableModel::Column> LandlordMaintenanceScreen::columns()
{
    using Col = LandlordMaintenanceTableModel::Column;
    Col id{.headerKey = QStringLiteral("request_id")};
    id.text = [](const MaintenanceListItem& r) { return QStringLiteral("#") + (r.id ? QString::number(*r.id) : naText()); };
    Col title{.headerKey = QStringLiteral("title")};
    title.text = [](const MaintenanceListItem& r) { return orNA(r.title); };
    // A missing title gives an empty tooltip, so none appears, while the cell itself shows the
    // "not available" text.
    title.tooltip = [](const MaintenanceListItem& r) { return r.title.value_or(QString()); };
    Col property{.headerKey = QStringLiteral("property")};
    property.text = [](const MaintenanceListItem& r) { return orNA(r.propertyName); };
    Col priority{.headerKey = QStringLiteral("priority")};
    priority.text = [](const MaintenanceListItem& r) { return PortalChips::priorityText(r.priority, naText().toUpper()); };
    priority.color = [](const MaintenanceListItem& r) { return PortalChips::priorityShades(r.priority).text; };
    // The chip delegate needs a set of colours and not just the text colour given above, so they
    // travel as the cell's value. Both come from the same shades and therefore match.
    priority.value = [](const MaintenanceListItem& r) { return PortalChips::delegateColours(PortalChips::priorityShades(r.priority)); };
    Col status{.headerKey = QStringLiteral("status")};
    status.text = [](const MaintenanceListItem& r) { return PortalChips::statusText(r.status, naText().toUpper()); };
    status.color = [](const MaintenanceListItem& r) { return PortalChips::statusShades(r.status).text; };
    status.value = [](const MaintenanceListItem& r) { return PortalChips::delegateColours(PortalChips::statusShades(r.status)); };
    Col vendor{.headerKey = QStringLiteral("vendor")};
    vendor.text = [](const MaintenanceListItem& r) { return orNA(r.vendorName); };
    Col cost{.headerKey = QStringLiteral("cost")};
    cost.text = [](const MaintenanceListItem& r) { return costText(r); };
    Col requested{.headerKey = QStringLiteral("requested")};
    requested.text = [](const MaintenanceListItem& r) { return dateText(r.requestedAt); };
    return {id, title, property, priority, status, vendor, cost, requested,
            LandlordMaintenanceTableModel::keyedActionsCell(QStringLiteral("actions"))};
}

LandlordMaintenanceScreen::LandlordMaintenanceScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LandlordMaintenanceScreen"));
    // Registration has to come before find. The controller belongs to the registry and not to this
    // screen, so it may already hold rows, filters and a search text when the screen is built.
    Registry::instance().lazyPut<LandlordMaintenanceController>();
    _c = &Registry::instance().find<LandlordMaintenanceController>();
    LandlordMaintenanceList* list = _c->list();
    _model = new LandlordMaintenanceTableModel(columns(), &LandlordMaintenanceScreen::actionsOf, this);
    // Names a row after its request and not its position, so the name stays with the request when
    // rows move: id 42 gives "maintenance-row-42". Rows without an id share the name ending in
    // "none".
    _model->setRowName([this](int row) {
        const MaintenanceListItem& r = _model->row(row);
        return QStringLiteral("maintenance-row-") + (r.id ? QString::number(*r.id) : QStringLiteral("none"));
    });

    ListPageScaffold::Options o;
    o.primaryText = trKey(QStringLiteral("add_request"));
    o.floatingPrimary = true;
    o.emptyIcon = QStringLiteral("tool");
    o.emptyTitle = trKey(QStringLiteral("no_maintenance_requests_found"));
    o.loadingRow = true;
    // The wide table keeps its header, the empty message under it.
    o.tableKeepsHeader = true;
    o.errorsReportedElsewhere = true;
    o.pagerOnlyWhenPaged = true;
    o.narrowFiltersSheet = true;
    // Widened while holding appended pages: the table shows the page the pager names.
    o.reloadPageOnWiden = true;
    _scaffold = new ListPageScaffold(o, _model, list);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_scaffold);
    _scaffold->table()->setObjectName(QStringLiteral("landlordMaintenanceTable"));
    // Columns 3 and 4 are priority and status in columns(), so moving a column there means
    // changing these numbers. The view does not take ownership of a delegate, which is why the
    // table is passed as its parent.
    _scaffold->table()->setItemDelegateForColumn(3, new StatusChipDelegate(_scaffold->table()));
    _scaffold->table()->setItemDelegateForColumn(4, new StatusChipDelegate(_scaffold->table()));
    showRowButtons(_scaffold->table(), {QStringLiteral("view"), QStringLiteral("edit"), QStringLiteral("delete")},
                   QStringLiteral("maintenanceAction_"));
    _scaffold->cards()->setObjectName(QStringLiteral("landlordMaintenanceCards"));
    // The callback reads the model when a card is asked for, so it shows the rows held at that
    // moment. Optional facts such as property, cost and vendor get a line only when the request
    // has them.
    _scaffold->cards()->setItemDelegate(new AccentCardDelegate(
        [this](int row) {
            const MaintenanceListItem& r = _model->row(row);
            AccentCard card;
            card.accent = accentOf(r.priority);
            card.icon = QStringLiteral("tool");
            card.tile = accentOf(r.priority);
            card.title = orNA(r.title);
            card.subtitle = r.id ? QStringLiteral("#") + QString::number(*r.id) : naText();
            card.badge = PortalChips::statusText(r.status, naText().toUpper());
            card.badgeColour = PortalChips::statusShades(r.status).text;
            card.trailingIcon = QStringLiteral("dots-vertical");
            if (r.propertyName)
                card.rows.append({trKey(QStringLiteral("property")), *r.propertyName});
            card.rows.append({trKey(QStringLiteral("priority")), PortalChips::priorityText(r.priority, naText().toUpper())});
            // Colours pair with rows by position, so each row up to the cost needs an entry. With
            // a property and an actual cost the rows are property, priority, cost and the colours
            // default, default, green; without a property both lists are one shorter. The vendor
            // and requested rows come after the cost and add no entry.
            card.rowColours.append(QColor());
            if (r.propertyName)
                card.rowColours.prepend(QColor());
            if (r.actualCost || r.costEstimate) {
                card.rows.append({trKey(QStringLiteral("cost")), costText(r)});
                // Tests the actual cost first, as costText does, so green goes with an actual
                // amount and orange with an estimate.
                card.rowColours.append(r.actualCost ? QColor(0x2E7D32) : QColor(0xEF6C00));
            }
            if (r.vendorName)
                card.rows.append({trKey(QStringLiteral("vendor")), *r.vendorName});
            if (r.requestedAt)
                card.rows.append({trKey(QStringLiteral("requested")), DateUtils::shownDay(r.requestedAt)});
            return card;
        },
        _scaffold->cards()));
    _scaffold->pager()->setObjectName(QStringLiteral("landlordMaintenancePager"));
    _scaffold->floatingButton()->setObjectName(QStringLiteral("addRequestFab"));

    // The title and the server's count.
    auto* titleBox = new QWidget;
    auto* titles = new QHBoxLayout(titleBox);
    titles->setContentsMargins(0, 0, 0, 0);
    // Created without text; syncTexts fills in the title at the end of the constructor and again
    // after a language switch.
    _title = PlainLabel::make(QString(), 22, QFont::Bold, ThemeController::current().textPrimary,
                              QStringLiteral("maintenanceTitle"));
    titles->addWidget(_title->elidedWhenSqueezed());
    _count = PlainLabel::make(QString(), 13, QFont::Normal, Material::grey600, QStringLiteral("requestsFound"));
    titles->addWidget(_count);
    titles->addStretch(1);
    _scaffold->setTitleWidget(titleBox);

    DelayedSearchField::Options so;
    // The field's own clear button is off because the clear icon added below does more: it also
    // empties the other field and resets the search.
    so.clearButton = false;
    so.objectName = QStringLiteral("maintenanceSearch");
    _wideSearch = new DelayedSearchField(so);
    // The same options serve the second field, under its own object name. The wide toolbar and the
    // narrow one each need a widget, since a widget can have only one parent.
    so.objectName = QStringLiteral("maintenanceSearchNarrow");
    _narrowSearch = new DelayedSearchField(so);
    for (DelayedSearchField* field : {_wideSearch, _narrowSearch}) {
        field->setStyleSheet(FilterWidgets::desktopInputStyle(ThemeController::currentIsDark()));
        // Restores the search the controller still holds, quietly, so that opening the screen does
        // not count as typing.
        field->setTextQuietly(list->searchText());
        connect(field, &DelayedSearchField::searchRequested, this, [this](const QString& text) {
            fireAndForget(_c->searchMaintenance(text), kListTag);
        });
        // Clears the search through the controller at once and does not wait for the delay that
        // follows typing. The other field is emptied too, so a later change of width does not
        // bring the old text back.
        FilterWidgets::clearIcon(field, [this, field] {
            (field == _wideSearch ? _narrowSearch : _wideSearch)->setTextQuietly(QString());
            fireAndForget(_c->clearSearch(), kListTag);
        });
        // Keeps both fields at the same text, written quietly so that the copy does not echo back.
        // The connection is made after the field's first text is set, because syncFilters uses the
        // filter boxes, which do not exist yet at this point.
        connect(field, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            (field == _wideSearch ? _narrowSearch : _wideSearch)->setTextQuietly(text);
            syncFilters();
        });
    }

    _status = choiceBox(QStringLiteral("statusFilter"), QStringLiteral("all_statuses"), LandlordMaintenanceController::statusOptions());
    _priority = choiceBox(QStringLiteral("priorityFilter"), QStringLiteral("all_priorities"),
                          LandlordMaintenanceController::priorityOptions());
    // activated is emitted only when the user picks an item, not when showChoice sets the index,
    // so mirroring the controller into the box does not apply the filter again.
    connect(_status, &QComboBox::activated, this, [this] { applyFromBox(_status); });
    connect(_priority, &QComboBox::activated, this, [this] { applyFromBox(_priority); });
    _reset = new QPushButton(QStringLiteral("Reset"));
    _reset->setObjectName(QStringLiteral("resetButton"));
    connect(_reset, &QPushButton::clicked, this, [this] { clearEverything(); });

    auto* wide = new QWidget;
    auto* line = new QHBoxLayout(wide);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(_wideSearch, 2);
    // The labels start empty. Pointers to them are kept below so that syncTexts can write the
    // translated text whenever the language changes.
    QWidget* statusField = FilterWidgets::labelledField(QString(), _status);
    QWidget* priorityField = FilterWidgets::labelledField(QString(), _priority);
    _statusLabel = statusField->findChild<PlainLabel*>();
    _priorityLabel = priorityField->findChild<PlainLabel*>();
    line->addWidget(statusField, 1);
    line->addWidget(priorityField, 1);
    line->addWidget(_reset, 0, Qt::AlignBottom);
    line->addStretch(1);
    _scaffold->setToolbar(wide);
    _scaffold->setNarrowToolbar(_narrowSearch);
    // Passes a function and not a widget, because which search field is in use depends on the
    // window's width at the time.
    PageFocus::setSearchField(this, [this]() -> QWidget* { return searchField(); });

    connect(_scaffold, &ListPageScaffold::filtersRequested, this, [this] { fireAndForget(openFilterSheet(), kListTag); });
    connect(_scaffold, &ListPageScaffold::primaryRequested, this, [this] { fireAndForget(openAdd(), kListTag); });
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString& key) { runAction(row, key); });
    // Appends only while a next page is loading and the list has grown past the model. With 20
    // rows shown and 40 in the list, mid(20) adds rows 20 to 39. In any other case, such as a
    // refresh or a new filter, the whole set is replaced.
    connect(list, &PagedListBase::rowsChanged, this, [this, list] {
        // A next page joins the cards where they stand.
        if (list->state()->isLoadingMore() && list->rows().size() > _model->rowCount())
            _model->appendRows(list->rows().mid(_model->rowCount()));
        else
            _model->setRows(list->rows());
    });
    connect(list, &PagedListBase::queryChanged, this, &LandlordMaintenanceScreen::syncFilters);
    connect(list->state(), &PagedListState::changed, this, &LandlordMaintenanceScreen::syncFilters);
    // Shows rows the controller may already hold, so the screen need not stay empty until the
    // fetch below answers.
    _model->setRows(list->rows());
    // A language switch redoes the keyed texts and the cells in place (the
    // model draws its headings again itself).
    onLanguageChange(this, [this] {
        syncTexts();
        _model->setRows(_model->rows());
    });
    // Has to come after the fields, boxes and labels are created, since syncTexts and the
    // syncFilters it calls write to them.
    syncTexts();
    // Puts the first fetch off until the event loop runs, when the constructor has finished. With
    // the screen as context the call is dropped if the screen is destroyed before then.
    QTimer::singleShot(0, this, [this] { fireAndForget(_c->fetchMaintenance(), kListTag); });
}

// Asks the scaffold each time, so the answer changes along with the layout.
DelayedSearchField* LandlordMaintenanceScreen::searchField() const { return _scaffold->isWide() ? _wideSearch : _narrowSearch; }

// Takes the new value from the box that was used and the other from the controller. If the status
// filter is "pending" and the user picks priority "high", this applies "pending" and "high"
// together, so one choice does not undo the other.
void LandlordMaintenanceScreen::applyFromBox(QComboBox* box)
{
    std::optional<QString> status = box == _status ? choiceOf(_status) : _c->selectedStatus();
    std::optional<QString> priority = box == _priority ? choiceOf(_priority) : _c->selectedPriority();
    fireAndForget(_c->applyFilters(status, priority), kListTag);
}

// Serves the Reset button as well as the filter sheet's clear-all.
void LandlordMaintenanceScreen::clearEverything()
{
    for (DelayedSearchField* field : {_wideSearch, _narrowSearch}) {
        // Drops a search still waiting out its typing delay. Otherwise it could fire after the
        // filters are cleared and bring the old text back as a query.
        field->cancelPending();
        field->setTextQuietly(QString());
    }
    fireAndForget(_c->clearFilters(), kListTag);
}

void LandlordMaintenanceScreen::syncTexts()
{
    _title->setText(trKey(QStringLiteral("maintenance_requests")));
    _scaffold->setPrimaryText(trKey(QStringLiteral("add_request")));
    for (DelayedSearchField* field : {_wideSearch, _narrowSearch}) {
        field->setPlaceholderText(trKey(QStringLiteral("search_maintenance")));
        field->setAccessibleName(trKey(QStringLiteral("search_maintenance")));
    }
    // Only item 0 is translated by key here; the other items keep the labels the controller gave
    // them.
    _status->setItemText(0, trKey(QStringLiteral("all_statuses")));
    _priority->setItemText(0, trKey(QStringLiteral("all_priorities")));
    _statusLabel->setText(trKey(QStringLiteral("status")));
    _priorityLabel->setText(trKey(QStringLiteral("priority")));
    _status->setAccessibleName(trKey(QStringLiteral("status")));
    _priority->setAccessibleName(trKey(QStringLiteral("priority")));
    // Comes last because the count and the empty-list message are translated too, and they are set
    // in there.
    syncFilters();
}

// Copies the controller's state into the widgets and sends nothing back, so it can run on any
// query change, state change or keystroke without starting a request.
void LandlordMaintenanceScreen::syncFilters()
{
    showChoice(_status, _c->selectedStatus());
    showChoice(_priority, _c->selectedPriority());
    const bool active = _c->hasFiltersApplied();
    _reset->setVisible(active);
    _scaffold->setFiltersActive(active);
    _count->setText(trParams(QStringLiteral("requests_found"), {{QStringLiteral("count"), QString::number(_c->list()->state()->total())}}));
    // The wide field can stand for both, because typing or clearing in either one updates the
    // other. The text counts as soon as it is typed, before the delayed search is sent.
    const bool searching = !_wideSearch->text().isEmpty();
    _scaffold->setEmptyIcon(searching ? QStringLiteral("search") : QStringLiteral("tool"));
    _scaffold->setEmptyTexts(trKey(searching ? QStringLiteral("no_maintenance_requests_match_search")
                                             : QStringLiteral("no_maintenance_requests_found")),
                             QString());
}

// Builds its own pair of boxes for the sheet, preset from the controller. A choice applies at once
// while the sheet stays open, and the toolbar's boxes catch up through syncFilters.
QCoro::Task<void> LandlordMaintenanceScreen::openFilterSheet()
{
    FilterSheet sheet;
    sheet.name = QStringLiteral("maintenanceFilters");
    sheet.closeName = QStringLiteral("closeFiltersButton");
    auto* status = choiceBox(QStringLiteral("sheetStatusFilter"), QStringLiteral("all_statuses"),
                             LandlordMaintenanceController::statusOptions());
    status->setAccessibleName(trKey(QStringLiteral("filter_by_status")));
    auto* priority = choiceBox(QStringLiteral("sheetPriorityFilter"), QStringLiteral("all_priorities"),
                               LandlordMaintenanceController::priorityOptions());
    priority->setAccessibleName(trKey(QStringLiteral("filter_by_priority")));
    showChoice(status, _c->selectedStatus());
    showChoice(priority, _c->selectedPriority());
    // The functions below can be called for as long as the sheet lives, so they check that the
    // controller still exists before using it.
    QPointer<LandlordMaintenanceController> c(_c);
    // Sends both boxes' values together. That keeps the filter not being changed, because both
    // boxes were preset and follow the controller's query.
    const std::function<void()> apply = [c, status, priority] {
        if (c)
            fireAndForget(c->applyFilters(choiceOf(status), choiceOf(priority)), kListTag);
    };
    connect(status, &QComboBox::activated, status, apply);
    connect(priority, &QComboBox::activated, priority, apply);
    // The sheet's choices follow the controller while it is open.
    connect(_c->list(), &PagedListBase::queryChanged, status, [c, status, priority] {
        if (!c)
            return;
        showChoice(status, c->selectedStatus());
        showChoice(priority, c->selectedPriority());
    });
    sheet.fields = {{trKey(QStringLiteral("filter_by_status")), status}, {trKey(QStringLiteral("filter_by_priority")), priority}};
    // clearAll runs from the sheet and needs the screen's search fields, so it checks that the
    // screen is still there.
    QPointer<LandlordMaintenanceScreen> self(this);
    sheet.clearAll = [self] {
        if (self)
            self->clearEverything();
    };
    // The sheet object lives in this coroutine's frame, so the wait keeps it alive until it
    // closes. Nothing after the wait touches the screen.
    co_await sheet.open(this, _c->list());
}

void LandlordMaintenanceScreen::runAction(int row, const QString& key)
{
    // The row number comes from a view and may no longer match the model, so it is checked before
    // use.
    if (row < 0 || row >= _model->rowCount())
        return;
    // A copy and not a reference, because a reload can replace the model's rows while the edit or
    // delete dialog is open.
    const MaintenanceListItem r = _model->row(row);
    // Every branch below needs the id, and editRow reads it without checking again.
    if (!r.id)
        return;
    if (key == QLatin1String("view"))
        _c->navigateToMaintenanceDetails(QString::number(*r.id));
    else if (key == QLatin1String("edit"))
        fireAndForget(editRow(r), kListTag);
    else if (key == QLatin1String("delete"))
        fireAndForget(landlord::DeleteMaintenanceRequestDialog::open(this, r), kListTag);
}

// Expects a row with an id, which runAction ensures. The row is taken by value, so it belongs to
// the coroutine while the request loads.
QCoro::Task<void> LandlordMaintenanceScreen::editRow(MaintenanceListItem row)
{
    QPointer<LandlordMaintenanceScreen> self(this);
    // A row lacks the description and the vendor phone: the form opens with the whole request.
    DialogBridge::loadingDialog(QStringLiteral("Loading..."));
    const std::optional<Maintenance> request = co_await _c->loadRequestForEdit(QString::number(*row.id));
    // Hidden before the checks below, so the loading dialog goes away even when the load gave no
    // request or the screen has been destroyed meanwhile.
    DialogBridge::hideLoadingDialog();
    // The dialog needs both a living screen as its context and a loaded request; if either is
    // gone, nothing opens.
    if (!self || !request)
        co_return;
    co_await landlord::EditMaintenanceRequestDialog::open(this, *request, false);
}

QCoro::Task<void> LandlordMaintenanceScreen::openAdd() { co_await landlord::AddMaintenanceRequestDialog::open(this); }
