#pragma once

#include "landlords/models/landlord.h"
#include "ui/forms/form_dialog.h"

#include <qcoro/qcorotask.h>

// Changes one landlord's contact record. Closes with ModalHost::Accepted after
// a save; its close, back and Cancel close it at once with no result.
class EditLandlordDialog : public FormDialog {
    Q_OBJECT
public:
    EditLandlordDialog(Landlord landlord, QWidget* context);

    static QCoro::Task<int> open(const Landlord& landlord, QWidget* context);

    FieldSet* form() const { return fieldSet(); }
    BusyButton* saveButton() const { return submitButton(); }

private:
    Landlord _landlord;
};
