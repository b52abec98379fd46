#include "tenants/screens/add_tenant_screen.h"

#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "tenants/controllers/tenant_controller.h"
#include "tenants/screens/tenant_form.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/loading_card.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_field.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/back_guard.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

AddTenantScreen::AddTenantScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AddTenantScreen"));
    Registry::instance().lazyPut<TenantController>();
    _controller = &Registry::instance().find<TenantController>();
    _form = std::make_unique<TenantForm>(TenantForm::Kind::createPage);
    TenantForm& f = *_form;
    const AppTheme theme = ThemeController::current();
    const bool wide = Responsive::isDesktop(this) || Responsive::isLargeDesktop(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 22);
    close->setObjectName(QStringLiteral("closeButton"));
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(16, 12, 16, 12);
    bar->addWidget(PlainLabel::make(QStringLiteral("Add Tenant"), 20, 700, theme.textPrimary, QStringLiteral("pageTitle")), 1);
    bar->addWidget(close);

    _stack = new QStackedWidget();
    if (!wide)
        outer->addLayout(bar); // the narrow page's app bar
    outer->addWidget(_stack, 1);

    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("tenantFormCard"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(wide ? 24 : 16, wide ? 16 : 16, wide ? 24 : 16, wide ? 24 : 16);
    col->setSpacing(16);
    if (wide) {
        content->setMaximumWidth(800);
        content->setAttribute(Qt::WA_StyledBackground);
        content->setStyleSheet(QStringLiteral("#tenantFormCard { background: %1; border-radius: 12px; }")
                                   .arg(theme.cardColor.name()));
        col->addLayout(bar); // the card's own title row
        col->addWidget(UiKit::divider());
    }
    auto pair = [&](FormField* a, FormField* b) {
        QBoxLayout* row = wide ? static_cast<QBoxLayout*>(new QHBoxLayout()) : new QVBoxLayout();
        row->setSpacing(16);
        row->addWidget(a, 1, Qt::AlignTop);
        row->addWidget(b, 1, Qt::AlignTop);
        col->addLayout(row);
    };
    col->addWidget(PlainLabel::make(QStringLiteral("Personal Information"), 18, 700, theme.textPrimary,
                                    QStringLiteral("sectionHeading")));
    pair(f.firstName, f.middleName);
    col->addWidget(f.lastName);
    col->addWidget(f.email);
    col->addWidget(f.password);
    col->addWidget(f.confirmPassword);
    pair(f.phone, f.alternatePhone);
    pair(f.dateOfBirth, f.status);
    col->addWidget(f.identificationNumber);
    pair(f.occupation, f.employer);
    col->addWidget(PlainLabel::make(QStringLiteral("Notes"), 18, 700, theme.textPrimary, QStringLiteral("notesHeading")));
    col->addWidget(f.notes);
    col->addWidget(TenantForm::infoBox(
        QStringLiteral("Note: Unit allocation and lease details will be configured after the tenant account is created."),
        QStringLiteral("tenantNoteBox")));
    auto* buttons = new QHBoxLayout();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setMinimumHeight(44);
    _submit = new BusyButton(QStringLiteral("Create Tenant"));
    _submit->setObjectName(QStringLiteral("submitButton"));
    _submit->setMinimumHeight(44);
    _submit->setSpinner(20, Qt::white, 2);
    UiKit::styleFilledButton(_submit, theme.primary, 10, 14);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(_submit, 1);
    col->addLayout(buttons);
    col->addStretch();

    auto* holder = new QWidget();
    auto* center = new QHBoxLayout(holder);
    center->setContentsMargins(wide ? 24 : 0, wide ? 24 : 0, wide ? 24 : 0, wide ? 24 : 0);
    center->addWidget(content, 1, wide ? Qt::AlignHCenter | Qt::AlignTop : Qt::Alignment());
    if (wide) {
        holder->setAttribute(Qt::WA_StyledBackground);
        holder->setObjectName(QStringLiteral("tenantFormPage"));
        holder->setStyleSheet(QStringLiteral("#tenantFormPage { background: %1; }").arg(theme.pageBackground.name()));
    }
    auto* scroll = UiKit::transparentScroll(holder);
    scroll->setWidgetResizable(true);
    _stack->addWidget(scroll);
    auto* loading = new QWidget();
    loading->setObjectName(QStringLiteral("loadingIndicator"));
    auto* loadingCol = new QVBoxLayout(loading);
    loadingCol->addStretch();
    loadingCol->addWidget(new DotSpinner(Material::blue, 40), 0, Qt::AlignCenter);
    loadingCol->addStretch();
    _stack->addWidget(loading);

    connect(close, &QToolButton::clicked, this, [this] { fireAndForget(_handleCancel(), QStringLiteral("tenants")); });
    connect(cancel, &QPushButton::clicked, this, [this] { fireAndForget(_handleCancel(), QStringLiteral("tenants")); });
    connect(_submit, &QPushButton::clicked, this, [this] { fireAndForget(_handleSubmit(), QStringLiteral("tenants")); });
    connect(_controller, &TenantController::isCreatingChanged, _submit, &BusyButton::setBusy);
    _submit->setBusy(_controller->isCreating());
    auto loadingChanged = [this](bool listLoading) { _stack->setCurrentIndex(listLoading ? 1 : 0); };
    connect(_controller, &TenantController::isLoadingChanged, this, loadingChanged);
    loadingChanged(_controller->isLoading());

    // Esc and Alt+Left ask before the typed input goes, as Cancel does.
    BackGuard::hold(this, [self = QPointer<AddTenantScreen>(this)]() -> QCoro::Task<void> {
        if (self)
            co_await self->_handleCancel();
    });
}

AddTenantScreen::~AddTenantScreen() = default;

bool AddTenantScreen::_hasUnsavedChanges() const { return _form->_hasUnsavedChanges(); }

QCoro::Task<void> AddTenantScreen::_handleCancel()
{
    if (_asking)
        co_return;
    QPointer<AddTenantScreen> self(this);
    if (_hasUnsavedChanges()) {
        _asking = true;
        const bool discard = co_await DialogUtils::confirmDiscardChanges(this, QString::fromLatin1(TenantForm::kDiscard));
        if (!self)
            co_return;
        _asking = false;
        if (!discard)
            co_return;
    }
    if (auto* router = RouterDelegate::root())
        router->toNamed(QStringLiteral("/agent/tenants"));
}

QCoro::Task<void> AddTenantScreen::_handleSubmit()
{
    if (_controller->isCreating() || !_form->validate())
        co_return;
    QPointer<AddTenantScreen> self(this);
    const QJsonObject body = _form->body();
    const bool created = co_await _controller->createTenant(body);
    if (!self || !created)
        co_return;
    if (auto* router = RouterDelegate::root())
        router->toNamed(QStringLiteral("/agent/tenants"));
}
