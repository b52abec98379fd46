#pragma once

#include <QJsonObject>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

// The read-only details of a billing row as a layer of the window, at most
// 680 wide: a header band with its title and "Close", then the body (which
// scrolls when taller than the window): groups of metric chips and section
// cards, as the row holds them. Nothing is requested; closing returns nothing.
class TenantBillingDetailsDialog : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Payment, Lease, Entry };

    TenantBillingDetailsDialog(Kind kind, const QJsonObject& row, QWidget* context = nullptr);

    // Opens the dialog over `context`'s window; completes when it closes.
    static QCoro::Task<void> show(Kind kind, QJsonObject row, QWidget* context);

    // "Label: value" in one small rounded box (object name "chip_" + label).
    static QWidget* metricChip(const QString& label, const QString& value);

private:
    void finish();
    // A group: a divider before it (not the first), its heading, its chips.
    void chipGroup(const QString& heading, const QList<QPair<QString, QString>>& chips, const QString& objectName);
    // A bordered card with its title and children.
    QVBoxLayout* sectionCard(const QString& title, const QString& objectName);
    void buildPayment(const QJsonObject& row);
    void buildLease(const QJsonObject& row);
    void buildEntry(const QJsonObject& row);

    QVBoxLayout* _body;
    int _groups = 0;
};
