#pragma once

#include <QScrollArea>

// A scroll area that asks for its content's whole size (a plain one asks for
// what its content wanted when it was set, at most 24 lines high), follows
// the content as it grows or shrinks, and scrolls only once the room it is
// given is smaller: a dialog's body sizes to its fields up to the window.
class FittingScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FittingScrollArea(QWidget* content, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
