#pragma once

#include "billing/models/billing_records.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/column_table_model.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "billing/controllers/billing_controller.h"
#include "foundation/list/export_flow.h"
class ListPageScaffold;
class QBoxLayout;
class QComboBox;
class QPushButton;

using ReconciledPaymentsModel = ColumnTableModel<PaymentListItem>;

// The reconciled tenant payments: the registered BillingController's payment
// list as a table with the pager on wide windows and as cards with load-more
// below desktop widths, with the tenant, property, method and date filters (a
// row on wide windows, a sheet below), the reset of every filter, the export
// dialog, the details dialog and the receipt download. Its first frame asks
// for page 1 once, forced, with the filters and page size the controller holds.
class ReconciledPaymentsTab : public QWidget {
    Q_OBJECT
public:
    explicit ReconciledPaymentsTab(QWidget* parent = nullptr);

    static QList<ReconciledPaymentsModel::Column> columns();
    // "View Details", and "Receipt" only for a payment with an id.
    static QList<RowAction> rowActions(const PaymentListItem& payment);
    // The method chip's colour family and text ("MOBILE MONEY", "N/A").
    static QColor methodColor(const std::optional<QString>& method);
    static QString methodText(const std::optional<QString>& method);
    // "KSh 15000.50", or "N/A".
    static QString tableAmount(const std::optional<double>& amount);
    // "KSh 12346", or "KSh 0".
    static QString cardAmount(const std::optional<double>& amount);
    static QString _formatDate(const std::optional<JsonDateTime>& date);
    // The applied filters as the export dialog lists them, in order.
    static QList<QPair<QString, QString>> appliedFilters(const BillingController& c);
    // What an export hands over: the format and the filters as the payments request sends them.
    static QList<QPair<QString, QString>> exportQuery(const BillingController& c, const QString& format);
    // Where the export goes and what it says: the payments list with "download" and "format".
    static ExportSpec exportSpec();
    // The export of the list as filtered now, busy while it runs.
    ExportFlow* exportFlow() const { return _export; }
    static bool _hasActiveFilters(const BillingController& c);

    ReconciledPaymentsModel* model() const { return _model; }
    ListPageScaffold* scaffold() const { return _page; }
    QComboBox* methodFilter() const { return _method; }
    BillingController* controller() const { return _controller; }

    // The wide filter row's controls.
    QPushButton* dateFilter(bool start) const { return start ? _bar.start : _bar.end; }
    QPushButton* tenantFilter() const { return _bar.tenant; }
    QPushButton* propertyFilter() const { return _bar.property; }
    // The filters sheet while it is open (else null).
    QWidget* filtersSheet() const { return _sheet.box; }
    // Light rows as pick-list rows: those whose id is a whole number, named
    // by "name" (tenants) or "property_name" then "name" (properties).
    static QList<SearchablePickList::Item> pickItems(const QList<QJsonObject>& rows, bool tenants);

    void _showTenantSearchDialog();
    void _showPropertySearchDialog();
    void _selectPaymentDate(bool start);
    void _clearAllFilters();
    void _showExportReconciledPaymentsDialog();
    void _showMobileFiltersSheet();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // One set of the five filter controls: the wide row's, or the sheet's.
    struct FilterControls {
        QPointer<QWidget> box;
        QPushButton* tenant = nullptr;
        QPushButton* property = nullptr;
        QComboBox* method = nullptr;
        QPushButton* start = nullptr;
        QPushButton* end = nullptr;
        QPushButton* clearAll = nullptr; // the sheet's "Clear All"
    };
    FilterControls buildFilterControls(QBoxLayout* layout, QWidget* box);
    void syncFilters(const FilterControls& controls);
    void sync();
    void choose(bool tenant, const std::optional<SearchablePickList::Item>& item);

    QPointer<BillingController> _controller;
    ExportFlow* _export = nullptr;
    ReconciledPaymentsModel* _model = nullptr;
    ListPageScaffold* _page = nullptr;
    FilterControls _bar;
    FilterControls _sheet;
    QComboBox* _method = nullptr;
    std::optional<QString> _selectedTenantName;
    std::optional<QString> _selectedPropertyName;
    bool _started = false;
};
