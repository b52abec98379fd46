/*
 * Builds the modal form that creates a landlord. The frame's options are prepared first because
 * the base class takes them in its constructor; the constructor body then installs the Dialog
 * schema, adds a banner and places the fields by key. On submit the callback gets a ready JSON
 * body and passes it to the registered controller, so this code never reads the fields itself.
 */
#include "landlords/screens/add_landlord_dialog.h"

#include "landlords/controllers/landlord_controller.h"
#include "landlords/screens/landlord_form_schema.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QVBoxLayout>

namespace {

FormDialog::Options addLandlordOptions()
{
    FormDialog::Options o;
    o.objectName = QStringLiteral("AddLandlordDialog");
    o.title = QStringLiteral("Add Landlord");
    o.submitLabel = QStringLiteral("Create Landlord");
    // Full screen only on mobile widths; from there up a box of 60 % of the window.
    o.boxOnTablet = true;
    // The share applies until the cap is reached: a window 1200 wide gives 720, while one 1600
    // wide would give 960 and stops at 800.
    o.widthShare = 0.6;
    o.maxWidth = 800;
    o.heightShare = 0.9;
    o.maxHeight = 850;
    o.dividers = true;
    // An alpha of 178 out of 255 is about 70 % black.
    o.barrierColor = QColor(0, 0, 0, 178);
    o.pageWhenFullScreen = true;
    o.cancelWhenMobile = false;
    // Paired fields share a row in both presentations.
    o.stackRowsWhenFullScreen = false;
    o.outsideClickCloses = false;
    o.backKeyLeaves = true;
    // Kept as a callback, so the question is built when the user tries to leave, not when the
    // options are made.
    o.confirmLeave = [] { return confirmCancelLandlordCreation(QStringLiteral("Yes, Cancel"), QStringLiteral("No, Continue")); };
    return o;
}

QWidget* addLandlordBanner()
{
    auto* banner = new QWidget();
    banner->setObjectName(QStringLiteral("addLandlordBanner"));
    auto* b = new QVBoxLayout(banner);
    b->setContentsMargins(16, 12, 16, 12);
    b->addWidget(PlainLabel::make(QStringLiteral("Create New Landlord"), 16, 700, ThemeController::current().textPrimary));
    b->addWidget(PlainLabel::make(QStringLiteral("Complete the form below to add a new landlord to the system."), 13, 400,
                                  Material::grey600)
                     ->wrapped());
    // The #addLandlordBanner selector limits the background and the radius to the banner itself; a
    // bare rule would also reach the labels inside it.
    banner->setStyleSheet(QStringLiteral("#addLandlordBanner{background:%1;border-radius:12px;}")
                              .arg(UiKit::css(Material::withOpacity(Material::blue, 0.08))));
    return banner;
}

} // namespace

AddLandlordDialog::AddLandlordDialog(QWidget* context) : FormDialog(addLandlordOptions(), context)
{
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    // The schema goes in before any place() call, since those calls name its fields by key.
    setSchema(landlordFormSchema(LandlordForm::Presentation::Dialog));
    body()->addWidget(addLandlordBanner());
    place(QStringLiteral("contact_name"));
    place(QStringLiteral("email"));
    placeRow({QStringLiteral("initial_password"), QStringLiteral("confirm_password")});
    place(QStringLiteral("company_name"));
    placeRow({QStringLiteral("phone"), QStringLiteral("alternate_phone")});
    placeRow({QStringLiteral("preferred_contact_mode"), QStringLiteral("status")});
    place(QStringLiteral("identification_number"));
    place(QStringLiteral("physical_address"));
    place(QStringLiteral("notes"));
    // The controller reports the outcome in its own dialogs.
    setBodySubmit([c = &LandlordController::registered()](QJsonObject body) { return c->createLandlord(body); });
}

QCoro::Task<int> AddLandlordDialog::open(QWidget* context) { return FormDialog::open(new AddLandlordDialog(context), context); }
