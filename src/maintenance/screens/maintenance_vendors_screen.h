#pragma once

#include "maintenance/controllers/maintenance_controller.h"
#include "ui/list/column_table_model.h"
#include "ui/list/filter_set.h"
#include "ui/list/register_bars.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>


using MaintenanceVendorTableModel = ColumnTableModel<MaintenanceVendor>;

// One entry of the narrow directory: a letter heading or a vendor's card.
struct VendorDirectoryEntry {
    QString header;
    std::optional<MaintenanceVendor> vendor;
};
using VendorDirectoryModel = ColumnTableModel<VendorDirectoryEntry>;

namespace VendorDirectory {
// The vendors sorted by their lower-cased name (a missing name counts as empty), each letter's heading before its
// first vendor: the trimmed name's first character upper-cased, "#" for a blank name.
QList<VendorDirectoryEntry> lettered(QList<MaintenanceVendor> vendors);
// "3 open / 7 done": the open count, then completed_jobs_total, else completed_jobs, else 0.
QString jobsText(const MaintenanceVendor& v);
// "Plumbing • Active • 4.5 stars".
QString cardSummary(const MaintenanceVendor& v);
// The contact name, else the phone, else "No contact".
QString cardContact(const MaintenanceVendor& v);
}

// The agency's vendor directory: the controller's vendor list on the kit's
// list frame, with filters, a table and the pager from 1025 px and a search
// field, filter chips and a lettered list below. The page keeps only its
// search fields; term, filters and page size are the list's.
class MaintenanceVendorsScreen : public QWidget {
    Q_OBJECT
public:
    explicit MaintenanceVendorsScreen(QWidget* parent = nullptr);

    static QList<MaintenanceVendorTableModel::Column> columns();

    MaintenanceController* controller() const { return _c; }
    ListPageScaffold* scaffold() const { return _scaffold; }
    RegisterBars* bars() const { return _bars; }
    bool isWide() const { return _scaffold->isWide(); }
    QLineEdit* searchField() const { return _bars->searchField(); }
    MaintenanceVendorTableModel* model() const { return _model; }
    VendorDirectoryModel* directory() const { return _directory; }
    ListTableView* table() const { return _scaffold->table(); }
    // The narrow lettered list.
    ListCardView* list() const { return _scaffold->cards(); }
    QPushButton* resetButton() const { return _reset; }
    UnifiedTablePagination* pager() const { return _scaffold->pager(); }

    // The card menu's archive: asks first, then archives.
    QCoro::Task<void> archiveFromCard(MaintenanceVendor vendor);
    QCoro::Task<void> openForm(std::optional<MaintenanceVendor> vendor);

private:
    void sync();
    void searchAsked(const QString& text);
    void openVendor(const MaintenanceVendor& v);
    void openCardMenu(int row);

    MaintenanceController* _c;
    MaintenanceVendorList* _list;
    MaintenanceVendorTableModel* _model;
    VendorDirectoryModel* _directory;
    ListPageScaffold* _scaffold;
    RegisterBars* _bars;
    QPushButton* _reset;
};
