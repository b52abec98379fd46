#pragma once

#include "ui/widgets/card.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QPushButton;
class QVariantAnimation;
class QScrollArea;

// The round badge that pops in at the top of the error and success cards.
class DialogBadge : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Error, Success };
    explicit DialogBadge(Kind kind, QWidget* parent = nullptr);

    void setScale(double scale);
    void setShake(double shake);   // 0..1, moves sideways by sin(2 pi shake) x 5
    void setCheckProgress(double progress);
    double checkProgress() const { return _check; }
    double scale() const { return _scale; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind _kind;
    double _scale = 0;
    double _shake = 0;
    double _check = 0;
};

// The shared body of both cards: badge, title, message, optional extra box,
// one full-width button. The button closes the dialog, then runs the callback.
class AnimatedResultDialog : public Card {
    Q_OBJECT
public:
    using Callback = std::function<void()>;

    QString title() const;
    QString message() const;
    QPushButton* button() const { return _button; }
    DialogBadge* badge() const { return _badge; }
    // The part that scrolls past the card's height limit (all but the button).
    QScrollArea* scrollArea() const { return _scroll; }
    // Running animations (none after they end or once the card is gone).
    int runningAnimations() const;

Q_SIGNALS:
    void buttonPressed();

protected:
    AnimatedResultDialog(DialogBadge::Kind kind, const QString& title, const QString& message, QWidget* parent);
    void addExtra(QWidget* extra);
    void showEvent(QShowEvent* event) override;
    virtual void startSecondAnimation() = 0;

    DialogBadge* _badge;
    QVariantAnimation* _scaleController;
    QVariantAnimation* _secondController;

private:
    class PlainLabel* _title;
    class PlainLabel* _message;
    QPushButton* _button;
    QScrollArea* _scroll;
    class QVBoxLayout* _column;
    bool _started = false;
};

class AnimatedErrorDialog : public AnimatedResultDialog {
    Q_OBJECT
public:
    AnimatedErrorDialog(const QString& title, const QString& message, QWidget* parent = nullptr);
    // The message area scrolls beyond this height (70 % of the window).
    void setMaxColumnHeight(int height);

protected:
    void startSecondAnimation() override;
};

class AnimatedSuccessDialog : public AnimatedResultDialog {
    Q_OBJECT
public:
    AnimatedSuccessDialog(const QString& title, const QString& message,
                          const std::optional<QString>& warningMessage = std::nullopt, QWidget* parent = nullptr);
    // Buttons side by side under the message (a saved file's open actions).
    void addActions(const QList<QPushButton*>& buttons);
    // The amber warning box, when a non-blank warning was given.
    QWidget* warningBox() const { return _warning; }

protected:
    void startSecondAnimation() override;

private:
    QWidget* _warning = nullptr;
};
