/*
 * Shows a modal that asks the landlord to confirm deleting one request and, on a yes, starts the
 * deletion. The single coroutine builds the widgets, hands them to the dialog helper and stays
 * suspended while the dialog is open. The close, cancel and confirm buttons all go through one
 * closure, which notes the answer in a shared flag and then ends the modal. Once resumed, the
 * coroutine reads that flag and starts the controller's deletion without awaiting it. Meanwhile
 * the busy state of the controller's list drives the confirm button.
 */
#include "portal_maintenance/screens/landlord_maintenance_delete_dialog.h"

#include "foundation/async.h"
#include "foundation/registry.h"
#include "portal_maintenance/controllers/landlord_maintenance_controller.h"
#include "portal_maintenance/screens/portal_chips.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace landlord {

namespace {
const QString kDeleteTag = QStringLiteral("landlord-maintenance");

// The row takes the caller's object name, while its label and value carry the same names in each
// row, so one particular value is found through its row. The returned widget has no parent until
// the caller adds it to a layout.
QWidget* summaryRow(const QString& icon, const QString& label, const QString& value, const QString& name)
{
    const AppTheme theme = ThemeController::current();
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(UiKit::iconLabel(icon, icon, Material::grey600, 18), 0, Qt::AlignTop);
    line->addWidget(PlainLabel::make(label + QStringLiteral(": "), 14, QFont::Normal, Material::grey700, QStringLiteral("summaryLabel")),
                    0, Qt::AlignTop);
    auto* v = new ElidedLabel(value, 2);
    v->setObjectName(QStringLiteral("summaryValue"));
    v->setAccessibleName(label);
    v->styled(14, QFont::Bold, theme.textPrimary);
    // The Ignored policy leaves the value's own width hint out of the layout, so a long title
    // cannot push the fixed-width dialog's content wider; the stretch of 1 gives the value what
    // the icon and label leave over.
    v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(v, 1);
    return row;
}
} // namespace

// The request is taken by value because the coroutine outlives the call: its id is read again
// after the dialog closes, when a row held by reference might have been replaced by a list reload.
QCoro::Task<void> DeleteMaintenanceRequestDialog::open(QWidget* context, MaintenanceListItem request)
{
    // The plain pointer is used only before the await; after it and in the button's callback the
    // QPointer is used, which turns null if the controller is destroyed while the dialog is open.
    auto* c = &Registry::instance().find<LandlordMaintenanceController>();
    QPointer<LandlordMaintenanceController> controller(c);
    const AppTheme theme = ThemeController::current();
    auto* box = new QWidget;
    UiKit::dialogSurface(box, QStringLiteral("deleteMaintenanceDialog"), QStringLiteral("Delete Maintenance Request"), 16);
    QWidget* window = context ? context->window() : nullptr;
    // Half the window's width, but at least 320: a 1000 px window gives 500, a 600 px one gives
    // 320 instead of 300. Without a context the assumed 1280 gives 640. It is worked out once, on
    // opening.
    const QSize room = window ? window->size() : QSize(1280, 800);
    box->setFixedWidth(std::max(320, room.width() / 2));
    // The body is at most 400 high; with the title bar and the buttons around it.
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(14);

    auto* head = new QHBoxLayout;
    auto* tile = UiKit::iconLabel(QStringLiteral("trash"), QStringLiteral("trash"), Material::red, 22);
    tile->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:10px;padding:6px;}").arg(UiKit::css(Material::withOpacity(Material::red, 0.12))));
    head->addWidget(tile);
    head->addWidget(PlainLabel::make(QStringLiteral("Delete Maintenance Request"), 20, QFont::Bold, Material::red, QStringLiteral("deleteTitle")), 1);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 18);
    close->setObjectName(QStringLiteral("deleteCloseButton"));
    head->addWidget(close);
    column->addLayout(head);

    auto* warning = new QWidget;
    warning->setObjectName(QStringLiteral("deleteWarning"));
    warning->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border and fill on this box; a bare declaration would be inherited
    // by the icon and text inside it.
    warning->setStyleSheet(QStringLiteral("#deleteWarning{background:#FFEBEE;border:1px solid #EF9A9A;border-radius:8px;}"));
    auto* warnLine = new QHBoxLayout(warning);
    warnLine->addWidget(UiKit::iconLabel(QStringLiteral("alert-triangle"), QStringLiteral("alert-triangle"), Material::red, 18));
    warnLine->addWidget(PlainLabel::make(QStringLiteral("This action cannot be undone!"), 14, QFont::DemiBold, QColor(0xC62828),
                                         QStringLiteral("deleteWarningText")), 1);
    column->addWidget(warning);
    column->addWidget(PlainLabel::make(QStringLiteral("Are you sure you want to delete this maintenance request?"), 14, QFont::Normal,
                                       theme.textPrimary, QStringLiteral("deleteQuestion"))->wrapped());

    auto* summary = new QWidget;
    summary->setObjectName(QStringLiteral("deleteSummary"));
    auto* rows = new QVBoxLayout(summary);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(8);
    // A request with id 42 reads "#42", one without an id "#N/A". The latter can still be
    // confirmed, but the check at the end then starts no deletion.
    rows->addWidget(summaryRow(QStringLiteral("id"), QStringLiteral("Request ID"),
                               QStringLiteral("#") + (request.id ? QString::number(*request.id) : QStringLiteral("N/A")), "summaryId"));
    rows->addWidget(summaryRow(QStringLiteral("file-text"), QStringLiteral("Title"), request.title.value_or(QStringLiteral("N/A")), "summaryTitle"));
    // Property, status and priority get a row only when the record has them, whereas the id and
    // title rows are there in any case and fall back to "N/A".
    if (request.propertyName)
        rows->addWidget(summaryRow(QStringLiteral("building"), QStringLiteral("Property"), *request.propertyName, "summaryProperty"));
    if (request.status)
        rows->addWidget(summaryRow(QStringLiteral("flag"), QStringLiteral("Status"), PortalChips::statusText(request.status), "summaryStatus"));
    if (request.priority)
        rows->addWidget(summaryRow(QStringLiteral("alert-circle"), QStringLiteral("Priority"), PortalChips::priorityText(request.priority),
                                   "summaryPriority"));
    column->addWidget(summary);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("deleteCancelButton"));
    cancel->setFlat(true);
    buttons->addWidget(cancel);
    auto* confirm = new BusyButton(QStringLiteral("Delete Request"));
    confirm->setObjectName(QStringLiteral("deleteConfirmButton"));
    confirm->setIcon(UiKit::icon(QStringLiteral("trash"), QStringLiteral("trash"), Qt::white, 18));
    UiKit::styleFilledButton(confirm, Material::red, 8);
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    // The confirm button follows the list's loads while the dialog is open.
    const std::function<void()> follow = [confirm, controller] {
        // A controller that is gone counts as not busy, which leaves the button enabled; the check
        // after the dialog then keeps anything from being deleted.
        const bool busy = controller && controller->list()->state()->isBusy();
        confirm->setBusy(busy);
        confirm->setEnabled(!busy);
    };
    // Called once by hand because the signal reports only later changes: a load already running
    // when the dialog opens must disable the button too.
    follow();
    // With the button as context object the connection ends when the button is destroyed, so the
    // callback never touches a deleted one.
    QObject::connect(c->list()->state(), &PagedListState::changed, confirm, follow);

    // Shared between the coroutine and the button closures. It starts as false, so a dialog that
    // ends without passing through finish counts as a no.
    auto confirmed = std::make_shared<bool>(false);
    // The flag is written before the host is told to finish, since finishing is what lets the
    // waiting coroutine go on and read it.
    const std::function<void(bool)> finish = [box, confirmed](bool yes) {
        *confirmed = yes;
        if (auto* host = ModalHost::hostOf(box))
            host->finish(yes ? ModalHost::Accepted : ModalHost::Rejected);
    };
    QObject::connect(close, &QToolButton::clicked, box, [finish] { finish(false); });
    QObject::connect(cancel, &QPushButton::clicked, box, [finish] { finish(false); });
    QObject::connect(confirm, &QPushButton::clicked, box, [finish] { finish(true); });

    ModalHost::Options options;
    options.barrierDismissible = false;
    // From here on neither the box, its widgets nor the context is used; only the flag, the
    // guarded controller pointer and the copied request are.
    co_await DialogUtils::showDialog(box, options, context);
    // Closed first, then the deletion starts; its outcome is the controller's to tell.
    if (*confirmed && controller && request.id)
        fireAndForget(controller->deleteMaintenanceRequest(QString::number(*request.id)), kDeleteTag);
}

} // namespace landlord
