/*
 * Builds and runs the dialog that records a cash credit or debit, with a live projection of the
 * resulting balance. The make function assembles the form and starts fetching the current balance
 * in the background, so the dialog can be used before the figure arrives. One redraw function
 * updates both balance boxes from the shared state and the fields, and it runs on each edit and
 * when the fetch ends. The open function shows the dialog and, after an accepted adjustment,
 * reloads the ledger before reporting success.
 */
#include "banking/screens/cash_adjustment_dialog.h"

#include "banking/controllers/cash_controller.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_rules.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const QString kAdjustmentTag = QStringLiteral("cash");

// A tinted box: the caption on the left, the figure on the right.
QWidget* cashBalanceBox(const QString& objectName, const QString& caption, PlainLabel** value)
{
    const AppTheme theme = ThemeController::current();
    auto* box = new QWidget();
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_StyledBackground);
    QColor tint = theme.primary;
    tint.setAlphaF(0.08);
    // The selector names this one object, so the tint and rounded corners do not spread to the
    // labels inside.
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 10px; }").arg(objectName, UiKit::css(tint)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    auto* label = new PlainLabel(caption);
    label->styled(14, 600, theme.textPrimary);
    row->addWidget(label, 1);
    *value = new PlainLabel();
    (*value)->setObjectName(objectName + QStringLiteral("Value"));
    (*value)->styled(15, 700, theme.textPrimary);
    row->addWidget(*value);
    return box;
}

// Separates three situations: still loading, loaded with a balance, and finished without one. The
// flag is needed because an empty balance alone could mean either of the outer two.
struct CashAdjustmentState {
    std::optional<Money> current;
    bool loading = true;
};
} // namespace

namespace CashAdjustmentDialog {

QString money(const Money& value) { return value.format(QStringLiteral("KSh ")); }

// Gives the balance after the adjustment, or nothing while the current one is unknown. With 1,000
// at hand, a credit of 250 gives 1,250 and a debit of 1,200 gives -200. An unreadable amount
// counts as zero and an unchosen type changes nothing, so a half-filled form shows the current
// balance.
std::optional<Money> projected(std::optional<Money> current, const QString& type, const QString& amountText)
{
    if (!current)
        return std::nullopt;
    const Money now = *current;
    const Money amount = FormRules::parseAmount(amountText).value_or(Money());
    if (type == QLatin1String("credit"))
        return now + amount;
    if (type == QLatin1String("debit"))
        return now - amount;
    return now;
}

FormDialog* make(CashController* controller, QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Add Adjustment");
    o.submitLabel = QStringLiteral("Add Adjustment");
    o.maxWidth = 450;
    o.objectName = QStringLiteral("CashAdjustmentDialog");
    auto* dialog = new FormDialog(o, context);
    // Shared ownership lets the redraw function and the running fetch both hold the state, so it
    // lasts as long as the longer of them.
    auto state = std::make_shared<CashAdjustmentState>();

    PlainLabel* currentValue = nullptr;
    dialog->body()->addWidget(cashBalanceBox(QStringLiteral("cashCurrentBalance"), QStringLiteral("Current Balance:"), &currentValue));

    auto* type = new QComboBox();
    type->setObjectName(QStringLiteral("cashAdjustmentType"));
    type->setStyleSheet(UiKit::fieldStyle());
    type->setPlaceholderText(QStringLiteral("Select adjustment type"));
    type->addItem(QStringLiteral("Credit (Cash-in)"), QStringLiteral("credit"));
    type->addItem(QStringLiteral("Debit (Cash-out)"), QStringLiteral("debit"));
    // Clearing the selection after the items are added makes the user choose a direction; the rule
    // below and the form check both treat -1 as no choice.
    type->setCurrentIndex(-1);
    auto* typeField = dialog->add(new FormField(QStringLiteral("cashAdjustmentType"), QStringLiteral("Adjustment Type *"), type));
    typeField->addRule([type] { return type->currentIndex() < 0 ? QStringLiteral("Required") : QString(); });

    TextField::Options amountOptions;
    amountOptions.placeholder = QStringLiteral("0.00");
    amountOptions.prefix = QStringLiteral("KSh ");
    amountOptions.requiredMessage = QStringLiteral("Required");
    auto* amount = dialog->addText(QStringLiteral("cashAdjustmentAmount"), QStringLiteral("Amount *"), amountOptions);
    // Empty text passes this rule because the required message already covers it, so only text
    // that cannot be read as an amount is called invalid.
    amount->addRule([amount] {
        const QString text = amount->text().trimmed();
        return !text.isEmpty() && !FormRules::parseAmount(text) ? QStringLiteral("Invalid number") : QString();
    });
    if (amount->lineEdit())
        amount->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    // Full screen: the buttons sit above the projected balance.
    dialog->stackButtonsInBody(48);

    PlainLabel* projectedValue = nullptr;
    dialog->body()->addWidget(
        cashBalanceBox(QStringLiteral("cashProjectedBalance"), QStringLiteral("Projected Balance:"), &projectedValue));

    // While the balance loads, or when it is unknown, both boxes say so.
    auto redraw = [state, currentValue, projectedValue, type, amount] {
        // One word serves both boxes, since the projection is missing exactly when the current
        // balance is.
        const QString waiting = state->loading ? QStringLiteral("Loading...") : QStringLiteral("Unknown");
        currentValue->setText(state->current ? money(*state->current) : waiting);
        const std::optional<Money> next = projected(state->current, type->currentData().toString(), amount->text());
        projectedValue->setText(next ? money(*next) : waiting);
        const QColor color = !next ? Material::grey600 : (next->isNegative() ? Material::red : Material::green600);
        projectedValue->setStyleSheet(QStringLiteral("color: %1;").arg(UiKit::css(color)));
    };
    // The first draw puts "Loading..." in the boxes before any edit or fetch result arrives.
    redraw();
    QObject::connect(type, &QComboBox::currentIndexChanged, dialog, redraw);
    QObject::connect(amount, &TextField::textChanged, dialog, redraw);

    QPointer<CashController> c(controller);
    QPointer<FormDialog> guard(dialog);
    // The coroutine lambda captures nothing and takes all it needs as parameters. Parameters are
    // copied into the coroutine's own frame, whereas captures would stay in the lambda object,
    // which is destroyed when make returns, possibly before the fetch ends.
    auto readBalance = [](QPointer<CashController> c, QPointer<FormDialog> guard, std::shared_ptr<CashAdjustmentState> state,
                          std::function<void()> redraw) -> QCoro::Task<void> {
        std::optional<Money> balance;
        if (c)
            balance = co_await c->api().fetchCurrentCashBalance();
        // The labels that redraw writes to belong to the dialog, so a dialog closed during the
        // fetch must end the work here.
        if (!guard)
            co_return;
        // Without a balance the state stays empty while loading still ends, which turns
        // "Loading..." into "Unknown". The form can be submitted either way, as the projection is
        // only shown and never checked.
        if (balance)
            state->current = *balance;
        state->loading = false;
        redraw();
    };
    fireAndForget(readBalance(c, guard, state, redraw), kAdjustmentTag);

    QPointer<QWidget> where(context);
    // Adds what the field rules do not cover: the amount must be above zero, so 0 and negative
    // figures are refused. Each refusal shows a notice if the context widget still exists, and
    // returns false in either case.
    dialog->setFormCheck([type, amount, where] {
        auto notice = [where](const QString& text) {
            if (where)
                SnackBar::show(where, text, SnackBar::Kind::Error, std::chrono::milliseconds(4000));
            return false;
        };
        if (type->currentIndex() < 0)
            return notice(QStringLiteral("Please select an adjustment type"));
        if (!FormRules::parseAmount(amount->text()).value_or(Money()).isPositive())
            return notice(QStringLiteral("Please enter a valid amount greater than 0"));
        return true;
    });
    // The amount is sent without a sign of its own meaning; the direction travels separately as
    // "credit" or "debit", taken from the item's data and not its visible label.
    dialog->setReportedSubmit([c, type, amount]() -> QCoro::Task<bool> {
        if (!c)
            co_return false;
        const QString kind = type->currentData().toString();
        const Money value = FormRules::parseAmount(amount->text()).value_or(Money());
        co_return co_await c->addAdjustment(kind, value);
    });
    return dialog;
}

QCoro::Task<void> open(QWidget* context, CashController* controller)
{
    QPointer<CashController> c(controller);
    FormDialog* dialog = make(controller, context);
    const int result = co_await FormDialog::open(dialog, context);
    // A cancelled dialog changes nothing, so no reload follows. The controller is tested again
    // because it may have been destroyed while the dialog was open.
    if (result != ModalHost::Accepted || !c)
        co_return;
    // The rows shown (same page, same filters) now carry the adjustment.
    co_await c->ledger()->reload();
    // Success is reported only after the reload has finished, so the ledger has been asked for
    // fresh rows before the user sees the message.
    co_await DialogBridge::showSuccessDialog(QStringLiteral("Cash adjustment recorded successfully."), QStringLiteral("Success"));
}

} // namespace CashAdjustmentDialog
