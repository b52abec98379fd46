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
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QAbstractSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

FormDialog::FormDialog(const Options& options, const QWidget* context) : _options(options)
{
    setObjectName(options.objectName);
    setAccessibleName(options.title);
    const AppTheme theme = ThemeController::current();
    AdaptiveFormDialogLayout frame = DialogUtils::adaptiveFormLayout(context, options.maxWidth, options.minWidth);
    if (options.boxOnTablet && frame.isFullScreen && !Responsive::isMobile(context)) {
        frame = AdaptiveFormDialogLayout{};
        frame.isFullScreen = false;
        frame.insetPadding = QMargins(16, 24, 16, 24);
    }
    _fullScreen = frame.isFullScreen;
    const int boxRadius = options.boxRadius >= 0 ? options.boxRadius : theme.dialogRadius;
    UiKit::dialogSurface(this, options.objectName, options.title,
                         int(frame.shapeCornerRadius.value_or(_fullScreen ? 0 : boxRadius)));
    if (!_fullScreen) {
        const double windowWidth = Responsive::screenWidth(context);
        setFixedWidth(int(std::clamp(windowWidth - options.windowRoom, options.minWidth,
                                     std::max(options.minWidth, options.maxWidth))));
        const double windowHeight = Responsive::windowHeight(context).value_or(Responsive::fallbackHeight);
        int limit = int(windowHeight - frame.insetPadding.top() - frame.insetPadding.bottom());
        if (options.maxHeight > 0)
            limit = std::min(limit, options.maxHeight);
        setMaximumHeight(limit);
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const bool band = options.band.shown;
    auto* headerBox = new QWidget();
    auto* header = new QHBoxLayout(headerBox);
    PlainLabel* title = nullptr;
    if (band) {
        headerBox->setObjectName(QStringLiteral("formHeaderBand"));
        headerBox->setAttribute(Qt::WA_StyledBackground);
        headerBox->setStyleSheet(QStringLiteral("#formHeaderBand { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                                " stop:0 %1, stop:1 %2); }")
                                     .arg(UiKit::css(theme.primary), UiKit::css(Material::withOpacity(theme.primary, 0.8))));
        header->setContentsMargins(24, 20, 16, 20);
        header->setSpacing(14);
        if (!options.band.icon.isEmpty()) {
            auto* badge = UiKit::iconLabel(options.band.icon, options.band.fallbackIcon, Qt::white, 24);
            badge->setObjectName(QStringLiteral("formBadge"));
            badge->setFixedSize(48, 48);
            badge->setAlignment(Qt::AlignCenter);
            badge->setAttribute(Qt::WA_StyledBackground);
            badge->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.2); border-radius: 24px;"));
            header->addWidget(badge);
        }
        auto* titles = new QVBoxLayout();
        titles->setSpacing(2);
        title = PlainLabel::make(options.title, 22, 700, Qt::white, QStringLiteral("formTitle"))->wrapped();
        titles->addWidget(title);
        if (!options.band.subtitle.isEmpty())
            titles->addWidget(PlainLabel::make(options.band.subtitle, 13, 400, Material::withOpacity(Qt::white, 0.9),
                                               QStringLiteral("formSubtitle"))->wrapped());
        header->addLayout(titles, 1);
        _close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), Qt::white, 22);
    } else if (_fullScreen && options.pageWhenFullScreen) {
        _page = true;
        headerBox->setObjectName(QStringLiteral("formTopBar"));
        headerBox->setAttribute(Qt::WA_StyledBackground);
        headerBox->setStyleSheet(QStringLiteral("#formTopBar { border-bottom: 1px solid %1; }").arg(UiKit::css(theme.divider)));
        header->setContentsMargins(8, 8, 16, 8);
        header->setSpacing(8);
        _close = UiKit::backButton(theme.textPrimary);
        header->addWidget(_close, 0, Qt::AlignVCenter);
        title = PlainLabel::make(options.title, Responsive::isMobile(context) ? 16 : 20, 700, theme.textPrimary,
                                 QStringLiteral("formTitle"));
        header->addWidget(title, 1, Qt::AlignVCenter);
    } else {
        header->setContentsMargins(frame.titlePadding.value_or(QMargins(24, 20, 16, 8)));
        title = PlainLabel::make(options.title, 20, 700, theme.textPrimary, QStringLiteral("formTitle"))->wrapped();
        header->addWidget(title, 1);
        _close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 20);
    }
    if (!_page) {
        _close->setObjectName(QStringLiteral("closeButton"));
        header->addWidget(_close, 0, Qt::AlignTop);
    }
    outer->addWidget(headerBox);

    auto* content = new QWidget();
    _content = content;
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(_page ? QMargins(16, 16, 16, 12) : QMargins(24, 12, 24, 12));
    _body->setSpacing(12);
    auto* scroll = UiKit::transparentScroll(content);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);

    _inlineError = PlainLabel::fieldMessage(QStringLiteral("formError"));
    _inlineError->setContentsMargins(24, 0, 24, 0);
    outer->addWidget(_inlineError);

    auto* footer = new QWidget();
    auto* buttons = new QHBoxLayout(footer);
    if (band) {
        footer->setObjectName(QStringLiteral("formFooter"));
        footer->setAttribute(Qt::WA_StyledBackground);
        footer->setStyleSheet(QStringLiteral("#formFooter { background: %1; border-top: 1px solid %2; }")
                                  .arg(UiKit::css(theme.pageBackground), UiKit::css(theme.divider)));
    }
    buttons->setContentsMargins(_page ? QMargins(16, 12, 16, 16) : QMargins(24, 12, 24, band ? 16 : 20));
    buttons->setSpacing(12);
    if (!_page)
        buttons->addStretch(1);
    // Labels are shown as written: an "&" is no shortcut marker ("Process & Vacate").
    const auto shownAsWritten = [](QString label) { return label.replace(QLatin1Char('&'), QStringLiteral("&&")); };
    _cancel = new QPushButton(shownAsWritten(options.cancelLabel));
    _cancel->setObjectName(QStringLiteral("cancelButton"));
    _cancel->setCursor(Qt::PointingHandCursor);
    if (_page)
        _cancel->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 10px; padding: 10px 16px;"
                                              " color: %1; background: transparent; }")
                                   .arg(UiKit::css(theme.primary)));
    else
        _cancel->setFlat(true);
    _submit = new BusyButton(shownAsWritten(options.submitLabel));
    _submit->setAccessibleName(options.submitLabel);
    _submit->setObjectName(QStringLiteral("submitButton"));
    _submit->setSpinner(18, Qt::white);
    UiKit::styleFilledButton(_submit, theme.primary, 10, 14);
    _submit->setMinimumWidth(_page ? 0 : 140);
    _submit->setDefault(true);
    // A page's two buttons take half of the row each.
    buttons->addWidget(_cancel, _page ? 1 : 0);
    buttons->addWidget(_submit, _page ? 1 : 0);
    outer->addWidget(footer);
    _footer = footer;

    connect(_submit, &QPushButton::clicked, this, &FormDialog::submit);
    connect(_cancel, &QPushButton::clicked, this, &FormDialog::cancel);
    connect(_close, &QToolButton::clicked, this, &FormDialog::closePressed);
    // The first field that takes focus, else the submit button (a form of controls of its own: their first).
    PageFocus::setFirst(this, [this]() -> QWidget* {
        for (FormField* f : _fields)
            if (const QList<QWidget*> stops = PageFocus::tabStops(f); !stops.isEmpty())
                return stops.first();
        if (const QList<QWidget*> stops = PageFocus::tabStops(_content); !stops.isEmpty())
            return stops.first();
        return _submit;
    });
}

void FormDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget* from = focusWidget();
    const auto* line = qobject_cast<QLineEdit*>(from);
    const bool singleLine = (line && !line->isReadOnly()) || qobject_cast<QAbstractSpinBox*>(from);
    if (enter && singleLine && isAncestorOf(from) && _submit->isVisible() && _submit->isEnabled()) {
        event->accept();
        submit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FormDialog::addField(FormField* field)
{
    _fields << field;
    _body->addWidget(field);
}

void FormDialog::addRow(const QList<FormField*>& fields)
{
    const bool stack = _fullScreen && _options.stackRowsWhenFullScreen;
    QBoxLayout* row = stack ? static_cast<QBoxLayout*>(new QVBoxLayout()) : new QHBoxLayout();
    row->setSpacing(12);
    for (FormField* f : fields) {
        _fields << f;
        row->addWidget(f, 1, Qt::AlignTop);
    }
    _body->addLayout(row);
}

bool FormDialog::stackButtonsInBody(int height)
{
    if (!_fullScreen || !_footer || _footer->isHidden())
        return false;
    auto* stack = new QWidget();
    stack->setObjectName(QStringLiteral("formButtonStack"));
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    _footer->layout()->removeWidget(_submit);
    _footer->layout()->removeWidget(_cancel);
    for (QPushButton* b : {static_cast<QPushButton*>(_submit), _cancel}) {
        b->setMinimumWidth(0);
        b->setFixedHeight(height);
        column->addWidget(b);
    }
    _body->addWidget(stack);
    _footer->hide();
    return true;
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
    return _changeCheck && _changeCheck();
}

QString FormDialog::inlineError() const { return _inlineError->isHidden() ? QString() : _inlineError->text(); }

void FormDialog::showInlineError(const QString& text) { _inlineError->showMessage(text); }

void FormDialog::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    _submit->setBusy(busy);
    _cancel->setEnabled(!busy || _options.leaveWhileBusy == Options::LeaveWhileBusy::CancelAndClose);
    _close->setEnabled(!busy || _options.leaveWhileBusy != Options::LeaveWhileBusy::None);
    if (_options.lockFieldsWhileBusy)
        _content->setEnabled(!busy);
    Q_EMIT busyChanged(busy);
}

bool FormDialog::mayLeave(bool close) const
{
    if (!_busy)
        return true;
    switch (_options.leaveWhileBusy) {
    case Options::LeaveWhileBusy::CancelAndClose:
        return true;
    case Options::LeaveWhileBusy::CloseButton:
        return close;
    case Options::LeaveWhileBusy::None:
        break;
    }
    return false;
}

void FormDialog::closePressed() { leave(true); }

void FormDialog::cancel() { leave(false); }

void FormDialog::leave(bool byClose)
{
    if (_asking || !mayLeave(byClose))
        return;
    if (_options.confirmLeave) {
        _asking = true;
        fireAndForget([](QPointer<FormDialog> self, std::function<QCoro::Task<bool>()> ask) -> QCoro::Task<void> {
            const bool go = co_await ask();
            if (!self)
                co_return;
            self->_asking = false;
            if (go)
                self->finishWith(ModalHost::Rejected);
        }(QPointer<FormDialog>(this), _options.confirmLeave), QStringLiteral("FormDialog"));
        return;
    }
    if (!_options.askOnCancel || _options.discardMessage.isEmpty() || !hasChanges()) {
        finishWith(ModalHost::Rejected);
        return;
    }
    _asking = true;
    fireAndForget([](QPointer<FormDialog> self, QString message) -> QCoro::Task<void> {
        const bool discard = co_await DialogUtils::confirmDiscardChanges(self, message);
        if (!self)
            co_return;
        self->_asking = false;
        if (discard)
            self->finishWith(ModalHost::Rejected);
    }(QPointer<FormDialog>(this), _options.discardMessage), QStringLiteral("FormDialog"));
}

void FormDialog::finishWith(int result)
{
    // Leaving while busy was allowed when it started: the running submission stays with its caller.
    if (_busy && result != ModalHost::Rejected)
        return;
    if (_busy && _options.leaveWhileBusy == Options::LeaveWhileBusy::None)
        return;
    _left = _left || _busy;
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
    // A copy: the dialog (and its member) may go while the submission runs on.
    const ReportedSubmit submission = _run;
    try {
        ok = co_await submission();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setBusy(false);
    // Left while it ran: its outcome is its caller's, the dialog shows nothing more.
    if (_left)
        co_return;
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
    // The fields were added after the buttons were made: Tab reaches them first,
    // then the buttons in the order they show.
    const bool stacked = !dialog->_footer || dialog->_footer->isHidden();
    PageFocus::placeLast(dialog, stacked ? QList<QWidget*>{dialog->_submit, dialog->_cancel}
                                         : QList<QWidget*>{dialog->_cancel, dialog->_submit});
    QCoro::Task<int> shown = DialogUtils::showDialog(dialog, options, context);
    if (self) {
        const QString discard = self->_options.discardMessage;
        DismissGuard::Checks checks{[self] { return self && self->isBusy(); },
                                    [self, discard] { return !discard.isEmpty() && self && self->hasChanges(); },
                                    discard, self->_options.outsideClickCloses};
        if (self->_options.confirmLeave)
            checks.instead = [self] {
                if (self)
                    self->cancel();
            };
        DismissGuard::install(self, checks);
    }
    co_return co_await std::move(shown);
}
