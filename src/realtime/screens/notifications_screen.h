#pragma once

#include "foundation/registry.h"
#include "realtime/models/app_notification.h"
#include "ui/list/column_table_model.h"

#include <QDateTime>
#include <QTimeZone>
#include <QWidget>

class CurrentPageStack;
class ListCardView;
class ListTableView;
class NotificationController;
class PlainLabel;
class QPushButton;
class QToolButton;
class UnifiedTablePagination;
class WidthFollower;

// The inbox page: the controller's rows as a table on wide windows (pager
// underneath) and as cards on narrow ones (the next page at the end), marking
// rows read, refreshing, and a banner for what arrived while it is open. It
// fetches nothing itself: while open the controller counts arrivals instead
// of inserting them.
class NotificationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit NotificationsScreen(QWidget* parent = nullptr);
    ~NotificationsScreen() override;

    // "Mar 5, 2024 5:07 PM" in `zone` (the machine's own by default), English month names.
    static QString dateText(const QDateTime& at, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // "<n> notifications" under the table's heading.
    static QString totalText(int total);

    bool isWideLayout() const;
    ListTableView* table() const { return _table; }
    ListCardView* cards() const { return _cards; }
    UnifiedTablePagination* pager() const { return _pager; }
    QPushButton* markAllButton() const { return _markAll; }
    QPushButton* banner() const { return _banner; }
    QToolButton* refreshButton() const { return _refresh; }
    ColumnTableModel<AppNotification>* model() const { return _model; }

private:
    void sync();
    void syncRows();
    QList<AppNotification> shownRows() const;
    void markRead(int row);

    Held<NotificationController> _c;
    WidthFollower* _follower = nullptr;
    ColumnTableModel<AppNotification>* _model = nullptr;
    CurrentPageStack* _stack = nullptr;
    QWidget* _wide = nullptr;
    QWidget* _narrow = nullptr;
    ListTableView* _table = nullptr;
    ListCardView* _cards = nullptr;
    UnifiedTablePagination* _pager = nullptr;
    PlainLabel* _total = nullptr;
    QWidget* _tableSpinner = nullptr;
    QWidget* _emptySpinner = nullptr;
    PlainLabel* _narrowEmpty = nullptr;
    QWidget* _moreSpinner = nullptr;
    QPushButton* _markAll = nullptr;
    QPushButton* _banner = nullptr;
    QToolButton* _refresh = nullptr;
};
