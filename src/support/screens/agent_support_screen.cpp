#include "support/screens/agent_support_screen.h"

#include "support/screens/agent_support_rows.h"
#include "support/screens/support_ticket_cells.h"
#include "support/support_timings.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/status_chip_delegate.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/theme/theme_controller.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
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
    _model = new Model(AgentSupportRows::columns(), [](const SupportTicketRow& r) -> QList<RowAction> {
        const QString id = SupportCells::idText(r);
        return {{.key = QStringLiteral("view"), .text = QStringLiteral("View"), .tooltip = QStringLiteral("View ticket"),
                 .accessibleName = QStringLiteral("View ticket #") + id, .icon = QStringLiteral("eye")}};
    }, this);
    _model->setRowName([this](int row) {
        const QString id = SupportCells::idText(_model->row(row));
        return QStringLiteral("agent-support-ticket-") + (id.isEmpty() ? QString::number(row) : id);
    });
    _page = new ListPageScaffold(agentQueueScaffoldOptions(), _model, list, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    _page->table()->setItemDelegateForColumn(AgentSupportRows::statusColumn, new StatusChipDelegate(_page->table()));
    _page->cards()->setItemDelegate(new AccentCardDelegate([this](int row) {
        return row >= 0 && row < _model->rows().size() ? AgentSupportRows::card(_model->row(row)) : AccentCard{};
    }, _page->cards()));

    // "Support Tickets" and the number of rows shown.
    auto* title = new QWidget();
    auto* titleColumn = new QVBoxLayout(title);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(2);
    PlainLabel* heading = PlainLabel::make(QStringLiteral("Support Tickets"), 20, 700, ThemeController::current().textPrimary,
                                           QStringLiteral("supportQueueTitle"));
    _count = PlainLabel::make(QString(), QStringLiteral("supportQueueCount"));
    titleColumn->addWidget(heading);
    titleColumn->addWidget(_count);
    _page->setTitleWidget(title);

    _search = makeSearchField(QStringLiteral("supportQueueSearch"));
    _search->setFixedWidth(280);
    _narrowSearch = makeSearchField(QStringLiteral("supportQueueNarrowSearch"));
    QPointer<AgentSupportScreen> self(this);
    _filters = queueFilters(FilterTarget<SupportQueueQuery>::onList(list), [self] { return self && self->_c ? self->_c->pageSize() : 5; },
                            [self](int n) {
                                if (self && self->_c)
                                    self->_c->changePageSize(n);
                            });
    _toolbar = new QWidget();
    _toolbar->setObjectName(QStringLiteral("supportQueueFilterRow"));
    auto* row = new QHBoxLayout(_toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(_search);
    const QStringList labels{QStringLiteral("Status"), QStringLiteral("Type"), QStringLiteral("User Type"), QStringLiteral("Rows")};
    const QList<QWidget*> controls = _filters.barControls(this);
    for (int i = 0; i < controls.size(); ++i) {
        FilterWidgets::fitBarField(controls.at(i), i == 3 ? 80 : 150);
        row->addWidget(FilterWidgets::labelledField(labels.value(i), controls.at(i)), 0, Qt::AlignBottom);
    }
    row->addStretch();
    _page->setToolbar(_toolbar);
    _page->setNarrowToolbar(_narrowSearch);
    _page->setSearchField(_search);

    const auto showRows = [this, list] {
        _model->showRows(list->rows());
        _count->setText(QString::number(list->rows().size()) + QStringLiteral(" tickets"));
    };
    connect(list, &PagedListBase::rowsChanged, this, showRows);
    showRows();
    connect(list, &PagedListBase::queryChanged, this, &AgentSupportScreen::syncFilters);
    connect(list->state(), &PagedListState::changed, this, &AgentSupportScreen::syncFilters);
    syncFilters();
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) { openRow(row); });
    connect(_page, &ListPageScaffold::filtersRequested, this, [this] { fireAndForget(openFilterSheet(), kAgentQueueTag); });
    PageFocus::setFirst(this, [this]() -> QWidget* { return _page->isWide() ? _search : _narrowSearch; });
}

DelayedSearchField* AgentSupportScreen::makeSearchField(const QString& objectName)
{
    DelayedSearchField::Options so;
    so.placeholder = QStringLiteral("Search tickets...");
    so.objectName = objectName;
    so.clearButton = false;
    so.delay = [] { return SupportTimings::current().searchDelay; };
    auto* field = new DelayedSearchField(so);
    field->setAccessibleName(QStringLiteral("Search tickets"));
    // Never squeezed below its padded text.
    field->setMinimumHeight(48);
    SupportQueueList* list = _c->queue();
    QPointer<AgentSupportScreen> self(this);
    // The field shows the search in force when the page is made again.
    followListSearch<SupportQueueList>(field, list, [self](QString t) -> QCoro::Task<void> {
        if (self && self->_c)
            return self->_c->searchSupportRequests(std::move(t));
        return []() -> QCoro::Task<void> { co_return; }();
    });
    // Its clear mark empties the field and the search and filters with it.
    FilterWidgets::clearIcon(field, [self] {
        if (self && self->_c)
            fireAndForget(self->_c->clearFilters(), kAgentQueueTag);
    });
    // The wide and the narrow field show one text.
    connect(field, &QLineEdit::textChanged, this, [this, field](const QString& t) {
        DelayedSearchField* other = field == _search ? _narrowSearch : _search;
        if (other && other->text() != t)
            other->setTextQuietly(t);
    });
    return field;
}

FilterSet AgentSupportScreen::queueFilters(FilterTarget<SupportQueueQuery> target, std::function<int()> size,
                                           std::function<void(int)> chooseSize)
{
    FilterSet set;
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
    FilterSet::Field rows{.key = QStringLiteral("supportRowsBox"), .label = QStringLiteral("Rows per page")};
    rows.make = [size, chooseSize]() -> QWidget* {
        auto* box = new QComboBox();
        box->setObjectName(QStringLiteral("supportRowsBox"));
        box->setAccessibleName(QStringLiteral("Rows"));
        for (const int n : kAgentQueuePageSizes)
            box->addItem(QString::number(n), n);
        box->setCurrentIndex(std::max(0, int(kAgentQueuePageSizes.indexOf(size()))));
        QObject::connect(box, &QComboBox::activated, box, [box, chooseSize](int index) { chooseSize(box->itemData(index).toInt()); });
        return box;
    };
    rows.sync = [size](QWidget* control) {
        if (auto* box = qobject_cast<QComboBox*>(control))
            box->setCurrentIndex(std::max(0, int(kAgentQueuePageSizes.indexOf(size()))));
    };
    set.add(rows);
    return set;
}

void AgentSupportScreen::syncFilters()
{
    _filters.refresh(_toolbar);
    _page->setFiltersActive(_c && _c->queue()->hasFilters());
}

void AgentSupportScreen::openRow(int row)
{
    if (!_c || row < 0 || row >= _model->rows().size())
        return;
    const QString id = SupportCells::idText(_model->row(row));
    if (!id.isEmpty())
        _c->navigateToSupportRequestDetails(id);
}

QCoro::Task<void> AgentSupportScreen::openFilterSheet()
{
    if (!_c)
        co_return;
    QPointer<AgentSupportScreen> self(this);
    Held<AgentSupportController> c = _c;
    // The sheet's choices and size wait in drafts of its own until "Apply".
    auto draft = std::make_shared<SupportQueueQuery>(c->queue()->query());
    auto draftSize = std::make_shared<int>(c->pageSize());
    const FilterSet sheetFilters = queueFilters(FilterTarget<SupportQueueQuery>::onDraft(draft.get()),
                                                [draftSize] { return *draftSize; }, [draftSize](int n) { *draftSize = n; });
    FilterSet::SheetOptions sheet;
    sheet.objectName = QStringLiteral("supportFiltersSheet");
    sheet.clearText = QStringLiteral("Clear");
    sheet.clearAlways = true;
    sheet.applyText = QStringLiteral("Apply");
    sheet.apply = [c, draft, draftSize] {
        if (!c)
            return;
        SupportQueueList* list = c->queue();
        list->storeFilters(*draft);
        if (*draftSize != c->pageSize())
            list->changePageSize(*draftSize); // page 1 at the new size, with the filters stored
        else
            fireAndForget(list->applyFilters(*draft), kAgentQueueTag);
    };
    const std::function<void()> clearAll = [c] {
        if (c)
            fireAndForget(c->clearFilters(), kAgentQueueTag);
    };
    co_await sheetFilters.openSheet(this, sheet, c->queue()->hasFilters(), clearAll);
}
