#pragma once

#include <QJsonObject>
#include <QUrl>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

// The details of one attachment (a media row): its preview, file name,
// kind, sender, date and text, and "Download Copy", which opens the address
// in the default browser.
namespace ChatMediaPreviewDialog {

// Completes when the dialog has closed.
QCoro::Task<void> show(QWidget* context, QJsonObject row);

// Opens an address in the default browser; false when it could not. Tests
// replace it; an empty hook restores the platform's.
using Opener = std::function<bool(const QUrl&)>;
void setOpener(Opener opener);

// The file kind's pill: its text, colour and icon.
struct Kind {
    QString label;
    QString icon;
};
Kind kindOf(const QJsonValue& fileType);

} // namespace ChatMediaPreviewDialog
