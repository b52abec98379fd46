#pragma once

#include "ui/forms/form_page.h"

#include <qcoro/qcorotask.h>

// Adds a landlord on a page of its own ("/agent/landlords/create"). Every way
// back (Esc, Alt+Left, its close and Cancel buttons) asks first; while the
// create runs the whole body is a progress indicator.
class AddLandlordScreen : public FormPage {
    Q_OBJECT
public:
    explicit AddLandlordScreen(QWidget* parent = nullptr);

    FieldSet* form() const { return fieldSet(); }
    BusyButton* createButton() const { return submitButton(); }

    QCoro::Task<void> _handleSubmit() { return submitNow(); }
    // True when the user confirmed leaving.
    QCoro::Task<bool> _handleBackButton() { return leave(); }
};
