#pragma once

#include <QWidget>
#include <memory>

class BusyButton;
class PropertyController;
class PropertyForm;
class QStackedWidget;

// The create page of narrow windows ("/agent/properties/create"): the create
// form with total units. While the create runs a progress indicator takes the
// form's place; the form comes back with its values.
class AddPropertyScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kDiscard = "All entered information will be lost. Are you sure you want to cancel?";

    explicit AddPropertyScreen(QWidget* parent = nullptr);
    ~AddPropertyScreen() override;

    PropertyForm& form() const { return *_form; }
    BusyButton* submitButton() const { return _submit; }
    QStackedWidget* stack() const { return _stack; }

    bool _hasUnsavedChanges() const;
    QCoro::Task<void> _handleCancel();
    QCoro::Task<void> _handleSubmit();

private:
    PropertyController* _controller;
    std::unique_ptr<PropertyForm> _form;
    QStackedWidget* _stack;
    BusyButton* _submit;
    bool _asking = false;
};
