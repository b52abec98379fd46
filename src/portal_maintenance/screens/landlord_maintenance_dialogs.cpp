/*
 * Builds the landlord's maintenance request form and the two dialogs based on it, one that creates
 * a request and one that changes a stored one. The shared form lays out the fields, checks them by
 * rules and turns them into one JSON body. On submit the attachments section first works on that
 * body, uploading files through the controller, and the result goes to the send function that the
 * concrete dialog installed in its constructor. Submitting is a coroutine that can outlast the
 * dialog, so what it needs after a wait is copied into locals first.
 */
#include "portal_maintenance/screens/landlord_maintenance_dialogs.h"

#include "foundation/async.h"
#include "foundation/formatting/contact_rules.h"
#include "foundation/http/api_path.h"
#include "foundation/registry.h"
#include "portal_maintenance/controllers/landlord_maintenance_controller.h"
#include "portal_maintenance/screens/maintenance_attachments_section.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/forms/form_rules.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QPointer>
#include <QVBoxLayout>

namespace landlord {

namespace {

const QString kFormTag = QStringLiteral("landlord-maintenance");

// Carries the controller's label and value over in the order ChoiceField::Choice takes them. The
// value, not the label, is what requestBody later reads back and sends.
QList<ChoiceField::Choice> choicesOf(const QList<LandlordMaintenanceController::Option>& options)
{
    QList<ChoiceField::Choice> out;
    for (const auto& o : options)
        out.append({o.label, o.value});
    return out;
}

// The band above the fields: the theme's primary colour, a title and a line under it.
QWidget* formBand(const QString& title, const QString& subtitle)
{
    const AppTheme theme = ThemeController::current();
    auto* band = new QWidget;
    band->setObjectName(QStringLiteral("formBand"));
    band->setAttribute(Qt::WA_StyledBackground);
    // The #formBand selector limits the background and the rounded corners to the band itself. A
    // rule without a selector would cascade to the two labels inside it.
    band->setStyleSheet(QStringLiteral("#formBand{background:%1;border-radius:12px;}").arg(UiKit::css(theme.primary)));
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(4);
    column->addWidget(PlainLabel::make(title, 17, QFont::Bold, Qt::white, QStringLiteral("bandTitle"))->wrapped());
    column->addWidget(PlainLabel::make(subtitle, 13, QFont::Normal, Material::withOpacity(Qt::white, 0.9), QStringLiteral("bandSubtitle"))
                          ->wrapped());
    return band;
}

// Tests for emptiness only and does not trim, so callers trim first: "  " becomes "" and then
// null, while "Leak" is sent as text.
QJsonValue textOrNull(const QString& text) { return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text); }


} // namespace

// Trims before parsing, so " 42 " is read as 42. Blank text and text that is no integer both come
// back as nullopt, and requestBody sends null for either.
std::optional<qint64> MaintenanceRequestForm::typedId(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Any text is taken: one that is no integer goes as null, with no message.
    return ApiPath::strictInteger(t);
}

// Fetches the controller with find and does not register it; LandlordMaintenanceScreen does that
// with lazyPut. The form has no send function yet when this constructor ends, so a derived class
// has to call setSend before the form can be submitted.
MaintenanceRequestForm::MaintenanceRequestForm(const Options& options, const QWidget* context, const QString& bandTitle,
                                               const QString& bandSubtitle)
    : FormDialog(options, context), _controller(&Registry::instance().find<LandlordMaintenanceController>())
{
    body()->addWidget(formBand(bandTitle, bandSubtitle));

    TextField::Options titleOptions;
    titleOptions.placeholder = QStringLiteral("Enter maintenance request title");
    titleOptions.requiredMessage = QStringLiteral("Title is required");
    titleOptions.maxLength = 190;
    titleOptions.maxLengthMessage = QStringLiteral("Must not exceed 190 characters");
    _title = addText(QStringLiteral("titleField"), QStringLiteral("Title *"), titleOptions);

    _priority = new ChoiceField(QStringLiteral("priorityField"), QStringLiteral("Priority *"),
                                choicesOf(LandlordMaintenanceController::priorityOptions()));
    // A preset value lets an untouched new form pass the required rule below. The edit dialog
    // overwrites it in fill.
    _priority->setValue(QStringLiteral("medium"));
    // A rule returns the message to show, or an empty string when the value passes. The type is
    // tested first because value() gives a QJsonValue, which need not be a string.
    _priority->addRule([this] {
        const QJsonValue v = _priority->value();
        return !v.isString() || v.toString().isEmpty() ? QStringLiteral("Priority is required") : QString();
    });
    _status = new ChoiceField(QStringLiteral("statusField"), QStringLiteral("Status *"),
                              choicesOf(LandlordMaintenanceController::statusOptions()));
    _status->setValue(QStringLiteral("pending"));
    _status->addRule([this] {
        const QJsonValue v = _status->value();
        return !v.isString() || v.toString().isEmpty() ? QStringLiteral("Status is required") : QString();
    });
    addRow({_priority, _status});

    TextField::Options propertyOptions;
    propertyOptions.placeholder = QStringLiteral("Enter property ID (optional)");
    _propertyId = addText(QStringLiteral("propertyIdField"), QStringLiteral("Property ID"), propertyOptions);
    TextField::Options unitOptions;
    unitOptions.placeholder = QStringLiteral("Enter unit ID (optional)");
    _unitId = addText(QStringLiteral("unitIdField"), QStringLiteral("Unit ID"), unitOptions);

    TextField::Options descriptionOptions;
    descriptionOptions.placeholder = QStringLiteral("Enter maintenance request description (optional)");
    descriptionOptions.lines = 4;
    _description = addText(QStringLiteral("descriptionField"), QStringLiteral("Description"), descriptionOptions);

    TextField::Options costOptions;
    costOptions.placeholder = QStringLiteral("Enter estimated cost (optional)");
    _cost = new TextField(QStringLiteral("costEstimateField"), QStringLiteral("Cost Estimate (KES)"), costOptions);
    // The cost is optional, so blank text passes before the amount check is reached. Zero is
    // allowed explicitly, so an estimate of 0 is not turned down for being zero.
    _cost->addRule([this] {
        if (_cost->text().trimmed().isEmpty())
            return QString();
        FormRules::AmountRules rules;
        rules.allowZero = true;
        return FormRules::amount(_cost->text(), rules);
    });
    TextField::Options vendorOptions;
    vendorOptions.placeholder = QStringLiteral("Enter vendor name (optional)");
    _vendorName = new TextField(QStringLiteral("vendorNameField"), QStringLiteral("Vendor Name"), vendorOptions);
    addRow({_cost, _vendorName});
    TextField::Options phoneOptions;
    phoneOptions.placeholder = QStringLiteral("Enter vendor phone (optional)");
    _vendorPhone = addText(QStringLiteral("vendorPhoneField"), QStringLiteral("Vendor Phone"), phoneOptions);

    _attachments = new MaintenanceAttachmentsSection(this, {});

    // Picked files live in the attachments section and not in a text field, so the form has to ask
    // the section whether anything changed there.
    setChangeCheck([this] { return _attachments->hasChanges(); });
    setReportedSubmit([this]() { return submitForm(); });
    // The dialog is the context object of this connection, so it ends with the dialog while the
    // controller's list lives on.
    connect(_controller->list()->state(), &PagedListState::changed, this, [this] { syncSubmit(); });
    connect(this, &FormDialog::busyChanged, this, [this] { syncSubmit(); });
    syncSubmit();
}

// Works out the button from two sources, this form's submission and the list's loading, and either
// one is enough to block it. If a submission fails while the list is still reloading, the button
// stays disabled until the list's state changes and calls this again.
void MaintenanceRequestForm::syncSubmit()
{
    // While the list behind the form reloads the button shows the ring too.
    submitButton()->setBusy(_submitting || _controller->list()->state()->isBusy());
    submitButton()->setEnabled(!_submitting && !_controller->list()->state()->isBusy());
}

// Missing texts, ids and cost become blank fields, which requestBody turns back into null. A
// request stored without a priority or status shows "medium" or "pending", and saving it then
// sends those values.
void MaintenanceRequestForm::fill(const Maintenance& m)
{
    _title->setText(m.title.value_or(QString()));
    _description->setText(m.description.value_or(QString()));
    _propertyId->setText(m.propertyId ? QString::number(*m.propertyId) : QString());
    _unitId->setText(m.unitId ? QString::number(*m.unitId) : QString());
    // Always with a decimal point: 1500 shows 1500.0.
    _cost->setText(m.costEstimate ? m.costEstimate->shortest() : QString());
    _vendorName->setText(m.vendorName.value_or(QString()));
    _vendorPhone->setText(m.vendorPhone.value_or(QString()));
    _priority->setValue(m.priority ? QJsonValue(*m.priority) : QJsonValue(QStringLiteral("medium")));
    _status->setValue(m.status ? QJsonValue(*m.status) : QJsonValue(QStringLiteral("pending")));
}

// Names the same nine keys as requestBody, in the same order. A field added to one has to be added
// to the other.
QStringList MaintenanceRequestForm::requestKeys() const
{
    return {"title", "description", "priority", "status", "property_id", "unit_id", "cost_estimate", "vendor_name", "vendor_phone"};
}

// Reads the fields as they stand and runs no rules, so it can be called at any time. With title "
// Leak ", property " 42 " and unit "12a" it gives "Leak", 42 and null.
QJsonObject MaintenanceRequestForm::requestBody() const
{
    const std::optional<qint64> property = typedId(_propertyId->text());
    const std::optional<qint64> unit = typedId(_unitId->text());
    const std::optional<Money> cost = FormRules::parseAmount(_cost->text());
    // Priority and status fall back to the same defaults the constructor presets, so the body
    // holds a non-empty string for both even if a box has no usable value.
    const QJsonValue priority = _priority->value();
    const QJsonValue status = _status->value();
    const FormBody::Body body{
        {QStringLiteral("title"), _title->text().trimmed()},
        {QStringLiteral("description"), textOrNull(_description->text().trimmed())},
        {QStringLiteral("priority"), priority.isString() && !priority.toString().isEmpty() ? priority : QJsonValue(QStringLiteral("medium"))},
        {QStringLiteral("status"), status.isString() && !status.toString().isEmpty() ? status : QJsonValue(QStringLiteral("pending"))},
        {QStringLiteral("property_id"), property ? QJsonValue(*property) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("unit_id"), unit ? QJsonValue(*unit) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("cost_estimate"), cost ? cost->toJson() : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("vendor_name"), textOrNull(_vendorName->text().trimmed())},
        {QStringLiteral("vendor_phone"), textOrNull(_vendorPhone->text().trimmed())},
    };
    return FormBody::toObject(body);
}

// Runs one submission: locks the form, lets the attachments section complete the body, sends it
// and unlocks the form. The result tells whether the send function answered true.
QCoro::Task<bool> MaintenanceRequestForm::submitForm()
{
    // The dialog can be destroyed during either wait below, so members may be touched afterwards
    // only if this pointer is still set.
    QPointer<MaintenanceRequestForm> self(this);
    // Set before the first wait, so the button is already disabled when control returns to the
    // event loop and a second click cannot start another submission.
    _submitting = true;
    _attachments->setSubmitting(true);
    syncSubmit();
    // What this submission sends whatever happens to the form meanwhile.
    const Send send = _send;
    // Copied to a local so that the upload function captures the controller and not the dialog.
    LandlordMaintenanceController* controller = _controller;
    MaintenanceUploadKeeper::Upload upload = [controller](QList<MaintenancePickedFile> files, QStringList visibilities,
                                                          QJsonValue property, QJsonValue unit) {
        return controller->uploadMaintenanceAttachments(files, visibilities, property, unit);
    };
    // requestBody() is evaluated before the wait begins, so edits made during an upload do not
    // reach this submission.
    const std::optional<QJsonObject> body = co_await _attachments->withDocuments(requestBody(), upload);
    // Without a body the && stops here: nothing is sent and the submission counts as failed.
    const bool ok = body && co_await send(*body);
    if (self) {
        _submitting = false;
        _attachments->setSubmitting(false);
        syncSubmit();
    }
    co_return ok;
}

// ---- add ----

namespace {
FormDialog::Options addOptions()
{
    FormDialog::Options o;
    o.title = QStringLiteral("Add Maintenance Request");
    o.submitLabel = QStringLiteral("Create Request");
    o.objectName = QStringLiteral("LandlordAddMaintenanceRequestDialog");
    o.pageWhenFullScreen = true;
    o.pageCloseButton = true;
    // The window's back request asks the cancel question too.
    o.backKeyLeaves = true;
    // The share decides the width, since the maximum is far beyond any usual window: at 1500 px
    // the box is 0.6 × 1500 = 900 px wide.
    o.widthShare = 0.6;
    o.maxWidth = 100000;
    o.maxHeight = 700;
    o.outsideClickCloses = false;
    o.confirmLeave = FormDialog::Options::cancelQuestion(QStringLiteral("Cancel Maintenance Request"));
    return o;
}
} // namespace

AddMaintenanceRequestDialog::AddMaintenanceRequestDialog(const QWidget* context)
    : MaintenanceRequestForm(addOptions(), context, QStringLiteral("Create New Maintenance Request"),
                             QStringLiteral("Add a new maintenance request for a property"))
{
    LandlordMaintenanceController* c = controller();
    // The function captures the controller alone, so the copy held by a running submission works
    // without the dialog.
    setSend([c](QJsonObject body) { return c->createMaintenanceRequest(body); });
}

// Leaving the form in any way other than ModalHost::Accepted gives false.
QCoro::Task<bool> AddMaintenanceRequestDialog::open(QWidget* context)
{
    auto* dialog = new AddMaintenanceRequestDialog(context);
    co_return co_await FormDialog::open(dialog, context) == ModalHost::Accepted;
}

// ---- edit ----

namespace {
// Unlike addOptions, this asks for a box at every window size and lets the caller decide whether a
// click outside closes it.
FormDialog::Options editOptions(bool outsideClickCloses)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Edit Maintenance Request");
    o.submitLabel = QStringLiteral("Save Changes");
    o.objectName = QStringLiteral("LandlordEditMaintenanceRequestDialog");
    o.alwaysBox = true;
    o.widthShare = 0.6;
    o.maxWidth = 100000;
    o.maxHeight = 700;
    o.outsideClickCloses = outsideClickCloses;
    o.confirmLeave = FormDialog::Options::cancelQuestion(QStringLiteral("Cancel Edit"));
    return o;
}
} // namespace

// The base constructor has already created the fields, so fill can write to them here. The id is
// empty for a request without one, a case that open turns away before constructing the dialog.
EditMaintenanceRequestDialog::EditMaintenanceRequestDialog(const QWidget* context, const Maintenance& request,
                                                           bool outsideClickCloses)
    : MaintenanceRequestForm(editOptions(outsideClickCloses), context, QStringLiteral("Edit Maintenance Request"),
                             QStringLiteral("Modify maintenance request details")),
      _id(request.id ? QString::number(*request.id) : QString())
{
    fill(request);
    LandlordMaintenanceController* c = controller();
    // A local copy for the send function, which would otherwise have to reach into the dialog for
    // _id after a wait.
    const QString id = _id;
    setSend([c, id](QJsonObject body) { return c->updateMaintenanceRequest(id, body); });
}

// Takes the request by value, so the coroutine owns its copy and does not depend on the caller's
// object.
QCoro::Task<bool> EditMaintenanceRequestDialog::open(QWidget* context, Maintenance request, bool outsideClickCloses)
{
    // A request without an id cannot be saved: nothing opens.
    if (!request.id)
        co_return false;
    auto* dialog = new EditMaintenanceRequestDialog(context, request, outsideClickCloses);
    co_return co_await FormDialog::open(dialog, context) == ModalHost::Accepted;
}

} // namespace landlord
