#pragma once

#include "maintenance/api/maintenance_attachment_uploader.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QWidget;

// What every portal's maintenance form shares about attachments: the
// replaceable multi-file picker, the offered extensions, the size text and
// the visibility choices.
namespace MaintenanceAttachments {

using Picker = std::function<QCoro::Task<QList<MaintenancePickedFile>>(QWidget* context)>;
// The picker every form opens; tests install their own. An empty one falls back to the native picker.
void setPicker(Picker picker);
// The platform's file dialog, installed by the maintenance module at start.
void setNativePicker(Picker picker);
// Runs the installed picker; nothing picked when none is installed. A file
// of another type or too large is left out, and one error box names each
// file left out with its rule.
QCoro::Task<QList<MaintenancePickedFile>> pick(QWidget* context);
// jpg, jpeg, png, gif, webp, pdf, doc, docx, xls, xlsx, ppt, pptx, txt, csv.
const QStringList& extensions();
// The largest file the back end stores with a request: 20 MiB.
constexpr qint64 maxBytes() { return 20 * 1024 * 1024; }
// Why `file` cannot be attached (its name and the rule), empty when it can.
QString refusal(const MaintenancePickedFile& file);
// "12.5 KB": the byte count over 1024 with one decimal.
QString sizeText(qint64 bytes);
// The six visibility values with their labels, in the order offered.
const QList<QPair<QString, QString>>& visibilities();

} // namespace MaintenanceAttachments

// The payloads of one form's uploads, kept across a failed create or update:
// a retry with the same files, visibility and place sends them again instead
// of uploading (and storing) every file twice. Any change of those inputs
// uploads anew. Safe to await while its form closes: the kept state is shared
// with the running upload.
class MaintenanceUploadKeeper {
public:
    using Upload = std::function<QCoro::Task<QList<QJsonObject>>(QList<MaintenancePickedFile>, QStringList, QJsonValue,
                                                                 QJsonValue)>;

    MaintenanceUploadKeeper();

    // The kept payloads for these inputs, else those of a new upload (kept once it succeeded; a failure raises and
    // keeps nothing). `upload` gets the files, the visibility once per file, the property and the unit.
    QCoro::Task<QList<QJsonObject>> payloadsFor(QList<MaintenancePickedFile> files, QString visibility, QJsonValue propertyId,
                                                QJsonValue unitId, Upload upload);
    // Whether payloads for exactly these inputs are kept.
    bool holds(const QList<MaintenancePickedFile>& files, const QString& visibility, const QJsonValue& propertyId,
               const QJsonValue& unitId) const;
    void drop();

private:
    struct Kept {
        QList<MaintenancePickedFile> files;
        QString visibility;
        QJsonValue propertyId;
        QJsonValue unitId;
        QList<QJsonObject> payloads;
        bool valid = false;
    };
    std::shared_ptr<Kept> _kept;
};
