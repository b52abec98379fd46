#pragma once

#include "ui/list/detail_page_scaffold.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BillingController;
class QScrollArea;
class SlideUpPanel;

// The page of one bill on the kit's detail frame, over the controller's bill
// state: header, information and amounts, line items, payment history and a
// drawer of actions. It keeps no bill data; everything comes from
// BillingController, and only while the bill held there is this route's.
class BillDetailsScreen : public QWidget {
    Q_OBJECT
public:
    // Drawer tile keys, in their order.
    static constexpr const char* kEditTile = "editBillTile";
    static constexpr const char* kRecordTile = "recordPaymentTile";
    static constexpr const char* kRefreshTile = "refreshDetailsTile";
    static constexpr const char* kReceiptTile = "downloadReceiptTile";
    static constexpr const char* kBackTile = "backToBillsTile";

    explicit BillDetailsScreen(QString billId, QWidget* parent = nullptr);

    const QString& billId() const { return _billId; }
    DetailPageScaffold* scaffold() const { return _scaffold; }
    DetailPageScaffold::Body body() const { return _scaffold->body(); }
    bool isWide() const { return _wide; }
    // The tiles the drawer offers for the bill shown (keys, in order).
    QStringList drawerTiles() const;
    // The open drawer, if any.
    SlideUpPanel* drawer() const { return _drawer; }
    void openActions();

    QCoro::Task<void> backToBills();
    QCoro::Task<void> refreshDetails();
    QCoro::Task<void> downloadLatestReceipt();
    // The forms, for the bill of this route only.
    void openRecordPayment();
    QCoro::Task<void> editBill();

private:
    void widthCrossed();
    void rebuild();
    QWidget* buildContent();
    // The drawer; once it has gone, a moment later, the tile's action.
    QCoro::Task<void> runDrawer();
    QCoro::Task<void> runTile(QString key);

    QString _billId;
    BillingController* _c;
    bool _wide = true;
    DetailPageScaffold* _scaffold;
    QScrollArea* _scroll;
    QPointer<SlideUpPanel> _drawer;
};
