#pragma once

#include "chat/controllers/chat_controller.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// The dialog between picking a file and sending it: the picture (or the
// document's icon, name and size) and an optional caption. It only asks.
namespace AttachmentPreviewDialog {

// The caption trimmed (maybe empty) on "Send"; none on Cancel, the cross or
// a click outside.
QCoro::Task<std::optional<QString>> ask(QWidget* context, ChatController::PreviewRequest file);

// The controller's hooks: the platform's file dialog and this preview.
void install();

} // namespace AttachmentPreviewDialog
