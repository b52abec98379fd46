/*
 * Asks the user to confirm a broadcast and sends it once the dialog has closed through Send.
 * install hands the controller a callback that runs open; open shows the dialog, waits for its
 * result and, on acceptance, calls submitBroadcast. The controller owns the recipients and their
 * exclusions: a chip's remove button changes them there, and exclusionsChanged leads back to
 * syncChips, which rebuilds the chips and the state of Send. The dialog itself stores no recipient
 * list.
 */
#include "realtime/screens/broadcast_confirm_dialog.h"

#include "foundation/async.h"
#include "realtime/controllers/broadcast_controller.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QFrame* confirmTintedBox(const QString& name, const QColor& fill, const QColor& border)
{
    auto* box = new QFrame();
    box->setObjectName(name);
    // The rule is tied to the object name because a QLabel is also a QFrame: a bare QFrame
    // selector would draw the same border around any QLabel inside the box. The name
    // "recipientChip" gives the selector QFrame#recipientChip.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                           .arg(name, UiKit::css(fill), UiKit::css(border)));
    return box;
}

} // namespace

BroadcastConfirmDialog::BroadcastConfirmDialog(Held<BroadcastController> controller, QWidget* parent)
    : QWidget(parent), _c(std::move(controller))
{
    UiKit::dialogSurface(this, QStringLiteral("broadcastConfirmDialog"), QStringLiteral("Confirm Broadcast"));
    setMaximumWidth(520);
    setMinimumWidth(320);
    const AppTheme theme = ThemeController::current();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 20);
    col->setSpacing(12);

    auto* head = new QHBoxLayout();
    head->setSpacing(12);
    head->addWidget(UiKit::iconLabel(QStringLiteral("circle-check"), QStringLiteral("check"), theme.primary, 32));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(PlainLabel::make(QStringLiteral("Confirm Broadcast"), 18, 700, theme.textPrimary));
    titles->addWidget(PlainLabel::make(QStringLiteral("Review and finalize your broadcast"), 13, 400, Material::grey600));
    head->addLayout(titles, 1);
    col->addLayout(head);

    col->addWidget(PlainLabel::make(QStringLiteral("Channels"), 12, 600, Material::grey600));
    // The channels here and the message below are read once, while the dialog is built; no signal
    // refreshes them later. Without a controller both texts are empty.
    col->addWidget(PlainLabel::make(_c ? _c->channelsText() : QString(), 14, 600, theme.textPrimary,
                                    QStringLiteral("confirmChannels")));

    col->addWidget(PlainLabel::make(QStringLiteral("Recipients"), 14, 700, theme.textPrimary));
    // Keeps the chips' place between the heading and the preview, so syncChips can swap the widget
    // in it without disturbing the order of the column.
    _chips = new QVBoxLayout();
    _chips->setContentsMargins(0, 0, 0, 0);
    col->addLayout(_chips);

    col->addWidget(PlainLabel::make(QStringLiteral("Message Preview"), 14, 700, theme.textPrimary));
    QFrame* preview = confirmTintedBox(QStringLiteral("confirmPreviewBox"), theme.inputFill, theme.divider);
    auto* previewCol = new QVBoxLayout(preview);
    previewCol->setContentsMargins(12, 10, 12, 10);
    PlainLabel* message = PlainLabel::make(_c ? _c->message() : QString(), 14, 400, theme.textPrimary,
                                           QStringLiteral("confirmMessage"));
    message->wrapped();
    previewCol->addWidget(message);
    col->addWidget(preview);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    _cancel = new QPushButton(QStringLiteral("Cancel"));
    _cancel->setObjectName(QStringLiteral("confirmCancel"));
    _send = new QPushButton(QStringLiteral("Send"));
    _send->setObjectName(QStringLiteral("confirmSend"));
    _send->setIcon(UiKit::icon(QStringLiteral("send"), QStringLiteral("send"), Qt::white, 18));
    UiKit::styleFilledButton(_send, theme.primary);
    for (QPushButton* b : {_cancel, _send}) {
        b->setMinimumHeight(40);
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b, 1);
    }
    col->addLayout(buttons);

    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (ModalHost* host = ModalHost::hostOf(this))
            host->finish(ModalHost::Rejected);
    });
    // Asks for the recipients again at the press instead of relying on the button's enabled state.
    // Nothing is submitted here: the Accepted result resumes open, which does the sending.
    connect(_send, &QPushButton::clicked, this, [this] {
        if (!_c || _c->buildRecipientList().isEmpty())
            return;
        if (ModalHost* host = ModalHost::hostOf(this))
            host->finish(ModalHost::Accepted);
    });
    if (_c)
        connect(_c.get(), &BroadcastController::exclusionsChanged, this, &BroadcastConfirmDialog::syncChips);
    // The signal reports later changes only, so the first fill is made by hand. It has to follow
    // the creation of _chips and _send, since syncChips uses both.
    syncChips();
}

void BroadcastConfirmDialog::syncChips()
{
    // This can run inside the click of a remove button that lives in the old box, so the box must
    // outlive the call: deleteLater postpones its end. Hiding it at once keeps old and new chips
    // from showing together until then.
    if (_chipsBox) {
        _chipsBox->hide();
        _chipsBox->deleteLater();
    }
    const AppTheme theme = ThemeController::current();
    // A missing controller counts as an empty list, which shows the orange box and disables Send.
    const QList<BroadcastController::Chip> chips = _c ? _c->buildRecipientList() : QList<BroadcastController::Chip>();
    if (chips.isEmpty()) {
        QFrame* box = confirmTintedBox(QStringLiteral("noRecipientsBox"), Material::orange50, Material::orange200);
        auto* row = new QVBoxLayout(box);
        row->setContentsMargins(12, 10, 12, 10);
        row->addWidget(PlainLabel::make(QStringLiteral("All recipients excluded"), 13, 500, Material::orange800,
                                        QStringLiteral("allExcluded")));
        _chipsBox = box;
    } else {
        auto* box = new QWidget();
        auto* flow = new FlowLayout(box, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const BroadcastController::Chip& chip : chips) {
            QFrame* c = confirmTintedBox(QStringLiteral("recipientChip"), Material::blue50, Material::blue100);
            auto* row = new QHBoxLayout(c);
            row->setContentsMargins(10, 4, 4, 4);
            row->setSpacing(6);
            row->addWidget(UiKit::iconLabel(QStringLiteral("check"), QStringLiteral("check"), theme.primary, 16));
            row->addWidget(PlainLabel::make(chip.text, 13, 500, theme.textPrimary, QStringLiteral("recipientChipText")));
            QToolButton* remove = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"),
                                                    QStringLiteral("Remove ") + chip.text, Material::grey700, 16);
            remove->setObjectName(QStringLiteral("removeRecipient"));
            // The handler keeps the id by value, because chip refers into a list that is gone when
            // syncChips returns. The click does not remove the chip itself; the controller's
            // signal does, through a rebuild.
            const qint64 id = chip.id;
            connect(remove, &QToolButton::clicked, this, [this, id] {
                if (_c)
                    _c->toggleRecipientExclusion(id);
            });
            row->addWidget(remove);
            flow->addWidget(c);
        }
        _chipsBox = box;
    }
    _chips->addWidget(_chipsBox);
    // Set on each rebuild, so Send follows the list in both directions: off when the last chip
    // goes, on again if one returns.
    _send->setEnabled(!chips.isEmpty());
}

QCoro::Task<void> BroadcastConfirmDialog::open(Held<BroadcastController> controller)
{
    // The coroutine's own copy of the handle stays in its frame while the dialog is open, and it
    // is tested again after the wait before it is used.
    auto* dialog = new BroadcastConfirmDialog(controller);
    const int result = co_await DialogUtils::showDialog(dialog);
    // Send closed the dialog first, so a second press cannot reach it.
    if (result == ModalHost::Accepted && controller)
        co_await controller->submitBroadcast();
}

void BroadcastConfirmDialog::install()
{
    // The pointer passed to the callback is ignored; open gets a handle from the registry instead,
    // which it can keep across its waits.
    BroadcastController::setConfirmation([](BroadcastController*) {
        fireAndForget(open(Registry::instance().hold<BroadcastController>()), QStringLiteral("BroadcastConfirmDialog"));
    });
}
