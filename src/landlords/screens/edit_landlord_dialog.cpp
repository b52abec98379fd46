/*
 * Builds the modal form that changes an existing landlord. The constructor keeps its own copy of
 * the record, installs the Edit schema, places the fields, fills them from the record and then
 * sets the baseline. Submitting passes the body and the record's id to the controller, whose
 * answer becomes the result of the submit.
 */
#include "landlords/screens/edit_landlord_dialog.h"

#include "foundation/dialogs/ui_bridge.h"
#include "landlords/controllers/landlord_controller.h"
#include "landlords/screens/landlord_form_schema.h"
#include "ui/theme/appearance_notifier.h"

namespace {

FormDialog::Options editLandlordOptions()
{
    FormDialog::Options o;
    o.objectName = QStringLiteral("EditLandlordDialog");
    o.title = QStringLiteral("Edit Landlord");
    o.submitLabel = QStringLiteral("Save Changes");
    o.boxOnTablet = true;
    // A window 1200 wide gives 660; one 1500 wide would give 825 and is held at 780.
    o.widthShare = 0.55;
    o.maxWidth = 780;
    o.heightShare = 0.9;
    o.maxHeight = 820;
    o.dividers = true;
    o.pageWhenFullScreen = true;
    o.cancelWhenMobile = false;
    o.outsideClickCloses = false;
    return o;
}

} // namespace

// The record is taken by value and moved into the member, so the dialog does not depend on the
// caller's copy.
EditLandlordDialog::EditLandlordDialog(Landlord landlord, QWidget* context)
    : FormDialog(editLandlordOptions(), context), _landlord(std::move(landlord))
{
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    FieldSet* fields = setSchema(landlordFormSchema(LandlordForm::Presentation::Edit));
    for (const char* key : {"contact_name", "email", "phone", "company_name", "alternate_phone", "identification_number",
                            "preferred_contact_mode", "status", "physical_address", "notes"})
        place(QLatin1String(key));
    const Landlord& l = _landlord;
    // Fields without a value start as empty text, while the two choices fall back to "phone" and
    // "active".
    fields->setValues({{QStringLiteral("company_name"), l.companyName.value_or(QString())},
                       {QStringLiteral("contact_name"), l.contactName.value_or(QString())},
                       {QStringLiteral("email"), l.email.value_or(QString())},
                       {QStringLiteral("phone"), l.phone.value_or(QString())},
                       {QStringLiteral("alternate_phone"), l.alternatePhone.value_or(QString())},
                       {QStringLiteral("identification_number"), l.identificationNumber.value_or(QString())},
                       {QStringLiteral("physical_address"), l.physicalAddress.value_or(QString())},
                       {QStringLiteral("notes"), l.notes.value_or(QString())},
                       // A stored choice that is not offered shows no selection and goes back unchanged.
                       {QStringLiteral("preferred_contact_mode"), l.preferredContactMode.value_or(QStringLiteral("phone"))},
                       {QStringLiteral("status"), l.status.value_or(QStringLiteral("active"))}});
    // Read back from the fields after filling them, so the baseline is what the form holds and not
    // the raw record. It has to follow setValues().
    fields->setBaseline(fields->values());
    // The callback carries its own copy of the id and does not need the dialog to find it.
    const QString id = _landlord.idText();
    setBodySubmit([id](QJsonObject body) -> QCoro::Task<bool> {
        // Without an id there is no record to address, so the submit reports the error and ends as
        // failed before the controller is called.
        if (id.isEmpty()) {
            co_await DialogBridge::showErrorDialog(QStringLiteral("Invalid landlord ID"), QStringLiteral("Error"));
            co_return false;
        }
        co_return co_await LandlordController::registered().updateLandlord(id, body);
    });
}

QCoro::Task<int> EditLandlordDialog::open(const Landlord& landlord, QWidget* context)
{
    // Not a coroutine itself: the record is copied into the dialog before this returns, so the
    // caller's reference need not outlive the call.
    return FormDialog::open(new EditLandlordDialog(landlord, context), context);
}
