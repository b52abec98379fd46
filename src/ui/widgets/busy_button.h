#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

class QVariantAnimation;

// A push button that shows a spinning circle instead of its label while its
// request runs, and refuses presses meanwhile (mouse, keyboard, click()).
// Its label stays its accessible name while it spins.
class BusyButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(bool busy READ isBusy WRITE setBusy NOTIFY busyChanged)
public:
    explicit BusyButton(const QString& text, QWidget* parent = nullptr);

    bool isBusy() const { return _busy; }
    // Busy disables the button; idle gives back the enabled state from
    // before, or enabled when enabling was asked for meanwhile.
    void setBusy(bool busy);
    // The circle's diameter, colour and stroke.
    void setSpinner(int diameter, const QColor& color, qreal stroke = 2.5);
    // Sets the label and the accessible name together.
    void setLabel(const QString& text);

Q_SIGNALS:
    void busyChanged(bool busy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void syncSpin();

    bool _busy = false;
    bool _wantEnabled = true;
    bool _settingEnabled = false;
    int _diameter = 20;
    QColor _color = Qt::white;
    qreal _stroke = 2.5;
    QVariantAnimation* _spin;
};
