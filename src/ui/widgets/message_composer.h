#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>

class PlainLabel;
class QAbstractButton;
class QPlainTextEdit;

// The reply row under a conversation: an optional control before the field
// (an attach button), the field growing from one line to `maxLines` with an
// optional count at its end, and the page's send button. A press of the
// button asks for a send; with `enterSends`, so does Enter while `canSend`
// answers true (Shift+Enter, and Enter otherwise, make a new line).
class MessageComposer : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString name{};
        QString fieldName{};
        QString fieldAccessibleName{};
        QString placeholder{};
        QString fieldStyle{};
        int maxLines = 4;
        // The field's height beyond its lines and twice its document margin.
        int frame = 4;
        bool enterSends = false;
        // A count label at the field's end, named so.
        QString counterName{};
        QMargins margins{12, 8, 12, 8};
    };

    MessageComposer(const Options& options, QAbstractButton* send, QWidget* leading = nullptr, QWidget* parent = nullptr);
    QPlainTextEdit* field() const { return _field; }
    PlainLabel* counter() const { return _counter; }
    void setCanSend(std::function<bool()> canSend) { _canSend = std::move(canSend); }

Q_SIGNALS:
    void sendRequested(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* _field;
    PlainLabel* _counter = nullptr;
    bool _enterSends;
    std::function<bool()> _canSend = [] { return true; };
};
