#include "landlords/screens/add_landlord_screen.h"
#include "ui/theme/appearance_notifier.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "landlords/controllers/landlord_controller.h"
#include "landlords/screens/landlord_form_fields.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/responsive.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/back_guard.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
void addLandlordGoToList()
{
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(QStringLiteral("/agent/landlords"));
}
} // namespace

AddLandlordScreen::AddLandlordScreen(QWidget* parent)
    : QWidget(parent), _controller(&LandlordController::registered()),
      _wide(Responsive::isDesktop(parent) || Responsive::isLargeDesktop(parent))
{
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    setObjectName(QStringLiteral("AddLandlordScreen"));
    const AppTheme theme = ThemeController::current();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto leave = [this] {
        fireAndForget([](QPointer<AddLandlordScreen> self) -> QCoro::Task<void> {
            if (self)
                co_await self->_handleBackButton();
        }(this), "AddLandlordScreen");
    };
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QToolButton::clicked, this, leave);
    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(PlainLabel::make(QStringLiteral("Add Landlord"), 20, 700, theme.textPrimary, "addLandlordTitle"), 1);
    titleRow->addWidget(close);

    _form = new LandlordFormFields(LandlordFormFields::Kind::AddPage, _wide);
    auto* content = new QWidget();
    auto* col = new QVBoxLayout(content);
    col->setSpacing(16);
    if (_wide) {
        col->setContentsMargins(24, 24, 24, 24);
        QVBoxLayout* cardCol = nullptr;
        Card* card = UiKit::card(&cardCol, 24);
        card->setMaximumWidth(800);
        cardCol->addLayout(titleRow);
        cardCol->addWidget(UiKit::divider());
        cardCol->addWidget(_form);
        auto* centred = new QHBoxLayout();
        centred->addStretch(1);
        centred->addWidget(card, 100);
        centred->addStretch(1);
        col->addLayout(centred);
    } else {
        auto* bar = new QWidget();
        bar->setObjectName(QStringLiteral("addLandlordBar"));
        auto* barRow = new QHBoxLayout(bar);
        barRow->setContentsMargins(16, 8, 8, 8);
        barRow->addLayout(titleRow);
        outer->addWidget(bar);
        col->setContentsMargins(16, 16, 16, 16);
        col->addWidget(_form);
    }
    auto* buttons = new QHBoxLayout();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, leave);
    _create = new BusyButton(QStringLiteral("Create Landlord"));
    _create->setObjectName(QStringLiteral("createLandlordButton"));
    UiKit::styleFilledButton(_create, theme.primary);
    connect(_create, &QPushButton::clicked, this, [this] { fireAndForget(_handleSubmit(), "AddLandlordScreen"); });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(_create, 1);
    if (_wide)
        _form->layout()->addItem(buttons);
    else
        col->addLayout(buttons);
    col->addStretch();

    _body = new QStackedWidget();
    _body->addWidget(UiKit::transparentScroll(content));
    auto* progress = new QWidget();
    progress->setObjectName(QStringLiteral("addLandlordProgress"));
    auto* pcol = new QVBoxLayout(progress);
    auto* ring = new QProgressBar();
    ring->setRange(0, 0);
    ring->setMaximumWidth(160);
    pcol->addWidget(ring, 0, Qt::AlignCenter);
    _body->addWidget(progress);
    outer->addWidget(_body, 1);

    auto sync = [this] {
        _create->setBusy(_controller->isCreating());
        _body->setCurrentIndex(_controller->isCreating() ? 1 : 0);
    };
    connect(_controller, &LandlordController::busyChanged, this, sync);
    sync();

    // Every back request asks before the typed input goes.
    BackGuard::hold(this, [self = QPointer<AddLandlordScreen>(this)]() -> QCoro::Task<void> {
        if (self)
            co_await self->_handleBackButton();
    });
}

bool AddLandlordScreen::showsProgress() const { return _body->currentIndex() == 1; }

QCoro::Task<void> AddLandlordScreen::_handleSubmit()
{
    if (_controller->isCreating() || !_form->validate())
        co_return;
    QPointer<AddLandlordScreen> self(this);
    const QJsonObject body = LandlordForm::toObject(LandlordForm::createBody(_form->values(), LandlordForm::Presentation::Page));
    const bool created = co_await _controller->createLandlord(body);
    if (created && self)
        addLandlordGoToList();
}

QCoro::Task<bool> AddLandlordScreen::_handleBackButton()
{
    if (_asking || _controller->isCreating())
        co_return false;
    QPointer<AddLandlordScreen> self(this);
    _asking = true;
    const std::optional<bool> confirmed = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Confirm"), QStringLiteral("Are you sure you want to cancel? All entered information will be lost."),
        QStringLiteral("Cancel Landlord Creation"), QStringLiteral("Stay"));
    if (!self)
        co_return confirmed == true;
    _asking = false;
    if (confirmed == true && self->isVisible())
        addLandlordGoToList();
    co_return confirmed == true;
}
