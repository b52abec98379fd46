#include "landlords/screens/edit_landlord_dialog.h"
#include "ui/theme/appearance_notifier.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/registry.h"
#include "landlords/controllers/landlord_controller.h"
#include "landlords/screens/landlord_dialog_fit.h"
#include "landlords/screens/landlord_form_fields.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/responsive.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

EditLandlordDialog::EditLandlordDialog(Landlord landlord, QWidget* context, QWidget* parent)
    : QWidget(parent), _landlord(std::move(landlord)), _controller(&LandlordController::registered()),
      _fullScreen(Responsive::isMobile(context))
{
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    const AppTheme theme = ThemeController::current();
    UiKit::dialogSurface(this, QStringLiteral("EditLandlordDialog"), QStringLiteral("Edit Landlord"), _fullScreen ? 0 : -1);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(_fullScreen ? 8 : 24, 16, 16, 12);
    if (_fullScreen) {
        auto* back = UiKit::backButton(theme.textPrimary);
        connect(back, &QToolButton::clicked, this, &EditLandlordDialog::closeWithoutResult);
        header->addWidget(back);
    }
    header->addWidget(PlainLabel::make(QStringLiteral("Edit Landlord"), 20, 700, theme.textPrimary, "editLandlordTitle"), 1);
    if (!_fullScreen) {
        auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary);
        close->setObjectName(QStringLiteral("closeButton"));
        connect(close, &QToolButton::clicked, this, &EditLandlordDialog::closeWithoutResult);
        header->addWidget(close);
    }
    col->addLayout(header);
    if (!_fullScreen)
        col->addWidget(UiKit::divider());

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
    auto* inner = new QWidget();
    auto* innerCol = new QVBoxLayout(inner);
    innerCol->setContentsMargins(24, 16, 24, 16);
    innerCol->addWidget(_form);
    innerCol->addStretch();
    col->addWidget(UiKit::transparentScroll(inner), 1);

    _save = new BusyButton(QStringLiteral("Save Changes"));
    _save->setObjectName(QStringLiteral("saveChangesButton"));
    UiKit::styleFilledButton(_save, theme.primary);
    connect(_save, &QPushButton::clicked, this, [this] { fireAndForget(_handleSubmit(), "EditLandlordDialog"); });
    if (_fullScreen) {
        auto* bottom = new QVBoxLayout();
        bottom->setContentsMargins(16, 8, 16, 16);
        _save->setMinimumHeight(44);
        bottom->addWidget(_save);
        col->addLayout(bottom);
    } else {
        col->addWidget(UiKit::divider());
        auto* footer = new QHBoxLayout();
        footer->setContentsMargins(24, 12, 24, 16);
        footer->addStretch();
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setFlat(true);
        connect(cancel, &QPushButton::clicked, this, &EditLandlordDialog::closeWithoutResult);
        footer->addWidget(cancel);
        footer->addWidget(_save);
        col->addLayout(footer);
    }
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
