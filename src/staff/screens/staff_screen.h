#pragma once

#include "staff/models/staff.h"

#include <QWidget>

class ListPageScaffold;
class QLineEdit;
class RegisterBars;
class StaffController;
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
    // The frame: its table, pager, grouped cards and empty state.
    ListPageScaffold* scaffold() const { return _page; }
    // The filter bars: the "staffStatus" and "staffRole" drop-downs and chips.
    RegisterBars* bars() const { return _bars; }
    // The search field on show.
    QLineEdit* searchField() const;
    ColumnTableModel<StaffListItem>* tableModel() const { return _model; }

private:
    void rowAction(int row, const QString& key);

    StaffController* _c;
    ColumnTableModel<StaffListItem>* _model;
    ListPageScaffold* _page;
    RegisterBars* _bars;
};
