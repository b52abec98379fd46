/*
 * Small modal forms that each collect a few inputs and run one change on a maintenance request. A
 * shared base supplies the frame, inline errors and field locking; each dialog adds its fields and
 * hands setAction a check and a change. On submit the check runs first, and only an empty message
 * lets the change call the controller, whose task result decides whether the dialog is accepted.
 * The openers at the end create a dialog for a request and controller, wait for it to close and
 * pass no result on.
 */
#include "maintenance/screens/maintenance_action_dialogs.h"

#include "foundation/async.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/add_maintenance_request_dialog.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// Tag given to fireAndForget for the file picking that a button click starts.
const QString kActionDialogTag = QStringLiteral("maintenance");

// Failures show inside the dialog, which fits the base class writing its own messages with
// showInlineError.
FormDialog::Options actionDialogOptions(const MaintenanceActionDialog::Texts& texts)
{
    FormDialog::Options o;
    o.title = texts.title;
    o.submitLabel = texts.confirm;
    o.objectName = texts.objectName;
    o.failureDisplay = FormDialog::FailureDisplay::Inline;
    o.maxWidth = 480;
    return o;
}

// The dialogs that take notes share this object name, so a look-up by "notesField" must start from
// the dialog concerned.
TextField* actionNotesField(FormDialog* dialog, const QString& label, int lines)
{
    TextField::Options o;
    o.lines = lines;
    return dialog->addText(QStringLiteral("notesField"), label, o);
}

} // namespace

MaintenanceActionDialog::MaintenanceActionDialog(const Texts& texts, MaintenanceController* controller, QString requestId,
                                                 const QWidget* context)
    : FormDialog(actionDialogOptions(texts), context), _controller(controller), _requestId(std::move(requestId)),
      _failureText(texts.failure)
{
    // Every field and drop-down is off while the change runs (the frame turns off the buttons).
    connect(this, &FormDialog::busyChanged, this, [this](bool busy) {
        // Disabling the widget that holds the form layout switches off its child fields in one go,
        // including those that subclasses add later. The layout may have no parent widget, hence
        // the test.
        if (QWidget* fields = body()->parentWidget())
            fields->setEnabled(!busy);
    });
    // The controller has shown its own message; the dialog names what failed.
    connect(this, &FormDialog::failed, this, [this](const QString& shown) {
        // An empty text means that no message came with the failure, so the dialog's own sentence
        // is used; a text that was passed along is not overwritten.
        if (shown.isEmpty())
            showInlineError(_failureText);
    });
}

// Subclasses call this once their fields exist. The check returns a message, where empty means the
// form may go; the change starts the controller call and yields true on success.
void MaintenanceActionDialog::setAction(std::function<QString()> check,
                                        std::function<QCoro::Task<bool>(MaintenanceController&)> change)
{
    setFormCheck([this, check = std::move(check)] {
        // An empty std::function throws when called, so dialogs that have nothing to check may
        // pass {} and this treats it as passed.
        const QString message = check ? check() : QString();
        if (message.isEmpty())
            return true;
        showInlineError(message);
        return false;
    });
    // The controller is held weakly: if it is destroyed while the dialog is open, submitting
    // yields false instead of calling into a dead object.
    QPointer<MaintenanceController> c(_controller);
    setReportedSubmit([c, change = std::move(change)]() -> QCoro::Task<bool> {
        // The outer lambda is no coroutine, so the false result has to be wrapped in a task. The
        // inner one captures nothing, and so its frame does not depend on the temporary lambda,
        // which is gone after this statement.
        if (!c)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return change(*c);
    });
}

// Each entry shows its text and keeps the sent value as item data. Qt makes the first inserted
// item current, so the first option is the default choice.
QComboBox* MaintenanceActionDialog::addChoice(const QString& name, const QString& label,
                                              const QList<QPair<QString, QString>>& options)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setStyleSheet(UiKit::fieldStyle());
    for (const auto& [value, text] : options)
        box->addItem(text, value);
    add(new FormField(name, label, box));
    return box;
}

// Input made only of blanks comes back empty, so the checks and bodies below treat it as not
// filled in.
QString MaintenanceActionDialog::optionalText(const TextField* field) { return field->text().trimmed(); }

// True only when the dialog was accepted; any other way of closing it gives false.
QCoro::Task<bool> MaintenanceActionDialog::open(MaintenanceActionDialog* dialog, QWidget* context)
{
    co_return co_await FormDialog::open(dialog, context) == ModalHost::Accepted;
}

// ---- documents ----

const QList<QPair<QString, QString>>& AddMaintenanceDocumentsDialog::visibilityOptions()
{
    static const QList<QPair<QString, QString>> v{
        {"agent", "Agent"}, {"tenant", "Tenant"}, {"landlord", "Landlord"}, {"public", "Public"}};
    return v;
}

// The visibility field and the file list are hidden until something is picked, so the form starts
// with just the button and the description.
AddMaintenanceDocumentsDialog::AddMaintenanceDocumentsDialog(MaintenanceController* controller, QString requestId,
                                                             const QWidget* context)
    : MaintenanceActionDialog({QStringLiteral("Add Documents"), QStringLiteral("Add"),
                               QStringLiteral("Failed to add documents. Please try again."),
                               QStringLiteral("AddMaintenanceDocumentsDialog")},
                              controller, std::move(requestId), context)
{
    const AppTheme theme = ThemeController::current();
    auto* select = new QPushButton(QStringLiteral("Select attachments"));
    select->setObjectName(QStringLiteral("selectAttachments"));
    select->setIcon(UiKit::icon(QStringLiteral("paperclip"), QStringLiteral("paperclip"), theme.primary, 18));
    select->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:8px;padding:8px 14px;color:%1;"
                                         "background:transparent;}")
                              .arg(UiKit::css(theme.primary)));
    body()->addWidget(select, 0, Qt::AlignLeft);
    // The click cannot wait for a coroutine, so the picking runs detached and pickAttachments
    // guards against the dialog having gone.
    connect(select, &QPushButton::clicked, this, [this] { fireAndForget(pickAttachments(), kActionDialogTag); });

    auto* rowsBox = new QWidget;
    _rows = new QVBoxLayout(rowsBox);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    _list = UiKit::transparentScroll(rowsBox);
    _list->setObjectName(QStringLiteral("attachmentList"));
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setStyleSheet(QStringLiteral("#attachmentList{border:1px solid %1;border-radius:8px;}").arg(UiKit::css(theme.divider)));
    body()->addWidget(_list);

    TextField::Options descriptionOptions;
    descriptionOptions.lines = 2;
    _description = addText(QStringLiteral("descriptionField"), QStringLiteral("Description (optional)"), descriptionOptions);

    _visibility = new QComboBox;
    _visibility->setObjectName(QStringLiteral("visibilityField"));
    _visibility->setStyleSheet(UiKit::fieldStyle());
    // With the placeholder and an index of -1 the box starts without a choice, so the agent must
    // choose who sees the files instead of accepting a default.
    _visibility->setPlaceholderText(QStringLiteral("Visibility"));
    for (const auto& [value, text] : visibilityOptions())
        _visibility->addItem(text, value);
    _visibility->setCurrentIndex(-1);
    _visibilityField = add(new FormField(QStringLiteral("visibilityField"), QStringLiteral("Visibility"), _visibility));

    setAction(
        [this] {
            // Files are checked before visibility because the visibility field is hidden while the
            // list is empty; asking for it first would name a field the agent cannot see.
            if (_files.isEmpty())
                return QStringLiteral("Please select at least one attachment.");
            if (_visibility->currentIndex() < 0)
                return QStringLiteral("Please select attachment visibility.");
            return QString();
        },
        [this](MaintenanceController& c) -> QCoro::Task<bool> {
            // The fields are read when the change starts, after the check has passed, so the
            // visibility has a current item at this point.
            return c.addMaintenanceDocuments(this->requestId(), _files, optionalText(_description),
                                             _visibility->currentData().toString());
        });
    // Comes last because it uses the rows layout, the list and the visibility field, all created
    // above.
    rebuildFiles();
}

QCoro::Task<void> AddMaintenanceDocumentsDialog::pickAttachments()
{
    QPointer<AddMaintenanceDocumentsDialog> self(this);
    const QList<MaintenancePickedFile> picked = co_await agent::AddMaintenanceRequestDialog::pickFiles(this);
    // The picker can stay open for long: the dialog may be gone, the pick cancelled, or a submit
    // started. In the last case the picked files are dropped so that the list does not change
    // under a running upload.
    if (!self || picked.isEmpty() || isBusy())
        co_return;
    // Nothing is merged: a file picked twice is listed and sent twice.
    _files.append(picked);
    rebuildFiles();
}

// An index out of range is ignored, and so is any removal while a submit runs.
void AddMaintenanceDocumentsDialog::removeAttachment(int index)
{
    if (isBusy() || index < 0 || index >= _files.size())
        return;
    _files.removeAt(index);
    // With the last file gone the visibility is cleared too, so a later pick needs a fresh choice
    // and does not inherit the old one through a hidden field.
    if (_files.isEmpty())
        _visibility->setCurrentIndex(-1);
    rebuildFiles();
}

// Rebuilds all rows instead of editing one, because each remove button remembers its position.
// After removing the first of three files, the second sits at 0; its old button would still say 1
// and take out the third.
void AddMaintenanceDocumentsDialog::rebuildFiles()
{
    // This can run from the click of a remove button inside one of these rows, so the widgets are
    // deleted later and not during their own signal. Layout items are no widgets and are deleted
    // here; the trailing stretch has no widget, hence the null test.
    while (QLayoutItem* item = _rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const AppTheme theme = ThemeController::current();
    // Adds up the size hints of rows and dividers to size the list. A sum of 120 gives a height of
    // 122, while 240 is capped at 200.
    int height = 0;
    for (int i = 0; i < _files.size(); ++i) {
        // Dividers go only between rows, so three files get two.
        if (i > 0) {
            QWidget* line = UiKit::divider();
            _rows->addWidget(line);
            height += line->sizeHint().height();
        }
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("attachmentRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 6, 6, 6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = PlainLabel::make(_files[i].name, 13, QFont::Normal, theme.textPrimary, QStringLiteral("attachmentName"));
        // Ignoring the label's own width keeps a long file name from widening the row and pushing
        // the remove button out; horizontal scrolling is off.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(name);
        texts->addWidget(PlainLabel::make(agent::AddMaintenanceRequestDialog::sizeText(_files[i].size), 11, QFont::Normal,
                                          Material::grey600, QStringLiteral("attachmentSize")));
        line->addLayout(texts, 1);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeAttachment"));
        remove->setText(QStringLiteral("\u2715"));
        remove->setAccessibleName(QStringLiteral("Remove ") + _files[i].name);
        remove->setToolTip(QStringLiteral("Remove"));
        // The index is captured by value and holds only until the next rebuild, which replaces
        // this button.
        connect(remove, &QToolButton::clicked, this, [this, i] { removeAttachment(i); });
        line->addWidget(remove);
        _rows->addWidget(row);
        height += row->sizeHint().height();
    }
    // Keeps the rows together at the top. The stretch is a layout item as well, and the next
    // rebuild takes it out along with the rows.
    _rows->addStretch(1);
    // At most 200 px; more files scroll.
    _list->setFixedHeight(std::min(200, height + 2));
    // List and visibility field appear and disappear together with the files, matching the order
    // of the checks made on submit.
    const bool any = !_files.isEmpty();
    _list->setVisible(any);
    _visibilityField->setVisible(any);
}

// ---- watcher ----

const QList<QPair<QString, QString>>& AddMaintenanceWatcherDialog::watcherTypes()
{
    static const QList<QPair<QString, QString>> v{{"agent_staff", "Agent Staff"},
                                                  {"landlord", "Landlord"},
                                                  {"tenant", "Tenant"},
                                                  {"vendor", "Vendor"},
                                                  {"our_team", "Our Team"}};
    return v;
}

// The type always has a default, so only the contacts need checking.
AddMaintenanceWatcherDialog::AddMaintenanceWatcherDialog(MaintenanceController* controller, QString requestId,
                                                         const QWidget* context)
    : MaintenanceActionDialog({QStringLiteral("Add Watcher"), QStringLiteral("Add"),
                               QStringLiteral("Failed to add watcher. Please correct the issue and try again."),
                               QStringLiteral("AddMaintenanceWatcherDialog")},
                              controller, std::move(requestId), context)
{
    _type = addChoice(QStringLiteral("watcherTypeField"), QStringLiteral("Watcher Type"), watcherTypes());
    _email = addText(QStringLiteral("emailField"), QStringLiteral("Email"));
    _phone = addText(QStringLiteral("phoneField"), QStringLiteral("Phone"));
    setAction(
        [this] {
            // One contact is enough: the message appears only if both are empty after trimming.
            // The form of the email or phone is not checked here.
            return optionalText(_email).isEmpty() && optionalText(_phone).isEmpty()
                       ? QStringLiteral("Provide at least one contact: email or phone.")
                       : QString();
        },
        [this](MaintenanceController& c) -> QCoro::Task<bool> {
            return c.addMaintenanceWatcher(this->requestId(), watcherBody());
        });
}

// Contacts left empty are omitted from the body, not sent as null or "". With only a phone
// entered, the body holds watcher_type and phone.
QJsonObject AddMaintenanceWatcherDialog::watcherBody() const
{
    const QString type = _type->currentData().toString();
    // Falls back to the first listed type should the box have no current item.
    QJsonObject body{{QStringLiteral("watcher_type"), type.isEmpty() ? QStringLiteral("agent_staff") : type}};
    const QString email = optionalText(_email);
    const QString phone = optionalText(_phone);
    if (!email.isEmpty())
        body.insert(QStringLiteral("email"), email);
    if (!phone.isEmpty())
        body.insert(QStringLiteral("phone"), phone);
    return body;
}

// ---- escalation ----

const QList<QPair<QString, QString>>& EscalateMaintenanceDialog::escalationLevels()
{
    static const QList<QPair<QString, QString>> v{
        {"agent_manager", "Agent Manager"}, {"landlord", "Landlord"}, {"our_team", "Our Team"}};
    return v;
}

// Both inputs are acceptable as they stand, since the level has a default and notes are optional,
// so no check is passed.
EscalateMaintenanceDialog::EscalateMaintenanceDialog(MaintenanceController* controller, QString requestId,
                                                     const QWidget* context)
    : MaintenanceActionDialog({QStringLiteral("Escalate Request"), QStringLiteral("Escalate"),
                               QStringLiteral("Escalation failed. Please correct the issue and try again."),
                               QStringLiteral("EscalateMaintenanceDialog")},
                              controller, std::move(requestId), context)
{
    _level = addChoice(QStringLiteral("escalationLevelField"), QStringLiteral("Escalation Level"), escalationLevels());
    _notes = actionNotesField(this, QStringLiteral("Notes (optional)"), 3);
    setAction({}, [this](MaintenanceController& c) -> QCoro::Task<bool> {
        // Read at submit time, so the level chosen last is sent; an empty selection counts as
        // "agent_manager".
        const QString level = _level->currentData().toString();
        return c.escalateMaintenanceRequest(this->requestId(), level.isEmpty() ? QStringLiteral("agent_manager") : level,
                                            optionalText(_notes));
    });
}

// ---- SLA ----

std::optional<qint64> OverrideMaintenanceSlaDialog::readHours(const QString& text, bool* readable)
{
    // The result and the flag work together: blank gives no hours but readable, "24" gives 24,
    // while "0", "-3" and "1.5" give no hours and unreadable. The flag is written in each case, so
    // the pointer must not be null.
    const QString t = text.trimmed();
    *readable = true;
    if (t.isEmpty())
        return std::nullopt;
    // At most nine digits are accepted, so the largest value is 999999999 and the conversion
    // cannot overflow. Leading zeros pass: "007" reads as 7.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (digits.match(t).hasMatch()) {
        const qint64 hours = t.toLongLong();
        if (hours > 0)
            return hours;
    }
    *readable = false;
    return std::nullopt;
}

OverrideMaintenanceSlaDialog::OverrideMaintenanceSlaDialog(MaintenanceController* controller, QString requestId,
                                                           const QWidget* context)
    : MaintenanceActionDialog({QStringLiteral("Override SLA"), QStringLiteral("Apply"),
                               QStringLiteral("SLA override failed. Please correct the issue and try again."),
                               QStringLiteral("OverrideMaintenanceSlaDialog")},
                              controller, std::move(requestId), context)
{
    _hours = addText(QStringLiteral("slaHoursField"), QStringLiteral("SLA Hours"));
    // The hint only suggests a keyboard for on-screen input; letters can still be typed or pasted,
    // so readHours has to decide.
    _hours->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    _notes = actionNotesField(this, QStringLiteral("Notes (optional)"), 3);
    setAction(
        [this] {
            // The flag separates a blank field, which may be submitted, from text that is no valid
            // number; the missing hours alone could not tell them apart.
            bool readable = true;
            readHours(_hours->text(), &readable);
            return readable ? QString() : QStringLiteral("SLA hours must be a whole number above 0.");
        },
        [this](MaintenanceController& c) -> QCoro::Task<bool> {
            bool readable = true;
            // The text is parsed again and the flag ignored, because the check has just accepted
            // it. A blank field reaches the controller as an empty optional.
            const std::optional<qint64> hours = readHours(_hours->text(), &readable);
            return c.overrideMaintenanceSla(this->requestId(), optionalText(_notes), hours);
        });
}

// ---- cost approval ----

MaintenanceCostApprovalDialog::MaintenanceCostApprovalDialog(MaintenanceController* controller, QString requestId,
                                                             bool approve, const QWidget* context)
    : MaintenanceActionDialog({approve ? QStringLiteral("Approve Cost") : QStringLiteral("Reject/Flag Cost"),
                               approve ? QStringLiteral("Approve") : QStringLiteral("Reject"),
                               QStringLiteral("Action failed. Please correct the issue and try again."),
                               QStringLiteral("MaintenanceCostApprovalDialog")},
                              controller, std::move(requestId), context),
      _approve(approve)
{
    _notes = actionNotesField(this, QStringLiteral("Notes (optional)"), 3);
    // One dialog serves approval and rejection. The direction is fixed when it is constructed and
    // only passed on here; notes are optional both ways, so there is no check.
    setAction({}, [this](MaintenanceController& c) -> QCoro::Task<bool> {
        return c.approveMaintenanceCost(this->requestId(), _approve, optionalText(_notes));
    });
}

// ---- openers ----

namespace MaintenanceActionDialogs {

namespace {
// Nothing opens without a request or a controller.
template <class Dialog, class... Extra>
QCoro::Task<void> openActionDialog(QWidget* context, MaintenanceController* controller, QString requestId, Extra... extra)
{
    if (requestId.isEmpty() || !controller)
        co_return;
    // Extra arguments land between the request id and the context, so a dialog's constructor must
    // take them in that place. The outcome is dropped: callers learn that the dialog has closed,
    // not whether the change succeeded.
    co_await MaintenanceActionDialog::open(new Dialog(controller, requestId, extra..., context), context);
}
} // namespace

// Like the openers below, this is a plain function handing back the coroutine's task, so the
// caller awaits the dialog itself without a second coroutine in between.
QCoro::Task<void> showAddDocumentDialog(QWidget* context, MaintenanceController* controller, QString requestId)
{
    return openActionDialog<AddMaintenanceDocumentsDialog>(context, controller, std::move(requestId));
}

QCoro::Task<void> showAddWatcherDialog(QWidget* context, MaintenanceController* controller, QString requestId)
{
    return openActionDialog<AddMaintenanceWatcherDialog>(context, controller, std::move(requestId));
}

QCoro::Task<void> showEscalationDialog(QWidget* context, MaintenanceController* controller, QString requestId)
{
    return openActionDialog<EscalateMaintenanceDialog>(context, controller, std::move(requestId));
}

QCoro::Task<void> showSlaOverrideDialog(QWidget* context, MaintenanceController* controller, QString requestId)
{
    return openActionDialog<OverrideMaintenanceSlaDialog>(context, controller, std::move(requestId));
}

// The only opener with an extra argument: approve travels through the template to the dialog,
// where true approves the cost and false rejects it.
QCoro::Task<void> showApprovalDialog(QWidget* context, MaintenanceController* controller, QString requestId, bool approve)
{
    return openActionDialog<MaintenanceCostApprovalDialog>(context, controller, std::move(requestId), approve);
}

} // namespace MaintenanceActionDialogs
