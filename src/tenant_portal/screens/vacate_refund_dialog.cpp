/*
 * Runs the two steps by which a tenant gives up a unit and asks for the deposit back. The
 * confirmation dialog names the property and unit; only when it is accepted is the lease row
 * turned into a request and the reason form opened. The form checks that a reason was typed, then
 * hands lease id, reason and amount to the deposits controller, whose answer becomes the result of
 * the submission. Both steps are coroutines, so widgets and the controller are held through
 * guarded pointers wherever they are used after a wait.
 */
#include "tenant_portal/screens/vacate_refund_dialog.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/json_readers.h"
#include "tenant_portal/controllers/tenant_deposits_controller.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor kVrRed(0xDC, 0x26, 0x26);
const QString kVrTag = QStringLiteral("VacateRefund");

// A round badge: the icon takes half of the size and the corner radius is half of it too. A size
// of 36 gives an 18 px icon and a radius of 18, a full circle.
QWidget* vrRedBadge(const QString& icon, int size)
{
    auto* badge = UiKit::iconLabel(icon, QStringLiteral("alert-triangle"), kVrRed, size / 2);
    badge->setFixedSize(size, size);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: #FEE2E2; border-radius: %1px;").arg(size / 2));
    return badge;
}

QWidget* vrNotice()
{
    auto* box = new QFrame();
    box->setObjectName(QStringLiteral("vacateRefundNotice"));
    // The selector names this frame, so the border and background do not spread to the labels
    // inside it, which are frames to Qt as well.
    box->setStyleSheet(QStringLiteral("#vacateRefundNotice { background: #FEF2F2; border: 1px solid #FCA5A5; border-radius: 10px; }"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    col->addWidget(PlainLabel::make(QStringLiteral("Important Information"), 14, 700, kVrRed, QStringLiteral("vacateRefundNoticeTitle")));
    auto* text = PlainLabel::make(
        QStringLiteral("This action serves as both a vacation request and a deposit refund request.\n\n"
                       "When the agent reviews and approves the request, the system will vacate you from the unit and it "
                       "will be made available in the public auction.\n\n"
                       "You will be notified on the progress of the approval process."),
        13, 400, QColor(0x7F, 0x1D, 0x1D), QStringLiteral("vacateRefundNoticeText"));
    text->setWordWrap(true);
    col->addWidget(text);
    return box;
}

} // namespace

namespace VacateRefund {

// The first key that is present and not null decides, even when its value is no whole number.
// {"id": null, "lease_id": 7} reads 7, but with an unreadable "id" the "lease_id" is not tried.
std::optional<qint64> leaseIdOf(const QJsonObject& lease)
{
    for (const char* key : {"id", "lease_id"}) {
        const QJsonValue v = lease.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            continue;
        return JsonReaders::wholeNumberOf(v);
    }
    return std::nullopt;
}

Money depositAmountOf(const QJsonObject& lease) { return Money::of(JsonReaders::_toDouble(lease.value(QStringLiteral("deposit_amount")))); }

// A property or unit that is not a string counts as empty, while the slash and the full stop stay.
QString terminationMessage(const QJsonObject& lease)
{
    const QJsonValue property = lease.value(QStringLiteral("property_name"));
    const QJsonValue unit = lease.value(QStringLiteral("unit_label"));
    return QStringLiteral("You are about to terminate the lease for ") + (property.isString() ? property.toString() : QString()) +
           QStringLiteral(" / ") + (unit.isString() ? unit.toString() : QString()) +
           QStringLiteral(".\n\nThis will initiate the process of vacating your unit. You will be required to provide a reason "
                          "for vacation and request your deposit refund.");
}

// Builds the form without showing it; open() below does that. The request is copied into the
// submit handler, so the caller need not keep it.
FormDialog* make(QWidget* context, TenantDepositsController* controller, Request request, const QString& objectName)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Vacate & Refund");
    o.submitLabel = QStringLiteral("Submit Request");
    o.maxWidth = 500;
    o.objectName = objectName;
    o.titleColor = kVrRed;
    o.discardMessage = QStringLiteral("The reason you typed will be lost. Are you sure you want to close?");
    auto* dialog = new FormDialog(o, context);
    dialog->setTitleBadge(vrRedBadge(QStringLiteral("alert-triangle"), 36));
    dialog->body()->addWidget(vrNotice());
    TextField::Options fo;
    fo.placeholder = QStringLiteral("Please state your reason and when you would want to clear the unit (E.g., Lease ending, "
                                    "clearing by 30th Nov)");
    fo.lines = 3;
    TextField* reason = dialog->addText(QStringLiteral("reason"), QStringLiteral("Reason for Vacation / Refund *"), fo);
    UiKit::styleFilledButton(dialog->submitButton(), kVrRed);
    dialog->submitButton()->setSpinner(16, Qt::white);

    // A blank reason is refused in the error dialog; the form stays open.
    dialog->setFormCheck([reason] {
        // Trimmed, so spaces or line breaks alone do not count as a reason. The submission trims
        // the text the same way before sending it.
        if (!reason->text().trimmed().isEmpty())
            return true;
        fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Please provide a reason."), QStringLiteral("Error")), kVrTag);
        return false;
    });
    // The submit handler can run, and go on after a wait, when the controller or the form is
    // already gone; these pointers then read null.
    QPointer<TenantDepositsController> c(controller);
    QPointer<FormDialog> self(dialog);
    dialog->setReportedSubmit([c, self, reason, request]() -> QCoro::Task<bool> {
        if (!c || !self)
            co_return false;
        // Checked here and not when the form opens, so a row without a lease id still gets the
        // form and learns of it on submitting. Returning false counts as not submitted.
        if (!request.leaseId) {
            // Named locals live in the coroutine's frame until the error dialog has been answered.
            const QString message = request.missingLeaseText;
            const QString title = QStringLiteral("Error");
            co_await DialogBridge::showErrorDialog(message, title);
            co_return false;
        }
        // Nothing is awaited between the check of the form and this read, so the field it owns
        // still exists.
        const QString text = reason->text().trimmed();
        // Handed to the controller so that it decides when the form closes. The form may have gone
        // while the request ran, hence the check.
        const std::function<void()> close = [self] {
            if (self)
                self->closeSubmitted();
        };
        // The lease id is known to be set here, because the branch without one has returned.
        co_return co_await c->submitRefundRequest(*request.leaseId, text, request.amount, close);
    });
    return dialog;
}

QCoro::Task<void> open(QWidget* context, TenantDepositsController* controller, Request request, QString objectName)
{
    FormDialog* dialog = make(context, controller, std::move(request), objectName);
    co_await FormDialog::open(dialog, context);
}

} // namespace VacateRefund

namespace TerminateLeaseConfirmationDialog {

// Takes the lease by value: it is read again after the confirmation has closed, when the caller's
// row may have changed or gone.
QCoro::Task<void> open(QWidget* context, QJsonObject lease)
{
    // The context may be destroyed while the confirmation is open, and it is needed again to open
    // the form.
    QPointer<QWidget> alive(context);
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("terminateLeaseDialog"));
    content->setMaximumWidth(440);
    UiKit::dialogSurface(content, QStringLiteral("terminateLeaseDialog"), QStringLiteral("Terminate Lease"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(24, 24, 24, 20);
    col->setSpacing(12);
    col->addWidget(vrRedBadge(QStringLiteral("door-exit"), 64), 0, Qt::AlignHCenter);
    auto* title = PlainLabel::make(QStringLiteral("Terminate Lease"), 20, 700, theme.textPrimary, QStringLiteral("terminateLeaseTitle"));
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* message = PlainLabel::make(VacateRefund::terminationMessage(lease), 14, 400, theme.textPrimary,
                                     QStringLiteral("terminateLeaseMessage"));
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    col->addWidget(message);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("terminateLeaseCancel"));
    auto* proceed = new QPushButton(QStringLiteral("Proceed"));
    proceed->setObjectName(QStringLiteral("terminateLeaseProceed"));
    UiKit::styleFilledButton(proceed, kVrRed);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(proceed, 1);
    col->addLayout(buttons);
    // Focus starts on Cancel, so a key press straight after opening does not go on to vacating.
    PageFocus::setFirst(content, cancel);
    // Both buttons end the dialog through its modal host with a result, which the await below
    // receives. With the content as the connection's context, the handler goes when the content
    // does.
    QObject::connect(cancel, &QPushButton::clicked, content, [content] {
        if (ModalHost* host = ModalHost::hostOf(content))
            host->finish(ModalHost::Rejected);
    });
    QObject::connect(proceed, &QPushButton::clicked, content, [content] {
        if (ModalHost* host = ModalHost::hostOf(content))
            host->finish(ModalHost::Accepted);
    });
    const ModalHost::Options layer;
    const int result = co_await DialogUtils::showDialog(content, layer, context);
    // Any result other than Accepted ends here, and so does a context that went away meanwhile; no
    // controller is looked up then.
    if (result != ModalHost::Accepted || !alive)
        co_return;
    // Looked up (made when none is) only once the tenant goes on.
    TenantDepositsController* c = &TenantDepositsController::registered();
    // The lease id may be empty at this point. The form accepts that and shows the text below when
    // it is submitted.
    VacateRefund::Request request;
    request.leaseId = VacateRefund::leaseIdOf(lease);
    request.amount = VacateRefund::depositAmountOf(lease);
    request.missingLeaseText = QStringLiteral("Lease ID is missing for this row.");
    const QString name = QStringLiteral("vacateAndRefundDialog");
    co_await VacateRefund::open(alive, c, request, name);
}

} // namespace TerminateLeaseConfirmationDialog
