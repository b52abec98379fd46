#pragma once

#include <QWidget>

class QLabel;
class QScrollArea;
class QTabBar;
class QTabWidget;

// The tab bar of a narrow page as a strip that scrolls sideways, for a
// QTabWidget whose own bar is hidden: the same tabs and current tab, both
// ways. A hint band lies over the strip without catching clicks, fading into
// the strip's colour with a chevron: at the right edge pointing right while
// the strip is not at its end, at the left edge pointing left once it is.
// The end is worked out again on each sideways scroll only, so a strip
// whose tabs all fit keeps the right-hand hint until it is scrolled.
class ScrollHintTabStrip : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool atEnd READ atEnd NOTIFY atEndChanged)
public:
    explicit ScrollHintTabStrip(QTabWidget* tabs, QWidget* parent = nullptr);

    // At its end: the offset is within 5 pixels of the largest one.
    static bool isAtEnd(int offset, int largest) { return offset >= largest - 5; }
    bool atEnd() const { return _atEnd; }
    QScrollArea* scrollArea() const { return _scroll; }
    QTabBar* bar() const { return _bar; }
    QWidget* hintBand() const { return _band; }
    // Takes the tab widget's titles again (after tabs were added).
    void syncTabs();

Q_SIGNALS:
    void atEndChanged(bool atEnd);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void recompute();
    void placeBand();

    QTabWidget* _tabs;
    QScrollArea* _scroll;
    QTabBar* _bar;
    QWidget* _band;
    QLabel* _chevron;
    bool _atEnd = false;
};
