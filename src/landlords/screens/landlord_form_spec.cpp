/*
 * Builds the landlord form spec for one presentation, replacing the choices of the two fields
 * whose options the controller supplies. A second, independent coroutine has the user confirm that
 * the entered data may be dropped.
 */
#include "landlords/screens/landlord_form_spec.h"

#include "foundation/dialogs/ui_bridge.h"
#include "landlords/controllers/landlord_controller.h"

namespace {
QList<FormSpec::Choice> landlordChoices(const QList<LandlordOption>& options)
{
    QList<FormSpec::Choice> out;
    for (const LandlordOption& o : options)
        out.append({o.label, o.value});
    return out;
}
} // namespace

FormSpec::Spec landlordFormSpec(LandlordForm::Presentation presentation)
{
    FormSpec::Spec spec = LandlordForm::spec(presentation);
    // The fields are visited by reference so the choices end up in the returned spec; a field with
    // another key keeps what it had.
    for (FormSpec::Field& f : spec) {
        if (f.key == QLatin1String("status"))
            f.choices = landlordChoices(LandlordController::statusOptions());
        else if (f.key == QLatin1String("preferred_contact_mode"))
            f.choices = landlordChoices(LandlordController::contactModeOptions());
    }
    return spec;
}

QCoro::Task<bool> confirmCancelLandlordCreation(QString confirmLabel, QString stayLabel)
{
    const std::optional<bool> confirmed = co_await DialogBridge::showConfirmDialog(
        confirmLabel, QStringLiteral("Are you sure you want to cancel? All entered information will be lost."),
        QStringLiteral("Cancel Landlord Creation"), stayLabel);
    co_return confirmed == true;
}
