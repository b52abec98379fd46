#pragma once

#include "property_files/controllers/property_files_controller.h"
#include "ui/forms/form_dialog.h"

#include <QJsonArray>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ChoiceField;
class PlainLabel;
class QPushButton;
class ToggleSwitch;
class TextField;

// "Upload File": where the file goes (the property or one of its units), a
// description, the public and profile-photo switches and the file. It only
// gathers them: "Upload" with a file chosen closes it and hands them back for
// the upload, which runs after it.
class UploadPropertyFileDialog : public FormDialog {
    Q_OBJECT

public:
    // The platform's single-file picker; tests hand in their own. None: cancelled.
    using FilePicker = std::function<QCoro::Task<std::optional<PropertyFilesController::PickedFile>>(QWidget* context)>;
    static void setFilePicker(FilePicker picker);

    // `units` are the property's unit objects ("id", "unit_label"); none or
    // empty hides "Attach To". `unitId` is the page's chosen unit.
    UploadPropertyFileDialog(qint64 propertyId, const QJsonArray& units, std::optional<qint64> unitId,
                             const QWidget* context);

    std::optional<qint64> selectedUnit() const { return _unit; }
    const std::optional<PropertyFilesController::PickedFile>& selectedFile() const { return _file; }
    // bytes / 1024 / 1024 with two decimals + " MB".
    static QString sizeText(qint64 bytes);
    // The unit's pick-list label: "unit_label", else "Unit <id>".
    static QString unitLabel(const QJsonObject& unit);

    // The values to upload once "Upload" closed it; none when it was cancelled.
    static QCoro::Task<std::optional<PropertyFilesController::Upload>> open(UploadPropertyFileDialog* dialog,
                                                                            QWidget* context);

private:
    QCoro::Task<void> pick();
    void refresh();

    std::shared_ptr<std::optional<PropertyFilesController::Upload>> _chosenUpload =
        std::make_shared<std::optional<PropertyFilesController::Upload>>();
    qint64 _propertyId;
    std::optional<qint64> _unit;
    std::optional<PropertyFilesController::PickedFile> _file;
    ChoiceField* _attach = nullptr;
    TextField* _description;
    ToggleSwitch* _public;
    ToggleSwitch* _profile;
    PlainLabel* _profileTitle;
    QWidget* _notice;
    QPushButton* _pickButton;
    QWidget* _chosen;
    PlainLabel* _chosenName;
    PlainLabel* _chosenSize;
};
