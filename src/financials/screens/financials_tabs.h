#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QToolButton;

// The bottom section bar of the financials area (mobile and tablet widths):
// eight destinations, labels cut to the window's width.
class FinancialsTabs : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 60;
    static constexpr int kSections = 8;

    explicit FinancialsTabs(int currentIndex, QWidget* parent = nullptr);

    int currentIndex() const { return _currentIndex; }
    // The route a section opens; an index outside the sections opens the overview.
    static QString routeForIndex(int index);
    static QString labelForIndex(int index);
    // The label as the bar shows it at a window width.
    static QString shortLabel(const QString& label, double width);
    // Relabels the destinations for a window width.
    void setWidth(double width);
    QToolButton* button(int index) const { return _buttons.value(index); }
    QStringList labels() const;

    void _navigateToTab(int index);

private:
    // Each label whole in its share of the bar: a smaller type on a narrow window.
    void fitLabels();

    int _currentIndex;
    QList<QToolButton*> _buttons;
};
