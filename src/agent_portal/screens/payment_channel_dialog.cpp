/*
 * Builds the dialog for creating or editing a payment channel and connects its widgets to a form
 * object that holds the values. Input goes from a widget's signal into the form, and when the form
 * reports a change, the type box and both pick-lists are rebuilt from it. The identifier and the
 * active switch are filled once and from then on only report to the form. Signals are connected
 * and the widgets filled before the dialog opens and the form starts. The dialog owns the form,
 * which works with the controller's service, so that service must outlive the dialog.
 */
#include "agent_portal/screens/payment_channel_dialog.h"

#include "agent_portal/controllers/payment_channel_form.h"
#include "agent_portal/controllers/payment_channels_controller.h"
#include "agent_portal/models/payment_channel_rules.h"
#include "foundation/async.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/toggle_switch.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace {
// A field that waits for its pick-list: a small spinner and a grey text.
QWidget* loadingField(const QString& label, const QString& name)
{
    // Built without a parent; the layout it is added to later gives it one. The object name lets
    // the row be found from outside.
    auto* box = new QWidget();
    box->setObjectName(name);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->addWidget(new DotSpinner(ThemeController::current().primary, 16));
    row->addWidget(PlainLabel::make(label, 13, 400, Material::grey600)->wrapped(), 1);
    return box;
}
} // namespace

FormDialog* PaymentChannelDialog::open(QWidget* view, PaymentChannelsController* controller, LookupsApiService* lookups,
                                      std::optional<QJsonObject> channel)
{
    const AppTheme theme = ThemeController::current();
    // Created without a parent, because the dialog's title and button text come from the form
    // before the dialog exists. The form gets the bare address of the controller's service, so
    // that service must not be replaced while the dialog is open.
    auto* form = new PaymentChannelForm(channel, &controller->portal(), lookups);
    FormDialog::Options o;
    o.title = form->title();
    o.submitLabel = form->saveLabel();
    o.objectName = QStringLiteral("paymentChannelDialog");
    o.discardMessage = QStringLiteral("The channel details you entered will be lost.");
    // Full screen only in the mobile width class; a tablet gets the box too,
    // 600 wide, narrower only when the window leaves no room around it.
    o.boxOnTablet = true;
    o.maxWidth = 600;
    o.windowRoom = 80;
    o.boxRadius = 24;
    o.maxHeight = 720;
    o.band = {.shown = true,
              .subtitle = QStringLiteral("Configure your payment integration"),
              .icon = form->isEdit() ? QStringLiteral("edit") : QStringLiteral("plus"),
              .fallbackIcon = form->isEdit() ? QStringLiteral("settings") : QStringLiteral("wallet")};
    auto* dialog = new FormDialog(o, view);
    // The page redoes only its own colours on a switch; an open dialog follows by itself.
    followTheme(dialog);
    // From here on the form is destroyed with the dialog, which is why the handlers below can hold
    // it as a plain pointer.
    form->setParent(dialog);
    dialog->setProperty("narrow", dialog->isFullScreen());
    QVBoxLayout* body = dialog->body();
    body->setSpacing(8);

    auto* info = new QWidget();
    info->setObjectName(QStringLiteral("channelInfoPanel"));
    // Makes a plain QWidget paint the background from its style sheet. The selector by object name
    // keeps that background off the labels inside.
    info->setAttribute(Qt::WA_StyledBackground);
    info->setStyleSheet(QStringLiteral("#channelInfoPanel { background: %1; border-radius: 16px; }")
                            .arg(UiKit::css(Material::withOpacity(theme.primary, theme.dark ? 0.18 : 0.08))));
    auto* infoCol = new QVBoxLayout(info);
    infoCol->setContentsMargins(16, 16, 16, 16);
    infoCol->setSpacing(8);
    infoCol->addWidget(PlainLabel::make(QStringLiteral("What is a Payment Channel?"), 14, 700, theme.textPrimary)->wrapped());
    infoCol->addWidget(PlainLabel::make(QStringLiteral("A payment channel links a bank or payment provider to your Zandrell Agent Account. "
                                           "When tenants pay via the provider, notifications are sent automatically to Zandrell "
                                           "which updates records and reconciles payments in real time."),
                            13, 400, theme.textPrimary)->wrapped());
    infoCol->addWidget(PlainLabel::make(QStringLiteral("How automation works"), 14, 700, theme.textPrimary)->wrapped());
    infoCol->addWidget(PlainLabel::make(QStringLiteral("1) Tenant pays using the payment provider and includes the identifier shortcode (e.g., "
                                           "123456#UnitNumber).\n\n2) The provider sends a payment notification message to your "
                                           "device, to the tenant`s device and an electronic notification to Zandrell System.\n\n"
                                           "3) Zandrell receives the notification, matches your Zandrell Agent Account by your "
                                           "shortcode, and automatically marks the payment and reconciles it — no manual entry "
                                           "needed."),
                            13, 400, theme.textPrimary)->wrapped());
    body->addWidget(info);
    body->addSpacing(16);
    auto* caption = PlainLabel::make(QStringLiteral("CHANNEL DETAILS"), 12, 700, Material::grey600)->wrapped();
    QFont capFont = caption->font();
    capFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    caption->setFont(capFont);
    body->addWidget(caption);
    auto fieldLabel = [&](const QString& t) { body->addWidget(PlainLabel::make(t, 13, 600, theme.textPrimary)->wrapped()); };

    fieldLabel(QStringLiteral("Channel Type"));
    auto* type = new QComboBox();
    type->setObjectName(QStringLiteral("channelTypeField"));
    type->setAccessibleName(QStringLiteral("Channel Type"));
    type->setStyleSheet(UiKit::fieldStyle());
    const QIcon lock = UiKit::icon(QStringLiteral("lock"), QStringLiteral("x"), Material::grey500, 14);
    // The entry's text is the type value itself and goes back to the form when picked, so it
    // cannot be reworded for display alone. The lock is only a mark: a locked entry can still be
    // clicked, and the form decides what comes of it.
    for (const QString& t : PaymentChannels::channelTypes())
        type->addItem(t == QLatin1String("bank") ? QIcon() : lock, t);
    // An edited channel of another type shows that type.
    if (type->findText(form->channelType()) < 0)
        type->addItem(form->channelType());
    body->addWidget(type);

    fieldLabel(QStringLiteral("Bank"));
    // The loading row and the box take turns in the same place; sync shows one and hides the
    // other.
    auto* bankLoading = loadingField(QStringLiteral("Loading banks..."), QStringLiteral("bankLoading"));
    auto* bank = new QComboBox();
    bank->setObjectName(QStringLiteral("bankField"));
    bank->setAccessibleName(QStringLiteral("Bank"));
    bank->setStyleSheet(UiKit::fieldStyle());
    body->addWidget(bankLoading);
    body->addWidget(bank);
    auto* bankError = PlainLabel::fieldMessage(QStringLiteral("bankError"));
    body->addWidget(bankError);

    fieldLabel(QStringLiteral("Bank Account"));
    auto* accountLoading = loadingField(QStringLiteral("Loading accounts..."), QStringLiteral("accountLoading"));
    auto* account = new QComboBox();
    account->setObjectName(QStringLiteral("accountField"));
    account->setAccessibleName(QStringLiteral("Bank Account"));
    account->setStyleSheet(UiKit::fieldStyle());
    body->addWidget(accountLoading);
    body->addWidget(account);
    auto* accountError = PlainLabel::fieldMessage(QStringLiteral("accountError"));
    body->addWidget(accountError);

    auto* identifierRow = new QHBoxLayout();
    identifierRow->addWidget(PlainLabel::make(QStringLiteral("Identifier"), 13, 600, theme.textPrimary)->wrapped());
    auto* infoIcon = UiKit::iconLabel(QStringLiteral("info-circle"), QStringLiteral("info-circle"), Material::grey600, 16);
    infoIcon->setToolTip(QStringLiteral("Shortcode prefix"));
    identifierRow->addWidget(infoIcon);
    identifierRow->addStretch();
    body->addLayout(identifierRow);
    // Filled only here. sync leaves this field alone, so a pick-list that arrives while the user
    // is typing does not disturb the text or the cursor.
    auto* identifier = new QLineEdit(form->identifier());
    identifier->setObjectName(QStringLiteral("identifierField"));
    identifier->setAccessibleName(QStringLiteral("Identifier"));
    identifier->setToolTip(QStringLiteral("Shortcode prefix"));
    identifier->setStyleSheet(UiKit::fieldStyle());
    body->addWidget(identifier);
    body->addWidget(PlainLabel::make(QStringLiteral("Shortcode prefix used to identify payments. Tenants can append unit when paying "
                                        "(e.g., 123456#UnitNumber)."),
                         12, 400, Material::grey600)->wrapped());
    auto* identifierError = PlainLabel::fieldMessage(QStringLiteral("identifierError"));
    body->addWidget(identifierError);

    auto* activeRow = new QWidget();
    activeRow->setObjectName(QStringLiteral("activeRow"));
    activeRow->setAttribute(Qt::WA_StyledBackground);
    activeRow->setStyleSheet(QStringLiteral("#activeRow { border: 1px solid %1; border-radius: 10px; }")
                                 .arg(UiKit::css(theme.inputEnabledBorder)));
    auto* activeLayout = new QHBoxLayout(activeRow);
    activeLayout->setContentsMargins(14, 10, 14, 10);
    activeLayout->addWidget(PlainLabel::make(QStringLiteral("Active Channel"), 14, 500, theme.textPrimary)->wrapped(), 1);
    auto* active = new ToggleSwitch();
    active->setObjectName(QStringLiteral("activeField"));
    active->setAccessibleName(QStringLiteral("Active Channel"));
    active->setOnColor(Material::green);
    // Set before the toggled handler is connected further down. toggled also fires for changes
    // made by code, so the other order would mark an untouched dialog as changed.
    active->setChecked(form->active());
    activeLayout->addWidget(active);
    body->addSpacing(8);
    body->addWidget(activeRow);
    body->addStretch();

    // What the user changed, so that an outside click asks before dropping it.
    auto touched = std::make_shared<bool>(false);
    // The lambdas copy what they capture, so the flag is shared through a pointer: each handler
    // sets the same bool that this check reads, long after this function has returned. It is never
    // set back, so a value changed and then restored still counts as touched.
    dialog->setChangeCheck([touched] { return *touched; });

    // Captures by value, since it runs again on later signals, when the local variables here are
    // gone. What it copies are the widget and form pointers.
    auto sync = [=]() {
        // A box that is not editable ignores a text it has no entry for. That is why a type
        // outside the usual ones was added to the list above.
        type->setCurrentText(form->channelType());
        bankLoading->setVisible(form->loadingBanks());
        bank->setVisible(!form->loadingBanks());
        // Emptied even while loading, so entries of an earlier list cannot stay behind in the
        // hidden box.
        bank->clear();
        if (!form->loadingBanks()) {
            // The placeholder carries an invalid QVariant, by which the handler below tells it
            // from a real bank.
            bank->addItem(QStringLiteral("Please select a bank"), QVariant());
            // Rows whose id cannot be read as an integer are left out, since picking one could not
            // give the form an id.
            for (const QJsonObject& row : form->banks())
                if (auto id = PaymentChannels::idOf(row.value(QStringLiteral("id"))))
                    bank->addItem(PaymentChannels::bankLabel(row), *id);
            // The placeholder is index 0, so with banks 3 and 7 and a shown id of 7, findData
            // gives 2. An id without an entry gives -1, which leaves nothing selected.
            if (auto id = form->shownBankId())
                bank->setCurrentIndex(bank->findData(*id));
        }
        accountLoading->setVisible(form->loadingAccounts());
        account->setVisible(!form->loadingAccounts());
        account->clear();
        // Works as the bank list does: placeholder first, then the accounts with a readable id,
        // then the form's choice.
        if (!form->loadingAccounts()) {
            account->addItem(QStringLiteral("Please select an account"), QVariant());
            for (const QJsonObject& row : form->accounts())
                if (auto id = PaymentChannels::idOf(row.value(QStringLiteral("id"))))
                    account->addItem(PaymentChannels::accountLabel(row), *id);
            if (auto id = form->shownAccountId())
                account->setCurrentIndex(account->findData(*id));
        }
    };
    auto syncing = std::make_shared<bool>(false);
    // Rebuilding the pick-lists must not read as the user choosing.
    auto resync = [=] {
        *syncing = true;
        sync();
        *syncing = false;
    };
    // The form can report changes many times, and each report rebuilds the lists in full.
    QObject::connect(form, &PaymentChannelForm::changed, dialog, resync);
    // activated fires for a pick by the user, not for clear() or setCurrentIndex(). With
    // currentIndexChanged, each rebuild in sync would send values back to the form.
    QObject::connect(type, &QComboBox::activated, dialog, [=](int index) {
        *touched = true;
        form->chooseChannelType(type->itemText(index));
    });
    QObject::connect(bank, &QComboBox::activated, dialog, [=](int index) {
        if (*syncing)
            return;
        *touched = true;
        // Ids were stored as item data when the list was filled, so the label plays no part in the
        // choice and two banks may share a name.
        const QVariant id = bank->itemData(index);
        if (id.isValid())
            form->selectBank(id.toLongLong());
    });
    QObject::connect(account, &QComboBox::activated, dialog, [=](int index) {
        *touched = true;
        const QVariant id = account->itemData(index);
        // Picking the placeholder is passed on as no account.
        form->selectAccount(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    // textEdited reports only what the user types, unlike textChanged, which also follows
    // setText().
    QObject::connect(identifier, &QLineEdit::textEdited, form, [=](const QString& t) {
        *touched = true;
        form->setIdentifier(t);
    });
    QObject::connect(active, &QAbstractButton::toggled, form, [=](bool on) {
        *touched = true;
        form->setActive(on);
    });
    // The messages go under the fields; the save itself asks to fix them.
    dialog->setFormCheck([=] {
        // Runs on the form's current values. All three messages are set each time, so one from an
        // earlier attempt is replaced once its field is right.
        const PaymentChannelForm::Errors e = form->validate();
        bankError->showMessage(e.bank);
        accountError->showMessage(e.account);
        identifierError->showMessage(e.identifier);
        // True even with errors, so this check never holds back a submit; refusing bad input is
        // left to save().
        return true;
    });
    dialog->setReportedSubmit([form] { return form->save(); });
    // The first fill is done by hand, as changed only tells of later updates. Without it the
    // loading rows and the boxes would show together until the first signal.
    resync();
    // Taken before opening, because the coroutine below runs at once up to its first suspension.
    // If the dialog were destroyed in that time, the form would be gone too.
    QPointer<PaymentChannelForm> alive(form);
    // A saved channel reloads the list.
    fireAndForget([](FormDialog* dialog, QPointer<QWidget> view, QPointer<PaymentChannelsController> c) -> QCoro::Task<void> {
        // The pointers come in as parameters, not captures: the lambda is a temporary that is gone
        // while the coroutine waits, whereas parameters are kept in the coroutine's own frame.
        const int result = co_await FormDialog::open(dialog, view);
        // The controller may have been destroyed while the dialog was open, so it is checked
        // before the reload. A dismissed dialog leaves the list as it is.
        if (result == ModalHost::Accepted && c)
            co_await c->loadChannels();
    }(dialog, QPointer<QWidget>(view), QPointer<PaymentChannelsController>(controller)), QStringLiteral("PaymentChannelsView"));
    // Started last, when changes it reports already reach resync, and not awaited, so the caller
    // gets the dialog at once.
    if (alive)
        fireAndForget(form->start(), QStringLiteral("PaymentChannelsView"));
    // Returned while the dialog may still be open; the outcome is handled by the coroutine above,
    // not by the caller.
    return dialog;
}
