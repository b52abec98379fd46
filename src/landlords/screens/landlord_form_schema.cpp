/*
 * Completes the landlord form schema for one presentation by giving the status and contact-mode
 * fields the choices the controller offers, matched by field key. The same unit asks the question
 * shown before a half-filled landlord form is abandoned.
 */
#include "landlords/screens/landlord_form_schema.h"

#include "foundation/dialogs/ui_bridge.h"
#include "landlords/controllers/landlord_controller.h"

namespace {
QList<FormSchema::Choice> landlordChoices(const QList<LandlordOption>& options)
{
    QList<FormSchema::Choice> out;
    for (const LandlordOption& o : options)
        out.append({o.label, o.value});
    return out;
}
} // namespace

FormSchema::Schema landlordFormSchema(LandlordForm::Presentation presentation)
{
    FormSchema::Schema schema = LandlordForm::schema(presentation);
    for (FormSchema::Field& f : schema) {
        if (f.key == QLatin1String("status"))
            f.choices = landlordChoices(LandlordController::statusOptions());
        else if (f.key == QLatin1String("preferred_contact_mode"))
            f.choices = landlordChoices(LandlordController::contactModeOptions());
    }
    return schema;
}

QCoro::Task<bool> confirmCancelLandlordCreation(QString confirmLabel, QString stayLabel)
{
    const std::optional<bool> confirmed = co_await DialogBridge::showConfirmDialog(
        confirmLabel, QStringLiteral("Are you sure you want to cancel? All entered information will be lost."),
        QStringLiteral("Cancel Landlord Creation"), stayLabel);
    // An empty optional is not equal to true, so a dialog that ends without an answer counts as
    // staying, just like an explicit refusal.
    co_return confirmed == true;
}
