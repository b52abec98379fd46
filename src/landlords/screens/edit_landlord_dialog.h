#pragma once

#include "landlords/models/landlord.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class BusyButton;
class LandlordController;
class LandlordFormFields;

// Changes one landlord's contact record. Closes with ModalHost::Accepted after
// a save; its close, back and Cancel close it at once with no result.
class EditLandlordDialog : public QWidget {
    Q_OBJECT
public:
    EditLandlordDialog(Landlord landlord, QWidget* context, QWidget* parent = nullptr);

    static QCoro::Task<int> open(const Landlord& landlord, QWidget* context);

    LandlordFormFields* form() const { return _form; }
    BusyButton* saveButton() const { return _save; }
    bool isFullScreen() const { return _fullScreen; }

    QCoro::Task<void> _handleSubmit();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void closeWithoutResult();

    Landlord _landlord;
    LandlordController* _controller;
    LandlordFormFields* _form;
    BusyButton* _save;
    bool _fullScreen;
};
