#pragma once

#include "foundation/registry.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class BroadcastController;
class QPushButton;
class QVBoxLayout;

// "Confirm Broadcast": the channels, the recipient chips (following the
// exclusions while open), the message as typed, Cancel and Send. Send is
// enabled only while a chip is left; it closes the dialog, then sends.
class BroadcastConfirmDialog : public QWidget {
    Q_OBJECT
public:
    explicit BroadcastConfirmDialog(Held<BroadcastController> controller, QWidget* parent = nullptr);

    // Shows the dialog over the window; sends once Send has closed it.
    static QCoro::Task<void> open(Held<BroadcastController> controller);
    // Makes this the controller's confirmation.
    static void install();

    QPushButton* sendButton() const { return _send; }
    QPushButton* cancelButton() const { return _cancel; }

private:
    void syncChips();

    Held<BroadcastController> _c;
    QVBoxLayout* _chips;
    QWidget* _chipsBox = nullptr;
    QPushButton* _send;
    QPushButton* _cancel;
};
