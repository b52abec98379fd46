/*
 * Builds the add and edit dialogs for a property's unit on top of one shared form. UnitForm
 * creates the fields, attaches their rules, fills them from an existing unit or with the create
 * defaults, and turns them into the JSON body. Each dialog lays that form out under a banner, adds
 * a status check that can refuse with an error dialog, and hands the body to PropertyController on
 * submit. The static open functions create a dialog, wait for it to close and report whether it
 * was accepted. The form must be filled before its fields are marked pristine, so the prefilled
 * values count as the starting point.
 */
#include "properties/screens/unit_dialogs.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/registry.h"
#include "properties/controllers/property_controller.h"
#include "properties/screens/property_details_text.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Each pair is the value stored as item data and sent to the server, then the text shown. The list
// is built on the first call and shared afterwards, so the returned reference stays valid.
const QList<QPair<QString, QString>>& unitTypeOptions()
{
    static const QList<QPair<QString, QString>> list{
        {QStringLiteral("apartment"), QStringLiteral("Apartment")}, {QStringLiteral("office"), QStringLiteral("Office")},
        {QStringLiteral("shop"), QStringLiteral("Shop")},           {QStringLiteral("parking"), QStringLiteral("Parking")},
        {QStringLiteral("warehouse"), QStringLiteral("Warehouse")}, {QStringLiteral("other"), QStringLiteral("Other")}};
    return list;
}

// Same value-then-label pairs as the types. The status refusals compare against these lower-case
// values, so changing one here means changing it there too.
const QList<QPair<QString, QString>>& unitStatusOptions()
{
    static const QList<QPair<QString, QString>> list{
        {QStringLiteral("vacant"), QStringLiteral("Vacant")}, {QStringLiteral("occupied"), QStringLiteral("Occupied")},
        {QStringLiteral("maintenance"), QStringLiteral("Maintenance")}, {QStringLiteral("reserved"), QStringLiteral("Reserved")}};
    return list;
}

// Digits with at most one point: what the amount filter lets through.
std::optional<double> unitNumber(const QString& text)
{
    // Both digit runs are optional, so "5." and ".5" match while "-5", "1e3" and "1,000" do not. A
    // lone "." also fits the pattern and is turned away separately below.
    static const QRegularExpression shape(QStringLiteral("^\\d*\\.?\\d*$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String(".") || !shape.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    // A very long digit run can overflow a double, so the result must be finite as well as parsed.
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// Accepts a leading minus, so that "-1" reaches the range check and gets the range message instead
// of "Must be an integer". Digits too many for a qint64 give no value.
std::optional<qint64> unitInteger(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^-?\\d+$"));
    const QString t = text.trimmed();
    if (!shape.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Base for the text fields of the form. The snapshot is trimmed just as the rules and the JSON
// body trim, so spaces around a value make no difference to it.
TextField* unitText(const QString& name, const QString& label, const QString& hint, int lines = 1)
{
    TextField::Options o;
    o.placeholder = hint;
    o.lines = lines;
    auto* f = new TextField(name, label, o);
    f->setSnapshot([f] { return f->text().trimmed(); });
    return f;
}

// Whole-number field from 0 to max inclusive. The validator keeps non-digits out while typing, and
// the rule still checks the range, which the validator knows nothing about.
TextField* unitDigits(const QString& name, const QString& label, qint64 max)
{
    auto* f = unitText(name, label, QStringLiteral("Number"));
    f->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), f->lineEdit()));
    f->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    f->addRule([f, max] { return UnitForm::integerMessage(f->text(), max); });
    return f;
}

// Field for money or a percentage. It attaches no rule of its own, because rent, deposit and
// commission each need a different one; the constructor adds it.
TextField* unitAmount(const QString& name, const QString& label, const QString& hint)
{
    auto* f = unitText(name, label, hint);
    QLineEdit* line = f->lineEdit();
    line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited fires for user edits but not for setText, so the correction below does not call
    // this handler again, and prefilled values do not pass through the filter.
    QObject::connect(line, &QLineEdit::textEdited, line, [line](const QString& typed) {
        const QString kept = UnitForm::filterAmount(typed);
        if (kept != typed) {
            // setText moves the cursor to the end, so its place is saved first and capped at the
            // shorter text. Typing 5 after "12.34" gives "12.345" with the cursor at 6; the kept
            // text is "12.34" and the cursor goes to 5.
            const int cursor = std::min<int>(line->cursorPosition(), kept.size());
            line->setText(kept);
            line->setCursorPosition(cursor);
        }
    });
    return f;
}

// Creates a combo box whose item data is the value to send and whose item text is the label.
QComboBox* unitCombo(const QString& name, const QString& hint, const QList<QPair<QString, QString>>& options)
{
    auto* box = new QComboBox();
    box->setObjectName(name);
    box->setPlaceholderText(hint);
    for (const auto& [value, label] : options)
        box->addItem(label, value);
    // Index -1 means nothing is chosen: the placeholder shows and the "Required" rule fails until
    // the user picks an entry.
    box->setCurrentIndex(-1);
    box->setMinimumHeight(40);
    return box;
}

// Chooses `value`; one that is not an option is kept as an extra entry.
void unitChoose(QComboBox* box, const QString& value)
{
    // The lookup is exact and case-sensitive, so "Vacant" does not find "vacant". Adding the
    // unknown value as its own entry lets an edit of other fields send it back unchanged.
    int i = box->findData(value);
    if (i < 0) {
        box->addItem(value, value);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

// Blank text becomes JSON null, so clearing a field in the edit form sends an explicit null and
// not an empty string.
QJsonValue unitTrimmedOrNull(const TextField* f)
{
    const QString t = f->text().trimmed();
    return t.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(t);
}

// " 12 " gives 12; blank text, "1.5" or a number too large for a qint64 gives null.
QJsonValue unitIntegerOrNull(const TextField* f)
{
    const auto n = unitInteger(f->text());
    return n ? QJsonValue(*n) : QJsonValue(QJsonValue::Null);
}

// Sends a plain JSON number. It serves the commission rate, which is a percentage and therefore
// does not go through Money.
QJsonValue unitDecimalOrNull(const TextField* f)
{
    const auto d = unitNumber(f->text());
    return d ? QJsonValue(*d) : QJsonValue(QJsonValue::Null);
}

// unitNumber is asked first so that Money only reads text of the shape amountMessage accepts. The
// amount itself comes from the text and not from the double, which keeps binary rounding out of
// it.
QJsonValue unitMoneyOrNull(const TextField* f)
{
    const std::optional<Money> m = unitNumber(f->text()) ? Money::readText(f->text()) : std::nullopt;
    return m ? m->toJson() : QJsonValue(QJsonValue::Null);
}

QWidget* unitBanner(const QString& title, const QString& subtitle)
{
    auto* band = new QWidget();
    band->setObjectName(QStringLiteral("unitFormBanner"));
    band->setAttribute(Qt::WA_StyledBackground);
    // The selector names the banner's object, so the background and radius do not spread to the
    // labels inside it.
    band->setStyleSheet(QStringLiteral("#unitFormBanner { background: %1; border-radius: 8px; }")
                            .arg(ThemeController::current().primary.name()));
    auto* col = new QVBoxLayout(band);
    col->setContentsMargins(16, 16, 16, 16);
    col->addWidget(PlainLabel::make(title, 16, 700, Qt::white, QStringLiteral("unitFormBannerTitle")));
    auto* s = PlainLabel::make(subtitle, 13, 400, QColor(255, 255, 255, 230), QStringLiteral("unitFormBannerSubtitle"));
    s->setWordWrap(true);
    col->addWidget(s);
    return band;
}

// Starts the error dialog without waiting for it, because the form checks that call this are plain
// functions and must return their answer at once.
void showActionBlocked(const QString& message)
{
    fireAndForget(DialogBridge::showErrorDialog(message, QStringLiteral("Action Blocked")), QStringLiteral("properties"));
}

// Options common to both dialogs. The title doubles as the submit button's label, and a click
// outside does not close the dialog, so a stray click cannot drop what was typed.
FormDialog::Options unitDialogOptions(const QString& title, const QString& objectName)
{
    FormDialog::Options o;
    o.title = title;
    o.submitLabel = title;
    o.outsideClickCloses = false;
    o.stackRowsWhenFullScreen = false;
    o.objectName = objectName;
    return o;
}

// Places the fields in display order for both dialogs. Commission is null in the edit form, hence
// the test before it is added.
void unitLayout(FormDialog* dialog, UnitForm& f)
{
    dialog->add(f.label);
    dialog->add(f.code);
    dialog->addRow({f.type, f.status});
    dialog->addRow({f.bedrooms, f.bathrooms});
    dialog->addRow({f.floor, f.squareFeet});
    dialog->addRow({f.rent, f.deposit});
    if (f.commission)
        dialog->add(f.commission);
    dialog->add(f.notes);
}

} // namespace

// ---- the form ----

QString UnitForm::labelMessage(const QString& text)
{
    // Length is measured after trimming, as body() sends the trimmed text: 120 characters pass and
    // 121 fail. QString counts UTF-16 units, so a character outside the basic plane, such as an
    // emoji, counts as two.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("Unit label is required");
    return t.size() > 120 ? QStringLiteral("Must not exceed 120 characters") : QString();
}

QString UnitForm::codeMessage(const QString& text)
{
    return text.trimmed().size() > 64 ? QStringLiteral("Must not exceed 64 characters") : QString();
}

QString UnitForm::floorMessage(const QString& text)
{
    return text.trimmed().size() > 50 ? QStringLiteral("Must not exceed 50 characters") : QString();
}

// Blank passes, since the whole-number fields are optional. With max 255, "255" passes, "256" and
// "-1" get the range message, and "12a" gets the integer message.
QString UnitForm::integerMessage(const QString& text, qint64 max)
{
    if (text.trimmed().isEmpty())
        return {};
    const auto n = unitInteger(text);
    if (!n)
        return QStringLiteral("Must be an integer");
    if (*n < 0 || *n > max)
        return QStringLiteral("Must be between 0 and %1").arg(max);
    return {};
}

// Returns an empty string when the text is acceptable. Only the rent passes required as true,
// which is why the blank message names the rent.
QString UnitForm::amountMessage(const QString& text, bool required)
{
    if (text.trimmed().isEmpty())
        return required ? QStringLiteral("Rent is required") : QString();
    if (!unitNumber(text))
        return QStringLiteral("Invalid amount");
    // Compared in cents; digits past the money bound are beyond the limit too.
    const std::optional<Money> amount = Money::readText(text);
    if (amount && amount->isNegative())
        return QStringLiteral("Can't be negative");
    // The bound is 99,999,999,999,999 cents, that is 999,999,999,999.99. Exactly that amount
    // passes; one cent more does not.
    if (!amount || *amount > Money::fromCents(99'999'999'999'999))
        return QStringLiteral("Must not exceed 999999999999.99");
    return {};
}

// Both ends are allowed: "0" and "100" pass, "100.01" does not, and blank means no rate was given.
QString UnitForm::rateMessage(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    const auto d = unitNumber(text);
    if (!d)
        return QStringLiteral("Invalid rate");
    if (*d < 0 || *d > 100)
        return QStringLiteral("Must be between 0 and 100");
    return {};
}

QString UnitForm::filterAmount(const QString& text)
{
    // Keeps the longest valid start of the text with at most two decimals: "1.234" becomes "1.23",
    // "12a5" becomes "12" and "1,000" becomes "1". Every part is optional, so "abc" matches with
    // an empty capture and clears the field.
    static const QRegularExpression lead(QStringLiteral("^\\d*(\\.\\d{0,2})?"));
    return lead.match(text).captured(0);
}

// An empty result means the status may be used. The constructor preselects "vacant" in the create
// form, so this refuses only after the user has picked something else.
QString UnitForm::createStatusRefusal(const QString& status)
{
    if (status.trimmed().toLower() == QLatin1String("vacant"))
        return {};
    return QStringLiteral("All new units must initially be set to Vacant. You can update the status later once the unit "
                          "is ready for occupancy.");
}

// Occupancy may not be started or ended from this form. Occupied to occupied passes, so other
// details of a let unit can be edited, and vacant to reserved passes as well; vacant to occupied
// and occupied to vacant are refused.
QString UnitForm::editStatusRefusal(const std::optional<QString>& was, const QString& now)
{
    const bool wasOccupied = PropertyDetailsText::isOccupied(was);
    const QString to = now.trimmed().toLower();
    // Tested before the general case below, which would also match maintenance and give the less
    // specific message.
    if (wasOccupied && to == QLatin1String("maintenance"))
        return QStringLiteral("This unit is currently occupied. Please relocate or vacate the existing tenant before "
                              "putting the unit under maintenance.");
    if (wasOccupied && to != QLatin1String("occupied"))
        return QStringLiteral("This unit is currently occupied. Please relocate or vacate the existing tenant before "
                              "changing its status.");
    if (!wasOccupied && to == QLatin1String("occupied"))
        return QStringLiteral("Units cannot be manually set to Occupied. Please go to the Tenant module to allocate a "
                              "tenant to this unit.");
    return {};
}

// An absent amount becomes empty text, so the field opens blank and not as a zero.
QString UnitForm::decimalText(const std::optional<Money>& value) { return value ? value->shortest() : QString(); }

// The unit is read only for the edit kind. Rules and snapshots capture the field or combo box
// pointer and not the form, so they depend on that widget alone.
UnitForm::UnitForm(Kind kind, const std::optional<PropertyUnit>& unit) : _kind(kind)
{
    label = unitText(QStringLiteral("unitLabelField"), QStringLiteral("Unit Label *"), QStringLiteral("e.g. Apt 101, Shop A"));
    label->addRule([f = label] { return labelMessage(f->text()); });
    code = unitText(QStringLiteral("unitCodeField"), QStringLiteral("Unit Code"), QStringLiteral("Optional unit code"));
    code->addRule([f = code] { return codeMessage(f->text()); });
    typeBox = unitCombo(QStringLiteral("unitTypeBox"), QStringLiteral("Select Type"), unitTypeOptions());
    type = new FormField(QStringLiteral("unitTypeBox"), QStringLiteral("Unit Type *"), typeBox);
    type->addRule([b = typeBox] { return b->currentIndex() < 0 ? QStringLiteral("Required") : QString(); });
    // The stored value is used and not the label. With nothing chosen, currentData is invalid and
    // the snapshot is an empty string.
    type->setSnapshot([b = typeBox] { return b->currentData().toString(); });
    statusBox = unitCombo(QStringLiteral("unitStatusBox"), QStringLiteral("Select Status"), unitStatusOptions());
    status = new FormField(QStringLiteral("unitStatusBox"), QStringLiteral("Status *"), statusBox);
    status->addRule([b = statusBox] { return b->currentIndex() < 0 ? QStringLiteral("Required") : QString(); });
    status->setSnapshot([b = statusBox] { return b->currentData().toString(); });
    bedrooms = unitDigits(QStringLiteral("bedroomsField"), QStringLiteral("Bedrooms"), 255);
    bathrooms = unitDigits(QStringLiteral("bathroomsField"), QStringLiteral("Bathrooms"), 255);
    floor = unitText(QStringLiteral("floorLabelField"), QStringLiteral("Floor Label"), QStringLiteral("e.g. 1st Floor"));
    floor->addRule([f = floor] { return floorMessage(f->text()); });
    // This limit does not fit a signed 32-bit int, which is why the digit helpers take and return
    // qint64.
    squareFeet = unitDigits(QStringLiteral("squareFeetField"), QStringLiteral("Square Feet"), 4294967295LL);
    squareFeet->lineEdit()->setPlaceholderText(QStringLiteral("Size"));
    rent = unitAmount(QStringLiteral("rentAmountField"), QStringLiteral("Rent Amount *"), QStringLiteral("KES"));
    rent->addRule([f = rent] { return amountMessage(f->text(), true); });
    deposit = unitAmount(QStringLiteral("depositAmountField"), QStringLiteral("Deposit Amount"), QStringLiteral("KES"));
    deposit->addRule([f = deposit] { return amountMessage(f->text(), false); });
    // Commission exists only when creating. In the edit form the pointer stays null, and code that
    // walks over the fields must test it.
    if (kind == Kind::create) {
        commission = unitAmount(QStringLiteral("commissionRateField"), QStringLiteral("Agent Commission Rate"),
                                QStringLiteral("Percentage (0-100)"));
        commission->addRule([f = commission] { return rateMessage(f->text()); });
    }
    notes = unitText(QStringLiteral("unitNotesField"), QStringLiteral("Notes"), QStringLiteral("Additional information..."), 3);

    // Defaults and existing values go in after all the fields exist and before they are marked
    // pristine. Missing text and numbers become blank.
    if (kind == Kind::create) {
        unitChoose(statusBox, QStringLiteral("vacant"));
    } else if (unit) {
        label->setText(unit->unitLabel.value_or(QString()));
        code->setText(unit->unitCode.value_or(QString()));
        floor->setText(unit->floorLabel.value_or(QString()));
        notes->setText(unit->notes.value_or(QString()));
        bedrooms->setText(unit->bedrooms ? QString::number(*unit->bedrooms) : QString());
        bathrooms->setText(unit->bathrooms ? QString::number(*unit->bathrooms) : QString());
        squareFeet->setText(unit->squareFeet ? QString::number(*unit->squareFeet) : QString());
        rent->setText(decimalText(unit->rentAmount));
        deposit->setText(decimalText(unit->depositAmount));
        // The edit form needs a choice in both boxes, so a unit without a type opens as
        // "apartment" and one without a status as "vacant". Saving then sends those values.
        unitChoose(typeBox, unit->unitType.value_or(QStringLiteral("apartment")));
        unitChoose(statusBox, unit->status.value_or(QStringLiteral("vacant")));
    }
    // Takes the filled-in state as the baseline. Run any earlier, the prefilled values themselves
    // would count as edits.
    for (FormField* f : QList<FormField*>{label, code, type, status, bedrooms, bathrooms, floor, squareFeet, rent, deposit,
                                          commission, notes})
        if (f)
            f->markPristine();
}

QString UnitForm::chosenStatus() const { return statusBox->currentData().toString(); }

// Every key is present even when its field is blank, with null as the value. The label is the
// exception: it goes out as a string, because its rule already demands text.
QJsonObject UnitForm::body() const
{
    auto choice = [](const QComboBox* b) {
        return b->currentIndex() < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(b->currentData().toString());
    };
    QJsonObject o{
        {"unit_label", label->text().trimmed()},
        {"unit_code", unitTrimmedOrNull(code)},
        {"unit_type", choice(typeBox)},
        {"status", choice(statusBox)},
        {"bedrooms", unitIntegerOrNull(bedrooms)},
        {"bathrooms", unitIntegerOrNull(bathrooms)},
        {"floor_label", unitTrimmedOrNull(floor)},
        {"square_feet", unitIntegerOrNull(squareFeet)},
        {"rent_amount", unitMoneyOrNull(rent)},
        {"deposit_amount", unitMoneyOrNull(deposit)},
        {"notes", unitTrimmedOrNull(notes)},
    };
    // The rate is sent only on create. This test must match the one in the constructor, since
    // commission is null for the other kind and would be dereferenced here.
    if (_kind == Kind::create)
        o.insert(QStringLiteral("agent_commission_rate"), unitDecimalOrNull(commission));
    return o;
}

bool UnitForm::hasUnsavedChanges() const
{
    // Looks for any text at all and does not compare with the starting values. The null test
    // covers commission, which the edit form lacks.
    for (const TextField* f : {label, code, bedrooms, bathrooms, floor, squareFeet, rent, deposit, commission, notes})
        if (f && !f->text().trimmed().isEmpty())
            return true;
    // The status always holds a value.
    return typeBox->currentIndex() >= 0 || statusBox->currentIndex() >= 0;
}

// ---- create ----

AddUnitDialog::AddUnitDialog(PropertyController* controller, Property property, const QWidget* context)
    : FormDialog(
          [] {
              // The options are needed by the base class constructor, before any member exists, so
              // a lambda called on the spot adjusts the shared set. Only this dialog sets a
              // discard message and asks on Cancel.
              auto o = unitDialogOptions(QStringLiteral("Add Unit"), QStringLiteral("addUnitDialog"));
              o.discardMessage = QString::fromLatin1(kDiscard);
              o.askOnCancel = true;
              return o;
          }(),
          context),
      _controller(controller), _property(std::move(property)), _form(std::make_unique<UnitForm>(UnitForm::Kind::create))
{
    followTheme(this);
    body()->addWidget(unitBanner(QStringLiteral("New Unit Details"),
                                 QStringLiteral("Add a new unit to ") + _property.propertyName.value_or(QString())));
    unitLayout(this, *_form);
    setChangeCheck([this] { return _hasUnsavedChanges(); });
    // Runs apart from the field rules because the refusal appears in its own error dialog and not
    // beside the field. An empty refusal lets the submit go on.
    setFormCheck([this] {
        const QString refusal = UnitForm::createStatusRefusal(_form->chosenStatus());
        if (refusal.isEmpty())
            return true;
        showActionBlocked(refusal);
        return false;
    });
    const QString id = QString::number(_property.id.value_or(0));
    // The id is copied into the lambda, while the body is built when the lambda runs, so it holds
    // the values on screen at submit and not those from construction.
    setReportedSubmit([this, id]() -> QCoro::Task<bool> { return _controller->createUnit(id, _form->body()); });
    // Using the dialog as the context object ends this connection when the dialog is destroyed, so
    // a controller that lives longer never calls into a dead one.
    connect(controller, &PropertyController::isCreatingUnitChanged, this, [this](bool busy) { submitButton()->setBusy(busy); });
}

AddUnitDialog::~AddUnitDialog() = default;

bool AddUnitDialog::_hasUnsavedChanges() const { return _form && _form->hasUnsavedChanges(); }

// Resumes once the dialog has closed. True means it was accepted; every other result, such as a
// cancel, gives false.
QCoro::Task<bool> AddUnitDialog::open(Property property, QWidget* context)
{
    auto* dialog = new AddUnitDialog(&Registry::instance().find<PropertyController>(), std::move(property), context);
    const int result = co_await FormDialog::open(dialog, context);
    co_return result == ModalHost::Accepted;
}

// ---- edit ----

UpdateUnitDialog::UpdateUnitDialog(PropertyController* controller, QString propertyId, QString propertyName,
                                   PropertyUnit unit, const QWidget* context)
    : FormDialog(unitDialogOptions(QStringLiteral("Update Unit"), QStringLiteral("updateUnitDialog")), context),
      _controller(controller), _propertyId(std::move(propertyId)), _unit(std::move(unit)),
      _form(std::make_unique<UnitForm>(UnitForm::Kind::edit, _unit))
{
    // The form was filled from the _unit member and not from the parameter, which has been moved
    // from by then. _unit must therefore be initialised before _form.
    followTheme(this);
    body()->addWidget(unitBanner(QStringLiteral("Edit Unit Details"),
                                 QStringLiteral("Modify information for unit ") + _unit.unitLabel.value_or(QString()) +
                                     QStringLiteral(" in ") + propertyName));
    unitLayout(this, *_form);
    setFormCheck([this] {
        // Compares with the status the unit had when the dialog opened, since _unit is not changed
        // by editing. Picking another status and then going back to the first is therefore not
        // refused.
        const QString refusal = UnitForm::editStatusRefusal(_unit.status, _form->chosenStatus());
        if (refusal.isEmpty())
            return true;
        showActionBlocked(refusal);
        return false;
    });
    const QString unitId = _unit.id ? QString::number(*_unit.id) : QString();
    // The ids stay fixed for the life of the dialog, while the form is read at submit. The
    // controller's answer is passed on as the result of the submit.
    setReportedSubmit([this, unitId]() -> QCoro::Task<bool> { return _controller->updateUnit(_propertyId, unitId, _form->body()); });
    connect(controller, &PropertyController::isUpdatingUnitChanged, this, [this](bool busy) { submitButton()->setBusy(busy); });
}

UpdateUnitDialog::~UpdateUnitDialog() = default;

// Takes its arguments by value and moves them into the dialog, so the caller's copies need not
// outlive the wait. As with adding, only an accepted dialog gives true.
QCoro::Task<bool> UpdateUnitDialog::open(QString propertyId, QString propertyName, PropertyUnit unit, QWidget* context)
{
    auto* dialog = new UpdateUnitDialog(&Registry::instance().find<PropertyController>(), std::move(propertyId),
                                        std::move(propertyName), std::move(unit), context);
    const int result = co_await FormDialog::open(dialog, context);
    co_return result == ModalHost::Accepted;
}
