#pragma once

#include <QStackedWidget>
#include <QString>

// The end of a list that pages as it scrolls: a spinner while the next page
// loads, nothing while more can come, and a line once all has come.
class ListEndMarker : public QStackedWidget {
    Q_OBJECT
public:
    enum class State { Loading, More, Done };

    struct Options {
        QString doneText{};
        // The marker's, its done line's and its spinner's object names.
        QString name{}, doneName{}, spinnerName{};
        int spinnerSize = 18;
        // 0: no fixed height.
        int height = 0;
    };

    explicit ListEndMarker(const Options& options, QWidget* parent = nullptr);
    // Loading while a page loads, else More while more can come, else Done.
    void follow(bool loadingMore, bool hasMore);
    void setState(State state) { setCurrentIndex(int(state)); }
    State state() const { return State(currentIndex()); }
    // "spinner", "blank" or "done".
    QString stateName() const;
};
