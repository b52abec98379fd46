#pragma once

#include "financials/controllers/unreconciled_payments_controller.h"
#include "foundation/registry.h"
#include "ui/list/column_list_page.h"

struct PaintedCardSpec;
class QVariantAnimation;

using UnmappedPaymentsModel = ColumnTableModel<UnmappedPayment>;

// The channel payments waiting to be mapped: one server page as a table from
// the desktop width up and as cards below it, the pager under either, the
// export of every row, and the map dialog on any row. Registers the
// controller (its start-up loads page 1 at size 5); rows stay on screen while
// a page loads. With no rows it explains how automatic mapping works, or
// shows why the load failed with "Try Again".
class UnreconciledPaymentsTab : public ColumnListPage<UnmappedPayment> {
    Q_OBJECT
public:
    explicit UnreconciledPaymentsTab(QWidget* parent = nullptr);

    static QList<UnmappedPaymentsModel::Column> columns();
    // "View & Map", named after the row's reference.
    static QList<RowAction> rowActions(const UnmappedPayment& payment);
    // A narrow card: the date with an orange "Unmapped" badge, provider and
    // reference side by side, the amount in green and a full-width "Resolve".
    static PaintedCardSpec cardSpec(const UnmappedPayment& payment);
    // The day as every page shows one, the text as sent when it is no date, "N/A" when missing.
    static QString dateText(const std::optional<QString>& timestamp);
    // As every page shows money; "KSh 0.00" when missing.
    static QString amountText(const std::optional<Money>& amount);

    UnreconciledPaymentsController* controller() const { return _controller.get(); }
    QWidget* emptyPanel() const { return _empty; }
    QWidget* risingPill() const { return _pill; }
    QVariantAnimation* pillAnimation() const { return _pillAnimation; }

    void _showExportUnreconciledPaymentsDialog();
    void openMapDialog(int row) { _model->requestRowAction(row, QStringLiteral("map")); }

protected:
    void rowAction(const UnmappedPayment& payment, const QString& key) override;

private:
    QWidget* _buildEmptyState();

    // Route-scoped: empty as soon as the registry disposes it.
    Held<UnreconciledPaymentsController> _controller;
    QWidget* _empty = nullptr;
    QWidget* _pill = nullptr;
    QVariantAnimation* _pillAnimation = nullptr;
};
