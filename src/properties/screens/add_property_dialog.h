#pragma once

#include "ui/forms/form_dialog.h"

#include <memory>

class PropertyController;
class PropertyForm;

// The create dialog of the desktop list. Close, Cancel and Esc ask before
// dropping typed input; a click outside does nothing.
class AddPropertyDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr const char* kDiscard =
        "All entered data will be lost. Are you sure you want to discard these changes?";

    AddPropertyDialog(PropertyController* controller, const QWidget* context);
    ~AddPropertyDialog() override;
    PropertyForm& form() const { return *_form; }

    // Shows it over the window of `context`; completes when it closed.
    static QCoro::Task<int> show(QWidget* context);

private:
    PropertyController* _controller;
    std::unique_ptr<PropertyForm> _form;
};
