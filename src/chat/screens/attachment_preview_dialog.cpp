/*
 * Shows a chosen file with an optional caption before it is sent, and plugs both the file picker
 * and this preview into ChatController. install() registers two coroutines; the preview one
 * forwards to ask(), which builds a form around previewBox() and a caption field and waits for it
 * to close. An empty optional means the user backed out, while an empty string means "send without
 * a caption", so callers must keep the two apart.
 */
#include "chat/screens/attachment_preview_dialog.h"

#include "chat/models/chat_labels.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/image_loader.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <memory>

namespace AttachmentPreviewDialog {

namespace {

// Caps the whole box; the picture gets this less the two 12 px margins, so 226 px.
constexpr int kPreviewHeight = 250;

// The picture read from the file under the decode limit; null when it cannot be.
QImage readImage(const QString& path)
{
    // The limit has to be set before read(), which is where the pixel memory is allocated. An
    // image over it comes back null, and previewBox() then falls back to the icon. The auto
    // transform applies the orientation stored in the file, so a photo taken sideways is shown
    // upright.
    QImageReader reader(path);
    reader.setAllocationLimit(ImageLoader::decodeLimitMb);
    reader.setAutoTransform(true);
    return reader.read();
}

// Builds either the picture or the icon, name and size. A file flagged as an image that cannot be
// decoded takes the second form, so the user still sees what is about to be sent.
QWidget* previewBox(const ChatController::PreviewRequest& file, int width)
{
    const AppTheme theme = ThemeController::current();
    auto* box = new QFrame();
    box->setObjectName(QStringLiteral("attachmentPreviewBox"));
    box->setMaximumHeight(kPreviewHeight);
    box->setStyleSheet(QStringLiteral("#attachmentPreviewBox { border: 1px solid %1; border-radius: 12px; background: %2; }")
                           .arg(UiKit::css(Material::withOpacity(theme.primary, 0.2)),
                                UiKit::css(Material::withOpacity(theme.primary, 0.05))));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    const QImage image = file.isImage ? readImage(file.path) : QImage();
    if (!image.isNull()) {
        auto* picture = new QLabel();
        picture->setObjectName(QStringLiteral("attachmentPreviewImage"));
        picture->setAlignment(Qt::AlignCenter);
        // The 24 is the left and right (or top and bottom) margins of 12 each, and 80 keeps the
        // width usable in a very narrow window. With a width of 460 the room is 436 by 226, so a
        // 1000 by 500 picture becomes 436 by 218. Smaller pictures are scaled up to the same room.
        const QSize room(std::max(80, width - 24), kPreviewHeight - 24);
        picture->setPixmap(QPixmap::fromImage(image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        column->addWidget(picture);
        return box;
    }
    column->addWidget(UiKit::iconLabel(QStringLiteral("file"), QStringLiteral("file"), theme.primary, 64), 0,
                      Qt::AlignHCenter);
    auto* name = PlainLabel::make(file.fileName, 15, 600, theme.textPrimary, QStringLiteral("attachmentPreviewName"));
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    // Room for two lines of the wrapped name plus 2 px; without it a long file name would push the
    // size line down.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(name);
    auto* size = PlainLabel::make(ChatLabels::formatFileSize(file.size), 13, 400, Material::grey600,
                                  QStringLiteral("attachmentPreviewSize"));
    size->setAlignment(Qt::AlignCenter);
    column->addWidget(size);
    return box;
}

} // namespace

QCoro::Task<std::optional<QString>> ask(QWidget* context, ChatController::PreviewRequest file)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Send Attachment");
    o.submitLabel = QStringLiteral("Send");
    o.maxWidth = 500;
    o.dividers = true;
    o.boxRadius = 16;
    o.objectName = QStringLiteral("AttachmentPreviewDialog");
    auto* form = new FormDialog(o, context);
    // The 500 matches o.maxWidth, and the 40 is taken off for the space around the form's content:
    // a layout width of 500 leaves 460 for the preview.
    const int width = int(DialogUtils::adaptiveFormLayout(context, 500).width) - 40;
    form->body()->addWidget(previewBox(file, width));
    form->body()->addSpacing(12);
    TextField::Options captionOptions;
    captionOptions.placeholder = QStringLiteral("Add a message... (Optional)");
    captionOptions.lines = 4;
    captionOptions.trim = false;
    auto* caption = form->add(new TextField(QStringLiteral("attachmentCaption"), QString(), captionOptions));
    if (QPlainTextEdit* area = caption->textEdit())
        area->setAccessibleName(QStringLiteral("Add a message... (Optional)"));
    // Shared between the submit callback and this coroutine: the callback fills it while the field
    // still exists, and it is read after the wait, when the form may be gone.
    auto answer = std::make_shared<QString>();
    QPointer<TextField> field(caption);
    form->setReportedSubmit([answer, field]() -> QCoro::Task<bool> {
        if (field)
            *answer = field->text().trimmed();
        co_return true;
    });
    const int result = co_await FormDialog::open(form, context);
    if (result != ModalHost::Accepted)
        co_return std::nullopt;
    co_return *answer;
}

void install()
{
    // An empty path is how QFileDialog reports a cancelled choice, so it becomes "no file" here.
    ChatController::setAttachmentPicker([]() -> QCoro::Task<std::optional<ChatController::PickedFile>> {
        const QString path = QFileDialog::getOpenFileName(DialogUtils::rootWindow(), QStringLiteral("Select a file"));
        if (path.isEmpty())
            co_return std::nullopt;
        co_return ChatController::PickedFile{QFileInfo(path).fileName(), path};
    });
    ChatController::setAttachmentPreview([](ChatController::PreviewRequest file) -> QCoro::Task<std::optional<QString>> {
        co_return co_await ask(DialogUtils::rootWindow(), std::move(file));
    });
}

} // namespace AttachmentPreviewDialog
