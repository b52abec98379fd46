/*
 * Builds the full-page form that creates a landlord. The options name the route to leave to and
 * the question asked first; the constructor installs the Page schema and lays the fields out under
 * two headings. The submit callback passes the JSON body to the same controller call as the dialog
 * form.
 */
#include "landlords/screens/add_landlord_screen.h"

#include "landlords/controllers/landlord_controller.h"
#include "landlords/screens/landlord_form_schema.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QVBoxLayout>

namespace {

FormPage::Options addLandlordPageOptions()
{
    FormPage::Options o;
    o.objectName = QStringLiteral("AddLandlordScreen");
    o.title = QStringLiteral("Add Landlord");
    o.submitLabel = QStringLiteral("Create Landlord");
    o.leaveTo = QStringLiteral("/agent/landlords");
    o.cardWhenWide = true;
    o.progressWhileBusy = true;
    o.progressName = QStringLiteral("addLandlordProgress");
    // Same question as in the dialog, with this page's own button texts.
    o.confirmLeave = [] { return confirmCancelLandlordCreation(QStringLiteral("Confirm"), QStringLiteral("Stay")); };
    return o;
}

} // namespace

AddLandlordScreen::AddLandlordScreen(QWidget* parent) : FormPage(addLandlordPageOptions(), parent)
{
    // The schema comes before the place() calls, which refer to its fields by key.
    setSchema(landlordFormSchema(LandlordForm::Presentation::Page));
    body()->addWidget(UiKit::sectionHeading(QStringLiteral("Contact Information")));
    // These five fields each take a row of their own, the two passwords included, which the dialog
    // pairs in one row.
    for (const char* key : {"contact_name", "email", "initial_password", "confirm_password", "company_name"})
        place(QLatin1String(key));
    placeRow({QStringLiteral("phone"), QStringLiteral("alternate_phone")});
    placeRow({QStringLiteral("preferred_contact_mode"), QStringLiteral("status")});
    place(QStringLiteral("identification_number"));
    body()->addWidget(UiKit::sectionHeading(QStringLiteral("Additional Information")));
    place(QStringLiteral("physical_address"));
    place(QStringLiteral("notes"));
    // The controller reports the outcome in its own dialogs.
    setBodySubmit([c = &LandlordController::registered()](QJsonObject body) { return c->createLandlord(body); });
}
