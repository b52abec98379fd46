#pragma once

#include "foundation/registry.h"
#include "support/controllers/agent_support_controller.h"
#include "support/screens/agent_support_rows.h"
#include "ui/list/filter_set.h"
#include "ui/list/filter_target.h"

#include <QWidget>
#include <optional>

class DelayedSearchField;
class ListPageScaffold;
class QLabel;

// The agency's support queue: a table with its pager from desktop widths,
// cards that load the next page below them, the search (800 ms after the
// last change) and the status, type, user type and page size filters, in a
// bar on wide windows and a sheet on narrow ones. The sheet's choices wait
// for its "Apply"; closing it otherwise drops them.
class AgentSupportScreen : public QWidget {
    Q_OBJECT
public:
    using Model = AgentSupportRows::Model;

    explicit AgentSupportScreen(QWidget* parent = nullptr);

    ListPageScaffold* scaffold() const { return _page; }
    DelayedSearchField* searchField() const { return _search; }
    DelayedSearchField* narrowSearchField() const { return _narrowSearch; }
    QLabel* countLabel() const { return _count; }
    Model* model() const { return _model; }

private:
    QCoro::Task<void> openFilterSheet();
    // The four filters over `target` (the list, or the sheet's draft) and a page size.
    static FilterSet queueFilters(FilterTarget<SupportQueueQuery> target, std::function<int()> size,
                                  std::function<void(int)> chooseSize);
    void openRow(int row);
    void syncFilters();

    Held<AgentSupportController> _c;
    Model* _model = nullptr;
    ListPageScaffold* _page = nullptr;
    DelayedSearchField* _search = nullptr;
    DelayedSearchField* _narrowSearch = nullptr;
    QWidget* _toolbar = nullptr;
    QLabel* _count = nullptr;
    FilterSet _filters;
};
