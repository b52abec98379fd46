#pragma once

#include "foundation/registry.h"
#include "tenant_portal/controllers/tenant_billing_controller.h"
#include "ui/list/column_list_page.h"

#include <QJsonObject>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class BalanceBadge;
class DateTextField;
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
class TenantBillingSectionScreen : public ColumnListPage<QJsonObject> {
    Q_OBJECT
public:
    explicit TenantBillingSectionScreen(TenantBillingSection section, QWidget* parent = nullptr);
    ~TenantBillingSectionScreen() override;

    TenantBillingSection section() const { return _section; }
    TenantBillingController* controller() const { return _controller.get(); }

    // The section's table columns.
    static QList<TenantBillingModel::Column> columns(TenantBillingSection section);
    // "Leases", "Bills", "Payments", "Account Statement".
    static QString title(TenantBillingSection section);

private:
    // Filters are set (for the narrow filter button): an entry type or a day (not the search).
    bool filtersMarked() const;
    // Page 1 of the section with reset (Refresh, Refresh statement, a new page).
    QCoro::Task<void> refresh();
    // Page 1 of the statement with reset and the page's fields as its filters.
    QCoro::Task<void> applyAccountFilters();
    // Empties the fields, then applies them (it fetches even when nothing was set).
    QCoro::Task<void> clearAccountFilters();
    // A row's action ("view", "terminate", "receipt").
    void rowAction(const QJsonObject& row, const QString& action) override;
    // The filter sheet (narrow account section).
    QCoro::Task<void> openFilterSheet();

    QWidget* buildTitleWidget();
    QWidget* buildAccountHeader();
    QWidget* buildFilterRow();
    QWidget* buildNarrowAccount();
    DateTextField* makeDateField(const QString& name, const QString& hint, bool start);
    QComboBox* makeEntryTypeBox(const QString& name);
    QLineEdit* makeSearchField(const QString& name, const QString& hint);
    BalanceBadge* makeBadge(const QString& name);
    QPushButton* makeDownloadButton(const QString& name, const QString& text);
    void updateWidthClass();
    void syncRows();
    void syncTitle();
    void syncEntryTypes();
    void syncFields();
    void setSearch(const QString& text, QLineEdit* from);

    TenantBillingSection _section;
    Held<TenantBillingController> _controller;
    QPointer<TenantBillingList> _list;
    WidthFollower* _width = nullptr;
    TenantStatementFields _fields;

    PlainLabel* _titleLabel = nullptr;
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
