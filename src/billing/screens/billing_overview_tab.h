#pragma once

#include "foundation/money/money.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <optional>

class BillingController;
class QComboBox;
class QStackedWidget;
class QToolButton;
class QGridLayout;

// The overview section: eight figure cards for all time or a chosen month,
// a spinner while the overview loads, and on wide windows its own period filter.
class BillingOverviewTab : public QWidget {
    Q_OBJECT
public:
    explicit BillingOverviewTab(BillingController* controller, QWidget* parent = nullptr);

    // "All Time" (an invalid date) and this month with the eleven before it.
    static QList<QPair<QString, QDate>> monthChoices(const QDate& today = QDate::currentDate());
    static QString periodLabel(const QDate& month);
    static QString formatCount(std::optional<qint64> v);
    // "KSh " and whole shillings grouped in threes.
    static QString formatMoney(std::optional<Money> v);
    // The card width for a window width (4, 2 or 1 columns), 240 to 420.
    static double cardWidth(double windowWidth);
    static int columnsFor(double windowWidth);

    QStackedWidget* body() const { return _body; }
    QComboBox* periodBox() const { return _period; }
    QToolButton* clearButton() const { return _clear; }
    QList<QWidget*> cards() const { return _cards; }

private:
    void widthChanged();
    void rebuild();

    BillingController* _controller;
    QStackedWidget* _body;
    QWidget* _filterRow;
    QComboBox* _period;
    QToolButton* _clear;
    QWidget* _grid;
    QList<QWidget*> _cards;
    double _lastWidth = -1;
    int _lastRoom = -1;
};

// A drop-down of the month choices that follows and sets the overview month.
QComboBox* billingMonthBox(BillingController* controller, QWidget* parent);
