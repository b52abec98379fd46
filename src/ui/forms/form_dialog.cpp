#include "ui/forms/form_dialog.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/dismiss_guard.h"
#include "ui/dialogs/modal_host.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

FormDialog::FormDialog(const Options& options, const QWidget* context) : _options(options)
{
    setObjectName(options.objectName);
    setAccessibleName(options.title);
    const AppTheme theme = ThemeController::current();
    const AdaptiveFormDialogLayout frame = DialogUtils::adaptiveFormLayout(context, options.maxWidth, options.minWidth);
    _fullScreen = frame.isFullScreen;
    UiKit::dialogSurface(this, options.objectName, options.title, int(frame.shapeCornerRadius.value_or(theme.dialogRadius)));
    if (!_fullScreen) {
        setFixedWidth(int(frame.width));
        const double windowHeight = Responsive::windowHeight(context).value_or(Responsive::fallbackHeight);
        setMaximumHeight(int(windowHeight - frame.insetPadding.top() - frame.insetPadding.bottom()));
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QHBoxLayout();
    const QMargins titlePadding = frame.titlePadding.value_or(QMargins(24, 20, 16, 8));
    header->setContentsMargins(titlePadding);
    auto* title = PlainLabel::make(options.title, 20, 700, theme.textPrimary, QStringLiteral("formTitle"))->wrapped();
    header->addWidget(title, 1);
    _close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 20);
    _close->setObjectName(QStringLiteral("closeButton"));
    header->addWidget(_close, 0, Qt::AlignTop);
    outer->addLayout(header);

    auto* content = new QWidget();
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(24, 12, 24, 12);
    _body->setSpacing(12);
    auto* scroll = UiKit::transparentScroll(content);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);

    _inlineError = PlainLabel::fieldMessage(QStringLiteral("formError"));
    _inlineError->setContentsMargins(24, 0, 24, 0);
    outer->addWidget(_inlineError);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(24, 12, 24, 20);
    buttons->setSpacing(12);
    buttons->addStretch(1);
    _cancel = new QPushButton(options.cancelLabel);
    _cancel->setObjectName(QStringLiteral("cancelButton"));
    _cancel->setFlat(true);
    _cancel->setCursor(Qt::PointingHandCursor);
    _submit = new BusyButton(options.submitLabel);
    _submit->setObjectName(QStringLiteral("submitButton"));
    _submit->setSpinner(18, Qt::white);
    UiKit::styleFilledButton(_submit, theme.primary, 10, 14);
    _submit->setMinimumWidth(140);
    _submit->setDefault(true);
    buttons->addWidget(_cancel);
    buttons->addWidget(_submit);
    outer->addLayout(buttons);

    connect(_submit, &QPushButton::clicked, this, &FormDialog::submit);
    connect(_cancel, &QPushButton::clicked, this, [this] { finishWith(ModalHost::Rejected); });
    connect(_close, &QToolButton::clicked, this, [this] { finishWith(ModalHost::Rejected); });
}

void FormDialog::addField(FormField* field)
{
    _fields << field;
    _body->addWidget(field);
}

void FormDialog::addRow(const QList<FormField*>& fields)
{
    QBoxLayout* row = _fullScreen ? static_cast<QBoxLayout*>(new QVBoxLayout()) : new QHBoxLayout();
    row->setSpacing(12);
    for (FormField* f : fields) {
        _fields << f;
        row->addWidget(f, 1, Qt::AlignTop);
    }
    _body->addLayout(row);
}

TextField* FormDialog::addText(const QString& name, const QString& label, const TextField::Options& options)
{
    return add(new TextField(name, label, options));
}

AmountField* FormDialog::addAmount(const QString& name, const QString& label, const FormRules::AmountRules& rules,
                                   const TextField::Options& options)
{
    return add(new AmountField(name, label, rules, options));
}

void FormDialog::setSubmit(Submit submit)
{
    _run = [submit = std::move(submit)]() -> QCoro::Task<bool> {
        co_await submit();
        co_return true;
    };
}

void FormDialog::setReportedSubmit(ReportedSubmit submit) { _run = std::move(submit); }

bool FormDialog::validate()
{
    bool ok = true;
    for (FormField* f : _fields)
        ok = f->validate() && ok;
    return ok;
}

bool FormDialog::hasChanges() const
{
    for (FormField* f : _fields)
        if (f->isChanged())
            return true;
    return false;
}

QString FormDialog::inlineError() const { return _inlineError->isHidden() ? QString() : _inlineError->text(); }

void FormDialog::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    _submit->setBusy(busy);
    _cancel->setEnabled(!busy);
    _close->setEnabled(!busy);
    Q_EMIT busyChanged(busy);
}

void FormDialog::finishWith(int result)
{
    if (_busy)
        return;
    if (ModalHost* host = ModalHost::hostOf(this))
        host->finish(result);
}

void FormDialog::submit()
{
    if (_busy)
        return;
    if (!validate())
        return;
    if (_formCheck && !_formCheck())
        return;
    if (!_run)
        return;
    // The flag goes up before anything is awaited: a second press finds it set.
    setBusy(true);
    _inlineError->showMessage(QString());
    fireAndForget(run(), QStringLiteral("FormDialog"));
}

QCoro::Task<void> FormDialog::run()
{
    QPointer<FormDialog> self(this);
    bool ok = false;
    std::exception_ptr failure;
    try {
        ok = co_await _run();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setBusy(false);
    if (ok) {
        Q_EMIT submitted();
        finishWith(ModalHost::Accepted);
        co_return;
    }
    if (!failure) {
        Q_EMIT failed(QString());
        co_return;
    }
    const QString text = ErrorUtils::getErrorMessage(failure, _options.fallbackMessage);
    if (isSessionEndText(text)) {
        Q_EMIT failed(QString());
        co_return;
    }
    Q_EMIT failed(text);
    if (_options.failureDisplay == FailureDisplay::Inline)
        _inlineError->showMessage(text);
    else
        co_await DialogBridge::showErrorDialog(text, _options.errorTitle);
}

QCoro::Task<int> FormDialog::open(FormDialog* dialog, QWidget* context)
{
    QPointer<FormDialog> self(dialog);
    ModalHost::Options options;
    options.barrierDismissible = false; // the guard stands in for it
    options.fillWindow = dialog->isFullScreen();
    for (FormField* f : dialog->fields())
        f->markPristine();
    QCoro::Task<int> shown = DialogUtils::showDialog(dialog, options, context);
    if (self) {
        const QString discard = self->_options.discardMessage;
        DismissGuard::install(self, {[self] { return self && self->isBusy(); },
                                     [self, discard] { return !discard.isEmpty() && self && self->hasChanges(); },
                                     discard});
    }
    co_return co_await std::move(shown);
}
