#pragma once

#include "banking/models/banking_records.h"

#include <QWidget>

class QVBoxLayout;

// Everything the client knows of one bank transaction; it sends nothing.
// The whole window on mobile widths, a dialog of at most 700 otherwise.
class ViewBankTransactionDetailsDialog : public QWidget {
    Q_OBJECT
public:
    explicit ViewBankTransactionDetailsDialog(BankTransactionRecord record, const QWidget* context = nullptr);

    const BankTransactionRecord& record() const { return _record; }
    bool fillsWindow() const { return _fillsWindow; }
    // Opens it as a layer of the window of `context`.
    static void show(const BankTransactionRecord& record, QWidget* context);

private:
    void _buildSectionHeader(QVBoxLayout* column, const QString& title);
    void _buildDetailRow(QVBoxLayout* column, const QString& label, const QString& value, const QString& objectName);

    BankTransactionRecord _record;
    bool _fillsWindow = false;
};
