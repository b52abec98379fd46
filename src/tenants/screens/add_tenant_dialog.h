#pragma once

#include "ui/forms/form_dialog.h"

#include <memory>
#include <qcoro/qcorotask.h>

class TenantController;
class TenantForm;

// Registers a tenant from the wide tenant list: the kit's form frame at most
// 850 wide (radius 16), the whole window below the desktop width class.
// Cancel, close and Esc ask first when something was entered; an outside
// click does nothing.
class AddTenantDialog : public FormDialog {
    Q_OBJECT
public:
    AddTenantDialog(TenantController* controller, const QWidget* context);
    ~AddTenantDialog() override;

    TenantForm& form() const { return *_form; }
    bool _hasUnsavedChanges() const;

    // Completes with ModalHost::Accepted after a create.
    static QCoro::Task<int> show(QWidget* context);

private:
    TenantController* _controller;
    std::unique_ptr<TenantForm> _form;
};
