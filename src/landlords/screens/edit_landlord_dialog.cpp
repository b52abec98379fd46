#include "landlords/screens/edit_landlord_dialog.h"
#include "ui/theme/appearance_notifier.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/registry.h"
#include "landlords/controllers/landlord_controller.h"
#include "landlords/screens/landlord_dialog_fit.h"
#include "landlords/screens/landlord_form_fields.h"
#include "landlords/screens/landlord_form_frame.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/responsive.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/ui_kit.h"

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

EditLandlordDialog::EditLandlordDialog(Landlord landlord, QWidget* context, QWidget* parent)
    : QWidget(parent), _landlord(std::move(landlord)), _controller(&LandlordController::registered()),
      _fullScreen(Responsive::isMobile(context))
{
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    UiKit::dialogSurface(this, QStringLiteral("EditLandlordDialog"), QStringLiteral("Edit Landlord"), _fullScreen ? 0 : -1);
    _form = new LandlordFormFields(LandlordFormFields::Kind::Edit, false);
    LandlordForm::Values v;
    v.companyName = _landlord.companyName.value_or(QString());
    v.contactName = _landlord.contactName.value_or(QString());
    v.email = _landlord.email.value_or(QString());
    v.phone = _landlord.phone.value_or(QString());
    v.alternatePhone = _landlord.alternatePhone.value_or(QString());
    v.identificationNumber = _landlord.identificationNumber.value_or(QString());
    v.physicalAddress = _landlord.physicalAddress.value_or(QString());
    v.notes = _landlord.notes.value_or(QString());
    v.preferredContactMode = _landlord.preferredContactMode.value_or(QStringLiteral("phone"));
    v.status = _landlord.status.value_or(QStringLiteral("active"));
    _form->setValues(v);
    _save = new BusyButton(QStringLiteral("Save Changes"));
    _save->setObjectName(QStringLiteral("saveChangesButton"));
    connect(_save, &QPushButton::clicked, this, [this] { fireAndForget(_handleSubmit(), "EditLandlordDialog"); });
    LandlordFormFrame::build(this, _fullScreen, QStringLiteral("Edit Landlord"), QStringLiteral("editLandlordTitle"), _form,
                             _save, [this] { closeWithoutResult(); });
    auto sync = [this] { _save->setBusy(_controller->isUpdating()); };
    connect(_controller, &LandlordController::busyChanged, this, sync);
    sync();
}

QCoro::Task<int> EditLandlordDialog::open(const Landlord& landlord, QWidget* context)
{
    auto* dialog = new EditLandlordDialog(landlord, context);
    ModalHost::Options options;
    options.barrierDismissible = false;
    options.fillWindow = dialog->isFullScreen();
    if (!dialog->isFullScreen())
        LandlordDialogFit::keep(dialog, context, 0.55, QSize(780, 820));
    co_return co_await DialogUtils::showDialog(dialog, options, context);
}

void EditLandlordDialog::closeWithoutResult()
{
    if (ModalHost* host = ModalHost::hostOf(this))
        host->finish(ModalHost::Rejected);
}

QCoro::Task<void> EditLandlordDialog::_handleSubmit()
{
    if (_controller->isUpdating() || !_form->validate())
        co_return;
    const QString id = _landlord.idText();
    if (id.isEmpty()) {
        co_await DialogBridge::showErrorDialog(QStringLiteral("Invalid landlord ID"), QStringLiteral("Error"));
        co_return;
    }
    QPointer<EditLandlordDialog> self(this);
    const bool saved = co_await _controller->updateLandlord(id, LandlordForm::toObject(LandlordForm::updateBody(_form->values())));
    if (saved && self)
        if (ModalHost* host = ModalHost::hostOf(self))
            host->finish(ModalHost::Accepted);
}

void EditLandlordDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        closeWithoutResult();
        return;
    }
    QWidget::keyPressEvent(event);
}
