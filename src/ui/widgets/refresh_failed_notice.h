#pragma once

#include <QFrame>
#include <QString>

class PlainLabel;
class QPushButton;

// An amber strip over figures that a reload could not refresh: it says so,
// with the failure's text and "Try Again" (retryRequested), so figures kept
// from before never pass for current ones. Hidden until showFailure.
class RefreshFailedNotice : public QFrame {
    Q_OBJECT
public:
    explicit RefreshFailedNotice(QWidget* parent = nullptr);

    // `failure` is the load's own text; empty: hides the strip.
    void showFailure(const QString& failure);
    QString text() const;
    QPushButton* retryButton() const { return _retry; }

Q_SIGNALS:
    void retryRequested();

private:
    PlainLabel* _text;
    QPushButton* _retry;
};
