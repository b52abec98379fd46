/*
 * Shows the staff list as a table or as cards, with search, filters and row actions. The rows,
 * search term and filters live in the controller's list: the bars send changes to it, and its
 * rowsChanged signal copies the rows back into the model. The constructor wires this up in order,
 * from model and page to filters, bars and signals, since each step uses the one before. Edit and
 * add open dialogs or routes, archive goes to the controller, and requests are started without
 * waiting for them.
 */
#include "staff/screens/staff_screen.h"

#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "staff/controllers/staff_controller.h"
#include "staff/models/staff_display.h"
#include "staff/screens/add_staff_dialog.h"
#include "staff/screens/update_staff_dialog.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/register_bars.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/ui_kit.h"

#include <QPointer>
#include <QTimer>

using StaffTableModel = ColumnTableModel<StaffListItem>;

namespace {

const QString kStaffScreenTag = QStringLiteral("StaffScreen");

// Only an absent value turns into "N/A"; an empty string is shown as it is.
QString staffOrNa(const std::optional<QString>& v) { return v ? *v : QStringLiteral("N/A"); }

// The table's columns, headed by their translated keys in capitals; a card shows the name and the department, else the roles, else "Staff Member".
QList<StaffTableModel::Column> staffColumns()
{
    StaffTableModel::Column staff{.headerKey = QStringLiteral("staff")};
    // The table cell holds two lines when there is a job title, such as "Ann" over "Nurse", and
    // just the name otherwise. Cards take cardText instead and so stay on one line.
    staff.text = [](const StaffListItem& r) {
        const QString name = r.displayName();
        return r.jobTitle ? name + QLatin1Char('\n') + *r.jobTitle : name;
    };
    staff.cardText = [](const StaffListItem& r) { return r.displayName(); };
    staff.decoration = [](const StaffListItem& r) -> QVariant {
        return AvatarUtils::badgeIcon(r.displayName(), 36, 12);
    };
    staff.weight = QFont::DemiBold;
    // Makes a table-only column from a pointer to an optional text member, so columns that differ
    // only in header and member share one definition.
    auto plain = [](const char* header, std::optional<QString> StaffListItem::*member) {
        StaffTableModel::Column c{.headerKey = QLatin1String(header), .onCard = false};
        c.text = [member](const StaffListItem& r) { return staffOrNa(r.*member); };
        return c;
    };
    // Starts as a plain column and is put back on the card, where its text is the subtitle rather
    // than the bare department.
    StaffTableModel::Column department = plain("department", &StaffListItem::department);
    department.onCard = true;
    department.cardText = [](const StaffListItem& r) { return StaffDisplay::cardSubtitle(r); };
    StaffTableModel::Column status{.headerKey = QStringLiteral("status"), .badge = true, .onCard = false};
    status.text = [](const StaffListItem& r) { return FilterWidgets::statusChipText(r.status); };
    status.color = [](const StaffListItem& r) { return FilterWidgets::statusChipColor(r.status); };
    StaffTableModel::Column actions = StaffTableModel::keyedActionsCell(QStringLiteral("actions"));
    return {staff, plain("email", &StaffListItem::email), plain("phone", &StaffListItem::phone),
            plain("role", &StaffListItem::roles), department, status, actions};
}

ListPageScaffold::Options staffPageOptions()
{
    ListPageScaffold::Options o;
    o.refresh = false;
    o.primaryText = QStringLiteral("Add Staff");
    o.floatingPrimary = true;
    o.loadingRow = true;
    o.errorsReportedElsewhere = true; // the controller's dialogs report them
    o.pagerOnlyWithRows = true;
    o.emptyIcon = QStringLiteral("users");
    o.emptyTitle = QStringLiteral("No staff found");
    return o;
}

RegisterBars::Options staffBarOptions()
{
    RegisterBars::Options o;
    // Each edit searches at once; a change of text or caret then searches again after the pause.
    o.wideSearch = {.placeholder = QStringLiteral("Search..."), .objectName = QStringLiteral("staffSearchField"),
                    .cursorRestarts = true, .atOnce = true};
    o.narrowSearch = {.placeholder = QStringLiteral("Search staff..."), .objectName = QStringLiteral("staffMobileSearchField"),
                      .cursorRestarts = true, .atOnce = true};
    // These names and those in chipOrder have to match the filter keys given in the constructor,
    // or the widths and the order would refer to no filter.
    o.boxWidths = {{QStringLiteral("staffStatus"), 140}, {QStringLiteral("staffRole"), 160}};
    // The chips put the role first, although the filters are added with the status first.
    o.chipOrder = {QStringLiteral("staffRole"), QStringLiteral("staffStatus")};
    o.resetName = QStringLiteral("staffResetButton");
    o.resetText = trKey(QStringLiteral("reset"));
    o.resetChipText = o.resetText;
    o.resetChipName = QStringLiteral("staffResetChip");
    return o;
}

} // namespace

StaffScreen::StaffScreen(QWidget* parent) : QWidget(parent), _c(&StaffController::registered())
{
    setObjectName(QStringLiteral("StaffScreen"));
    followTheme(this);
    // The list belongs to the controller, not to this screen, so its query and rows can be there
    // before the screen is built.
    StaffList* list = _c->list();
    // A card opens the details; the table's cell shows Edit, Archive and View details as buttons.
    _model = new StaffTableModel(staffColumns(), [](const StaffListItem&) {
        // Every row gets the same three actions. Their keys are matched again by showRowButtons
        // and rowAction, so a renamed key has to change in all three places.
        return QList<RowAction>{
            {.key = QStringLiteral("view"), .text = QStringLiteral("View details"), .color = Material::grey600,
             .icon = QStringLiteral("eye")},
            {.key = QStringLiteral("edit"), .text = QStringLiteral("Edit"), .color = Material::blue, .icon = QStringLiteral("pencil")},
            {.key = QStringLiteral("archive"), .text = QStringLiteral("Archive"), .color = Material::red600,
             .icon = QStringLiteral("trash")}};
    }, this);
    _page = new ListPageScaffold(staffPageOptions(), _model, list, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    // Matches the 36 pixel badge that the staff column draws; a smaller icon size would scale it
    // down.
    _page->table()->setIconSize(QSize(36, 36));
    // Cards are grouped by the same display name they show, read from the model by row number when
    // asked.
    _page->groupCards([this](int row) { return _model->row(row).displayName(); },
                      {.indexJumps = false, .card = {.cardHeight = 72, .headerHeight = 28}});

    FilterSet filters;
    filters.add(FilterSet::ofQuery(list, &StaffQuery::status,
                                   {.key = QStringLiteral("staffStatus"), .label = QStringLiteral("Status"),
                                    .barName = QStringLiteral("Status"), .allText = QStringLiteral("All Statuses"),
                                    .options = [] {
                                        // The pairs run value first, then label, the reverse of
                                        // the order used for the form's choices.
                                        QList<QPair<QString, QString>> out;
                                        for (const StaffOption& o : StaffController::statusOptions())
                                            out.append({o.value, o.label});
                                        return out;
                                    }}));
    // A role stands for its name, which the list sends as "role_id" and its chip reads.
    FilterSet::Choice role{.key = QStringLiteral("staffRole"), .label = QStringLiteral("Role"),
                           .barName = QStringLiteral("Role"), .allText = QStringLiteral("All Roles")};
    // The roles are read each time the options are asked for, so roles that load after the screen
    // is built can still appear.
    role.options = [this] {
        QList<QPair<QString, QString>> out;
        for (const QJsonValue& v : _c->roles())
            out.append({StaffController::roleName(v.toObject()), StaffController::roleName(v.toObject())});
        return out;
    };
    role.chipText = [](const QString& name) { return name; };
    filters.add(FilterSet::ofQuery(list, &StaffQuery::role, role));
    _bars = new RegisterBars(_page, filters, staffBarOptions());
    // Declared on the page itself, so focus waits for the field until the page is on show.
    PageFocus::setSearchField(this, [this]() -> QWidget* { return searchField(); });
    // The fields start with the term the controller still holds.
    _bars->setSearchText(list->searchText());
    // The list is the connection's context and the only thing captured, so the handler does not
    // depend on the screen.
    connect(_bars, &RegisterBars::searchRequested, list, [list](const QString& text) {
        if (text != list->searchText()) // the reset or the clear has already loaded this
            fireAndForget(list->search(text), kStaffScreenTag);
    });
    // One load without search or filters; the emptied fields load nothing more.
    connect(_bars, &RegisterBars::resetRequested, list, [this, list] {
        _bars->setSearchText(QString());
        fireAndForget(list->clearQuery(), kStaffScreenTag);
    });
    // Only the filters are cleared here; unlike the full reset above, the search fields keep their
    // text.
    connect(_bars, &RegisterBars::resetChipRequested, list, [list] { fireAndForget(list->clearFilters(), kStaffScreenTag); });

    _bars->follow(list, {.emptyTitle = QStringLiteral("No staff found"), .emptyMessage = QStringLiteral("Try adding a new staff member"),
                         .searchTitle = QStringLiteral("No staff match search")});
    // The role options come from the controller, so the bars have to be told when the roles arrive
    // or change.
    connect(_c, &StaffController::rolesChanged, _bars, &RegisterBars::refresh);
    connect(list, &PagedListBase::rowsChanged, _model, [this, list] { _model->setRows(list->rows()); });
    // The signal covers later changes only; this copies the rows the list already holds.
    _model->setRows(list->rows());
    // The buttons stand in the order given here, which differs from the order of the actions in
    // the model.
    showRowButtons(_page->table(), {QStringLiteral("edit"), QStringLiteral("archive"), QStringLiteral("view")},
                   QStringLiteral("staffRow"));
    connect(_model, &ColumnModelBase::rowActionRequested, this, &StaffScreen::rowAction);
    // The width is checked at the click, not when the screen is built, so a resized window gets
    // the form that suits it: the dialog when wide, the create page when narrow.
    connect(_page, &ListPageScaffold::primaryRequested, this, [this] {
        if (_page->isWide())
            fireAndForget(AddStaffDialog::open(this), kStaffScreenTag);
        else
            RouterDelegate::go(QStringLiteral("/agent/staff/create"));
    });
    _page->floatingButton()->setObjectName(QStringLiteral("addStaffFab"));
    _page->primaryButton()->setObjectName(QStringLiteral("addStaffButton"));
    // After the first frame: nothing while a load (the controller's first) runs.
    QTimer::singleShot(0, this, [list] {
        // Rows from an earlier load may already be showing, and this brings them up to date. A
        // load that is under way will do the same, so a second one is not started.
        if (!list->state()->isLoading())
            fireAndForget(list->refresh(), kStaffScreenTag);
    });
}

bool StaffScreen::isWide() const { return _page->isWide(); }
QLineEdit* StaffScreen::searchField() const { return _bars->searchField(); }

// Carries out the action for a key from the model. "edit" and "archive" are matched by name, and
// any other key, "view" among them, opens the details page. Archiving and viewing need an id and
// do nothing without one.
void StaffScreen::rowAction(int row, const QString& key)
{
    // The row number comes with a signal and may no longer fit the rows, so it is checked before
    // the model is read.
    if (row < 0 || row >= _model->rows().size())
        return;
    // The item is copied because a refresh can replace the model's rows while the dialog is open.
    const StaffListItem item = _model->row(row);
    if (key == QLatin1String("edit")) {
        // The lambda captures nothing and takes its data as parameters, which are copied into the
        // coroutine's frame. Captures would live in the temporary lambda and be gone once the
        // coroutine resumes. The QPointer turns null if the screen is destroyed while the dialog
        // is open.
        fireAndForget([](QPointer<StaffScreen> self, StaffListItem item) -> QCoro::Task<void> {
            const int result = co_await UpdateStaffDialog::open(StaffFormSource::of(item), self);
            // 1 is QDialog::Accepted, so the list is loaded again only after a saved edit, and
            // only if the screen still exists.
            if (self && result == 1)
                co_await self->_c->refreshStaff();
        }(this, item), kStaffScreenTag);
    } else if (key == QLatin1String("archive")) {
        if (item.id)
            fireAndForget([](StaffController* c, QString id, QString name) -> QCoro::Task<void> {
                // The coroutine holds the controller, the id and the name but not the screen, so
                // archiving carries on if the user leaves the page.
                co_await c->archiveStaff(id, name);
            }(_c, QString::number(*item.id), item.displayName()), kStaffScreenTag);
    } else if (item.id) {
        // The id goes into the route as decimal text, so a member with id 42 opens the details
        // path for "42".
        RouterDelegate::go(Routes::agentStaffDetailPath(QString::number(*item.id)));
    }
}
