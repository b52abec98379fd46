#pragma once

#include "ui/forms/form_dialog.h"

#include <qcoro/qcorotask.h>

class LandlordController;

// Adds a landlord from the wide register: a layer over a 70 % black barrier
// that an outside click does not close; on mobile widths the whole window.
// Cancel, close, back and Esc ask first, even with nothing typed; nothing
// dismisses it while the create runs.
class AddLandlordDialog : public FormDialog {
    Q_OBJECT
public:
    explicit AddLandlordDialog(QWidget* context);

    // Completes with ModalHost::Accepted after a create, Rejected after a confirmed cancel.
    static QCoro::Task<int> open(QWidget* context);

    FieldSet* form() const { return fieldSet(); }
    BusyButton* createButton() const { return submitButton(); }
    // Close, Cancel, back and Esc.
    QCoro::Task<void> _showCancelDialog() { return cancelAsked(); }
};
