/*
 * Builds the add and edit staff dialogs on one shared frame. The base constructor turns a shell
 * into dialog options, a schema, the fields and their order in the body. Each derived dialog then
 * supplies its submit step, and the edit dialog also its starting values, baseline and change
 * check. On submit the form's JSON body goes to the registered StaffController, whose result goes
 * back to the frame. The schema has to be set before StaffFormFields is built, because that object
 * works on the field set setSchema returns, and both have to exist before a field is placed.
 */
#include "staff/screens/staff_form_dialog.h"

#include "staff/controllers/staff_controller.h"
#include "staff/screens/staff_form_fields.h"
#include "staff/screens/update_staff_dialog.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/theme_controller.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QVBoxLayout>

namespace {

FormDialog::Options staffDialogOptions(const StaffFormDialog::Texts& texts)
{
    FormDialog::Options o;
    o.objectName = texts.objectName;
    o.title = texts.title;
    o.mobileTitle = texts.mobileTitle;
    o.submitLabel = texts.submit;
    o.titleColor = ThemeController::current().primary;
    o.maxWidth = 800;
    o.minWidth = 280;
    o.boxRadius = 16;
    // Alpha runs from 0 to 255, so 178 / 255 gives the barrier about 70 % black.
    o.barrierColor = QColor(0, 0, 0, 178);
    o.dividers = true;
    o.mobileBar = true;
    o.cancelWhenMobile = false;
    // On mobile the button scrolls with the form, full width.
    o.stackButtonsWhenMobile = 44;
    o.stackRowsOnlyOnMobile = true;
    o.outsideClickCloses = false;
    o.askOnCancel = true;
    o.discardMessage = StaffForm::kDiscardMessage;
    o.backKeyLeaves = true;
    return o;
}

// The add form's banner over its fields: the primary colour fading to 80 %.
QWidget* createStaffBanner()
{
    const AppTheme theme = ThemeController::current();
    auto* banner = new QWidget();
    banner->setObjectName(QStringLiteral("createStaffBanner"));
    banner->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the gradient and the radius on the banner; a bare declaration would
    // pass on to the two labels inside it.
    banner->setStyleSheet(QStringLiteral("#createStaffBanner { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                         " stop:0 %1, stop:1 %2); border-radius: 12px; }")
                              .arg(UiKit::css(theme.primary), UiKit::css(Material::withOpacity(theme.primary, 0.8))));
    auto* col = new QVBoxLayout(banner);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(4);
    col->addWidget(PlainLabel::make(QStringLiteral("Create New Staff Member"), 18, 700, Qt::white,
                                    QStringLiteral("createStaffBannerTitle"))->wrapped());
    col->addWidget(PlainLabel::make(QStringLiteral("Complete the form below to register a new staff member to the system."), 13,
                                    400, Material::withOpacity(Qt::white, 0.9), QStringLiteral("createStaffBannerText"))
                       ->wrapped());
    return banner;
}

} // namespace

// The shell decides both which schema is built and which keys are placed, so a key added to a case
// below needs a field in that shell's schema. The record matters only to the schema here; filling
// in its values is left to the derived dialog.
StaffFormDialog::StaffFormDialog(StaffForm::Shell shell, const Texts& texts, QWidget* context, const StaffFormSource& record)
    : FormDialog(staffDialogOptions(texts), context), _c(&StaffController::registered())
{
    followTheme(this);
    // The new object becomes a child of the field set, so it is deleted along with it and needs no
    // cleanup here.
    _form = new StaffFormFields(setSchema(StaffFormFields::schemaFor(shell, record)), shell);
    auto put = [this](const char* key) { place(QLatin1String(key)); };
    switch (shell) {
    case StaffForm::Shell::Dialog:
        body()->addWidget(createStaffBanner());
        for (const char* key : {"first_name", "middle_name", "last_name", "email", "identification_number"})
            put(key);
        // The two password fields share a row and are placed in this shell alone; editing never
        // shows them.
        placeRow({QStringLiteral("initial_password"), QStringLiteral("confirm_password")});
        for (const char* key : {"phone", "job_title", "department", "role_id", "status"})
            put(key);
        break;
    case StaffForm::Shell::Edit:
        for (const char* key : {"first_name", "middle_name", "last_name", "email", "phone", "identification_number"})
            put(key);
        placeRow({QStringLiteral("job_title"), QStringLiteral("department")});
        put("status");
        put("role_id");
        break;
    // The page shell places nothing in a dialog body; its case keeps the switch complete over the
    // shells.
    case StaffForm::Shell::Page:
        break;
    }
}

bool StaffFormDialog::isMobileLayout() const { return Responsive::isMobile(this); }

// ---------------------------------------------------------------- add

AddStaffDialog::AddStaffDialog(QWidget* context)
    : StaffFormDialog(StaffForm::Shell::Dialog,
                      {QStringLiteral("AddStaffDialog"), QStringLiteral("Add Staff Member"), QStringLiteral("Add Staff"),
                       QStringLiteral("Create Staff")},
                      context)
{
    // The controller reports the outcome in its own dialogs.
    setBodySubmit([c = _c](QJsonObject body) { return c->createStaff(body); });
}

QCoro::Task<int> AddStaffDialog::open(QWidget* context) { return FormDialog::open(new AddStaffDialog(context), context); }

// ---------------------------------------------------------------- update

UpdateStaffDialog::UpdateStaffDialog(StaffFormSource record, QWidget* context)
    : StaffFormDialog(StaffForm::Shell::Edit,
                      {QStringLiteral("UpdateStaffDialog"), QStringLiteral("Edit Staff"), QStringLiteral("Edit Staff"),
                       QStringLiteral("Save Changes")},
                      context, record),
      _record(std::move(record))
{
    // The base constructor has already read the record by the time _record takes it over, since
    // bases are built before members. From here on only _record may be read: the parameter has
    // been moved from.
    QWidget* avatar = AvatarUtils::buildAvatar(_record.displayName, 12, 16, _record.profilePicture);
    avatar->setObjectName(QStringLiteral("editStaffAvatar"));
    setTitleBadge(avatar);
    // The values depend on the record and on the roles loaded so far, while the baseline below
    // comes from the record alone.
    form()->setValues(StaffForm::valuesOf(_record, _c->roles()));
    fieldSet()->setBaseline(StaffForm::baselineOf(_record));
    // The role is compared with the initial role worked out again: the roles may have loaded since.
    setChangeCheck([this] { return form()->values().roleId != StaffForm::initialRole(_record, _c->roles()); });
    // The id is copied out so that the submit step captures only the controller and the id, not
    // the dialog.
    const std::optional<qint64> id = _record.id;
    setBodySubmit([c = _c, id](QJsonObject body) -> QCoro::Task<bool> {
        // A record without an id has nothing to update, so the submit ends as failed and no
        // request is sent.
        if (!id)
            co_return false;
        co_return co_await c->updateStaff(QString::number(*id), body);
    });
}

// This is a plain function, not a coroutine: the dialog is built, with the record moved into it,
// before the call returns its task. The caller's record may therefore go away while the dialog is
// open.
QCoro::Task<int> UpdateStaffDialog::open(StaffFormSource record, QWidget* context)
{
    return FormDialog::open(new UpdateStaffDialog(std::move(record), context), context);
}
