#pragma once

#include "foundation/registry.h"
#include "tenant_portal/controllers/tenant_billing_controller.h"
#include "ui/list/column_list_page.h"

#include <QJsonObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

class PlainLabel;
class QHBoxLayout;

using TenantBillingModel = ColumnTableModel<QJsonObject>;

// The tenant's billing page: one of the four sections (leases, bills,
// payments, account statement) of the registered TenantBillingController.
// From desktop widths a table with the pager, below them cards that load the
// next page at their end. The account statement is a page of its own over
// this one (TenantAccountStatementScreen): make() gives each section its page.
class TenantBillingSectionScreen : public ColumnListPage<QJsonObject> {
    Q_OBJECT
public:
    static TenantBillingSectionScreen* make(TenantBillingSection section, QWidget* parent = nullptr);
    explicit TenantBillingSectionScreen(TenantBillingSection section, QWidget* parent = nullptr);
    ~TenantBillingSectionScreen() override;

    TenantBillingSection section() const { return _section; }
    TenantBillingController* controller() const { return _controller.get(); }

    // The section's table columns.
    static QList<TenantBillingModel::Column> columns(TenantBillingSection section);
    // "Leases", "Bills", "Payments", "Account Statement".
    static QString title(TenantBillingSection section);

protected:
    // Page 1 of the section with reset (Refresh, Refresh statement, a new page).
    QCoro::Task<void> refresh();
    // Stretches every column but `fixed` and the actions column.
    TenantBillingList* list() const { return _list.data(); }
    QHBoxLayout* titleRow() const { return _titleRow; }
    PlainLabel* titleLabel() const { return _titleLabel; }

private:
    // A row's action ("view", "terminate", "receipt").
    void rowAction(const QJsonObject& row, const QString& action) override;
    QWidget* buildTitleWidget();
    void syncRows();
    void syncTitle();

    TenantBillingSection _section;
    Held<TenantBillingController> _controller;
    QPointer<TenantBillingList> _list;
    QHBoxLayout* _titleRow = nullptr;
    PlainLabel* _titleLabel = nullptr;
};
