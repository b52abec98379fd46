#pragma once

#include "records/tenants/tenant.h"
#include "ui/forms/form_dialog.h"

#include <memory>
#include <qcoro/qcorotask.h>

class TenantController;
class TenantForm;

// Changes a tenant's details and status: the kit's form frame at most 800
// wide (radius 20), the whole window below the desktop width class. The
// tenant code is shown, never sent; the password is not touched.
class EditTenantDialog : public FormDialog {
    Q_OBJECT
public:
    EditTenantDialog(TenantController* controller, Tenant tenant, const QWidget* context);
    ~EditTenantDialog() override;

    TenantForm& form() const { return *_form; }
    bool _hasUnsavedChanges() const;

    // True when the dialog closed after a save.
    static QCoro::Task<bool> open(Tenant tenant, QWidget* context);

private:
    TenantController* _controller;
    Tenant _tenant;
    std::unique_ptr<TenantForm> _form;
};
