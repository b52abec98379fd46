/*
 * Builds the form that edits one bill and sends the result to the controller. The constructor
 * fills the fields from the bill, body() reads them back as JSON, and the dialog runs the form
 * check and then the submit task, whose result tells it whether the save worked. open() shows the
 * dialog and turns its result into a bool. The form object belongs to its dialog: it is created
 * with new and deletes itself when the dialog is destroyed, so it must not be put on the stack or
 * used after that.
 */
#include "billing/screens/edit_bill_screen.h"

#include "billing/controllers/billing_controller.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/forms/form_rules.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {
const QString kEditBillTag = QStringLiteral("EditBillScreen");
const QString kEditBillDate = QStringLiteral("yyyy-MM-dd");

QStringList editBillStatuses()
{
    return {QStringLiteral("draft"), QStringLiteral("pending"), QStringLiteral("issued"), QStringLiteral("partially_paid"),
            QStringLiteral("voided")};
}

// Each item shows a readable label and carries the raw value as its data, which body() sends. The
// current value has to be among the values: otherwise indexOf gives -1 and the box starts with
// nothing chosen.
QComboBox* editBillBox(const QString& name, const QStringList& values, const QString& current)
{
    auto* box = new QComboBox();
    box->setObjectName(name);
    box->setStyleSheet(UiKit::fieldStyle());
    for (const QString& v : values)
        box->addItem(EditBillScreen::choiceLabel(v), v);
    box->setCurrentIndex(int(values.indexOf(current)));
    return box;
}
}

QStringList EditBillScreen::typeChoices(const Billing& bill)
{
    QStringList out;
    for (const BillingOption& o : BillingController::billTypeOptions())
        out << o.value;
    // A type the lists do not know stays choosable, so an untouched save keeps it.
    if (bill.billType && !out.contains(*bill.billType))
        out << *bill.billType;
    return out;
}

// A status outside the fixed five is added last: "overdue" would make six choices with itself at
// index 5. A bill without a status gets the five, and initialStatus() starts it at "issued", index
// 2.
QStringList EditBillScreen::statusChoices(const Billing& bill)
{
    QStringList out = editBillStatuses();
    if (bill.status && !out.contains(*bill.status))
        out << *bill.status;
    return out;
}

// A bill with no stored type starts at "rent", and saving then sends that as its type.
QString EditBillScreen::initialType(const Billing& bill) { return bill.billType.value_or(QStringLiteral("rent")); }

QString EditBillScreen::initialStatus(const Billing& bill) { return bill.status.value_or(QStringLiteral("issued")); }

QString EditBillScreen::choiceLabel(const QString& value)
{
    return QString(value).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
}

EditBillScreen::EditBillScreen(BillingController* c, const Billing& bill, QWidget* context, bool isFullScreen)
    : _c(c), _billId(bill.id ? QString::number(*bill.id) : QString())
{
    FormDialog::Options o;
    o.title = QStringLiteral("Edit Bill");
    o.submitLabel = QStringLiteral("Save Changes");
    o.objectName = QStringLiteral("EditBillScreen");
    o.maxWidth = 560;
    o.boxRadius = 16;
    // A stray click beside the box would otherwise throw away the edits.
    o.outsideClickCloses = false;
    Q_UNUSED(isFullScreen); // the frame follows the window: a page below the desktop width class
    _dialog = new FormDialog(o, context);

    auto* code = PlainLabel::make(bill.billCode.value_or(QString()), 12, 400, Material::grey600,
                                  QStringLiteral("editBillCode"));
    _dialog->body()->addWidget(code);

    // An empty amount and an unusable one give the same message.
    FormRules::AmountRules amountRules;
    amountRules.requiredMessage = QStringLiteral("Enter a valid amount greater than 0");
    amountRules.invalidMessage = amountRules.requiredMessage;
    _amount = _dialog->addAmount(QStringLiteral("editBillAmount"), QStringLiteral("Amount (KSh)"), amountRules,
                                 {.placeholder = QStringLiteral("Amount (KSh)"),
                                  .initialText = bill.amount.value_or(Money()).plain()});
    _amount->setText(bill.amount.value_or(Money()).plain());

    _type = editBillBox(QStringLiteral("editBillType"), typeChoices(bill), initialType(bill));
    _dialog->add(new FormField(QStringLiteral("editBillType"), QStringLiteral("Bill Type"), _type));
    _status = editBillBox(QStringLiteral("editBillStatus"), statusChoices(bill), initialStatus(bill));
    _dialog->add(new FormField(QStringLiteral("editBillStatus"), QStringLiteral("Status"), _status));

    // The range covers whole years around today: in 2025 it runs from 2023-01-01 to 2030-12-31.
    const int year = QDate::currentDate().year();
    DateTextField::Options dateOptions;
    dateOptions.firstDate = QDate(year - 2, 1, 1);
    dateOptions.lastDate = QDate(year + 5, 12, 31);
    dateOptions.placeholder = QStringLiteral("Select due date");
    dateOptions.pickerTitle = QStringLiteral("Due Date");
    // Opens at the day held; one outside the range opens at the nearest allowed day.
    dateOptions.opensOnItsDay = true;
    _due = _dialog->add(new DateTextField(QStringLiteral("editBillDueDate"), QStringLiteral("Due Date"), dateOptions));
    // Without a stored due date the field stays empty, and the form check below holds back the
    // save until a day is picked.
    if (bill.dueDate)
        _due->setDate(bill.dueDate->at.date());

    _description = _dialog->addText(QStringLiteral("editBillDescription"), QStringLiteral("Description"),
                                    {.placeholder = QStringLiteral("Description"), .lines = 3});
    _description->setText(bill.description.value_or(QString()));

    _dialog->setFormCheck([this] {
        if (_due->date())
            return true;
        // The check has to answer at once, so the error dialog is started without waiting for it.
        fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Please select a due date."), QStringLiteral("Validation")),
                      kEditBillTag);
        return false;
    });
    _dialog->setReportedSubmit([this]() -> QCoro::Task<bool> {
        // Everything needed from the form is copied into locals before the co_await. The form may
        // be deleted while the request runs, and the locals live on in the coroutine's frame.
        QPointer<BillingController> c = _c;
        const QString id = _billId;
        const QJsonObject sent = body();
        // A bill without an id, or a controller already gone, ends as a failed save with no
        // request sent.
        if (!c || id.isEmpty())
            co_return false;
        co_return co_await c->updateBill(id, sent);
    });
    QObject::connect(_dialog, &FormDialog::busyChanged, _dialog, [this](bool busy) { syncBusy(busy); });
    // Ties the form's life to the dialog; the dialog's other callbacks hold this pointer, so the
    // form has to last as long as it does.
    QObject::connect(_dialog, &QObject::destroyed, [this] { delete this; });
}

QJsonObject EditBillScreen::body() const
{
    const std::optional<Money> amount = FormRules::parseAmount(_amount->text().trimmed());
    // A description of spaces alone trims to empty and is sent as null, not as an empty string.
    const QString description = _description->text().trimmed();
    return {{"amount", amount.value_or(Money()).toJson()},
            {"bill_type", _type->currentData().toString()},
            {"status", _status->currentData().toString()},
            {"due_date", _due->date() ? QJsonValue(_due->date()->toString(kEditBillDate)) : QJsonValue()},
            {"description", description.isEmpty() ? QJsonValue() : QJsonValue(description)}};
}

// Covers the controls handed to the dialog ready made through add(). The amount and description
// are created by the dialog's own addAmount() and addText() and are not touched here.
void EditBillScreen::syncBusy(bool busy)
{
    _type->setEnabled(!busy);
    _status->setEnabled(!busy);
    _due->lineEdit()->setEnabled(!busy);
}

QCoro::Task<bool> EditBillScreen::open(QWidget* context, BillingController* controller, Billing bill, bool isFullScreen)
{
    auto* form = new EditBillScreen(controller, bill, context, isFullScreen);
    // The form may already be deleted when this resumes, so only the result is used afterwards.
    const int result = co_await FormDialog::open(form->dialog(), context);
    co_return result == ModalHost::Accepted;
}
