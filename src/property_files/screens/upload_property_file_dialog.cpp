/*
 * Gathers the values for one upload in a form and hands them back; running the upload is left to
 * the caller. Choices land in _unit, _file and the switches, and refresh() redraws the texts and
 * visibility that depend on them. On submit the values go into the shared _chosenUpload, which
 * open() reads after the dialog has closed with Accepted. The file comes from one picker function
 * shared by the dialogs of this class, which setFilePicker() can replace.
 */
#include "property_files/screens/upload_property_file_dialog.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/toggle_switch.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Answers by reference so that setFilePicker() can assign a new picker, which then serves later
// picks in all these dialogs. The default is created at the first call.
UploadPropertyFileDialog::FilePicker& propertyFilePicker()
{
    static UploadPropertyFileDialog::FilePicker picker = [](QWidget* context)
        -> QCoro::Task<std::optional<PropertyFilesController::PickedFile>> {
        // Blocks in its own event loop until the user decides, and answers an empty path on
        // cancel.
        const QString path = QFileDialog::getOpenFileName(context, QStringLiteral("Select File"));
        if (path.isEmpty())
            co_return std::nullopt;
        co_return PropertyFilesController::PickedFile{QFileInfo(path).fileName(), path};
    };
    return picker;
}

// A switch with its title and line, the switch at the row's end.
QWidget* propertyFileSwitchRow(ToggleSwitch* toggle, PlainLabel* title, const QString& line)
{
    auto* row = new QWidget();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(PlainLabel::make(line, 12, 400, Material::grey600)->wrapped());
    h->addLayout(texts, 1);
    h->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

void UploadPropertyFileDialog::setFilePicker(FilePicker picker) { propertyFilePicker() = std::move(picker); }

// Divides by 1024 twice: 1572864 bytes gives "1.50 MB", and 1000 bytes rounds down to "0.00 MB".
QString UploadPropertyFileDialog::sizeText(qint64 bytes)
{
    return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 2) + QStringLiteral(" MB");
}

// A missing or empty label falls back to the id, so id 12 gives "Unit 12". toInteger() answers 0
// for an id that is missing or not a number, which reads "Unit 0".
QString UploadPropertyFileDialog::unitLabel(const QJsonObject& unit)
{
    const QJsonValue label = unit.value(QStringLiteral("unit_label"));
    if (label.isString() && !label.toString().isEmpty())
        return label.toString();
    return QStringLiteral("Unit ") + QString::number(unit.value(QStringLiteral("id")).toInteger());
}

// A unitId below 1 counts as no unit: 0 becomes property level, 5 stays unit 5. It is taken over
// even when units is empty and no "Attach To" field is built.
UploadPropertyFileDialog::UploadPropertyFileDialog(qint64 propertyId, const QJsonArray& units,
                                                   std::optional<qint64> unitId, const QWidget* context)
    : FormDialog({.title = QStringLiteral("Upload File"), .submitLabel = QStringLiteral("Upload"),
                  .objectName = QStringLiteral("UploadPropertyFileDialog")},
                 context),
      _propertyId(propertyId), _unit(unitId && *unitId >= 1 ? unitId : std::nullopt)
{
    const AppTheme theme = ThemeController::current();
    if (!units.isEmpty()) {
        // The null value stands for property level and the other choices carry their unit's id;
        // the picked handler below turns a number into _unit and null into no unit.
        QList<ChoiceField::Choice> choices{{QStringLiteral("Property Level File"), QJsonValue(QJsonValue::Null)}};
        for (const QJsonValue& v : units) {
            const QJsonObject unit = v.toObject();
            choices.append({unitLabel(unit), unit.value(QStringLiteral("id"))});
        }
        _attach = new ChoiceField(QStringLiteral("attachTo"), QStringLiteral("Attach To"), choices);
        _attach->setNote(QStringLiteral("Choose property level or a specific unit"));
        _attach->setValue(_unit ? QJsonValue(*_unit) : QJsonValue(QJsonValue::Null));
        connect(_attach, &ChoiceField::picked, this, [this](const QJsonValue& value) {
            _unit = value.isDouble() ? std::optional<qint64>(value.toInteger()) : std::nullopt;
            refresh();
        });
        add(_attach);
    }
    TextField::Options lines;
    lines.lines = 3;
    _description = addText(QStringLiteral("description"), QStringLiteral("Description (Optional)"), lines);

    _public = new ToggleSwitch();
    _public->setObjectName(QStringLiteral("publicSwitch"));
    _public->setAccessibleName(QStringLiteral("Public File"));
    body()->addWidget(propertyFileSwitchRow(_public, PlainLabel::make(QStringLiteral("Public File"), 14, 500, theme.textPrimary),
                                            QStringLiteral("Make this file visible to the public")));
    _profile = new ToggleSwitch();
    _profile->setObjectName(QStringLiteral("profileSwitch"));
    // Created without text: refresh() fills it in, and the pointer is kept because the wording
    // changes with the unit.
    _profileTitle = PlainLabel::make(QString(), 14, 500, theme.textPrimary, QStringLiteral("profileSwitchTitle"));
    body()->addWidget(propertyFileSwitchRow(_profile, _profileTitle, QStringLiteral("Use this image as the primary photo for display")));

    _notice = new QWidget();
    _notice->setObjectName(QStringLiteral("publicNotice"));
    _notice->setAttribute(Qt::WA_StyledBackground);
    // The #publicNotice selector keeps the background and border off the labels inside.
    _notice->setStyleSheet(QStringLiteral("#publicNotice { background: %1; border: 1px solid %2; border-radius: 8px; }")
                               .arg(UiKit::css(Material::withOpacity(Material::orange, 0.1)), UiKit::css(Material::orange)));
    auto* noticeRow = new QHBoxLayout(_notice);
    noticeRow->addWidget(UiKit::iconLabel(QStringLiteral("alert-triangle"), QStringLiteral("alert-triangle"), Material::orange, 20),
                         0, Qt::AlignTop);
    noticeRow->addWidget(PlainLabel::make(QStringLiteral("Files marked as public will be visible to anyone viewing available "
                                                         "properties. Make sure the file content is appropriate for public viewing."),
                                          12, 400, Material::orange.darker(140))
                             ->wrapped(),
                         1);
    body()->addWidget(_notice);

    _pickButton = new QPushButton(UiKit::icon(QStringLiteral("upload"), QStringLiteral("upload"), theme.primary, 18), QString());
    _pickButton->setObjectName(QStringLiteral("selectFileButton"));
    _pickButton->setMinimumHeight(40);
    body()->addWidget(_pickButton);

    _chosen = new QWidget();
    _chosen->setObjectName(QStringLiteral("chosenFile"));
    _chosen->setAttribute(Qt::WA_StyledBackground);
    _chosen->setStyleSheet(QStringLiteral("#chosenFile { background: %1; border-radius: 8px; }").arg(UiKit::css(Material::grey200)));
    auto* chosenRow = new QHBoxLayout(_chosen);
    chosenRow->addWidget(UiKit::iconLabel(QStringLiteral("file"), QStringLiteral("file"), Material::grey600, 24));
    auto* chosenTexts = new QVBoxLayout();
    _chosenName = PlainLabel::make(QString(), 13, 700, Material::grey900, QStringLiteral("chosenFileName"));
    _chosenName->setTextInteractionFlags(Qt::NoTextInteraction);
    _chosenSize = PlainLabel::make(QString(), 12, 400, Material::grey600, QStringLiteral("chosenFileSize"));
    chosenTexts->addWidget(_chosenName);
    chosenTexts->addWidget(_chosenSize);
    chosenRow->addLayout(chosenTexts, 1);
    body()->addWidget(_chosen);

    // The public switch controls the notice, so it needs a refresh; the profile switch changes
    // nothing that refresh() draws.
    connect(_public, &QAbstractButton::toggled, this, [this] { refresh(); });
    connect(_pickButton, &QPushButton::clicked, this, [this] { fireAndForget(pick(), QStringLiteral("UploadPropertyFileDialog")); });
    // The file and the switches are placed in body() directly rather than through add() or
    // addText(), so this check covers them.
    setChangeCheck([this] { return _file.has_value() || _public->isChecked() || _profile->isChecked(); });
    setFormCheck([this] {
        if (_file)
            return true;
        // The check has to answer at once, so the message is started without waiting for it to
        // close.
        fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Please select a file"), QStringLiteral("Error")),
                      QStringLiteral("UploadPropertyFileDialog"));
        return false;
    });
    // The dialog only gathers the values: "Upload" closes it, and the page
    // runs the upload after it (the controller shows its progress and outcome).
    setReportedSubmit([this, chosen = _chosenUpload]() -> QCoro::Task<bool> {
        // _file is dereferenced below, so it is tested here as well as in the form check.
        if (!_file)
            co_return false;
        // Filled in completely before it is moved into *chosen. This lambda and open() share that
        // value, which is how the result leaves the dialog.
        PropertyFilesController::Upload upload;
        upload.file = *_file;
        upload.description = _description->text();
        upload.isPublic = _public->isChecked();
        upload.isProfilePhoto = _profile->isChecked();
        upload.propertyId = _propertyId;
        upload.unitId = _unit;
        *chosen = std::move(upload);
        co_return true;
    });
    // Comes last because refresh() uses the labels, notice and button created above and gives them
    // their first text and visibility.
    refresh();
}

void UploadPropertyFileDialog::refresh()
{
    _profileTitle->setText(_unit ? QStringLiteral("Set as Unit Profile Photo") : QStringLiteral("Set as Property Profile Photo"));
    _profile->setAccessibleName(_profileTitle->text());
    _notice->setVisible(_public->isChecked());
    _pickButton->setText(_file ? QStringLiteral("Change File") : QStringLiteral("Select File *"));
    _pickButton->setAccessibleName(_pickButton->text());
    _chosen->setVisible(_file.has_value());
    if (_file) {
        // Long names are cut at the end to fit 320 pixels in the label's font; the tooltip carries
        // the full name.
        _chosenName->setText(QFontMetrics(_chosenName->font()).elidedText(_file->name, Qt::ElideRight, 320));
        PlainLabel::setPlainToolTip(_chosenName, _file->name);
        // The size is read from disk on each refresh; QFileInfo answers 0 for a file that no
        // longer exists, shown as "0.00 MB".
        _chosenSize->setText(sizeText(QFileInfo(_file->path).size()));
    }
}

QCoro::Task<void> UploadPropertyFileDialog::pick()
{
    // The dialog can be destroyed while the picker is open, so self is tested before _file is
    // touched. Cancelling leaves an earlier choice in place.
    const QPointer<UploadPropertyFileDialog> self(this);
    const std::optional<PropertyFilesController::PickedFile> picked = co_await propertyFilePicker()(this);
    if (!self || !picked)
        co_return;
    _file = picked;
    refresh();
}

QCoro::Task<std::optional<PropertyFilesController::Upload>> UploadPropertyFileDialog::open(UploadPropertyFileDialog* dialog,
                                                                                             QWidget* context)
{
    // The values outlive the dialog, which goes with its layer.
    const std::shared_ptr<std::optional<PropertyFilesController::Upload>> chosen = dialog->_chosenUpload;
    const int result = co_await FormDialog::open(dialog, context);
    // The dialog must not be used after the await, which is why the shared pointer was copied
    // first. A result other than Accepted gives the caller no upload.
    if (result != ModalHost::Accepted)
        co_return std::nullopt;
    co_return *chosen;
}
