/*
 * Shows a single payment run, named by the id in its route, as an overview card and a schedule of
 * payouts. The constructor builds the widgets with no data in them; load() then has the controller
 * fetch the run and tells the shared detail state whether it was found, and sync() copies the run
 * from the controller into the widgets. sync() also runs on width changes, where it picks between
 * table and cards and rearranges the chips. The formatting helpers are shared by both schedule
 * views, so a payout reads much the same in either. The download uses the same run and id.
 */
#include "settlements/screens/payment_run_details_screen.h"

#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "foundation/i18n/translations.h"
#include "foundation/list/detail_state.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "settlements/controllers/payment_runs_controller.h"
#include "settlements/models/settlement_rows.h"
#include "settlements/screens/payment_runs_tab.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/current_page_stack.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {
const QString kRunDetailsTag = QStringLiteral("settlements");
const QString kDownloadsRoute = QStringLiteral("/agent/financials/landlord-settlements/downloads");

// The key's text trimmed; empty when missing or null.
QString trimmedOf(const QJsonObject& row, const char* key)
{
    // Missing and null are settled here, so the result for them does not depend on how textOr()
    // treats them.
    const QJsonValue v = row.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return {};
    return SettlementRows::textOr(row, QLatin1String(key), QString()).trimmed();
}

// The key's text as received when it is not blank; `fallback` otherwise.
QString presentOr(const QJsonObject& row, const char* key, const QString& fallback)
{
    // Only the test uses the trimmed text. A value of three spaces gives the fallback, while "
    // Main " comes back with its spaces.
    if (trimmedOf(row, key).isEmpty())
        return fallback;
    return SettlementRows::textOr(row, QLatin1String(key), fallback);
}

QString settlementRef(const QJsonObject& row)
{
    // The fallback gets the prefix as well and reads "#N/A".
    return QStringLiteral("#") + SettlementRows::textOr(row, QStringLiteral("settlement_id"), QStringLiteral("N/A"));
}

QString beneficiary(const QJsonObject& row)
{
    return SettlementRows::textOr(row, QStringLiteral("landlord_name"), QStringLiteral("Unknown Landlord"));
}

QString scheduleAmount(const QJsonObject& row) { return PaymentRunsController::formatAmount(row.value(QStringLiteral("amount"))); }

// A small caption over its value, with an icon, on a tinted chip.
QWidget* metaChip(const QString& icon, const QString& label, PlainLabel** value)
{
    const AppTheme theme = ThemeController::current();
    auto* chip = new QWidget();
    chip->setObjectName(QStringLiteral("runMetaChip"));
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setStyleSheet(QStringLiteral("#runMetaChip { background: %1; border-radius: 8px; }")
                            .arg(UiKit::css(Material::withOpacity(theme.primary, 0.06))));
    chip->setMinimumWidth(220);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 8, 10, 8);
    row->addWidget(UiKit::iconLabel(icon, icon, theme.primary, 18));
    auto* col = new QVBoxLayout();
    col->setSpacing(2);
    // The value label starts empty and is handed back through `value`, so that the constructor can
    // keep it and sync() can fill it.
    col->addWidget(PlainLabel::make(label, 11, 500, Material::grey600));
    *value = PlainLabel::make(QString(), 13, 700, theme.textPrimary);
    (*value)->setTextFormat(Qt::PlainText);
    (*value)->setWordWrap(true);
    col->addWidget(*value);
    row->addLayout(col, 1);
    return chip;
}

void styleChip(PlainLabel* chip, const QString& status, qreal tint)
{
    // Colour is looked up by the raw status, while the text shown is its wording. `tint` is the
    // opacity of the background, made from the same colour as the text.
    const QColor colour = PaymentRunsTab::statusColour(status);
    chip->setText(valueInWords(status));
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 10px; font-weight: 700;")
                            .arg(UiKit::css(colour), UiKit::css(Material::withOpacity(colour, tint))));
}
} // namespace

QString PaymentRunDetailsScreen::formatPaymentMethod(const QJsonValue& value)
{
    // textOr() reads from an object by key, so the bare value is wrapped in a one-key object to
    // get the same conversion to text as the other fields.
    const QString text = value.isUndefined() || value.isNull() ? QString()
                                                               : SettlementRows::textOr(QJsonObject{{QStringLiteral("v"), value}},
                                                                                        QStringLiteral("v"), QString())
                                                                     .trimmed();
    if (text.isEmpty())
        return QStringLiteral("N/A");
    // "mobile_money" splits into "mobile" and "money" and becomes "Mobile Money". Only first
    // letters are raised; the rest of each word stays as received. Two underscores in a row leave
    // an empty part, which the loop must skip because it has no first character, and which shows
    // as a double space.
    QStringList parts = text.split(QLatin1Char('_'));
    for (QString& part : parts)
        if (!part.isEmpty())
            part[0] = part.at(0).toUpper();
    return parts.join(QLatin1Char(' '));
}

QString PaymentRunDetailsScreen::formatMobileOrPaybill(const QJsonObject& row)
{
    // Lower-cased for the comparison below, so "Bank_Transfer" counts as a bank transfer too.
    const QString method = trimmedOf(row, "landlord_payment_method").toLower();
    const QString account = trimmedOf(row, "landlord_account_number");
    const QString mobile = trimmedOf(row, "landlord_mobile_money_number");
    const QString paybill = trimmedOf(row, "landlord_paybill_number");
    const QString paybillAccount = trimmedOf(row, "landlord_paybill_account_number");
    // The first match wins, so the order matters. The method is asked only here: a cheque payout
    // without an account number goes on to the mobile number and then the paybill. For other
    // methods an account number is not shown at all, even when it is the only detail present.
    if ((method == QLatin1String("bank_transfer") || method == QLatin1String("cheque")) && !account.isEmpty())
        return account;
    if (!mobile.isEmpty())
        return mobile;
    // Paybill "1234" with account "56" reads "1234 (56)"; without the account the next test
    // returns "1234" alone.
    if (!paybill.isEmpty() && !paybillAccount.isEmpty())
        return paybill + QStringLiteral(" (") + paybillAccount + QStringLiteral(")");
    if (!paybill.isEmpty())
        return paybill;
    return QStringLiteral("N/A");
}

QString PaymentRunDetailsScreen::scheduleStatus(const QJsonObject& run)
{
    // The status belongs to the run, not to its items, so every payout in the schedule is shown
    // with this one.
    return SettlementRows::textOr(run, QStringLiteral("status"), QStringLiteral("pending"));
}

QList<ScheduleModel::Column> PaymentRunDetailsScreen::columns(const QString& status)
{
    using Column = ScheduleModel::Column;
    // Makes a plain text column from a header key and a function that reads the cell's text out of
    // the row.
    auto text = [](const char* header, std::function<QString(const QJsonObject&)> f) {
        return ScheduleModel::withText({.headerKey = QLatin1String(header), .headerUpper = false}, std::move(f));
    };
    Column name = text("beneficiary", beneficiary);
    name.weight = QFont::Bold;
    Column method = text("payment_method", [](const QJsonObject& r) {
        return formatPaymentMethod(r.value(QStringLiteral("landlord_payment_method")));
    });
    Column bank = text("bank", [](const QJsonObject& r) { return presentOr(r, "landlord_bank_name", QStringLiteral("N/A")); });
    // The inner call is the fallback of the outer one: account name first, then account number,
    // then "N/A".
    Column account = text("account", [](const QJsonObject& r) {
        return presentOr(r, "landlord_account_name", presentOr(r, "landlord_account_number", QStringLiteral("N/A")));
    });
    Column channel = text("account_paybill_phone", formatMobileOrPaybill);
    Column ref = text("settlement_ref", settlementRef);
    Column property = text("property", [](const QJsonObject& r) {
        return SettlementRows::textOr(r, QStringLiteral("property_name"), QStringLiteral("N/A"));
    });
    Column amount = text("amount", scheduleAmount);
    amount.weight = QFont::Bold;
    Column chip{.headerKey = QStringLiteral("status"), .headerUpper = false, .badge = true};
    // The row is ignored and the status is captured by value, so a model shows the run status it
    // was built with on all its rows.
    chip.text = [status](const QJsonObject&) { return valueInWords(status); };
    chip.color = [status](const QJsonObject&) { return PaymentRunsTab::statusColour(status); };
    return {name, method, bank, account, channel, ref, property, amount, chip};
}

PaymentRunDetailsScreen::PaymentRunDetailsScreen(qint64 paymentRunId, QWidget* parent) : QWidget(parent), _id(paymentRunId)
{
    setObjectName(QStringLiteral("PaymentRunDetailsScreen"));
    PaymentRunsController::registered();
    _c = Registry::instance().hold<PaymentRunsController>();
    // The detail state works with ids as text, hence the conversion; load() passes the same text
    // to show().
    _state = new DetailState(QString::number(paymentRunId), DetailState::integerIds(), this);
    const AppTheme theme = ThemeController::current();

    DetailPageScaffold::Options options;
    options.title = trKey(QStringLiteral("bank_payment_schedule"));
    options.notFoundText = QStringLiteral("Payment run not found");
    options.hideSingleTab = true;
    options.errorsReportedElsewhere = true; // the controller's error dialog reports them
    _page = new DetailPageScaffold(options, _state, this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_page);

    _download = new QPushButton();
    _download->setObjectName(QStringLiteral("runDownloadButton"));
    _download->setIcon(UiKit::icon(QStringLiteral("download"), QStringLiteral("download"), theme.primary, 18));
    // sync() removes the button's text on narrow windows. The tooltip and the accessible name
    // still say what the bare icon does.
    _download->setToolTip(trKey(QStringLiteral("download")));
    _download->setAccessibleName(trKey(QStringLiteral("download")));
    _download->setFlat(true);
    UiKit::styleLineButton(_download, theme.primary, false);
    _page->addBarWidget(_download);
    connect(_download, &QPushButton::clicked, this, [this] { fireAndForget(download(), kRunDetailsTag); });

    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    // The overview card.
    _overviewCard = UiKit::card(&_overview, 16);
    _overviewCard->setObjectName(QStringLiteral("runOverviewCard"));
    auto* head = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    _reference = PlainLabel::make(QString(), 20, 700, theme.textPrimary, QStringLiteral("runReference"));
    // The reference comes from the server and is shown literally, so angle brackets in it are not
    // taken for markup. The same goes for the run type, the notes and the chip values.
    _reference->setTextFormat(Qt::PlainText);
    _reference->setWordWrap(true);
    _runType = PlainLabel::make(QString(), 13, 400, Material::grey600, QStringLiteral("runType"));
    _runType->setTextFormat(Qt::PlainText);
    titles->addWidget(_reference);
    titles->addWidget(_runType);
    head->addLayout(titles, 1);
    // Text and colours come from styleChip() in sync(), once the run is known.
    _status = PlainLabel::make(QString(), 12, 700, theme.textPrimary, QStringLiteral("runStatusChip"));
    head->addWidget(_status, 0, Qt::AlignTop);
    _overview->addLayout(head);
    // The chips are created below but enter this grid only in layoutChips(), which knows the
    // number of columns.
    _chipBox = new QWidget();
    _chipGrid = new QGridLayout(_chipBox);
    _chipGrid->setContentsMargins(0, 0, 0, 0);
    _chipGrid->setHorizontalSpacing(12);
    _chipGrid->setVerticalSpacing(6);
    // The order must match the `values` list in sync(), which fills the labels by position. A chip
    // added here needs its value at the same place there.
    const QList<QPair<QString, QString>> chips = {{QStringLiteral("cash"), QStringLiteral("Total Scheduled")},
                                                  {QStringLiteral("users"), QStringLiteral("Beneficiaries")},
                                                  {QStringLiteral("building-bank"), QStringLiteral("Debit Account")},
                                                  {QStringLiteral("calendar"), QStringLiteral("Processed Date")},
                                                  {QStringLiteral("user"), QStringLiteral("Processed By")}};
    for (const auto& [icon, label] : chips) {
        PlainLabel* value = nullptr;
        _chips.append(metaChip(icon, label, &value));
        _chipValues.append(value);
    }
    _overview->addWidget(_chipBox);
    // Hidden by sync() when the run has no notes or only blank ones.
    _notes = new QWidget();
    _notes->setObjectName(QStringLiteral("runNotes"));
    _notes->setAttribute(Qt::WA_StyledBackground);
    _notes->setStyleSheet(QStringLiteral("#runNotes { background: %1; border-radius: 8px; }")
                              .arg(UiKit::css(Material::withOpacity(Material::grey500, 0.12))));
    auto* notesRow = new QHBoxLayout(_notes);
    notesRow->setContentsMargins(12, 10, 12, 10);
    notesRow->addWidget(UiKit::iconLabel(QStringLiteral("file-text"), QStringLiteral("notes"), Material::grey600, 18), 0, Qt::AlignTop);
    _notesText = PlainLabel::make(QString(), 13, 400, theme.textPrimary, QStringLiteral("runNotesText"));
    _notesText->setTextFormat(Qt::PlainText);
    _notesText->setWordWrap(true);
    notesRow->addWidget(_notesText, 1);
    _overview->addWidget(_notes);
    column->addWidget(_overviewCard);

    // The schedule.
    _scheduleTitle = PlainLabel::make(QString(), 16, 700, theme.textPrimary, QStringLiteral("runScheduleTitle"));
    column->addWidget(_scheduleTitle);
    column->addWidget(PlainLabel::make(QStringLiteral("Beneficiary-level payout plan for this run."), 13, 400, Material::grey600));
    _empty = PlainLabel::make(QStringLiteral("No settlements found"), 14, 500, Material::grey600, QStringLiteral("runScheduleEmpty"));
    column->addWidget(_empty);
    // An empty model lets both views and the card delegate start with something valid. "pending"
    // is only a placeholder here, as no row exists to show it.
    _model = new ScheduleModel(columns(QStringLiteral("pending")), {}, this);
    _table = new ListTableView();
    _table->setObjectName(QStringLiteral("runScheduleTable"));
    _table->setAccessibleName(QStringLiteral("Schedule"));
    _table->setModel(_model);
    _table->setAlternatingRowColors(true);
    _cards = new ListCardView();
    _cards->setObjectName(QStringLiteral("runScheduleCards"));
    _cards->setModel(_model);
    _cards->setFitsContent(true);
    _cards->setItemDelegate(new AccentCardDelegate(
        [this](int r) {
            // The row is read through the member and not through a captured model, because sync()
            // replaces the model when the rows change.
            const QJsonObject row = _model->row(r);
            // Without a controller, or when it no longer holds the run, the card falls back to
            // "pending"; the empty object takes scheduleStatus() to that default.
            const QString status = _c ? scheduleStatus(_c->selectedPaymentRun(_id).value_or(QJsonObject())) : QStringLiteral("pending");
            AccentCard card;
            card.icon = QStringLiteral("user");
            card.tile = Material::withOpacity(ThemeController::current().primary, 0.12);
            card.title = beneficiary(row);
            card.badge = valueInWords(status);
            card.badgeColour = PaymentRunsTab::statusColour(status);
            card.rows = {{QStringLiteral("Settlement"), settlementRef(row)},
                         {QStringLiteral("Amount"), scheduleAmount(row)},
                         {QStringLiteral("Property"), SettlementRows::textOr(row, QStringLiteral("property_name"), QStringLiteral("N/A"))},
                         {QStringLiteral("Method"), formatPaymentMethod(row.value(QStringLiteral("landlord_payment_method")))},
                         {QStringLiteral("Bank"), presentOr(row, "landlord_bank_name", QStringLiteral("N/A"))},
                         {QStringLiteral("Account"), presentOr(row, "landlord_account_name", QStringLiteral("N/A"))},
                         {QStringLiteral("Account/Paybill/Phone"), formatMobileOrPaybill(row)}};
            return card;
        },
        _cards));
    // The order is relied on in sync(): index 0 is the table and index 1 the cards. Both views
    // share one model.
    _schedule = new CurrentPageStack();
    _schedule->addWidget(_table);
    _schedule->addWidget(_cards);
    column->addWidget(_schedule);
    column->addStretch(1);
    auto* scroll = UiKit::transparentScroll(body);
    scroll->setWidgetResizable(true);
    _page->addTab(QStringLiteral("Schedule"), scroll);
    PageFocus::setFirst(this, _page->backButton());

    // Connected before start() below, so that a load requested during that call already reaches
    // load().
    connect(_page, &DetailPageScaffold::loadRequested, this, [this] { fireAndForget(load(), kRunDetailsTag); });
    connect(_page, &DetailPageScaffold::backRequested, this, &PaymentRunDetailsScreen::goBackToDownloadsTable);
    _width = followWidth(this, [this] { sync(); });
    connect(_width, &WidthFollower::resized, this, [this] { sync(); });
    _page->start();
    // Nothing needs to be loaded for this call: it sets the button text, the view and the chip
    // columns for the present width, and stops before the data if no run is showing.
    sync();
}

QCoro::Task<void> PaymentRunDetailsScreen::load()
{
    // The ticket stands for this one load and is given back with its outcome, which lets the state
    // tell this answer from that of another load. Without a ticket there is nothing to do.
    const std::optional<DetailState::Load> ticket = _state->begin();
    QPointer<PaymentRunsController> c(_c.get());
    if (!ticket || !c)
        co_return;
    const DetailState::Load load = *ticket;
    // The page can be closed while the fetch is under way, so both it and the controller are
    // watched and tested after the wait, before any member is used.
    QPointer<PaymentRunDetailsScreen> self(this);
    co_await c->fetchPaymentRunById(_id);
    if (!self || !c)
        co_return;
    // Only the route's run is ever shown: a failed load never shows one held before.
    if (c->selectedPaymentRun(_id))
        _state->show(load, QString::number(_id));
    else
        _state->showNotFound(load);
    sync();
}

void PaymentRunDetailsScreen::layoutChips()
{
    // Two to a line once the card's content is 720 px wide.
    const int content = _overviewCard->width() - 32;
    // The 32 subtracted above is the card's padding of 16 on either side. A card 760 px wide
    // leaves 728 and gets two columns; one of 750 leaves 718 and gets one.
    const int columns = content >= 720 ? 2 : 1;
    // sync() calls this on each run, so the grid is touched only when the number of columns
    // changes.
    if (columns == _chipColumns)
        return;
    _chipColumns = columns;
    // Taking a chip out of the layout does not delete it; all of them leave first so that none
    // keeps its old cell when they are placed again.
    for (QWidget* chip : _chips)
        _chipGrid->removeWidget(chip);
    // Fills row by row. With two columns, chip 3 goes to row 1, column 1, and the fifth chip,
    // index 4, stands alone in row 2.
    for (int i = 0; i < _chips.size(); ++i)
        _chipGrid->addWidget(_chips.at(i), i / columns, i % columns);
    _chipGrid->setColumnStretch(0, 1);
    // A stretch stays set on a column even when it is empty, so it has to go back to 0 for one
    // column; otherwise the unused second column would go on taking half the width.
    _chipGrid->setColumnStretch(1, columns == 2 ? 1 : 0);
}

void PaymentRunDetailsScreen::sync()
{
    // Measured on the window where there is one, with the page's own width as the substitute. The
    // two limits are independent: at 800 px the button has its text while the schedule is still
    // shown as cards.
    const int width = static_cast<int>(Responsive::windowWidth(this).value_or(this->width()));
    const bool textButton = width >= 700;
    _download->setText(textButton ? trKey(QStringLiteral("download")) : QString());
    _schedule->setCurrentIndex(width >= 900 ? 0 : 1);
    layoutChips();
    // What depends on the width is done by now. The rest needs a run, so before a load, or after
    // one that found nothing, the widgets keep their contents.
    if (!_c || !_state->isShowing())
        return;
    const std::optional<QJsonObject> run = _c->selectedPaymentRun(_id);
    if (!run)
        return;
    const QJsonObject& r = *run;
    _reference->setText(SettlementRows::textOr(r, QStringLiteral("run_reference"), QStringLiteral("N/A")));
    _runType->setText(QStringLiteral("Run Type: ") + SettlementRows::textOr(r, QStringLiteral("run_type"), QStringLiteral("batch")));
    // A run without a status reads as "unknown" here, whereas the schedule uses scheduleStatus()
    // and its default of "pending".
    styleChip(_status, SettlementRows::textOr(r, QStringLiteral("status"), QStringLiteral("unknown")), 0.10);
    // Only a string is passed on as a date; null, a missing key or a number reaches formatDate()
    // as no value.
    const QJsonValue processed = r.value(QStringLiteral("processed_at"));
    // In the order of the chips set up in the constructor.
    const QStringList values = {
        PaymentRunsController::formatAmount(r.value(QStringLiteral("total_amount"))),
        SettlementRows::textOr(r, QStringLiteral("total_settlements"), QStringLiteral("0")),
        SettlementRows::textOr(r, QStringLiteral("bank_account_name"), QStringLiteral("N/A")),
        PaymentRunsController::formatDate(processed.isString() ? std::optional<QString>(processed.toString()) : std::nullopt),
        SettlementRows::textOr(r, QStringLiteral("processed_by_name"), QStringLiteral("N/A"))};
    for (int i = 0; i < _chipValues.size(); ++i)
        _chipValues.at(i)->setText(values.value(i));
    // The trimmed text only decides whether the box is shown; the notes themselves appear as
    // received.
    const QString notes = trimmedOf(r, "notes");
    _notes->setVisible(!notes.isEmpty());
    _notesText->setText(SettlementRows::textOr(r, QStringLiteral("notes"), QString()));

    QList<QJsonObject> rows;
    // A missing or non-array "items" gives no rows. An entry that is not an object becomes an
    // empty row, which then shows the fallback texts.
    for (const QJsonValue& v : r.value(QStringLiteral("items")).toArray())
        rows.append(v.toObject());
    const QString status = scheduleStatus(r);
    // sync() also runs on resizing, so equal rows leave the present model in place and the views
    // are not reset each time.
    if (_model->rowCount() != rows.size() || _model->rows() != rows) {
        // Both views are moved to the new model before the old one is released, so neither is left
        // pointing at a deleted model.
        auto* model = new ScheduleModel(columns(status), {}, this);
        model->setRows(rows);
        _table->setModel(model);
        _cards->setModel(model);
        _model->deleteLater();
        _model = model;
    }
    // Counts the items received, whereas the Beneficiaries chip prints the run's own
    // total_settlements, so the two can differ.
    _scheduleTitle->setText(QStringLiteral("Payment Schedule (%1)").arg(rows.size()));
    _empty->setVisible(rows.isEmpty());
    _schedule->setVisible(!rows.isEmpty());
}

// Asks for a format first and sends the request only when one was chosen; closing the chooser ends
// it there. A press while a download is already running is ignored.
QCoro::Task<void> PaymentRunDetailsScreen::download()
{
    QPointer<PaymentRunsController> c(_c.get());
    // Only the route's run is downloaded, and named after its own reference.
    if (!c || !_state->isShowing() || c->isDownloading())
        co_return;
    const std::optional<QJsonObject> run = c->selectedPaymentRun(_id);
    if (!run)
        co_return;
    // Read before the chooser opens, so the name belongs to the run that was on show when the
    // button was pressed.
    const QString reference = SettlementRows::textOr(*run, QStringLiteral("run_reference"), QString());
    ExportFormatChooser::Options options;
    options.title = QStringLiteral("Download Payment Schedule");
    options.showFilters = false;
    options.formatHeading = QStringLiteral("Select download format:");
    options.formats = ExportFormats::named();
    options.confirmText = trKey(QStringLiteral("download"));
    const std::optional<ExportFormat> format = co_await ExportFormatChooser::choose(this, options);
    if (!format || !c)
        co_return;
    co_await c->downloadSchedule(_id, *format, reference);
}

void PaymentRunDetailsScreen::goBackToDownloadsTable()
{
    // The target is named outright, so going back leads to the Downloads tab of the settlements
    // page.
    RouterDelegate::goBackTo(kDownloadsRoute);
}
