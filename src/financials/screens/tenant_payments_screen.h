#pragma once

#include <QString>
#include <QWidget>

class QToolButton;
class SectionAppBar;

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
    QWidget* titleBar() const;
    QToolButton* menuButton() const;
    void openDrawer();
    // A drawer entry: navigates only when the route differs from the current location.
    static void chooseSection(int section);

private:
    int _section;
    SectionAppBar* _titleBar;
    QWidget* _view;
};
