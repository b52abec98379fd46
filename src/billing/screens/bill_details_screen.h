#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BillingController;
class PlainLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SlideUpPanel;

// The page of one bill: header, information and amounts, line items, payment
// history and a drawer of actions. It keeps no bill data; everything comes
// from BillingController, and only while the bill held there is this route's.
class BillDetailsScreen : public QWidget {
    Q_OBJECT
public:
    enum class Body { Loading, NotFound, Content };
    // Drawer tile keys, in their order.
    static constexpr const char* kEditTile = "editBillTile";
    static constexpr const char* kRecordTile = "recordPaymentTile";
    static constexpr const char* kRefreshTile = "refreshDetailsTile";
    static constexpr const char* kReceiptTile = "downloadReceiptTile";
    static constexpr const char* kBackTile = "backToBillsTile";

    explicit BillDetailsScreen(QString billId, QWidget* parent = nullptr);

    const QString& billId() const { return _billId; }
    Body body() const;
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
    // Closes the drawer, waits a moment, then runs the tile's action.
    QCoro::Task<void> runTile(QString key);

    QString _billId;
    BillingController* _c;
    bool _wide = true;
    PlainLabel* _title;
    QToolButton* _actionsButton;
    QStackedWidget* _stack;
    QWidget* _loading;
    QWidget* _notFound;
    QWidget* _contentHolder;
    QVBoxLayout* _contentLayout;
    QPointer<SlideUpPanel> _drawer;
};
