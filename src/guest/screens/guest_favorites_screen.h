#pragma once

#include <QPointer>
#include <QVariantList>
#include <QWidget>

class CardGrid;
class GuestListingsController;
class QStackedWidget;

// The guest's favourite listings as cards. While shown the list only grows:
// a listing unliked here stays (its heart likes it again) until Refresh (F5)
// or the next visit.
class GuestFavoritesScreen : public QWidget {
    Q_OBJECT
public:
    explicit GuestFavoritesScreen(QWidget* parent = nullptr);

    const QVariantList& displayedFavorites() const { return _displayed; }
    CardGrid* grid() const { return _grid; }
    bool showsEmptyState() const;
    void _syncFavorites();

private:
    void favoritesChanged();
    void redraw();

    QPointer<GuestListingsController> _controller;
    QVariantList _displayed;
    QStackedWidget* _states;
    CardGrid* _grid;
};
