#pragma once

#include "maintenance/api/maintenance_attachments.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class FormDialog;
class FormField;
class QComboBox;
class QPushButton;
class QVBoxLayout;

// The attachments of a landlord or tenant maintenance form, placed in its
// FormDialog: the pick button, one row per picked file (name, size in KB,
// a remove button) and the one visibility for all of them ("Who can see the
// attached files", no preset, checked on submit only). Removing the last file
// forgets the visibility. While the form submits the button and the
// visibility are off. The uploads' payloads are kept across a failed create
// or update for the same files, visibility and place.
class MaintenanceAttachmentsSection : public QObject {
    Q_OBJECT
public:
    struct Texts {
        QString pick = QStringLiteral("Attach files");
        // "%1", when it holds one, is the number of files picked.
        QString pickMore = QStringLiteral("Attachments (%1)");
        bool redRemove = false;
    };

    MaintenanceAttachmentsSection(FormDialog* dialog, Texts texts);

    const QList<MaintenancePickedFile>& files() const { return _files; }
    // The chosen value, empty when none.
    QString visibility() const;
    bool hasChanges() const;
    void setSubmitting(bool submitting);

    QCoro::Task<void> pick();
    void remove(int index);

    // The document payloads for the files picked now (the snapshot of this call): kept ones for the same inputs,
    // else `upload`'s; raises when an upload fails.
    QCoro::Task<QList<QJsonObject>> payloads(QJsonValue propertyId, QJsonValue unitId, MaintenanceUploadKeeper::Upload upload);
    // A form's body as it is sent: with "documents" (the payloads for the body's
    // "property_id" and "unit_id") when files are picked, as it is without. None
    // after a failed upload, shown as "Failed to upload maintenance attachments."
    // and awaited. The form may close meanwhile: nothing of the section is read
    // after the upload started.
    QCoro::Task<std::optional<QJsonObject>> withDocuments(QJsonObject body, MaintenanceUploadKeeper::Upload upload);

    QPushButton* pickButton() const { return _pick; }
    QComboBox* visibilityBox() const { return _visibility; }
    FormField* visibilityField() const { return _visibilityField; }

Q_SIGNALS:
    void changed();

private:
    void rebuild();

    FormDialog* _dialog;
    Texts _texts;
    QPushButton* _pick;
    QVBoxLayout* _rows;
    QComboBox* _visibility;
    FormField* _visibilityField;
    QList<MaintenancePickedFile> _files;
    bool _submitting = false;
    MaintenanceUploadKeeper _uploads;
};
