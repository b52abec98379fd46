#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

class BusyButton;
class LandlordController;
class LandlordFormFields;
class QStackedWidget;

// Adds a landlord on a page of its own ("/agent/landlords/create"). Every way
// back (Esc, Alt+Left, its close and Cancel buttons) asks first.
class AddLandlordScreen : public QWidget {
    Q_OBJECT
public:
    explicit AddLandlordScreen(QWidget* parent = nullptr);

    LandlordFormFields* form() const { return _form; }
    BusyButton* createButton() const { return _create; }
    bool isWide() const { return _wide; }
    // The whole body is a progress indicator while the create runs.
    bool showsProgress() const;

    QCoro::Task<void> _handleSubmit();
    // True when the user confirmed leaving.
    QCoro::Task<bool> _handleBackButton();

private:
    LandlordController* _controller;
    LandlordFormFields* _form;
    BusyButton* _create;
    QStackedWidget* _body;
    bool _wide;
    bool _asking = false;
};
