/*
 * Shows the commission ledger as a table or as cards, both fed by one model of JSON rows. The
 * constructor obtains the controller, builds the page and filter bar around the model, and copies
 * the controller's rows into it at once and again on each rowsChanged. Download and F5 go back to
 * the controller as background tasks. The screen also works without a controller: it then stays
 * empty and its actions do nothing.
 */
#include "expenses/screens/agent_commissions_screen.h"

#include "expenses/controllers/agent_commissions_controller.h"
#include "expenses/screens/agent_commission_filters.h"
#include "foundation/async.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/formatting/string_format.h"
#include "foundation/i18n/translations.h"
#include "settlements/models/settlement_rows.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Passed along with both background tasks the screen starts, the export and the refresh.
const QString kCommissionScreenTag = QStringLiteral("commissions");

using SettlementRows::amountText;
using SettlementRows::textOr;

// The fallback is an empty text and not a display placeholder, because the result only selects
// colours: a row without a type gets a grey chip and a red amount.
QString commissionEntryType(const QJsonObject& row) { return textOr(row, QStringLiteral("entry_type"), QString()); }

// A date as sent: the text before the first "T" (the whole text without one).
QString commissionDay(const QJsonObject& row)
{
    const QJsonValue v = row.value(QStringLiteral("created_at"));
    // A missing or null date shows as a dash.
    if (v.isUndefined() || v.isNull())
        return QStringLiteral("-");
    // A value that is not a string, such as a number, is turned into text through QVariant. If
    // shownDay() finds no day in the text, the text appears unchanged.
    const QString text = v.isString() ? v.toString() : v.toVariant().toString();
    return DateUtils::shownDay(text).value_or(text);
}

AccentCard commissionCard(const QJsonObject& row)
{
    AccentCard card;
    // The raw type drives the colours, while the badge shows a worded form of the same field.
    // Keeping them apart means that rewording the badge cannot change a colour.
    const QString type = commissionEntryType(row);
    card.accent = CommissionLook::typeColour(type);
    card.title = commissionDay(row);
    card.badge = valueInWords(textOr(row, QStringLiteral("entry_type")));
    card.badgeColour = CommissionLook::typeColour(type);
    card.rows = {
        {trKey(QStringLiteral("reference")), valueInWords(textOr(row, QStringLiteral("reference_type")))},
        {trKey(QStringLiteral("property")), textOr(row, QStringLiteral("property_name"))},
        {trKey(QStringLiteral("unit")), SettlementRows::formatUnitLabel(row.value(QStringLiteral("unit_label")))},
        {trKey(QStringLiteral("amount")), amountText(row, QStringLiteral("amount"))},
        {trKey(QStringLiteral("balance_after")), amountText(row, QStringLiteral("balance_after"))},
        {trKey(QStringLiteral("description")), textOr(row, QStringLiteral("description"))},
    };
    // Colours match the rows above by position. Three unset colours stand for reference, property
    // and unit, so the fourth falls on the amount. Inserting a row before the amount needs another
    // unset colour here.
    card.rowColours = {QColor(), QColor(), QColor(), CommissionLook::amountColour(type)};
    return card;
}
} // namespace

QColor CommissionLook::typeColour(const QString& entryType)
{
    // Lower-casing lets "Credit" and "credit" share a colour. An empty type matches nothing and
    // ends up grey.
    const QString t = entryType.toLower();
    if (t == QLatin1String("credit"))
        return Material::green600;
    if (t == QLatin1String("debit"))
        return Material::red600;
    if (t == QLatin1String("adjustment"))
        return Material::orange800;
    return Material::grey600;
}

QColor CommissionLook::amountColour(const QString& entryType)
{
    return entryType.toLower() == QLatin1String("credit") ? Material::green600 : Material::red600;
}

QList<CommissionModel::Column> AgentCommissionsScreen::columns()
{
    using Column = CommissionModel::Column;
    // Builds a column whose tooltip repeats its text, so a value too long for its cell can still
    // be read in full.
    auto textColumn = [](const char* header, std::function<QString(const QJsonObject&)> text) {
        Column c{.headerKey = QLatin1String(header), .headerUpper = false};
        c.text = std::move(text);
        // Copied from c.text because the parameter has already been moved from and may be empty.
        c.tooltip = c.text;
        return c;
    };
    Column property = textColumn("property", [](const QJsonObject& r) { return textOr(r, QStringLiteral("property_name")); });
    Column unit = textColumn("unit", [](const QJsonObject& r) {
        return SettlementRows::formatUnitLabel(r.value(QStringLiteral("unit_label")));
    });
    // The card's title uses the same function, so a row shows the same date in both layouts.
    Column date = textColumn("date", &commissionDay);
    // The entry type in words, on a chip tinted by its kind.
    Column type{.headerKey = QStringLiteral("type"), .headerUpper = false, .badge = true};
    type.text = [](const QJsonObject& r) { return textOr(r, QStringLiteral("entry_type")); };
    type.color = [](const QJsonObject& r) { return CommissionLook::typeColour(commissionEntryType(r)); };
    Column amount{.headerKey = QStringLiteral("amount"), .headerUpper = false, .weight = QFont::Bold};
    amount.text = [](const QJsonObject& r) { return amountText(r, QStringLiteral("amount")); };
    amount.color = [](const QJsonObject& r) { return CommissionLook::amountColour(commissionEntryType(r)); };
    Column balance{.headerKey = QStringLiteral("balance_after"), .headerUpper = false, .weight = QFont::Bold};
    balance.text = [](const QJsonObject& r) { return amountText(r, QStringLiteral("balance_after")); };
    Column description = textColumn("description", [](const QJsonObject& r) { return textOr(r, QStringLiteral("description")); });
    // This is the order of the columns from first to last. The callbacks use only the row they are
    // given, which lets the function be static.
    return {property, unit, date, type, amount, balance, description};
}

AgentCommissionsScreen::AgentCommissionsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AgentCommissionsScreen"));
    followTheme(this);
    // Registration comes before the lookup, so the registry knows the controller when hold() asks
    // for it. The held handle is a member and so lasts as long as the screen.
    AgentCommissionsController::registered();
    _controller = Registry::instance().hold<AgentCommissionsController>();
    // May be null; the list, the connections and the first fill below all allow for that.
    AgentCommissionsController* controller = _controller.get();
    const AppTheme theme = ThemeController::current();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    _appBar = new QWidget();
    _appBar->setObjectName(QStringLiteral("commissionsAppBar"));
    auto* bar = new QHBoxLayout(_appBar);
    bar->setContentsMargins(16, 8, 16, 8);
    bar->addWidget(PlainLabel::make(QStringLiteral("Agent Commissions"), 18, 700, theme.textPrimary,
                                    QStringLiteral("commissionsAppBarTitle")), 1);
    col->addWidget(_appBar);

    _model = new CommissionModel(columns(), {}, this);
    ListPageScaffold::Options o;
    o.refresh = false; // the filter bar has its own
    o.loadingRow = true;
    o.wideEmptyUnlessSearched = true;
    o.errorsReportedElsewhere = true;
    o.emptyIcon = QStringLiteral("percentage");
    o.emptyTitle = QStringLiteral("No commissions found");
    _page = new ListPageScaffold(o, _model, controller ? static_cast<PagedListBase*>(controller->list()) : nullptr, this);
    col->addWidget(_page, 1);
    _bar = new CommissionFilterBar(controller);
    _page->setToolbar(_bar);

    ListTableView* table = _page->table();
    table->setAlternatingRowColors(true);
    // The callback reads _width itself, which is why the handle is stored as a member.
    _width = followWidth(this, [this] { updateWidthClass(); });
    // Cards are built from the model's row on request, so they follow every setRows() without a
    // copy of their own.
    _page->cards()->setItemDelegate(new AccentCardDelegate([this](int row) { return commissionCard(_model->row(row)); }, _page->cards()));

    if (controller) {
        // The connection covers later changes only. The direct call afterwards fills the model
        // with rows the controller may already hold.
        auto sync = [this] {
            if (_controller)
                _model->setRows(_controller->commissions());
        };
        connect(controller, &AgentCommissionsController::rowsChanged, this, sync);
        sync();
    }
    connect(_bar, &CommissionFilterBar::downloadRequested, this, [this] {
        // A request made while an export is running is dropped, so no second dialog opens on top
        // of it.
        if (_controller && !_controller->isExporting())
            fireAndForget(showExportDialog(this, _controller.get()), kCommissionScreenTag);
    });
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 acts only while the focus is in this screen or one of its children, leaving the key free
    // for other pages.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] {
        // Ignored while the list is busy, so holding the key down does not pile up refreshes.
        if (_controller && !_controller->list()->state()->isBusy())
            fireAndForget(_controller->refresh(), kCommissionScreenTag);
    });
    // The target is worked out when asked for, since the width may have changed since
    // construction. A wide bar offers the property field's button, a compact one its filters
    // button. The cast gives both branches the common type QWidget*.
    PageFocus::setFirst(this, [this]() -> QWidget* {
        return _bar->isWide() ? static_cast<QWidget*>(_bar->controls()->propertyField()->button()) : _bar->filtersButton();
    });
    // Sets the starting visibility without waiting for a width change; _width and _appBar must
    // both exist by now.
    updateWidthClass();
}

// The wide filter bar carries the title itself, so the app bar would repeat it there.
void AgentCommissionsScreen::updateWidthClass() { _appBar->setVisible(!_width->isWide()); }

QCoro::Task<void> AgentCommissionsScreen::showExportDialog(QWidget* context, AgentCommissionsController* controller)
{
    // The guarded pointer is taken before the first suspension, because the raw parameter would
    // not reveal that the controller had been destroyed while the dialog was open.
    QPointer<AgentCommissionsController> c(controller);
    if (!c)
        co_return;
    ExportFormatChooser::Options options;
    options.title = QStringLiteral("Download Commissions");
    // The summary is read before the dialog opens, so it shows the filters as they stood at that
    // moment.
    options.appliedFilters = c->exportSummary();
    options.formats = AgentCommissionsController::exportFormats();
    options.filtersHeading = trKey(QStringLiteral("download_filters_summary"));
    options.formatHeading = trKey(QStringLiteral("select_download_format"));
    options.cancelText = trKey(QStringLiteral("cancel"));
    options.confirmText = trKey(QStringLiteral("download"));
    options.fullWindowBelowDesktop = true;
    const std::optional<ExportFormat> format = co_await ExportFormatChooser::choose(context, options);
    // No format means nothing was chosen. The controller is checked again because it may have gone
    // during the wait; the context widget is not used after this point.
    if (!format || !c)
        co_return;
    co_await c->downloadCommissions(*format);
}
