#pragma once

#include <QStackedWidget>

// A stack whose size hints are those of the page it shows. A plain
// QStackedWidget is as wide as its widest page, so a hidden wide layout kept
// for a wider window would hold the window at its width.
class CurrentPageStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit CurrentPageStack(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
