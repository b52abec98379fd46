#pragma once

#include "billing/models/billing_records.h"

#include <QWidget>

class QVBoxLayout;

// One reconciled payment in full, from its list record; it sends nothing.
// The whole window under 600 px, a 700 px box otherwise.
class ViewPaymentDetailsDialog : public QWidget {
    Q_OBJECT
public:
    explicit ViewPaymentDetailsDialog(PaymentListItem payment, const QWidget* context = nullptr);

    // "05 Mar 2025" (en_US), the date as held.
    static QString _formatDateOnly(const std::optional<JsonDateTime>& date);
    // "05 Mar 2025, 02:30 PM" (en_US), the time as held.
    static QString formatDateTime(const std::optional<JsonDateTime>& date);
    static bool showsBillDetails(const PaymentListItem& p) { return p.billId.has_value(); }
    static bool showsBankDetails(const PaymentListItem& p);

    bool fillsWindow() const { return _fillsWindow; }
    static void show(const PaymentListItem& payment, QWidget* context);

private:
    void section(QVBoxLayout* column, const QString& title, const QString& objectName);
    void row(QVBoxLayout* column, const QString& label, const QString& value, const QString& objectName);

    PaymentListItem _payment;
    bool _fillsWindow = false;
};
