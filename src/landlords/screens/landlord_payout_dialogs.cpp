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

const QStringList kPayoutTextKeys{QStringLiteral("account_name"),        QStringLiteral("account_number"),
                                  QStringLiteral("bank_name"),           QStringLiteral("bank_branch"),
                                  QStringLiteral("mobile_money_number"), QStringLiteral("paybill_number"),
                                  QStringLiteral("paybill_account_number")};

QHBoxLayout* payoutHeading(QWidget* dialog, const QString& icon, const QString& title, QToolButton** close)
{
    const AppTheme theme = ThemeController::current();
    auto* row = new QHBoxLayout();
    row->addWidget(UiKit::iconLabel(icon, QStringLiteral("credit-card"), theme.primary, 22));
    row->addWidget(PlainLabel::make(title, 17, 700, theme.textPrimary), 1);
    *close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary);
    (*close)->setObjectName(QStringLiteral("closeButton"));
    QObject::connect(*close, &QToolButton::clicked, dialog, [dialog] {
        if (ModalHost* h = ModalHost::hostOf(dialog))
            h->finish(ModalHost::Rejected);
    });
    row->addWidget(*close);
    return row;
}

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
    for (QWidget* w : tile->findChildren<QWidget*>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return tile;
}

} // namespace

LandlordPayoutFormDialog::LandlordPayoutFormDialog(QString landlordId, std::optional<QVariantMap> existingRecord,
                                                   QWidget* parent)
    : QWidget(parent), _landlordId(std::move(landlordId)), _controller(&LandlordController::registered())
{
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    const bool modify = existingRecord.has_value();
    const QString title = modify ? QStringLiteral("Modify Payment Details") : QStringLiteral("Add Payment Details");
    UiKit::dialogSurface(this, QStringLiteral("LandlordPayoutFormDialog"), title);
    setFixedWidth(520);
    const LandlordPayout::FormValues initial =
        modify ? LandlordPayout::FormValues::fromRecord(*existingRecord) : LandlordPayout::FormValues{};
    _recordId = initial.recordId;
    _storedMethod = initial.method;
    _storedStatus = initial.status;

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 16);
    QToolButton* close = nullptr;
    col->addLayout(payoutHeading(this, QStringLiteral("credit-card"), title, &close));

    auto* inner = new QWidget();
    auto* form = new QVBoxLayout(inner);
    form->setContentsMargins(0, 8, 0, 8);
    form->setSpacing(10);
    _method = new QComboBox();
    _method->setObjectName(QStringLiteral("paymentMethodField"));
    for (const auto& m : LandlordPayout::methods())
        _method->addItem(m.label, m.value);
    _method->setCurrentIndex(_method->findData(initial.method));
    _method->setStyleSheet(UiKit::fieldStyle());
    form->addWidget(new FormField(QStringLiteral("paymentMethodField"), QStringLiteral("Payment Method"), _method));
    for (const QString& key : kPayoutTextKeys) {
        TextField::Options o;
        o.placeholder = LandlordPayout::fieldLabel(key);
        o.initialText = initial.texts.value(key);
        auto* f = new TextField(key, LandlordPayout::fieldLabel(key), o);
        _fields.insert(key, f);
        form->addWidget(f);
    }
    _status = new QComboBox();
    _status->setObjectName(QStringLiteral("paymentStatusField"));
    _status->addItem(QStringLiteral("Active"), QStringLiteral("active"));
    _status->addItem(QStringLiteral("Inactive"), QStringLiteral("inactive"));
    _status->setCurrentIndex(_status->findData(initial.status));
    _status->setStyleSheet(UiKit::fieldStyle());
    form->addWidget(new FormField(QStringLiteral("paymentStatusField"), QStringLiteral("Status"), _status));
    auto* primaryRow = new QHBoxLayout();
    primaryRow->addWidget(PlainLabel::make(QStringLiteral("Mark as Primary"), 13, 600, ThemeController::current().textPrimary), 1);
    _primary = new ToggleSwitch();
    _primary->setObjectName(QStringLiteral("markAsPrimarySwitch"));
    _primary->setAccessibleName(QStringLiteral("Mark as Primary"));
    _primary->setChecked(initial.primary);
    primaryRow->addWidget(_primary);
    form->addLayout(primaryRow);
    TextField::Options notes;
    notes.placeholder = QStringLiteral("Notes");
    notes.lines = 3;
    notes.initialText = initial.texts.value(QStringLiteral("notes"));
    auto* notesField = new TextField(QStringLiteral("notes"), QStringLiteral("Notes"), notes);
    _fields.insert(QStringLiteral("notes"), notesField);
    form->addWidget(notesField);
    form->addStretch();
    auto* scroll = UiKit::transparentScroll(inner);
    scroll->setMinimumHeight(360);
    col->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout();
    footer->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (ModalHost* h = ModalHost::hostOf(this))
            h->finish(ModalHost::Rejected);
    });
    footer->addWidget(cancel);
    _submit = new BusyButton(modify ? QStringLiteral("Update Details") : QStringLiteral("Add Details"));
    _submit->setObjectName(QStringLiteral("submitPaymentDetailsButton"));
    UiKit::styleFilledButton(_submit, ThemeController::current().primary);
    connect(_submit, &QPushButton::clicked, this, [this] { fireAndForget(submit(), "LandlordPayoutFormDialog"); });
    footer->addWidget(_submit);
    col->addLayout(footer);

    connect(_method, &QComboBox::currentIndexChanged, this, &LandlordPayoutFormDialog::showMethodFields);
    auto sync = [this] { _submit->setBusy(_controller->isSavingPaymentDetails()); };
    connect(_controller, &LandlordController::busyChanged, this, sync);
    sync();
    showMethodFields();
}

void LandlordPayoutFormDialog::showMethodFields()
{
    QStringList used;
    const QString method = values().method;
    for (const auto& m : LandlordPayout::methods())
        if (m.value == method)
            used = m.fields;
    for (const QString& key : kPayoutTextKeys)
        _fields.value(key)->setVisible(used.contains(key));
}

LandlordPayout::FormValues LandlordPayoutFormDialog::values() const
{
    LandlordPayout::FormValues v;
    // A stored method or status that is not offered goes back unchanged.
    v.method = _method->currentIndex() >= 0 ? _method->currentData().toString() : _storedMethod;
    v.status = _status->currentIndex() >= 0 ? _status->currentData().toString() : _storedStatus;
    for (auto it = _fields.cbegin(); it != _fields.cend(); ++it)
        v.texts.insert(it.key(), it.value()->text());
    v.primary = _primary->isChecked();
    v.recordId = _recordId;
    return v;
}

QCoro::Task<void> LandlordPayoutFormDialog::submit()
{
    if (_controller->isSavingPaymentDetails())
        co_return;
    QPointer<LandlordPayoutFormDialog> self(this);
    const bool saved = co_await _controller->saveLandlordPaymentDetails(
        _landlordId, LandlordForm::toObject(LandlordPayout::body(values())), _recordId);
    if (saved && self)
        if (ModalHost* h = ModalHost::hostOf(self))
            h->finish(ModalHost::Accepted);
}

QCoro::Task<int> LandlordPayoutFormDialog::open(QString landlordId, std::optional<QVariantMap> existingRecord,
                                                QWidget* context)
{
    ModalHost::Options options;
    options.barrierDismissible = false;
    co_return co_await DialogUtils::showDialog(new LandlordPayoutFormDialog(std::move(landlordId), std::move(existingRecord)),
                                               options, context);
}

namespace LandlordPayoutDialogs {

QCoro::Task<void> _showPaymentDetailsActionDialog(QString landlordId, QWidget* context)
{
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
    if (choice == Add)
        co_await LandlordPayoutFormDialog::open(landlordId, std::nullopt, where);
    else if (choice == Modify)
        co_await _showModifyPaymentDetailsPickerDialog(landlordId, where);
}

QCoro::Task<void> _showModifyPaymentDetailsPickerDialog(QString landlordId, QWidget* context)
{
    QPointer<QWidget> where(context);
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
        const auto method = LandlordPayout::textOf(r, QStringLiteral("payment_method"));
        QString subtitle = LandlordPayout::identifier(r);
        if (LandlordPayout::isPrimary(r.value(QStringLiteral("is_primary"))))
            subtitle += QStringLiteral("  ·  Primary");
        auto* tile = payoutTile(Material::blue, QStringLiteral("credit-card"),
                                method ? LandlordPayout::methodText(*method) : QStringLiteral("Method"), subtitle,
                                QStringLiteral("paymentRecord_%1").arg(i));
        QObject::connect(tile, &QPushButton::clicked, dialog, [dialog, i] { ModalHost::hostOf(dialog)->finish(100 + i); });
        list->addWidget(tile);
    }
    list->addStretch();
    auto* scroll = UiKit::transparentScroll(inner);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setMinimumHeight(std::min(360, int(records.size()) * 84));
    col->addWidget(scroll, 1);
    const int picked = co_await DialogUtils::showDialog(dialog, {}, context);
    if (!where || picked < 100 || picked - 100 >= records.size())
        co_return;
    co_await LandlordPayoutFormDialog::open(landlordId, records[picked - 100], where);
}

QCoro::Task<void> confirmDelete(QString landlordId, QVariantMap record)
{
    auto& c = LandlordController::registered();
    if (c.isDeletingPaymentDetails())
        co_return;
    const auto id = LandlordPayout::textOf(record, QStringLiteral("id"));
    if (!id)
        co_return;
    const std::optional<bool> confirmed = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Delete"), QStringLiteral("Are you sure you want to delete this payment detail record?"),
        QStringLiteral("Delete Payment Details"), QStringLiteral("Cancel"));
    if (confirmed != true)
        co_return;
    co_await LandlordController::registered().deleteLandlordPaymentDetails(landlordId, *id);
}

} // namespace LandlordPayoutDialogs
