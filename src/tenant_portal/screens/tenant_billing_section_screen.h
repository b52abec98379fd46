#pragma once

#include "foundation/registry.h"
#include "tenant_portal/controllers/tenant_billing_controller.h"
#include "ui/list/column_table_model.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class BalanceBadge;
class DateTextField;
class ListPageScaffold;
class PlainLabel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class WidthFollower;

using TenantBillingModel = ColumnTableModel<QJsonObject>;

// The statement filters as the page holds them (typed, not yet applied):
// the search text, the chosen entry type and the two days as "yyyy-MM-dd".
struct TenantStatementFields {
    QString search;
    std::optional<QString> entryType{};
    QString dateFrom;
    QString dateTo;
};

// The tenant's billing page: one of the four sections (leases, bills,
// payments, account statement) of the registered TenantBillingController.
// From desktop widths a table with the pager, below them cards that load the
// next page at their end. The account statement adds its header (entries,
// current balance, search, Download, Refresh statement) and filter row on
// wide windows, and the balance box, an instant search and a filter sheet on
// narrow ones; the filter fields belong to the page, the requests carry the
// filters last applied. A page made anew shows those applied filters.
class TenantBillingSectionScreen : public QWidget {
    Q_OBJECT
public:
    explicit TenantBillingSectionScreen(TenantBillingSection section, QWidget* parent = nullptr);
    ~TenantBillingSectionScreen() override;

    TenantBillingSection section() const { return _section; }
    TenantBillingController* controller() const { return _controller.get(); }
    ListPageScaffold* scaffold() const { return _page; }
    TenantBillingModel* model() const { return _model; }

    // The section's table columns.
    static QList<TenantBillingModel::Column> columns(TenantBillingSection section);
    // "Leases", "Bills", "Payments", "Account Statement".
    static QString title(TenantBillingSection section);

    // The statement filter fields as they stand.
    TenantStatementFields fields() const { return _fields; }
    // Filters are set (for the narrow filter button): an entry type or a day (not the search).
    bool filtersMarked() const;

    // Page 1 of the section with reset (Refresh, Refresh statement, a new page).
    QCoro::Task<void> refresh();
    // Page 1 of the statement with reset and the page's fields as its filters.
    QCoro::Task<void> applyAccountFilters();
    // Empties the fields, then applies them (it fetches even when nothing was set).
    QCoro::Task<void> clearAccountFilters();
    // Runs a row's action ("view", "receipt").
    void runRowAction(int row, const QString& action);
    // The filter sheet (narrow account section).
    QCoro::Task<void> openFilterSheet();

private:
    QWidget* buildTitleWidget();
    QWidget* buildAccountHeader();
    QWidget* buildFilterRow();
    QWidget* buildNarrowAccount();
    DateTextField* makeDateField(const QString& name, const QString& hint, bool start);
    QComboBox* makeEntryTypeBox(const QString& name);
    QLineEdit* makeSearchField(const QString& name, const QString& hint);
    void updateWidthClass();
    void syncRows();
    void syncTitle();
    void syncEntryTypes();
    void syncFields();
    void setSearch(const QString& text, QLineEdit* from);
    void setEntryType(std::optional<QString> type);
    void setDate(bool start, const QString& text);

    TenantBillingSection _section;
    Held<TenantBillingController> _controller;
    QPointer<TenantBillingList> _list;
    TenantBillingModel* _model = nullptr;
    ListPageScaffold* _page = nullptr;
    WidthFollower* _width = nullptr;
    TenantStatementFields _fields;

    PlainLabel* _titleLabel = nullptr;
    QWidget* _titleRow = nullptr;
    QWidget* _accountHeader = nullptr;
    PlainLabel* _entriesLabel = nullptr;
    QList<BalanceBadge*> _badges;
    QList<QLineEdit*> _searchFields;
    QList<QComboBox*> _entryTypeBoxes;
    QList<DateTextField*> _startFields;
    QList<DateTextField*> _endFields;
    QToolButton* _filterButton = nullptr;
    QWidget* _filterDot = nullptr;
    QPointer<QComboBox> _sheetTypes;
};
