/*
 * Builds the two modal dialogs that create and edit a tenant. Both take their fields and their
 * request body from a TenantForm, place the fields in the FormDialog body, and give the base
 * dialog two callbacks: one that tells whether anything was changed, one that sends the body
 * through the controller. The controller's busy signals drive the submit button. The static show
 * and open find the controller in the registry, create the dialog and wait for its result.
 */
#include "foundation/registry.h"
#include "services/tenants/tenant_controller.h"
#include "tenants/screens/add_tenant_dialog.h"
#include "tenants/screens/edit_tenant_dialog.h"
#include "tenants/screens/tenant_form.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_text_field.h"
#include "ui/responsive.h"
#include "ui/widgets/busy_button.h"

#include <QVBoxLayout>

namespace {
FormDialog::Options tenantDialogOptions(const QString& title, const QString& submit, qreal maxWidth, int radius,
                                        const QString& objectName)
{
    FormDialog::Options o;
    o.title = title;
    o.submitLabel = submit;
    o.maxWidth = maxWidth;
    o.boxRadius = radius;
    o.discardMessage = QString::fromLatin1(TenantForm::kDiscard);
    o.askOnCancel = true;
    o.outsideClickCloses = false;
    o.objectName = objectName;
    return o;
}
} // namespace

// ---- create ----

AddTenantDialog::AddTenantDialog(TenantController* controller, const QWidget* context)
    : FormDialog(tenantDialogOptions(QStringLiteral("Add Tenant"), QStringLiteral("Create Tenant"), 850, 16,
                                     QStringLiteral("AddTenantDialog")),
                 context),
      _controller(controller),
      _form(std::make_unique<TenantForm>(TenantForm::Kind::createDialog, std::nullopt, Responsive::isMobile(context)))
{
    // The form creates its fields without placing them. A required field left out here would still
    // fail TenantForm::validate(), with no way for the user to fill it.
    TenantForm& f = *_form;
    body()->addWidget(TenantForm::banner());
    addRow({f.firstName, f.middleName});
    add(f.lastName);
    add(f.email);
    addRow({f.password, f.confirmPassword});
    addRow({f.phone, f.alternatePhone});
    addRow({f.dateOfBirth, f.status});
    add(f.identificationNumber);
    addRow({f.occupation, f.employer});
    add(f.notes);
    body()->addWidget(TenantForm::infoBox(
        QStringLiteral("Note: Unit allocation and lease details will be configured after the tenant account is created."),
        QStringLiteral("tenantNoteBox")));
    setChangeCheck([this] { return _hasUnsavedChanges(); });
    // The body is read when the submit runs, not when the dialog is built, so it carries the
    // latest text.
    setReportedSubmit([this]() -> QCoro::Task<bool> { return _controller->createTenant(_form->body()); });
    connect(controller, &TenantController::isCreatingChanged, this, [this](bool busy) { submitButton()->setBusy(busy); });
}

// Defined where TenantForm is a complete type, which the unique_ptr member needs to delete it.
AddTenantDialog::~AddTenantDialog() = default;

bool AddTenantDialog::_hasUnsavedChanges() const { return _form && _form->_hasUnsavedChanges(); }

QCoro::Task<int> AddTenantDialog::show(QWidget* context)
{
    auto* dialog = new AddTenantDialog(&Registry::instance().find<TenantController>(), context);
    co_return co_await FormDialog::open(dialog, context);
}

// ---- edit ----

EditTenantDialog::EditTenantDialog(TenantController* controller, Tenant tenant, const QWidget* context)
    : FormDialog(tenantDialogOptions(QStringLiteral("Edit Tenant Details"), QStringLiteral("Save Changes"), 800, 20,
                                     QStringLiteral("EditTenantDialog")),
                 context),
      _controller(controller), _tenant(std::move(tenant)),
      _form(std::make_unique<TenantForm>(TenantForm::Kind::editDialog, _tenant, Responsive::isMobile(context)))
{
    // The form was built from _tenant because the parameter had already been moved from. Members
    // are initialised in the order of their declaration, so _tenant has to be declared before
    // _form.
    TenantForm& f = *_form;
    body()->addWidget(TenantForm::infoBox(QStringLiteral("Tenant Code: #") + _tenant.tenantCode.value_or(QString()) +
                                              QStringLiteral(" is fixed and cannot be modified."),
                                          QStringLiteral("tenantCodeBox")));
    body()->addWidget(TenantForm::sectionTitle(QStringLiteral("Personal Information")));
    addRow({f.firstName, f.middleName});
    add(f.lastName);
    body()->addWidget(TenantForm::sectionTitle(QStringLiteral("Contact Details")));
    add(f.email);
    addRow({f.phone, f.alternatePhone});
    body()->addWidget(TenantForm::sectionTitle(QStringLiteral("Additional Info")));
    addRow({f.dateOfBirth, f.status});
    add(f.identificationNumber);
    addRow({f.occupation, f.employer});
    add(f.notes);
    setChangeCheck([this] { return _hasUnsavedChanges(); });
    // Captured by value below, because this local is gone by the time the submit runs. A record
    // without an id gives an empty string.
    const QString id = _tenant.id ? QString::number(*_tenant.id) : QString();
    setReportedSubmit([this, id]() -> QCoro::Task<bool> { return _controller->updateTenant(id, _form->body()); });
    connect(controller, &TenantController::isUpdatingChanged, this, [this](bool busy) { submitButton()->setBusy(busy); });
}

EditTenantDialog::~EditTenantDialog() = default;

bool EditTenantDialog::_hasUnsavedChanges() const { return _form && _form->_hasUnsavedChanges(); }

QCoro::Task<bool> EditTenantDialog::open(Tenant tenant, QWidget* context)
{
    auto* dialog = new EditTenantDialog(&Registry::instance().find<TenantController>(), std::move(tenant), context);
    const int result = co_await FormDialog::open(dialog, context);
    // Reduces the dialog's result code to a yes or no: any result other than Accepted gives false.
    // AddTenantDialog::show passes the code on as it is.
    co_return result == ModalHost::Accepted;
}
