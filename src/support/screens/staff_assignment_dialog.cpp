/*
 * Runs the assignment dialog as one coroutine: it loads the staff, builds the form, waits for it
 * to close and turns the result into a bool. The controller holds the staff list and its loading
 * flag, while the choice lives in a shared optional that the click handler writes and the other
 * lambdas read. A click redraws through fill at once; a search asks the controller for another
 * list, and fill runs on its change signal. Submitting passes the chosen id and the notes to the
 * controller's assign or reassign call.
 */
#include "support/screens/staff_assignment_dialog.h"

#include "foundation/config/durations.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/registry.h"
#include "support/controllers/agent_support_controller.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/list/delayed_search_field.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace {
QString staffTileText(const StaffListItem& s, bool chosen)
{
    QStringList contact;
    // Absent and empty parts are both skipped, so the separator appears only when an email and a
    // phone are both there.
    for (const std::optional<QString>& part : {s.email, s.phone})
        if (part && !part->isEmpty())
            contact << *part;
    QString text = s.displayName();
    text += QLatin1Char('\n') + contact.join(QStringLiteral(" | "));
    if (chosen)
        text += QStringLiteral("\nSelected");
    if (s.roles && !s.roles->isEmpty())
        text += QLatin1Char('\n') + *s.roles;
    return text;
}

// Staff whose ids are whole numbers: the body carries the id as a JSON integer.
QList<StaffListItem> assignableOnly(const QList<StaffListItem>& staff)
{
    // The rows dereference the id without a test, so fill has to pass the list through here first.
    QList<StaffListItem> out;
    for (const StaffListItem& s : staff)
        if (s.id)
            out.append(s);
    return out;
}
} // namespace

namespace StaffAssignmentDialog {

QCoro::Task<bool> open(QWidget* context, QString requestId, bool reassign)
{
    Held<AgentSupportController> c = Registry::instance().hold<AgentSupportController>();
    // The coroutine can outlive the widget that asked for the dialog, so it is held by a pointer
    // that turns null when the widget is destroyed.
    QPointer<QWidget> owner(context);
    if (!c || !owner)
        co_return false;
    // Name and role are copied before the first wait, so the box further down shows the assignee
    // as it was when the dialog was asked for.
    const std::optional<SupportTicket> ticket = c->selectedRequestModel();
    const QString currentName = ticket ? ticket->assignedToStaffName.value_or(QString()).trimmed() : QString();
    const QString currentRole = ticket ? ticket->assignedToStaffRole.value_or(QString()).trimmed() : QString();
    // The dialog opens with the staff list loaded.
    co_await c->fetchAssignableStaff();
    // Both guards are tested again because the widget or the controller may have gone during the
    // wait.
    if (!owner || !c)
        co_return false;

    FormDialog::Options o;
    o.title = reassign ? QStringLiteral("Reassign Ticket") : QStringLiteral("Assign Ticket");
    o.submitLabel = reassign ? QStringLiteral("Reassign") : QStringLiteral("Assign");
    o.objectName = QStringLiteral("staffAssignmentDialog");
    o.alwaysBox = true;
    o.maxWidth = 460;
    o.minWidth = 460;
    o.maxHeight = 560;
    o.outsideClickCloses = false;
    // Shared ownership keeps the choice alive for every lambda that holds it, including those that
    // run after this function has suspended.
    auto chosen = std::make_shared<std::optional<StaffListItem>>();
    // Set once the fields exist: whether anything was chosen or typed.
    auto changed = std::make_shared<std::function<bool()>>();
    // The options are built before the fields exist, so the test is reached through a shared slot
    // that is filled in later. While the slot is empty, leaving needs no question.
    o.confirmLeave = [changed]() -> QCoro::Task<bool> {
        if (!*changed || !(*changed)())
            co_return true;
        const std::optional<bool> discard = co_await DialogBridge::showConfirmDialog(
            QStringLiteral("Discard"), QStringLiteral("You have unsaved assignment changes. Are you sure you want to close this dialog?"),
            QStringLiteral("Discard changes?"), QStringLiteral("Keep Editing"));
        // A question closed without an answer counts as a wish to keep editing.
        co_return discard.value_or(false);
    };
    auto* dialog = new FormDialog(o, owner);
    if (reassign && !currentName.isEmpty()) {
        auto* box = PlainLabel::make(QStringLiteral("Currently Assigned To\n") + currentName + (currentRole.isEmpty() ? QString() : QLatin1Char('\n') + currentRole),
                                     13, 600, Material::blue, QStringLiteral("currentAssigneeBox"));
        box->setWordWrap(true);
        dialog->body()->addWidget(box);
    }
    DelayedSearchField::Options so;
    so.placeholder = QStringLiteral("Search staff by name, email or phone...");
    so.objectName = QStringLiteral("staffSearchField");
    // The delay is given as a function, so it is looked up when called and not fixed here.
    so.delay = [] { return Durations::current().kit.pickListDebounce; };
    auto* search = new DelayedSearchField(so);
    // While the staff load: a small mark at the field's end, and one centred over an empty list.
    QWidget* searchMark = nullptr;
    // The call hands the spinner back through the pointer, so the name can be set only after it;
    // fill shows and hides that spinner.
    dialog->body()->addWidget(DotSpinner::besideField(search, &searchMark));
    searchMark->setObjectName(QStringLiteral("staffSearchSpinner"));
    auto* listArea = new QWidget();
    auto* listGrid = new QGridLayout(listArea);
    listGrid->setContentsMargins(0, 0, 0, 0);
    auto* list = new QListWidget();
    list->setObjectName(QStringLiteral("staffList"));
    list->setAccessibleName(QStringLiteral("Staff"));
    list->setWordWrap(true);
    listGrid->addWidget(list, 0, 0);
    auto* listSpinner = new DotSpinner(ThemeController::current().primary, 28);
    listSpinner->setObjectName(QStringLiteral("staffListSpinner"));
    listSpinner->setAccessibleName(QStringLiteral("Loading"));
    // The spinner shares the list's grid cell, so without this it would take clicks meant for the
    // rows beneath it.
    listSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    listSpinner->hide();
    listGrid->addWidget(listSpinner, 0, 0, Qt::AlignCenter);
    dialog->body()->addWidget(listArea, 1);
    auto* empty = PlainLabel::make(QStringLiteral("No staff found"), 14, 500, Material::grey600, QStringLiteral("noStaffFound"));
    dialog->body()->addWidget(empty);
    TextField::Options notesOptions;
    notesOptions.lines = 3;
    notesOptions.placeholder = QStringLiteral("Optional instructions for the assignee");
    auto* notes = dialog->add(new TextField(QStringLiteral("assignmentNotesField"), QStringLiteral("Assignment Notes"), notesOptions));

    // Redraws the rows, the empty line, both spinners and the submit button from the controller
    // and the current choice. It keeps no state of its own, so it can run after any change.
    const std::function<void()> fill = [c, list, empty, chosen, dialog, searchMark, listSpinner] {
        if (!c)
            return;
        const QList<StaffListItem> staff = assignableOnly(c->assignableStaff());
        list->clear();
        for (const StaffListItem& s : staff) {
            // The choice is matched by id, so it is marked again when a reload brings new copies.
            // If a search leaves that person out, the choice still stands and submit stays
            // enabled.
            const bool isChosen = *chosen && (*chosen)->id == s.id;
            auto* item = new QListWidgetItem(staffTileText(s, isChosen), list);
            item->setData(Qt::UserRole, QVariant::fromValue(*s.id));
            item->setData(Qt::AccessibleTextRole, s.displayName());
            if (isChosen)
                item->setBackground(QColor(0xE3, 0xF2, 0xFD));
        }
        // While loading, an empty list shows the centred spinner instead of the "No staff found"
        // line.
        empty->setVisible(staff.isEmpty() && !c->isLoadingStaff());
        searchMark->setVisible(c->isLoadingStaff());
        listSpinner->setVisible(c->isLoadingStaff() && staff.isEmpty());
        dialog->submitButton()->setEnabled(chosen->has_value());
    };
    // The staff were fetched before the signal was connected, so the first drawing has to be asked
    // for by hand.
    fill();
    // With the dialog as context, the connection ends with it, and fill never runs on destroyed
    // widgets.
    QObject::connect(c.get(), &AgentSupportController::assignableStaffChanged, dialog, fill);
    QObject::connect(list, &QListWidget::itemClicked, dialog, [c, chosen, fill](QListWidgetItem* item) {
        if (!c)
            return;
        // The id is read first because fill clears the list, which deletes the clicked item.
        const qint64 id = item->data(Qt::UserRole).toLongLong();
        // An entry without an id never equals the clicked one, so a stored choice always has an
        // id.
        for (const StaffListItem& s : c->assignableStaff())
            if (s.id == id)
                *chosen = s;
        fill();
    });
    QObject::connect(search, &DelayedSearchField::searchRequested, dialog, [c](const QString& text) {
        if (!c)
            return;
        const QString trimmed = text.trimmed();
        // A search of blanks asks for the unfiltered list: "  " becomes no value, while " ann "
        // becomes "ann".
        fireAndForget(c->fetchAssignableStaff(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed)), "StaffAssignmentDialog");
    });
    // Every way out asks before dropping a choice, a search or notes.
    *changed = [chosen, search, notes] {
        return chosen->has_value() || !search->text().trimmed().isEmpty() || !notes->value().isEmpty();
    };
    dialog->setFormCheck([chosen] { return chosen->has_value(); });
    dialog->setReportedSubmit([c, requestId, reassign, chosen, notes]() -> QCoro::Task<bool> {
        if (!c || !*chosen)
            co_return false;
        // The dereference relies on the click handler, which stores only staff whose id matched a
        // row.
        const qint64 staffId = *(*chosen)->id;
        const QString typed = notes->text();
        if (reassign)
            co_return co_await c->reassignSupportRequest(requestId, typed, staffId);
        co_return co_await c->assignSupportRequest(requestId, typed, staffId);
    });
    const int result = co_await FormDialog::open(dialog, owner);
    // Any other result, such as closing or discarding, answers false and shows no success message.
    if (result != ModalHost::Accepted)
        co_return false;
    // Started without waiting, so the caller gets its answer while the message is still on screen.
    fireAndForget(DialogBridge::showSuccessDialog(reassign ? QStringLiteral("Support ticket reassigned successfully")
                                                           : QStringLiteral("Support ticket assigned successfully"),
                                                  QStringLiteral("Success")),
                  "StaffAssignmentDialog");
    co_return true;
}

} // namespace StaffAssignmentDialog
