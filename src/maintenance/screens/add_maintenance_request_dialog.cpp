#include "maintenance/screens/add_maintenance_request_dialog.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/maintenance_display.h"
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

namespace {

AddMaintenanceRequestDialog::FilePicker& addDialogPicker()
{
    static AddMaintenanceRequestDialog::FilePicker picker = [](QWidget* context) -> QCoro::Task<QList<MaintenancePickedFile>> {
        QStringList patterns;
        for (const QString& ext : AddMaintenanceRequestDialog::attachmentExtensions())
            patterns << QStringLiteral("*.") + ext;
        const QStringList paths = QFileDialog::getOpenFileNames(context, QStringLiteral("Attach files"), QString(),
                                                                QStringLiteral("Attachments (%1)").arg(patterns.join(' ')));
        QList<MaintenancePickedFile> out;
        for (const QString& path : paths) {
            QFile file(path);
            MaintenancePickedFile picked{QFileInfo(path).fileName(), QFileInfo(path).size(), {}, false};
            if (file.open(QIODevice::ReadOnly)) {
                picked.bytes = file.readAll();
                picked.size = picked.bytes.size();
                picked.loaded = true;
            }
            out << picked;
        }
        co_return out;
    };
    return picker;
}

const QList<QPair<QString, QString>>& addDialogVisibilities()
{
    static const QList<QPair<QString, QString>> v{{"agent", "Agent Only"},   {"landlord", "Landlord Only"},
                                                  {"tenant", "Tenant Only"}, {"vendor", "Vendor Only"},
                                                  {"our_team", "Our Team Only"}, {"public", "Everyone"}};
    return v;
}

std::optional<qint64> addDialogIntId(const QJsonValue& v)
{
    const QString text = MaintenanceDisplay::textOf(v);
    return ApiPath::strictInteger(text);
}

QString propertyDisplay(const QJsonObject& p)
{
    for (const char* key : {"property_name", "name"}) {
        const QJsonValue v = p.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            return MaintenanceDisplay::textOf(v);
    }
    return QStringLiteral("Property #") + MaintenanceDisplay::textOf(p.value(QStringLiteral("id")));
}

QString unitDisplay(const QJsonObject& u)
{
    for (const char* key : {"name", "unit_label"}) {
        const QJsonValue v = u.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            return MaintenanceDisplay::textOf(v);
    }
    return QStringLiteral("Unit #") + MaintenanceDisplay::textOf(u.value(QStringLiteral("id")));
}

QString vendorDisplay(const MaintenanceVendor& v)
{
    QString text = v.name ? *v.name : QStringLiteral("Vendor #") + (v.id ? QString::number(*v.id) : QString());
    if (v.contactPhone)
        text += QStringLiteral(" (") + *v.contactPhone + QLatin1Char(')');
    return text;
}

QComboBox* addDialogCombo(const QString& name, const QList<QPair<QString, QString>>& items)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setStyleSheet(UiKit::fieldStyle());
    for (const auto& [value, label] : items)
        box->addItem(label, value);
    return box;
}

} // namespace

void AddMaintenanceRequestDialog::setFilePicker(FilePicker picker) { addDialogPicker() = std::move(picker); }

const QStringList& AddMaintenanceRequestDialog::attachmentExtensions()
{
    static const QStringList ext{"jpg", "jpeg", "png", "gif", "webp", "pdf", "doc",
                                 "docx", "xls", "xlsx", "ppt", "pptx", "txt", "csv"};
    return ext;
}

QString AddMaintenanceRequestDialog::sizeText(qint64 bytes) { return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB"); }

QString AddMaintenanceRequestDialog::costMessage(const QString& text)
{
    if (text.isEmpty())
        return {};
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return trKey(QStringLiteral("invalid_cost_estimate"));
    if (value < 0)
        return QStringLiteral("Cannot be negative");
    if (value > 999999999999.99)
        return QStringLiteral("Must not exceed 999999999999.99");
    return {};
}

namespace {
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

AddMaintenanceRequestDialog::AddMaintenanceRequestDialog(const QWidget* context)
    : FormDialog(addDialogOptions(), context), _controller(&Registry::instance().find<MaintenanceController>())
{
    const AppTheme theme = ThemeController::current();
    auto* banner = new QWidget;
    banner->setObjectName(QStringLiteral("addRequestBanner"));
    QColor tint = theme.primary;
    tint.setAlphaF(0.08);
    banner->setStyleSheet(QStringLiteral("#addRequestBanner{background:%1;border-radius:10px;}").arg(UiKit::css(tint)));
    auto* bannerColumn = new QVBoxLayout(banner);
    bannerColumn->addWidget(PlainLabel::make(QStringLiteral("Create New Maintenance Request"), 16, QFont::Bold, theme.primary));
    bannerColumn->addWidget(PlainLabel::make(QStringLiteral("Add a new maintenance request for a property"), 13, QFont::Normal,
                                             Material::grey600));
    body()->addWidget(banner);

    TextField::Options titleOptions;
    titleOptions.requiredMessage = trKey(QStringLiteral("title_required"));
    titleOptions.maxLength = 190;
    titleOptions.maxLengthMessage = QStringLiteral("Must not exceed 190 characters");
    _title = addText(QStringLiteral("titleField"), trKey(QStringLiteral("title")) + QStringLiteral(" *"), titleOptions);
    TextField::Options descriptionOptions;
    descriptionOptions.lines = 3;
    _description = addText(QStringLiteral("descriptionField"), trKey(QStringLiteral("description")), descriptionOptions);

    _priority = addDialogCombo(QStringLiteral("priorityField"), {{"low", trKey("low")}, {"medium", trKey("medium")},
                                                                 {"high", trKey("high")}, {"urgent", trKey("urgent")}});
    _priority->setCurrentIndex(1);
    _requestedBy = addDialogCombo(QStringLiteral("requestedByField"), {{"agent", "Agent"}, {"tenant", "Tenant"}, {"landlord", "Landlord"}});
    addRow({new FormField(QStringLiteral("priorityField"), trKey(QStringLiteral("priority")), _priority),
            new FormField(QStringLiteral("requestedByField"), trKey(QStringLiteral("requested_by")), _requestedBy)});

    // Property: its search dialog, "All Properties" first; entries whose id is no integer are left out.
    QPointer<MaintenanceController> c(_controller);
    SearchablePickList::Loader propertyLoader = [c](QString search) -> QCoro::Task<QList<SearchablePickList::Item>> {
        QList<SearchablePickList::Item> items;
        if (!c)
            co_return items;
        std::optional<QString> text;
        if (!search.isEmpty())
            text = search;
        co_await c->fetchPropertiesForDropdown(true, text);
        if (!c)
            co_return items;
        for (const QJsonObject& p : c->propertiesForDropdown())
            if (const auto id = addDialogIntId(p.value(QStringLiteral("id"))))
                items.append({propertyDisplay(p), QVariant::fromValue(*id)});
        co_return items;
    };
    SearchablePickList::Options propertyOptions;
    propertyOptions.title = QStringLiteral("Select Property");
    propertyOptions.searchHint = QStringLiteral("Search properties...");
    propertyOptions.allLabel = QStringLiteral("All Properties");
    propertyOptions.emptyText = trKey(QStringLiteral("property"));
    propertyOptions.debounce = std::chrono::milliseconds(350);
    propertyOptions.width = 420;
    propertyOptions.objectName = QStringLiteral("propertySearch");
    _property = new PickField(QStringLiteral("propertyField"), trKey(QStringLiteral("property")), propertyLoader, propertyOptions);
    _propertyField = add(new FormField(QStringLiteral("propertyField"), trKey(QStringLiteral("property")) + QStringLiteral(" *"), _property));
    _propertyField->addRule([this] { return _propertyId ? QString() : trKey(QStringLiteral("property_required")); });
    _propertyField->setMessage(trKey(QStringLiteral("property_required")));
    connect(_property, &PickField::picked, this, [this](const QVariant& value, const QString& label) { chooseProperty(value, label); });

    _unit = new QComboBox;
    _unit->setObjectName(QStringLiteral("unitField"));
    _unit->setStyleSheet(UiKit::fieldStyle());
    add(new FormField(QStringLiteral("unitField"), QStringLiteral("Unit"), _unit));
    refillUnits();
    connect(_controller, &MaintenanceController::pickListsChanged, this, [this] {
        refillUnits();
        syncCreate();
    });

    _cost = addText(QStringLiteral("costEstimateField"), QStringLiteral("Cost Estimate"));
    _cost->addRule([this] { return costMessage(_cost->text()); });

    SearchablePickList::Loader vendorLoader = [c](QString search) -> QCoro::Task<QList<SearchablePickList::Item>> {
        QList<SearchablePickList::Item> items;
        if (!c)
            co_return items;
        std::optional<QString> text;
        if (!search.isEmpty())
            text = search;
        co_await c->fetchVendorsForDropdown(true, text);
        if (!c)
            co_return items;
        for (const MaintenanceVendor& v : c->vendorsForDropdown()) {
            QString label = vendorDisplay(v);
            if (v.rating)
                label += QStringLiteral("  \u2605 ") + RatingStars::valueText(*v.rating);
            items.append({label, v.id ? QVariant::fromValue(*v.id) : QVariant()});
        }
        co_return items;
    };
    SearchablePickList::Options vendorOptions;
    vendorOptions.title = trKey(QStringLiteral("select_vendor"));
    vendorOptions.searchHint = trKey(QStringLiteral("search_vendors"));
    vendorOptions.allLabel = trKey(QStringLiteral("no_vendor"));
    vendorOptions.debounce = std::chrono::milliseconds(350);
    vendorOptions.width = 420;
    vendorOptions.objectName = QStringLiteral("vendorSearch");
    _vendor = new PickField(QStringLiteral("vendorField"), trKey(QStringLiteral("assigned_vendor")), vendorLoader, vendorOptions);
    add(new FormField(QStringLiteral("vendorField"), trKey(QStringLiteral("assigned_vendor")), _vendor));
    connect(_vendor, &PickField::picked, this, [this](const QVariant& value, const QString& label) { chooseVendor(value, label); });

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
    for (const auto& [value, label] : addDialogVisibilities())
        _visibility->addItem(label, value);
    _visibility->setCurrentIndex(-1);
    _visibilityField = add(new FormField(QStringLiteral("visibilityField"), QStringLiteral("Attachment Visibility"), _visibility));
    _visibilityField->setNote(QStringLiteral("Who can see the attached files"));
    _visibilityField->addRule([this] {
        return !_files.isEmpty() && _visibility->currentIndex() < 0 ? QStringLiteral("Please select attachment visibility.") : QString();
    });
    connect(_visibility, &QComboBox::currentIndexChanged, this, [this] { dropUploads(); });
    rebuildAttachments();

    setChangeCheck([this] { return _hasUnsavedChanges(); });
    setReportedSubmit([this]() { return _submit(); });
    connect(_controller, &MaintenanceController::isLoadingChanged, this, [this] { syncCreate(); });
    connect(this, &FormDialog::busyChanged, this, [this] { syncCreate(); });
    syncCreate();

    fireAndForget(_controller->fetchVendorsForDropdown(), QStringLiteral("maintenance"));
    fireAndForget(_controller->fetchPropertiesForDropdown(), QStringLiteral("maintenance"));
}

QCoro::Task<bool> AddMaintenanceRequestDialog::open(QWidget* context)
{
    auto* dialog = new AddMaintenanceRequestDialog(context);
    co_return co_await FormDialog::open(dialog, context) == ModalHost::Accepted;
}

void AddMaintenanceRequestDialog::syncCreate()
{
    if (!isBusy())
        submitButton()->setEnabled(!_controller->isLoading() && !_submitting);
}

void AddMaintenanceRequestDialog::chooseProperty(const QVariant& id, const QString& label)
{
    _propertyId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
    _property->setValue(id, label);
    _propertyField->setMessage(_propertyId ? QString() : trKey(QStringLiteral("property_required")));
    dropUploads();
    // Every choice, the same one too, asks for that property's units again; "All Properties" only clears the unit.
    if (_propertyId)
        fireAndForget(_controller->fetchUnitsForPropertyDropdown(QString::number(*_propertyId)), QStringLiteral("maintenance"));
    refillUnits();
}

void AddMaintenanceRequestDialog::chooseVendor(const QVariant& id, const QString& label)
{
    _vendorId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
    _vendor->setValue(id, label);
}

void AddMaintenanceRequestDialog::refillUnits()
{
    const QVariant keep = _unit->currentData();
    const bool same = _propertyId && _controller->unitsPropertyId() == QString::number(*_propertyId);
    _unit->blockSignals(true);
    _unit->clear();
    _unit->addItem(QStringLiteral("No unit"), QVariant());
    // Only the units of the property chosen now are offered.
    if (same) {
        for (const QJsonObject& u : _controller->unitsForDropdown())
            if (const auto id = addDialogIntId(u.value(QStringLiteral("id"))))
                _unit->addItem(unitDisplay(u), QVariant::fromValue(*id));
    }
    const int at = keep.isValid() ? _unit->findData(keep) : 0;
    _unit->setCurrentIndex(at < 0 ? 0 : at);
    _unit->blockSignals(false);
    _unit->setEnabled(_propertyId.has_value() && !_submitting);
}

void AddMaintenanceRequestDialog::dropUploads()
{
    _uploaded.reset();
    _uploadedFor.clear();
}

QCoro::Task<void> AddMaintenanceRequestDialog::_pickAttachments()
{
    QPointer<AddMaintenanceRequestDialog> self(this);
    const QList<MaintenancePickedFile> picked = co_await addDialogPicker()(this);
    if (!self || picked.isEmpty())
        co_return;
    _files.append(picked);
    dropUploads();
    rebuildAttachments();
}

void AddMaintenanceRequestDialog::_removeAttachment(int index)
{
    if (index < 0 || index >= _files.size())
        return;
    _files.removeAt(index);
    dropUploads();
    if (_files.isEmpty())
        _visibility->setCurrentIndex(-1);
    rebuildAttachments();
}

void AddMaintenanceRequestDialog::rebuildAttachments()
{
    while (QLayoutItem* item = _attachmentRows->takeAt(0)) {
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
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(name, 1);
        line->addWidget(PlainLabel::make(sizeText(_files[i].size), 12, QFont::Normal, Material::grey600, QStringLiteral("attachmentSize")));
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeAttachment"));
        remove->setText(QStringLiteral("\u2715"));
        remove->setAccessibleName(QStringLiteral("Remove ") + _files[i].name);
        remove->setEnabled(!_submitting);
        connect(remove, &QToolButton::clicked, this, [this, i] { _removeAttachment(i); });
        line->addWidget(remove);
        _attachmentRows->addWidget(row);
    }
    _visibilityField->setVisible(!_files.isEmpty());
    _attach->setEnabled(!_submitting);
    _visibility->setEnabled(!_submitting);
}

bool AddMaintenanceRequestDialog::_hasUnsavedChanges() const
{
    return !_title->text().trimmed().isEmpty() || !_description->text().trimmed().isEmpty() ||
           !_cost->text().trimmed().isEmpty() || _vendorId || _propertyId || _unit->currentIndex() > 0 || !_files.isEmpty() ||
           _priority->currentData().toString() != QLatin1String("medium") ||
           _requestedBy->currentData().toString() != QLatin1String("agent") || _visibility->currentIndex() >= 0;
}

QJsonObject AddMaintenanceRequestDialog::requestBody() const
{
    auto orNull = [](const QString& s) { return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s); };
    const QString cost = _cost->text().trimmed();
    const QVariant unit = _unit->currentData();
    return QJsonObject{
        {QStringLiteral("title"), _title->text().trimmed()},
        {QStringLiteral("description"), orNull(_description->text().trimmed())},
        {QStringLiteral("priority"), _priority->currentData().toString()},
        {QStringLiteral("requested_by"), _requestedBy->currentData().toString()},
        {QStringLiteral("property_id"), _propertyId ? QJsonValue(*_propertyId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("unit_id"), unit.isValid() ? QJsonValue(unit.toLongLong()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("cost_estimate"), cost.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(cost.toDouble())},
        {QStringLiteral("assigned_vendor_id"), _vendorId ? QJsonValue(*_vendorId) : QJsonValue(QJsonValue::Null)},
    };
}

QCoro::Task<bool> AddMaintenanceRequestDialog::_submit()
{
    QPointer<AddMaintenanceRequestDialog> self(this);
    _submitting = true;
    rebuildAttachments();
    refillUnits();
    QJsonObject body = requestBody();
    std::exception_ptr failure;
    bool ok = false;
    if (!_files.isEmpty()) {
        const QString visibility = _visibility->currentData().toString();
        const QString inputs = visibility + QLatin1Char('|') + QString::number(body.value("property_id").toInteger()) +
                               QLatin1Char('|') + QString::number(body.value("unit_id").toInteger(-1));
        QList<QJsonObject> documents;
        if (_uploaded && _uploadedFor == inputs) {
            documents = *_uploaded;
        } else {
            try {
                QStringList visibilities;
                for (qsizetype i = 0; i < _files.size(); ++i)
                    visibilities << visibility;
                const QJsonValue propertyId = body.value("property_id");
                const QJsonValue unitId = body.value("unit_id");
                documents = co_await _controller->uploadMaintenanceAttachments(_files, visibilities, propertyId, unitId);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return false;
            if (failure) {
                fireAndForget(ErrorUtils::showError(failure, QStringLiteral("Failed to upload maintenance attachments.")),
                              QStringLiteral("maintenance"));
                _submitting = false;
                rebuildAttachments();
                refillUnits();
                co_return false;
            }
            _uploaded = documents;
            _uploadedFor = inputs;
        }
        QJsonArray list;
        for (const QJsonObject& d : documents)
            list.append(d);
        body.insert(QStringLiteral("documents"), list);
    }
    ok = co_await _controller->createMaintenanceRequest(body);
    if (!self)
        co_return ok;
    _submitting = false;
    rebuildAttachments();
    refillUnits();
    co_return ok;
}

} // namespace agent
