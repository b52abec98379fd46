/*
 * Builds three chat dialogs that start a direct chat, create a group, or add one member to an
 * existing group. In each, a role is chosen first, which unlocks a button that opens the people
 * search, and the person picked there goes into a small state object. Handlers and coroutines
 * share that state through a shared_ptr, so it can outlive the form, while the form is held
 * through a QPointer and tested again after a wait. A refresh closure copies the state onto the
 * widgets and has to run after a change to it. The new-chat and group dialogs act on submit
 * through ChatController; the add-member dialog sends its request as soon as a person is picked.
 */
#include "chat/screens/chat_people_dialogs.h"

#include "chat/api/chat_api_service.h"
#include "chat/controllers/chat_controller.h"
#include "chat/screens/chat_confirm.h"
#include "chat/screens/chat_people_picker.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/registry.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/theme/material_colors.h"
#include "ui/dialogs/loading_card.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QFrame>
#include <QJsonArray>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <memory>

namespace {

// Pairs each role's label, which the user reads, with its value, which the picked handlers store
// as the role and which later goes out as the user type.
QList<ChoiceField::Choice> roleChoices()
{
    QList<ChoiceField::Choice> out;
    for (const ChatPeople::Role& r : ChatPeople::roles())
        out.append({r.label, r.value});
    return out;
}

ChoiceField* roleField(const QString& name, const QString& label, const QString& hint)
{
    auto* field = new ChoiceField(name, label, roleChoices());
    field->comboBox()->setPlaceholderText(hint);
    // Index -1 selects nothing, so the hint shows and the field agrees with the state's role,
    // which starts out empty.
    field->comboBox()->setCurrentIndex(-1);
    return field;
}

// The button that opens the user search, with a drop-down arrow or a search icon at its end.
QPushButton* pickerButton(const QString& name, const QString& accessibleName, const QString& icon)
{
    auto* b = new QPushButton();
    b->setObjectName(name);
    b->setAccessibleName(accessibleName);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(UiKit::icon(icon, QStringLiteral("chevron-down"), Material::grey600, 18));
    // Right-to-left layout puts the icon after the text; the text itself is pushed back to the
    // left by the added style rule below.
    b->setLayoutDirection(Qt::RightToLeft);
    // Borrows the look of the input fields by swapping their selector list for QPushButton. The
    // match is on the exact text, so if the selectors in UiKit::fieldStyle() change, nothing is
    // replaced and the button loses the field look.
    b->setStyleSheet(UiKit::fieldStyle().replace(QStringLiteral("QLineEdit, QComboBox, QPlainTextEdit"), QStringLiteral("QPushButton"))
                     + QStringLiteral(" QPushButton { text-align: left; }"));
    return b;
}

} // namespace

// Named (not anonymous): the dialogs' coroutine frames hold them.
namespace ChatPeopleDialogState {

// Whom the new-chat dialog has chosen; loads of a role no longer chosen land nowhere.
struct NewChatState {
    // Empty until a role is picked; the picker stays disabled and its click handler returns early
    // while it is.
    QString role;
    QList<ChatPeople::Candidate> rows;
    // Belongs to the current role: picking a role clears it, and a search result is stored only if
    // the role is still the one searched. Submit relies on this when it sends the person's id
    // together with the role.
    std::optional<ChatPeople::Candidate> person;
    // Number of the latest load started. A load keeps its own number and compares it when the
    // answer arrives.
    quint64 loadTicket = 0;
    int loadsRunning = 0;
};

// Loads the rows of the chosen role; only the latest load of the role still chosen lands.
QCoro::Task<void> loadRows(std::shared_ptr<NewChatState> state, QPointer<QWidget> alive)
{
    // Ticket and role are copied before the wait, because both can move on meanwhile. If load 1 is
    // still waiting when load 2 starts, loadTicket is 2, so the answer to load 1 finds 1 != 2 and
    // is dropped, even if it arrives last.
    const quint64 ticket = ++state->loadTicket;
    const QString role = state->role;
    ++state->loadsRunning;
    const std::optional<QList<ChatPeople::Candidate>> rows = co_await ChatPeoplePicker::loadOrReport(role, QString());
    --state->loadsRunning;
    if (!alive || ticket != state->loadTicket || role != state->role)
        co_return;
    // Without a result the earlier rows stay: an empty list right after a role change, or the list
    // of a previous load of the same role.
    if (rows)
        state->rows = *rows;
}

// State of the add-member dialog. The adding flag is set from the moment a picked person is
// accepted until the request has ended, and it blocks a second addition during that time.
struct AddState {
    QString role;
    bool adding = false;
};

// A person chosen for the new group. Identity is the id together with the user type, so the same
// id under two types counts as two members.
struct GroupMember {
    qint64 id = 0;
    QString name;
    QString userType;
};

// State of the new-group dialog. The role and rows serve only the current search, while members
// collects people across roles and is kept when the role changes.
struct NewGroupState {
    QString role;
    QList<ChatPeople::Candidate> rows;
    QList<GroupMember> members;
    quint64 loadTicket = 0;
};

// The same ticket and role rule as loadRows, applied to the group dialog's state: a late answer
// for an earlier load or another role leaves the rows alone.
QCoro::Task<void> loadGroupRows(std::shared_ptr<NewGroupState> state, QPointer<QWidget> alive)
{
    const quint64 ticket = ++state->loadTicket;
    const QString role = state->role;
    const std::optional<QList<ChatPeople::Candidate>> rows = co_await ChatPeoplePicker::loadOrReport(role, QString());
    if (!alive || ticket != state->loadTicket || role != state->role)
        co_return;
    if (rows)
        state->rows = *rows;
}

} // namespace ChatPeopleDialogState

using ChatPeopleDialogState::AddState;
using ChatPeopleDialogState::NewChatState;
using ChatPeopleDialogState::loadRows;
using ChatPeopleDialogState::GroupMember;
using ChatPeopleDialogState::NewGroupState;
using ChatPeopleDialogState::loadGroupRows;

namespace NewChatDialog {

// Picking a role starts loading its people, the picker button sets the person, and submit opens
// the conversation. Picking a role again, even the same one, drops the person already chosen.
QCoro::Task<void> open(QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("New Chat");
    o.submitLabel = QStringLiteral("Start Chat");
    o.maxWidth = 400;
    o.objectName = QStringLiteral("NewChatDialog");
    o.backKeyLeaves = true;
    auto state = std::make_shared<NewChatState>();
    // The full-window form asks before dropping a choice; the box closes at once.
    auto holder = std::make_shared<QPointer<FormDialog>>();
    // The options go into the form's constructor, so this closure cannot capture the form itself.
    // It reads it through the holder, which is filled straight after construction. With no form,
    // in the box layout, or with nothing chosen, leaving is allowed without a question.
    o.confirmLeave = [holder, state]() -> QCoro::Task<bool> {
        QPointer<FormDialog> form = *holder;
        if (!form || !form->isFullScreen() || (state->role.isEmpty() && !state->person))
            co_return true;
        co_return co_await ChatConfirm::yesNo(form, QStringLiteral("Discard Changes?"),
                                              QStringLiteral("Are you sure you want to discard your selections?"));
    };
    auto* form = new FormDialog(o, context);
    *holder = form;
    QPointer<FormDialog> self(form);

    auto* role = form->add(roleField(QStringLiteral("newChatRole"), QStringLiteral("User Type"),
                                     QStringLiteral("Please select user type")));
    form->body()->addWidget(PlainLabel::make(QStringLiteral("Select User"), 14, 500, Material::grey700,
                                             QStringLiteral("newChatUserLabel")));
    QPushButton* picker = pickerButton(QStringLiteral("newChatPicker"), QStringLiteral("Select User"),
                                       QStringLiteral("chevron-down"));
    form->body()->addWidget(picker);

    // The single place where this dialog's state reaches its widgets. The picker is captured as a
    // plain pointer and lives inside the form, so the test of self must come before it is touched.
    const std::function<void()> refresh = [self, state, picker] {
        if (!self)
            return;
        picker->setText(state->role.isEmpty() ? QStringLiteral("Select user type first")
                        : state->person        ? state->person->name
                                               : QStringLiteral("Choose user"));
        picker->setEnabled(!state->role.isEmpty());
        // Starting a chat needs a person, and a person implies a role, so this one test is enough.
        self->submitButton()->setEnabled(state->person.has_value());
    };
    refresh();
    QObject::connect(role, &ChoiceField::picked, form, [self, state, refresh](const QJsonValue& value) {
        const QString chosen = value.toString();
        if (chosen.isEmpty())
            return;
        // The role is set before the load starts because loadRows reads it from the state. Person
        // and rows are cleared with it, so that neither someone of the old role nor the old list
        // can be used under the new one.
        state->role = chosen;
        state->person.reset();
        state->rows.clear();
        refresh();
        fireAndForget(loadRows(state, QPointer<QWidget>(self.data())), QStringLiteral("NewChatDialog"));
    });
    QObject::connect(picker, &QPushButton::clicked, form, [self, state, refresh] {
        if (state->role.isEmpty())
            return;
        // Everything is passed as parameters instead of captured: parameters are copied into the
        // coroutine's frame, whereas captures would live in this temporary lambda, which is gone
        // once the statement ends while the coroutine is still waiting.
        fireAndForget([](QPointer<FormDialog> self, std::shared_ptr<NewChatState> state,
                         std::function<void()> refresh) -> QCoro::Task<void> {
            const QString role = state->role;
            // Loads again on each click, so the search opens with a fresh list; if this load
            // brings nothing, it opens with the rows already held.
            co_await loadRows(state, QPointer<QWidget>(self.data()));
            // The dialog may have closed or another role been picked during the load; opening the
            // search then would offer people of the wrong role.
            if (!self || role != state->role)
                co_return;
            ChatPeoplePicker::Request request;
            request.use = ChatPeoplePicker::Use::NewChat;
            request.role = role;
            request.rows = state->rows;
            const std::optional<ChatPeople::Candidate> chosen = co_await ChatPeoplePicker::pick(self, request);
            // No value means the search ended without a choice, and the person chosen earlier
            // stays. The role is compared once more because the search is another wait.
            if (!self || !chosen || role != state->role)
                co_return;
            state->person = *chosen;
            refresh();
        }(self, state, refresh), QStringLiteral("NewChatDialog"));
    });

    form->setChangeCheck([state] { return !state->role.isEmpty() || state->person.has_value(); });
    form->setReportedSubmit([state]() -> QCoro::Task<bool> {
        if (!state->person)
            co_return false;
        ChatController& chat = Registry::instance().find<ChatController>();
        // Opening the chat is started but not awaited, so submit reports success without waiting
        // for the conversation to load.
        fireAndForget(chat.openChat(state->person->name, QStringLiteral("direct"),
                                    {.partnerId = state->person->id, .partnerType = state->role}),
                      QStringLiteral("NewChatDialog"));
        co_return true;
    });
    co_await FormDialog::open(form, context);
}

} // namespace NewChatDialog

namespace NewGroupDialog {

namespace {

// A chosen member: the type's letter on a round badge, the name and its remove button.
QWidget* memberChip(const GroupMember& m, std::function<void()> remove)
{
    auto* chip = new QFrame();
    chip->setObjectName(QStringLiteral("memberChip"));
    chip->setStyleSheet(QStringLiteral("#memberChip { background: %1; border-radius: 16px; }")
                            .arg(UiKit::css(Material::withOpacity(Material::blue, 0.12))));
    auto* line = new QHBoxLayout(chip);
    line->setContentsMargins(4, 3, 6, 3);
    line->setSpacing(6);
    auto* badge = new QLabel();
    badge->setObjectName(QStringLiteral("memberChipType"));
    // The badge shows the first letter of the type in upper case: "admin" gives "A", and an empty
    // type gives an empty letter.
    const QString letter = m.userType.left(1).toUpper();
    badge->setPixmap(AvatarUtils::letterIcon(letter, 22, Material::blue).pixmap(22, 22));
    badge->setAccessibleName(letter);
    line->addWidget(badge);
    line->addWidget(PlainLabel::make(m.name, 13, 500, Material::grey800, QStringLiteral("memberChipName")));
    auto* x = new QToolButton();
    x->setObjectName(QStringLiteral("memberChipRemove"));
    x->setAccessibleName(QStringLiteral("Remove ") + m.name);
    PlainLabel::setPlainToolTip(x, x->accessibleName());
    x->setAutoRaise(true);
    x->setCursor(Qt::PointingHandCursor);
    x->setIcon(UiKit::icon(QStringLiteral("x"), QStringLiteral("x"), Material::grey700, 14));
    // The chip is the connection's context, so the handler goes away together with the chip when
    // the row of chips is rebuilt.
    QObject::connect(x, &QToolButton::clicked, chip, std::move(remove));
    line->addWidget(x);
    return chip;
}

} // namespace

// The name field and the member list both feed one refresh closure, which rebuilds the chips and
// decides whether the group can be created. Members may come from several roles, picked one after
// another.
QCoro::Task<void> open(QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Create New Group");
    o.submitLabel = QStringLiteral("Create Group");
    o.maxWidth = 450;
    o.objectName = QStringLiteral("NewGroupDialog");
    o.backKeyLeaves = true;
    auto state = std::make_shared<NewGroupState>();
    auto holder = std::make_shared<QPointer<FormDialog>>();
    // Filled in once the name field exists, since the leave check below is built before the form.
    // Until then the function is empty, which is why it is tested before being called.
    auto nameText = std::make_shared<std::function<QString()>>();
    // The full-window form asks before dropping a name or members; the box closes at once.
    o.confirmLeave = [holder, state, nameText]() -> QCoro::Task<bool> {
        QPointer<FormDialog> form = *holder;
        // A name of spaces only does not count as input: with "  " and no members the form closes
        // without asking, while a single member is enough to ask.
        const bool kept = (*nameText && !(*nameText)().trimmed().isEmpty()) || !state->members.isEmpty();
        if (!form || !form->isFullScreen() || !kept)
            co_return true;
        co_return co_await ChatConfirm::yesNo(form, QStringLiteral("Discard Changes?"),
                                              QStringLiteral("Are you sure you want to discard your new group?"));
    };
    auto* form = new FormDialog(o, context);
    *holder = form;
    QPointer<FormDialog> self(form);

    TextField::Options nameOptions;
    nameOptions.placeholder = QStringLiteral("Enter group name");
    // The field hands back the text as typed, so each reader here trims it: the leave check, the
    // refresh and the submit.
    nameOptions.trim = false;
    auto* name = form->add(new TextField(QStringLiteral("groupName"), QStringLiteral("Group Name *"), nameOptions));
    QPointer<TextField> nameField(name);
    *nameText = [nameField] { return nameField ? nameField->text() : QString(); };
    form->body()->addWidget(PlainLabel::make(QStringLiteral("Add Members"), 14, 500, Material::grey700,
                                             QStringLiteral("addMembersLabel")));
    auto* row = new QWidget();
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* role = roleField(QStringLiteral("newGroupRole"), QStringLiteral("Role"), QStringLiteral("Select Role"));
    line->addWidget(role, 3);
    QPushButton* picker = pickerButton(QStringLiteral("newGroupPicker"), QStringLiteral("Add Members"), QStringLiteral("search"));
    line->addWidget(picker, 4, Qt::AlignBottom);
    form->body()->addWidget(row);
    auto* selectedLabel = PlainLabel::make(QString(), 13, 600, Material::grey700, QStringLiteral("selectedMembersLabel"));
    form->body()->addWidget(selectedLabel);
    auto* chips = new QWidget();
    chips->setObjectName(QStringLiteral("memberChips"));
    auto* flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    form->body()->addWidget(chips);

    ChatController* chat = &Registry::instance().find<ChatController>();
    auto refresh = std::make_shared<std::function<void()>>();
    // The refresh closure needs to reach itself for the chips' remove handlers. A shared_ptr
    // captured inside the function it owns would be a cycle that is never freed, so it holds a
    // weak one; the form's connections keep the function alive.
    const std::weak_ptr<std::function<void()>> weakRefresh = refresh;
    *refresh = [self, state, picker, selectedLabel, chips, flow, nameField, chat, weakRefresh] {
        if (!self)
            return;
        picker->setText(state->role.isEmpty() ? QStringLiteral("Select role first") : QStringLiteral("Search & Add..."));
        picker->setEnabled(!state->role.isEmpty());
        // takeAt hands over only the layout item, and deleting that does not delete its widget, so
        // the chip is deleted separately. All chips are rebuilt because each one remembers its
        // position in the list.
        while (QLayoutItem* item = flow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // Each chip captures its index at the time of building. With members A, B and C, removing
        // B leaves C at index 1, and C's chip has to be built anew to hold 1 instead of 2.
        for (int i = 0; i < state->members.size(); ++i) {
            const std::weak_ptr<std::function<void()>> again = weakRefresh;
            flow->addWidget(memberChip(state->members.at(i), [state, i, again] {
                if (i < state->members.size())
                    state->members.removeAt(i);
                // The refresh deletes the very chip whose button is still delivering this click,
                // so it is put off until control returns to the event loop. The timer holds a
                // strong reference, which keeps the function alive until it has run.
                if (auto r = again.lock())
                    QTimer::singleShot(0, [r] { (*r)(); });
            }));
        }
        const bool any = !state->members.isEmpty();
        selectedLabel->setText(QStringLiteral("Selected Members (%1)").arg(state->members.size()));
        selectedLabel->setVisible(any);
        chips->setVisible(any);
        // Ready means a name that is not blank and at least one member; submit repeats the same
        // test before it sends anything.
        const bool ready = nameField && !nameField->text().trimmed().isEmpty() && any;
        // Any send of the chat (this creation, or a message in the open
        // conversation) spins the button; the ring first, then the enabled state.
        self->submitButton()->setBusy(chat->isSending() || self->isBusy());
        self->submitButton()->setEnabled(ready && !chat->isSending());
    };
    (*refresh)();
    QObject::connect(name, &TextField::textChanged, form, [refresh] { (*refresh)(); });
    QObject::connect(chat, &ChatController::isSendingChanged, form, [refresh] { (*refresh)(); });
    QObject::connect(form, &FormDialog::busyChanged, form, [refresh] { (*refresh)(); });
    QObject::connect(role, &ChoiceField::picked, form, [self, state, refresh](const QJsonValue& value) {
        if (value.toString().isEmpty())
            return;
        // Only the search follows the role. The members already chosen stay, each with the user
        // type it was picked under.
        state->role = value.toString();
        state->rows.clear();
        (*refresh)();
        fireAndForget(loadGroupRows(state, QPointer<QWidget>(self.data())), QStringLiteral("NewGroupDialog"));
    });
    QObject::connect(picker, &QPushButton::clicked, form, [self, state, refresh] {
        if (state->role.isEmpty())
            return;
        fireAndForget([](QPointer<FormDialog> self, std::shared_ptr<NewGroupState> state,
                         std::shared_ptr<std::function<void()>> refresh) -> QCoro::Task<void> {
            const QString role = state->role;
            co_await loadGroupRows(state, QPointer<QWidget>(self.data()));
            if (!self || role != state->role)
                co_return;
            ChatPeoplePicker::Request request;
            request.use = ChatPeoplePicker::Use::NewGroup;
            request.role = role;
            request.rows = state->rows;
            // Passes along who is already chosen, as pairs of id and user type, since an id alone
            // does not identify a person across roles.
            for (const GroupMember& m : state->members)
                request.selected.append(qMakePair(m.id, m.userType));
            const std::optional<ChatPeople::Candidate> chosen = co_await ChatPeoplePicker::pick(self, request);
            if (!self || !chosen || role != state->role)
                co_return;
            // Checked against the list as it stands after the search, because it can have changed
            // during the wait. Someone already present is ignored: id 7 is refused a second time
            // under one role but accepted under another.
            for (const GroupMember& m : state->members)
                if (m.id == chosen->id && m.userType == role)
                    co_return;
            state->members.append(GroupMember{chosen->id, chosen->name, role});
            (*refresh)();
        }(self, state, refresh), QStringLiteral("NewGroupDialog"));
    });

    form->setReportedSubmit([state, nameField, chat]() -> QCoro::Task<bool> {
        const QString groupName = nameField ? nameField->text().trimmed() : QString();
        if (groupName.isEmpty() || state->members.isEmpty())
            co_return false;
        // Each member becomes an object with user_type and user_id, for example an id of 7 with
        // the role it was picked under. The array keeps the order in which members were added.
        QJsonArray members;
        for (const GroupMember& m : state->members)
            members.append(QJsonObject{{QStringLiteral("user_type"), m.userType}, {QStringLiteral("user_id"), m.id}});
        bool created = true;
        // Creating the group is awaited, unlike opening a direct chat, because a failure arrives
        // as an exception and has to become a false result here.
        try {
            co_await chat->createGroup(groupName, members);
        } catch (...) {
            // The controller has shown why; the dialog keeps everything.
            created = false;
        }
        co_return created;
    });
    co_await FormDialog::open(form, context);
}

} // namespace NewGroupDialog

namespace AddMemberDialog {

// There is no submit step: choosing a person in the search sends the request at once. The closing,
// the spinner and the lock against a second request are therefore handled in the picker's click
// handler.
QCoro::Task<void> open(qint64 groupId, QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Add Member");
    o.maxWidth = 400;
    o.objectName = QStringLiteral("AddMemberDialog");
    auto* form = new FormDialog(o, context);
    form->setButtonsShown(false);
    QPointer<FormDialog> self(form);
    auto state = std::make_shared<AddState>();

    auto* row = new QWidget();
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* role = roleField(QStringLiteral("addMemberRole"), QStringLiteral("Select Role"), QStringLiteral("Role"));
    line->addWidget(role, 3);
    auto* pickerColumn = new QWidget();
    auto* pickerLine = new QHBoxLayout(pickerColumn);
    pickerLine->setContentsMargins(0, 0, 0, 0);
    QPushButton* picker = pickerButton(QStringLiteral("addMemberPicker"), QStringLiteral("Search..."), QStringLiteral("search"));
    pickerLine->addWidget(picker, 1);
    auto* ring = new DotSpinner(Material::blue, 18);
    ring->setObjectName(QStringLiteral("addMemberSpinner"));
    ring->hide();
    pickerLine->addWidget(ring);
    line->addWidget(pickerColumn, 4, Qt::AlignBottom);
    form->body()->addWidget(row);

    // While a request runs the picker is disabled and the ring is shown; both follow the adding
    // flag, so changing that flag needs a refresh afterwards.
    const std::function<void()> refresh = [self, state, picker, ring] {
        if (!self)
            return;
        picker->setText(state->role.isEmpty() ? QStringLiteral("Select role") : QStringLiteral("Search..."));
        picker->setEnabled(!state->role.isEmpty() && !state->adding);
        ring->setVisible(state->adding);
    };
    refresh();
    QObject::connect(role, &ChoiceField::picked, form, [state, refresh](const QJsonValue& value) {
        if (value.toString().isEmpty())
            return;
        state->role = value.toString();
        refresh();
    });
    QObject::connect(picker, &QPushButton::clicked, form, [self, state, refresh, groupId] {
        if (state->role.isEmpty() || state->adding)
            return;
        fireAndForget([](QPointer<FormDialog> self, std::shared_ptr<AddState> state, std::function<void()> refresh,
                         qint64 groupId) -> QCoro::Task<void> {
            ChatController& chat = Registry::instance().find<ChatController>();
            ChatPeoplePicker::Request request;
            request.use = ChatPeoplePicker::Use::AddMember;
            request.role = state->role;
            // Takes the member rows the controller holds at the moment of the click and hands them
            // to the search along with the role.
            request.groupMembers = chat.groupMembers()->rows();
            const std::optional<ChatPeople::Candidate> chosen = co_await ChatPeoplePicker::pick(self, request);
            // The adding flag is tested again because the picker stays enabled while a search is
            // open, so another addition may have started during this wait.
            if (!self || !chosen || state->adding)
                co_return;
            const QString userType = state->role;
            // Set before the request is built and shown at once, so no further click gets past the
            // guard while the answer is pending.
            state->adding = true;
            refresh();
            ChatApiService* api = &Registry::instance().find<ChatApiService>();
            // The keys here are in camel case, unlike the user_type and user_id of the group
            // creation; the two bodies cannot be swapped for one another.
            const QJsonObject body{{QStringLiteral("groupId"), groupId},
                                   {QStringLiteral("userType"), userType},
                                   {QStringLiteral("userId"), chosen->id}};
            // The controller owns the change: the dialog closes before its success dialog shows.
            ChangeOperation op(&chat, QStringLiteral("AddMemberDialog"));
            // Body and service pointer are captured by value, and the closure itself sits in op,
            // which stays in this coroutine's frame while run() is awaited.
            op.request = [api, body]() -> QCoro::Task<ChangeReply> {
                const ChatApiService::Response answer = co_await api->addGroupMember(body);
                co_return ChangeReply::of(answer);
            };
            op.refusedText = QStringLiteral("Failed to add member");
            op.failureFallback = QStringLiteral("Failed to add member");
            op.successText = QStringLiteral("Member added successfully.");
            op.successFromServer = false;
            op.successClosesItself = true;
            QPointer<ChatController> owner(&chat);
            // The two list refreshes depend only on the controller and go ahead even if the dialog
            // is already gone. Closing the dialog is a separate step, taken only while the form
            // and its host still exist.
            op.then([owner, groupId, self] {
                if (owner) {
                    fireAndForget(owner->fetchGroupMembersText(groupId), QStringLiteral("AddMemberDialog"));
                    fireAndForget(owner->fetchGroupListSilent(), QStringLiteral("AddMemberDialog"));
                }
                if (self)
                    if (ModalHost* host = ModalHost::hostOf(self))
                        host->finish(ModalHost::Accepted);
            });
            op.thenSuccess(false);
            co_await op.run();
            // The dialog may have been closed by the step above or by the user during the request.
            // If it is still open, clearing the flag unlocks the picker for another attempt.
            if (!self)
                co_return;
            state->adding = false;
            refresh();
        }(self, state, refresh, groupId), QStringLiteral("AddMemberDialog"));
    });
    co_await FormDialog::open(form, context);
}

} // namespace AddMemberDialog
