/*
 * Shows one refund request as a page and lets an agent approve it, reject it or pay it out. The
 * page keeps the request's id rather than a copy: request() looks the record up in the ledger
 * controller, and only while the detail state still matches that id. openActions() turns the
 * record's status into drawer tiles and hands the choice to review() or processRefund(). review()
 * awaits RefundReviewDialog::ask(), whose buttons note a decision before submitting it through the
 * controller, while processRefund() builds a VacateInput and awaits the vacate dialog. Either one
 * starts reload() after success, which fetches the request again. Screen and controller are held
 * by QPointer because either may be destroyed while a coroutine waits.
 */
#include "deposits/screens/agent_refund_request_details_screen.h"

#include "deposits/controllers/deposits_ledger_controller.h"
#include "deposits/deposits_timings.h"
#include "deposits/screens/deposits_text.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/formatting/string_format.h"
#include "foundation/json_readers.h"
#include "foundation/list/detail_state.h"
#include "services/tenants/vacate_dialog_opener.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/forms/form_rules.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/actions_drawer.h"
#include "ui/widgets/detail_cards.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

namespace {
const QString kDetailsTag = QStringLiteral("refund-request");
const QString kListRoute = QStringLiteral("/agent/financials/deposit-refund-requests");

// A missing key (undefined) and an explicit null count alike as absent. An empty text or a 0 is
// present, so an approved amount of 0 is still shown.
bool present(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }

// A status that is not text reads as empty, which yields no actions and is left out of the header
// line.
QString detailStatusOf(const QJsonObject& r)
{
    const QJsonValue v = r.value(QStringLiteral("status"));
    return v.isString() ? v.toString() : QString();
}

// A number or a text holding a whole number.
std::optional<qint64> idOf(const QJsonValue& v) { return JsonReaders::wholeNumberOf(v); }

// The colours follow the status text alone, while the wording is worked out from the whole
// request.
QWidget* refundStatusChip(const QJsonObject& request)
{
    const DepositsText::StatusColours c = DepositsText::statusColours(detailStatusOf(request));
    return DetailCards::dotChip(QStringLiteral("refundStatusChip"), DepositsText::statusText(request),
                                QStringLiteral("refundStatusText"), c.pale, c.border, c.text);
}

DetailCards::InfoCard* refundTintedCard(const QColor& tint, const QString& objectName, const QString& title)
{
    return new DetailCards::InfoCard({.objectName = objectName, .title = title, .tint = tint});
}
} // namespace

// ---------------------------------------------------------------- review dialog

RefundReviewDialog::RefundReviewDialog(DepositsLedgerController* controller, QJsonObject request, const QWidget* context)
    : FormDialog([] {
          // The options are built in a lambda called on the spot because the base class needs them
          // before any member of this dialog exists.
          Options o;
          o.title = QStringLiteral("Review Refund Request");
          o.objectName = QStringLiteral("refundReviewDialog");
          o.alwaysBox = true;
          o.maxWidth = 480;
          return o;
      }(),
                 context),
      _c(controller), _id(DepositsText::textOf(request.value(QStringLiteral("id"))))
{
    const QJsonValue requested = request.value(QStringLiteral("requested_amount"));
    // The raw text is used here, not the formatted money, because the same string also fills the
    // editable field below. Without a requested amount both start at "0", which the approval check
    // refuses until the agent types a positive figure.
    const QString requestedText = present(requested) ? DepositsText::textOf(requested) : QStringLiteral("0");
    auto* line = PlainLabel::make(QStringLiteral("Requested Amount: KSh ") + requestedText, 14, 600,
                                  ThemeController::current().textPrimary, QStringLiteral("reviewRequestedLine"));
    body()->addWidget(line);
    TextField::Options amount;
    amount.prefix = QStringLiteral("KSh ");
    amount.initialText = requestedText;
    _amount = addText(QStringLiteral("reviewApprovedAmount"), QStringLiteral("Approved Amount"), amount);
    TextField::Options notes;
    notes.lines = 3;
    notes.placeholder = QStringLiteral("Add notes about your decision");
    _notes = addText(QStringLiteral("reviewDecisionNotes"), QStringLiteral("Decision Notes"), notes);

    // The form's own buttons give way to three custom ones, since this form has two ways to
    // submit. Approve and Reject share one submit path and differ only in the decision that
    // press() stores first.
    setButtonsShown(false);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    _cancelButton = new QPushButton(QStringLiteral("Cancel"));
    _cancelButton->setObjectName(QStringLiteral("reviewCancel"));
    _approve = new QPushButton(QStringLiteral("Approve"));
    _approve->setObjectName(QStringLiteral("reviewApprove"));
    UiKit::styleFilledButton(_approve, Material::green600);
    _reject = new QPushButton(QStringLiteral("Reject"));
    _reject->setObjectName(QStringLiteral("reviewReject"));
    UiKit::styleFilledButton(_reject, Material::red600);
    buttons->addWidget(_cancelButton);
    buttons->addWidget(_approve);
    buttons->addWidget(_reject);
    body()->addLayout(buttons);
    connect(_cancelButton, &QPushButton::clicked, this, [this] {
        if (!isBusy())
            cancel();
    });
    connect(_approve, &QPushButton::clicked, this, [this] { press(QStringLiteral("approved")); });
    connect(_reject, &QPushButton::clicked, this, [this] { press(QStringLiteral("rejected")); });
    // The three buttons follow the busy state together, so they come back on when a review fails
    // and the dialog stays open. The isBusy() tests in the cancel handler and in press() hold the
    // same rule for calls that do not depend on the button's state.
    connect(this, &FormDialog::busyChanged, this, [this](bool busy) {
        _approve->setEnabled(!busy);
        _reject->setEnabled(!busy);
        _cancelButton->setEnabled(!busy);
    });

    // Only an approval needs an amount: a finite number above 0.
    setFormCheck([this] {
        // The check reads the decision of the latest press, so a rejection passes even when the
        // amount field is empty or unreadable.
        if (_decision != QLatin1String("approved"))
            return true;
        // Text that does not parse and a parsed 0 or negative figure fail alike: "0" gives an
        // amount that is not positive, so the error is shown and the check returns false.
        const std::optional<Money> amount = FormRules::parseAmount(_amount->text());
        if (amount && amount->isPositive())
            return true;
        // The check has to return a bool at once and cannot await, so the error dialog runs on its
        // own.
        fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Please enter a valid approved amount."),
                                                    QStringLiteral("Invalid Amount")),
                      kDetailsTag);
        return false;
    });
    setReportedSubmit([this]() -> QCoro::Task<bool> {
        // Read now: the request goes on even if the dialog is left meanwhile.
        QPointer<DepositsLedgerController> c = _c;
        // The id, the decision and both field texts are copied before the first suspension, so the
        // running review does not reach back into the dialog.
        const QString id = _id;
        const QString decision = _decision;
        const QString notesText = _notes->text().trimmed();
        std::optional<QString> approved;
        // Only an approval carries an amount. A rejection passes none, even when the field still
        // holds the prefilled figure.
        if (decision == QLatin1String("approved"))
            approved = DepositsText::reviewAmountText(FormRules::parseAmount(_amount->text()).value_or(Money()));
        // This inner lambda captures nothing and takes its data as parameters on purpose. A
        // coroutine copies its by-value parameters into its own frame, whereas captures stay in
        // the closure object, which here is a temporary gone at the end of the statement. Turning
        // the parameters into captures would leave the coroutine reading destroyed data after it
        // suspends.
        return [](QPointer<DepositsLedgerController> c, QString id, QString decision, QString notes,
                  std::optional<QString> approved) -> QCoro::Task<bool> {
            // The controller may have been destroyed by the time the body runs; the review then
            // counts as not done.
            if (!c)
                co_return false;
            co_return co_await c->reviewRefundRequest(id, decision, notes, approved);
        }(c, id, decision, notesText, approved);
    });
}

void RefundReviewDialog::press(const QString& decision)
{
    // A press during a running review must not change _decision, because ask() reads it when the
    // form reports success and would return the wrong outcome.
    if (isBusy())
        return;
    // The decision is stored before submit() because both the form check and the submit handler
    // read it.
    _decision = decision;
    submit();
}

// Opens the dialog and suspends until it closes. The decision is picked up from the submitted
// signal while the dialog is certainly alive, so nothing needs to be read from it after the wait.
QCoro::Task<std::optional<QString>> RefundReviewDialog::ask(DepositsLedgerController* controller, QJsonObject request,
                                                            QWidget* context)
{
    auto* dialog = new RefundReviewDialog(controller, std::move(request), context);
    QPointer<RefundReviewDialog> guard(dialog);
    QString decision;
    // The lambda writes into a local of this coroutine by reference. That local lives in the
    // coroutine frame, which lasts across the wait below; the dialog as context object ends the
    // connection when it is destroyed.
    connect(dialog, &FormDialog::submitted, dialog, [dialog, &decision] { decision = dialog->decision(); });
    const int result = co_await FormDialog::open(dialog, context);
    // Any result other than Accepted gives none, so callers can treat an empty value as "nothing
    // was reviewed".
    if (result != ModalHost::Accepted)
        co_return std::nullopt;
    co_return decision;
}

// ---------------------------------------------------------------- page

AgentRefundRequestDetailsScreen::AgentRefundRequestDetailsScreen(QString refundRequestId, QWidget* parent)
    : ScrolledDetailPage({.objectName = QStringLiteral("AgentRefundRequestDetailsScreen"),
                          .scaffold = {.title = QStringLiteral("Refund Request Details"),
                                       .notFoundText = QStringLiteral("Refund request not found"),
                                       .notFoundIcon = QStringLiteral("receipt-2"),
                                       .errorsReportedElsewhere = true},
                          .scrollName = QStringLiteral("refundDetailsScroll"),
                          .contentName = QStringLiteral("refundDetailsContent"),
                          .spacing = 16,
                          .backRoute = kListRoute},
                         new DetailState(refundRequestId, DetailState::integerIds()),
                         [this] { return _c && _c->refundRequestFor(_id).has_value(); }, parent),
      _id(std::move(refundRequestId)), _c(&DepositsLedgerController::registered())
{
    // Ties the page to the controller's change signal, so it is connected before the start below
    // can bring in a record.
    followRecord(_c.data(), &DepositsLedgerController::refundRequestDetailsChanged);
    // Starting comes last because the record test handed to the base class reads _id and _c, which
    // are initialised only after the base class. The id parameter is likewise copied into the
    // DetailState first and moved into _id afterwards; that order must stay.
    scaffold()->start();
}

// The single way the page reaches its record. Callers must expect none at any moment, and after a
// wait they should ask again rather than reuse an earlier result.
std::optional<QJsonObject> AgentRefundRequestDetailsScreen::request() const
{
    // The controller can be gone, or the detail state can stand on another id; in both cases a
    // record found under _id must not be shown or acted on.
    if (!_c || !detailState()->matches(_id))
        return std::nullopt;
    return _c->refundRequestFor(_id);
}

// A record with id 12 gives "Refund Request #12", one without an id gives "Refund Request #N/A",
// and no record gives no title at all.
std::optional<QString> AgentRefundRequestDetailsScreen::recordTitle() const
{
    const std::optional<QJsonObject> record = request();
    if (!record)
        return std::nullopt;
    const QJsonValue id = record->value(QStringLiteral("id"));
    return QStringLiteral("Refund Request #") + (present(id) ? DepositsText::textOf(id) : QStringLiteral("N/A"));
}

// Compares in lower case, so "Pending" and "PENDING" both allow a review. A status that is neither
// pending nor approved, the empty one included, allows nothing. The returned words are the ids
// that the drawer's tiles and openActions() compare against.
QStringList AgentRefundRequestDetailsScreen::actionsFor(const QString& status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("pending"))
        return {QStringLiteral("review")};
    if (s == QLatin1String("approved"))
        return {QStringLiteral("process")};
    return {};
}

VacateInput AgentRefundRequestDetailsScreen::payoutInput(const QJsonObject& request)
{
    VacateInput in;
    const QJsonValue tenantId = request.value(QStringLiteral("tenant_id"));
    // An absent tenant becomes an empty text, which processRefund() takes as its sign to stop
    // before opening the vacate dialog.
    in.tenantId = present(tenantId) ? DepositsText::textOf(tenantId) : QString();
    const QString name = DepositsText::tenantFullName(request);
    // "N/A" is the placeholder for a request without a usable name; it is swapped for a neutral
    // word so that it does not travel on as if it were a name.
    in.tenantName = name == QLatin1String("N/A") ? QStringLiteral("Tenant") : name;
    const QJsonValue leaseValue = request.value(QStringLiteral("lease"));
    if (leaseValue.isObject()) {
        const QJsonObject lease = leaseValue.toObject();
        in.propertyId = idOf(lease.value(QStringLiteral("property_id")));
        in.unitId = idOf(lease.value(QStringLiteral("unit_id")));
        const QJsonValue leaseId = lease.value(QStringLiteral("id"));
        // The lease's own id wins over the request's lease_id. With lease.id 7 and lease_id 9 the
        // result is 7; with no lease.id it is 9. The choice goes by presence, so a lease.id that
        // is there but is not a whole number does not fall back to 9.
        in.leaseId = idOf(present(leaseId) ? leaseId : request.value(QStringLiteral("lease_id")));
        if (present(lease.value(QStringLiteral("property_name"))))
            in.propertyName = DepositsText::textOf(lease.value(QStringLiteral("property_name")));
        // The label is preferred and the name is only a substitute; when both are absent the field
        // keeps its default.
        const QJsonValue unit = present(lease.value(QStringLiteral("unit_label"))) ? lease.value(QStringLiteral("unit_label"))
                                                                                 : lease.value(QStringLiteral("unit_name"));
        if (present(unit))
            in.unitLabel = DepositsText::textOf(unit);
    } else {
        // Without a nested lease object only the lease id can be filled; property and unit keep
        // their defaults.
        in.leaseId = idOf(request.value(QStringLiteral("lease_id")));
    }
    in.refundRequestId = DepositsText::textOf(request.value(QStringLiteral("id")));
    const QJsonValue approved = request.value(QStringLiteral("approved_amount"));
    // An absent approved amount leaves the field at its default; the requested amount is not put
    // in its place.
    if (present(approved))
        in.approvedAmount = DepositsText::textOf(approved);
    in.lockAllocation = true;
    return in;
}

// Wraps the controller's fetch in a callable for the base class to run. The callable holds copies
// of the controller pointer and the id instead of the screen, and tests the pointer again when it
// is called.
QCoro::Task<void> AgentRefundRequestDetailsScreen::reload()
{
    QPointer<DepositsLedgerController> c = _c;
    if (!c)
        co_return;
    const QString id = _id;
    // The captures belong to the function object, not to the coroutine it starts, so the object
    // has to outlive that coroutine. As a named local it stays in this frame until the await below
    // is over.
    const std::function<QCoro::Task<void>()> fetch = [c, id]() -> QCoro::Task<void> {
        if (c)
            co_await c->fetchRefundRequestDetails(id);
    };
    co_await reloadWith(fetch);
}

namespace {
QWidget* refundHeader(const QJsonObject& request, bool wide)
{
    const AppTheme theme = ThemeController::current();
    auto* card = new Card();
    card->setObjectName(QStringLiteral("refundHeader"));
    card->setFill(Material::mix(theme.cardColor, theme.primary, 0.06));
    card->setRadius(16);
    card->setBorder(Material::withOpacity(theme.primary, 0.25));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(20, 18, 20, 18);
    col->setSpacing(10);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(12);
    titleRow->addWidget(PlainLabel::make(QStringLiteral("Refund Request"), wide ? 24 : 20, 700, theme.textPrimary));
    titleRow->addWidget(refundStatusChip(request));
    titleRow->addStretch(1);
    col->addLayout(titleRow);

    // Only the parts that exist are collected, so the joined line has no stray separators: with
    // status and property but no tenant name it holds two parts and one " | ".
    QStringList line;
    if (!detailStatusOf(request).isEmpty())
        line << valueInWords(detailStatusOf(request));
    const QString name = DepositsText::tenantFullName(request);
    if (name != QLatin1String("N/A"))
        line << name;
    // A missing or non-object lease turns into an empty object in Qt, so the chained lookup needs
    // no test of its own.
    const QString property = DepositsText::textOf(request.value(QStringLiteral("lease")).toObject().value(QStringLiteral("property_name")));
    if (!property.isEmpty())
        line << property;
    auto* grey = PlainLabel::make(line.join(QStringLiteral(" | ")), 13, 400, Material::grey600, QStringLiteral("refundHeaderLine"));
    grey->setWordWrap(true);
    col->addWidget(grey);

    const QJsonValue requested = request.value(QStringLiteral("requested_amount"));
    const QJsonValue approved = request.value(QStringLiteral("approved_amount"));
    // Stays empty until an approved amount is present, so a pending request without one shows the
    // requested figure alone. The requested side is always there, with "N/A" when absent.
    std::optional<DetailCards::Figure> right;
    if (present(approved))
        right = DetailCards::Figure{QStringLiteral("Approved Amount"), DepositsText::detailsMoney(approved),
                                    QStringLiteral("refundApprovedAmount"), 22, Material::green700};
    col->addWidget(DetailCards::amountPanel(
        QStringLiteral("refundAmountPanel"),
        {QStringLiteral("Requested Amount"), present(requested) ? DepositsText::detailsMoney(requested) : QStringLiteral("N/A"),
         QStringLiteral("refundRequestedAmount")},
        right));
    return card;
}

QWidget* refundCards(const QJsonObject& request, bool wide)
{
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("refundCards"));
    // The casts are needed because the two layout classes are siblings, and a conditional
    // expression finds no common pointer type for them by itself.
    QBoxLayout* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(holder)) : static_cast<QBoxLayout*>(new QVBoxLayout(holder));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Holds the request by reference, which is fine only because the helper is used within this
    // call and not kept by a widget.
    auto value = [&request](const char* key) { return request.value(QLatin1String(key)); };

    DetailCards::InfoCard* info = refundTintedCard(Material::blue, QStringLiteral("refundInfoCard"), QStringLiteral("Refund Request Information"));
    // The status row appears even without a status, as "N/A"; the rows after it are left out when
    // their value is absent.
    info->addRow(QStringLiteral("Status"), detailStatusOf(request).isEmpty() ? QStringLiteral("N/A") : valueInWords(detailStatusOf(request)));
    if (present(value("requested_amount")))
        info->addRow(QStringLiteral("Requested Amount"), DepositsText::detailsMoney(value("requested_amount")), true);
    if (present(value("approved_amount")))
        info->addRow(QStringLiteral("Approved Amount"), DepositsText::detailsMoney(value("approved_amount")));
    if (present(value("reason")))
        info->addRow(QStringLiteral("Reason"), DepositsText::textOf(value("reason")));
    if (present(value("decision_notes")))
        info->addRow(QStringLiteral("Decision Notes"), DepositsText::textOf(value("decision_notes")));
    for (const auto& [label, key] : {std::pair{"Requested At", "created_at"}, std::pair{"Last Updated", "updated_at"},
                                     std::pair{"Paid At", "paid_at"}})
        if (present(value(key)))
            info->addRow(QLatin1String(label), DepositsText::detailsDay(value(key)));
    info->endRows();
    // Equal columns on wide windows, whatever their texts ask for.
    const QSizePolicy column(wide ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
    info->setSizePolicy(column);
    // Each card gets stretch 1, and on wide windows its size hint is ignored, so widths depend on
    // the window alone. With 932 pixels, two gaps of 16 leave 900, or 300 for each of the three
    // columns.
    layout->addWidget(info, 1);

    DetailCards::InfoCard* tenant = refundTintedCard(Material::orange, QStringLiteral("refundTenantCard"), QStringLiteral("Tenant Information"));
    tenant->addRow(QStringLiteral("Name"), DepositsText::tenantFullName(request));
    const QJsonValue email = value("tenant").toObject().value(QStringLiteral("email"));
    if (present(email))
        tenant->addRow(QStringLiteral("Email"), DepositsText::textOf(email));
    tenant->endRows();
    tenant->setSizePolicy(column);
    layout->addWidget(tenant, 1);

    if (value("lease").isObject()) {
        const QJsonObject lease = value("lease").toObject();
        DetailCards::InfoCard* leaseCard = refundTintedCard(Material::green, QStringLiteral("refundLeaseCard"), QStringLiteral("Lease Information"));
        // The order of this table is the order of the rows on the card. The keys also choose the
        // formatting below by their endings, so a new row needs a key that falls into the right
        // group.
        const QList<std::pair<const char*, const char*>> rows{
            {"Lease Code", "lease_code"},   {"Lease Status", "lease_status"}, {"Property", "property_name"},
            {"Property Code", "property_code"}, {"Unit", "unit_label"},      {"Unit Type", "unit_type"},
            {"Rent Amount", "rent_amount"}, {"Deposit Amount", "deposit_amount"}, {"Lease Start", "lease_start_date"},
            {"Lease End", "lease_end_date"}, {"Billing Frequency", "billing_frequency"}, {"Payment Due Day", "payment_due_day"}};
        for (const auto& [label, key] : rows) {
            const QJsonValue v = lease.value(QLatin1String(key));
            if (!present(v))
                continue;
            const QString k = QLatin1String(key);
            QString text = DepositsText::textOf(v);
            // Endings decide first: rent_amount is shown as money and lease_start_date as a day.
            // Three named keys are turned into words, and the rest keep their plain text;
            // payment_due_day ends in "_day", not "_date", so it stays the number as sent.
            if (k.endsWith(QLatin1String("_amount")))
                text = DepositsText::detailsMoney(v);
            else if (k.endsWith(QLatin1String("_date")))
                text = DepositsText::detailsDay(v);
            else if (k == QLatin1String("lease_status") || k == QLatin1String("unit_type") || k == QLatin1String("billing_frequency"))
                text = valueInWords(text);
            leaseCard->addRow(QLatin1String(label), text);
        }
        leaseCard->endRows();
        leaseCard->setSizePolicy(column);
        layout->addWidget(leaseCard, 1);
    } else if (wide) {
        // The lease's column stays empty.
        auto* empty = new QWidget();
        // The placeholder takes the same policy and stretch as a card. Without it the two
        // remaining cards would share the full width and grow from a third to a half.
        empty->setSizePolicy(column);
        layout->addWidget(empty, 1);
    }
    return holder;
}

} // namespace

// May run only while request() holds a record, because both builders work on the dereferenced
// value.
void AgentRefundRequestDetailsScreen::fill(QVBoxLayout* col, bool wide)
{
    const std::optional<QJsonObject> record = request();
    col->addWidget(refundHeader(*record, wide));
    col->addWidget(refundCards(*record, wide));
}

QCoro::Task<void> AgentRefundRequestDetailsScreen::openActions()
{
    // An open drawer blocks a second one. choose() receives the address of this pointer, and it is
    // cleared below once the drawer has answered.
    if (_drawer)
        co_return;
    QPointer<AgentRefundRequestDetailsScreen> self(this);
    ActionsDrawer::Options o;
    o.title = QStringLiteral("Refund Request Actions");
    o.subtitle = QStringLiteral("Refund Actions");
    o.objectName = QStringLiteral("refundActionsDrawer");
    o.width = 320;
    // The tiles are computed from the record on each call instead of being fixed at opening, so a
    // status change can alter them while the drawer is open. None means there is no record to act
    // on; an empty list means the status allows no action.
    o.liveTiles = [self]() -> std::optional<QList<ActionsDrawer::Tile>> {
        if (!self)
            return std::nullopt;
        const std::optional<QJsonObject> record = self->request();
        if (!record)
            return std::nullopt;
        QList<ActionsDrawer::Tile> tiles;
        // Whatever is not "review" becomes the payout tile, which holds while actionsFor() knows
        // just these two words. A third action needs its own branch here and in the dispatch at
        // the end.
        for (const QString& action : actionsFor(detailStatusOf(*record))) {
            if (action == QLatin1String("review"))
                tiles.append({QStringLiteral("review"), QStringLiteral("Review Refund"),
                              QStringLiteral("Approve or reject this refund request"), QStringLiteral("scale"), Material::orange});
            else
                tiles.append({QStringLiteral("process"), QStringLiteral("Process Refund"),
                              QStringLiteral("Vacate tenant and release deposit reserves"), QStringLiteral("cash"), Material::green600});
        }
        return tiles;
    };
    // Tiles can go stale in two ways: the detail state changes, or the controller's data does.
    // Both signals trigger a rebuild, and the context object ends the connections when it goes.
    o.follow = [self](QObject* context, std::function<void()> rebuildTiles) {
        if (!self)
            return;
        QObject::connect(self->detailState(), &DetailState::changed, context, rebuildTiles);
        if (self->_c)
            QObject::connect(self->_c, &DepositsLedgerController::refundRequestDetailsChanged, context, rebuildTiles);
    };
    const std::optional<QString> chosen = co_await ActionsDrawer::choose(this, {}, o, &_drawer);
    // The screen may have been destroyed while the drawer was open, so this test must come before
    // any member is touched, including the reset of _drawer.
    if (!self)
        co_return;
    _drawer = nullptr;
    if (!chosen)
        co_return;
    // The pause is another suspension, hence the second test of the screen. The chosen action then
    // looks the request up afresh.
    co_await QCoro::sleepFor(DepositsTimings::current().drawerActionWait);
    if (!self)
        co_return;
    if (*chosen == QLatin1String("review"))
        co_await review();
    else if (*chosen == QLatin1String("process"))
        co_await processRefund();
}

QCoro::Task<void> AgentRefundRequestDetailsScreen::review()
{
    QPointer<AgentRefundRequestDetailsScreen> self(this);
    const std::optional<QJsonObject> record = request();
    if (!record || !_c)
        co_return;
    const std::optional<QString> decision = co_await RefundReviewDialog::ask(_c, *record, this);
    // Leaving the dialog gives no decision, so there is neither a success message nor a reload.
    if (!self || !decision)
        co_return;
    const bool approved = *decision == QLatin1String("approved");
    co_await DialogBridge::showSuccessDialog(approved ? QStringLiteral("Refund request approved successfully.")
                                                      : QStringLiteral("Refund request rejected successfully."),
                                             approved ? QStringLiteral("Approved") : QStringLiteral("Rejected"));
    // The success dialog was awaited too, so the screen is tested once more. The reload is started
    // without being awaited, and review() ends without waiting for the fetch.
    if (self)
        fireAndForget(reload(), kDetailsTag);
}

QCoro::Task<void> AgentRefundRequestDetailsScreen::processRefund()
{
    QPointer<AgentRefundRequestDetailsScreen> self(this);
    const std::optional<QJsonObject> record = request();
    if (!record)
        co_return;
    // The input is a self-contained value built before any wait, so the vacate dialog does not
    // depend on this screen staying open.
    const VacateInput input = payoutInput(*record);
    // No tenant, no one to vacate: the dialog would load another path.
    if (input.tenantId.isEmpty()) {
        co_await DialogBridge::showErrorDialog(QStringLiteral("This refund request is not linked to a tenant."), QStringLiteral("Error"));
        co_return;
    }
    const bool paid = co_await VacateDialogOpener::open(input);
    // Only a completed payout changes the request, so a dialog left without paying causes no new
    // fetch.
    if (self && paid)
        fireAndForget(reload(), kDetailsTag);
}
