#pragma once

#include "ui/forms/form_page.h"

#include <memory>
#include <qcoro/qcorotask.h>

class TenantController;
class TenantForm;

// The page of "/agent/tenants/create": the tenant form in a card at most 800
// wide on wide windows, the whole width below. It leaves for "/agent/tenants"
// after a create and after a cancel (asking first when something was entered;
// Esc and Alt+Left ask the same way). While the tenant list loads the page
// shows a progress indicator in place of the form, which keeps its input.
class AddTenantScreen : public FormPage {
    Q_OBJECT
public:
    explicit AddTenantScreen(QWidget* parent = nullptr);
    ~AddTenantScreen() override;

    TenantForm& form() const { return *_form; }
    bool _hasUnsavedChanges() const { return hasChanges(); }
    QCoro::Task<void> _handleCancel();
    QCoro::Task<void> _handleSubmit() { return submitNow(); }

private:
    TenantController* _controller;
    std::unique_ptr<TenantForm> _form;
};
