/*
 * Runs the dialogs that add, modify and delete a landlord's payout records. The action dialog
 * leads either to an empty form or to a picker, and the picker hands the chosen record to the same
 * form. Each step awaits the dialog before it, whose integer result says where to go next, and
 * checks that the context widget still exists before opening another. The form shows just the text
 * fields its payment method uses and saves through the registered controller. Deleting is a
 * separate path that asks for confirmation first.
 */
#include "landlords/screens/landlord_payout_dialogs.h"
#include "ui/theme/appearance_notifier.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/registry.h"
#include "landlords/controllers/landlord_controller.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/toggle_switch.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The text fields whose visibility depends on the payment method. "notes" is left out on purpose
// of that rule: it stays visible for each method, and values() reads it separately. A new
// method-specific field must be added here, or it will be neither hidden nor read.
const QStringList kPayoutTextKeys{QStringLiteral("account_name"),        QStringLiteral("account_number"),
                                  QStringLiteral("bank_name"),           QStringLiteral("bank_branch"),
                                  QStringLiteral("mobile_money_number"), QStringLiteral("paybill_number"),
                                  QStringLiteral("paybill_account_number")};

// Builds the icon, title and close button of a dialog's top row. The button is also handed back
// through close, which must point to a valid variable because it is written unconditionally. The
// row has no parent until the caller adds it to a layout.
QHBoxLayout* payoutHeading(QWidget* dialog, const QString& icon, const QString& title, QToolButton** close)
{
    const AppTheme theme = ThemeController::current();
    auto* row = new QHBoxLayout();
    row->addWidget(UiKit::iconLabel(icon, QStringLiteral("credit-card"), theme.primary, 22));
    row->addWidget(PlainLabel::make(title, 17, 700, theme.textPrimary), 1);
    *close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary);
    (*close)->setObjectName(QStringLiteral("closeButton"));
    // The host is looked up at click time, because the heading is built before the dialog is shown
    // in one. Using the dialog as context ends the connection when the dialog is destroyed.
    QObject::connect(*close, &QToolButton::clicked, dialog, [dialog] {
        if (ModalHost* h = ModalHost::hostOf(dialog))
            h->finish(ModalHost::Rejected);
    });
    row->addWidget(*close);
    return row;
}

// Makes a button that looks like a card, with a badge and two lines of text laid out inside it.
// The accessible name is set because the button has no text of its own; the title is only a child
// label.
QPushButton* payoutTile(const QColor& colour, const QString& icon, const QString& title, const QString& subtitle,
                        const QString& objectName)
{
    auto* tile = new QPushButton();
    tile->setObjectName(objectName);
    tile->setAccessibleName(title);
    tile->setMinimumHeight(72);
    tile->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:12px;text-align:left;}"
                                       "QPushButton:focus{border-color:%2;}")
                            .arg(UiKit::css(Material::grey300), UiKit::css(colour)));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    auto* badge = UiKit::iconLabel(icon, QStringLiteral("plus"), colour, 22);
    row->addWidget(badge);
    auto* text = new QVBoxLayout();
    text->addWidget(PlainLabel::make(title, 14, 700, ThemeController::current().textPrimary));
    text->addWidget(PlainLabel::make(subtitle, 12, 400, Material::grey600)->wrapped());
    row->addLayout(text, 1);
    // The labels lie on top of the button and would otherwise be the target of the mouse. This has
    // to run after the layouts are filled, since findChildren sees only widgets that already
    // belong to the tile.
    for (QWidget* w : tile->findChildren<QWidget*>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return tile;
}

} // namespace

namespace {

FormDialog::Options payoutFormOptions(bool modify)
{
    FormDialog::Options o;
    o.objectName = QStringLiteral("LandlordPayoutFormDialog");
    o.title = modify ? QStringLiteral("Modify Payment Details") : QStringLiteral("Add Payment Details");
    o.submitLabel = modify ? QStringLiteral("Update Details") : QStringLiteral("Add Details");
    // 520 wide on every window.
    o.alwaysBox = true;
    o.minWidth = 520;
    o.maxWidth = 520;
    // A click beside the form leaves it open, so a stray click does not discard what was typed.
    o.outsideClickCloses = false;
    return o;
}

} // namespace

LandlordPayoutFormDialog::LandlordPayoutFormDialog(QString landlordId, std::optional<QVariantMap> existingRecord,
                                                   QWidget* context)
    : FormDialog(payoutFormOptions(existingRecord.has_value()), context)
{
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    setTitleBadge(UiKit::iconLabel(QStringLiteral("credit-card"), QStringLiteral("credit-card"),
                                   ThemeController::current().primary, 22));
    // The fields must exist before anything below: filling in the record, connecting the method
    // box and setting visibility all reach into this field set.
    FieldSet* fields = setSchema(LandlordPayout::schema());
    for (const FormSchema::Field& f : fields->schema())
        place(f.key);
    // Modify mode fills the form and remembers the record's id. In add mode _recordId stays empty,
    // and that empty id is what the save call receives.
    if (existingRecord) {
        const LandlordPayout::FormValues initial = LandlordPayout::FormValues::fromRecord(*existingRecord);
        _recordId = initial.recordId;
        fields->setValues(LandlordPayout::toValues(initial));
    }
    connect(methodBox(), &QComboBox::currentIndexChanged, this, &LandlordPayoutFormDialog::showMethodFields);
    // The signal is connected after the values are filled in, so this call sets the first
    // visibility. Add mode needs it too, as no method change has been reported yet.
    showMethodFields();
    // A local copy lets the submit callback own the id instead of reaching through the dialog.
    const std::optional<QString> recordId = _recordId;
    setBodySubmit([landlordId = std::move(landlordId), recordId](QJsonObject body) {
        return LandlordController::registered().saveLandlordPaymentDetails(landlordId, body, recordId);
    });
}

// Looks up the selected method's field list and shows exactly those text fields. A method that is
// not among the known ones matches nothing, so used stays empty and all the method-specific fields
// are hidden.
void LandlordPayoutFormDialog::showMethodFields()
{
    QStringList used;
    const QString method = values().method;
    for (const auto& m : LandlordPayout::methods())
        if (m.value == method)
            used = m.fields;
    for (const QString& key : kPayoutTextKeys)
        fieldSet()->widget(key)->setVisible(used.contains(key));
}

// Collects the form's current state, including text in fields that are hidden at the moment;
// visibility plays no part here.
LandlordPayout::FormValues LandlordPayoutFormDialog::values() const
{
    const FormSchema::Values v = fieldSet()->values();
    LandlordPayout::FormValues out;
    // A stored method or status that is not offered goes back unchanged.
    out.method = v.value(QStringLiteral("payment_method")).toString();
    out.status = v.value(QStringLiteral("status")).toString();
    for (const QString& key : kPayoutTextKeys)
        out.texts.insert(key, v.value(key).toString());
    out.texts.insert(QStringLiteral("notes"), v.value(QStringLiteral("notes")).toString());
    out.primary = v.value(QStringLiteral("is_primary")).toBool();
    out.recordId = _recordId;
    return out;
}

// Not a coroutine itself: the form is built at once and the base class's task is returned for the
// caller to await.
QCoro::Task<int> LandlordPayoutFormDialog::open(QString landlordId, std::optional<QVariantMap> existingRecord,
                                                QWidget* context)
{
    return FormDialog::open(new LandlordPayoutFormDialog(std::move(landlordId), std::move(existingRecord), context), context);
}

namespace LandlordPayoutDialogs {

// The id is taken by value because it is used after the await, when a caller's own string might be
// gone.
QCoro::Task<void> _showPaymentDetailsActionDialog(QString landlordId, QWidget* context)
{
    // The context may be destroyed while the dialog is open. The guarded pointer then turns null,
    // which the check after the await relies on.
    QPointer<QWidget> where(context);
    auto* dialog = new QWidget();
    UiKit::dialogSurface(dialog, QStringLiteral("paymentDetailsActionDialog"), QStringLiteral("Landlord Payment Details"));
    dialog->setFixedWidth(420);
    auto* col = new QVBoxLayout(dialog);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(12);
    QToolButton* close = nullptr;
    col->addLayout(payoutHeading(dialog, QStringLiteral("credit-card"), QStringLiteral("Landlord Payment Details"), &close));
    col->addWidget(PlainLabel::make(QStringLiteral("Choose what you want to do."), 13, 400, Material::grey600));
    constexpr int Add = 10, Modify = 11; // ints: a coroutine's local of a local type warns in unity builds
    auto* add = payoutTile(Material::green600, QStringLiteral("plus"), QStringLiteral("Add New Details"),
                           QStringLiteral("Create a new payment method record for this landlord."),
                           QStringLiteral("addNewDetailsTile"));
    auto* modify = payoutTile(Material::blue, QStringLiteral("edit"), QStringLiteral("Modify Existing"),
                              QStringLiteral("Pick and update an existing payment details record."),
                              QStringLiteral("modifyExistingTile"));
    QObject::connect(add, &QPushButton::clicked, dialog, [dialog] { ModalHost::hostOf(dialog)->finish(Add); });
    QObject::connect(modify, &QPushButton::clicked, dialog, [dialog] { ModalHost::hostOf(dialog)->finish(Modify); });
    col->addWidget(add);
    col->addWidget(modify);
    const int choice = co_await DialogUtils::showDialog(dialog, {}, context);
    if (!where)
        co_return;
    // Any result other than the two tile codes, such as the one from the close button, ends the
    // flow without opening anything.
    if (choice == Add)
        co_await LandlordPayoutFormDialog::open(landlordId, std::nullopt, where);
    else if (choice == Modify)
        co_await _showModifyPaymentDetailsPickerDialog(landlordId, where);
}

QCoro::Task<void> _showModifyPaymentDetailsPickerDialog(QString landlordId, QWidget* context)
{
    QPointer<QWidget> where(context);
    // A copy of the list, not a view of the controller's. The tile numbers therefore still name
    // the same records after the await, even if the controller reloads meanwhile.
    const QList<QVariantMap> records = LandlordController::registered().paymentDetails();
    if (records.isEmpty()) {
        co_await DialogBridge::showErrorDialog(QStringLiteral("No existing payment details found to modify."),
                                               QStringLiteral("No Records"));
        co_return;
    }
    auto* dialog = new QWidget();
    UiKit::dialogSurface(dialog, QStringLiteral("paymentRecordPicker"), QStringLiteral("Select Payment Record"));
    dialog->setFixedWidth(480);
    dialog->setMaximumHeight(520);
    auto* col = new QVBoxLayout(dialog);
    col->setContentsMargins(20, 16, 20, 20);
    QToolButton* close = nullptr;
    col->addLayout(payoutHeading(dialog, QStringLiteral("list"), QStringLiteral("Select Payment Record"), &close));
    col->addWidget(PlainLabel::make(QStringLiteral("Choose the record you want to modify."), 13, 400, Material::grey600));
    auto* inner = new QWidget();
    auto* list = new QVBoxLayout(inner);
    list->setSpacing(8);
    for (int i = 0; i < records.size(); ++i) {
        const QVariantMap& r = records[i];
        // A record without a payment method is still listed, under the plain title "Method", so it
        // can be picked and completed.
        const auto method = LandlordPayout::textOf(r, QStringLiteral("payment_method"));
        QString subtitle = LandlordPayout::identifier(r);
        if (LandlordPayout::isPrimary(r.value(QStringLiteral("is_primary"))))
            subtitle += QStringLiteral("  ·  Primary");
        auto* tile = payoutTile(Material::blue, QStringLiteral("credit-card"),
                                method ? LandlordPayout::methodText(*method) : QStringLiteral("Method"), subtitle,
                                QStringLiteral("paymentRecord_%1").arg(i));
        // The record's index travels in the dialog result, offset by 100. The third tile has i = 2
        // and finishes with 102, which becomes records[2] below.
        QObject::connect(tile, &QPushButton::clicked, dialog, [dialog, i] { ModalHost::hostOf(dialog)->finish(100 + i); });
        list->addWidget(tile);
    }
    list->addStretch();
    auto* scroll = UiKit::transparentScroll(inner);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Allows 84 pixels per record up to a ceiling of 360: three records ask for 252, while five
    // would need 420 and get 360, leaving the rest to scrolling.
    scroll->setMinimumHeight(std::min(360, int(records.size()) * 84));
    col->addWidget(scroll, 1);
    const int picked = co_await DialogUtils::showDialog(dialog, {}, context);
    // Results below 100 carry no record, and the upper bound keeps the index inside the copied
    // list.
    if (!where || picked < 100 || picked - 100 >= records.size())
        co_return;
    co_await LandlordPayoutFormDialog::open(landlordId, records[picked - 100], where);
}

QCoro::Task<void> confirmDelete(QString landlordId, QVariantMap record)
{
    auto& c = LandlordController::registered();
    // Checked before asking, so no second confirmation appears while a deletion is running.
    if (c.isDeletingPaymentDetails())
        co_return;
    // The controller deletes by id, so a record without one ends here before the user is asked.
    const auto id = LandlordPayout::textOf(record, QStringLiteral("id"));
    if (!id)
        co_return;
    const std::optional<bool> confirmed = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Delete"), QStringLiteral("Are you sure you want to delete this payment detail record?"),
        QStringLiteral("Delete Payment Details"), QStringLiteral("Cancel"));
    // Both a refusal and a missing answer stop here; only an explicit true goes on to delete.
    if (confirmed != true)
        co_return;
    co_await LandlordController::registered().deleteLandlordPaymentDetails(landlordId, *id);
}

} // namespace LandlordPayoutDialogs
