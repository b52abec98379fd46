#pragma once

#include "landlords/models/landlord.h"

#include <QWidget>

class LandlordController;
class ListPageScaffold;
class QLineEdit;
class RegisterBars;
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
    // The frame: its table, pager, grouped cards, index and empty state.
    ListPageScaffold* scaffold() const { return _page; }
    // The filter bars: the status drop-down ("landlordStatus") and chip.
    RegisterBars* bars() const { return _bars; }
    // The search field on show.
    QLineEdit* searchField() const;
    ColumnTableModel<LandlordListItem>* tableModel() const { return _model; }

    // Opens a row's details page; a row without an id goes nowhere.
    static void openLandlord(const LandlordListItem& item);

private:
    LandlordController* _c;
    ColumnTableModel<LandlordListItem>* _model;
    ListPageScaffold* _page;
    RegisterBars* _bars;
};
