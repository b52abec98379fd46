#pragma once

#include <QString>
#include <QWidget>

class QToolButton;
class PlainLabel;

// The tenant payments section of the financials area: reconciled payments
// (section 0) or unreconciled ones (section 1). Wide windows show the view
// alone; narrower ones add a title bar whose menu opens a drawer of the two.
class TenantPaymentsScreen : public QWidget {
    Q_OBJECT
public:
    explicit TenantPaymentsScreen(int section, QWidget* parent = nullptr);

    static QString routeForSection(int section);
    static QString titleForSection(int section);

    int section() const { return _section; }
    QWidget* view() const { return _view; }
    QWidget* titleBar() const { return _titleBar; }
    QToolButton* menuButton() const { return _menu; }
    void openDrawer();
    // A drawer entry: navigates only when the route differs from the current location.
    static void chooseSection(int section);

private:
    void updateWidthClass();

    int _section;
    QWidget* _titleBar;
    QToolButton* _menu;
    PlainLabel* _title;
    QWidget* _view;
};
