#pragma once

#include "properties/controllers/property_controller.h"
#include "ui/forms/form_dialog.h"

#include <memory>

class PropertyForm;

// The edit dialog, opened only by PropertyController::showUpdatePropertyDialog
// with the record just fetched. Under the desktop width every field has its own row.
class UpdatePropertyDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr const char* kDiscard = "All unsaved changes will be lost. Are you sure you want to cancel?";

    UpdatePropertyDialog(PropertyController* controller, Property property, PropertyUpdateSource source,
                         const QWidget* context);
    ~UpdatePropertyDialog() override;
    PropertyForm& form() const { return *_form; }
    bool _hasUnsavedChanges() const;

    // Opens it and answers true when it closed after a save.
    static QCoro::Task<bool> open(Property property, PropertyUpdateSource source, QWidget* context);

private:
    PropertyController* _controller;
    Property _property;
    std::unique_ptr<PropertyForm> _form;
};
