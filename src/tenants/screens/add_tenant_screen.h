#pragma once

#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class BusyButton;
class QStackedWidget;
class TenantController;
class TenantForm;

// The page of "/agent/tenants/create": the tenant form in a card at most 800
// wide on wide windows, the whole width below. It leaves for "/agent/tenants"
// after a create and after a cancel (asking first when something was entered;
// Esc and Alt+Left ask the same way). While the tenant list loads the page
// shows a progress indicator in place of the form, which keeps its input.
class AddTenantScreen : public QWidget {
    Q_OBJECT
public:
    explicit AddTenantScreen(QWidget* parent = nullptr);
    ~AddTenantScreen() override;

    TenantForm& form() const { return *_form; }
    BusyButton* submitButton() const { return _submit; }
    bool _hasUnsavedChanges() const;
    QCoro::Task<void> _handleCancel();
    QCoro::Task<void> _handleSubmit();

private:
    TenantController* _controller;
    std::unique_ptr<TenantForm> _form;
    QStackedWidget* _stack;
    BusyButton* _submit;
    bool _asking = false;
};
