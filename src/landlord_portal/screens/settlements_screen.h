#pragma once

#include "ui/list/column_table_model.h"
#include "ui/list/filter_set.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

struct Settlement;
class DelayedSearchField;
class LandlordPortalSettlementsController;
class ListPageScaffold;
class PagedListBase;
class QPushButton;

// The landlord's settlements page. One page object shows one tab, fixed when
// it is made: tab 0 ("/landlord/settlements") the settlements, tab 1
// ("/landlord/settlements/ledger") the settlement ledger with its running
// balance. Both are server-paged lists of LandlordPortalSettlementsController
// on the kit's list frame: a table with the pager on wide windows, cards that
// load more at their end on narrow ones, the filters in a sheet there, a
// search that waits for a pause in typing, and Excel, PDF or CSV downloads.
class SettlementsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettlementsScreen(int tabIndex, QWidget* parent = nullptr);

    int tabIndex() const { return _tab; }
    bool showsLedger() const { return _tab == 1; }
    ListPageScaffold* scaffold() const { return _page; }
    ColumnTableModel<Settlement>* settlementsModel() const { return _settlementsModel; }
    ColumnTableModel<QJsonObject>* ledgerModel() const { return _ledgerModel; }
    DelayedSearchField* searchField() const { return _search; }
    DelayedSearchField* narrowSearchField() const { return _narrowSearch; }
    QPushButton* downloadButton() const { return _download; }
    QPushButton* narrowDownloadButton() const { return _narrowDownload; }
    QPushButton* resetButton() const { return _reset; }

    // The export dialog of the tab shown, then the download of the format chosen.
    QCoro::Task<void> download();
    QCoro::Task<void> openFilterSheet();

private:
    void buildSettlements();
    void buildLedger();
    // The tab's list frame over its model and list.
    void frameTab(ColumnModelBase* model, PagedListBase* list, const QString& title, const QString& emptyText,
                  const QString& name);
    void buildBars(const QString& searchText, const QString& downloadNarrowText);
    // What the two tabs wire alike: both search fields, Reset, the chip
    // column, the cards and the refresh on the tab's own changes.
    template <class List, class Row, class CardOf>
    void wireTab(List* list, ColumnTableModel<Row>* model, int chipColumn, std::function<QCoro::Task<void>(QString)> search,
                 std::function<QCoro::Task<void>()> reset, CardOf cardOf,
                 void (LandlordPortalSettlementsController::*filtersChanged)(),
                 void (LandlordPortalSettlementsController::*searchChanged)());
    void sync();
    void openRow(int row);

    int _tab;
    QPointer<LandlordPortalSettlementsController> _c;
    ListPageScaffold* _page = nullptr;
    ColumnTableModel<Settlement>* _settlementsModel = nullptr;
    ColumnTableModel<QJsonObject>* _ledgerModel = nullptr;
    FilterSet _filters;
    QWidget* _toolbar = nullptr;
    DelayedSearchField* _search = nullptr;
    DelayedSearchField* _narrowSearch = nullptr;
    QPushButton* _download = nullptr;
    QPushButton* _narrowDownload = nullptr;
    QPushButton* _reset = nullptr;
};
