#pragma once

#include "billing/models/billing_records.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/column_list_page.h"

#include <QColor>
#include <QComboBox>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "billing/controllers/billing_controller.h"
#include "foundation/list/export_flow.h"
class QPushButton;

using ReconciledPaymentsModel = ColumnTableModel<PaymentListItem>;

// The reconciled tenant payments: the registered BillingController's payment
// list as a table with the pager on wide windows and as cards with load-more
// below desktop widths, with the tenant, property, method and date filters (a
// row on wide windows, a sheet below), the reset of every filter, the export
// dialog, the details dialog and the receipt download. Its first frame asks
// for page 1 once, forced, with the filters and page size the controller holds.
class ReconciledPaymentsTab : public ColumnListPage<PaymentListItem> {
    Q_OBJECT
public:
    explicit ReconciledPaymentsTab(QWidget* parent = nullptr);

    static QList<ReconciledPaymentsModel::Column> columns();
    // "View Details", and "Receipt" only for a payment with an id.
    static QList<RowAction> rowActions(const PaymentListItem& payment);
    // The method chip's colour family and text ("MOBILE MONEY", "N/A").
    static QColor methodColor(const std::optional<QString>& method);
    static QString methodText(const std::optional<QString>& method);
    // "KSh 15,000.50", or "N/A".
    static QString tableAmount(const std::optional<Money>& amount);
    // "KSh 12,345.60", or "KSh 0.00".
    static QString cardAmount(const std::optional<Money>& amount);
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

    QComboBox* methodFilter() const { return _bar.method; }
    BillingController* controller() const { return _controller; }

    // The wide filter row's controls.
    QPushButton* dateFilter(bool start) const;
    QPushButton* tenantFilter() const;
    QPushButton* propertyFilter() const;
    // The filters sheet while it is open (else null).
    QWidget* filtersSheet() const;
    // Light rows as pick-list rows: those whose id is a whole number, named
    // by "name" (tenants) or "property_name" then "name" (properties).
    static QList<SearchablePickList::Item> pickItems(const QList<QJsonObject>& rows, bool tenants);

    void _clearAllFilters();
    void _showExportReconciledPaymentsDialog();
    void _showMobileFiltersSheet();

protected:
    void showEvent(QShowEvent* event) override;
    void rowAction(const PaymentListItem& payment, const QString& key) override;

private:
    // One set of the five filter controls: the wide row's, or the sheet's.
    struct FilterControls {
        QPointer<PickField> tenant;
        QPointer<PickField> property;
        QPointer<QComboBox> method;
        QPointer<DateField> start;
        QPointer<DateField> end;
        QList<QWidget*> widgets() const { return {tenant.data(), property.data(), method.data(), start.data(), end.data()}; }
    };
    FilterControls buildFilterControls();
    void syncFilters(const FilterControls& controls);
    void sync();
    void choose(bool tenant, const QVariant& id, const QString& name);

    QPointer<BillingController> _controller;
    ExportFlow* _export = nullptr;
    FilterControls _bar;
    FilterControls _sheet;
    std::optional<QString> _selectedTenantName;
    std::optional<QString> _selectedPropertyName;
    bool _started = false;
};
