/*
 * Runs a modal flow that approves or processes a batch of landlord settlements chosen by the
 * controller's current filters. The form is a child of its FormDialog and keeps its state in plain
 * members: loaded rows, ticked ids, action, payment choice. Changes to that state end in sync,
 * which redraws the widgets from it. Continue checks the selection, asks for confirmation and
 * sends the batch through the controller. The result reaches open through a shared outcome object,
 * because it is reported after the dialog has closed. Work that waits for an answer holds guarded
 * pointers, since the form can be deleted meanwhile.
 */
#include "settlements/screens/batch_action_dialog.h"

#include "banking/api/cash_api_service.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/registry.h"
#include "lookups/bank_picker_source.h"
#include "settlements/controllers/landlord_settlements_controller.h"
#include "lookups/models/pick_entries.h"
#include "settlements/models/settlement_rows.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {
const QString kBatchTag = QStringLiteral("settlements");

using SettlementRows::textOr;

CashApiService* batchCashService()
{
    // Hands out the registry's CashApiService and registers one on the first call. Later dialogs
    // find that same instance and share it, so the form keeps a plain pointer and must not delete
    // it.
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<CashApiService>())
        registry.put(new CashApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    return &registry.find<CashApiService>();
}

// A tinted panel with rounded corners; its column is returned through `column`.
QWidget* batchPanel(const QString& objectName, const QColor& tint, QVBoxLayout** column)
{
    // The tint is used at different strengths: the fill has 18 % opacity on a dark theme and 8 %
    // on a light one, the border 35 % on both. The theme is read once, so a panel keeps the
    // colours it was built with.
    auto* panel = new QWidget();
    panel->setObjectName(objectName);
    panel->setAttribute(Qt::WA_StyledBackground);
    const bool dark = ThemeController::current().dark;
    // The selector names this one object, which keeps the border and fill off the child widgets;
    // an unqualified rule would cascade to the labels and boxes inside. The object name is
    // therefore required and has to be usable as a style-sheet id.
    panel->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                             .arg(objectName, UiKit::css(Material::withOpacity(tint, dark ? 0.18 : 0.08)),
                                  UiKit::css(Material::withOpacity(tint, 0.35))));
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(8);
    *column = col;
    return panel;
}

QWidget* batchHeader(const QString& icon, const QString& text, const QColor& colour)
{
    auto* row = new QWidget();
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(UiKit::iconLabel(icon, icon, colour, 18));
    // Stretch 1 gives the text the spare width, so a widget added afterwards, such as the edit
    // button in buildFilterPanel, lands at the right edge.
    line->addWidget(PlainLabel::make(text, 14, 600, colour), 1);
    return row;
}

QWidget* captioned(const QString& caption, QWidget* field)
{
    auto* box = new QWidget();
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(PlainLabel::make(caption, 13, 500, ThemeController::current().textPrimary));
    col->addWidget(field);
    return box;
}

QComboBox* batchCombo(const QString& objectName, const QString& accessibleName)
{
    auto* box = new QComboBox();
    box->setObjectName(objectName);
    box->setAccessibleName(accessibleName);
    box->setStyleSheet(UiKit::fieldStyle());
    return box;
}

// One line of a detail card: the label in a 70 px column, the value wrapping beside it.
QWidget* infoRow(const QString& label, const QString& value)
{
    const AppTheme theme = ThemeController::current();
    auto* row = new QWidget();
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 4);
    line->setSpacing(6);
    PlainLabel* l = PlainLabel::make(label, 12, 500, Material::grey600);
    l->setFixedWidth(70);
    // Top alignment keeps the label level with the first line of a value that wraps onto several.
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->addWidget(l);
    line->addWidget(PlainLabel::make(value, 12, 400, theme.textPrimary)->wrapped(), 1);
    return row;
}

// Reads the same net_payable field that selectedTotal adds up, so the row amounts and the total
// come from one source.
QString batchAmount(const QJsonObject& row) { return SettlementRows::amountText(row, QStringLiteral("net_payable")); }

QWidget* titleBadge(const QString& icon, const QColor& colour) { return UiKit::iconLabel(icon, icon, colour, 22); }
} // namespace

// ---------------------------------------------------------------- the dialog

BatchActionDialog::BatchActionDialog(FormDialog* dialog, LandlordSettlementsController* controller)
    : QObject(dialog), _dialog(dialog), _c(controller), _cashApi(batchCashService())
{
    // The four build methods run before the closing sync, because sync dereferences the widgets
    // they create without checking them. The dialog is the QObject parent and so deletes the form.
    // A null controller is accepted here: its signal connections are simply skipped.
    setObjectName(QStringLiteral("batchActionForm"));
    QVBoxLayout* body = dialog->body();
    buildFilterPanel(body);
    buildSummary(body);
    buildActionPanel(body);
    buildPaymentPanel(body);
    if (controller)
        connect(controller, &LandlordSettlementsController::filtersChanged, this, &BatchActionDialog::sync);
    if (controller)
        connect(controller, &LandlordSettlementsController::picksChanged, this, &BatchActionDialog::sync);
    if (controller)
        connect(controller, &LandlordSettlementsController::batchProcessingChanged, this, &BatchActionDialog::sync);
    connect(dialog, &FormDialog::busyChanged, this, &BatchActionDialog::sync);
    QPointer<BatchActionDialog> self(this);
    // The dialog keeps this callback, so it captures a guarded pointer and answers false once the
    // form is gone. The answer of continuePressed is passed on unchanged; it is true only after
    // the controller has reported a successful batch.
    dialog->setReportedSubmit([self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_return co_await self->continuePressed();
    });
    sync();
}

// Lays out the filter lines with empty values; the texts come later, from sync, each time the
// controller announces a change.
void BatchActionDialog::buildFilterPanel(QVBoxLayout* body)
{
    QVBoxLayout* col = nullptr;
    QWidget* panel = batchPanel(QStringLiteral("batchFiltersPanel"), Material::blue, &col);
    auto* header = batchHeader(QStringLiteral("filter"), QStringLiteral("Current Filters"), Material::blue800);
    _modify = UiKit::iconButton(QStringLiteral("edit"), QStringLiteral("edit"), QStringLiteral("Modify filters"),
                                Material::blue800, 18);
    _modify->setObjectName(QStringLiteral("batchModifyFilters"));
    // The cast relies on batchHeader using a QHBoxLayout. If that helper changes its layout type,
    // this line has to change with it.
    static_cast<QHBoxLayout*>(header->layout())->addWidget(_modify);
    connect(_modify, &QToolButton::clicked, this, [this] { fireAndForget(showFilterDialog(), kBatchTag); });
    col->addWidget(header);
    const AppTheme theme = ThemeController::current();
    // The order of these labels must match the order of the pairs from the controller's
    // exportSummary, because sync matches them by position only. A label inserted in the middle
    // would show its neighbour's value.
    for (const QString& label : {QStringLiteral("Landlord"), QStringLiteral("Property"), QStringLiteral("Unit"),
                                 QStringLiteral("Status"), QStringLiteral("Date Range")}) {
        auto* row = new QWidget();
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        PlainLabel* l = PlainLabel::make(label + QStringLiteral(":"), 13, 500, Material::grey700);
        l->setFixedWidth(100);
        line->addWidget(l);
        // The object name is the label without its spaces, so "Date Range" gives
        // batchFilterDateRange. QString(label) makes a copy first, because remove edits a string
        // in place and label is const.
        PlainLabel* value = PlainLabel::make(QString(), 13, 400, theme.textPrimary,
                                             QStringLiteral("batchFilter") + QString(label).remove(QLatin1Char(' ')));
        value->setTextFormat(Qt::PlainText);
        value->setMinimumWidth(0);
        // With the Ignored policy a long name cannot widen the dialog. The label is cut to the
        // width available, and sync puts the full value into its tooltip.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(value, 1);
        _filterValues.append(value);
        col->addWidget(row);
    }
    body->addWidget(panel);
}

// Builds three panels that take turns in one place on the form: loading, error and summary. All
// are added to the body here, and the choice of which one shows is left to sync.
void BatchActionDialog::buildSummary(QVBoxLayout* body)
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    _loadingPanel = batchPanel(QStringLiteral("batchLoadingPanel"), Material::amber, &col);
    auto* loadingRow = new QHBoxLayout();
    auto* spin = new DotSpinner(Material::orange800, 16);
    spin->setAccessibleName(QStringLiteral("Loading"));
    loadingRow->addWidget(spin);
    loadingRow->addWidget(PlainLabel::make(QStringLiteral("Loading batch summary..."), 13, 500, theme.textPrimary), 1);
    col->addLayout(loadingRow);
    body->addWidget(_loadingPanel);

    // batchPanel overwrites col, so from here on col means the error panel's column, and further
    // down the summary panel's. A panel's widgets must be added before the next batchPanel call.
    _errorPanel = batchPanel(QStringLiteral("batchErrorPanel"), Material::red, &col);
    auto* errorRow = new QHBoxLayout();
    errorRow->addWidget(UiKit::iconLabel(QStringLiteral("alert-circle"), QStringLiteral("error"), Material::red600, 18));
    _errorLine = PlainLabel::make(QString(), 13, 500, Material::red600, QStringLiteral("batchErrorText"));
    _errorLine->setTextFormat(Qt::PlainText);
    _errorLine->setWordWrap(true);
    errorRow->addWidget(_errorLine, 1);
    col->addLayout(errorRow);
    body->addWidget(_errorPanel);

    _summaryPanel = batchPanel(QStringLiteral("batchSummaryPanel"), Material::green, &col);
    col->addWidget(batchHeader(QStringLiteral("circle-check"), QStringLiteral("Batch Summary"), Material::green800));
    auto* figures = new QHBoxLayout();
    // Puts a value label under a caption and stores it through the pointer argument, which gives
    // sync a member to write to. The lambda captures locals by reference, so it must not outlive
    // this method.
    auto figure = [&](const QString& caption, PlainLabel** value, const QString& name) {
        auto* box = new QVBoxLayout();
        box->addWidget(PlainLabel::make(caption, 12, 500, Material::grey700));
        *value = PlainLabel::make(QString(), 18, 700, theme.textPrimary, name);
        box->addWidget(*value);
        figures->addLayout(box, 1);
    };
    figure(QStringLiteral("Items"), &_items, QStringLiteral("batchItems"));
    figure(QStringLiteral("Total Payable"), &_total, QStringLiteral("batchTotal"));
    col->addLayout(figures);
    _detailsButton = new QPushButton();
    _detailsButton->setObjectName(QStringLiteral("batchDetailsButton"));
    _detailsButton->setFlat(true);
    _detailsButton->setCursor(Qt::PointingHandCursor);
    connect(_detailsButton, &QPushButton::clicked, this, [this] { setDetailsShown(!_details); });
    col->addWidget(_detailsButton, 0, Qt::AlignLeft);
    auto* listContent = new QWidget();
    // Holds the detail rows. fillDetails empties and refills this layout after a load, while the
    // scroll area around it stays in place and is only shown or hidden by sync.
    _detailsRows = new QVBoxLayout(listContent);
    _detailsRows->setContentsMargins(8, 4, 8, 4);
    _detailsRows->setSpacing(0);
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("batchDetailsList"));
    scroll->setWidgetResizable(true);
    scroll->setWidget(listContent);
    scroll->setMaximumHeight(200);
    scroll->setStyleSheet(QStringLiteral("#batchDetailsList { background: %1; border: 1px solid %2; border-radius: 6px; }")
                              .arg(UiKit::css(theme.cardColor), UiKit::css(theme.divider)));
    _detailsList = scroll;
    col->addWidget(scroll);
    body->addWidget(_summaryPanel);
}

// Offers the two batch actions with nothing chosen at first: index -1 shows the placeholder, so
// the user has to pick an action before Continue becomes available.
void BatchActionDialog::buildActionPanel(QVBoxLayout* body)
{
    QVBoxLayout* col = nullptr;
    QWidget* panel = batchPanel(QStringLiteral("batchActionPanel"), Material::orange, &col);
    col->addWidget(batchHeader(QStringLiteral("settings"), QStringLiteral("Action Configuration"), Material::orange800));
    _actionBox = batchCombo(QStringLiteral("batchAction"), QStringLiteral("What would you like to do?"));
    _actionBox->setPlaceholderText(QStringLiteral("Select"));
    // The second argument is the key that the form compares, validates by and sends to the
    // controller; the first is display text. sync finds the entry to show by searching for the
    // key, so a renamed key must be changed in those places too.
    _actionBox->addItem(QStringLiteral("Approve All"), QStringLiteral("approve"));
    _actionBox->addItem(QStringLiteral("Process All"), QStringLiteral("process"));
    _actionBox->setCurrentIndex(-1);
    // activated is emitted for a choice made by the user and not for setCurrentIndex in code. sync
    // can therefore set the index freely without calling chooseAction again, which a
    // currentIndexChanged connection would do.
    connect(_actionBox, &QComboBox::activated, this, [this](int index) { chooseAction(_actionBox->itemData(index).toString()); });
    col->addWidget(captioned(QStringLiteral("What would you like to do?"), _actionBox));
    body->addWidget(panel);
}

// Builds the payment fields once, whatever the action. sync shows the panel only while the action
// is "process", and inside it either the bank fields or the cash balance, depending on the method.
void BatchActionDialog::buildPaymentPanel(QVBoxLayout* body)
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    _paymentPanel = batchPanel(QStringLiteral("batchPaymentPanel"), Material::teal, &col);
    col->addWidget(batchHeader(QStringLiteral("wallet"), QStringLiteral("Payment Details"), Material::teal));
    _methodBox = batchCombo(QStringLiteral("batchMethod"), QStringLiteral("Payment Method"));
    _methodBox->setPlaceholderText(QStringLiteral("Select"));
    _methodBox->addItem(QStringLiteral("Bank"), QStringLiteral("bank"));
    _methodBox->addItem(QStringLiteral("Cash"), QStringLiteral("cash"));
    _methodBox->setCurrentIndex(-1);
    connect(_methodBox, &QComboBox::activated, this, [this](int index) { chooseMethod(_methodBox->itemData(index).toString()); });
    col->addWidget(captioned(QStringLiteral("Payment Method"), _methodBox));

    BankAccountPickers::Options po;
    po.bankFallbackName = QStringLiteral("Bank");
    po.banksFailure = QStringLiteral("Failed to load banks.");
    po.accountsFailure = QStringLiteral("Failed to load bank accounts.");
    po.keepBanksOnFailure = true;
    // Joins name and number: account_name "Main" with account_number "123" reads "Main - 123".
    // When account_name is missing or null the name field takes its place, with "Account" as the
    // default text. The confirmation dialog reuses this label.
    po.accountLabel = [](const QJsonObject& a) {
        QString name = textOr(a, QStringLiteral("account_name"), QString());
        if (a.value(QStringLiteral("account_name")).isUndefined() || a.value(QStringLiteral("account_name")).isNull())
            name = textOr(a, QStringLiteral("name"), QStringLiteral("Account"));
        return name + QStringLiteral(" - ") + textOr(a, QStringLiteral("account_number"), QString());
    };
    _pickers = new BankAccountPickers(bankPickerSource(), po, this);
    _pickers->banks()->setObjectName(QStringLiteral("batchBank"));
    _pickers->accounts()->setObjectName(QStringLiteral("batchAccount"));
    _pickers->banks()->setAccessibleName(QStringLiteral("Bank"));
    _pickers->accounts()->setAccessibleName(QStringLiteral("Account"));
    for (QComboBox* box : {_pickers->banks(), _pickers->accounts()}) {
        box->setStyleSheet(UiKit::fieldStyle());
        box->setPlaceholderText(QStringLiteral("Select"));
    }
    // The captioned wrapper is stored, not just the pick-list, so that hiding it takes the caption
    // and spinner away with the box.
    _bankField = captioned(QStringLiteral("Bank"), DotSpinner::besideField(_pickers->banks(), &_bankSpinner));
    _accountField = captioned(QStringLiteral("Account"), DotSpinner::besideField(_pickers->accounts(), &_accountSpinner));
    col->addWidget(_bankField);
    col->addWidget(_accountField);
    connect(_pickers, &BankAccountPickers::changed, this, &BatchActionDialog::sync);

    auto* spin = new DotSpinner(theme.primary, 24);
    spin->setObjectName(QStringLiteral("batchCashSpinner"));
    spin->setAccessibleName(QStringLiteral("Loading cash balance"));
    _cashSpinner = spin;
    col->addWidget(spin, 0, Qt::AlignHCenter);
    _cashBox = new QWidget();
    auto* cashRow = new QHBoxLayout(_cashBox);
    cashRow->setContentsMargins(0, 0, 0, 0);
    cashRow->addWidget(PlainLabel::make(QStringLiteral("Available Cash Balance"), 13, 500, theme.textPrimary), 1);
    _cashValue = PlainLabel::make(QString(), 14, 700, theme.textPrimary, QStringLiteral("batchCashValue"));
    cashRow->addWidget(_cashValue);
    col->addWidget(_cashBox);
    body->addWidget(_paymentPanel);
}

QList<QPair<QString, QString>> BatchActionDialog::filterSummary() const
{
    return _c ? _c->exportSummary() : QList<QPair<QString, QString>>{};
}

// Walks the loaded rows instead of the id set, so the result keeps the order of the list: rows 4,
// 7 and 9 with 9 and 4 ticked give 4, 9. Rows without an id are left out, so callers may
// dereference idOf on what they get.
QList<QJsonObject> BatchActionDialog::selectedRows() const
{
    QList<QJsonObject> out;
    for (const QJsonObject& row : _rows) {
        const std::optional<qint64> id = SettlementRows::idOf(row);
        if (id && _selection.contains(*id))
            out.append(row);
    }
    return out;
}

Money BatchActionDialog::selectedTotal() const
{
    // Added up afresh on each call instead of being kept in a member, so the total cannot drift
    // away from the ticked rows.
    return Money::sumOf(selectedRows(), [](const QJsonObject& row) { return SettlementRows::amountOf(row, QStringLiteral("net_payable")); });
}

// Decides whether Continue is available. Approving needs an action and loaded rows; processing
// also needs the cash method, or the bank method together with a chosen account. For example,
// "process" with "bank" and no account gives false. Ticks are not examined here: submit turns down
// an empty selection.
bool BatchActionDialog::canContinue() const
{
    if (!_action || _loading || _rows.isEmpty())
        return false;
    if (*_action == QLatin1String("process"))
        return _method == QLatin1String("cash") || (_method == QLatin1String("bank") && _pickers->account().has_value());
    return true;
}

QPushButton* BatchActionDialog::continueButton() const { return _dialog ? _dialog->submitButton() : nullptr; }

// Starts a fresh load of the rows that match the filters. The state is reset and drawn first, so
// the loading panel replaces old rows or an old error before the request goes out. Without a
// controller nothing happens.
void BatchActionDialog::loadBatchData()
{
    if (!_c)
        return;
    _loaded = false;
    _loading = true;
    _error.reset();
    sync();
    const LatestRequest::Ticket ticket = _candidates.begin();
    QPointer<BatchActionDialog> self(this);
    // The coroutine lambda has no captures and takes what it needs as parameters. Parameters are
    // copied into the coroutine frame, whereas captures would live in the temporary closure, which
    // is destroyed at the end of this statement while the request may still be waiting.
    fireAndForget([](QPointer<BatchActionDialog> self, QPointer<LandlordSettlementsController> c,
                     LatestRequest::Ticket ticket) -> QCoro::Task<void> {
        QList<QJsonObject> rows;
        std::exception_ptr failure;
        try {
            rows = co_await c->fetchBatchSettlements();
        } catch (...) {
            // The failure is kept instead of being handled at once, so that the staleness check
            // below covers errors as well. If load A fails after load B has started, A's error is
            // dropped and B still decides what is shown.
            failure = std::current_exception();
        }
        // The dialog closed, or a newer load (other filters) superseded this one.
        if (!self || !ticket.isCurrent())
            co_return;
        // Ticks from an earlier load do not carry over. After a success each row with an id is
        // ticked again, so the user begins with the whole batch and unticks what should stay out;
        // after a failure both rows and ticks are empty.
        self->_selection.clear();
        if (failure) {
            self->_rows.clear();
            self->_error = QStringLiteral("Failed to load batch settlement details: ") + describeFailure(failure);
        } else {
            self->_rows = rows;
            self->_loaded = true;
            for (const QJsonObject& row : rows)
                if (const std::optional<qint64> id = SettlementRows::idOf(row))
                    self->_selection.insert(*id);
        }
        // The flag is cleared here, past the staleness check, and not by a superseded load, since
        // the newer one is still running. The detail rows are rebuilt before sync, which expects
        // the data to be settled.
        self->_loading = false;
        self->fillDetails();
        self->sync();
    }(self, _c, ticket), kBatchTag);
}

// Rebuilds the detail list from the loaded rows and the current ticks. It keeps one rule that
// setSelected depends on: the checkbox at position i belongs to the row at position i, including
// rows whose box is disabled.
void BatchActionDialog::fillDetails()
{
    // takeAt hands over the layout item but not the widget it wraps, so the two are released
    // separately. The widget goes through deleteLater in case events are still queued for it; the
    // closing stretch has no widget, so just its item is deleted.
    while (QLayoutItem* item = _detailsRows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The old checkboxes are on their way out, so the pointers to them must go before new ones are
    // added.
    _boxes.clear();
    const AppTheme theme = ThemeController::current();
    for (int i = 0; i < _rows.size(); ++i) {
        const QJsonObject& row = _rows.at(i);
        if (i > 0)
            _detailsRows->addWidget(UiKit::divider());
        auto* line = new QWidget();
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 4, 0, 4);
        auto* box = new QCheckBox();
        const std::optional<qint64> id = SettlementRows::idOf(row);
        const QString landlord = textOr(row, QStringLiteral("landlord_name"));
        // Both values go in through one arg call. With two chained calls, a "%2" inside the first
        // value would be taken for a marker and replaced.
        box->setAccessibleName(QStringLiteral("Select settlement #%1, %2").arg(textOr(row, QStringLiteral("id"), QString()), landlord));
        // The tick is set before toggled is connected, so building the list does not call
        // setSelected for the rows.
        box->setChecked(id && _selection.contains(*id));
        // A row without a usable id can never be selected.
        box->setEnabled(id.has_value());
        if (id)
            connect(box, &QCheckBox::toggled, this, [this, n = *id](bool on) { setSelected(n, on); });
        h->addWidget(box);
        PlainLabel* text = PlainLabel::make(landlord + QStringLiteral(" • ") + textOr(row, QStringLiteral("property_name")) +
                                                QStringLiteral(" • ") + textOr(row, QStringLiteral("unit_label")),
                                            13, 400, theme.textPrimary);
        text->setTextFormat(Qt::PlainText);
        // Lets a long description give way, so the amount at the end of the line stays visible.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(text, 1);
        h->addWidget(PlainLabel::make(batchAmount(row), 13, 600, theme.textPrimary));
        _detailsRows->addWidget(line);
        _boxes.append(box);
    }
    _detailsRows->addStretch(1);
}

void BatchActionDialog::setDetailsShown(bool shown)
{
    _details = shown;
    sync();
}

// The one way to change a tick, used by the checkboxes and by the removal of refused rows. It
// updates the id set, brings the checkboxes into line and redraws the totals.
void BatchActionDialog::setSelected(qint64 id, bool selected)
{
    bool known = false;
    for (const QJsonObject& row : _rows)
        known = known || SettlementRows::idOf(row) == id;
    // An id that is not among the loaded rows is ignored. This matters when a refusal dialog is
    // answered after a reload: its ids may belong to rows that are gone, and they must not enter
    // the set.
    if (!known)
        return;
    if (selected)
        _selection.insert(id);
    else
        _selection.remove(id);
    for (int i = 0; i < _rows.size() && i < _boxes.size(); ++i)
        if (SettlementRows::idOf(_rows.at(i)) == id && _boxes.at(i)->isChecked() != selected) {
            // Without the blocker, setChecked would emit toggled and call back into this method.
            // The checkbox the user clicked already has the right state and is skipped; the loop
            // serves calls from code and further rows with the same id.
            const QSignalBlocker block(_boxes.at(i));
            _boxes.at(i)->setChecked(selected);
        }
    sync();
}

// Takes on a new action only if the validator for it accepts the ticked rows. On a refusal the
// action in force stays as it is and the refusal dialog opens, with the option to untick the
// offending rows.
void BatchActionDialog::chooseAction(const QString& action)
{
    const std::optional<BatchChecks::Result> refused = action == QLatin1String("process")
                                                           ? BatchChecks::validateForProcessing(_rows, _selection)
                                                           : BatchChecks::validateForApproval(_rows, _selection);
    if (refused) {
        sync(); // the pick-list goes on showing the action in force
        QPointer<BatchActionDialog> self(this);
        // Counts the dialogs open on top of this form. The increment is undone once the dialog has
        // answered; if the form was deleted meanwhile, the counter went with it and must not be
        // touched.
        ++_inner;
        fireAndForget([](QPointer<BatchActionDialog> self, QString action, BatchChecks::Result refused) -> QCoro::Task<void> {
            const bool removed = co_await showRefusal(self->_dialog, Trigger::ActionChoice, action, refused);
            if (!self)
                co_return;
            --self->_inner;
            if (!removed)
                co_return;
            // The ids come from the copy of the result passed into the coroutine, so they are
            // still valid however long the dialog stayed open.
            for (qint64 id : refused.invalidIds)
                self->setSelected(id, false);
            if (action == QLatin1String("approve"))
                self->_action = action;
            self->sync();
        }(self, action, *refused), kBatchTag);
        return;
    }
    // A newly accepted action starts with no payment choice. Invalidating the cash read makes a
    // balance still under way arrive as stale, and since a stale answer does not clear the loading
    // flag, it is cleared here.
    _action = action;
    _method.reset();
    _cashRead.invalidate();
    _cashLoading = false;
    _pickers->clearChoice();
    sync();
}

// Switches the payment method and drops what belonged to the previous one: the chosen bank and
// account, and any cash read still under way.
void BatchActionDialog::chooseMethod(const QString& method)
{
    _method = method;
    _cashRead.invalidate();
    _cashLoading = false;
    _pickers->clearChoice();
    // The bank list is fetched when it is empty and reused afterwards, so switching from bank to
    // cash and back does not request it again. The cash balance, in contrast, is read anew each
    // time cash is chosen.
    if (method == QLatin1String("bank") && _pickers->banks()->count() == 0)
        _pickers->reloadBanks();
    if (method == QLatin1String("cash"))
        loadCash();
    sync();
}

// Reads the current cash balance for display. The ticket ties the answer to this request, and a
// later choice of action or method invalidates it.
void BatchActionDialog::loadCash()
{
    const LatestRequest::Ticket ticket = _cashRead.begin();
    _cashLoading = true;
    sync();
    QPointer<BatchActionDialog> self(this);
    fireAndForget([](QPointer<BatchActionDialog> self, CashApiService* api, LatestRequest::Ticket ticket) -> QCoro::Task<void> {
        const std::optional<Money> balance = co_await api->fetchCurrentCashBalance();
        // A stale answer changes nothing, not even the loading flag, because whoever invalidated
        // the ticket has already set that flag for the new state.
        if (!self || !ticket.isCurrent())
            co_return;
        self->_cash = balance.value_or(Money());
        self->_cashLoading = false;
        self->sync();
    }(self, _cashApi, ticket), kBatchTag);
}

// Draws the widgets from the form's state and changes none of that state itself, so it can be
// called after any change and more than once. Code that alters the rows, ticks, action or payment
// choice has to call it afterwards, or the screen keeps showing the old state.
void BatchActionDialog::sync()
{
    if (_c) {
        const QList<QPair<QString, QString>> lines = filterSummary();
        // Pairs the labels with the summary lines by position and stops at the shorter list, so a
        // summary of fewer lines leaves the remaining labels as they are.
        for (int i = 0; i < _filterValues.size() && i < lines.size(); ++i) {
            _filterValues.at(i)->setText(lines.at(i).second);
            PlainLabel::setPlainToolTip(_filterValues.at(i), lines.at(i).second);
        }
    }
    // These three conditions exclude each other, so exactly one panel shows: loading while a load
    // runs, error when it ended with a failure, summary otherwise.
    _loadingPanel->setVisible(_loading && !_loaded);
    _errorPanel->setVisible(!(_loading && !_loaded) && _error.has_value());
    _summaryPanel->setVisible(!(_loading && !_loaded) && !_error);
    _errorLine->setText(_error.value_or(QString()));
    _items->setText(QString::number(selectedRows().size()));
    _total->setText(SettlementRows::amountText(selectedTotal()));
    _detailsButton->setText(_details ? QStringLiteral("Hide Details") : QStringLiteral("View Details"));
    _detailsButton->setIcon(UiKit::icon(_details ? QStringLiteral("chevron-up") : QStringLiteral("chevron-down"),
                                        _details ? QStringLiteral("up") : QStringLiteral("down"), Material::green800, 18));
    _detailsList->setVisible(_details);

    // Puts the pick-list back on the action in force. After a refused choice this undoes what the
    // user just selected; with no action, index -1 brings the placeholder back.
    _actionBox->setCurrentIndex(_action ? _actionBox->findData(*_action) : -1);
    const bool process = _action == QLatin1String("process");
    _paymentPanel->setVisible(process);
    _methodBox->setCurrentIndex(_method ? _methodBox->findData(*_method) : -1);
    const bool bank = _method == QLatin1String("bank");
    const bool cash = _method == QLatin1String("cash");
    _bankField->setVisible(bank);
    // The account field waits for a bank, since the accounts offered depend on the bank chosen.
    _accountField->setVisible(bank && _pickers->bank().has_value());
    _bankSpinner->setVisible(_pickers->loadingBanks());
    _accountSpinner->setVisible(_pickers->loadingAccounts());
    _pickers->banks()->setEnabled(!_pickers->loadingBanks());
    _pickers->accounts()->setEnabled(!_pickers->loadingAccounts());
    _cashSpinner->setVisible(cash && _cashLoading);
    _cashBox->setVisible(cash && !_cashLoading);
    _cashValue->setText(SettlementRows::amountText(_cash));

    // While the dialog is busy the button's state is left alone. The busyChanged connection calls
    // sync again when that ends, and the button is then set from the current state.
    if (_dialog && _dialog->submitButton() && !_dialog->isBusy())
        _dialog->submitButton()->setEnabled(canContinue() && !(_c && _c->isBatchProcessing()));
}

QCoro::Task<bool> BatchActionDialog::continuePressed()
{
    // One batch at a time, and never over a load that is still running.
    if (!_c || !canContinue() || _c->isBatchProcessing())
        co_return false;
    // Copied into the coroutine frame because the form, and its action member with it, may be gone
    // after one of the waits below.
    const QString action = *_action;
    const bool process = action == QLatin1String("process");
    // The same checks ran when the action was chosen, but rows may have been ticked or reloaded
    // since then, so the selection is checked again right before it is used.
    const std::optional<BatchChecks::Result> refused =
        process ? BatchChecks::validateForProcessing(_rows, _selection) : BatchChecks::validateForApproval(_rows, _selection);
    QPointer<BatchActionDialog> self(this);
    if (refused) {
        const BatchChecks::Result shown = *refused;
        ++_inner;
        const bool removed = co_await showRefusal(_dialog, Trigger::Continue, action, shown);
        if (!self)
            co_return false;
        --self->_inner;
        // Removing the refused rows does not carry the batch out. The answer is still false, so
        // the user sees the smaller selection and its new total and presses Continue again.
        if (removed)
            for (qint64 id : shown.invalidIds)
                self->setSelected(id, false);
        co_return false;
    }
    ++_inner;
    const bool confirmed = co_await confirm();
    if (!self)
        co_return false;
    --self->_inner;
    if (!confirmed)
        co_return false;
    co_return co_await self->submit();
}

// Shows what is about to happen and returns true only when the user accepts. The rows are
// collected once, so the count in the sentence, the count in the heading and the list agree. It
// needs a chosen action, which continuePressed has made sure of through canContinue.
QCoro::Task<bool> BatchActionDialog::confirm()
{
    const AppTheme theme = ThemeController::current();
    const QList<QJsonObject> rows = selectedRows();
    FormDialog::Options o;
    o.title = QStringLiteral("Confirm Processing");
    o.submitLabel = QStringLiteral("Confirm & Process");
    o.objectName = QStringLiteral("BatchConfirmDialog");
    o.maxWidth = 640;
    o.boxOnTablet = true;
    auto* dialog = new FormDialog(o, _dialog);
    dialog->setTitleBadge(titleBadge(QStringLiteral("circle-check"), Material::green600));
    QVBoxLayout* body = dialog->body();
    // Gives, for instance, "You are about to approve 3 settlement(s) with a total of" and the
    // formatted sum. The action is the raw key, which reads as a verb in this sentence.
    body->addWidget(PlainLabel::make(QStringLiteral("You are about to %1 %2 settlement(s) with a total of %3.")
                                         .arg(*_action)
                                         .arg(rows.size())
                                         .arg(SettlementRows::amountText(selectedTotal())),
                                     14, 400, theme.textPrimary, QStringLiteral("batchConfirmLead"))
                        ->wrapped());
    if (_action == QLatin1String("process") && _method) {
        QVBoxLayout* col = nullptr;
        QWidget* panel = batchPanel(QStringLiteral("batchConfirmPayment"), Material::orange, &col);
        col->addWidget(batchHeader(QStringLiteral("wallet"), QStringLiteral("Payment Details"), Material::orange800));
        const bool bank = *_method == QLatin1String("bank");
        col->addWidget(infoRow(QStringLiteral("Method:"), bank ? QStringLiteral("Bank") : QStringLiteral("Cash")));
        if (bank) {
            col->addWidget(infoRow(QStringLiteral("Bank:"), _pickers->bankName().value_or(QStringLiteral("-"))));
            // The pick-list's own label, so an account named by account_name shows that name.
            const int index = _pickers->account() ? _pickers->accounts()->findData(QVariant::fromValue<qint64>(*_pickers->account())) : -1;
            // A dash stands in when no account is chosen or the chosen id is no longer in the
            // pick-list, for which findData returns -1.
            col->addWidget(infoRow(QStringLiteral("Account:"), index >= 0 ? _pickers->accounts()->itemText(index) : QStringLiteral("-")));
        }
        body->addWidget(panel);
    }
    QVBoxLayout* col = nullptr;
    QWidget* panel = batchPanel(QStringLiteral("batchConfirmRows"), Material::green, &col);
    col->addWidget(batchHeader(QStringLiteral("list"), QStringLiteral("Settlements (%1)").arg(rows.size()), Material::green800));
    auto* listContent = new QWidget();
    auto* list = new QVBoxLayout(listContent);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            list->addWidget(UiKit::divider());
        auto* block = new QWidget();
        auto* b = new QVBoxLayout(block);
        b->setContentsMargins(10, 10, 10, 10);
        b->setSpacing(0);
        const QJsonObject& row = rows.at(i);
        b->addWidget(infoRow(QStringLiteral("Landlord:"), textOr(row, QStringLiteral("landlord_name"))));
        b->addWidget(infoRow(QStringLiteral("Property:"), textOr(row, QStringLiteral("property_name"))));
        b->addWidget(infoRow(QStringLiteral("Unit:"), textOr(row, QStringLiteral("unit_label"))));
        b->addWidget(infoRow(QStringLiteral("Amount:"), batchAmount(row)));
        list->addWidget(block);
    }
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("batchConfirmList"));
    scroll->setWidgetResizable(true);
    scroll->setWidget(listContent);
    scroll->setMaximumHeight(250);
    scroll->setFrameShape(QFrame::NoFrame);
    col->addWidget(scroll);
    body->addWidget(panel);
    // There is no work to do on submit, so the dialog serves purely as a question and its answer
    // tells whether the user accepted.
    dialog->setSubmit([]() -> QCoro::Task<void> { co_return; });
    const int answer = co_await FormDialog::open(dialog, _dialog);
    co_return answer == ModalHost::Accepted;
}

// Sends the ticked settlements to the controller and returns true if it reports success. The
// result is then left in the shared outcome for open to present; a failure is shown from here and
// the answer is false.
QCoro::Task<bool> BatchActionDialog::submit()
{
    QList<qint64> ids;
    // Dereferencing the id is allowed because selectedRows returns no row without one.
    for (const QJsonObject& row : selectedRows())
        ids.append(*SettlementRows::idOf(row));
    QPointer<LandlordSettlementsController> c = _c;
    if (ids.isEmpty() || !c) {
        fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Please select at least one settlement to perform this action."),
                                                    QStringLiteral("No Settlements Selected")),
                      kBatchTag);
        co_return false;
    }
    const QString action = *_action;
    // Payment details go along only where they apply. A method left over from an earlier choice is
    // dropped when the action is "approve", and an account is sent for "bank" but not for "cash".
    const std::optional<QString> method = action == QLatin1String("process") ? _method : std::nullopt;
    const std::optional<qint64> account = method == QLatin1String("bank") ? _pickers->account() : std::nullopt;
    // A copy of the shared pointer keeps the outcome alive in this coroutine. After the wait
    // below, only locals are used and no members, because the form may have been deleted by then;
    // keep it that way when adding code there.
    auto outcome = _outcome;
    DialogBridge::loadingDialog(QStringLiteral("Processing batch action..."));
    // Marks the controller as busy before the request starts. continuePressed checks this flag, so
    // a second batch cannot be started while this one runs.
    c->setBatchProcessing(true);
    const LandlordSettlementsController::BatchResult result = co_await c->processBatchAction(action, ids, method, account);
    DialogBridge::hideLoadingDialog();
    // A failed batch clears the busy flag here, so that Continue can be used again.
    if (!result.success) {
        if (c)
            c->setBatchProcessing(false);
        fireAndForget(DialogBridge::showErrorDialog(result.message.value_or(QStringLiteral("Batch action failed")),
                                                    QStringLiteral("Batch Action Error")),
                      kBatchTag);
        co_return false;
    }
    // The flag stays set until the success dialog has closed (see open()).
    outcome->action = action;
    outcome->result = result;
    co_return true;
}

// Creates the dialog together with its form and starts loading before the dialog is opened, so the
// loading panel is already in place when it appears. The form is parented to the dialog and needs
// no separate cleanup.
FormDialog* BatchActionDialog::make(LandlordSettlementsController* controller, QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Batch Process Settlements");
    o.submitLabel = QStringLiteral("Continue");
    o.objectName = QStringLiteral("BatchActionDialog");
    o.maxWidth = 620;
    o.boxOnTablet = true;
    auto* dialog = new FormDialog(o, context);
    dialog->setTitleBadge(titleBadge(QStringLiteral("list-details"), ThemeController::current().primary));
    auto* form = new BatchActionDialog(dialog, controller);
    form->loadBatchData();
    return dialog;
}

// Shows the batch dialog and, once it has closed with a carried-out batch, refreshes the main list
// and reports the result. If the user cancels, or no result was stored, it ends without a message.
QCoro::Task<void> BatchActionDialog::open(QWidget* context, LandlordSettlementsController* controller)
{
    FormDialog* dialog = make(controller, context);
    auto* form = dialog->findChild<BatchActionDialog*>();
    // Taken before the dialog opens, because the form may be deleted with the dialog by the time
    // the result is read. This copy of the pointer keeps the outcome alive.
    const std::shared_ptr<Outcome> outcome = form->_outcome;
    QPointer<LandlordSettlementsController> c(controller);
    const int answer = co_await FormDialog::open(dialog, context);
    if (answer != ModalHost::Accepted || !outcome->result)
        co_return;
    // Reloaded at once, so paid settlements never show as payable however the success dialog closes.
    if (c)
        fireAndForget(c->fetchSettlements(), kBatchTag);
    // A reference is enough: the outcome it points into is held by the shared pointer above for as
    // long as this coroutine runs.
    const LandlordSettlementsController::BatchResult& result = *outcome->result;
    std::optional<QString> warning;
    // A batch can succeed as a whole and still have settlements that were turned down. They are
    // added to the success message as a warning, one line per settlement, with the id and the
    // reason.
    if (!result.failed.isEmpty()) {
        QStringList lines;
        for (const LandlordSettlementsController::BatchFailure& f : result.failed)
            lines << QStringLiteral("#%1: %2").arg(f.id).arg(f.reason);
        warning = QStringLiteral("Not carried out:\n") + lines.join(QLatin1Char('\n'));
    }
    co_await DialogBridge::showSuccessDialog(LandlordSettlementsController::batchSuccessText(outcome->action, result.done),
                                             QStringLiteral("Batch Action Complete"), false, {}, warning);
    // Ends the busy state that submit set before sending the batch. Leaving it out would keep
    // Continue disabled in the next batch dialog.
    if (c)
        c->setBatchProcessing(false);
}

// ---------------------------------------------------------------- the filter sub-dialog

QCoro::Task<void> BatchActionDialog::showFilterDialog()
{
    // Lets the user change the filters from within the batch dialog. Choices are stored in the
    // controller as they are made, so the dialog works on live filters; Apply then reloads the
    // data, and any other way out restores the state noted here.
    QPointer<LandlordSettlementsController> c = _c;
    if (!c)
        co_return;
    // Both are copies, not references, because the controller's own values change while the dialog
    // is open. The unit list is noted too, since choosing a landlord or property replaces it.
    const SettlementFilters noted = c->filters();
    const QList<QJsonObject> notedUnits = c->unitsForDropdown();

    FormDialog::Options o;
    o.title = QStringLiteral("Modify Filters");
    o.submitLabel = QStringLiteral("Apply");
    o.objectName = QStringLiteral("BatchFilterDialog");
    o.maxWidth = 540;
    o.boxOnTablet = true;
    auto* dialog = new FormDialog(o, _dialog);
    dialog->setTitleBadge(titleBadge(QStringLiteral("filter"), ThemeController::current().primary));
    QVBoxLayout* body = dialog->body();
    QComboBox* landlord = batchCombo(QStringLiteral("batchFilterLandlord"), QStringLiteral("Landlord"));
    QComboBox* property = batchCombo(QStringLiteral("batchFilterProperty"), QStringLiteral("Property"));
    QComboBox* unit = batchCombo(QStringLiteral("batchFilterUnit"), QStringLiteral("Unit"));
    QComboBox* status = batchCombo(QStringLiteral("batchFilterStatus"), QStringLiteral("Status"));
    body->addWidget(captioned(QStringLiteral("Landlord"), landlord));
    body->addWidget(captioned(QStringLiteral("Property"), property));
    body->addWidget(captioned(QStringLiteral("Unit"), unit));
    body->addWidget(captioned(QStringLiteral("Status"), status));

    using PickEntries::Kind;
    const std::function<void(QComboBox*, const QString&, const QStringList&, const QList<QJsonObject>&, std::optional<qint64>)>
        fill = [](QComboBox* box, const QString& fallback, const QStringList& keys, const QList<QJsonObject>& options,
                  std::optional<qint64> selected) {
        // Signals are blocked while the entries are replaced, so that listeners do not see the
        // intermediate states.
        const QSignalBlocker block(box);
        box->clear();
        // The first entry is the "All" choice and carries no data. That missing data is how the
        // handlers below recognise that the filter should be cleared.
        box->addItem(fallback);
        for (const QJsonObject& entry : options)
            if (const std::optional<qint64> id = PickEntries::idOf(entry))
                box->addItem(PickEntries::resolveFilterName(fallback, keys, options, id), QVariant::fromValue<qint64>(*id));
        // Selects by id, not by position, because the list may have changed. An id that is not on
        // offer gives -1 and an empty box; no id gives entry 0. Ids are stored and searched for as
        // qint64, and both sides have to keep the same type.
        box->setCurrentIndex(selected ? box->findData(QVariant::fromValue<qint64>(*selected)) : 0);
    };
    // Fills the pick-lists from the controller's present lists and filters. It reads everything
    // from there, so a handler has to store its change first.
    const std::function<void()> refill = [=] {
        if (!c)
            return;
        const SettlementFilters& f = c->filters();
        fill(landlord, QStringLiteral("All Landlords"), {QStringLiteral("business_name"), QStringLiteral("company_name"),
                                                         QStringLiteral("contact_name")},
             c->landlordsForDropdown(), f.landlordId);
        fill(property, QStringLiteral("All Properties"), {QStringLiteral("name"), QStringLiteral("property_name")},
             c->propertiesForDropdown(), f.propertyId);
        fill(unit, QStringLiteral("All Units"), {QStringLiteral("label"), QStringLiteral("unit_label"), QStringLiteral("name")},
             c->unitsForDropdown(), f.unitId);
        const QSignalBlocker block(status);
        status->clear();
        status->addItem(QStringLiteral("All Statuses"));
        // Only the display text is capitalised: "pending" shows as "Pending", while the entry's
        // data keeps the lower-case key used by the filter.
        for (const QString& s : {QStringLiteral("pending"), QStringLiteral("approved"), QStringLiteral("processed"), QStringLiteral("paid")})
            status->addItem(s.left(1).toUpper() + s.mid(1), s);
        // A status the sub-dialog does not offer ("draft") shows no entry.
        status->setCurrentIndex(f.status ? status->findData(*f.status) : 0);
    };
    refill();
    // The dialog is the context object, so both connections end when it is deleted. The lambda
    // holds plain pointers to the dialog's pick-lists, which would dangle if it could still be
    // called after that.
    connect(c, &LandlordSettlementsController::picksChanged, dialog, refill);
    connect(c, &LandlordSettlementsController::filtersChanged, dialog, refill);
    const std::function<std::optional<qint64>(QComboBox*, int)> idOf = [](QComboBox* box, int index) -> std::optional<qint64> {
        const QVariant v = box->itemData(index);
        return v.isValid() ? std::optional<qint64>(v.value<qint64>()) : std::nullopt;
    };
    // Choosing a particular landlord clears the property and unit and empties the unit list, since
    // those belonged to the earlier choice.
    connect(landlord, &QComboBox::activated, dialog, [=](int index) {
        SettlementFilters f = c->filters();
        f.landlordId = idOf(landlord, index);
        if (f.landlordId) {
            f.propertyId.reset();
            f.unitId.reset();
            c->restoreUnits({});
        }
        // Stored before refill, which takes the selected ids from the controller and not from this
        // local copy.
        c->storeFilters(f);
        refill();
    });
    // Choosing a particular property drops the unit and requests that property's units. The
    // request is not waited for: refill runs at once with the lists at hand, and again when the
    // controller signals that its lists have changed.
    connect(property, &QComboBox::activated, dialog, [=](int index) {
        SettlementFilters f = c->filters();
        f.propertyId = idOf(property, index);
        if (f.propertyId)
            f.unitId.reset();
        c->storeFilters(f);
        // The units offered are the chosen property's.
        if (f.propertyId)
            fireAndForget(c->fetchUnitsForPropertyDropdown(QString::number(*f.propertyId)), kBatchTag);
        refill();
    });
    // Neither the unit nor the status limits another pick-list, so these two handlers store their
    // value without refilling.
    connect(unit, &QComboBox::activated, dialog, [=](int index) {
        SettlementFilters f = c->filters();
        f.unitId = idOf(unit, index);
        c->storeFilters(f);
    });
    connect(status, &QComboBox::activated, dialog, [=](int index) {
        SettlementFilters f = c->filters();
        const QVariant v = status->itemData(index);
        f.status = v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
        c->storeFilters(f);
    });
    dialog->setSubmit([]() -> QCoro::Task<void> { co_return; });
    QPointer<BatchActionDialog> self(this);
    ++_inner;
    const int answer = co_await FormDialog::open(dialog, _dialog);
    // The form may have closed along with this dialog, so the counter is guarded. The code after
    // it needs only the controller and still restores or applies the filters.
    if (self)
        --self->_inner;
    if (!c)
        co_return;
    if (answer != ModalHost::Accepted) {
        // Cancel, the close button and a click outside all put the noted filters back.
        c->storeFilters(noted);
        c->restoreUnits(notedUnits);
        co_return;
    }
    // The list follows the new filters too, so the bar and the rows agree.
    fireAndForget(c->applyFilters(), kBatchTag);
    // Fetches the batch again for the new filters. This discards the earlier ticks and ticks the
    // newly loaded rows.
    if (self)
        self->loadBatchData();
}

// ---------------------------------------------------------------- refusals

FormDialog* BatchActionDialog::makeRefusal(QWidget* context, Trigger trigger, const QString& action,
                                           const BatchChecks::Result& result, QCheckBox** removeBox)
{
    // Builds the dialog that explains why settlements were refused. The wording and the cards
    // depend on two things: which action was refused, and whether it was refused while being
    // chosen or on Continue.
    const AppTheme theme = ThemeController::current();
    const bool process = action == QLatin1String("process");
    // True only for an approval refused while choosing the action. A refused "process" gets the
    // same layout from either trigger, which leaves three kinds of card below.
    const bool fromChoice = trigger == Trigger::ActionChoice && !process;
    FormDialog::Options o;
    o.title = process ? QStringLiteral("Cannot Process Settlements") : QStringLiteral("Cannot Approve Settlements");
    o.submitLabel = QStringLiteral("OK");
    o.objectName = QStringLiteral("BatchRefusalDialog");
    o.maxWidth = 640;
    o.alwaysBox = true;
    auto* dialog = new FormDialog(o, context);
    dialog->setTitleBadge(titleBadge(QStringLiteral("alert-triangle"), Material::red600));
    QVBoxLayout* body = dialog->body();
    body->addWidget(PlainLabel::make(process ? QStringLiteral("Some settlements cannot be processed because they are not approved "
                                                              "or are already paid.")
                                             : QStringLiteral("Some settlements cannot be approved because they are already "
                                                              "approved or paid."),
                                     14, 400, theme.textPrimary, QStringLiteral("refusalLead"))
                        ->wrapped());
    QVBoxLayout* hintCol = nullptr;
    QWidget* hint = batchPanel(QStringLiteral("refusalHint"), Material::blue, &hintCol);
    auto* hintRow = new QHBoxLayout();
    hintRow->addWidget(UiKit::iconLabel(QStringLiteral("info-circle"), QStringLiteral("info"), Material::blue800, 18));
    hintRow->addWidget(PlainLabel::make(fromChoice ? QStringLiteral("Remove invalid settlements from the selection to continue.")
                                                   : QStringLiteral("You can uncheck these settlements in the \"Batch Summary\" "
                                                                    "section below, or use the checkbox below to remove them "
                                                                    "automatically."),
                                        13, 400, Material::blue800, QStringLiteral("refusalHintText"))
                           ->wrapped(),
                       1);
    hintCol->addLayout(hintRow);
    body->addWidget(hint);

    // A message in the result replaces the list of settlements, so either one sentence or the
    // cards are shown, not both.
    if (result.message) {
        body->addWidget(PlainLabel::make(*result.message, 14, 500, theme.textPrimary, QStringLiteral("refusalMessage"))->wrapped());
    } else {
        auto* listContent = new QWidget();
        auto* list = new QVBoxLayout(listContent);
        list->setContentsMargins(12, 12, 12, 12);
        list->setSpacing(fromChoice ? 8 : 0);
        for (int i = 0; i < result.invalidSettlements.size(); ++i) {
            const BatchChecks::Refusal& refusal = result.invalidSettlements.at(i);
            const QJsonObject& row = refusal.settlement;
            if (i > 0 && !fromChoice)
                list->addWidget(UiKit::divider());
            auto* card = new QWidget();
            card->setObjectName(QStringLiteral("refusalCard"));
            card->setAttribute(Qt::WA_StyledBackground);
            card->setStyleSheet(QStringLiteral("#refusalCard { background: %1; border-left: 4px solid %2; border-radius: 6px; }")
                                    .arg(UiKit::css(Material::withOpacity(Material::red, theme.dark ? 0.2 : 0.07)),
                                         UiKit::css(Material::red600)));
            auto* c = new QVBoxLayout(card);
            c->setContentsMargins(12, 12, 12, 12);
            c->setSpacing(4);
            // Gathers the lines of a card as they are added. Joined with commas they become its
            // accessible name, so a screen reader gets the whole card, for example the reason,
            // then "Landlord: " with its name, and so on. Text added to a card should be added
            // here as well.
            QStringList spoken;
            auto headLine = [&](const QString& text, const QColor& colour) {
                auto* h = new QHBoxLayout();
                h->addWidget(UiKit::iconLabel(QStringLiteral("alert-circle"), QStringLiteral("error"), Material::red600, 16));
                PlainLabel* l = PlainLabel::make(text, 13, 700, colour);
                l->setTextFormat(Qt::PlainText);
                l->setWordWrap(true);
                h->addWidget(l, 1);
                c->addLayout(h);
                spoken << text;
            };
            auto line = [&](const QString& text, const QColor& colour, int weight) {
                PlainLabel* l = PlainLabel::make(text, 12, weight, colour);
                l->setTextFormat(Qt::PlainText);
                l->setWordWrap(true);
                c->addWidget(l);
                spoken << text;
            };
            if (process) {
                headLine(refusal.reason, Material::red600);
                const QList<QPair<QString, QString>> infos = {
                    {QStringLiteral("Landlord:"), textOr(row, QStringLiteral("landlord_name"))},
                    {QStringLiteral("Property:"), textOr(row, QStringLiteral("property_name"))},
                    {QStringLiteral("Unit:"), textOr(row, QStringLiteral("unit_label"))},
                    {QStringLiteral("Amount:"), batchAmount(row)}};
                for (const auto& [label, value] : infos) {
                    c->addWidget(infoRow(label, value));
                    spoken << label + QLatin1Char(' ') + value;
                }
            } else if (fromChoice) {
                headLine(textOr(row, QStringLiteral("landlord_name"), QStringLiteral("Unknown")), theme.textPrimary);
                line(textOr(row, QStringLiteral("property_name"), QStringLiteral("Unknown")), Material::grey600, 400);
                line(QStringLiteral("Period: ") + textOr(row, QStringLiteral("period_start")) + QStringLiteral(" - ") +
                         textOr(row, QStringLiteral("period_end")),
                     theme.textPrimary, 400);
                line(QStringLiteral("Amount: ") + batchAmount(row), theme.textPrimary, 400);
                line(refusal.reason, Material::red600, 700);
            } else {
                // The heading falls back in steps: the property name, then the settlement's id,
                // then "Unknown".
                headLine(textOr(row, QStringLiteral("property_name"), textOr(row, QStringLiteral("id"), QStringLiteral("Unknown"))),
                         theme.textPrimary);
                line(refusal.reason, Material::red600, 400);
            }
            card->setAccessibleName(spoken.join(QStringLiteral(", ")));
            list->addWidget(card);
        }
        auto* scroll = new QScrollArea();
        scroll->setObjectName(QStringLiteral("refusalList"));
        scroll->setWidgetResizable(true);
        scroll->setWidget(listContent);
        // Limits the list to 60 % of the window height, so a window 1000 px high allows 600 px and
        // longer lists scroll. Without a context there is no window to measure, and no limit is
        // set.
        if (const QWidget* window = context ? context->window() : nullptr)
            scroll->setMaximumHeight(int(window->height() * 0.6));
        scroll->setFrameShape(fromChoice ? QFrame::NoFrame : QFrame::StyledPanel);
        body->addWidget(scroll);
    }
    auto* box = new QCheckBox(QStringLiteral("Remove invalid settlements from selection"));
    box->setObjectName(QStringLiteral("refusalRemove"));
    body->addWidget(box);
    *removeBox = box;
    dialog->setSubmit([]() -> QCoro::Task<void> { co_return; });
    return dialog;
}

// Opens the refusal dialog and returns whether the refused rows should be unticked. It changes no
// selection itself; the callers do that with the ids from the result.
QCoro::Task<bool> BatchActionDialog::showRefusal(QWidget* context, Trigger trigger, const QString& action,
                                                 const BatchChecks::Result& result)
{
    QCheckBox* box = nullptr;
    FormDialog* dialog = makeRefusal(context, trigger, action, result, &box);
    // Read before the layer goes: the box is deleted with it.
    auto ticked = std::make_shared<bool>(false);
    connect(box, &QCheckBox::toggled, box, [ticked](bool on) { *ticked = on; });
    const int answer = co_await FormDialog::open(dialog, context);
    // Both conditions are needed: a ticked box followed by Cancel removes nothing, and so does OK
    // without the tick.
    co_return answer == ModalHost::Accepted && *ticked;
}
