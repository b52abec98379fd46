#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

// The preview layer of one attached document: at most 90 % of the window's
// width and 85 % of its height, the name over the body and a full-width
// "Close". An image is loaded through the image loader and scaled to fit
// whole; any other file shows its icon, "Preview is not available for this
// file type." and the link as plain text. Nothing is downloaded or opened.
namespace DocumentPreview {

struct Document {
    QString name{};
    // A link the caller has checked may be loaded here.
    QString url{};
    bool image = false;
};

QCoro::Task<void> show(QWidget* context, Document document);

} // namespace DocumentPreview
