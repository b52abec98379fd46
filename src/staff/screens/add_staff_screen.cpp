/*
 * Builds the add-staff page on top of FormPage. The schema is set first and the fields are made
 * from it, then they are placed by key under three section titles. Last, the submit call and the
 * loading flag are tied to the controller, which the page uses but does not create.
 */
#include "staff/screens/add_staff_screen.h"

#include "staff/controllers/staff_controller.h"
#include "staff/screens/staff_form_fields.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"

#include <QVBoxLayout>

namespace {

FormPage::Options addStaffPageOptions()
{
    FormPage::Options o;
    o.objectName = QStringLiteral("AddStaffScreen");
    o.title = QStringLiteral("Add Staff");
    o.wideTitle = QStringLiteral("Add Staff Member");
    o.wideTitleColor = ThemeController::current().primary;
    o.submitLabel = QStringLiteral("Create Staff");
    o.leaveTo = QStringLiteral("/agent/staff");
    o.cardWhenWide = true;
    o.rowsSideBySideOnTablet = true;
    o.discardMessage = StaffForm::kDiscardMessage;
    o.progressName = QStringLiteral("addStaffLoading");
    return o;
}

} // namespace

AddStaffScreen::AddStaffScreen(QWidget* parent)
    : FormPage(addStaffPageOptions(), parent), _c(&StaffController::registered())
{
    _form = new StaffFormFields(setSchema(StaffFormFields::schemaFor(StaffForm::Shell::Page)), StaffForm::Shell::Page);
    auto section = [this](const QString& title) {
        body()->addWidget(PlainLabel::make(title, 15, 700, ThemeController::current().textPrimary));
    };
    section(QStringLiteral("Basic Information"));
    for (const char* key : {"first_name", "middle_name", "last_name", "email", "phone", "identification_number"})
        place(QLatin1String(key));
    section(QStringLiteral("Job Information"));
    placeRow({QStringLiteral("job_title"), QStringLiteral("department")});
    // Role stands above status on screen, although the schema, and so the body, has status first;
    // placing order does not affect the request.
    place(QStringLiteral("role_id"));
    place(QStringLiteral("status"));
    section(QStringLiteral("Account Access"));
    place(QStringLiteral("initial_password"));
    // The controller reports the outcome in its own dialogs.
    setBodySubmit([c = _c](QJsonObject body) { return c->createStaff(body); });
    // Also called once by hand after connecting, because a load already under way when the page
    // opens gives no change signal to start the waiting state.
    auto sync = [this] { setWaiting(_c->isLoading()); };
    connect(_c, &StaffController::isLoadingChanged, this, sync);
    sync();
}

QCoro::Task<void> AddStaffScreen::_handleCancel() { co_await leave(); }
