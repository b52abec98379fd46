/*
 * Shows the tenant's requests through one table model in two layouts: a table with a search field
 * and two pick-lists when wide, painted cards with a search line and a slide-up filter sheet when
 * narrow. User input goes to the controller as a search, a filter choice or a fetch. What changes
 * there comes back through the list's rowsChanged, its state's changed and the controller's
 * queryChanged signals, which refill the model, the count and the filter widgets. The bar and the
 * sheet therefore hold no filter state of their own: both show the controller's choice. The
 * constructor first shows the rows already stored, then queues a fetch for when the event loop
 * runs.
 */
#include "portal_maintenance/screens/tenant_maintenance_screen.h"
#include "foundation/list/paged_list_state.h"

#include "foundation/async.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/formatting/string_format.h"
#include "foundation/registry.h"
#include "portal_maintenance/screens/portal_chips.h"
#include "portal_maintenance/screens/tenant_add_maintenance_request_dialog.h"
#include "portal_maintenance/tenant_maintenance_timings.h"
#include "ui/list/card_painter.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/painted_row_delegate.h"
#include "ui/list/list_views.h"
#include "ui/list/status_chip_delegate.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/dialogs/modal_host.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

// Handed to fireAndForget with the tasks this page starts, so they share one tag.
const QString kTenantMaintenanceListTag = QStringLiteral("TenantMaintenanceScreen");
// Must leave room for the fixed offsets in paintTenantRequestCard. In a 150 px row the card spans
// 6 to 143 and its button starts at 143 - 40 = 103. With both text lines, the last one ends at 56
// px plus what title() returns, so a title taller than 47 px would run into the button.
constexpr int kTenantCardHeight = 150;

// Text made only of spaces counts as missing, yet other text is shown untrimmed: "   " gives
// "N/A", " Leak" keeps its leading space.
QString tmText(const std::optional<QString>& v) { return v && !v->trimmed().isEmpty() ? *v : QStringLiteral("N/A"); }

// Tests for an empty string without trimming, unlike tmText; everything else goes through
// valueInWords.
QString tmPriorityText(const std::optional<QString>& p) { return p && !p->isEmpty() ? valueInWords(*p) : QStringLiteral("N/A"); }

// "dd/MM/yyyy" of the timestamp's own day; its plain text should formatting fail.
QString tmDate(const QDateTime& at)
{
    const QString text = DateUtils::shownDay(std::optional<QDateTime>(at));
    return text.isEmpty() ? at.toString(Qt::ISODateWithMs) : text;
}

// The narrow list's card of one request, painted from the first column's value.
void paintTenantRequestCard(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    using CardPainter::text;
    // Column 0 carries the whole card because columns() sets cardValues() as that column's value.
    // The keys read below must match the ones inserted there: a mistyped key raises no error, it
    // only yields an empty string or an invalid colour.
    const QVariantMap v = index.siblingAtColumn(0).data(ColumnModelBase::ValueRole).toMap();
    const AppTheme theme = ThemeController::current();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(12, 6, -12, -6);
    CardPainter::frame(painter, card, option.state & QStyle::State_HasFocus);
    const int x = card.left() + 14, right = card.right() - 14;
    // The top line is laid out from right to left, so the order counts: the priority pill's left
    // edge places the status pill, and the status pill's left edge limits the title. With x at 26
    // and a status pill starting at 250, the title gets 250 - 8 - 26 = 216 px.
    const QRect priority = CardPainter::pill(painter, right, card.top() + 12, v.value("priorityText").toString(),
                                             v.value("priorityColor").value<QColor>());
    const QRect status = CardPainter::pill(painter, priority.left() - 6, card.top() + 12, v.value("statusText").toString(),
                                           v.value("statusColor").value<QColor>());
    painter->setFont(option.font);
    // The title starts 10 px below the card's top and title()'s result is added to 14, which
    // leaves a 4 px gap before the next line.
    int y = card.top() + 14
            + CardPainter::title(painter, QPoint(x, card.top() + 10), status.left() - 8 - x, v.value("title").toString(),
                                 theme.textPrimary);
    // y moves on only when the property line is drawn, so without a property the requested date
    // takes its place instead of leaving a hole. The step of 20 is the 16 px line plus a 4 px gap.
    if (const QString property = v.value("property").toString(); !property.isEmpty()) {
        text(painter, QRect(x, y, right - x, 16), property, 12, QFont::Normal, Material::grey600);
        y += 20;
    }
    if (const QString requested = v.value("requested").toString(); !requested.isEmpty())
        text(painter, QRect(x, y, right - x, 16), requested, 12, QFont::Normal, Material::grey600);
    // The full-width "View Details".
    const QRect button(x, card.bottom() - 40, right - x, 30);
    // Only a picture of a button, with no widget behind it; a row is opened through the model's
    // rowActionRequested signal, connected in the constructor.
    painter->setPen(QPen(theme.primary, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(button, 8, 8);
    text(painter, button, QStringLiteral("View Details"), 13, QFont::DemiBold, theme.primary, Qt::AlignCenter);
}

// Builds a pick-list for the bar or the sheet. The box has no parent yet; the layout it is added
// to gives it one.
QComboBox* tmPickList(const QString& objectName, const QString& allText, const QList<TenantMaintenanceController::Option>& options,
                      const QString& accessibleName)
{
    auto* box = new QComboBox();
    box->setObjectName(objectName);
    box->setAccessibleName(accessibleName);
    // The "All" entry must stay first and carry an invalid QVariant: tmSelect falls back to index
    // 0, and choose() reads invalid data as no filter.
    box->addItem(allText, QVariant());
    for (const auto& o : options)
        box->addItem(o.label, o.value);
    return box;
}

// Shows the controller's choice in a box without emitting the box's signals, so following the
// controller cannot look like a new choice.
void tmSelect(QComboBox* box, const std::optional<QString>& value)
{
    const QSignalBlocker quiet(box);
    // No value means the "All" entry. A value that is not among the options makes findData return
    // -1, which the next line also turns into 0.
    const int at = value ? box->findData(*value) : 0;
    box->setCurrentIndex(at < 0 ? 0 : at);
}

// Makes the search field for either layout. The pause is passed as a function, so the timing is
// looked up when the field asks for it and not fixed here. The field's own clear button is off
// because the constructor adds a clear icon with its own action.
DelayedSearchField* tmSearchField(const QString& objectName)
{
    DelayedSearchField::Options o;
    o.objectName = objectName;
    o.placeholder = QStringLiteral("Search maintenance...");
    o.clearButton = false;
    o.delay = [] { return TenantMaintenanceTimings::current().searchPause; };
    return new DelayedSearchField(o);
}

} // namespace

// The order of the columns is relied on elsewhere: the constructor puts the chip delegates on 3
// and 4, and the card painter reads column 0. Moving a column means changing those places too.
QList<TenantMaintenanceTableModel::Column> TenantMaintenanceScreen::columns()
{
    using Col = TenantMaintenanceTableModel::Column;
    Col id{.headerText = QStringLiteral("REQUEST ID")};
    id.text = [](const MaintenanceListItem& r) { return r.id ? QStringLiteral("#%1").arg(*r.id) : QStringLiteral("#N/A"); };
    // The table shows this column's text, while the narrow cards read this value, a map with
    // everything one card needs.
    id.value = [](const MaintenanceListItem& r) { return QVariant(cardValues(r)); };
    Col title{.headerText = QStringLiteral("TITLE")};
    title.text = [](const MaintenanceListItem& r) { return tmText(r.title); };
    // A missing title gives an empty tooltip rather than "N/A", and Qt shows no tooltip for empty
    // text.
    title.tooltip = [](const MaintenanceListItem& r) { return r.title.value_or(QString()); };
    Col property{.headerText = QStringLiteral("PROPERTY")};
    property.text = [](const MaintenanceListItem& r) { return tmText(r.propertyName); };
    // The two chips are drawn by StatusChipDelegate in the portal's colour families.
    Col priority{.headerText = QStringLiteral("PRIORITY")};
    priority.text = [](const MaintenanceListItem& r) { return tmPriorityText(r.priority); };
    priority.color = [](const MaintenanceListItem& r) { return PortalChips::priorityShades(r.priority).text; };
    priority.value = [](const MaintenanceListItem& r) { return PortalChips::delegateColours(PortalChips::priorityShades(r.priority)); };
    Col status{.headerText = QStringLiteral("STATUS")};
    status.text = [](const MaintenanceListItem& r) { return PortalChips::statusText(r.status); };
    status.color = [](const MaintenanceListItem& r) { return PortalChips::statusShades(r.status).text; };
    status.value = [](const MaintenanceListItem& r) { return PortalChips::delegateColours(PortalChips::statusShades(r.status)); };
    Col requested{.headerText = QStringLiteral("REQUESTED")};
    requested.text = [](const MaintenanceListItem& r) { return r.requestedAt ? tmDate(*r.requestedAt) : QStringLiteral("N/A"); };
    // Gives the indexes 0 for the id up to 5 for the requested date, with the actions at 6. The
    // buttons in that last cell come from the row-action function handed to the model in the
    // constructor.
    return {id, title, property, priority, status, requested, TenantMaintenanceTableModel::actionsCell(QStringLiteral("ACTIONS"))};
}

// Prepares the card's texts and colours so that the painter only has to draw. A missing title or
// priority becomes "N/A", but a missing property or date becomes an empty string, which the
// painter takes as a sign to leave the line out.
QVariantMap TenantMaintenanceScreen::cardValues(const MaintenanceListItem& r)
{
    QVariantMap m;
    m.insert(QStringLiteral("title"), tmText(r.title));
    m.insert(QStringLiteral("property"), r.propertyName && !r.propertyName->trimmed().isEmpty() ? *r.propertyName : QString());
    m.insert(QStringLiteral("requested"),
             r.requestedAt ? QStringLiteral("Requested: ") + tmDate(*r.requestedAt) : QString());
    m.insert(QStringLiteral("statusText"), PortalChips::statusText(r.status));
    m.insert(QStringLiteral("statusColor"), PortalChips::statusShades(r.status).text);
    m.insert(QStringLiteral("priorityText"), tmPriorityText(r.priority));
    m.insert(QStringLiteral("priorityColor"), PortalChips::priorityShades(r.priority).text);
    return m;
}

TenantMaintenanceScreen::TenantMaintenanceScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TenantMaintenanceScreen"));
    // Has to come before find(), which needs a registered controller. The registry holds the
    // controller, not this page, so rows, search text and filters may already be set when the page
    // is built.
    Registry::instance().lazyPut<TenantMaintenanceController>(); // kept when one is registered already
    _c = &Registry::instance().find<TenantMaintenanceController>();
    TenantMaintenanceList* list = _c->requests();
    // Rows without an id cannot be opened.
    _model = new TenantMaintenanceTableModel(columns(), [](const MaintenanceListItem& r) {
        RowAction view{QStringLiteral("view"), QStringLiteral("View Details")};
        view.tooltip = view.accessibleName = QStringLiteral("View Details");
        view.icon = QStringLiteral("eye");
        view.enabled = r.id.has_value();
        return QList<RowAction>{view};
    }, this);
    // Each card is named for its request.
    _model->setRowName([this](int row) {
        // The range is checked before row() is called. Request 42 gives "maintenance-card-42"; a
        // row without an id, or one outside the model, gives the bare prefix.
        const std::optional<qint64> id = row >= 0 && row < _model->rowCount() ? _model->row(row).id : std::nullopt;
        return QStringLiteral("maintenance-card-%1").arg(id ? QString::number(*id) : QString());
    });

    // The options are completed before the scaffold is built, since they are handed to its
    // constructor.
    ListPageScaffold::Options o = ListPageScaffold::Options::portalList(QStringLiteral("New Request"));
    o.pageSizeSelector = false;
    o.pagerOnlyWhenPaged = true;
    o.emptyUnlessSearched = true;
    o.emptyIcon = QStringLiteral("tool");
    o.emptyTitle = QStringLiteral("No maintenance requests found");
    o.emptyMessage = QStringLiteral("Create a new maintenance request");
    o.emptyActionText = QStringLiteral("New Request");
    _scaffold = new ListPageScaffold(o, _model, list);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_scaffold);
    _scaffold->table()->setObjectName(QStringLiteral("tenantMaintenanceTable"));
    // 3 is the priority and 4 the status in the order of columns(). The table is made parent of
    // each delegate because a Qt view does not take ownership of its delegates.
    for (int chipColumn : {3, 4})
        _scaffold->table()->setItemDelegateForColumn(chipColumn, new StatusChipDelegate(_scaffold->table()));
    _scaffold->cards()->setObjectName(QStringLiteral("tenantMaintenanceCards"));
    _scaffold->cards()->setItemDelegate(new PaintedRowDelegate(kTenantCardHeight, paintTenantRequestCard, _scaffold->cards()));
    _scaffold->pager()->setObjectName(QStringLiteral("tenantMaintenancePager"));
    // The scaffold may have no floating button, hence the test; addButton() can return null for
    // the same reason.
    if (QPushButton* fab = _scaffold->floatingButton()) {
        fab->setObjectName(QStringLiteral("tenantMaintenanceFab"));
        fab->setAccessibleName(QStringLiteral("New Request"));
    }

    // The title over the count of the rows shown.
    _count = _scaffold->setCountedTitle(QStringLiteral("My Maintenance Requests"), 22, QString(),
                                        QStringLiteral("tenantMaintenanceCount"));

    // Wide: the search field and the two pick-lists.
    _wideSearch = tmSearchField(QStringLiteral("tenantMaintenanceSearch"));
    FilterWidgets::fitBarField(_wideSearch, 260);
    _status = tmPickList(QStringLiteral("tenantMaintenanceStatus"), QStringLiteral("All Statuses"),
                         TenantMaintenanceController::statusOptions(), QStringLiteral("Status"));
    _priority = tmPickList(QStringLiteral("tenantMaintenancePriority"), QStringLiteral("All Priorities"),
                           TenantMaintenanceController::priorityOptions(), QStringLiteral("Priority"));
    FilterWidgets::fitBarField(_status, 180);
    FilterWidgets::fitBarField(_priority, 180);
    auto* bar = new QWidget();
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(12);
    // The stretch comes first, so the fields sit at the right end of the bar.
    barRow->addStretch(1);
    barRow->addWidget(_wideSearch);
    barRow->addWidget(_status);
    barRow->addWidget(_priority);
    _scaffold->setToolbar(bar);
    // Narrow: the search line (the scaffold adds the filter button).
    _narrowSearch = tmSearchField(QStringLiteral("tenantMaintenanceSearchNarrow"));
    FilterWidgets::fitBarField(_narrowSearch);
    _scaffold->setNarrowToolbar(_narrowSearch);
    _scaffold->setSearchField(_wideSearch);

    // Both search fields exist whatever the width, so both get the stored query and the same
    // wiring.
    for (DelayedSearchField* field : {_wideSearch, _narrowSearch}) {
        field->setTextQuietly(_c->searchQuery());
        // One search per pause; the clear icon empties the field and reloads without filters or search.
        connect(field, &DelayedSearchField::searchRequested, this,
                [this](const QString& text) { fireAndForget(_c->searchMaintenance(text), kTenantMaintenanceListTag); });
        // The pending search is cancelled before the reload. Otherwise text typed just before the
        // clear, still waiting out its pause, would be searched afterwards and narrow the list
        // again.
        FilterWidgets::clearIcon(field, [this, field] {
            field->cancelPending();
            fireAndForget(_c->clearSearchAndFilters(), kTenantMaintenanceListTag);
        });
    }
    DelayedSearchField::mirror(_wideSearch, _narrowSearch);
    // QComboBox emits activated only when the user picks an entry, not when code sets the index.
    // It also fires when the current entry is picked again, which then reloads the list.
    connect(_status, &QComboBox::activated, this, [this] { choose(_status, true); });
    connect(_priority, &QComboBox::activated, this, [this] { choose(_priority, false); });

    connect(_scaffold, &ListPageScaffold::filtersRequested, this, [this] { fireAndForget(openFilterSheet(), kTenantMaintenanceListTag); });
    connect(_scaffold, &ListPageScaffold::primaryRequested, this, [this] { fireAndForget(openAddDialog(), kTenantMaintenanceListTag); });
    connect(_scaffold, &ListPageScaffold::emptyActionRequested, this,
            [this] { fireAndForget(openAddDialog(), kTenantMaintenanceListTag); });
    // The action's name is ignored because "view" is the only one a row offers; a second action
    // would have to be told apart here.
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) { openRow(row); });
    // Appending counts on the model's rows being the list's first ones. With 10 rows in the model
    // and 20 in the list, mid(10) yields the 10 new ones; any other load replaces the whole model.
    connect(list, &PagedListBase::rowsChanged, this, [this, list] {
        // A next page joins the cards where they stand.
        if (list->state()->isLoadingMore())
            _model->appendRows(list->rows().mid(_model->rowCount()));
        else
            _model->setRows(list->rows());
        syncCount();
    });
    // The count names the total, which lands with the page's figures.
    connect(list->state(), &PagedListState::changed, this, &TenantMaintenanceScreen::syncCount);
    connect(_c, &TenantMaintenanceController::queryChanged, this, &TenantMaintenanceScreen::syncFilters);
    // The signals connected above report only later changes, so the present rows, filters and
    // count are put in by hand once.
    _model->setRows(list->rows());
    syncFilters();
    syncCount();

    // The stored rows show at once; page 1 loads again with the stored search and filters.
    QTimer::singleShot(0, this, [this] { fireAndForget(_c->fetchMaintenance(), kTenantMaintenanceListTag); });
}

bool TenantMaintenanceScreen::isWide() const { return _scaffold->isWide(); }

// The answer changes when the page crosses between wide and narrow, so ask again rather than keep
// the pointer.
DelayedSearchField* TenantMaintenanceScreen::searchField() const { return isWide() ? _wideSearch : _narrowSearch; }

ListTableView* TenantMaintenanceScreen::table() const { return _scaffold->table(); }

ListCardView* TenantMaintenanceScreen::cards() const { return _scaffold->cards(); }

UnifiedTablePagination* TenantMaintenanceScreen::pager() const { return _scaffold->pager(); }

QPushButton* TenantMaintenanceScreen::addButton() const { return _scaffold->floatingButton(); }

// Null until a sheet is opened, and null again once the panel has been destroyed, as the member is
// a QPointer.
SlideUpPanel* TenantMaintenanceScreen::filterSheet() const { return _sheet; }

// Counts the controller's rows and not the model's, so it can run on a state change that leaves
// the model alone.
void TenantMaintenanceScreen::syncCount()
{
    // The rows shown, without a singular form, beside the list's total when it holds more.
    _count->setText(shownOfTotalText(int(_c->requests()->rows().size()), *_c->requests()->state(), QStringLiteral("requests")));
}

void TenantMaintenanceScreen::syncFilters()
{
    tmSelect(_status, _c->selectedStatus());
    tmSelect(_priority, _c->selectedPriority());
    // Only the status and priority count as active filters here; a search text does not.
    _scaffold->setFiltersActive(_c->selectedStatus().has_value() || _c->selectedPriority().has_value());
    // Leaves a field alone while the user is in it or its search is still waiting. If "leaking
    // tap" is typed while the controller still holds "leak", a queryChanged from elsewhere must
    // not put the old text back.
    for (DelayedSearchField* field : {_wideSearch, _narrowSearch})
        if (!field->hasFocus() && field->text() != _c->searchQuery() && !field->isPending())
            field->setTextQuietly(_c->searchQuery());
}

// Serves the pick-lists of both the bar and the sheet; the flag tells which filter the box stands
// for.
void TenantMaintenanceScreen::choose(QComboBox* box, bool status)
{
    // The "All" entry's invalid data becomes nullopt, which removes the filter. The value has to
    // be stored before applyFilters(), which takes no argument and so works from what the
    // controller holds.
    const QVariant data = box->currentData();
    const std::optional<QString> value = data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt;
    if (status)
        _c->setSelectedStatus(value);
    else
        _c->setSelectedPriority(value);
    fireAndForget(_c->applyFilters(), kTenantMaintenanceListTag);
}

void TenantMaintenanceScreen::openRow(int row)
{
    // The range test must stay ahead of row(), which is then asked only for rows that exist.
    if (row < 0 || row >= _model->rowCount() || !_model->row(row).id)
        return;
    _c->navigateToMaintenanceDetails(QString::number(*_model->row(row).id));
}

// Builds the sheet anew for each opening and finishes when the awaited open() does. The QPointer
// is the lock against a second sheet: it is not reset by hand, so another can open only after the
// panel has been destroyed.
QCoro::Task<void> TenantMaintenanceScreen::openFilterSheet()
{
    if (_sheet)
        co_return;
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("tenantMaintenanceFilterSheet"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(12);
    auto* top = new QHBoxLayout();
    top->addWidget(PlainLabel::make(QStringLiteral("Filters"), 18, 700, theme.textPrimary), 1);
    auto* clearAll = new QPushButton(QStringLiteral("Clear all"));
    clearAll->setObjectName(QStringLiteral("tenantMaintenanceClearAll"));
    clearAll->setFlat(true);
    clearAll->setStyleSheet(QStringLiteral("color: #E53935;"));
    top->addWidget(clearAll);
    QToolButton* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("close"), QStringLiteral("Close"), theme.textPrimary);
    close->setObjectName(QStringLiteral("tenantMaintenanceSheetClose"));
    top->addWidget(close);
    col->addLayout(top);
    QComboBox* status = tmPickList(QStringLiteral("tenantMaintenanceSheetStatus"), QStringLiteral("All Statuses"),
                                   TenantMaintenanceController::statusOptions(), QStringLiteral("Filter by status"));
    QComboBox* priority = tmPickList(QStringLiteral("tenantMaintenanceSheetPriority"), QStringLiteral("All Priorities"),
                                     TenantMaintenanceController::priorityOptions(), QStringLiteral("Filter by priority"));
    col->addWidget(UiKit::sectionHeading(QStringLiteral("Filter by status")));
    col->addWidget(status);
    col->addWidget(UiKit::sectionHeading(QStringLiteral("Filter by priority")));
    col->addWidget(priority);
    auto* apply = new QPushButton(QStringLiteral("Apply Filters"));
    apply->setObjectName(QStringLiteral("tenantMaintenanceApplyFilters"));
    UiKit::styleFilledButton(apply, theme.primary);
    apply->setMinimumHeight(44);
    col->addWidget(apply);

    // The sheet follows the controller while open.
    const std::function<void()> follow = [this, status, priority, clearAll] {
        tmSelect(status, _c->selectedStatus());
        tmSelect(priority, _c->selectedPriority());
        clearAll->setVisible(_c->selectedStatus().has_value() || _c->selectedPriority().has_value());
    };
    // Sets the boxes and "Clear all" for the first time, as queryChanged reports only later
    // changes.
    follow();
    // The lambda holds plain pointers to the sheet's widgets. With content as the context object,
    // Qt drops the connection when the sheet goes, while the controller lives on.
    connect(_c, &TenantMaintenanceController::queryChanged, content, follow);
    // A choice in the sheet takes effect at once, through the same choose() as the bar, without
    // waiting for "Apply Filters".
    connect(status, &QComboBox::activated, content, [this, status] { choose(status, true); });
    connect(priority, &QComboBox::activated, content, [this, priority] { choose(priority, false); });

    SlideUpPanel::Options po;
    po.objectName = QStringLiteral("tenantMaintenanceFilterPanel");
    auto* panel = new SlideUpPanel(content, po);
    // Stored before the co_await, so that a second press while the sheet is open meets the test at
    // the top.
    _sheet = panel;
    QPointer<SlideUpPanel> guard(panel);
    // Drops the filters with clearFilters(), not the clearSearchAndFilters() behind the search
    // field's clear icon, and then closes the sheet. The guard keeps the handler from calling a
    // panel that is already gone.
    connect(clearAll, &QPushButton::clicked, this, [this, guard] {
        fireAndForget(_c->clearFilters(), kTenantMaintenanceListTag);
        if (guard)
            guard->close(ModalHost::Accepted);
    });
    connect(close, &QToolButton::clicked, panel, [guard] {
        if (guard)
            guard->close(ModalHost::Dismissed);
    });
    // Only closes the sheet, since the choices were applied when made. Its result differs from the
    // close button's, but the co_await below does not use it.
    connect(apply, &QPushButton::clicked, panel, [guard] {
        if (guard)
            guard->close(ModalHost::Accepted);
    });
    // Nothing touches the page after this wait, so no guard on it is kept, unlike in
    // openAddDialog().
    co_await SlideUpPanel::open(panel, this);
}

// Reached from both the primary button and the empty list's action, which is why a shared flag
// decides whether a form is already open.
QCoro::Task<void> TenantMaintenanceScreen::openAddDialog()
{
    // One form at a time; the controller reloads the list after a creation.
    if (_dialogOpen)
        co_return;
    // The page may be destroyed while the form is open. The guard is taken before the wait, and
    // the flag is reset through it only if the page still exists.
    QPointer<TenantMaintenanceScreen> self(this);
    // Set before the coroutine suspends; set any later, a second press could open another form.
    _dialogOpen = true;
    co_await tenant::AddMaintenanceRequestDialog::open(this);
    if (self)
        self->_dialogOpen = false;
}
