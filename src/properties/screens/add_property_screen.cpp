/*
 * The full-page form for creating a property. FormPage gives the frame, submit and leaving;
 * PropertyForm owns the fields' setup and turns them into the request body; the controller sends
 * it. The constructor lays out the fields, sets the submit action and then starts the landlord
 * load, which may finish after the page is gone.
 */
#include "properties/screens/add_property_screen.h"

#include "foundation/async.h"
#include "foundation/registry.h"
#include "properties/controllers/property_controller.h"
#include "properties/screens/landlord_picker_field.h"
#include "properties/screens/property_form.h"
#include "ui/forms/form_field.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

// A free function, since the options are needed for the base class before any member of the screen
// exists.
FormPage::Options addPropertyPageOptions()
{
    FormPage::Options o;
    o.objectName = QStringLiteral("AddPropertyScreen");
    o.title = QStringLiteral("Add Property");
    o.submitLabel = QStringLiteral("Create Property");
    o.leaveTo = QStringLiteral("/agent/properties");
    o.discardMessage = QString::fromLatin1(AddPropertyScreen::kDiscard);
    o.progressWhileBusy = true;
    o.progressName = QStringLiteral("creatingIndicator");
    return o;
}

} // namespace

AddPropertyScreen::AddPropertyScreen(QWidget* parent) : FormPage(addPropertyPageOptions(), parent)
{
    // Must come before find, which looks the controller up in the same registry.
    Registry::instance().lazyPut<PropertyController>();
    _controller = &Registry::instance().find<PropertyController>();
    _form = std::make_unique<PropertyForm>(PropertyForm::Kind::createPage, _controller);
    PropertyForm& f = *_form;
    // Total units alone is no reason to ask before leaving.
    f.totalUnits->setSnapshot({});
    addHeading(QStringLiteral("Basic Information"));
    addField(f.name);
    addField(f.code);
    addField(f.landlord);
    addRow({f.type, f.status});
    addField(f.description);
    body()->addSpacing(16);
    addHeading(QStringLiteral("Location Information"));
    addField(f.address1);
    addField(f.address2);
    addRow({f.county, f.city});
    addRow({f.postalCode, f.totalUnits});
    addRow({f.latitude, f.longitude});
    // The controller reports the outcome in its own dialogs.
    setReportedSubmit([this]() -> QCoro::Task<bool> {
        // The body is taken once, before the wait, and lives in the coroutine's frame, so the
        // request does not depend on later edits.
        const QJsonObject body = _form->body();
        co_return co_await _controller->createProperty(body);
    });

    // The page starts its landlord load at once (the dialog after its first frame).
    fireAndForget([](PropertyController* c, QPointer<LandlordPickerField> field) -> QCoro::Task<void> {
        // The controller and field are passed as arguments, not captured: the lambda object is
        // gone after this statement, while arguments are kept in the coroutine's frame. The
        // QPointer turns null if the field is deleted during the load, hence the test after the
        // wait.
        co_await c->loadFilterData();
        if (field)
            field->setLandlordsLoaded(true);
    }(_controller, QPointer<LandlordPickerField>(f.landlordPicker)), QStringLiteral("properties"));
}

// Defined here because deleting the form through its unique_ptr needs the complete PropertyForm
// type.
AddPropertyScreen::~AddPropertyScreen() = default;

QCoro::Task<void> AddPropertyScreen::_handleCancel() { co_await leave(); }
