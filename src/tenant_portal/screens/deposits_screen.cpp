/*
 * Builds the deposit transactions page and keeps it in step with the registered
 * TenantDepositsController. The constructor makes the table model, the scaffold around it, the
 * status filter, a search field for each width and the card painter, then connects them. User
 * input goes one way, as fire-and-forget calls on the controller; results come back through its
 * depositsChanged signal and the list state's changed signal, both of which run sync. That
 * function copies the rows into the model shared by table and cards and refreshes the counts and
 * filter marks. The widgets it writes to must therefore exist before its first call at the end of
 * the constructor.
 */
#include "tenant_portal/screens/deposits_screen.h"
#include "foundation/list/paged_list_state.h"

#include "foundation/async.h"
#include "tenant_portal/controllers/tenant_deposits_controller.h"
#include "tenant_portal/models/tenant_deposits_text.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/status_chip_delegate.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using DtModel = ColumnTableModel<Deposit>;
namespace T = TenantDepositsText;

const QString kDtTag = QStringLiteral("DepositTransactions");
const QColor kDtGreen(0x16, 0xA3, 0x4A);

QString dtOrNa(const std::optional<QString>& s) { return s ? *s : QStringLiteral("N/A"); }

// The position in the returned list is the table's column number. The constructor gives column 7,
// counted from 0, the status chip painter, so a column added or moved before STATUS means changing
// that number too.
QList<DtModel::Column> dtColumns()
{
    using Col = DtModel::Column;
    Col id{.headerText = "DEPOSIT ID", .weight = QFont::DemiBold};
    id.text = T::code;
    Col property{.headerText = "PROPERTY"};
    property.text = [](const Deposit& d) { return dtOrNa(d.propertyName); };
    Col unit{.headerText = "UNIT"};
    unit.text = [](const Deposit& d) { return dtOrNa(d.unitLabel); };
    Col type{.headerText = "TYPE"};
    type.text = [](const Deposit& d) { return dtOrNa(d.depositType); };
    type.worded = true;
    Col amount{.headerText = "AMOUNT"};
    amount.text = [](const Deposit& d) { return T::ksh(d.amount); };
    Col paid{.headerText = "PAID"};
    paid.text = [](const Deposit& d) { return T::ksh(d.paidAmount); };
    Col refunded{.headerText = "REFUNDED"};
    // A refund that is missing, zero or below shows "-" in grey, where the other amounts show
    // "N/A" when missing. Only a positive one is written out, in green; text and colour repeat the
    // same test and have to agree.
    refunded.text = [](const Deposit& d) {
        return d.refundedAmount && d.refundedAmount->isPositive() ? T::ksh(d.refundedAmount) : QStringLiteral("-");
    };
    refunded.color = [](const Deposit& d) { return d.refundedAmount && d.refundedAmount->isPositive() ? kDtGreen : Material::grey500; };
    Col status{.headerText = "STATUS"};
    status.text = [](const Deposit& d) { return T::chipText(d.status); };
    status.color = [](const Deposit& d) { return QColor(T::chip(d.status).text); };
    // The cell's value carries the fill and text colours for StatusChipDelegate. The border that
    // T::chip also returns is not passed on.
    status.value = [](const Deposit& d) {
        const T::Chip chip = T::chip(d.status);
        return StatusChipDelegate::colours(QColor(chip.fill), QColor(chip.text));
    };
    Col date{.headerText = "DATE PAID"};
    date.text = [](const Deposit& d) { return T::txDay(d.paymentDate); };
    return {id, property, unit, type, amount, paid, refunded, status, date};
}

} // namespace

// Makes either of the two search fields, wide and narrow, with the same behaviour; only the object
// name differs. Both send their text to the one controller, so it makes no difference which of
// them is typed in.
DelayedSearchField* DepositsScreen::makeSearch(const QString& name)
{
    DelayedSearchField::Options so;
    so.placeholder = QStringLiteral("Search deposits...");
    so.objectName = name;
    so.clearButton = false;
    so.atOnce = true;
    so.cursorRestarts = true;
    auto* field = new DelayedSearchField(so);
    field->setAccessibleName(QStringLiteral("Search deposits"));
    // The handlers hold this guarded pointer by value. It turns null when the controller is
    // destroyed, so a keystroke or clear arriving afterwards does nothing.
    QPointer<TenantDepositsController> c = _c;
    // As typed; the text already in force sends nothing (the repeat after the
    // pause, a cursor move), so it never takes the list back to page 1.
    connect(field, &DelayedSearchField::searchRequested, this, [c](const QString& text) {
        if (c && text != c->searchQuery())
            fireAndForget(c->searchDeposits(text), kDtTag);
    });
    FilterWidgets::clearIcon(field, [c] {
        if (c)
            fireAndForget(c->clearFilters(), kDtTag);
    });
    return field;
}

// The order of the steps matters: the model must exist before the scaffold takes it, the scaffold
// before its toolbars, table and cards are used, and both search fields before they are mirrored.
// The signals are connected and sync runs only once the widgets are in place.
DepositsScreen::DepositsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DepositsScreen"));
    _c = &TenantDepositsController::registered();
    TenantDepositsController* c = _c;

    _model = new DtModel(dtColumns(), {}, this);
    ListPageScaffold::Options o;
    o.title = QStringLiteral("Deposit Transactions");
    o.pageSizeSelector = false;
    o.narrowFiltersSheet = true;
    o.keepRowsOnError = true;
    o.errorsReportedElsewhere = true;
    o.emptyUnlessSearched = true;
    o.emptyIcon = QStringLiteral("receipt");
    o.emptyTitle = QStringLiteral("No deposits found");
    _page = new ListPageScaffold(o, _model, c->transactions(), this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_page);

    // The returned label is kept because sync writes the "shown of total" text into it.
    _count = _page->setCountedTitle(QStringLiteral("Deposit Transactions"), 18, QStringLiteral("depositTransactionsTitle"),
                                    QStringLiteral("depositTransactionsCount"));

    FilterSet::Choice status;
    status.key = QStringLiteral("depositStatus");
    status.label = QStringLiteral("Filter by status");
    status.barName = QStringLiteral("Status");
    status.allText = QStringLiteral("All Statuses");
    status.options = [] {
        QList<QPair<QString, QString>> out;
        for (const TenantDepositsController::StatusOption& s : TenantDepositsController::statusOptions())
            out.append({s.value, s.label});
        return out;
    };
    // Tied to the status member of the transaction list's own query, which is also what
    // selectedStatus() reads. The bar, the sheet and the controller thus share one value and no
    // copy is kept here.
    _filters.add(FilterSet::ofQuery(c->transactions(), &TenantDepositQuery::status, status));

    _search = makeSearch(QStringLiteral("depositSearch"));
    _toolbar = new QWidget();
    _toolbar->setObjectName(QStringLiteral("depositFilterBar"));
    auto* bar = new QHBoxLayout(_toolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(12);
    // As high as the drop-down beside it, with the padding that leaves its text room.
    FilterWidgets::fitBarField(_search);
    // Stretch 2 against 1 for each filter control: beside a single drop-down the search gets two
    // thirds of the width the layout shares out.
    bar->addWidget(_search, 2);
    for (QWidget* control : _filters.barControls(_toolbar))
        bar->addWidget(control, 1);
    _page->setToolbar(_toolbar);
    _page->setSearchField(_search);

    // Below desktop widths: the count under the title and the search over the cards.
    auto* narrow = new QWidget();
    narrow->setObjectName(QStringLiteral("depositNarrowBar"));
    auto* narrowCol = new QVBoxLayout(narrow);
    narrowCol->setContentsMargins(0, 0, 0, 0);
    narrowCol->setSpacing(6);
    _narrowCount = PlainLabel::make(QString(), 13, 400, Material::grey600, QStringLiteral("depositTransactionsNarrowCount"));
    narrowCol->addWidget(_narrowCount);
    _narrowSearch = makeSearch(QStringLiteral("depositNarrowSearch"));
    narrowCol->addWidget(_narrowSearch);
    _page->setNarrowToolbar(narrow);
    // The two fields show one text.
    DelayedSearchField::mirror(_search, _narrowSearch);
    // The controller can already hold a search when this screen is built, so both fields start
    // from its text and match the rows shown. Were they left blank, the list would look
    // unfiltered.
    _search->setTextQuietly(c->searchQuery());
    _narrowSearch->setTextQuietly(c->searchQuery());

    // Column 7 is STATUS in dtColumns.
    _page->table()->setItemDelegateForColumn(7, new StatusChipDelegate(_page->table()));
    // Narrow widths draw each deposit as a card, composed afresh from the model row whenever the
    // painter asks. The lambda uses this screen's model, so it must not be called after the screen
    // is gone; the delegate is a child of the cards view.
    auto* cards = new AccentCardDelegate(
        [this](int row) {
            AccentCard card;
            // The row number comes from outside and is checked before the model is read; one out
            // of range yields a blank card.
            if (row < 0 || row >= _model->rowCount())
                return card;
            const Deposit& d = _model->row(row);
            card.accent = QColor(T::stripeFrom(d.transactionType));
            card.accentEnd = QColor(T::stripeTo(d.transactionType));
            card.title = T::code(d);
            card.subtitle = T::placeLine(d).value_or(QString());
            card.badge = T::chipText(d.status);
            card.badgeColour = QColor(T::chip(d.status).text);
            // Appends to both lists at once, so that entry n of rowColours belongs to entry n of
            // rows. A line without a colour still adds an invalid QColor to hold its place; adding
            // a row by hand would shift the colours after it.
            auto line = [&card](const QString& label, const QString& value, QColor colour = {}) {
                card.rows.append({label, value});
                card.rowColours.append(colour);
            };
            line(QStringLiteral("Type"), dtOrNa(d.depositType));
            // Optional figures get a line only when there is something to show, whereas Type and
            // Required Deposit are always listed, with "N/A" if need be.
            if (const std::optional<Money> held = T::txHeldOf(d))
                line(QStringLiteral("Held Deposit"), T::ksh(held));
            // Falls back to the plain amount when the record names no required one: no required
            // amount and an amount of 15,000 shows 15,000.
            line(QStringLiteral("Required Deposit"), T::ksh(d.requiredAmount ? d.requiredAmount : d.amount));
            if (d.paidAmount)
                line(QStringLiteral("Paid Amount"), T::ksh(d.paidAmount));
            if (const std::optional<Money> unpaid = d.displayUnpaidAmount())
                line(QStringLiteral("Unpaid Balance"), T::ksh(unpaid));
            // A zero refund leaves the line out altogether, while the table keeps its cell and
            // shows "-".
            if (d.refundedAmount && d.refundedAmount->isPositive())
                line(QStringLiteral("Refunded"), T::ksh(d.refundedAmount), kDtGreen);
            if (d.refundDate)
                line(QStringLiteral("Refund Date"), T::txDay(d.refundDate));
            if (d.paymentDate)
                line(QStringLiteral("Payment Date"), T::txDay(d.paymentDate));
            return card;
        },
        _page->cards());
    _page->cards()->setItemDelegate(cards);

    connect(_page, &ListPageScaffold::filtersRequested, this, [this] { fireAndForget(openFilterSheet(), kDtTag); });
    // The rows and the total are announced by separate signals, so sync is connected to both.
    connect(c, &TenantDepositsController::depositsChanged, this, &DepositsScreen::sync);
    // The count names the total, which lands with the page's figures.
    connect(c->transactions()->state(), &PagedListState::changed, this, &DepositsScreen::sync);
    sync();
    // The first page once the page shows (the controller's start-up load, while it runs, is it).
    fireAndForgetLater(this, c, [](TenantDepositsController* t) { return t->fetchDeposits(); }, kDtTag);
}

// Sets everything from the list's present state and remembers nothing between calls, so it may run
// more than once for a load and in either signal order. Without a controller the page stays as it
// was.
void DepositsScreen::sync()
{
    if (!_c)
        return;
    const QList<Deposit>& rows = _c->transactions()->rows();
    _model->showRows(rows);
    const QString count = shownOfTotalText(int(rows.size()), *_c->transactions()->state(), QStringLiteral("deposits"));
    _count->setText(count);
    _narrowCount->setText(count);
    // Only the status counts as an active filter; a search on its own does not set the mark.
    _page->setFiltersActive(_c->selectedStatus().has_value());
    _filters.refresh(_toolbar);
}

// Opens the status filter as a sheet and waits until it is done. The controller may go away during
// that wait, so the callbacks hold a guarded pointer and not the screen, and nothing of the screen
// is touched after the wait.
QCoro::Task<void> DepositsScreen::openFilterSheet()
{
    if (!_c)
        co_return;
    QPointer<TenantDepositsController> c = _c;
    FilterSet::SheetOptions sheet;
    sheet.objectName = QStringLiteral("depositFilterSheet");
    sheet.applyInPlace = true;
    sheet.doneText = QStringLiteral("Apply Filters");
    // Asked anew whenever the sheet needs it, because the status can change while the sheet is
    // open; the flag handed to openSheet below is only the state at opening.
    sheet.activeNow = [c] { return c && c->selectedStatus().has_value(); };
    const std::function<void()> clearAll = [c] {
        if (c)
            fireAndForget(c->clearFilters(), kDtTag);
    };
    co_await _filters.openSheet(this, sheet, _c->selectedStatus().has_value(), clearAll);
}
