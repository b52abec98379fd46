#pragma once

#include "records/tenants/tenant_list.h"

#include <QColor>
#include <QList>
#include <QWidget>
#include <qcoro/qcorotask.h>

struct RowAction;
class DelayedSearchField;
class ListPageScaffold;
class QLineEdit;
class RegisterBars;
class TenantController;
template <class Row>
class ColumnTableModel;

// What the tenant list shows of a row, worked out without widgets.
namespace TenantListText {
struct ChipColors {
    QColor fill;
    QColor dot;
    QColor text;
};
// Green for "active", blue for "prospect" (any case), red otherwise.
ChipColors statusChip(const std::optional<QString>& status);
// The row menu: entries, conditions (statuses as the record holds them),
// colours and dividers.
QList<RowAction> rowActions(const TenantListItem& item);
// The trimmed occupation, or "Tenant".
QString occupationOf(const TenantListItem& item);
}

// The agent's tenant register at "/agent/tenants" on the list kit: on
// desktop widths a filter bar (search, status, reset) and "Add Tenant" over
// the table with its loading row and the pager; below them a search field and
// chips over the letter-grouped cards with their index, load-more and a
// floating "+". The rows, paging, search and status live in the controller's
// list. Opening the page sends one list request.
class TenantsScreen : public QWidget {
    Q_OBJECT
public:
    explicit TenantsScreen(QWidget* parent = nullptr);

    bool isWide() const;
    TenantController* controller() const { return _c; }
    // The frame: its table, pager, grouped cards, index and empty state.
    ListPageScaffold* scaffold() const { return _page; }
    // The filter bars: the status drop-down ("tenantStatus") and chip.
    RegisterBars* bars() const { return _bars; }
    // The search field on show.
    DelayedSearchField* searchField() const;
    ColumnTableModel<TenantListItem>* tableModel() const { return _model; }
    bool isEditing() const { return _editing; }

    // A row's menu entry, from either layout.
    void runAction(const QString& key, const TenantListItem& item);
    QCoro::Task<void> editTenant(TenantListItem item);
    QCoro::Task<void> archiveTenant(TenantListItem item);
    QCoro::Task<void> vacateTenant(TenantListItem item);
    void addTenant();
    static void openTenant(const TenantListItem& item);

private:
    void followSearchField(DelayedSearchField* field, bool wide);

    TenantController* _c;
    ColumnTableModel<TenantListItem>* _model;
    ListPageScaffold* _page;
    RegisterBars* _bars;
    bool _editing = false;
};
