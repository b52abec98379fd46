#pragma once

#include "landlords/models/landlord.h"

#include <QWidget>

class GroupedRowsModel;
class LandlordController;
class ListPageScaffold;
class ListTableView;
class QComboBox;
class QLineEdit;
class QListView;
class QPushButton;
class RegisterBars;
class UnifiedTablePagination;
template <class Row>
class ColumnTableModel;

// The agent's landlord register on the list kit: on desktop widths a filter
// bar (search, status, reset) and "Add Landlord" over the table with its
// loading row and the pager; below them a search field and chips over the
// letter-grouped cards with their index, load-more and a floating "+". The
// rows, paging, search and status live in the controller's list.
class LandlordsScreen : public QWidget {
    Q_OBJECT
public:
    explicit LandlordsScreen(QWidget* parent = nullptr);

    bool isWide() const;
    LandlordController* controller() const { return _c; }
    ListPageScaffold* scaffold() const { return _page; }
    // The search field on show.
    QLineEdit* searchField() const;
    ColumnTableModel<LandlordListItem>* tableModel() const { return _model; }
    ListTableView* table() const;
    UnifiedTablePagination* pager() const;
    QComboBox* statusBox() const;
    QPushButton* statusChip() const;
    GroupedRowsModel* groupModel() const;
    QListView* cardList() const;
    QWidget* emptyState() const;
    QWidget* indexBar() const;

    // Opens a row's details page; a row without an id goes nowhere.
    static void openLandlord(const LandlordListItem& item);

private:
    LandlordController* _c;
    ColumnTableModel<LandlordListItem>* _model;
    ListPageScaffold* _page;
    RegisterBars* _bars;
};
