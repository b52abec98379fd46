/*
 * Builds the form for a new maintenance request, keeps the files picked for it, and turns the
 * fields into a JSON body for the controller. Submitting uploads the files first and puts the
 * results in the body before the create call, so a failed upload sends no request. The file list,
 * the submitting flag and the kept uploads are shared: a change to files, visibility or place
 * drops the uploads, and a change to the files or the flag must be followed by a rebuild of the
 * attachment rows. Work that resumes after a wait checks that the dialog still exists before
 * touching it.
 */
#include "maintenance/screens/add_maintenance_request_dialog.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/maintenance_display.h"
#include "maintenance/screens/request_form_parts.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/rating_stars.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace agent {

// The chooser blocks until it closes and nothing here is awaited; the coroutine form just gives
// callers a task to await. Cancelling yields no paths and so an empty list.
QCoro::Task<QList<MaintenancePickedFile>> AddMaintenanceRequestDialog::nativePick(QWidget* context)
{
    // Qt reads the patterns from the brackets, parted by spaces: extensions "a" and "b" become
    // "Attachments (*.a *.b)".
    QStringList patterns;
    for (const QString& ext : MaintenanceAttachments::extensions())
        patterns << QStringLiteral("*.") + ext;
    const QStringList paths = QFileDialog::getOpenFileNames(context, QStringLiteral("Attach files"), QString(),
                                                            QStringLiteral("Attachments (%1)").arg(patterns.join(' ')));
    QList<MaintenancePickedFile> out;
    for (const QString& path : paths) {
        QFile file(path);
        // Starts as not loaded, with the size the file system reports. A file that can't be opened
        // stays in the result in this state, with empty bytes, instead of vanishing from the
        // selection.
        MaintenancePickedFile picked{QFileInfo(path).fileName(), QFileInfo(path).size(), {}, false};
        if (file.open(QIODevice::ReadOnly)) {
            picked.bytes = file.readAll();
            // The count of bytes read replaces the reported size, so size and bytes agree for a
            // loaded file.
            picked.size = picked.bytes.size();
            picked.loaded = true;
        }
        out << picked;
    }
    co_return out;
}

void AddMaintenanceRequestDialog::setFilePicker(FilePicker picker) { MaintenanceAttachments::setPicker(std::move(picker)); }

QCoro::Task<QList<MaintenancePickedFile>> AddMaintenanceRequestDialog::pickFiles(QWidget* context)
{
    co_return co_await MaintenanceAttachments::pick(context);
}

const QStringList& AddMaintenanceRequestDialog::attachmentExtensions() { return MaintenanceAttachments::extensions(); }

QString AddMaintenanceRequestDialog::sizeText(qint64 bytes) { return MaintenanceAttachments::sizeText(bytes); }

QString AddMaintenanceRequestDialog::costMessage(const QString& text)
{
    return RequestFormParts::costMessage(text, trKey(QStringLiteral("invalid_cost_estimate")));
}

namespace {
// The base class takes these options in its constructor, before any member of the dialog exists,
// hence a free function.
FormDialog::Options addDialogOptions()
{
    FormDialog::Options o;
    o.title = QStringLiteral("Add Maintenance Request");
    o.submitLabel = QStringLiteral("Create");
    o.discardMessage = QStringLiteral("All entered data will be lost. Are you sure you want to discard these changes?");
    o.askOnCancel = true;
    o.objectName = QStringLiteral("AddMaintenanceRequestDialog");
    return o;
}
} // namespace

// The controller belongs to the registry and is merely pointed to here. Order matters below: the
// pickers must exist before their fields are added, and the attachment widgets before the first
// rebuildAttachments().
AddMaintenanceRequestDialog::AddMaintenanceRequestDialog(const QWidget* context)
    : FormDialog(addDialogOptions(), context), _controller(&Registry::instance().find<MaintenanceController>())
{
    const AppTheme theme = ThemeController::current();
    body()->addWidget(RequestFormParts::banner(QStringLiteral("addRequestBanner"), QStringLiteral("Create New Maintenance Request"),
                                               QStringLiteral("Add a new maintenance request for a property")));

    TextField::Options titleOptions;
    titleOptions.requiredMessage = trKey(QStringLiteral("title_required"));
    titleOptions.maxLength = 190;
    titleOptions.maxLengthMessage = QStringLiteral("Must not exceed 190 characters");
    _title = addText(QStringLiteral("titleField"), trKey(QStringLiteral("title")) + QStringLiteral(" *"), titleOptions);
    TextField::Options descriptionOptions;
    descriptionOptions.lines = 3;
    _description = addText(QStringLiteral("descriptionField"), trKey(QStringLiteral("description")), descriptionOptions);

    _priority = RequestFormParts::combo(QStringLiteral("priorityField"), {{"low", trKey("low")}, {"medium", trKey("medium")},
                                                                 {"high", trKey("high")}, {"urgent", trKey("urgent")}});
    // Index 1 is "medium", the value _hasUnsavedChanges() counts as untouched. Change the two
    // together, or a fresh form will ask about discarding.
    _priority->setCurrentIndex(1);
    // "agent" comes first and is likewise the untouched value in _hasUnsavedChanges().
    _requestedBy = RequestFormParts::combo(QStringLiteral("requestedByField"), {{"agent", "Agent"}, {"tenant", "Tenant"}, {"landlord", "Landlord"}});
    addRow({new FormField(QStringLiteral("priorityField"), trKey(QStringLiteral("priority")), _priority),
            new FormField(QStringLiteral("requestedByField"), trKey(QStringLiteral("requested_by")), _requestedBy)});

    _pickers = new RequestPickers(_controller, {}, this);
    _property = _pickers->propertyPick();
    _unit = _pickers->unitBox();
    _vendor = _pickers->vendorPick();
    add(_pickers->propertyField());
    add(_pickers->unitField());
    // Property and unit are arguments of the upload, so results obtained for one place must not be
    // reused for another.
    connect(_pickers, &RequestPickers::placeChanged, this, [this] { dropUploads(); });
    connect(_controller, &MaintenanceController::pickListsChanged, this, [this] { syncCreate(); });

    _cost = addText(QStringLiteral("costEstimateField"), QStringLiteral("Cost Estimate"));
    // requestBody() dereferences the parsed cost without a check, so it depends on this rule
    // having run on the text before submit.
    _cost->addRule([this] { return costMessage(_cost->text()); });

    add(_pickers->vendorField());

    _attach = new QPushButton(QStringLiteral("Attach files"));
    _attach->setObjectName(QStringLiteral("attachButton"));
    _attach->setIcon(UiKit::icon(QStringLiteral("paperclip"), QStringLiteral("paperclip"), theme.primary, 18));
    body()->addWidget(_attach, 0, Qt::AlignLeft);
    connect(_attach, &QPushButton::clicked, this, [this] { fireAndForget(_pickAttachments(), QStringLiteral("maintenance")); });
    auto* rowsBox = new QWidget;
    _attachmentRows = new QVBoxLayout(rowsBox);
    _attachmentRows->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(rowsBox);
    _visibility = new QComboBox;
    _visibility->setObjectName(QStringLiteral("visibilityField"));
    _visibility->setStyleSheet(UiKit::fieldStyle());
    _visibility->setPlaceholderText(QStringLiteral("Select visibility"));
    for (const auto& [value, label] : MaintenanceAttachments::visibilities())
        _visibility->addItem(label, value);
    // Set after the items are added, so that no entry starts out selected. Index -1 shows the
    // placeholder and is what the rule below tests for.
    _visibility->setCurrentIndex(-1);
    _visibilityField = add(new FormField(QStringLiteral("visibilityField"), QStringLiteral("Attachment Visibility"), _visibility));
    _visibilityField->setNote(QStringLiteral("Who can see the attached files"));
    // Visibility matters once there are files: one file with index -1 gives the message, while no
    // files, or index 0 and up, gives an empty string.
    _visibilityField->addRule([this] {
        return !_files.isEmpty() && _visibility->currentIndex() < 0 ? QStringLiteral("Please select attachment visibility.") : QString();
    });
    connect(_visibility, &QComboBox::currentIndexChanged, this, [this] { dropUploads(); });
    // With no files yet, this first call hides the visibility field.
    rebuildAttachments();

    setChangeCheck([this] { return _hasUnsavedChanges(); });
    // The lambda is not a coroutine itself; it returns the task of the member coroutine, so
    // nothing in its capture has to outlive the call.
    setReportedSubmit([this]() { return _submit(); });
    connect(_controller, &MaintenanceController::isLoadingChanged, this, [this] { syncCreate(); });
    connect(this, &FormDialog::busyChanged, this, [this] { syncCreate(); });
    // Sets the button's first state, as none of the signals connected above need have fired yet.
    syncCreate();

    // Started last, so that loading and list signals raised by these fetches find their slots
    // already connected.
    fireAndForget(_controller->fetchVendorsForDropdown(), QStringLiteral("maintenance"));
    fireAndForget(_controller->fetchPropertiesForDropdown(), QStringLiteral("maintenance"));
}

// Gives true when the dialog closes as accepted and false for any other result. The pointer isn't
// used again after being handed over.
QCoro::Task<bool> AddMaintenanceRequestDialog::open(QWidget* context)
{
    auto* dialog = new AddMaintenanceRequestDialog(context);
    co_return co_await FormDialog::open(dialog, context) == ModalHost::Accepted;
}

// Leaves the button alone while the form is busy; busyChanged calls this again afterwards.
// Changing _submitting doesn't trigger it, so the button follows at the next connected signal.
void AddMaintenanceRequestDialog::syncCreate()
{
    if (!isBusy())
        submitButton()->setEnabled(!_controller->isLoading() && !_submitting);
}

void AddMaintenanceRequestDialog::chooseProperty(const QVariant& id, const QString& label) { _pickers->chooseProperty(id, label); }

void AddMaintenanceRequestDialog::chooseVendor(const QVariant& id, const QString& label) { _pickers->chooseVendor(id, label); }

// Passes the current _submitting flag to the pickers, so call it after each change of that flag.
void AddMaintenanceRequestDialog::refillUnits() { _pickers->setSubmitting(_submitting); }

// Needed whenever something handed to payloadsFor() changes: the files, the visibility, the
// property or the unit.
void AddMaintenanceRequestDialog::dropUploads() { _uploads.drop(); }

QCoro::Task<void> AddMaintenanceRequestDialog::_pickAttachments()
{
    // The dialog may be destroyed while the chooser is open; the guarded pointer then turns null
    // and no member may be touched.
    QPointer<AddMaintenanceRequestDialog> self(this);
    const QList<MaintenancePickedFile> picked = co_await pickFiles(this);
    if (!self || picked.isEmpty())
        co_return;
    // New picks are added to earlier ones without a duplicate check, so choosing the same file
    // twice gives two rows.
    _files.append(picked);
    dropUploads();
    rebuildAttachments();
}

void AddMaintenanceRequestDialog::_removeAttachment(int index)
{
    // With two files, indexes 0 and 1 are accepted; -1 or 2 changes nothing.
    if (index < 0 || index >= _files.size())
        return;
    _files.removeAt(index);
    dropUploads();
    // The field is hidden once the last file goes, and a choice left in it would still count as an
    // unsaved change.
    if (_files.isEmpty())
        _visibility->setCurrentIndex(-1);
    rebuildAttachments();
}

void AddMaintenanceRequestDialog::rebuildAttachments()
{
    // takeAt() hands the layout item to the caller, and deleting the item doesn't delete its
    // widget, so both are disposed of.
    while (QLayoutItem* item = _attachmentRows->takeAt(0)) {
        // Deletion is deferred because this can run inside the click of a remove button in the
        // very row being cleared.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    _attach->setText(_files.isEmpty() ? QStringLiteral("Attach files")
                                      : QStringLiteral("Attachments (%1)").arg(_files.size()));
    for (int i = 0; i < _files.size(); ++i) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("attachmentRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(PlainLabel::make(QStringLiteral("\U0001F4C4")));
        auto* name = PlainLabel::make(_files[i].name, QStringLiteral("attachmentName"));
        // Ignoring the name's width hint keeps a long file name from forcing the dialog wider.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(name, 1);
        line->addWidget(PlainLabel::make(sizeText(_files[i].size), 12, QFont::Normal, Material::grey600, QStringLiteral("attachmentSize")));
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeAttachment"));
        remove->setText(QStringLiteral("\u2715"));
        remove->setAccessibleName(QStringLiteral("Remove ") + _files[i].name);
        remove->setEnabled(!_submitting);
        // The row keeps its position in _files by value. Removing file 0 of three shifts the
        // others down, which is why the rows are rebuilt after every change to the list.
        connect(remove, &QToolButton::clicked, this, [this, i] { _removeAttachment(i); });
        line->addWidget(remove);
        _attachmentRows->addWidget(row);
    }
    _visibilityField->setVisible(!_files.isEmpty());
    _attach->setEnabled(!_submitting);
    _visibility->setEnabled(!_submitting);
}

// Compares against the starting values, ignoring surrounding blanks in text. An id counts as soon
// as it is present, even if it were 0, while unit index 0 counts as no choice.
bool AddMaintenanceRequestDialog::_hasUnsavedChanges() const
{
    return !_title->text().trimmed().isEmpty() || !_description->text().trimmed().isEmpty() ||
           !_cost->text().trimmed().isEmpty() || _pickers->vendorId() || _pickers->propertyId() || _unit->currentIndex() > 0 || !_files.isEmpty() ||
           _priority->currentData().toString() != QLatin1String("medium") ||
           _requestedBy->currentData().toString() != QLatin1String("agent") || _visibility->currentIndex() >= 0;
}

// Every key here is always present: blank optional text and missing ids go out as null, whereas a
// blank title stays an empty string. "documents" is added later by _submit().
QJsonObject AddMaintenanceRequestDialog::requestBody() const
{
    auto orNull = [](const QString& s) { return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s); };
    const QString cost = _cost->text().trimmed();
    // An entry without data gives an invalid QVariant, which becomes null below and not unit 0.
    const QVariant unit = _unit->currentData();
    const std::optional<qint64> propertyId = _pickers->propertyId();
    const std::optional<qint64> vendorId = _pickers->vendorId();
    // A cost of only spaces is trimmed to nothing and sent as null; other text goes through
    // costValue(), which must succeed.
    return QJsonObject{
        {QStringLiteral("title"), _title->text().trimmed()},
        {QStringLiteral("description"), orNull(_description->text().trimmed())},
        {QStringLiteral("priority"), _priority->currentData().toString()},
        {QStringLiteral("requested_by"), _requestedBy->currentData().toString()},
        {QStringLiteral("property_id"), propertyId ? QJsonValue(*propertyId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("unit_id"), unit.isValid() ? QJsonValue(unit.toLongLong()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("cost_estimate"), cost.isEmpty() ? QJsonValue(QJsonValue::Null) : RequestFormParts::costValue(cost)->toJson()},
        {QStringLiteral("assigned_vendor_id"), vendorId ? QJsonValue(*vendorId) : QJsonValue(QJsonValue::Null)},
    };
}

// Returns true when the create call succeeds. On a failed upload it returns false with the files
// and fields kept, so the user can submit again.
QCoro::Task<bool> AddMaintenanceRequestDialog::_submit()
{
    QPointer<AddMaintenanceRequestDialog> self(this);
    // Set before the two calls below, since both read the flag to lock the attachment controls and
    // the pickers.
    _submitting = true;
    rebuildAttachments();
    refillUnits();
    // Taken before the first wait, so the upload and the create call use the same property and
    // unit.
    QJsonObject body = requestBody();
    // A catch block can't contain co_await and shouldn't touch a destroyed dialog, so the
    // exception is stored and dealt with after the check on self.
    std::exception_ptr failure;
    bool ok = false;
    if (!_files.isEmpty()) {
        const QString visibility = _visibility->currentData().toString();
        QList<QJsonObject> documents;
        try {
            const QJsonValue propertyId = body.value("property_id");
            const QJsonValue unitId = body.value("unit_id");
            // A local copy lets the upload callback capture the controller alone, without reaching
            // through a dialog that may be gone.
            MaintenanceController* controller = _controller;
            MaintenanceUploadKeeper::Upload upload = [controller](QList<MaintenancePickedFile> files, QStringList visibilities,
                                                                  QJsonValue property, QJsonValue unit) {
                return controller->uploadMaintenanceAttachments(files, visibilities, property, unit);
            };
            documents = co_await _uploads.payloadsFor(_files, visibility, propertyId, unitId, upload);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return false;
        if (failure) {
            // Not awaited, so the controls unlock at once instead of when the message is closed.
            fireAndForget(ErrorUtils::showError(failure, QStringLiteral("Failed to upload maintenance attachments.")),
                          QStringLiteral("maintenance"));
            _submitting = false;
            rebuildAttachments();
            refillUnits();
            co_return false;
        }
        // Reached only with files attached; without them the body has no "documents" key at all.
        QJsonArray list;
        for (const QJsonObject& d : documents)
            list.append(d);
        body.insert(QStringLiteral("documents"), list);
    }
    ok = co_await _controller->createMaintenanceRequest(body);
    // The request has already been answered, so its result is still reported even if the dialog
    // has gone; only the unlocking is skipped.
    if (!self)
        co_return ok;
    _submitting = false;
    rebuildAttachments();
    refillUnits();
    co_return ok;
}

} // namespace agent
