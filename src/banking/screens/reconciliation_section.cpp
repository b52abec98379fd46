/*
 * Lists bank reconciliations as a table and as cards, and builds the dialogs that create, complete
 * or read one. The list lives in the controller; the section copies its rows into the model when
 * they change and asks for a first load when none was made. A row action goes through openRecord,
 * which picks the complete or the details dialog by isOpen(). The dialog builders are static and
 * return a widget; opening it is the caller's step. Both forms' submit callbacks hold the
 * controller weakly, turn the fields into values and return the controller's bool to the dialog.
 */
#include "banking/screens/reconciliation_section.h"

#include "banking/controllers/banking_controller.h"
#include "banking/screens/banking_cards.h"
#include "banking/screens/banking_format.h"
#include "foundation/async.h"
#include "lookups/bank_picker_source.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_rules.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kReconciliationTag = QStringLiteral("banking");

// The difference strip of the complete and details dialogs.
QWidget* reconciliationStrip(const std::optional<Money>& difference)
{
    // One tone colours the value and, at 12 percent opacity, the strip behind it, so the figure
    // and its background agree.
    const QColor tone = BankingFormat::differenceColor(difference);
    auto* strip = new QWidget();
    strip->setObjectName(QStringLiteral("differenceStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    QColor soft = tone;
    soft.setAlphaF(0.12);
    // The object name in the selector keeps the background and the rounded corners on the strip; a
    // bare rule would reach its child labels too.
    strip->setStyleSheet(QStringLiteral("#differenceStrip { background: %1; border-radius: 8px; }").arg(UiKit::css(soft)));
    auto* row = new QHBoxLayout(strip);
    row->addWidget(PlainLabel::make(QStringLiteral("Difference:"), 14, 600, ThemeController::current().textPrimary), 1);
    row->addWidget(PlainLabel::make(BankingFormat::money(difference), 14, 700, tone, QStringLiteral("differenceValue")));
    return strip;
}

QWidget* reconciliationRow(const QString& label, const QString& value, const QString& objectName)
{
    auto* row = new QWidget();
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* l = PlainLabel::make(label, 13, 600, ThemeController::current().textPrimary, QStringLiteral("rowLabel"));
    // The fixed label width lines up the values of rows stacked in one dialog. The value wraps, so
    // a long text such as a note grows downwards instead of widening the dialog.
    l->setFixedWidth(150);
    layout->addWidget(l);
    auto* v = PlainLabel::make(value, 13, 400, ThemeController::current().textPrimary, QStringLiteral("rowValue"));
    v->setWordWrap(true);
    layout->addWidget(v, 1);
    return row;
}
} // namespace

ReconciliationSection::ReconciliationSection(BankingController* c, QWidget* parent) : QWidget(parent), _controller(c)
{
    setObjectName(QStringLiteral("ReconciliationSection"));
    using Column = ReconciliationsModel::Column;
    Column account{.headerKey = QStringLiteral("account"), .weight = QFont::DemiBold};
    account.text = [](const ReconciliationRecord& r) { return r.accountName.value_or(QStringLiteral("N/A")); };
    Column date{.headerKey = QStringLiteral("statement_date")};
    date.text = [](const ReconciliationRecord& r) { return BankingFormat::date(r.statementDate); };
    Column statement{.headerKey = QStringLiteral("statement_balance"), .alignment = Qt::AlignRight | Qt::AlignVCenter};
    statement.text = [](const ReconciliationRecord& r) { return BankingFormat::money(r.statementBalance); };
    Column system{.headerKey = QStringLiteral("system_balance"), .alignment = Qt::AlignRight | Qt::AlignVCenter};
    system.text = [](const ReconciliationRecord& r) { return BankingFormat::money(r.systemBalance); };
    Column difference{.headerKey = QStringLiteral("difference"), .alignment = Qt::AlignRight | Qt::AlignVCenter,
                      .weight = QFont::DemiBold};
    // Text and colour read the same difference and use the same helpers as the strip in the
    // dialogs, so a record looks alike in both places.
    difference.text = [](const ReconciliationRecord& r) { return BankingFormat::money(r.difference); };
    difference.color = [](const ReconciliationRecord& r) { return BankingFormat::differenceColor(r.difference); };
    Column status{.headerKey = QStringLiteral("status"), .badge = true};
    status.text = [](const ReconciliationRecord& r) { return BankingFormat::statusChipText(r.reconciliationStatus); };
    status.color = [](const ReconciliationRecord& r) { return BankingFormat::statusChipColor(r.reconciliationStatus); };
    Column actions = ReconciliationsModel::keyedActionsCell(QStringLiteral("actions"));
    // A row offers a single action: "complete" while the record is open, "details" otherwise.
    // openRecord makes the same isOpen() test itself and never sees the action id, so the two
    // tests have to stay alike or the label would promise a different dialog.
    _model = new ReconciliationsModel(
        {account, date, statement, system, difference, status, actions},
        [](const ReconciliationRecord& r) {
            if (r.isOpen())
                return QList<RowAction>{{QStringLiteral("complete"), QStringLiteral("Complete Reconciliation"), Material::green600}};
            return QList<RowAction>{{QStringLiteral("details"), QStringLiteral("View Details")}};
        },
        this);
    ReconciliationList* list = c->reconciliationList();
    _page = BankingCards::frame(this,
                                {.title = QStringLiteral("Bank Reconciliation"), .primaryText = QStringLiteral("New Reconciliation"),
                                 .emptyIcon = QStringLiteral("scale"), .emptyTitle = QStringLiteral("No reconciliations yet"),
                                 .emptyMessage = QStringLiteral("Reconcile an account against its bank statement to see it here."),
                                 .primaryOnWideOnly = true},
                                _model, list);
    // Cards are drawn from the same model as the table, by row number, so one setRows call serves
    // both layouts.
    PaintedCardDelegate::install(_page->cards(), [this](int row, std::optional<double> windowWidth) {
        return BankingCards::reconciliationCard(_model->row(row), windowWidth);
    });
    // Replaces the model's rows with the list's on each rowsChanged.
    auto sync = [this, list] { _model->setRows(list->rows()); };
    connect(list, &PagedListBase::rowsChanged, this, sync);
    // Covers rows the controller already held before this section connected, for which no signal
    // will come.
    sync();
    connect(_page, &ListPageScaffold::primaryRequested, this, [this] {
        // The section can outlive the controller, so the weak pointer is tested when the button is
        // pressed, not when it is wired.
        if (_controller)
            fireAndForget(FormDialog::open(makeCreateDialog(_controller, this), this), kReconciliationTag);
    });
    // The record is needed just for the length of this call: openRecord builds the dialog before
    // it returns, and the builders copy what they use later.
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) { openRecord(_model->row(row)); });
    // Loaded on first display like the other sections, so a failure is not mistaken for an empty list.
    if (!list->state()->hasRequested() && !list->state()->isLoading())
        fireAndForget(list->refresh(), kReconciliationTag);
}

void ReconciliationSection::openRecord(const ReconciliationRecord& record)
{
    if (!_controller)
        return;
    if (record.isOpen())
        fireAndForget(FormDialog::open(makeCompleteDialog(_controller, record, this), this), kReconciliationTag);
    else
        fireAndForget(DialogUtils::showDialog(makeDetailsDialog(record), {}, this), kReconciliationTag);
}

FormDialog* ReconciliationSection::makeCreateDialog(BankingController* c, QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Create Reconciliation");
    o.submitLabel = QStringLiteral("Create Reconciliation");
    o.maxWidth = 500;
    o.objectName = QStringLiteral("CreateReconciliationDialog");
    auto* dialog = new FormDialog(o, context);
    // The pickers are children of the dialog, so they live as long as the rules and the submit
    // callback that capture them as plain pointers.
    auto* pickers = new BankAccountPickers(bankPickerSource(), {}, dialog);
    auto* bankField = dialog->add(new FormField(QStringLiteral("bankPicker"), QStringLiteral("Bank *"), pickers->banks()));
    // A rule returns the message to show, or an empty string when the field passes.
    bankField->addRule([pickers] { return pickers->bank() ? QString() : QStringLiteral("Please select a bank"); });
    auto* accountField =
        dialog->add(new FormField(QStringLiteral("accountPicker"), QStringLiteral("Bank Account *"), pickers->accounts()));
    accountField->addRule([pickers] { return pickers->account() ? QString() : QStringLiteral("Please select an account"); });
    // The field labels double as loading notes. Both texts are set on every change, so "Loading
    // accounts..." turns back into "Bank Account *" with the first change that finds
    // loadingAccounts() false.
    QObject::connect(pickers, &BankAccountPickers::changed, dialog, [=] {
        bankField->label()->setText(pickers->loadingBanks() ? QStringLiteral("Loading banks...") : QStringLiteral("Bank *"));
        accountField->label()->setText(pickers->loadingAccounts() ? QStringLiteral("Loading accounts...")
                                                                  : QStringLiteral("Bank Account *"));
    });
    auto* date = new DateField(QStringLiteral("statementDateField"), QStringLiteral("Statement Date"));
    // A statement can be dated from 1 January 2000 up to today, and today is read once, when the
    // dialog is built.
    date->setBounds(QDate(2000, 1, 1), QDate::currentDate());
    auto* dateField = dialog->add(new FormField(QStringLiteral("statementDateField"), QStringLiteral("Statement Date *"), date));
    dateField->addRule([date] { return date->date() ? QString() : QStringLiteral("Please select a statement date"); });
    // A balance must be given, but it may be negative or zero: an overdrawn account at -1500 and
    // an emptied one at 0 are both real statement balances.
    FormRules::AmountRules rules;
    rules.requiredMessage = QStringLiteral("Statement balance is required");
    rules.allowNegative = true;
    rules.allowZero = true;
    TextField::Options amountOptions;
    amountOptions.prefix = QStringLiteral("KSh ");
    auto* balance = dialog->addAmount(QStringLiteral("statementBalanceField"), QStringLiteral("Statement Balance *"), rules,
                                      amountOptions);
    TextField::Options notesOptions;
    notesOptions.lines = 3;
    auto* notes = dialog->addText(QStringLiteral("notesField"), QStringLiteral("Notes"), notesOptions);
    // Started after the change handler is connected, so the labels can follow the loading from its
    // beginning.
    pickers->start();
    QPointer<BankingController> controller(c);
    // The widgets are read at submit time through captured pointers, so the body holds what the
    // user last entered. If the controller has gone by then, the submit reports false and sends
    // nothing.
    dialog->setReportedSubmit([=]() -> QCoro::Task<bool> {
        if (!controller)
            co_return false;
        // Blank notes are sent as JSON null, not as an empty string: two spaces trim to nothing
        // and become null, while " ok " is sent as "ok".
        const QString n = notes->text().trimmed();
        // The account is dereferenced without a test here, so the account rule above must have
        // passed before this callback runs.
        QJsonObject body{{QStringLiteral("bank_account_id"), QJsonValue(*pickers->account())},
                         {QStringLiteral("statement_date"), date->isoText()},
                         {QStringLiteral("statement_balance"), balance->amount().value_or(Money()).toJson()},
                         {QStringLiteral("notes"), n.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(n)}};
        co_return co_await controller->createReconciliation(body);
    });
    return dialog;
}

FormDialog* ReconciliationSection::makeCompleteDialog(BankingController* c, const ReconciliationRecord& record,
                                                      QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Complete Reconciliation");
    o.submitLabel = QStringLiteral("Complete Reconciliation");
    o.maxWidth = 500;
    o.objectName = QStringLiteral("CompleteReconciliationDialog");
    auto* dialog = new FormDialog(o, context);
    const AppTheme theme = ThemeController::current();
    // The summary is fixed text taken from the record now; an open dialog does not follow later
    // changes of the list.
    dialog->body()->addWidget(PlainLabel::make(QStringLiteral("Account: ") + record.accountName.value_or(QStringLiteral("N/A")),
                                               14, 600, theme.textPrimary, QStringLiteral("summaryAccount")));
    dialog->body()->addWidget(reconciliationRow(QStringLiteral("Statement Balance:"), BankingFormat::money(record.statementBalance),
                                                QStringLiteral("summaryStatement")));
    dialog->body()->addWidget(reconciliationRow(QStringLiteral("System Balance:"), BankingFormat::money(record.systemBalance),
                                                QStringLiteral("summarySystem")));
    dialog->body()->addWidget(reconciliationStrip(record.difference));
    // An absent difference counts as zero, and then no adjustment is offered. With a difference of
    // -500 both fields appear; with 0 neither is made and the two pointers below stay null, which
    // the submit callback tests.
    const bool adjustable = !record.difference.value_or(Money()).isZero();
    TextField* amount = nullptr;
    TextField* description = nullptr;
    if (adjustable) {
        TextField::Options amountOptions;
        amountOptions.prefix = QStringLiteral("KSh ");
        amountOptions.note = QStringLiteral("Leave empty if no adjustment needed");
        // A text field with its own rule, since an empty amount is valid here, unlike the required
        // balance of the create dialog.
        amount = dialog->addText(QStringLiteral("adjustmentAmountField"), QStringLiteral("Adjustment Amount (if needed)"),
                                 amountOptions);
        // An amount that does not read as a number is refused rather than dropped.
        amount->addRule([amount] {
            const QString t = amount->text().trimmed();
            return t.isEmpty() || FormRules::parseAmount(t) ? QString() : QStringLiteral("Please enter a valid amount");
        });
        TextField::Options descriptionOptions;
        descriptionOptions.lines = 3;
        description = dialog->addText(QStringLiteral("adjustmentDescriptionField"), QStringLiteral("Adjustment Description"),
                                      descriptionOptions);
    }
    QPointer<BankingController> controller(c);
    // The id is copied because the callback runs after this function has returned, when the record
    // reference may no longer be valid. It stays optional and is handed on as such.
    const std::optional<qint64> id = record.id;
    dialog->setReportedSubmit([=]() -> QCoro::Task<bool> {
        if (!controller)
            co_return false;
        // Both stay unset unless their field exists and holds more than spaces, so a
        // reconciliation without a difference completes with neither. An amount of two spaces
        // stays unset, while "250" is parsed and passed on as a value.
        std::optional<Money> value;
        std::optional<QString> text;
        if (amount && !amount->text().trimmed().isEmpty())
            value = FormRules::parseAmount(amount->text());
        if (description && !description->text().trimmed().isEmpty())
            text = description->text().trimmed();
        co_return co_await controller->completeReconciliation(id, value, text);
    });
    return dialog;
}

QWidget* ReconciliationSection::makeDetailsDialog(const ReconciliationRecord& record)
{
    // Built without a parent and not yet shown; the caller must hand it to a dialog host, as
    // openRecord does through showDialog.
    auto* dialog = new QWidget();
    UiKit::dialogSurface(dialog, QStringLiteral("ReconciliationDetailsDialog"), QStringLiteral("Reconciliation Details"));
    dialog->setFixedWidth(600);
    const AppTheme theme = ThemeController::current();
    auto* col = new QVBoxLayout(dialog);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(10);
    auto* title = new QHBoxLayout();
    title->addWidget(PlainLabel::make(QStringLiteral("Reconciliation Details"), 18, 700, theme.textPrimary), 1);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 20);
    title->addWidget(close);
    col->addLayout(title);
    auto orNa = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("N/A")); };
    col->addWidget(reconciliationRow(QStringLiteral("Account"), orNa(record.accountName), QStringLiteral("accountRow")));
    col->addWidget(reconciliationRow(QStringLiteral("Bank"), orNa(record.bankName), QStringLiteral("bankRow")));
    col->addWidget(reconciliationRow(QStringLiteral("Statement Date"), BankingFormat::date(record.statementDate),
                                     QStringLiteral("statementDateRow")));
    col->addWidget(reconciliationRow(QStringLiteral("Statement Balance"), BankingFormat::money(record.statementBalance),
                                     QStringLiteral("statementBalanceRow")));
    col->addWidget(reconciliationRow(QStringLiteral("System Balance"), BankingFormat::money(record.systemBalance),
                                     QStringLiteral("systemBalanceRow")));
    col->addWidget(reconciliationStrip(record.difference));
    // Prints the status as the record holds it, where the table passes it through statusChipText.
    col->addWidget(reconciliationRow(QStringLiteral("Status"), orNa(record.reconciliationStatus), QStringLiteral("statusRow")));
    // Notes and the reconciled time get a row only when present, while an absent account, bank or
    // status keeps its row and reads "N/A".
    if (record.notes && !record.notes->isEmpty())
        col->addWidget(reconciliationRow(QStringLiteral("Notes"), *record.notes, QStringLiteral("notesRow")));
    if (record.reconciledAt)
        col->addWidget(reconciliationRow(QStringLiteral("Reconciled At"), BankingFormat::reconciledAt(record.reconciledAt),
                                         QStringLiteral("reconciledAtRow")));
    auto* done = new QPushButton(QStringLiteral("Close"));
    done->setObjectName(QStringLiteral("closeButton"));
    UiKit::styleFilledButton(done, theme.primary, 10, 14);
    col->addWidget(done);
    // The host is looked up at the click, since the dialog has none yet while it is being built.
    // Both close controls report Accepted, so the result does not tell which one was used; without
    // a host a click does nothing.
    auto finish = [dialog] {
        if (ModalHost* host = ModalHost::hostOf(dialog))
            host->finish(ModalHost::Accepted);
    };
    QObject::connect(done, &QPushButton::clicked, dialog, finish);
    QObject::connect(close, &QToolButton::clicked, dialog, finish);
    return dialog;
}
