/*
 * Builds the tenant register: its columns, filter options, row texts and menu entries, and the
 * widget that joins them to the list held by the tenant controller. Searches, resets and the first
 * load are sent to that list, and its rowsChanged signal brings the rows back into the table
 * model. A menu choice returns from the model as a row index and a key, which runAction turns into
 * navigation, a dialog or a coroutine. The coroutines take their row by value and check what they
 * need after each wait, since the rows or the screen may be gone by then.
 */
#include "tenants/screens/tenants_screen.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "properties/controllers/property_controller.h"
#include "services/tenants/tenant_controller.h"
#include "records/tenants/tenant.h"
#include "tenants/screens/add_tenant_dialog.h"
#include "tenants/screens/edit_tenant_dialog.h"
#include "tenants/screens/vacate_tenant_dialog.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/register_bars.h"
#include "ui/list/status_chip_delegate.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/ui_kit.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>

using TenantTableModel = ColumnTableModel<TenantListItem>;

namespace {

const QString kTenantsTag = QStringLiteral("TenantsScreen");

// Only a missing value becomes "N/A"; a value that is present but empty is returned as it is.
QString tnOr(const std::optional<QString>& v) { return v ? *v : QStringLiteral("N/A"); }

// The table's columns; a card shows the name over the occupation ("Tenant").
QList<TenantTableModel::Column> tenantColumns()
{
    TenantTableModel::Column tenant{.headerText = QStringLiteral("TENANT")};
    // The table cell has two lines, name over email, and shrinks to the name alone when the email
    // is missing or empty, so no blank second line is left.
    tenant.text = [](const TenantListItem& r) {
        const QString email = r.email.value_or(QString());
        return email.isEmpty() ? r.displayName() : r.displayName() + QLatin1Char('\n') + email;
    };
    tenant.cardText = [](const TenantListItem& r) { return r.displayName(); };
    tenant.decoration = [](const TenantListItem& r) -> QVariant {
        // The 36 is the badge size and has to agree with the icon size the constructor sets on the
        // table.
        return AvatarUtils::badgeIcon(r.displayName(), 36, 0, UiKit::icon(QStringLiteral("user"), QStringLiteral("user"), Qt::white, 20));
    };
    tenant.weight = QFont::DemiBold;
    // Makes a text column for one optional field of the row, chosen by member pointer. Such a
    // column stays off the cards; the lambda copies the pointer, so it outlives this call.
    auto plain = [](const char* header, std::optional<QString> TenantListItem::*field) {
        TenantTableModel::Column c{.headerText = QString::fromLatin1(header), .onCard = false};
        c.text = [field](const TenantListItem& r) { return tnOr(r.*field); };
        return c;
    };
    // The one plain column that is put back on the cards. A missing occupation reads "N/A" in the
    // table but "Tenant" on a card, because the card uses occupationOf.
    TenantTableModel::Column occupation = plain("OCCUPATION", &TenantListItem::occupation);
    occupation.onCard = true;
    occupation.cardText = [](const TenantListItem& r) { return TenantListText::occupationOf(r); };
    // The status cell carries three things: the chip's text, its text colour, and a value holding
    // the fill and dot colours, which the StatusChipDelegate set in the constructor is there to
    // draw.
    TenantTableModel::Column status{.headerText = QStringLiteral("STATUS"), .badge = true, .onCard = false};
    status.text = [](const TenantListItem& r) { return FilterWidgets::statusChipText(r.status); };
    status.color = [](const TenantListItem& r) { return TenantListText::statusChip(r.status).text; };
    status.value = [](const TenantListItem& r) {
        const TenantListText::ChipColors c = TenantListText::statusChip(r.status);
        return StatusChipDelegate::colours(c.fill, c.dot);
    };
    return {tenant,
            plain("CODE", &TenantListItem::tenantCode),
            plain("PHONE", &TenantListItem::phone),
            plain("EMAIL", &TenantListItem::email),
            occupation,
            status,
            TenantTableModel::actionsCell(QStringLiteral("ACTIONS"))};
}

// The table ends with a loading row; a search that found nothing keeps the table's header.
ListPageScaffold::Options tenantPageOptions()
{
    ListPageScaffold::Options o = ListPageScaffold::Options::reportingRegister(QStringLiteral("Add Tenant"));
    // Chained assignment: both options are switched on.
    o.loadingRow = o.wideEmptyUnlessSearched = true;
    o.emptyIcon = QStringLiteral("users");
    o.emptyActionText = QStringLiteral("Add Tenant");
    return o;
}

RegisterBars::Options tenantBarOptions()
{
    RegisterBars::Options o;
    // The clear icon is the page's own (it clears more than the text on wide windows).
    o.wideSearch = {.placeholder = QStringLiteral("Search tenants..."), .objectName = QStringLiteral("tenantSearchField"),
                    .clearButton = false, .cursorRestarts = true};
    o.narrowSearch = {.placeholder = QStringLiteral("Search tenants..."),
                      .objectName = QStringLiteral("tenantMobileSearchField"), .clearButton = false, .cursorRestarts = true};
    o.searchWidth = 240;
    // The width is tied to the filter by the key "tenantStatus", the same key tenantFilters gives
    // it; change one and the other has to follow.
    o.boxWidths = {{QStringLiteral("tenantStatus"), 150}};
    o.resetName = QStringLiteral("tenantResetButton");
    o.resetChipName = QStringLiteral("tenantResetChip");
    return o;
}

// The register has a single filter, bound to the status member of the list's query, so the
// drop-down and the chip work on the state the list requests with.
FilterSet tenantFilters(TenantList* list)
{
    FilterSet filters;
    filters.add(FilterSet::ofQuery(list, &TenantQuery::status,
                                   {.key = QStringLiteral("tenantStatus"), .label = QStringLiteral("Status"),
                                    .barName = QStringLiteral("Status"), .allText = QStringLiteral("All Statuses"),
                                    .options = [] {
                                        // Built inside a function instead of once here, so the
                                        // options are read from the controller whenever the filter
                                        // asks for them.
                                        QList<QPair<QString, QString>> out;
                                        for (const auto& o : TenantController::statusOptions())
                                            out.append({o.value, o.label});
                                        return out;
                                    }}));
    return filters;
}

} // namespace

// ---------------------------------------------------------------- texts

namespace TenantListText {

ChipColors statusChip(const std::optional<QString>& status)
{
    // A missing status is treated as an empty text, matches neither name below and ends in the red
    // case.
    const QString s = status.value_or(QString()).toLower();
    if (s == QLatin1String("active"))
        return {Material::green50, Material::green, Material::green800};
    if (s == QLatin1String("prospect"))
        return {Material::blue50, Material::blue, Material::blue800};
    return {Material::red50, Material::red, Material::red800};
}

// Builds the menu from the status exactly as held, letter case included, unlike statusChip.
// "active" gives view, edit, allocate, vacate, reallocate, archive; "vacated" gives the same
// without vacate; "archived" gives view, edit, archive; a missing status gives view, edit,
// allocate, archive. The keys are what runAction compares, so a new entry needs a branch there
// too.
QList<RowAction> rowActions(const TenantListItem& item)
{
    const QString status = item.status.value_or(QString());
    auto entry = [](const char* key, const char* text, const char* icon, const QColor& colour, bool divider) {
        RowAction a;
        a.key = QString::fromLatin1(key);
        a.text = QString::fromLatin1(text);
        a.icon = QString::fromLatin1(icon);
        a.color = colour;
        a.dividerBefore = divider;
        return a;
    };
    QList<RowAction> out;
    out.append(entry("view", "View Details", "eye", Material::blue, false));
    out.append(entry("edit", "Edit", "edit", Material::orange, true));
    if (status != QLatin1String("archived"))
        out.append(entry("allocate", "Allocate Unit", "home-plus", Material::green, true));
    if (status == QLatin1String("active"))
        out.append(entry("vacate", "Vacate Unit", "door-exit", Material::orange, true));
    if (status == QLatin1String("active") || status == QLatin1String("vacated"))
        out.append(entry("reallocate", "Relocate (Move)", "arrows-exchange", Material::blue, false));
    RowAction archive = entry("archive", "Archive", "archive", Material::red, true);
    // The other entries leave this flag alone; only the archive entry asks for its text to be
    // coloured as well.
    archive.colorText = true;
    out.append(archive);
    return out;
}

QString occupationOf(const TenantListItem& item)
{
    // Trimmed before the test, so an occupation of spaces alone also falls back to "Tenant".
    const QString o = item.occupation.value_or(QString()).trimmed();
    return o.isEmpty() ? QStringLiteral("Tenant") : o;
}

} // namespace TenantListText

// ---------------------------------------------------------------- screen

TenantsScreen::TenantsScreen(QWidget* parent) : QWidget(parent), _c(&TenantController::registered())
{
    followTheme(this);
    setObjectName(QStringLiteral("TenantsScreen"));
    Registry& r = Registry::instance();
    // The allocate and reallocate actions look this controller up in the registry, so it is
    // registered here unless another screen has done so already.
    if (!r.isRegistered<PropertyController>())
        r.lazyPut<PropertyController>();
    TenantList* list = _c->list();
    // The model works out each row's menu through rowActions and is a child of the screen, as is
    // the page below.
    _model = new TenantTableModel(tenantColumns(), [](const TenantListItem& item) { return TenantListText::rowActions(item); },
                                  this);
    _page = new ListPageScaffold(tenantPageOptions(), _model, list, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    // Matches the 36 pixel avatar badge made in tenantColumns.
    _page->table()->setIconSize(QSize(36, 36));
    // The status column is found by its header text, so columns can be reordered freely, but
    // renaming the "STATUS" header without changing this test leaves the column without its chips.
    for (int i = 0; i < _model->columns().size(); ++i)
        if (_model->columns().at(i).headerText == QLatin1String("STATUS"))
            _page->table()->setItemDelegateForColumn(i, new StatusChipDelegate(_page->table()));
    // Cards are grouped by the display name, the same text they show, read from the model at the
    // time of the call.
    _page->groupCards([this](int row) { return _model->row(row).displayName(); },
                      {.card = {.menuTooltip = QStringLiteral("More actions")}});
    _page->floatingButton()->setObjectName(QStringLiteral("addTenantFab"));
    _page->primaryButton()->setObjectName(QStringLiteral("addTenantButton"));

    _bars = new RegisterBars(_page, tenantFilters(list), tenantBarOptions());
    // Declared on the page itself, so focus waits for the field until the page is on show.
    PageFocus::setSearchField(this, [this]() -> QWidget* { return searchField(); });
    // The search in force shows in both fields.
    _bars->setSearchText(list->searchText());
    followSearchField(_bars->wideSearch(), true);
    followSearchField(_bars->narrowSearch(), false);
    // Only a text that differs from the search in force reloads after the pause.
    connect(_bars, &RegisterBars::searchRequested, list, [list](const QString& text) {
        if (text != list->searchText())
            fireAndForget(list->search(text), kTenantsTag);
    });
    // Shared by the reset button and the reset chip: the text fields are emptied first, then the
    // whole query, status included, is cleared with one request.
    auto reset = [this, list] {
        _bars->setSearchText(QString());
        fireAndForget(list->clearQuery(), kTenantsTag);
    };
    connect(_bars, &RegisterBars::resetRequested, this, reset);
    connect(_bars, &RegisterBars::resetChipRequested, this, reset);

    _bars->follow(list, {.emptyTitle = QStringLiteral("No tenants found"), .emptyMessage = QStringLiteral("Try adding a new tenant"),
                         .searchTitle = QStringLiteral("No tenants match search"), .resetWhileSet = true});
    connect(list, &PagedListBase::rowsChanged, _model, [this, list] { _model->setRows(list->rows()); });
    // The list belongs to the controller and may hold rows from an earlier visit; they are shown
    // at once instead of waiting for the next rowsChanged.
    _model->setRows(list->rows());
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString& key) {
        // The index comes from a signal, and the rows may have been replaced since the menu
        // opened, so it is checked against the current ones.
        if (row >= 0 && row < _model->rows().size())
            runAction(key, _model->row(row));
    });
    connect(_page, &ListPageScaffold::primaryRequested, this, &TenantsScreen::addTenant);
    connect(_page, &ListPageScaffold::emptyActionRequested, this, &TenantsScreen::addTenant);
    // One request after the first frame, whichever layout shows.
    QTimer::singleShot(0, this, [list] { fireAndForget(list->refresh(), kTenantsTag); });
}

bool TenantsScreen::isWide() const { return _page->isWide(); }
DelayedSearchField* TenantsScreen::searchField() const { return _bars->searchField(); }

void TenantsScreen::followSearchField(DelayedSearchField* field, bool wide)
{
    // textEdited is emitted for the user's own edits and not for text set by code, so filling a
    // field from the program starts no search through this connection.
    TenantList* list = _c->list();
    // Every edit searches at once; deleting the text by hand is a search for nothing, the status kept.
    connect(field, &QLineEdit::textEdited, list, [list](const QString& text) { fireAndForget(list->search(text), kTenantsTag); });
    // The clear icon is not an edit: the wide field drops the status too, the narrow one keeps it.
    FilterWidgets::clearIcon(field, [this, field, list, wide] {
        // A delayed search still waiting is cancelled before the fields are emptied, so the old
        // text is not asked for after the clearing request.
        field->cancelPending();
        _bars->setSearchText(QString());
        fireAndForget(wide ? list->clearQuery() : list->clearSearch(), kTenantsTag);
    });
}

// A row without an id has no detail page to go to, so nothing happens for it.
void TenantsScreen::openTenant(const TenantListItem& item)
{
    if (item.id)
        RouterDelegate::go(Routes::agentTenantDetailPath(QString::number(*item.id)));
}

// The layout at the moment of the click decides: a dialog over the register on a wide page, the
// separate create page on a narrow one.
void TenantsScreen::addTenant()
{
    if (_page->isWide())
        fireAndForget(AddTenantDialog::show(this), kTenantsTag);
    else
        RouterDelegate::go(QStringLiteral("/agent/tenants/create"));
}

// Receives the keys made by rowActions; an unknown key, or a row without an id, does nothing.
// Allocate and reallocate share one dialog and differ only in the last argument, which is true for
// "reallocate".
void TenantsScreen::runAction(const QString& key, const TenantListItem& item)
{
    if (!item.id)
        return;
    const QString id = QString::number(*item.id);
    if (key == QLatin1String("view"))
        openTenant(item);
    else if (key == QLatin1String("edit"))
        fireAndForget(editTenant(item), kTenantsTag);
    else if (key == QLatin1String("allocate") || key == QLatin1String("reallocate"))
        fireAndForget(Registry::instance().find<PropertyController>().showAllocateTenantDialog(
                          id, item.displayName(), key == QLatin1String("reallocate")),
                      kTenantsTag);
    else if (key == QLatin1String("vacate"))
        fireAndForget(vacateTenant(item), kTenantsTag);
    else if (key == QLatin1String("archive"))
        fireAndForget(archiveTenant(item), kTenantsTag);
}

// Loads the tenant's full record, opens the edit dialog on it and reloads the list only if
// something was saved. The row is taken by value because the coroutine goes on after the caller's
// reference may have ended.
QCoro::Task<void> TenantsScreen::editTenant(TenantListItem item)
{
    if (_editing || !item.id)
        co_return;
    QPointer<TenantsScreen> self(this);
    const QString id = QString::number(*item.id);
    // Set before the first wait, so a second edit request made while the record loads or the
    // dialog is open returns at once.
    _editing = true;
    // A local copy, because the members must not be read after a wait during which the screen may
    // have been destroyed.
    TenantController* c = _c;
    co_await c->fetchTenantDetails(id);
    // Only the tenant of this row: never another load's record.
    const std::optional<Tenant> tenant = c->selectedTenantFor(id);
    // Stays false when the screen is gone or no record for this id came back; then no dialog opens
    // and no reload follows.
    bool saved = false;
    if (self && tenant)
        saved = co_await EditTenantDialog::open(*tenant, self);
    // Has to come before _editing is written, since that member belongs to the screen.
    if (!self)
        co_return;
    _editing = false;
    if (saved)
        co_await c->refreshTenants();
}

// Asks first and archives only on an explicit yes. The call is refused while another archiving
// runs.
QCoro::Task<void> TenantsScreen::archiveTenant(TenantListItem item)
{
    if (!item.id || _c->isArchiving())
        co_return;
    const QString id = QString::number(*item.id);
    // Nothing after the question touches the screen, so a confirmed archiving goes ahead through
    // this pointer even if the screen has closed meanwhile.
    TenantController* c = _c;
    const std::optional<bool> confirmed = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Archive"),
        QStringLiteral("Are you sure you want to archive ") + item.displayName() + QStringLiteral("? This action cannot be undone."),
        QStringLiteral("Archive Tenant"));
    // A dialog dismissed without an answer gives no value and counts as a no.
    if (confirmed.value_or(false))
        co_await c->archiveTenant(id);
}

// Opens the vacate dialog for the row and reloads the tenants when it reports a finished payout.
QCoro::Task<void> TenantsScreen::vacateTenant(TenantListItem item)
{
    if (!item.id)
        co_return;
    QPointer<TenantsScreen> self(this);
    TenantController* c = _c;
    // Only the tenant's id and name are filled in; the allocation and refund fields keep their
    // defaults.
    VacateTenantDialog::Input input;
    input.tenantId = QString::number(*item.id);
    input.tenantName = item.displayName();
    const bool done = co_await VacateTenantDialog::open(std::move(input), this);
    // The reload serves this screen, so it is skipped when the screen was closed while the dialog
    // or its payout was still going.
    if (self && done)
        co_await c->refreshTenants();
}
