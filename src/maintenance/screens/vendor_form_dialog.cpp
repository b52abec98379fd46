/*
 * Shows the form for adding or editing a vendor and hands the result to a submit callback as a
 * JSON body. The constructor fills the inputs from the stored vendor or from an empty one; trades,
 * emergency switch and status are then mirrored in members as the user changes them, while texts
 * stay in their fields. The base dialog is given three hooks: a change check against the stored
 * vendor, a check that a trade is chosen, and the save itself. openFor picks the create or update
 * call, and open waits for the dialog and tells whether it was accepted.
 */
#include "maintenance/screens/vendor_form_dialog.h"

#include "foundation/async.h"
#include "foundation/formatting/contact_rules.h"
#include "foundation/i18n/translations.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_rules.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/toggle_switch.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {

// The strings serve three uses: the value sent, the translation key and, by their order, the
// drop-down's index. Reordering them moves the rows together with the lookup that selects the
// stored status.
const QStringList& vendorFormStatuses()
{
    static const QStringList statuses{QStringLiteral("active"), QStringLiteral("inactive"), QStringLiteral("archived"),
                                      QStringLiteral("blacklisted")};
    return statuses;
}

// Kept apart from the constructor because the base class needs the options before the dialog's own
// members exist.
FormDialog::Options vendorFormOptions(const QString& title)
{
    FormDialog::Options o;
    o.title = title;
    o.submitLabel = trKey(QStringLiteral("save"));
    o.cancelLabel = trKey(QStringLiteral("cancel"));
    o.maxWidth = 560;
    o.discardMessage = QStringLiteral("All entered data will be lost. Are you sure you want to discard these changes?");
    o.askOnCancel = true;
    o.objectName = QStringLiteral("VendorFormDialog");
    return o;
}

// Callers pass the same number to the length rule and to this message, so change both together.
QString tooLong(int max) { return QStringLiteral("Must not exceed %1 characters").arg(max); }

// An emptied field is sent as null and not as an empty string.
QJsonValue textOrNull(const QString& trimmed) { return trimmed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(trimmed); }

} // namespace

// `title` is passed on by copy because the banner below shows it again, while the vendor and the
// callback are moved into members. From there on `_vendor` tells an edit from an add and is the
// baseline for the unsaved-changes check.
VendorFormDialog::VendorFormDialog(QString title, std::optional<MaintenanceVendor> vendor, OnSubmit onSubmit,
                                   const QWidget* context)
    : FormDialog(vendorFormOptions(title), context), _vendor(std::move(vendor)), _onSubmit(std::move(onSubmit))
{
    const AppTheme theme = ThemeController::current();
    // The heading is made by the base class, so it is looked up by name; if it is not found, its
    // styling is skipped.
    if (auto* heading = findChild<PlainLabel*>(QStringLiteral("formTitle")))
        heading->styled(isFullScreen() ? 18 : 20, QFont::Bold, theme.primary);

    auto* banner = new QWidget();
    banner->setObjectName(QStringLiteral("vendorFormBanner"));
    banner->setAttribute(Qt::WA_StyledBackground);
    // The name selector keeps the background and the rounded corners off the labels inside the
    // banner.
    banner->setStyleSheet(QStringLiteral("#vendorFormBanner { background: %1; border-radius: 8px; }").arg(UiKit::css(theme.primary)));
    auto* bannerColumn = new QVBoxLayout(banner);
    bannerColumn->setContentsMargins(16, 12, 16, 12);
    bannerColumn->addWidget(PlainLabel::make(title, 16, QFont::Bold, Qt::white, QStringLiteral("bannerTitle"))->wrapped());
    bannerColumn->addWidget(PlainLabel::make(_vendor ? QStringLiteral("Modify vendor details") : QStringLiteral("Add a new vendor"),
                                             13, QFont::Normal, Material::withOpacity(Qt::white, 0.9),
                                             QStringLiteral("bannerSubtitle")));
    body()->addWidget(banner);

    // An add starts from a default vendor, so the fields below are filled the same way in both
    // cases.
    const MaintenanceVendor stored = _vendor.value_or(MaintenanceVendor{});
    auto initial = [](const std::optional<QString>& v) { return v.value_or(QString()); };

    TextField::Options name;
    // This is the one text field with a required message; the other four may stay empty.
    name.requiredMessage = trKey(QStringLiteral("vendor_name_required"));
    name.maxLength = 190;
    name.maxLengthMessage = tooLong(190);
    name.initialText = initial(stored.name);
    _nameController = addText(QStringLiteral("vendorName"), trKey(QStringLiteral("vendor_name")) + QStringLiteral(" *"), name);

    TextField::Options contact;
    contact.maxLength = 190;
    contact.maxLengthMessage = tooLong(190);
    contact.initialText = initial(stored.contactName);
    _contactNameController = addText(QStringLiteral("contactName"), trKey(QStringLiteral("contact_name")), contact);

    TextField::Options email;
    // The length limit is not set in these options as it is for the other fields, because the
    // order of the two rules added below matters.
    email.initialText = initial(stored.contactEmail);
    _emailController = addText(QStringLiteral("contactEmail"), trKey(QStringLiteral("contact_email")), email);
    // The address rule first, then the length, as the form words them.
    _emailController->addRule([f = _emailController] {
        // An empty address passes, since the email is optional. Just a non-empty one has to match
        // the format.
        const QString v = f->value();
        return v.isEmpty() || ContactRules::isValidEmail(v) ? QString() : QStringLiteral("Please enter a valid email address");
    });
    _emailController->addRule([f = _emailController] { return FormRules::maxLength(f->value(), 190, tooLong(190)); });

    TextField::Options phone;
    phone.maxLength = 60;
    phone.maxLengthMessage = tooLong(60);
    phone.initialText = initial(stored.contactPhone);
    _phoneController = addText(QStringLiteral("contactPhone"), trKey(QStringLiteral("contact_phone")), phone);

    TextField::Options notes;
    notes.lines = 2;
    notes.initialText = initial(stored.notes);
    _notesController = addText(QStringLiteral("vendorNotes"), trKey(QStringLiteral("notes")), notes);

    // Trades: chips in the trade list's order; the body keeps the order they were chosen in.
    _selectedServices = stored.services.value_or(QStringList());
    body()->addWidget(PlainLabel::make(trKey(QStringLiteral("trade")), 13, QFont::DemiBold, theme.textPrimary,
                                       QStringLiteral("tradeCaption")));
    auto* chips = new QWidget();
    auto* flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // One chip is made for each trade the controller lists. A stored trade outside that list gets
    // no chip, but it stays in _selectedServices and is sent back with the rest.
    for (const QString& trade : MaintenanceController::vendorTrades()) {
        auto* chip = new QPushButton();
        chip->setObjectName(QStringLiteral("tradeChip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        // styleChip reads the trade back from this property, so it has to be set before the first
        // call to it.
        chip->setProperty("trade", trade);
        chip->setAccessibleName(trKey(trade));
        chip->setChecked(_selectedServices.contains(trade));
        styleChip(chip, chip->isChecked());
        // clicked, unlike toggled, is not emitted by setChecked, so toggleTrade can set the chip's
        // state without calling itself again.
        connect(chip, &QPushButton::clicked, this, [this, trade, chip] { toggleTrade(trade, chip); });
        flow->addWidget(chip);
    }
    body()->addWidget(chips);

    // Emergency availability.
    _supportsEmergencyJobs = stored.supportsEmergencyJobs;
    auto* switchRow = new QHBoxLayout();
    auto* switchTexts = new QVBoxLayout();
    switchTexts->addWidget(PlainLabel::make(trKey(QStringLiteral("emergency_only")), 14, QFont::DemiBold, theme.textPrimary,
                                            QStringLiteral("emergencyTitle")));
    switchTexts->addWidget(PlainLabel::make(trKey(QStringLiteral("emergency")), 12, QFont::Normal, Material::grey600,
                                            QStringLiteral("emergencySubtitle")));
    switchRow->addLayout(switchTexts, 1);
    // The switch's state is copied to _supportsEmergencyJobs on each toggle; the request body and
    // the change check read the member, not the widget.
    _emergency = new ToggleSwitch();
    _emergency->setObjectName(QStringLiteral("emergencySwitch"));
    _emergency->setAccessibleName(trKey(QStringLiteral("emergency_only")));
    _emergency->setChecked(_supportsEmergencyJobs);
    connect(_emergency, &ToggleSwitch::toggled, this, [this](bool on) { _supportsEmergencyJobs = on; });
    switchRow->addWidget(_emergency);
    body()->addLayout(switchRow);
    auto* note = PlainLabel::make(trKey(QStringLiteral("emergency_support_note")), 12, QFont::Normal, Material::grey600,
                                  QStringLiteral("emergencyNote"));
    // The label's own font is copied and changed, so its size and weight stay as they were made.
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    body()->addWidget(note->wrapped());

    // Status: a stored status outside the four stays as it is and shows no choice.
    _status = stored.status.value_or(QStringLiteral("active"));
    body()->addWidget(PlainLabel::make(trKey(QStringLiteral("status")), 13, QFont::DemiBold, theme.textPrimary,
                                       QStringLiteral("statusCaption")));
    _statusBox = new QComboBox();
    _statusBox->setObjectName(QStringLiteral("vendorStatus"));
    _statusBox->setAccessibleName(trKey(QStringLiteral("status")));
    // The translated text is shown and the raw status is kept as item data, which is what goes
    // into _status.
    for (const QString& s : vendorFormStatuses())
        _statusBox->addItem(trKey(s), s);
    // For a status outside the list indexOf gives -1, and setting that index leaves the box
    // without a selection.
    _statusBox->setCurrentIndex(vendorFormStatuses().indexOf(_status));
    // activated fires on a user's choice and not on setCurrentIndex, so an unlisted stored status
    // is not overwritten until the user picks one.
    connect(_statusBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            _status = _statusBox->itemData(index).toString();
    });
    body()->addWidget(_statusBox);

    // Typed text counts only once it is more than blanks; trades as a set.
    for (TextField* f : {_nameController, _contactNameController, _emailController, _phoneController, _notesController}) {
        // A constant snapshot is the same before and after typing, so the fields themselves show
        // no change. Whether there is something to lose is decided by _hasUnsavedChanges, set as
        // the change check below.
        f->setSnapshot([] { return QString(); });
        f->markPristine();
    }
    setChangeCheck([this] { return _hasUnsavedChanges(); });
    // The chips are no text field with rules of its own, so the need for at least one trade is
    // checked at form level.
    setFormCheck([this] { return checkTrades(); });
    setReportedSubmit([this]() { return save(); });
}

VendorFormDialog::~VendorFormDialog() = default;

// Passes on whether the callback reported success; without a callback nothing is sent and the
// result is false.
QCoro::Task<bool> VendorFormDialog::save()
{
    // The callback and the payload are held as locals of the coroutine, and no member is used
    // after the wait. Keep it so: the dialog may be gone by the time the request finishes.
    OnSubmit submit = _onSubmit;
    if (!submit)
        co_return false;
    const QJsonObject payload = requestBody();
    const bool saved = co_await submit(payload);
    co_return saved;
}

QCoro::Task<bool> VendorFormDialog::open(QString title, std::optional<MaintenanceVendor> vendor, OnSubmit onSubmit,
                                         QWidget* context)
{
    auto* dialog = new VendorFormDialog(std::move(title), std::move(vendor), std::move(onSubmit), context);
    const int result = co_await FormDialog::open(dialog, context);
    // Any result other than Accepted, such as a cancelled dialog, comes back as false.
    co_return result == ModalHost::Accepted;
}

// The controller is captured as a plain pointer, so it must outlive the open dialog. The result
// tells whether the form was accepted, which a caller can use to decide on a refresh.
QCoro::Task<bool> VendorFormDialog::openFor(MaintenanceController* controller, std::optional<MaintenanceVendor> vendor,
                                            QWidget* context)
{
    OnSubmit submit;
    QString title;
    if (vendor) {
        // The id is captured on its own because the request body does not contain it.
        const qint64 id = vendor->id.value_or(0);
        // The lambda just returns the controller's task and is no coroutine itself, so its
        // captures are not needed once the call has been made.
        submit = [controller, id](QJsonObject body) { return controller->updateVendor(id, body); };
        title = trKey(QStringLiteral("edit_vendor"));
    } else {
        submit = [controller](QJsonObject body) { return controller->createVendor(body); };
        title = trKey(QStringLiteral("add_vendor"));
    }
    co_return co_await open(title, vendor, submit, context);
}

// Changes the look and the text but not the checked state, so callers pass the state they have
// just set. The label is rebuilt from the trade each time, which keeps ticks from piling up.
void VendorFormDialog::styleChip(QPushButton* chip, bool chosen) const
{
    const AppTheme theme = ThemeController::current();
    const QString trade = chip->property("trade").toString();
    chip->setText((chosen ? QStringLiteral("\u2713 ") : QString()) + trKey(trade));
    // Both places marked %1 in the chosen style are filled by the single colour, so border and
    // background match.
    chip->setStyleSheet(chosen ? QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1;"
                                                " border-radius: 16px; padding: 6px 12px; }")
                                     .arg(UiKit::css(theme.primary))
                               : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                                " border-radius: 16px; padding: 6px 12px; }")
                                     .arg(UiKit::css(theme.textPrimary), UiKit::css(theme.divider)));
}

// _selectedServices decides and the chip follows it. A trade that is taken out and chosen again
// moves to the end: from plumbing, electrical, switching plumbing off and on gives electrical,
// plumbing.
void VendorFormDialog::toggleTrade(const QString& trade, QPushButton* chip)
{
    // removeAll also clears repeats, should the stored list name a trade twice; removing one entry
    // would leave the chip chosen.
    if (_selectedServices.contains(trade))
        _selectedServices.removeAll(trade);
    else
        _selectedServices.append(trade);
    // Qt has already flipped the chip by the time it is clicked; setting it from the list makes
    // sure the two agree.
    chip->setChecked(_selectedServices.contains(trade));
    styleChip(chip, chip->isChecked());
}

// The check has to answer at once, so the error dialog is started without being awaited and false
// is returned while it is still showing.
bool VendorFormDialog::checkTrades()
{
    if (!_selectedServices.isEmpty())
        return true;
    fireAndForget(DialogUtils::showErrorDialog(trKey(QStringLiteral("at_least_one_trade_required")), trKey(QStringLiteral("error"))),
                  QStringLiteral("maintenance"));
    return false;
}

// These are the same eight keys that requestBody writes, so a field added to or taken from one
// must be changed in the other too.
QStringList VendorFormDialog::bodyKeys() const
{
    return {QStringLiteral("name"),   QStringLiteral("contact_name"), QStringLiteral("contact_email"),
            QStringLiteral("contact_phone"), QStringLiteral("notes"), QStringLiteral("status"),
            QStringLiteral("services"), QStringLiteral("supports_emergency_jobs")};
}

// Every key is written on each save, whether or not its value changed. Clearing a contact field
// therefore sends null for it instead of leaving the key out.
QJsonObject VendorFormDialog::requestBody() const
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), _nameController->value());
    o.insert(QStringLiteral("contact_name"), textOrNull(_contactNameController->value()));
    o.insert(QStringLiteral("contact_email"), textOrNull(_emailController->value()));
    o.insert(QStringLiteral("contact_phone"), textOrNull(_phoneController->value()));
    o.insert(QStringLiteral("notes"), textOrNull(_notesController->value()));
    o.insert(QStringLiteral("status"), _status);
    // The list keeps the order in which the trades were chosen, not the order of the chips.
    o.insert(QStringLiteral("services"), QJsonArray::fromStringList(_selectedServices));
    o.insert(QStringLiteral("supports_emergency_jobs"), _supportsEmergencyJobs);
    return o;
}

// Compares the form with the vendor it was opened with, or with the blank defaults for an add.
// Those defaults must match what the constructor fills in, or an untouched form would count as
// changed.
bool VendorFormDialog::_hasUnsavedChanges() const
{
    const QList<QPair<TextField*, std::optional<QString>>> texts{
        {_nameController, _vendor ? _vendor->name : std::nullopt},
        {_contactNameController, _vendor ? _vendor->contactName : std::nullopt},
        {_emailController, _vendor ? _vendor->contactEmail : std::nullopt},
        {_phoneController, _vendor ? _vendor->contactPhone : std::nullopt},
        {_notesController, _vendor ? _vendor->notes : std::nullopt},
    };
    // A missing stored text counts as empty, so an untouched field without a stored value is no
    // change.
    for (const auto& [field, stored] : texts)
        if (field->value() != stored.value_or(QString()))
            return true;
    // An add, or a vendor without a trade list, is compared with an empty list, so the first chip
    // chosen counts as a change.
    const QStringList storedTrades = _vendor ? _vendor->services.value_or(QStringList()) : QStringList();
    // Compared as sets, so swapping one trade for another still counts as a change.
    if (QSet<QString>(_selectedServices.begin(), _selectedServices.end()) != QSet<QString>(storedTrades.begin(), storedTrades.end()))
        return true;
    if (_supportsEmergencyJobs != (_vendor ? _vendor->supportsEmergencyJobs : false))
        return true;
    // Uses the same "active" default as the constructor: a vendor stored without a status opens as
    // active and is not seen as changed.
    return _status != (_vendor ? _vendor->status.value_or(QStringLiteral("active")) : QStringLiteral("active"));
}
