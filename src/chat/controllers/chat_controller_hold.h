#pragma once

#include "chat/controllers/chat_controller.h"

#include <QPointer>

// A busy count held for one operation: on while any holder runs, given back
// once. After a sign-out (a new epoch) a hold of the user who left gives
// nothing back: the counts were reset.
class ChatController::Hold {
public:
    Hold(ChatController* controller, int ChatController::*count, void (ChatController::*signal)(bool))
        : _controller(controller), _count(count), _signal(signal), _epoch(controller->_holdEpoch)
    {
        if (++(controller->*count) == 1)
            Q_EMIT (controller->*signal)(true);
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { release(); }

    void release()
    {
        if (_released)
            return;
        _released = true;
        ChatController* c = _controller.data();
        if (!c || c->_holdEpoch != _epoch || c->*_count <= 0)
            return;
        if (--(c->*_count) == 0)
            Q_EMIT (c->*_signal)(false);
    }

private:
    QPointer<ChatController> _controller;
    int ChatController::*_count;
    void (ChatController::*_signal)(bool);
    quint64 _epoch;
    bool _released = false;
};
