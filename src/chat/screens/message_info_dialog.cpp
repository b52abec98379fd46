/*
 * Shows one chat message with its readers and lets its sender edit or delete it, or a group's
 * administrator delete it. forRow decides from a row whether there is anything to show and fills a
 * Message; open builds the dialog from that, starts the receipts request and waits until the
 * dialog is closed. Edit and Delete run as separate coroutines beside that wait and end it by
 * finishing the dialog once the controller's call succeeds. They hold the dialog by a guarded
 * pointer and check it after each await, before touching its widgets.
 */
#include "chat/screens/message_info_dialog.h"

#include "chat/controllers/chat_controller.h"
#include "chat/models/chat_labels.h"
#include "chat/models/chat_rows.h"
#include "chat/screens/chat_confirm.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/storage_network.h"
#include "foundation/registry.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/cached_image_widget.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>

namespace MessageInfoDialog {

// Gives a Message for the user's own messages and, in a group, for others' messages when the user
// is an administrator; otherwise none. mediaUrl and mediaType stay unset when their field isn't a
// string.
std::optional<Message> forRow(const QJsonObject& row, const ChatController& chat, std::optional<qint64> userId,
                              const QString& userType)
{
    // A sending or failed row has a local id: nothing to show yet.
    const std::optional<qint64> messageId = ChatRows::intOf(row.value(QStringLiteral("id")));
    if (!messageId)
        return std::nullopt;
    Message m;
    m.messageId = *messageId;
    const QString text = ChatRows::textOf(row.value(QStringLiteral("message")));
    // The message field wins when it has text; message_text is the fallback.
    m.messageText = !text.isEmpty() ? text : ChatRows::textOf(row.value(QStringLiteral("message_text")));
    const QJsonValue url = row.value(QStringLiteral("attachment_url"));
    if (url.isString())
        m.mediaUrl = url.toString();
    const QJsonValue type = row.value(QStringLiteral("file_type"));
    if (type.isString())
        m.mediaType = type.toString();
    // The userId test guards the comparison: without it a row lacking sender_id would match an
    // unknown user, as two empty optionals compare equal. The type has to agree too, so sender 7
    // of another user type is not user 7.
    m.isOwnMessage = userId && ChatRows::intOf(row.value(QStringLiteral("sender_id"))) == userId
                     && row.value(QStringLiteral("sender_type")).toString() == userType;
    m.isGroupChat = chat.activeChatType() == QLatin1String("group");
    // Tied to the chat type, so the administrator flag has no effect on other people's messages in
    // a direct chat.
    m.isGroupAdmin = m.isGroupChat && chat.isCurrentUserGroupAdmin();
    if (!m.isOwnMessage && !m.isGroupAdmin)
        return std::nullopt;
    return m;
}

namespace {

QString withoutExceptionPrefix(QString text)
{
    // Cuts the prefix once, 11 characters with the space: "Exception: Not found" becomes "Not
    // found". Other texts pass unchanged.
    if (text.startsWith(QLatin1String("Exception: ")))
        text.remove(0, 11);
    return text;
}

QWidget* messageBox(const Message& m, const AppTheme& theme)
{
    auto* box = new QFrame();
    box->setObjectName(QStringLiteral("messageInfoBox"));
    box->setStyleSheet(QStringLiteral("#messageInfoBox { background: %1; border-radius: 12px; }")
                           .arg(UiKit::css(Material::withOpacity(theme.primary, 0.06))));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    if (m.mediaUrl) {
        // The prefix test takes "image/png" as well as a bare "image"; a missing type or one such
        // as "application/pdf" gets the document row.
        const bool image = m.mediaType && m.mediaType->startsWith(QLatin1String("image"));
        if (image) {
            // Only addresses the storage rule allows are loaded; others show the broken picture.
            const QString url = StorageNetwork::isAllowedUrl(QUrl(*m.mediaUrl)) ? *m.mediaUrl : QString();
            auto* picture = new CachedImageWidget(url, std::nullopt, 120, QStringLiteral("photo-off"));
            picture->setObjectName(QStringLiteral("messageInfoImage"));
            picture->setFixedHeight(120);
            column->addWidget(picture);
        } else {
            auto* row = new QHBoxLayout();
            row->addWidget(UiKit::iconLabel(QStringLiteral("file"), QStringLiteral("file"), theme.primary, 22));
            row->addWidget(PlainLabel::make(QStringLiteral("Document Attached"), 14, 500, theme.textPrimary,
                                            QStringLiteral("messageInfoDocument")),
                           1);
            column->addLayout(row);
        }
    }
    if (!m.messageText.isEmpty()) {
        auto* text = PlainLabel::make(m.messageText, 14, 400, theme.textPrimary, QStringLiteral("messageInfoText"));
        text->setWordWrap(true);
        // Room for three wrapped lines and 2 spare pixels: at a line spacing of 18 the label stops
        // at 56, so a long message can't push the buttons and readers far down.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 3 + 2);
        column->addWidget(text);
    }
    return box;
}

// Asks for the new text: the trimmed text on "Save", none on "Cancel".
QCoro::Task<std::optional<QString>> askNewText(QWidget* context, QString current)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Edit Message");
    o.submitLabel = QStringLiteral("Save");
    o.maxWidth = 420;
    o.boxOnTablet = true;
    o.objectName = QStringLiteral("editMessageDialog");
    auto* form = new FormDialog(o, context);
    TextField::Options t;
    t.placeholder = QStringLiteral("Edit your message");
    t.lines = 5;
    // The field leaves spaces at the ends alone; the submit step trims, so the blank test and the
    // returned text use the same value.
    t.trim = false;
    t.initialText = current;
    auto* field = form->add(new TextField(QStringLiteral("editMessageText"), QStringLiteral("Message"), t));
    // Shared by the submit step and this coroutine, so the text can be read after the form has
    // closed, when its field may be gone.
    auto answer = std::make_shared<QString>();
    QPointer<TextField> alive(field);
    // This coroutine may read its captures because it has no await and runs through in one go.
    // With an await inside, the stored lambda would have to outlive it.
    form->setReportedSubmit([answer, alive]() -> QCoro::Task<bool> {
        const QString text = alive ? alive->text().trimmed() : QString();
        if (text.isEmpty())
            co_return false; // Save does nothing on a blank text
        *answer = text;
        co_return true;
    });
    const int result = co_await FormDialog::open(form, context);
    if (result != ModalHost::Accepted)
        co_return std::nullopt;
    co_return *answer;
}

} // namespace

// Builds everything before its single await at the end, so context isn't needed after a suspension
// here. The edit and delete steps work on their own copies of m.
QCoro::Task<void> open(QWidget* context, Message m)
{
    const AppTheme theme = ThemeController::current();
    FormDialog::Options o;
    o.title = QStringLiteral("Message Info");
    o.maxWidth = 420;
    o.maxHeight = 500;
    o.boxOnTablet = true;
    o.objectName = QStringLiteral("MessageInfoDialog");
    auto* form = new FormDialog(o, context);
    // The body carries its own Edit and Delete buttons, so the form's are hidden.
    form->setButtonsShown(false);
    QPointer<FormDialog> self(form);
    if (!m.messageText.isEmpty() || m.mediaUrl)
        form->body()->addWidget(messageBox(m, theme));

    // The buttons, or the spinner while an edit or a deletion runs.
    auto* actions = new QStackedWidget();
    actions->setObjectName(QStringLiteral("messageInfoActions"));
    auto* buttons = new QWidget();
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(10);
    QPushButton* edit = nullptr;
    // An administrator can't edit others' messages, and a message with just an attachment has no
    // text to edit.
    if (!m.messageText.isEmpty() && m.isOwnMessage) {
        edit = new QPushButton(QStringLiteral("Edit"));
        edit->setObjectName(QStringLiteral("messageInfoEdit"));
        edit->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; color: %1; border-radius: 8px; padding: 8px; }")
                                .arg(UiKit::css(theme.primary)));
        buttonRow->addWidget(edit, 1);
    }
    QPushButton* remove = nullptr;
    // A Message from forRow meets this condition, as forRow turns away the rest; the test matters
    // for one filled in by other means.
    if (m.isOwnMessage || (m.isGroupChat && m.isGroupAdmin)) {
        remove = new QPushButton(QStringLiteral("Delete"));
        remove->setObjectName(QStringLiteral("messageInfoDelete"));
        remove->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                             " padding: 8px; }")
                                  .arg(UiKit::css(Material::red)));
        buttonRow->addWidget(remove, 1);
    }
    // The order of the pages counts: setProcessing picks the buttons as page 0 and the spinner as
    // page 1.
    actions->addWidget(buttons);
    auto* spinner = new DotSpinner(theme.primary, 24);
    spinner->setObjectName(QStringLiteral("messageInfoSpinner"));
    auto* spinnerBox = new QWidget();
    auto* spinnerRow = new QHBoxLayout(spinnerBox);
    spinnerRow->addWidget(spinner, 0, Qt::AlignCenter);
    actions->addWidget(spinnerBox);
    form->body()->addWidget(actions);

    auto* divider = new QFrame();
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(UiKit::css(Material::grey300)));
    form->body()->addWidget(divider);
    auto* header = new QHBoxLayout();
    header->addWidget(UiKit::iconLabel(QStringLiteral("checks"), QStringLiteral("check"), Material::blue, 20));
    auto* readBy = PlainLabel::make(QStringLiteral("Read by"), 15, 600, theme.textPrimary, QStringLiteral("messageInfoReadBy"));
    header->addWidget(readBy, 1);
    form->body()->addLayout(header);

    auto* readers = new QStackedWidget();
    readers->setObjectName(QStringLiteral("messageInfoReaders"));
    auto* loading = new QWidget();
    auto* loadingRow = new QHBoxLayout(loading);
    loadingRow->addWidget(new DotSpinner(theme.primary, 28), 0, Qt::AlignCenter);
    // Page 0 shows until the receipts arrive, since a stacked widget starts on the first page
    // added. The panel for no readers is page 1 and the list page 2, and the receipts step picks
    // them by these numbers.
    readers->addWidget(loading);
    auto* none = new QWidget();
    auto* noneColumn = new QVBoxLayout(none);
    noneColumn->addWidget(UiKit::iconLabel(QStringLiteral("eye-off"), QStringLiteral("eye-off"), Material::grey400, 48), 0,
                          Qt::AlignHCenter);
    noneColumn->addWidget(PlainLabel::make(QStringLiteral("No one has read this message yet"), 14, 400, Material::grey600,
                                           QStringLiteral("messageInfoNoReaders")),
                          0, Qt::AlignHCenter);
    readers->addWidget(none);
    auto* list = new QListWidget();
    list->setObjectName(QStringLiteral("messageInfoReaderList"));
    list->setAccessibleName(QStringLiteral("Read by"));
    list->setFrameShape(QFrame::NoFrame);
    list->setIconSize(QSize(36, 36));
    readers->addWidget(list);
    readers->setMinimumHeight(160);
    form->body()->addWidget(readers, 1);

    // Holds a plain pointer to a widget of the dialog, so a caller has to check the dialog's
    // guarded pointer first, as the edit and delete steps do.
    const std::function<void(bool)> setProcessing = [actions](bool on) { actions->setCurrentIndex(on ? 1 : 0); };
    // Kept as a plain pointer across the awaits below, so the controller has to outlive the
    // requests.
    ChatController* chat = &Registry::instance().find<ChatController>();
    const qint64 messageId = m.messageId;

    // The receipts, read once; a late answer for a closed dialog lands nowhere.
    fireAndForget([](ChatController* chat, qint64 messageId, QPointer<FormDialog> self, QPointer<QStackedWidget> readers,
                     QPointer<QListWidget> list, QPointer<PlainLabel> readBy) -> QCoro::Task<void> {
        // The values come in as parameters and not as captures: the lambda is a temporary, gone
        // after this statement, while parameters are copied into the coroutine and last through
        // the await. The edit and delete steps are written the same way for this reason.
        const QList<QJsonObject> rows = co_await chat->getMessageReadReceipts(messageId);
        if (!self || !readers || !list || !readBy)
            co_return;
        readBy->setText(QStringLiteral("Read by (%1)").arg(rows.size()));
        for (const QJsonObject& r : rows) {
            const QJsonValue nameValue = r.value(QStringLiteral("name"));
            // A missing name becomes "Unknown" with the letter "U"; an empty one stays empty and
            // gets "?"; "anna" gives "A".
            const QString name = nameValue.isString() ? nameValue.toString() : QStringLiteral("Unknown");
            const QString letter = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
            auto* item = new QListWidgetItem(AvatarUtils::letterIcon(letter, 36, AvatarUtils::getColorFromName(name)),
                                             name + QLatin1Char('\n') +
                                                 ChatLabels::readerLabel(r.value(QStringLiteral("userType")).toString()) +
                                                 QStringLiteral("  \u2022  ") +
                                                 ChatLabels::readTime(r.value(QStringLiteral("readAt"))));
            // The item's text runs name, reader label and time together, so the bare name is kept
            // as data of its own.
            item->setData(Qt::UserRole, name);
            list->addItem(item);
        }
        readers->setCurrentIndex(rows.isEmpty() ? 1 : 2);
    }(chat, messageId, self, readers, list, readBy),
                  QStringLiteral("MessageInfoDialog"));

    if (edit)
        QObject::connect(edit, &QPushButton::clicked, form, [self, chat, m, setProcessing] {
            fireAndForget([](QPointer<FormDialog> self, ChatController* chat, Message m,
                             std::function<void(bool)> setProcessing) -> QCoro::Task<void> {
                if (m.messageText.trimmed().isEmpty() || !self)
                    co_return;
                const std::optional<QString> text = co_await askNewText(self, m.messageText);
                // Compared with the trimmed original because askNewText trims: "Hello " saved
                // without a change comes back as "Hello" and sends nothing. Cancelling ends here
                // too.
                if (!self || !text || *text == m.messageText.trimmed())
                    co_return;
                setProcessing(true);
                // The error is kept and handled after the try, so success and failure share the
                // check for a closed dialog and the switch back to the buttons.
                std::exception_ptr failure;
                try {
                    co_await chat->editMessage(m.messageId, *text);
                } catch (...) {
                    failure = std::current_exception();
                }
                if (!self)
                    co_return;
                setProcessing(false);
                // On failure the dialog stays open with its buttons back, so the user can try
                // again. The error dialog is started without waiting for it.
                if (failure) {
                    fireAndForget(DialogBridge::showErrorDialog(
                                      withoutExceptionPrefix(ErrorUtils::getErrorMessage(failure)), QStringLiteral("Edit Failed")),
                                  QStringLiteral("MessageInfoDialog"));
                    co_return;
                }
                // Finishing the host ends the wait at the end of open. The dialog still shows the
                // old text, so it is closed and not updated.
                if (ModalHost* host = ModalHost::hostOf(self))
                    host->finish(ModalHost::Accepted);
            }(self, chat, m, setProcessing),
                          QStringLiteral("MessageInfoDialog"));
        });
    if (remove)
        QObject::connect(remove, &QPushButton::clicked, form, [self, chat, m, setProcessing] {
            fireAndForget([](QPointer<FormDialog> self, ChatController* chat, Message m,
                             std::function<void(bool)> setProcessing) -> QCoro::Task<void> {
                ChatConfirm::Options ask;
                ask.title = QStringLiteral("Delete Message");
                ask.message = QStringLiteral("Are you sure you want to delete this message?");
                ask.confirmText = QStringLiteral("Delete");
                ask.confirmColour = Material::red;
                ask.objectName = QStringLiteral("deleteMessageConfirm");
                const ChatConfirm::Answer answer = co_await ChatConfirm::show(self, ask);
                // The info dialog may go away while the question is up, so the pointer is checked
                // along with the answer before the spinner is shown.
                if (!self || !answer.confirmed)
                    co_return;
                setProcessing(true);
                std::exception_ptr failure;
                try {
                    co_await chat->deleteMessage(m.messageId);
                } catch (...) {
                    failure = std::current_exception();
                }
                if (!self)
                    co_return;
                setProcessing(false);
                if (failure) {
                    fireAndForget(DialogBridge::showErrorDialog(withoutExceptionPrefix(ErrorUtils::getErrorMessage(failure)),
                                                                QStringLiteral("Delete Failed")),
                                  QStringLiteral("MessageInfoDialog"));
                    co_return;
                }
                // Reached after a successful deletion; the message shown no longer stands, so the
                // dialog closes as it does after an edit.
                if (ModalHost* host = ModalHost::hostOf(self))
                    host->finish(ModalHost::Accepted);
            }(self, chat, m, setProcessing),
                          QStringLiteral("MessageInfoDialog"));
        });
    // The receipts request was started above, so it runs while the dialog is up and doesn't delay
    // its opening.
    co_await FormDialog::open(form, context);
}

} // namespace MessageInfoDialog
