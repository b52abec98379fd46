/*
 * Builds the agent's ticket queue page, a searchable, filterable and paged list shown as a table
 * or, when narrow, as cards. The controller's SupportQueueList owns the query, the rows and the
 * paging state. Its signals refill the model, the count and the filter controls, while the search
 * fields, the filters and the page size box send their changes back to it. Opening a row hands the
 * ticket's id to the controller, which does the navigation.
 */
#include "support/screens/agent_support_screen.h"
#include "foundation/list/paged_list_state.h"

#include "support/screens/agent_support_rows.h"
#include "support/screens/support_ticket_cells.h"
#include "support/support_timings.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/status_chip_delegate.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
const QString kAgentQueueTag = QStringLiteral("AgentSupportScreen");
const QList<int> kAgentQueuePageSizes{5, 10, 20, 50};

ListPageScaffold::Options agentQueueScaffoldOptions()
{
    ListPageScaffold::Options o;
    o.filters = true;
    o.narrowFiltersSheet = true;
    o.loadingRow = true;
    o.pagerOnlyWhenPaged = true;
    o.keepRowsOnError = true;
    o.errorsReportedElsewhere = true;
    o.emptyIcon = QStringLiteral("lifebuoy");
    o.emptyTitle = QStringLiteral("No support tickets found");
    return o;
}
} // namespace

AgentSupportScreen::AgentSupportScreen(QWidget* parent)
    : QWidget(parent), _c(Registry::instance().hold<AgentSupportController>())
{
    setObjectName(QStringLiteral("AgentSupportScreen"));
    followTheme(this);
    SupportQueueList* list = _c->queue();
    // Each row offers one action, and it is built per row so that its accessible name can carry
    // the ticket's id, as in "View ticket #42".
    _model = new Model(AgentSupportRows::columns(), [](const SupportTicketRow& r) -> QList<RowAction> {
        const QString id = SupportCells::idText(r);
        return {{.key = QStringLiteral("view"), .text = QStringLiteral("View"), .tooltip = QStringLiteral("View ticket"),
                 .accessibleName = QStringLiteral("View ticket #") + id, .icon = QStringLiteral("eye")}};
    }, this);
    // The name follows the ticket id and not the position, so it stays with the ticket when rows
    // move; only a row without an id falls back to its row number.
    _model->setRowName([this](int row) {
        const QString id = SupportCells::idText(_model->row(row));
        return QStringLiteral("agent-support-ticket-") + (id.isEmpty() ? QString::number(row) : id);
    });
    _page = new ListPageScaffold(agentQueueScaffoldOptions(), _model, list, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    // Qt views do not take ownership of a delegate, so the table is also made its parent.
    _page->table()->setItemDelegateForColumn(AgentSupportRows::statusColumn, new StatusChipDelegate(_page->table()));
    _page->cards()->setItemDelegate(new AccentCardDelegate([this](int row) {
        // The delegate may ask for a row that a shorter list no longer has; it then gets an empty
        // card instead of a read past the end.
        return row >= 0 && row < _model->rows().size() ? AgentSupportRows::card(_model->row(row)) : AccentCard{};
    }, _page->cards()));

    // "Support Tickets" and the number of rows shown.
    _count = PlainLabel::make(QString(), QStringLiteral("supportQueueCount"));
    _page->setTitleOverCount(PlainLabel::make(QStringLiteral("Support Tickets"), 20, 700, ThemeController::current().textPrimary,
                                              QStringLiteral("supportQueueTitle")),
                             _count);

    // The delay is a function, so the timing in force is looked up when the field asks for it and
    // is not fixed as the page is built.
    DelayedSearchField::Options so{.placeholder = QStringLiteral("Search tickets..."), .objectName = QStringLiteral("supportQueueSearch"),
                                   .clearButton = false, .delay = [] { return SupportTimings::current().searchDelay; }};
    // The fields show the search in force when the page is made again; their
    // clear mark empties the search and the filters with it. The page holds
    // the controller, so the list outlives the fields.
    const SearchFieldPair fields = searchFieldPair<SupportQueueList>(
        list, so, QStringLiteral("supportQueueNarrowSearch"), QStringLiteral("Search tickets"),
        [list](QString t) { return list->search(std::move(t)); },
        [list](DelayedSearchField*) { fireAndForget(list->clearQuery(), kAgentQueueTag); });
    _search = fields.wide;
    _narrowSearch = fields.narrow;
    // Never squeezed below their padded text.
    _search->setMinimumHeight(48);
    _narrowSearch->setMinimumHeight(48);
    _search->setFixedWidth(280);
    // On the toolbar the filters act on the list directly. The page size takes its own pair of
    // functions because it is read from the paging state, not from the query.
    _filters = queueFilters(FilterTarget<SupportQueueQuery>::onList(list), [list] { return list->state()->pageSize(); },
                            [list](int n) { list->changePageSize(n); });
    _toolbar = new QWidget();
    _toolbar->setObjectName(QStringLiteral("supportQueueFilterRow"));
    auto* row = new QHBoxLayout(_toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(_search);
    // Labels and controls are matched by position, so this order must follow the order in which
    // queueFilters adds its fields; a control beyond the fourth would get an empty label.
    const QStringList labels{QStringLiteral("Status"), QStringLiteral("Type"), QStringLiteral("User Type"), QStringLiteral("Rows")};
    const QList<QWidget*> controls = _filters.barControls(this);
    for (int i = 0; i < controls.size(); ++i) {
        // Index 3 is the page size box, which holds short numbers and gets 80 where the others get
        // 150.
        FilterWidgets::fitBarField(controls.at(i), i == 3 ? 80 : 150);
        row->addWidget(FilterWidgets::labelledField(labels.value(i), controls.at(i)), 0, Qt::AlignBottom);
    }
    row->addStretch();
    _page->setToolbar(_toolbar);
    _page->setNarrowToolbar(_narrowSearch);
    _page->setSearchField(_search);

    const auto showCount = [this, list] {
        // The first figure counts the rows in hand and the state supplies the total, which is why
        // both rowsChanged and the state's changed signal have to refresh this text.
        _count->setText(shownOfTotalText(int(list->rows().size()), *list->state(), QStringLiteral("tickets")));
    };
    connect(list, &PagedListBase::rowsChanged, this, [this, list, showCount] {
        _model->showRows(list->rows());
        showCount();
    });
    // The total lands with the page's figures.
    connect(list->state(), &PagedListState::changed, this, showCount);
    // The list belongs to the controller and may already hold rows when the page is made again. No
    // signal comes for those, so the model and the count are filled once here.
    _model->showRows(list->rows());
    showCount();
    connect(list, &PagedListBase::queryChanged, this, &AgentSupportScreen::syncFilters);
    // The page size lives in the state and the other filters in the query, so the controls have to
    // follow both signals.
    connect(list->state(), &PagedListState::changed, this, &AgentSupportScreen::syncFilters);
    syncFilters();
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) { openRow(row); });
    // A slot cannot wait for a coroutine, so the sheet's task is started and left to run under
    // this screen's tag.
    connect(_page, &ListPageScaffold::filtersRequested, this, [this] { fireAndForget(openFilterSheet(), kAgentQueueTag); });
    // Chosen at the moment focus is needed, since the page may have changed between wide and
    // narrow after it was built.
    PageFocus::setFirst(this, [this]() -> QWidget* { return _page->isWide() ? _search : _narrowSearch; });
}

// Describes the filters once for any target: the list itself for the toolbar, a draft for the
// sheet. The order of the add calls is the order of the toolbar's controls, which the constructor
// labels and sizes by index.
FilterSet AgentSupportScreen::queueFilters(FilterTarget<SupportQueueQuery> target, std::function<int()> size,
                                           std::function<void(int)> chooseSize)
{
    FilterSet set;
    // The choices are given as a function, so they are asked of the controller when needed and no
    // copy is kept here.
    set.add(target.choice(&SupportQueueQuery::status,
                          {.key = QStringLiteral("supportStatus"), .label = QStringLiteral("Status"),
                           .barName = QStringLiteral("Status"), .allText = QStringLiteral("All Statuses"),
                           .options = [] { return AgentSupportController::statusOptions(); }}));
    set.add(target.choice(&SupportQueueQuery::requestType,
                          {.key = QStringLiteral("supportType"), .label = QStringLiteral("Type"),
                           .barName = QStringLiteral("Type"), .allText = QStringLiteral("All Types"),
                           .options = [] { return AgentSupportController::requestTypeOptions(); }}));
    set.add(target.choice(&SupportQueueQuery::userType,
                          {.key = QStringLiteral("supportUserType"), .label = QStringLiteral("User Type"),
                           .barName = QStringLiteral("User Type"), .allText = QStringLiteral("All Users"),
                           .options = [] { return AgentSupportController::userTypeOptions(); }}));
    set.add(FilterSet::pageSizeField(QStringLiteral("supportRowsBox"), QStringLiteral("Rows per page"), kAgentQueuePageSizes, size,
                                     chooseSize));
    return set;
}

// Brings the controls and the page's filter mark in line with the list. It runs on each query and
// state change, so it must not change either itself, or it would set itself off again.
void AgentSupportScreen::syncFilters()
{
    _filters.refresh(_toolbar);
    // Without a controller the page shows no active filters, and the queue is not touched.
    _page->setFiltersActive(_c && _c->queue()->hasFilters());
}

void AgentSupportScreen::openRow(int row)
{
    // The row number comes from a signal, so it is checked against the rows the model holds now
    // before it is used.
    if (!_c || row < 0 || row >= _model->rows().size())
        return;
    const QString id = SupportCells::idText(_model->row(row));
    // A ticket without an id has no detail page to go to, and the press does nothing.
    if (!id.isEmpty())
        _c->navigateToSupportRequestDetails(id);
}

QCoro::Task<void> AgentSupportScreen::openFilterSheet()
{
    if (!_c)
        co_return;
    // The sheet's choices and size wait in drafts of its own until "Apply".
    const FilterSet::SheetOptions sheet{.objectName = QStringLiteral("supportFiltersSheet"), .clearText = QStringLiteral("Clear"),
                                        .clearAlways = true, .applyText = QStringLiteral("Apply")};
    // The lambda keeps its own copy of the controller handle and does not capture the screen, so
    // clearing needs nothing from the page.
    const std::function<void()> clearAll = [c = _c] {
        if (c)
            fireAndForget(c->clearFilters(), kAgentQueueTag);
    };
    // The same queueFilters builds the sheet's fields, this time against the sheet's draft, so the
    // toolbar and the sheet offer the same choices.
    co_await openSizedDraftSheet<SupportTicketRow, SupportQueueQuery>(this, _c->queue(), &AgentSupportScreen::queueFilters, sheet, clearAll);
}
