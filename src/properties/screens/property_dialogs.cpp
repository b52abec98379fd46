/*
 * Builds the dialogs that create and edit a property on top of FormDialog. Each constructor passes
 * its options to the base, makes a PropertyForm of the matching kind and lays out that form's
 * fields in its own order. Submitting sends the form's body() to the PropertyController, whose
 * busy signal drives the submit button. The landlord list is requested only after the event loop
 * has had a turn.
 */
#include "foundation/async.h"
#include "foundation/registry.h"
#include "properties/screens/add_property_dialog.h"
#include "properties/screens/landlord_picker_field.h"
#include "properties/screens/property_form.h"
#include "properties/screens/update_property_dialog.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QWidget* propertyBanner(const QString& title, const QString& subtitle)
{
    auto* band = new QWidget();
    band->setObjectName(QStringLiteral("propertyFormBanner"));
    band->setAttribute(Qt::WA_StyledBackground);
    // The selector names the band by its object name, so the fill and the rounded corners do not
    // reach the labels inside it.
    band->setStyleSheet(QStringLiteral("#propertyFormBanner { background: %1; border-radius: 8px; }")
                            .arg(ThemeController::current().primary.name()));
    auto* col = new QVBoxLayout(band);
    col->setContentsMargins(16, 16, 16, 16);
    auto* t = PlainLabel::make(title, 18, 700, Qt::white, QStringLiteral("propertyFormBannerTitle"));
    auto* s = PlainLabel::make(subtitle, 14, 400, QColor(255, 255, 255, 230), QStringLiteral("propertyFormBannerSubtitle"));
    s->setWordWrap(true);
    col->addWidget(t);
    col->addWidget(s);
    return band;
}

PlainLabel* propertyHeading(const QString& text)
{
    return PlainLabel::make(text, 16, 700, ThemeController::current().textPrimary, QStringLiteral("locationHeading"));
}

// The shared landlord list, loaded when a form opens; the create forms learn when it arrived.
void propertyLoadLandlordsAfterFirstFrame(QWidget* form, PropertyController* controller, LandlordPickerField* field,
                                          bool markLoaded)
{
    // A zero timer runs once control is back in the event loop, so opening the form does not wait
    // for the load. The form and the field may be gone by then and are held by QPointer; the
    // controller is a plain pointer and must outlive the load.
    QTimer::singleShot(0, form, [form = QPointer<QWidget>(form), controller, field = QPointer<LandlordPickerField>(field), markLoaded] {
        if (!form)
            return;
        // The lambda captures nothing and takes its values as parameters, because a coroutine
        // copies its parameters into its own frame. Captures would die with this temporary lambda
        // while the load is still suspended.
        fireAndForget([](PropertyController* c, QPointer<LandlordPickerField> f, bool mark) -> QCoro::Task<void> {
            co_await c->loadFilterData();
            if (f && mark)
                f->setLandlordsLoaded(true);
        }(controller, field, markLoaded), QStringLiteral("properties"));
    });
}

// Settings common to both dialogs. It returns a copy, so a caller can still adjust single options,
// as the create dialog does with its rows.
FormDialog::Options propertyDialogOptions(const QString& title, const QString& submit, const QString& discard,
                                          const QString& objectName)
{
    FormDialog::Options o;
    o.title = title;
    o.submitLabel = submit;
    o.discardMessage = discard;
    o.askOnCancel = true;
    o.outsideClickCloses = false;
    o.objectName = objectName;
    return o;
}

} // namespace

// ---- create ----

AddPropertyDialog::AddPropertyDialog(PropertyController* controller, const QWidget* context)
    : FormDialog(
          [this] {
              // This lambda runs before the FormDialog base is constructed, so it must not read
              // members or call anything that needs a finished dialog.
              auto o = propertyDialogOptions(QStringLiteral("Add Property"), QStringLiteral("Create Property"),
                                             QString::fromLatin1(kDiscard), QStringLiteral("addPropertyDialog"));
              o.stackRowsWhenFullScreen = false; // the pairs stay side by side at every width
              return o;
          }(),
          context),
      _controller(controller), _form(std::make_unique<PropertyForm>(PropertyForm::Kind::createDialog, controller))
{
    followTheme(this);
    // The rules of the fields capture the PropertyForm itself, so _form has to live as long as the
    // fields can be checked.
    PropertyForm& f = *_form;
    body()->addWidget(propertyBanner(QStringLiteral("Create New Property"), QStringLiteral("Add a new property to your portfolio")));
    add(f.name);
    add(f.code);
    add(f.landlord);
    addRow({f.type, f.status});
    add(f.description);
    body()->addSpacing(12);
    body()->addWidget(propertyHeading(QStringLiteral("Location Information")));
    add(f.address1);
    add(f.address2);
    // County stands before city because the city list stays empty until a county is chosen.
    addRow({f.county, f.city});
    add(f.postalCode);
    addRow({f.latitude, f.longitude});
    // The body is read when the submit runs, so it holds the values at that moment and not those
    // at construction.
    setReportedSubmit([this]() -> QCoro::Task<bool> { return _controller->createProperty(_form->body()); });
    // With the dialog as context, the connection ends when the dialog is destroyed, even though
    // the controller lives on.
    connect(controller, &PropertyController::isCreatingChanged, this, [this](bool busy) { submitButton()->setBusy(busy); });
    propertyLoadLandlordsAfterFirstFrame(this, controller, f.landlordPicker, true);
}

// Defined here, where PropertyForm is a complete type, as the unique_ptr needs that to delete it.
AddPropertyDialog::~AddPropertyDialog() = default;

QCoro::Task<int> AddPropertyDialog::show(QWidget* context)
{
    auto* dialog = new AddPropertyDialog(&Registry::instance().find<PropertyController>(), context);
    co_return co_await FormDialog::open(dialog, context);
}

// ---- edit ----

UpdatePropertyDialog::UpdatePropertyDialog(PropertyController* controller, Property property, PropertyUpdateSource source,
                                           const QWidget* context)
    : FormDialog(
          [this] {
              auto o = propertyDialogOptions(QStringLiteral("Update Property"), QStringLiteral("Update Property"),
                                             QString::fromLatin1(kDiscard), QStringLiteral("updatePropertyDialog"));
              return o;
          }(),
          context),
      _controller(controller), _property(std::move(property)),
      _form(std::make_unique<PropertyForm>(PropertyForm::Kind::editDialog, controller, _property))
{
    followTheme(this);
    // The form was built from _property, not from the moved-from parameter, so the class must
    // declare _property before _form.
    PropertyForm& f = *_form;
    body()->addWidget(propertyBanner(QStringLiteral("Edit Property Details"),
                                     QStringLiteral("Modify information for ") + _property.propertyName.value_or(QString())));
    add(f.name);
    add(f.code);
    add(f.landlord);
    addRow({f.type, f.status});
    add(f.description);
    body()->addSpacing(12);
    body()->addWidget(propertyHeading(QStringLiteral("Location Information")));
    add(f.address1);
    add(f.address2);
    // Plain text fields here, not the linked lists of the create dialog, so a saved city or county
    // outside those lists is still shown and kept.
    addRow({f.cityText, f.countyText});
    add(f.postalCode);
    addRow({f.latitude, f.longitude});
    // Taken once from the opened record; a record without an id gives "0".
    const QString id = QString::number(_property.id.value_or(0));
    setReportedSubmit([this, id, source]() -> QCoro::Task<bool> {
        return _controller->updateProperty(id, _form->body(), source);
    });
    connect(controller, &PropertyController::isUpdatingChanged, this, [this](bool busy) { submitButton()->setBusy(busy); });
    // False, so the picker is not told that the list has arrived; only the create dialog does
    // that.
    propertyLoadLandlordsAfterFirstFrame(this, controller, f.landlordPicker, false);
}

UpdatePropertyDialog::~UpdatePropertyDialog() = default;

// Blanks around a text do not count: adding a space after "Block A" still gives false, because the
// text snapshots are trimmed.
bool UpdatePropertyDialog::_hasUnsavedChanges() const { return _form && _form->hasUnsavedChanges(); }

QCoro::Task<bool> UpdatePropertyDialog::open(Property property, PropertyUpdateSource source, QWidget* context)
{
    auto* dialog = new UpdatePropertyDialog(&Registry::instance().find<PropertyController>(), std::move(property), source,
                                            context);
    // Every result other than Accepted becomes false for the caller.
    const int result = co_await FormDialog::open(dialog, context);
    co_return result == ModalHost::Accepted;
}
