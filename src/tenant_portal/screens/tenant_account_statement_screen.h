#pragma once

#include "tenant_portal/screens/tenant_billing_section_screen.h"

#include <QPointer>
#include <optional>

class BalanceBadge;
class DateTextField;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class WidthFollower;

// The statement filters as the page holds them (typed, not yet applied):
// the search text, the chosen entry type and the two days as "yyyy-MM-dd".
struct TenantStatementFields {
    QString search;
    std::optional<QString> entryType{};
    QString dateFrom;
    QString dateTo;
};

// The account statement section of the tenant's billing page. Over the
// section's list it adds its header (entries, current balance, search,
// Download, Refresh statement) and filter row on wide windows, and the
// balance box, an instant search and a filter sheet on narrow ones. The
// filter fields belong to the page (every copy shows one value); the
// requests carry the filters last applied, which a page made anew shows.
class TenantAccountStatementScreen : public TenantBillingSectionScreen {
    Q_OBJECT
public:
    explicit TenantAccountStatementScreen(QWidget* parent = nullptr);
    ~TenantAccountStatementScreen() override;

private:
    // Filters are set (for the narrow filter button): an entry type or a day (not the search).
    bool filtersMarked() const;
    // Page 1 of the statement with reset and the page's fields as its filters.
    QCoro::Task<void> applyAccountFilters();
    // Empties the fields, then applies them (it fetches even when nothing was set).
    QCoro::Task<void> clearAccountFilters();
    // The filter sheet (narrow windows).
    QCoro::Task<void> openFilterSheet();

    QWidget* buildAccountHeader();
    QWidget* buildFilterRow();
    QWidget* buildNarrowAccount();
    DateTextField* makeDateField(const QString& name, const QString& hint, bool start);
    QComboBox* makeEntryTypeBox(const QString& name);
    QLineEdit* makeSearchField(const QString& name, const QString& hint);
    BalanceBadge* makeBadge(const QString& name);
    QPushButton* makeDownloadButton(const QString& name, const QString& text);
    QLineEdit* shownSearchField() const;
    void updateWidthClass();
    void syncBalance();
    void syncEntryTypes();
    void syncFields();
    void setSearch(const QString& text, QLineEdit* from);

    WidthFollower* _width = nullptr;
    TenantStatementFields _fields;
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
