/*
 * Builds and runs the new-ticket form of both portals through one shared coroutine, with a
 * landlord flag that picks wording, rules and box size. Each portal's open finds its controller in
 * the registry and hands it to openNewTicket, which joins the options and the schema into a
 * FormDialog, places the fields, ties Submit to the controller's list and sends the body through
 * createSupportTicket. The coroutine resumes when the dialog has closed, and the success message
 * follows only an accepted result.
 */
#include "support/screens/add_support_ticket_dialog.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/forms/form_schema.h"
#include "support/controllers/landlord_support_controller.h"
#include "support/controllers/tenant_support_controller.h"
#include "ui/forms/form_dialog.h"
#include "ui/dialogs/modal_host.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"

#include <QJsonArray>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const QString kNewTicketTag = QStringLiteral("AddSupportTicketDialog");

QList<FormSchema::Choice> newTicketChoices(const QList<PortalSupportController::Option>& options)
{
    QList<FormSchema::Choice> out;
    // The controller's pairs hold the value first and the label second; naming the members keeps
    // the two from being swapped in the Choice.
    for (const auto& [value, label] : options)
        out.append({.label = label, .value = value});
    return out;
}

// The field keys are also the names by which openNewTicket places the fields, so a key renamed
// here must be renamed there too.
FormSchema::Schema newTicketSchema(bool landlord)
{
    using FormSchema::Field;
    using FormSchema::Into;
    using FormSchema::Kind;
    Field subject{.key = QStringLiteral("subject"), .label = QStringLiteral("Subject *"), .required = QStringLiteral("Subject is required"),
                  .rules = {FormSchema::maxLength(190, QStringLiteral("Must not exceed 190 characters"))}, .into = Into::Trimmed,
                  .placeholder = QStringLiteral("Enter ticket subject")};
    // The starting value names an option by its stored value, not by its label; a change to
    // categoryOptions has to keep "dispute" or change it here as well. The same goes for "medium"
    // in the priority field.
    Field type{.key = QStringLiteral("request_type"), .label = QStringLiteral("Request Type *"), .kind = Kind::Choice,
               .required = QStringLiteral("Request type is required"), .into = Into::Value, .initial = QStringLiteral("dispute"),
               .placeholder = landlord ? QStringLiteral("Select type") : QString(),
               .choices = newTicketChoices(PortalSupportController::categoryOptions())};
    Field priority{.key = QStringLiteral("priority"), .label = QStringLiteral("Priority *"), .kind = Kind::Choice,
                   .required = QStringLiteral("Priority is required"), .into = Into::Value, .initial = QStringLiteral("medium"),
                   .placeholder = landlord ? QStringLiteral("Select priority") : QString(),
                   .choices = newTicketChoices(PortalSupportController::priorityOptions())};
    Field description{.key = QStringLiteral("description"), .label = QStringLiteral("Description *"), .kind = Kind::Lines,
                      .required = QStringLiteral("Description is required"),
                      .into = landlord ? Into::Trimmed : Into::TrimmedOrNull,
                      .placeholder = QStringLiteral("Describe your issue in detail..."), .lines = landlord ? 5 : 6};
    // Only the tenant's description gets a length rule here: 5000 characters pass and 5001 are
    // refused with the message.
    if (!landlord)
        description.rules = {FormSchema::maxLength(5000, QStringLiteral("Must not exceed 5000 characters"))};
    return {subject, type, priority, description};
}

FormDialog::Options newTicketOptions(bool landlord, const QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("New Support Ticket");
    o.submitLabel = landlord ? QStringLiteral("Submit Ticket") : QStringLiteral("Submit");
    o.objectName = landlord ? QStringLiteral("LandlordAddSupportTicketDialog") : QStringLiteral("TenantAddSupportTicketDialog");
    o.outsideClickCloses = false;
    o.failureDisplay = FormDialog::FailureDisplay::ErrorDialog;
    o.confirmLeave = []() -> QCoro::Task<bool> {
        const std::optional<bool> leave = co_await DialogBridge::showConfirmDialog(
            QStringLiteral("Yes, Cancel"), QStringLiteral("Are you sure you want to cancel? All entered information will be lost."),
            QStringLiteral("Cancel Support Ticket"), QStringLiteral("No, Continue"));
        // The answer is an optional, so only an explicit yes leaves the form; both false and no
        // answer at all compare unequal to true and keep it open.
        co_return leave == true;
    };
    if (landlord) {
        // A box at every width: 90 % of a mobile window, half of any other.
        o.alwaysBox = true;
        // Decided once, while the options are built: a mobile window 400 wide gives a box of 360,
        // any other window 1200 wide gives 600.
        o.widthShare = Responsive::isMobile(context) ? 0.9 : 0.5;
        // High enough that the share decides the width in practice; at one half the cap is reached
        // only by a window 8000 wide.
        o.maxWidth = 4000;
        o.maxHeight = 700;
    } else {
        o.boxOnTablet = true;
        o.maxWidth = 600;
        o.maxHeight = 750;
        o.stackRowsOnlyOnMobile = true;
        o.band.shown = true;
        o.band.icon = QStringLiteral("lifebuoy");
        o.band.fallbackIcon = QStringLiteral("lifebuoy");
        o.band.subtitle = QStringLiteral("Tell us what you need help with");
    }
    return o;
}

QCoro::Task<void> openNewTicket(QWidget* context, PortalSupportController* controller, bool landlord)
{
    // The lambdas below may run long after this line, when the controller could be gone; the
    // guarded pointer then reads as null and each of them checks it first.
    QPointer<PortalSupportController> c = controller;
    auto* dialog = new FormDialog(newTicketOptions(landlord, context), context);
    dialog->setSchema(newTicketSchema(landlord));
    if (landlord) {
        auto* banner = new QWidget();
        banner->setObjectName(QStringLiteral("supportRequestBanner"));
        // The rule is tied to the object name because a bare style would pass the background and
        // the rounded corners on to the labels inside. The name set above must match the selector.
        banner->setStyleSheet(QStringLiteral("#supportRequestBanner { background: %1; border-radius: 10px; }").arg(Material::blue50.name()));
        auto* column = new QVBoxLayout(banner);
        column->setContentsMargins(14, 12, 14, 12);
        column->addWidget(PlainLabel::make(QStringLiteral("Submit a Support Request"), 15, 700, Material::blue800));
        PlainLabel* line = PlainLabel::make(QStringLiteral("Fill in the details below. Our support team will get back to you shortly."), 13, 400,
                                            Material::grey700);
        line->setWordWrap(true);
        column->addWidget(line);
        dialog->body()->addWidget(banner);
    }
    dialog->place(QStringLiteral("subject"));
    dialog->placeRow({QStringLiteral("request_type"), QStringLiteral("priority")});
    dialog->place(QStringLiteral("description"));
    // The create has its own busy flag (a second press does nothing); the
    // list's reload after it keeps Submit off too.
    const auto followList = [dialog, c] {
        // The button is left alone while the dialog itself is busy; otherwise a list that goes
        // idle during the create would switch Submit back on too early.
        if (c && !dialog->isBusy())
            dialog->submitButton()->setBusy(c->list()->state()->isBusy());
    };
    // The dialog is the context of the connection, so the connection ends with it and the plain
    // dialog pointer in the lambda is not used afterwards.
    if (c)
        QObject::connect(c->list()->state(), &PagedListState::changed, dialog, followList);
    // Called once by hand, since a list that is already loading sent its change before the
    // connection was made.
    followList();
    dialog->setBodySubmit([c](QJsonObject body) -> QCoro::Task<bool> {
        // With the controller gone nothing can be sent, and the form is told the same as for a
        // create that failed.
        if (!c)
            co_return false;
        co_return co_await c->createSupportTicket(std::move(body));
    });
    const int result = co_await FormDialog::open(dialog, context);
    // From here on only the result is read, not the dialog pointer, because the dialog has closed
    // by now.
    if (result == ModalHost::Accepted)
        co_await DialogBridge::showSuccessDialog(QStringLiteral("Support ticket created successfully"), QStringLiteral("Success"));
}
} // namespace

namespace landlord {
QCoro::Task<void> AddSupportTicketDialog::open(QWidget* context)
{
    // Not a coroutine itself: it passes on the task of openNewTicket, where true selects the
    // landlord's banner, wording and box.
    return openNewTicket(context, &Registry::instance().find<LandlordSupportController>(), true);
}
} // namespace landlord

namespace tenant {
QCoro::Task<void> AddSupportTicketDialog::open(QWidget* context)
{
    // The false flag selects the tenant's form, with the band and the description limit and
    // without the banner.
    return openNewTicket(context, &Registry::instance().find<TenantSupportController>(), false);
}
} // namespace tenant
