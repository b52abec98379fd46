#pragma once

#include "ui/forms/form_page.h"

#include <memory>
#include <qcoro/qcorotask.h>

class PropertyController;
class PropertyForm;

// The create page of narrow windows ("/agent/properties/create"): the create
// form with total units. While the create runs a progress indicator takes the
// form's place; the form comes back with its values.
class AddPropertyScreen : public FormPage {
    Q_OBJECT
public:
    static constexpr const char* kDiscard = "All entered information will be lost. Are you sure you want to cancel?";

    explicit AddPropertyScreen(QWidget* parent = nullptr);
    ~AddPropertyScreen() override;

    PropertyForm& form() const { return *_form; }

    bool _hasUnsavedChanges() const { return hasChanges(); }
    QCoro::Task<void> _handleCancel();
    QCoro::Task<void> _handleSubmit() { return submitNow(); }

private:
    PropertyController* _controller;
    std::unique_ptr<PropertyForm> _form;
};
