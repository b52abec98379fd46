/*
 * Shows the maintenance requests as a table on a wide page and as painted cards on a narrow one,
 * with search, filters and an add dialog. Both views read one model built from columns(); the
 * cards take their values from the map that cardValues() packs into the title column. The
 * constructor wires the signals of the bars and the scaffold to the controller, which runs
 * searches, resets and loads, while _list holds the term and the filters. The page's own
 * coroutines check a QPointer to it after an await before they use it again.
 */
#include "maintenance/screens/maintenance_screen.h"

#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "maintenance/screens/add_maintenance_request_dialog.h"
#include "maintenance/screens/maintenance_display.h"
#include "maintenance/screens/maintenance_list_controls.h"
#include "ui/list/card_painter.h"
#include "ui/list/list_views.h"
#include "ui/list/painted_row_delegate.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kMaintenanceListTag = QStringLiteral("MaintenanceScreen");
// Row height of the narrow list. paintRequestCard spends 12 px of it on margins, which leaves a
// card of 120 px, and its fixed offsets are laid out for that height, so change both together.
constexpr int kRequestCardHeight = 132;

// An empty string counts as missing, so nullopt and "" both give N/A; a string of spaces passes
// through unchanged.
QString orNAText(const std::optional<QString>& v) { return v && !v->isEmpty() ? *v : QStringLiteral("N/A"); }

// A string name is taken as it is; a value of another type, or a missing key, goes through textOf
// instead.
QString propertyNameOf(const QJsonObject& row)
{
    const QJsonValue name = row.value(QStringLiteral("name"));
    return name.isString() ? name.toString() : MaintenanceDisplay::textOf(name);
}

// The narrow list's card of one request, painted from the title column's value.
void paintRequestCard(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    using CardPainter::text;
    // The map is read from column 0 whatever column the index names, so title must stay first in
    // columns() and the keys here must match those cardValues() writes. A missing key draws as
    // empty text.
    const QVariantMap v = index.siblingAtColumn(0).data(ColumnModelBase::ValueRole).toMap();
    const AppTheme theme = ThemeController::current();
    painter->setFont(option.font);
    // For a row 400 px wide at x 0 the card spans 12 to 387, as QRect::right() is left + width -
    // 1, and the content runs from x 26 to 373.
    const QRect card = option.rect.adjusted(12, 6, -12, -6);
    CardPainter::frame(painter, card, option.state & QStyle::State_HasFocus);
    const int x = card.left() + 14, right = card.right() - 14, width = right - x;
    // The pill comes first because its left edge limits the title, which must end 8 px before it.
    const QRect pill = CardPainter::pill(painter, right, card.top() + 12, v.value(QStringLiteral("statusText")).toString(),
                                         v.value(QStringLiteral("statusColor")).value<QColor>());
    painter->setRenderHint(QPainter::Antialiasing);
    const int titleHeight = CardPainter::title(painter, QPoint(x, card.top() + 10), pill.left() - 8 - x,
                                               v.value(QStringLiteral("title")).toString(), theme.textPrimary);
    // Everything below hangs on the title's height. With a height of h the last line starts 62 + h
    // below the card's top and ends at 78 + h, so a title taller than 42 px would push it out of
    // the 120 px card.
    int y = card.top() + 16 + titleHeight;
    text(painter, QRect(x, y, width - 16, 16), v.value(QStringLiteral("property")).toString(), 12, QFont::Normal, Material::grey600);
    text(painter, QRect(right - 12, y, 12, 16), QStringLiteral("\u203A"), 12, QFont::Normal, Material::grey600, Qt::AlignRight);
    y += 22;
    // The cost is drawn before the date, and the width it returns is taken off the date's, so a
    // long cost shortens the date instead of overlapping it. In a line of 347 px a cost of 60 px
    // leaves the date 279 px.
    const int cost = text(painter, QRect(x, y, width, 16), v.value(QStringLiteral("cost")).toString(), 12, QFont::Normal,
                          theme.textPrimary, Qt::AlignRight | Qt::AlignVCenter);
    text(painter, QRect(x, y, width - cost - 8, 16), v.value(QStringLiteral("date")).toString(), 12, QFont::Normal, Material::grey600);
    y += 24;
    // The priority dot, the priority and the vendor.
    const QVariant priority = v.value(QStringLiteral("priority"));
    // An absent priority arrives as an invalid QVariant and becomes nullopt, so the dot painter
    // can tell it from an empty string.
    MaintenanceListControls::paintPriorityDot(*painter, QPointF(x + 5, y + 8),
                                              priority.isValid() ? std::optional<QString>(priority.toString()) : std::nullopt,
                                              v.value(QStringLiteral("priorityColor")).value<QColor>());
    int tx = x + 16;
    // tx moves on by the drawn width plus a gap of 8, so the bullet and the vendor follow the
    // priority whatever its length.
    tx += text(painter, QRect(tx, y, right - tx, 16), v.value(QStringLiteral("priorityText")).toString(), 12, QFont::Normal,
               theme.textPrimary) + 8;
    if (const QString vendor = v.value(QStringLiteral("vendor")).toString(); !vendor.isEmpty()) {
        text(painter, QRect(tx, y, 10, 16), QStringLiteral("\u2022"), 12, QFont::Normal, Material::grey500);
        text(painter, QRect(tx + 12, y, right - tx - 12, 16), vendor, 12, QFont::Normal, Material::grey600);
    }
}

} // namespace

// ---- columns and cards ----

QList<MaintenanceTableModel::Column> MaintenanceScreen::columns()
{
    using Col = MaintenanceTableModel::Column;
    // The lambdas capture nothing and the method is static, so it can run as an argument of the
    // base constructor, before the screen's own members exist.
    Col title{.headerKey = QStringLiteral("title")};
    title.text = [](const MaintenanceListItem& r) { return orNAText(r.title); };
    title.tooltip = [](const MaintenanceListItem& r) { return r.title.value_or(QString()); };
    // The card's map rides on this cell under ValueRole, so the cards need neither a model of
    // their own nor another column.
    title.value = [](const MaintenanceListItem& r) { return QVariant(cardValues(r)); };
    Col property{.headerKey = QStringLiteral("property")};
    property.text = [](const MaintenanceListItem& r) { return orNAText(r.propertyName); };
    Col priority{.headerKey = QStringLiteral("priority"), .badge = true};
    priority.text = [](const MaintenanceListItem& r) { return r.priority ? r.priority->toUpper() : QStringLiteral("N/A"); };
    priority.color = [](const MaintenanceListItem& r) {
        return MaintenanceDisplay::priorityChipTones(r.priority.value_or(QString())).text;
    };
    Col status{.headerKey = QStringLiteral("status"), .badge = true};
    status.text = [](const MaintenanceListItem& r) { return MaintenanceDisplay::chipLabel(r.status); };
    status.color = [](const MaintenanceListItem& r) { return MaintenanceDisplay::statusChipTones(r.status).text; };
    Col vendor{.headerKey = QStringLiteral("vendor")};
    vendor.text = [](const MaintenanceListItem& r) { return orNAText(r.vendorName); };
    Col cost{.headerKey = QStringLiteral("cost")};
    cost.text = [](const MaintenanceListItem& r) { return MaintenanceDisplay::listCostText(r.actualCost, r.costEstimate); };
    Col requested{.headerKey = QStringLiteral("requested")};
    requested.text = [](const MaintenanceListItem& r) {
        return r.requestedAt ? MaintenanceDisplay::formatDate(*r.requestedAt) : QStringLiteral("N/A");
    };
    return {title, property, priority, status, vendor, cost, requested,
            MaintenanceTableModel::keyedActionsCell(QStringLiteral("actions"))};
}

// Fills the keys paintRequestCard reads, with the texts already formatted. A missing date,
// property or priority gets fuller wording than the table's N/A, while a missing title still reads
// N/A.
QVariantMap MaintenanceScreen::cardValues(const MaintenanceListItem& r)
{
    QVariantMap m;
    m.insert(QStringLiteral("title"), orNAText(r.title));
    m.insert(QStringLiteral("statusText"), MaintenanceDisplay::cardStatusText(r.status));
    m.insert(QStringLiteral("statusColor"), MaintenanceDisplay::cardStatusColor(r.status));
    m.insert(QStringLiteral("property"), r.propertyName && !r.propertyName->isEmpty() ? *r.propertyName
                                                                                      : QStringLiteral("Unassigned property"));
    m.insert(QStringLiteral("date"), r.requestedAt ? MaintenanceDisplay::formatDate(*r.requestedAt) : QStringLiteral("No date"));
    m.insert(QStringLiteral("cost"), MaintenanceDisplay::cardCostText(r.actualCost, r.costEstimate));
    m.insert(QStringLiteral("priorityText"), r.priority ? MaintenanceDisplay::capitalize(*r.priority) : QStringLiteral("No priority"));
    // The raw value is for the dot, the capitalised one above is the label. An invalid QVariant
    // stands for no priority.
    m.insert(QStringLiteral("priority"), r.priority ? QVariant(*r.priority) : QVariant());
    m.insert(QStringLiteral("priorityColor"), MaintenanceDisplay::priorityColor(r.priority));
    // Trimming only decides whether there is a vendor: "  " is stored as an empty string and the
    // card drops the bullet, while " Roofers " keeps its spaces.
    const QString vendor = r.vendorName.value_or(QString()).trimmed();
    m.insert(QStringLiteral("vendor"), vendor.isEmpty() ? QString() : *r.vendorName);
    return m;
}

// ---- page ----

MaintenanceScreen::MaintenanceScreen(QWidget* parent)
    : ColumnListPage(QStringLiteral("MaintenanceScreen"), columns(),
                     [](const MaintenanceListItem&) { return QList<RowAction>{{QStringLiteral("open"), QStringLiteral("Open")}}; },
                     parent)
{
    Registry::instance().lazyPut<MaintenanceController>(); // kept when one is registered already
    // The screen borrows the controller and its list through the registry and never deletes them.
    _c = &Registry::instance().find<MaintenanceController>();
    _list = _c->requests();

    ListPageScaffold::Options o = ListPageScaffold::Options::reportingRegister(trKey(QStringLiteral("add_request")));
    o.refresh = true;
    o.emptyActionText = o.primaryText;
    // Wide: the header alone without rows; narrow: the empty state once nothing loads.
    o.loadingRow = true;
    place(new ListPageScaffold(o, _model, _list));
    _page->table()->setObjectName(QStringLiteral("maintenanceTable"));
    _page->cards()->setObjectName(QStringLiteral("maintenanceCards"));
    // setItemDelegate() takes no ownership, so the delegate is parented to the view that uses it.
    _page->cards()->setItemDelegate(new PaintedRowDelegate(kRequestCardHeight, paintRequestCard, _page->cards()));
    _page->pager()->setObjectName(QStringLiteral("maintenancePager"));
    _page->floatingButton()->setObjectName(QStringLiteral("addRequestFab"));

    FilterSet filters;
    filters.add(MaintenanceListControls::filterOf(_list, &MaintenanceListQuery::status, QStringLiteral("status"),
                                                  QStringLiteral("all_statuses"), [] {
        return MaintenanceListControls::optionTexts(MaintenanceController::statusOptions());
    }));
    filters.add(MaintenanceListControls::filterOf(_list, &MaintenanceListQuery::priority, QStringLiteral("priority"),
                                                  QStringLiteral("all_priorities"), [] {
        return MaintenanceListControls::optionTexts(MaintenanceController::priorityOptions());
    }));
    // The rows are read from the controller when the lambda is called, so properties that arrive
    // after construction are offered too. The id as text is the filter's value, the name its
    // label.
    FilterSet::Choice property = MaintenanceListControls::filterOf(
        _list, &MaintenanceListQuery::propertyId, QStringLiteral("property"), QStringLiteral("all_properties"), [this] {
            QList<QPair<QString, QString>> out;
            for (const QJsonObject& row : _c->propertiesForDropdown())
                out.append({MaintenanceDisplay::textOf(row.value(QStringLiteral("id"))), propertyNameOf(row)});
            return out;
        });
    // A property the pick-list lacks reads as none chosen.
    property.chipText = [this](const QString& id) {
        // With properties 3 and 7 loaded, a filter of 7 shows that property's name, while a filter
        // of 9 finds no row and falls through to the plain translated word.
        for (const QJsonObject& row : _c->propertiesForDropdown())
            if (MaintenanceDisplay::textOf(row.value(QStringLiteral("id"))) == id)
                return propertyNameOf(row);
        return trKey(QStringLiteral("property"));
    };
    filters.add(property);

    _bars = MaintenanceListControls::listBars(
        _page, filters, QStringLiteral("maintenanceSearch"), QStringLiteral("search"),
        {{QStringLiteral("status"), 155}, {QStringLiteral("priority"), 155}, {QStringLiteral("property"), 175}},
        QStringLiteral("resetButton"), trKey(QStringLiteral("reset")),
        [this](const FilterSet::Choice& c) { fireAndForget(openChip(c), kMaintenanceListTag); }, true);
    // Found by the object name passed to listBars above, so this has to follow that call and the
    // two names must stay the same.
    _reset = _page->findChild<QPushButton*>(QStringLiteral("resetButton"));
    PageFocus::setSearchField(this, [this]() -> QWidget* { return searchField(); });

    // The fields show the term the list still holds; only the one typed in searches.
    _bars->setSearchText(_list->searchText());
    connect(_bars, &RegisterBars::searchRequested, this,
            [this](const QString& text) { fireAndForget(_c->searchMaintenance(text), kMaintenanceListTag); });
    connect(_bars, &RegisterBars::searchCleared, this, [this] { fireAndForget(_c->clearSearch(), kMaintenanceListTag); });
    // Shared by both reset signals: the search fields are emptied here, and the controller is
    // asked to drop the filters and the term.
    auto reset = [this] {
        _bars->setSearchText(QString());
        fireAndForget(_c->resetFiltersAndSearch(), kMaintenanceListTag);
    };
    connect(_bars, &RegisterBars::resetRequested, this, reset);
    connect(_bars, &RegisterBars::resetChipRequested, this, reset);
    connect(_page, &ListPageScaffold::primaryRequested, this, [this] { fireAndForget(openAddDialog(), kMaintenanceListTag); });
    connect(_page, &ListPageScaffold::emptyActionRequested, this, [this] { fireAndForget(openAddDialog(), kMaintenanceListTag); });
    // A next page joins the cards where they stand.
    followRows(_list);
    // A search that finds nothing says so, without the add button.
    _bars->follow(_list, {.emptyTitle = trKey(QStringLiteral("no_maintenance_found")),
                          .emptyMessage = trKey(QStringLiteral("try_adding_a_new_request")),
                          .emptyIcon = QStringLiteral("tool"), .searchIcon = QStringLiteral("search"), .resetWhileSet = true});
    // Pick-lists can arrive after the bars are built, so the bars are refreshed on each change.
    connect(_c, &MaintenanceController::pickListsChanged, _bars, &RegisterBars::refresh);
    // A page that opens narrow loads no properties; when it is widened this asks again, and the
    // checks inside keep it to one load.
    followWidth(this, [this] { requestPropertiesOnce(); });
    requestPropertiesOnce();

    // The zero timer starts the first fetch from the event loop, after construction has ended.
    // With this as its context, it is dropped if the page is destroyed before then.
    QTimer::singleShot(0, this, [this] { fireAndForget(_c->fetchMaintenance(), kMaintenanceListTag); });
}

QComboBox* MaintenanceScreen::propertyBox() const { return _bars->box(QStringLiteral("property")); }

// openChip() sets the same flag, so wide and narrow layouts share one request: once a chip has
// asked for the list on a narrow page, widening it sends none.
void MaintenanceScreen::requestPropertiesOnce()
{
    // One pick-list load per visit, whatever it answers: an empty or failed answer never loops.
    if (!isWide() || _propertiesAsked || !_c->propertiesForDropdown().isEmpty() || _c->isLoadingProperties())
        return;
    _propertiesAsked = true;
    fireAndForget(_c->fetchPropertiesForDropdown(), kMaintenanceListTag);
}

// The constructor offers "open" as the one row action, so the key is not looked at. A request
// without an id does nothing when clicked.
void MaintenanceScreen::rowAction(const MaintenanceListItem& item, const QString&)
{
    if (item.id)
        RouterDelegate::go(Routes::agentMaintenanceDetailPath(QString::number(*item.id)));
}

// The choice is taken by value, so the coroutine keeps its own copy while it waits for the fetch.
QCoro::Task<void> MaintenanceScreen::openChip(FilterSet::Choice choice)
{
    QPointer<MaintenanceScreen> self(this);
    // The property sheet waits for the pick-list it offers.
    if (choice.key == QLatin1String("property") && !_propertiesAsked && _c->propertiesForDropdown().isEmpty()) {
        // Set before the wait, so a second tap during the load sends no new request and goes
        // straight to the sheet.
        _propertiesAsked = true;
        const std::optional<QString> noSearch;
        co_await _c->fetchPropertiesForDropdown(false, noSearch);
        if (!self)
            co_return;
    }
    MaintenanceListControls::showChoiceSheet(this, choice);
}

QCoro::Task<void> MaintenanceScreen::openAddDialog()
{
    QPointer<MaintenanceScreen> self(this);
    co_await agent::AddMaintenanceRequestDialog::open(this);
    // Every close reloads page 1 with the filters and the term.
    if (self)
        co_await _c->fetchMaintenance(true);
}
