#pragma once

#include <QAbstractButton>
#include <QColor>

// An on/off switch drawn by hand; still a checkable button, so keyboard,
// screen readers and test robots treat it like a check box.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    // Colour of the track when on (the theme's primary colour by default).
    void setOnColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor _onColor;
};
