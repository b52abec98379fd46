/*
 * Lays the fields of one TenantForm out on a form page and sends them to the tenant controller.
 * The constructor does the wiring: it builds the rows, gives the page a change test and a submit
 * coroutine, and ties the page's waiting state to the controller's loading flag.
 */
#include "tenants/screens/add_tenant_screen.h"

#include "foundation/registry.h"
#include "services/tenants/tenant_controller.h"
#include "tenants/screens/tenant_form.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_field.h"

#include <QVBoxLayout>

namespace {

FormPage::Options addTenantPageOptions()
{
    FormPage::Options o;
    o.objectName = QStringLiteral("AddTenantScreen");
    o.title = QStringLiteral("Add Tenant");
    o.submitLabel = QStringLiteral("Create Tenant");
    o.leaveTo = QStringLiteral("/agent/tenants");
    o.cardWhenWide = true;
    o.discardMessage = QString::fromLatin1(TenantForm::kDiscard);
    // Something typed (blanks aside) or another status than "active": the form's own test.
    o.fieldsTellChanges = false;
    o.progressName = QStringLiteral("loadingIndicator");
    return o;
}

} // namespace

AddTenantScreen::AddTenantScreen(QWidget* parent) : FormPage(addTenantPageOptions(), parent)
{
    // Registration comes first because the find on the next line needs an entry to look up.
    Registry::instance().lazyPut<TenantController>();
    _controller = &Registry::instance().find<TenantController>();
    _form = std::make_unique<TenantForm>(TenantForm::Kind::createPage);
    TenantForm& f = *_form;
    addHeading(QStringLiteral("Personal Information"));
    addRow({f.firstName, f.middleName});
    addField(f.lastName);
    addField(f.email);
    addField(f.password);
    addField(f.confirmPassword);
    addRow({f.phone, f.alternatePhone});
    addRow({f.dateOfBirth, f.status});
    addField(f.identificationNumber);
    addRow({f.occupation, f.employer});
    addHeading(QStringLiteral("Notes"), QStringLiteral("notesHeading"));
    addField(f.notes);
    body()->addWidget(TenantForm::infoBox(
        QStringLiteral("Note: Unit allocation and lease details will be configured after the tenant account is created."),
        QStringLiteral("tenantNoteBox")));
    setChangeCheck([this] { return _form->_hasUnsavedChanges(); });
    // The controller reports the outcome in its own dialogs.
    setReportedSubmit([this]() -> QCoro::Task<bool> {
        // The body is read from the fields at submit time and kept in the coroutine frame while
        // createTenant runs.
        const QJsonObject body = _form->body();
        co_return co_await _controller->createTenant(body);
    });
    auto loadingChanged = [this](bool listLoading) { setWaiting(listLoading); };
    connect(_controller, &TenantController::isLoadingChanged, this, loadingChanged);
    // The signal reports later changes, so a load already running when the page opens has to be
    // picked up by this direct call.
    loadingChanged(_controller->isLoading());
}

// Defined here, where TenantForm is a complete type, because unique_ptr needs that to delete the
// form.
AddTenantScreen::~AddTenantScreen() = default;

QCoro::Task<void> AddTenantScreen::_handleCancel() { co_await leave(); }
