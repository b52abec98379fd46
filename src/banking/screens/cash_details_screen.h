#pragma once

#include "banking/controllers/cash_controller.h"
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QScrollArea;
class QStackedWidget;

// One cash transaction: the header with the amount and direction, its
// details, the tenant, property and unit it concerns and the linked bill.
// It shows the controller's record only while that record is this page's id.
class CashDetailsScreen : public QWidget {
    Q_OBJECT
public:
    explicit CashDetailsScreen(QString cashId, QWidget* parent = nullptr);

    const QString& cashId() const { return _cashId; }
    // "loading", "notFound" or "details".
    QString shownState() const;
    // Reloads the ledger, then goes back to it.
    QCoro::Task<void> goBack();

private:
    void widthCrossed();
    void redraw();
    QWidget* buildDetails(const QJsonObject& details, bool wide);
    QWidget* buildHeader(const QJsonObject& details, const QColor& color, bool isCredit, bool wide);
    QWidget* buildGeneralInfo(const QJsonObject& details);
    QWidget* buildRelatedInfo(const QJsonObject& details);
    QWidget* buildBillDetails(const QJsonObject& bill, bool wide);

    QString _cashId;
    QPointer<CashController> _c;
    bool _started = false;
    bool _wide = true;
    QStackedWidget* _stack;
    QWidget* _loading;
    QWidget* _notFound;
    QScrollArea* _scroll;
};
