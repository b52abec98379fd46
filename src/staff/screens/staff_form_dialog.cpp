#include "staff/screens/staff_form_dialog.h"

#include "foundation/async.h"
#include "staff/controllers/staff_controller.h"
#include "staff/screens/staff_form_fields.h"
#include "staff/screens/update_staff_dialog.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/dismiss_guard.h"
#include "ui/dialogs/modal_host.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/avatar_utils.h"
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

namespace {
const QString kStaffDialogTag = QStringLiteral("StaffFormDialog");
}

StaffFormDialog::StaffFormDialog(StaffForm::Shell shell, const Texts& texts, QWidget* context, QWidget* parent)
    : QWidget(parent), _c(&StaffController::registered()), _shell(shell),
      _fullScreen(!(Responsive::isDesktop(context) || Responsive::isLargeDesktop(context))),
      _mobile(Responsive::isMobile(context))
{
    followTheme(this);
    UiKit::dialogSurface(this, texts.objectName, texts.title, _fullScreen ? 0 : 16);
}

void StaffFormDialog::build(const Texts& texts)
{
    const AppTheme theme = ThemeController::current();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto cancel = [this] { fireAndForget(_handleCancel(), kStaffDialogTag); };

    auto* header = new QWidget();
    header->setObjectName(QStringLiteral("staffDialogHeader"));
    auto* row = new QHBoxLayout(header);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"),
                                    _mobile ? QColor(Qt::white) : theme.textPrimary);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QToolButton::clicked, this, cancel);
    if (_mobile) {
        header->setStyleSheet(QStringLiteral("#staffDialogHeader{background:%1;}").arg(UiKit::css(theme.primary)));
        row->setContentsMargins(16, 12, 8, 12);
        row->addWidget(PlainLabel::make(texts.mobileTitle, 18, 700, Qt::white, QStringLiteral("staffDialogTitle")), 1);
    } else {
        row->setContentsMargins(20, 16, 16, 8);
        row->setSpacing(12);
        if (QWidget* badge = titleBadge())
            row->addWidget(badge);
        row->addWidget(PlainLabel::make(texts.title, 20, 700, theme.primary, QStringLiteral("staffDialogTitle")), 1);
    }
    row->addWidget(close);
    col->addWidget(header);
    if (!_mobile)
        col->addWidget(UiKit::divider());

    _form = new StaffFormFields(_shell, !_mobile);
    auto* inner = new QWidget();
    auto* innerCol = new QVBoxLayout(inner);
    innerCol->setContentsMargins(_mobile ? 16 : 24, 16, _mobile ? 16 : 24, 16);
    innerCol->addWidget(_form);
    _submit = new BusyButton(texts.submit);
    _submit->setObjectName(QStringLiteral("submitButton"));
    _submit->setSpinner(20, Qt::white, 2);
    UiKit::styleFilledButton(_submit, theme.primary);
    connect(_submit, &QPushButton::clicked, this, [this] { fireAndForget(_handleSubmit(), kStaffDialogTag); });
    if (_mobile) {
        // The button scrolls with the form, full width.
        innerCol->addSpacing(16);
        _submit->setMinimumHeight(44);
        innerCol->addWidget(_submit);
    }
    innerCol->addStretch();
    col->addWidget(UiKit::transparentScroll(inner), 1);
    if (!_mobile) {
        col->addWidget(UiKit::divider());
        auto* footer = new QHBoxLayout();
        footer->setContentsMargins(24, 12, 24, 16);
        footer->addStretch();
        auto* cancelButton = new QPushButton(QStringLiteral("Cancel"));
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        cancelButton->setFlat(true);
        connect(cancelButton, &QPushButton::clicked, this, cancel);
        footer->addWidget(cancelButton);
        footer->addWidget(_submit);
        col->addLayout(footer);
    }
    connect(_c, &StaffController::busyChanged, this, &StaffFormDialog::syncBusy);
    syncBusy();
}

void StaffFormDialog::syncBusy() { _submit->setBusy(isBusy()); }

QCoro::Task<int> StaffFormDialog::show(StaffFormDialog* dialog, QWidget* context)
{
    QPointer<StaffFormDialog> self(dialog);
    ModalHost::Options options;
    options.barrierDismissible = false;
    options.barrierColor = QColor(0, 0, 0, 178);
    options.fillWindow = dialog->isFullScreen();
    if (!dialog->isFullScreen()) {
        const auto frame = DialogUtils::adaptiveFormLayout(context, 800, 280);
        dialog->setFixedWidth(int(frame.width));
    }
    QCoro::Task<int> shown = DialogUtils::showDialog(dialog, options, context);
    if (self)
        DismissGuard::install(self, {[self] { return self && self->isBusy(); },
                                     [self] { return self && self->_hasUnsavedChanges(); }, StaffForm::kDiscardMessage,
                                     false});
    co_return co_await std::move(shown);
}

QCoro::Task<void> StaffFormDialog::_handleSubmit()
{
    if (isBusy() || !_form->validate())
        co_return;
    QPointer<StaffFormDialog> self(this);
    const bool done = co_await send();
    if (done && self)
        if (ModalHost* host = ModalHost::hostOf(self))
            host->finish(ModalHost::Accepted);
}

QCoro::Task<void> StaffFormDialog::_handleCancel()
{
    if (_asking || isBusy())
        co_return;
    QPointer<StaffFormDialog> self(this);
    if (_hasUnsavedChanges()) {
        _asking = true;
        const bool discard = co_await DialogUtils::confirmDiscardChanges(this, StaffForm::kDiscardMessage);
        if (!self)
            co_return;
        _asking = false;
        if (!discard || isBusy())
            co_return;
    }
    if (ModalHost* host = ModalHost::hostOf(this))
        host->finish(ModalHost::Rejected);
}

void StaffFormDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left && event->modifiers() & Qt::AltModifier) {
        event->accept();
        fireAndForget(_handleCancel(), kStaffDialogTag);
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- add

AddStaffDialog::AddStaffDialog(QWidget* context, QWidget* parent)
    : StaffFormDialog(StaffForm::Shell::Dialog,
                      {QStringLiteral("AddStaffDialog"), QStringLiteral("Add Staff Member"), QStringLiteral("Add Staff"),
                       QStringLiteral("Create Staff")},
                      context, parent)
{
    build({QStringLiteral("AddStaffDialog"), QStringLiteral("Add Staff Member"), QStringLiteral("Add Staff"),
           QStringLiteral("Create Staff")});
}

QCoro::Task<int> AddStaffDialog::open(QWidget* context) { return show(new AddStaffDialog(context), context); }

bool AddStaffDialog::_hasUnsavedChanges() const { return StaffForm::hasUnsavedChanges(form()->values()); }

bool AddStaffDialog::isBusy() const { return _c->isCreating(); }

QCoro::Task<bool> AddStaffDialog::send()
{
    const QJsonObject body = FormBody::toObject(StaffForm::createBody(form()->values(), StaffForm::Shell::Dialog));
    co_return co_await _c->createStaff(body);
}

// ---------------------------------------------------------------- update

UpdateStaffDialog::UpdateStaffDialog(StaffFormSource record, QWidget* context, QWidget* parent)
    : StaffFormDialog(StaffForm::Shell::Edit,
                      {QStringLiteral("UpdateStaffDialog"), QStringLiteral("Edit Staff"), QStringLiteral("Edit Staff"),
                       QStringLiteral("Save Changes")},
                      context, parent),
      _record(std::move(record))
{
    build({QStringLiteral("UpdateStaffDialog"), QStringLiteral("Edit Staff"), QStringLiteral("Edit Staff"),
           QStringLiteral("Save Changes")});
    form()->setValues(StaffForm::valuesOf(_record, _c->roles()));
}

QCoro::Task<int> UpdateStaffDialog::open(StaffFormSource record, QWidget* context)
{
    return show(new UpdateStaffDialog(std::move(record), context), context);
}

QWidget* UpdateStaffDialog::titleBadge()
{
    QWidget* avatar = AvatarUtils::buildAvatar(_record.displayName, 12, 16, _record.profilePicture);
    avatar->setObjectName(QStringLiteral("editStaffAvatar"));
    return avatar;
}

bool UpdateStaffDialog::_hasUnsavedChanges() const
{
    return StaffForm::hasUnsavedChanges(form()->values(), _record, _c->roles());
}

bool UpdateStaffDialog::isBusy() const { return _c->isUpdating(); }

QCoro::Task<bool> UpdateStaffDialog::send()
{
    if (!_record.id)
        co_return false;
    const QJsonObject body = FormBody::toObject(StaffForm::updateBody(form()->values(), _record));
    co_return co_await _c->updateStaff(QString::number(*_record.id), body);
}
