#include "properties/screens/add_property_screen.h"
#include "ui/theme/appearance_notifier.h"

#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "properties/controllers/property_controller.h"
#include "properties/screens/landlord_picker_field.h"
#include "properties/screens/property_form.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/loading_card.h"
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

AddPropertyScreen::AddPropertyScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AddPropertyScreen"));
    followTheme(this);
    Registry::instance().lazyPut<PropertyController>();
    _controller = &Registry::instance().find<PropertyController>();
    _form = std::make_unique<PropertyForm>(PropertyForm::Kind::createPage, _controller);
    PropertyForm& f = *_form;
    const AppTheme theme = ThemeController::current();
    const bool wide = Responsive::isDesktop(this) || Responsive::isLargeDesktop(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(16, 12, 16, 12);
    bar->addWidget(PlainLabel::make(QStringLiteral("Add Property"), 20, 700, theme.textPrimary, QStringLiteral("pageTitle")), 1);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 22);
    close->setObjectName(QStringLiteral("closeButton"));
    bar->addWidget(close);
    outer->addLayout(bar);

    _stack = new QStackedWidget();
    outer->addWidget(_stack, 1);
    auto* content = new QWidget();
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(wide ? 24 : 16, wide ? 24 : 16, wide ? 24 : 16, wide ? 24 : 16);
    col->setSpacing(16);
    if (wide)
        content->setMaximumWidth(800);
    auto heading = [&](const QString& text) {
        col->addWidget(PlainLabel::make(text, 18, 700, theme.textPrimary, QStringLiteral("sectionHeading")));
    };
    auto pair = [&](FormField* a, FormField* b) {
        QBoxLayout* row = wide ? static_cast<QBoxLayout*>(new QHBoxLayout()) : new QVBoxLayout();
        row->setSpacing(16);
        row->addWidget(a, 1, Qt::AlignTop);
        row->addWidget(b, 1, Qt::AlignTop);
        col->addLayout(row);
    };
    heading(QStringLiteral("Basic Information"));
    col->addWidget(f.name);
    col->addWidget(f.code);
    col->addWidget(f.landlord);
    pair(f.type, f.status);
    col->addWidget(f.description);
    col->addSpacing(16);
    heading(QStringLiteral("Location Information"));
    col->addWidget(f.address1);
    col->addWidget(f.address2);
    pair(f.county, f.city);
    pair(f.postalCode, f.totalUnits);
    pair(f.latitude, f.longitude);
    col->addSpacing(16);
    auto* buttons = new QHBoxLayout();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setMinimumHeight(44);
    _submit = new BusyButton(QStringLiteral("Create Property"));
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
    center->setContentsMargins(0, 0, 0, 0);
    center->addWidget(content, 1, wide ? Qt::AlignHCenter : Qt::Alignment());
    auto* scroll = UiKit::transparentScroll(holder);
    scroll->setWidgetResizable(true);
    _stack->addWidget(scroll);
    auto* busy = new QWidget();
    busy->setObjectName(QStringLiteral("creatingIndicator"));
    auto* busyCol = new QVBoxLayout(busy);
    busyCol->addStretch();
    busyCol->addWidget(new DotSpinner(Material::blue, 40), 0, Qt::AlignCenter);
    busyCol->addStretch();
    _stack->addWidget(busy);

    for (FormField* field : f.allFields())
        field->markPristine();
    connect(close, &QToolButton::clicked, this, [this] { fireAndForget(_handleCancel(), QStringLiteral("properties")); });
    connect(cancel, &QPushButton::clicked, this, [this] { fireAndForget(_handleCancel(), QStringLiteral("properties")); });
    connect(_submit, &QPushButton::clicked, this, [this] { fireAndForget(_handleSubmit(), QStringLiteral("properties")); });
    auto busyChanged = [this](bool creating) {
        _stack->setCurrentIndex(creating ? 1 : 0);
        _submit->setBusy(creating);
    };
    connect(_controller, &PropertyController::isCreatingChanged, this, busyChanged);
    busyChanged(_controller->isCreating());

    // Esc and Alt+Left ask before the typed input goes, as Cancel does.
    BackGuard::hold(this, [self = QPointer<AddPropertyScreen>(this)]() -> QCoro::Task<void> {
        if (self)
            co_await self->_handleCancel();
    });

    // The page starts its landlord load at once (the dialog after its first frame).
    fireAndForget([](PropertyController* c, QPointer<LandlordPickerField> field) -> QCoro::Task<void> {
        co_await c->loadFilterData();
        if (field)
            field->setLandlordsLoaded(true);
    }(_controller, QPointer<LandlordPickerField>(f.landlordPicker)), QStringLiteral("properties"));
}

AddPropertyScreen::~AddPropertyScreen() = default;

bool AddPropertyScreen::_hasUnsavedChanges() const { return _form->hasUnsavedChanges(); }

QCoro::Task<void> AddPropertyScreen::_handleCancel()
{
    if (_asking || _controller->isCreating())
        co_return;
    QPointer<AddPropertyScreen> self(this);
    if (_hasUnsavedChanges()) {
        _asking = true;
        const bool discard = co_await DialogUtils::confirmDiscardChanges(this, QString::fromLatin1(kDiscard));
        if (!self)
            co_return;
        _asking = false;
        if (!discard)
            co_return;
    }
    if (auto* router = RouterDelegate::root())
        router->toNamed(QStringLiteral("/agent/properties"));
}

QCoro::Task<void> AddPropertyScreen::_handleSubmit()
{
    if (_controller->isCreating())
        co_return;
    bool valid = true;
    for (FormField* field : _form->allFields())
        valid = field->validate() && valid;
    if (!valid)
        co_return;
    QPointer<AddPropertyScreen> self(this);
    const QJsonObject body = _form->body();
    const bool created = co_await _controller->createProperty(body);
    if (!self || !created)
        co_return;
    if (auto* router = RouterDelegate::root())
        router->toNamed(QStringLiteral("/agent/properties"));
}
