#pragma once

#include <QWidget>

class PropertyController;

// The route page of the property list: the table from 1025 px wide (or with
// no size information), the cards below. Crossing the width swaps the layouts;
// rows, filters and search stay in the shared controller.
class PropertiesScreen : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesScreen(QWidget* parent = nullptr);
    PropertyController* controller() const { return _controller; }
    QWidget* layoutWidget() const { return _current; }
    bool isWide() const { return _wide; }

private:
    void choose();

    PropertyController* _controller;
    QWidget* _current = nullptr;
    bool _wide = true;
};
