/*
 * Keeps the files picked for a maintenance form, draws them as rows in the form's dialog and adds
 * their uploaded payloads to the body that is sent. The file list is the state the rest follows:
 * picking and removing change it, then have the rows redrawn and announce the change. On submit
 * the list, the chosen visibility and the body's property and unit go to the upload keeper, whose
 * result becomes the body's "documents".
 */
#include "portal_maintenance/screens/maintenance_attachments_section.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The section is a QObject child of the dialog, so it goes when the dialog does. The widgets enter
// the form from top to bottom: button, rows, visibility. rebuild() has to come last, because it
// uses the button, the row layout and the visibility field.
MaintenanceAttachmentsSection::MaintenanceAttachmentsSection(FormDialog* dialog, Texts texts)
    : QObject(dialog), _dialog(dialog), _texts(std::move(texts))
{
    const AppTheme theme = ThemeController::current();
    _pick = new QPushButton(_texts.pick);
    _pick->setObjectName(QStringLiteral("attachButton"));
    _pick->setIcon(UiKit::icon(QStringLiteral("paperclip"), QStringLiteral("paperclip"), theme.primary, 18));
    dialog->body()->addWidget(_pick, 0, Qt::AlignLeft);
    connect(_pick, &QPushButton::clicked, this, [this] { fireAndForget(pick(), QStringLiteral("portal-maintenance")); });

    auto* rowsBox = new QWidget;
    rowsBox->setObjectName(QStringLiteral("attachmentRows"));
    _rows = new QVBoxLayout(rowsBox);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(4);
    dialog->body()->addWidget(rowsBox);

    _visibility = new QComboBox;
    _visibility->setObjectName(QStringLiteral("visibilityField"));
    _visibility->setStyleSheet(UiKit::fieldStyle());
    _visibility->setPlaceholderText(QStringLiteral("Select visibility"));
    for (const auto& [value, label] : MaintenanceAttachments::visibilities())
        _visibility->addItem(label, value);
    // Index -1 means nothing chosen: visibility() then gives an empty string and the rule below
    // can ask for a choice.
    _visibility->setCurrentIndex(-1);
    _visibilityField = dialog->add(new FormField(QStringLiteral("visibilityField"), QStringLiteral("Attachment Visibility"), _visibility));
    _visibilityField->setNote(QStringLiteral("Who can see the attached files"));
    // The choice is required only when there is something to attach: one file and index -1 gives
    // the message, no files and index -1 passes. Without the file check the hidden field would
    // block a form that has no attachments.
    _visibilityField->addRule([this] {
        return !_files.isEmpty() && _visibility->currentIndex() < 0 ? QStringLiteral("Please select attachment visibility.") : QString();
    });
    // Connected after the list is filled and reset, so building the form does not emit changed().
    connect(_visibility, &QComboBox::currentIndexChanged, this, &MaintenanceAttachmentsSection::changed);
    rebuild();
}

QString MaintenanceAttachmentsSection::visibility() const
{
    return _visibility->currentIndex() < 0 ? QString() : _visibility->currentData().toString();
}

// A chosen visibility counts as a change even with no file in the list.
bool MaintenanceAttachmentsSection::hasChanges() const { return !_files.isEmpty() || _visibility->currentIndex() >= 0; }

void MaintenanceAttachmentsSection::setSubmitting(bool submitting)
{
    // Remembered as well as applied, because rebuild() sets the state again from this field.
    _submitting = submitting;
    _pick->setEnabled(!submitting);
    _visibility->setEnabled(!submitting);
}

QCoro::Task<void> MaintenanceAttachmentsSection::pick()
{
    // The section can be destroyed while the file picker is open. After the co_await no member may
    // be touched until this pointer has been checked.
    QPointer<MaintenanceAttachmentsSection> self(this);
    const QList<MaintenancePickedFile> picked = co_await MaintenanceAttachments::pick(_dialog);
    if (!self || picked.isEmpty())
        co_return;
    // New files are added behind the earlier ones without a check for duplicates, so picking the
    // same file twice gives two rows.
    _files.append(picked);
    rebuild();
    Q_EMIT changed();
}

void MaintenanceAttachmentsSection::remove(int index)
{
    if (index < 0 || index >= _files.size())
        return;
    _files.removeAt(index);
    // If a visibility was chosen, this reset already emits changed() through the combo box, with
    // the file list empty but the old row still shown. A second changed() follows at the end, so
    // listeners must bear being called twice.
    if (_files.isEmpty())
        _visibility->setCurrentIndex(-1);
    rebuild();
    Q_EMIT changed();
}

// This is no coroutine: the file list and the visibility are read at the moment of the call, and
// the keeper's task is handed straight to the caller.
QCoro::Task<QList<QJsonObject>> MaintenanceAttachmentsSection::payloads(QJsonValue propertyId, QJsonValue unitId,
                                                                       MaintenanceUploadKeeper::Upload upload)
{
    // The keeper's task holds its own copies: it outlives a form closed while it uploads.
    return _uploads.payloadsFor(_files, visibility(), propertyId, unitId, upload);
}

// Gives back one of three results: the body untouched when no file is picked, the body with
// "documents" after the uploads, or nullopt once the error has been shown. A caller must not send
// anything on nullopt.
QCoro::Task<std::optional<QJsonObject>> MaintenanceAttachmentsSection::withDocuments(QJsonObject body,
                                                                                    MaintenanceUploadKeeper::Upload upload)
{
    if (_files.isEmpty())
        co_return body;
    // C++ does not allow co_await inside a catch block, so the exception is carried out of it and
    // shown afterwards.
    std::exception_ptr failure;
    QList<QJsonObject> documents;
    try {
        documents = co_await payloads(body.value(QStringLiteral("property_id")), body.value(QStringLiteral("unit_id")), upload);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The form keeps everything entered and picked.
        co_await ErrorUtils::showError(failure, QStringLiteral("Failed to upload maintenance attachments."));
        co_return std::nullopt;
    }
    QJsonArray list;
    for (const QJsonObject& d : documents)
        list.append(d);
    body.insert(QStringLiteral("documents"), list);
    co_return body;
}

// Throws all rows away and builds them anew, because each remove button holds its row's index.
// With three files, removing index 0 turns the old index 2 into 1, and a kept button would point
// past the end.
void MaintenanceAttachmentsSection::rebuild()
{
    while (QLayoutItem* item = _rows->takeAt(0)) {
        // Out of the form at once (a remove button may still be running its click).
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt() hands over ownership of the layout item, and deleting the item does not delete
        // its widget, hence the separate deleteLater() above.
        delete item;
    }
    // arg() on a text without a place marker logs a warning, so such a text is used as it stands.
    // With "Attachments (%1)" and 3 files the button reads "Attachments (3)".
    const bool counted = _texts.pickMore.contains(QLatin1String("%1"));
    _pick->setText(_files.isEmpty() ? _texts.pick : counted ? _texts.pickMore.arg(_files.size()) : _texts.pickMore);
    const AppTheme theme = ThemeController::current();
    for (int i = 0; i < _files.size(); ++i) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("attachmentRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(UiKit::iconLabel(QStringLiteral("file"), QStringLiteral("file"), Material::grey600, 18));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* name = new ElidedLabel(_files[i].name, 1);
        name->setObjectName(QStringLiteral("attachmentName"));
        name->styled(13, QFont::Medium, theme.textPrimary);
        // The name's own width is ignored by the layout, so a long file name does not widen the
        // form.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(name);
        texts->addWidget(PlainLabel::make(MaintenanceAttachments::sizeText(_files[i].size), 12, QFont::Normal, Material::grey600,
                                          QStringLiteral("attachmentSize")));
        line->addLayout(texts, 1);
        auto* removeButton = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Remove ") + _files[i].name,
                                               _texts.redRemove ? Material::red : Material::grey600, 18);
        removeButton->setObjectName(QStringLiteral("removeAttachment"));
        connect(removeButton, &QToolButton::clicked, this, [this, i] { remove(i); });
        line->addWidget(removeButton);
        _rows->addWidget(row);
    }
    _visibilityField->setVisible(!_files.isEmpty());
    // Puts the enabled state back in line with a submit that may be running.
    setSubmitting(_submitting);
}
