#pragma once

#include "expenses/models/expense_models.h"
#include "foundation/registry.h"

#include <QColor>
#include <QMap>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class DetailPageScaffold;
class DetailState;
class ExpensesController;
class PlainLabel;
class QBoxLayout;

// One general expense in three cards (overview, payment, reference and
// audit) under a bar with its category and payment badge; its actions
// (payment, edit, delete) in a side drawer. It shows and acts on the
// controller's expense only while that expense is the route's.
class ExpenseDetailsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpenseDetailsScreen(QString expenseId, QWidget* parent = nullptr);

    struct PaymentStatus {
        QString text;
        QColor colour;
    };
    // From the amounts alone: "Pending" (nothing paid), "Partially Paid", "Fully Paid".
    static PaymentStatus paymentStatus(const GeneralExpense& expense);
    // "Mar 05, 2025 14:30" (en_US, as held), the date alone without the time; "N/A" for none.
    static QString _formatDate(const std::optional<QDateTime>& date, bool includeTime = true);
    // "bank_transfer" -> "Bank Transfer"; "N/A" for none or empty.
    static QString _prettyText(const std::optional<QString>& text);
    // "KSh 12,500.00".
    static QString money(const Money& amount);
    // Nothing paid and not marked paid.
    static bool canEdit(const GeneralExpense& expense);

    // The route's expense while it is shown, else none.
    std::optional<GeneralExpense> shown() const;
    DetailPageScaffold* scaffold() const { return _page; }
    DetailState* state() const { return _state; }
    PlainLabel* badge() const { return _badge; }
    // The value shown under a card row's label ("Payment Status"), or none.
    std::optional<QString> value(const QString& label) const;
    bool cardsSideBySide() const;

    // A new expense id while the page is shown: loads it.
    void setExpenseId(const QString& id);
    QCoro::Task<void> _loadExpense();
    // The drawer; a tile acts on the expense shown when it was opened, once the drawer has gone.
    void openActions();
    QCoro::Task<void> act(QString key, GeneralExpense expense);
    QCoro::Task<void> _showProcessPaymentDialog(GeneralExpense expense);
    QCoro::Task<void> _showEditExpenseDialog(GeneralExpense expense);
    QCoro::Task<void> _showDeleteExpenseConfirmation(qint64 id);

private:
    void sync();
    void layoutCards();
    QWidget* card(const QString& objectName, const QString& icon, const QString& title, const QStringList& labels);
    void leaveToList();

    Held<ExpensesController> _c;
    QString _id;
    DetailState* _state;
    DetailPageScaffold* _page;
    PlainLabel* _badge;
    QBoxLayout* _cardRow;
    QMap<QString, PlainLabel*> _values;
    bool _deleting = false;
};
