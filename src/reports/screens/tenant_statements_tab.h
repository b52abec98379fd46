#pragma once

#include "foundation/list/local_paging.h"
#include "foundation/registry.h"
#include "reports/controllers/reports_controller.h"
#include "ui/list/column_table_model.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class DateField;
class DotSpinner;
class ExportFlow;
class ListCardView;
class ListTableView;
class PlainLabel;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TenantController;
class UnifiedTablePagination;
class WidthFollower;

// The Statements tab: the filter card (tenant search, the period, dates,
// Reset, Refresh, Export; on narrow windows a filter sheet over a working
// copy of the dates), the statement area (busy, empty, or the statement's
// header and ledger, paged in the client) and the download. The statement,
// its flag and its period live in ReportsController; the tenant chosen and
// the ledger's page live here and start afresh with the tab.
class TenantStatementsTab : public QWidget {
    Q_OBJECT
public:
    // `scroll` is the page's scroll area: narrow ledgers reveal more as it nears their end.
    explicit TenantStatementsTab(ReportsController* controller, QScrollArea* scroll = nullptr, QWidget* parent = nullptr);

    const std::optional<QString>& selectedTenantId() const { return _tenantId; }
    const std::optional<QString>& selectedTenantName() const { return _tenantName; }
    const LocalPaging& paging() const { return _paging; }
    // The local time the dot's rule compares against (tests set it).
    void setNow(std::function<QDateTime()> now) { _now = std::move(now); }

    // The events that ask for a statement (a pick is also what the search dialog does).
    void pickTenant(std::optional<QString> id, std::optional<QString> name);
    void setStartDate(std::optional<QDate> date);
    void setEndDate(std::optional<QDate> date);
    void _clearDateFilter();
    void refresh();

    QCoro::Task<void> _showTenantSearchDialog();
    QCoro::Task<void> _showMobileFiltersSheet();
    QCoro::Task<void> _showDownloadDialog();
    QCoro::Task<void> _downloadTenantStatement(QString format);
    void _showEntryDetailsDialog(const LedgerEntry& entry);

    // The narrow ledger's next slice (the marker came into view).
    void revealMore();
    void goToPage(int page);
    void changePageSize(int size);

    bool isWide() const;
    ListTableView* ledgerTable() const { return _table; }
    ListCardView* ledgerCards() const { return _cards; }
    UnifiedTablePagination* pager() const { return _pager; }
    QWidget* revealMarker() const { return _revealMark; }
    QWidget* statementArea() const { return _area; }
    // The ledger rows shown now.
    QList<LedgerEntry> shownEntries() const;

    // The filter sheet's open copy of the dates (none while it is closed).
    struct DraftPeriod {
        std::optional<QDate> start;
        std::optional<QDate> end;
    };
    const std::optional<DraftPeriod>& draft() const { return _draft; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildFilterRow();
    void syncFilters();
    void rebuildStatementArea();
    void updateLedger();
    QWidget* statementView(const TenantStatementReport& statement);
    QWidget* headerCard(const TenantStatementReport& statement);
    QWidget* ledgerCard(const TenantStatementReport& statement);
    void fetchStatement();
    const QList<LedgerEntry>& entries() const;
    QDateTime now() const { return _now ? _now() : QDateTime::currentDateTime(); }

    QPointer<ReportsController> _controller;
    Held<TenantController> _tenants;
    QPointer<QScrollArea> _scroll;
    WidthFollower* _width = nullptr;
    std::function<QDateTime()> _now;
    std::optional<QString> _tenantId;
    std::optional<QString> _tenantName;
    LocalPaging _paging;
    std::optional<DraftPeriod> _draft;
    ExportFlow* _export = nullptr;

    QVBoxLayout* _column = nullptr;
    PlainLabel* _period = nullptr;
    QWidget* _heading = nullptr;
    QWidget* _filterRow = nullptr;
    QVBoxLayout* _filterColumn = nullptr;
    QPushButton* _tenantField = nullptr;
    DotSpinner* _tenantBusy = nullptr;
    DateField* _start = nullptr;
    DateField* _end = nullptr;
    QPushButton* _exportButton = nullptr;
    QToolButton* _exportIcon = nullptr;
    QToolButton* _filterButton = nullptr;
    QWidget* _filterDot = nullptr;
    QWidget* _area = nullptr;
    QPushButton* _headerDownload = nullptr;
    ColumnTableModel<LedgerEntry>* _ledger = nullptr;
    ListTableView* _table = nullptr;
    ListCardView* _cards = nullptr;
    UnifiedTablePagination* _pager = nullptr;
    QWidget* _revealMark = nullptr;
    bool _wide = false;
    bool _started = false;
};
