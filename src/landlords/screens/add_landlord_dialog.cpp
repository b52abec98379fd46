#include "landlords/screens/add_landlord_dialog.h"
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
#include "ui/theme/material_colors.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/ui_kit.h"

#include <QKeyEvent>
#include <QPushButton>

AddLandlordDialog::AddLandlordDialog(QWidget* context, QWidget* parent)
    : QWidget(parent), _controller(&LandlordController::registered()),
      _fullScreen(Responsive::isMobile(context))
{
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    UiKit::dialogSurface(this, QStringLiteral("AddLandlordDialog"), QStringLiteral("Add Landlord"), _fullScreen ? 0 : -1);
    _form = new LandlordFormFields(LandlordFormFields::Kind::AddDialog, true);
    _create = new BusyButton(QStringLiteral("Create Landlord"));
    _create->setObjectName(QStringLiteral("createLandlordButton"));
    connect(_create, &QPushButton::clicked, this, [this] { fireAndForget(_handleSubmit(), "AddLandlordDialog"); });
    LandlordFormFrame::build(this, _fullScreen, QStringLiteral("Add Landlord"), QStringLiteral("addLandlordTitle"), _form,
                             _create, [this] { fireAndForget(_showCancelDialog(), "AddLandlordDialog"); });
    auto sync = [this] { _create->setBusy(_controller->isCreating()); };
    connect(_controller, &LandlordController::busyChanged, this, sync);
    sync();
}

QCoro::Task<int> AddLandlordDialog::open(QWidget* context)
{
    auto* dialog = new AddLandlordDialog(context);
    ModalHost::Options options;
    options.barrierDismissible = false;
    options.barrierColor = QColor(0, 0, 0, 178);
    options.fillWindow = dialog->isFullScreen();
    if (!dialog->isFullScreen())
        LandlordDialogFit::keep(dialog, context, 0.6, QSize(800, 850));
    co_return co_await DialogUtils::showDialog(dialog, options, context);
}

QCoro::Task<void> AddLandlordDialog::_handleSubmit()
{
    if (_controller->isCreating() || !_form->validate())
        co_return;
    QPointer<AddLandlordDialog> self(this);
    const QJsonObject body = LandlordForm::toObject(LandlordForm::createBody(_form->values(), LandlordForm::Presentation::Dialog));
    const bool created = co_await _controller->createLandlord(body);
    if (created && self)
        if (ModalHost* host = ModalHost::hostOf(self))
            host->finish(ModalHost::Accepted);
}

QCoro::Task<void> AddLandlordDialog::_showCancelDialog()
{
    if (_asking || _controller->isCreating())
        co_return;
    QPointer<AddLandlordDialog> self(this);
    _asking = true;
    const std::optional<bool> confirmed = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Yes, Cancel"), QStringLiteral("Are you sure you want to cancel? All entered information will be lost."),
        QStringLiteral("Cancel Landlord Creation"), QStringLiteral("No, Continue"));
    if (!self)
        co_return;
    _asking = false;
    if (confirmed == true && !_controller->isCreating())
        if (ModalHost* host = ModalHost::hostOf(this))
            host->finish(ModalHost::Rejected);
}

void AddLandlordDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Left && event->modifiers() & Qt::AltModifier)) {
        event->accept();
        fireAndForget(_showCancelDialog(), "AddLandlordDialog");
        return;
    }
    QWidget::keyPressEvent(event);
}
