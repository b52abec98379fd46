#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class CardGrid;
class GuestListingsController;
class QComboBox;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class WidthFollower;

// The four filter controls (county, town, sort, add filter) over the guest
// controller. With `applyAtOnce` every change reloads the listings.
class GuestFilterControls : public QObject {
    Q_OBJECT
public:
    GuestFilterControls(GuestListingsController* controller, bool applyAtOnce, QWidget* owner);

    QWidget* county() const { return _countyBox; }
    QWidget* town() const { return _townBox; }
    QWidget* sort() const { return _sortBox; }
    QWidget* addFilter() const { return _addBox; }
    QComboBox* countyCombo() const { return _county; }
    QComboBox* townCombo() const { return _town; }
    QComboBox* sortCombo() const { return _sort; }
    QComboBox* addFilterCombo() const { return _add; }
    // Shows the controller's choices again.
    void refill();

private:
    QWidget* labelled(const QString& labelKey, const QString& icon, QComboBox* combo);
    void apply();
    QCoro::Task<void> pickFilter(int index);

    QPointer<GuestListingsController> _controller;
    bool _applyAtOnce;
    QWidget* _owner;
    QComboBox* _county;
    QComboBox* _town;
    QComboBox* _sort;
    QComboBox* _add;
    QWidget* _countyBox;
    QWidget* _townBox;
    QWidget* _sortBox;
    QWidget* _addBox;
    bool _filling = false;
};

// The guest's landing page: the vacant listings as a grid of cards under a
// filter panel. It starts no request itself; it shows what the controller
// holds and loads again on Refresh (F5), Clear, a filter change (wide) or
// "Apply Filters" (narrow).
class GuestAvailableListingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit GuestAvailableListingsScreen(QWidget* parent = nullptr);

    enum class Body { Loading, Error, Grid, Empty };
    Body body() const;
    CardGrid* grid() const { return _grid; }
    GuestFilterControls* filterControls() const { return _controls; }
    // The narrow layout's filter sheet.
    void _showMobileFilterModal();

private:
    void buildFilterCard();
    void showBody();

    QPointer<GuestListingsController> _controller;
    WidthFollower* _width;
    QVBoxLayout* _column;
    QWidget* _filterCard = nullptr;
    GuestFilterControls* _controls = nullptr;
    QStackedWidget* _states;
    QLabel* _error;
    CardGrid* _grid;
};
