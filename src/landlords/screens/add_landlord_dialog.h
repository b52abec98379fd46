#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BusyButton;
class LandlordController;
class LandlordFormFields;
class QToolButton;
class QPushButton;

// Adds a landlord from the wide register: a layer over a 70 % black barrier
// that an outside click does not close. Cancel, close, back and Esc ask
// first; nothing dismisses it while the create runs.
class AddLandlordDialog : public QWidget {
    Q_OBJECT
public:
    explicit AddLandlordDialog(QWidget* context, QWidget* parent = nullptr);

    // Completes with ModalHost::Accepted after a create, Rejected after a confirmed cancel.
    static QCoro::Task<int> open(QWidget* context);

    LandlordFormFields* form() const { return _form; }
    BusyButton* createButton() const { return _create; }
    bool isFullScreen() const { return _fullScreen; }

    QCoro::Task<void> _handleSubmit();
    QCoro::Task<void> _showCancelDialog();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    LandlordController* _controller;
    LandlordFormFields* _form;
    BusyButton* _create;
    bool _fullScreen;
    bool _asking = false;
};
