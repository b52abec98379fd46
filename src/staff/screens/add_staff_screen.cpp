#include "staff/screens/add_staff_screen.h"

#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "staff/controllers/staff_controller.h"
#include "staff/screens/staff_form_fields.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/back_guard.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kAddStaffTag = QStringLiteral("AddStaffScreen");

void addStaffLeave()
{
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(QStringLiteral("/agent/staff"));
}
} // namespace

AddStaffScreen::AddStaffScreen(QWidget* parent) : QWidget(parent), _c(&StaffController::registered())
{
    setObjectName(QStringLiteral("AddStaffScreen"));
    followTheme(this);
    const AppTheme theme = ThemeController::current();
    // The outlet makes the page before it joins the window: judge by the window in front.
    const QWidget* window = parent ? parent : QApplication::activeWindow();
    const bool wide = Responsive::isDesktop(window) || Responsive::isLargeDesktop(window);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto cancel = [this] { fireAndForget(_handleCancel(), kAddStaffTag); };

    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QToolButton::clicked, this, cancel);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(wide ? 0 : 16, wide ? 0 : 12, wide ? 0 : 8, 8);
    header->addWidget(PlainLabel::make(wide ? QStringLiteral("Add Staff Member") : QStringLiteral("Add Staff"), wide ? 20 : 18,
                                       700, wide ? theme.primary : theme.textPrimary, QStringLiteral("addStaffTitle")),
                      1);
    header->addWidget(close);

    _form = new StaffFormFields(StaffForm::Shell::Page, wide || Responsive::isTablet(window));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setMinimumHeight(44);
    connect(cancelButton, &QPushButton::clicked, this, cancel);
    _submit = new BusyButton(QStringLiteral("Create Staff"));
    _submit->setObjectName(QStringLiteral("submitButton"));
    _submit->setSpinner(20, Qt::white, 2);
    _submit->setMinimumHeight(44);
    UiKit::styleFilledButton(_submit, theme.primary);
    connect(_submit, &QPushButton::clicked, this, [this] { fireAndForget(_handleSubmit(), kAddStaffTag); });
    buttons->addWidget(cancelButton, 1);
    buttons->addWidget(_submit, 1);

    auto* formBox = new QWidget();
    auto* formCol = new QVBoxLayout(formBox);
    formCol->setContentsMargins(wide ? 0 : 16, 0, wide ? 0 : 16, 16);
    formCol->setSpacing(16);
    formCol->addWidget(_form);
    formCol->addLayout(buttons);
    formCol->addStretch();

    QWidget* content = nullptr;
    if (wide) {
        QVBoxLayout* cardCol = nullptr;
        Card* card = UiKit::card(&cardCol, 24);
        card->setMaximumWidth(800);
        cardCol->addLayout(header);
        cardCol->addWidget(UiKit::divider());
        cardCol->addWidget(formBox);
        auto* page = new QWidget();
        auto* pageCol = new QVBoxLayout(page);
        pageCol->setContentsMargins(24, 24, 24, 24);
        pageCol->addWidget(card, 0, Qt::AlignHCenter);
        content = UiKit::transparentScroll(page);
    } else {
        col->addLayout(header);
        content = UiKit::transparentScroll(formBox);
    }
    _body = new QStackedWidget();
    _body->addWidget(content);
    auto* spinnerBox = new QWidget();
    auto* spinnerCol = new QVBoxLayout(spinnerBox);
    auto* spinner = new QProgressBar();
    spinner->setObjectName(QStringLiteral("addStaffLoading"));
    spinner->setRange(0, 0);
    spinner->setMaximumSize(120, 6);
    spinnerCol->addWidget(spinner, 0, Qt::AlignCenter);
    _body->addWidget(spinnerBox);
    col->addWidget(_body, 1);

    BackGuard::hold(this, [this] { return _handleCancel(); });
    connect(_c, &StaffController::isLoadingChanged, this, &AddStaffScreen::sync);
    connect(_c, &StaffController::busyChanged, this, &AddStaffScreen::sync);
    sync();
}

void AddStaffScreen::sync()
{
    _body->setCurrentIndex(_c->isLoading() ? 1 : 0);
    _submit->setBusy(_c->isCreating());
}

bool AddStaffScreen::_hasUnsavedChanges() const { return StaffForm::hasUnsavedChanges(_form->values()); }

QCoro::Task<void> AddStaffScreen::_handleSubmit()
{
    if (_c->isCreating() || !_form->validate())
        co_return;
    QPointer<AddStaffScreen> self(this);
    const QJsonObject body = FormBody::toObject(StaffForm::createBody(_form->values(), StaffForm::Shell::Page));
    const bool created = co_await _c->createStaff(body);
    if (created && self)
        addStaffLeave();
}

QCoro::Task<void> AddStaffScreen::_handleCancel()
{
    if (_asking || _c->isCreating())
        co_return;
    QPointer<AddStaffScreen> self(this);
    if (_hasUnsavedChanges()) {
        _asking = true;
        const bool discard = co_await DialogUtils::confirmDiscardChanges(this, StaffForm::kDiscardMessage);
        if (!self)
            co_return;
        _asking = false;
        if (!discard)
            co_return;
    }
    addStaffLeave();
}
