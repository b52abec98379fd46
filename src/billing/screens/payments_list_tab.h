#pragma once

#include "billing/controllers/billing_controller.h"
#include "ui/list/column_table_model.h"
#include "ui/list/filter_set.h"
#include "ui/list/filter_target.h"

#include <QColor>
#include <QString>
#include <QWidget>

class DelayedSearchField;
class ListPageScaffold;
class PlainLabel;
class QComboBox;

using PaymentsModel = ColumnTableModel<PaymentListItem>;

// The payments section over the controller's payments list: the count of rows
// loaded, on wide windows the search and the method drop-down beside it, the
// table with a receipt button per row and the pager; on narrow windows cards
// that load the next page at the end (the page's filter row and sheet drive
// the search and method there).
class PaymentsListTab : public QWidget {
    Q_OBJECT
public:
    explicit PaymentsListTab(BillingController* controller, QWidget* parent = nullptr);

    // "green", "blue", "teal", "orange", "purple", "brown", "indigo" or "grey".
    static QString methodFamily(const std::optional<QString>& method);
    static QColor familyColor(const QString& family);
    // "mpesa_manual" reads MPESA MANUAL; "N/A" when absent.
    static QString methodText(const std::optional<QString>& method);
    static QList<PaymentsModel::Column> columns();
    // A receipt for a row that has an id; nothing for one without.
    static QList<RowAction> rowActions(const PaymentListItem& payment);
    // The payment method filter, declared once for the wide bar and the narrow sheet.
    static FilterSet filters(FilterTarget<PaymentQuery> target);

    PaymentsModel* model() const { return _model; }
    ListPageScaffold* page() const { return _page; }
    DelayedSearchField* searchField() const { return _search; }
    QComboBox* methodBox() const { return _method; }
    PlainLabel* countLabel() const { return _count; }

private:
    void sync();

    PaymentList* _list;
    // The method filter over the list, drawn once and refreshed in place.
    FilterSet _filters;
    PaymentsModel* _model;
    ListPageScaffold* _page;
    QWidget* _wideControls;
    DelayedSearchField* _search;
    QComboBox* _method;
    PlainLabel* _count;
};
