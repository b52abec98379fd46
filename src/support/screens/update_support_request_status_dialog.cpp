/*
 * Builds a form with a status choice and a notes field, waits for it to close and answers whether
 * the change was accepted. The submit handler sends the values through the agent controller while
 * the form is open, so the answer follows from how the form closed. Without a controller or a
 * context widget it answers false and shows nothing.
 */
#include "support/screens/update_support_request_status_dialog.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/registry.h"
#include "support/controllers/agent_support_controller.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/responsive.h"

#include <QPointer>
#include <QPushButton>

namespace UpdateSupportRequestStatusDialog {

QCoro::Task<bool> open(QWidget* context, QString requestId, QString status)
{
    Held<AgentSupportController> c = Registry::instance().hold<AgentSupportController>();
    if (!c || !context)
        co_return false;
    FormDialog::Options o;
    o.title = QStringLiteral("Update Ticket Status");
    o.submitLabel = QStringLiteral("Update Status");
    o.maxWidth = 520;
    o.objectName = QStringLiteral("updateSupportStatusDialog");
    o.outsideClickCloses = false;
    auto* dialog = new FormDialog(o, context);
    QList<ChoiceField::Choice> choices;
    for (const SupportOption& s : AgentSupportController::statusOptions())
        choices.append({s.second, s.first});
    auto* field = dialog->add(new ChoiceField(QStringLiteral("supportStatusField"), QStringLiteral("Status"), choices));
    field->setValue(status.isEmpty() ? QStringLiteral("pending") : status);
    TextField::Options notesOptions;
    notesOptions.lines = 4;
    notesOptions.placeholder = QStringLiteral("Describe how the request was handled");
    auto* notes = dialog->add(new TextField(QStringLiteral("supportResolutionNotesField"), QStringLiteral("Resolution Notes"), notesOptions));
    // Checked only on submit: "resolved" needs notes.
    notes->addRule([field, notes] {
        // An empty string means the rule is met. The rule reads the status when it runs, so
        // choosing "resolved" and then "rejected" lifts the need for notes.
        return field->value().toString() == QLatin1String("resolved") && notes->value().isEmpty()
                   ? QStringLiteral("Please add resolution notes when resolving a request.")
                   : QString();
    });
    // On desktop widths the close button serves; below them "Cancel" follows.
    if (QPushButton* cancel = dialog->cancelButton())
        cancel->setVisible(!Responsive::isWide(context));
    // Captures its own copy of the controller handle and reads both fields at submit time, so the
    // latest edits are sent.
    dialog->setReportedSubmit([c, requestId, field, notes]() -> QCoro::Task<bool> {
        if (!c)
            co_return false;
        co_return co_await c->updateSupportRequestStatus(requestId, field->value().toString(), notes->value());
    });
    const int result = co_await FormDialog::open(dialog, context);
    if (result != ModalHost::Accepted)
        co_return false;
    // Not awaited: the caller gets its true at once, without waiting for the user to dismiss the
    // message.
    fireAndForget(DialogBridge::showSuccessDialog(QStringLiteral("Support request updated successfully"), QStringLiteral("Success")),
                  "UpdateSupportRequestStatusDialog");
    co_return true;
}

} // namespace UpdateSupportRequestStatusDialog
