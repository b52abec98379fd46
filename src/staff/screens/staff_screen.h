#pragma once

#include "staff/models/staff.h"

#include <QWidget>

class GroupedRowsModel;
class ListPageScaffold;
class ListTableView;
class QComboBox;
class QLineEdit;
class QListView;
class QPushButton;
class RegisterBars;
class StaffController;
class UnifiedTablePagination;
template <class Row>
class ColumnTableModel;

// The staff page on the list kit: on desktop widths (1025 and over) a filter
// bar (search, status, role, reset) and "Add Staff" over the table, whose
// rows carry Edit, Archive and View details, with its loading row and the
// pager; below them a search field and chips over the letter-grouped cards
// with their index, load-more and a floating "+". The rows, paging, search
// and filters live in the controller's list.
class StaffScreen : public QWidget {
    Q_OBJECT
public:
    explicit StaffScreen(QWidget* parent = nullptr);

    bool isWide() const;
    StaffController* controller() const { return _c; }
    ListPageScaffold* scaffold() const { return _page; }
    RegisterBars* bars() const { return _bars; }
    // The search field on show.
    QLineEdit* searchField() const;
    ColumnTableModel<StaffListItem>* tableModel() const { return _model; }
    ListTableView* table() const;
    UnifiedTablePagination* pager() const;
    QComboBox* statusBox() const;
    QComboBox* roleBox() const;
    QPushButton* statusChip() const;
    QPushButton* roleChip() const;
    GroupedRowsModel* groupModel() const;
    QListView* cardList() const;

private:
    void rowAction(int row, const QString& key);

    StaffController* _c;
    ColumnTableModel<StaffListItem>* _model;
    ListPageScaffold* _page;
    RegisterBars* _bars;
};
