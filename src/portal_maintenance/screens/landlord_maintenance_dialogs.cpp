#include "portal_maintenance/screens/landlord_maintenance_dialogs.h"

#include "foundation/async.h"
#include "foundation/formatting/contact_rules.h"
#include "foundation/http/api_path.h"
#include "foundation/registry.h"
#include "portal_maintenance/controllers/landlord_maintenance_controller.h"
#include "portal_maintenance/screens/maintenance_attachments_section.h"
#include "portal_maintenance/screens/portal_chips.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/forms/form_rules.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace landlord {

namespace {

const QString kFormTag = QStringLiteral("landlord-maintenance");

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
    band->setStyleSheet(QStringLiteral("#formBand{background:%1;border-radius:12px;}").arg(UiKit::css(theme.primary)));
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(4);
    column->addWidget(PlainLabel::make(title, 17, QFont::Bold, Qt::white, QStringLiteral("bandTitle"))->wrapped());
    column->addWidget(PlainLabel::make(subtitle, 13, QFont::Normal, Material::withOpacity(Qt::white, 0.9), QStringLiteral("bandSubtitle"))
                          ->wrapped());
    return band;
}

QJsonValue textOrNull(const QString& text) { return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text); }

// The cost estimate as the form shows a stored one: always with a decimal point (1500 shows 1500.0).
QString costText(double amount)
{
    QString text = QString::number(amount, 'f', 2);
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QLatin1String(".0")))
        text.chop(1);
    return text;
}

} // namespace

std::optional<qint64> MaintenanceRequestForm::typedId(const QString& text, bool* valid)
{
    const QString t = text.trimmed();
    *valid = true;
    if (t.isEmpty())
        return std::nullopt;
    const std::optional<qint64> id = ApiPath::strictInteger(t);
    if (!id || *id < 1) {
        *valid = false;
        return std::nullopt;
    }
    return id;
}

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
    _priority->setValue(QStringLiteral("medium"));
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

    auto idRule = [](TextField* field) {
        field->addRule([field] {
            bool valid = true;
            typedId(field->text(), &valid);
            return valid ? QString() : QStringLiteral("Please enter a valid ID");
        });
    };
    TextField::Options propertyOptions;
    propertyOptions.placeholder = QStringLiteral("Enter property ID (optional)");
    _propertyId = addText(QStringLiteral("propertyIdField"), QStringLiteral("Property ID"), propertyOptions);
    idRule(_propertyId);
    TextField::Options unitOptions;
    unitOptions.placeholder = QStringLiteral("Enter unit ID (optional)");
    _unitId = addText(QStringLiteral("unitIdField"), QStringLiteral("Unit ID"), unitOptions);
    idRule(_unitId);

    TextField::Options descriptionOptions;
    descriptionOptions.placeholder = QStringLiteral("Enter maintenance request description (optional)");
    descriptionOptions.lines = 4;
    _description = addText(QStringLiteral("descriptionField"), QStringLiteral("Description"), descriptionOptions);

    TextField::Options costOptions;
    costOptions.placeholder = QStringLiteral("Enter estimated cost (optional)");
    _cost = new TextField(QStringLiteral("costEstimateField"), QStringLiteral("Cost Estimate (KES)"), costOptions);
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

    setChangeCheck([this] { return _attachments->hasChanges(); });
    setReportedSubmit([this]() { return submitForm(); });
    connect(_controller->list()->state(), &PagedListState::changed, this, [this] { syncSubmit(); });
    connect(this, &FormDialog::busyChanged, this, [this] { syncSubmit(); });
    syncSubmit();
}

void MaintenanceRequestForm::syncSubmit()
{
    // While the list behind the form reloads the button shows the ring too.
    submitButton()->setBusy(_submitting || _controller->list()->state()->isBusy());
    submitButton()->setEnabled(!_submitting && !_controller->list()->state()->isBusy());
}

void MaintenanceRequestForm::fill(const Maintenance& m)
{
    _title->setText(m.title.value_or(QString()));
    _description->setText(m.description.value_or(QString()));
    _propertyId->setText(m.propertyId ? QString::number(*m.propertyId) : QString());
    _unitId->setText(m.unitId ? QString::number(*m.unitId) : QString());
    _cost->setText(m.costEstimate ? costText(*m.costEstimate) : QString());
    _vendorName->setText(m.vendorName.value_or(QString()));
    _vendorPhone->setText(m.vendorPhone.value_or(QString()));
    _priority->setValue(m.priority ? QJsonValue(*m.priority) : QJsonValue(QStringLiteral("medium")));
    _status->setValue(m.status ? QJsonValue(*m.status) : QJsonValue(QStringLiteral("pending")));
}

QStringList MaintenanceRequestForm::requestKeys() const
{
    return {"title", "description", "priority", "status", "property_id", "unit_id", "cost_estimate", "vendor_name", "vendor_phone"};
}

QJsonObject MaintenanceRequestForm::requestBody() const
{
    bool valid = true;
    const std::optional<qint64> property = typedId(_propertyId->text(), &valid);
    const std::optional<qint64> unit = typedId(_unitId->text(), &valid);
    const std::optional<double> cost = FormRules::parseAmount(_cost->text());
    const QJsonValue priority = _priority->value();
    const QJsonValue status = _status->value();
    const FormBody::Body body{
        {QStringLiteral("title"), _title->text().trimmed()},
        {QStringLiteral("description"), textOrNull(_description->text().trimmed())},
        {QStringLiteral("priority"), priority.isString() && !priority.toString().isEmpty() ? priority : QJsonValue(QStringLiteral("medium"))},
        {QStringLiteral("status"), status.isString() && !status.toString().isEmpty() ? status : QJsonValue(QStringLiteral("pending"))},
        {QStringLiteral("property_id"), property ? QJsonValue(*property) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("unit_id"), unit ? QJsonValue(*unit) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("cost_estimate"), cost ? QJsonValue(*cost) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("vendor_name"), textOrNull(_vendorName->text().trimmed())},
        {QStringLiteral("vendor_phone"), textOrNull(_vendorPhone->text().trimmed())},
    };
    return FormBody::toObject(body);
}

QCoro::Task<bool> MaintenanceRequestForm::submitForm()
{
    QPointer<MaintenanceRequestForm> self(this);
    _submitting = true;
    _attachments->setSubmitting(true);
    syncSubmit();
    // What this submission sends whatever happens to the form meanwhile.
    const Send send = _send;
    LandlordMaintenanceController* controller = _controller;
    MaintenanceUploadKeeper::Upload upload = [controller](QList<MaintenancePickedFile> files, QStringList visibilities,
                                                          QJsonValue property, QJsonValue unit) {
        return controller->uploadMaintenanceAttachments(files, visibilities, property, unit);
    };
    const std::optional<QJsonObject> body = co_await _attachments->withDocuments(requestBody(), upload);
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
    setSend([c](QJsonObject body) { return c->createMaintenanceRequest(body); });
}

QCoro::Task<bool> AddMaintenanceRequestDialog::open(QWidget* context)
{
    auto* dialog = new AddMaintenanceRequestDialog(context);
    co_return co_await FormDialog::open(dialog, context) == ModalHost::Accepted;
}

// ---- edit ----

namespace {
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

EditMaintenanceRequestDialog::EditMaintenanceRequestDialog(const QWidget* context, const Maintenance& request,
                                                           bool outsideClickCloses)
    : MaintenanceRequestForm(editOptions(outsideClickCloses), context, QStringLiteral("Edit Maintenance Request"),
                             QStringLiteral("Modify maintenance request details")),
      _id(request.id ? QString::number(*request.id) : QString())
{
    fill(request);
    LandlordMaintenanceController* c = controller();
    const QString id = _id;
    setSend([c, id](QJsonObject body) { return c->updateMaintenanceRequest(id, body); });
}

QCoro::Task<bool> EditMaintenanceRequestDialog::open(QWidget* context, Maintenance request, bool outsideClickCloses)
{
    // A request without an id cannot be saved: nothing opens.
    if (!request.id)
        co_return false;
    auto* dialog = new EditMaintenanceRequestDialog(context, request, outsideClickCloses);
    co_return co_await FormDialog::open(dialog, context) == ModalHost::Accepted;
}

// ---- delete ----

namespace {
QWidget* summaryRow(const QString& icon, const QString& label, const QString& value, const QString& name)
{
    const AppTheme theme = ThemeController::current();
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(UiKit::iconLabel(icon, icon, Material::grey600, 18), 0, Qt::AlignTop);
    line->addWidget(PlainLabel::make(label + QStringLiteral(": "), 14, QFont::Normal, Material::grey700, QStringLiteral("summaryLabel")),
                    0, Qt::AlignTop);
    auto* v = new ElidedLabel(value, 2);
    v->setObjectName(QStringLiteral("summaryValue"));
    v->setAccessibleName(label);
    v->styled(14, QFont::Bold, theme.textPrimary);
    v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(v, 1);
    return row;
}
} // namespace

QCoro::Task<void> DeleteMaintenanceRequestDialog::open(QWidget* context, MaintenanceListItem request)
{
    auto* c = &Registry::instance().find<LandlordMaintenanceController>();
    QPointer<LandlordMaintenanceController> controller(c);
    const AppTheme theme = ThemeController::current();
    auto* box = new QWidget;
    UiKit::dialogSurface(box, QStringLiteral("deleteMaintenanceDialog"), QStringLiteral("Delete Maintenance Request"), 16);
    QWidget* window = context ? context->window() : nullptr;
    const QSize room = window ? window->size() : QSize(1280, 800);
    box->setFixedWidth(std::max(320, room.width() / 2));
    // The body is at most 400 high; with the title bar and the buttons around it.
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(14);

    auto* head = new QHBoxLayout;
    auto* tile = UiKit::iconLabel(QStringLiteral("trash"), QStringLiteral("trash"), Material::red, 22);
    tile->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:10px;padding:6px;}").arg(UiKit::css(Material::withOpacity(Material::red, 0.12))));
    head->addWidget(tile);
    head->addWidget(PlainLabel::make(QStringLiteral("Delete Maintenance Request"), 20, QFont::Bold, Material::red, QStringLiteral("deleteTitle")), 1);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 18);
    close->setObjectName(QStringLiteral("deleteCloseButton"));
    head->addWidget(close);
    column->addLayout(head);

    auto* warning = new QWidget;
    warning->setObjectName(QStringLiteral("deleteWarning"));
    warning->setAttribute(Qt::WA_StyledBackground);
    warning->setStyleSheet(QStringLiteral("#deleteWarning{background:#FFEBEE;border:1px solid #EF9A9A;border-radius:8px;}"));
    auto* warnLine = new QHBoxLayout(warning);
    warnLine->addWidget(UiKit::iconLabel(QStringLiteral("alert-triangle"), QStringLiteral("alert-triangle"), Material::red, 18));
    warnLine->addWidget(PlainLabel::make(QStringLiteral("This action cannot be undone!"), 14, QFont::DemiBold, QColor(0xC62828),
                                         QStringLiteral("deleteWarningText")), 1);
    column->addWidget(warning);
    column->addWidget(PlainLabel::make(QStringLiteral("Are you sure you want to delete this maintenance request?"), 14, QFont::Normal,
                                       theme.textPrimary, QStringLiteral("deleteQuestion"))->wrapped());

    auto* summary = new QWidget;
    summary->setObjectName(QStringLiteral("deleteSummary"));
    auto* rows = new QVBoxLayout(summary);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(8);
    rows->addWidget(summaryRow(QStringLiteral("id"), QStringLiteral("Request ID"),
                               QStringLiteral("#") + (request.id ? QString::number(*request.id) : QStringLiteral("N/A")), "summaryId"));
    rows->addWidget(summaryRow(QStringLiteral("file-text"), QStringLiteral("Title"), request.title.value_or(QStringLiteral("N/A")), "summaryTitle"));
    if (request.propertyName)
        rows->addWidget(summaryRow(QStringLiteral("building"), QStringLiteral("Property"), *request.propertyName, "summaryProperty"));
    if (request.status)
        rows->addWidget(summaryRow(QStringLiteral("flag"), QStringLiteral("Status"), PortalChips::statusText(request.status), "summaryStatus"));
    if (request.priority)
        rows->addWidget(summaryRow(QStringLiteral("alert-circle"), QStringLiteral("Priority"), PortalChips::priorityText(request.priority),
                                   "summaryPriority"));
    column->addWidget(summary);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("deleteCancelButton"));
    cancel->setFlat(true);
    buttons->addWidget(cancel);
    auto* confirm = new BusyButton(QStringLiteral("Delete Request"));
    confirm->setObjectName(QStringLiteral("deleteConfirmButton"));
    confirm->setIcon(UiKit::icon(QStringLiteral("trash"), QStringLiteral("trash"), Qt::white, 18));
    UiKit::styleFilledButton(confirm, Material::red, 8);
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    // The confirm button follows the list's loads while the dialog is open.
    const std::function<void()> follow = [confirm, controller] {
        const bool busy = controller && controller->list()->state()->isBusy();
        confirm->setBusy(busy);
        confirm->setEnabled(!busy);
    };
    follow();
    QObject::connect(c->list()->state(), &PagedListState::changed, confirm, follow);

    auto confirmed = std::make_shared<bool>(false);
    const std::function<void(bool)> finish = [box, confirmed](bool yes) {
        *confirmed = yes;
        if (auto* host = ModalHost::hostOf(box))
            host->finish(yes ? ModalHost::Accepted : ModalHost::Rejected);
    };
    QObject::connect(close, &QToolButton::clicked, box, [finish] { finish(false); });
    QObject::connect(cancel, &QPushButton::clicked, box, [finish] { finish(false); });
    QObject::connect(confirm, &QPushButton::clicked, box, [finish] { finish(true); });

    ModalHost::Options options;
    options.barrierDismissible = false;
    co_await DialogUtils::showDialog(box, options, context);
    // Closed first, then the deletion starts; its outcome is the controller's to tell.
    if (*confirmed && controller && request.id)
        fireAndForget(controller->deleteMaintenanceRequest(QString::number(*request.id)), kFormTag);
}

} // namespace landlord
