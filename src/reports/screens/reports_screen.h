#pragma once

#include "foundation/registry.h"
#include "reports/controllers/reports_controller.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QPushButton;
class QScrollArea;
class QVBoxLayout;
class PlainLabel;
class WidthFollower;

// The Reports page's two destinations: a row of two pills in the header on
// desktop widths, a bottom navigation bar of two buttons below them. Both
// follow the controller's selectedTab; choosing one sets the tab at once and
// navigates to its location.
class ReportsTabs : public QWidget {
    Q_OBJECT
public:
    enum class Form { Pills, BottomBar };
    ReportsTabs(Form form, ReportsController* controller, QWidget* parent = nullptr);

    static QString locationOf(int index);
    Form form() const { return _form; }
    QPushButton* button(int index) const;
    void _navigateToTab(int index);

private:
    void sync();

    Form _form;
    QPointer<ReportsController> _controller;
    QList<QPushButton*> _buttons;
};

// The agent's Reports page: the header ("Reports", the subtitle and pills on
// desktop widths), the selected tab and, below desktop widths, the bottom
// bar. The tab comes from the location before the first frame; a new tab
// index from the controller replaces the tab shown.
class ReportsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReportsScreen(QString location = QStringLiteral("/agent/reports"), QWidget* parent = nullptr);

    // "/agent/reports/overview..." 0, "/agent/reports/statements..." 1, anything else 0.
    static int _indexForLocation(const QString& location);

    ReportsController* controller() const { return _controller.get(); }
    QWidget* currentTab() const { return _tab; }
    QWidget* header() const { return _header; }
    ReportsTabs* pills() const { return _pills; }
    ReportsTabs* bottomBar() const { return _bottom; }
    QScrollArea* scrollArea() const { return _scroll; }

private:
    void layoutForWidth();
    void showTab();

    Held<ReportsController> _controller;
    WidthFollower* _width = nullptr;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _panel = nullptr;
    QVBoxLayout* _outer = nullptr;
    QWidget* _header = nullptr;
    PlainLabel* _title = nullptr;
    PlainLabel* _subtitle = nullptr;
    ReportsTabs* _pills = nullptr;
    ReportsTabs* _bottom = nullptr;
    QWidget* _tab = nullptr;
    int _shownTab = -1;
};
