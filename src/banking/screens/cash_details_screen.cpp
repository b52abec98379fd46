/*
 * Shows one cash transaction by switching a stack between three pages: a spinner, a not-found text
 * and the scrollable details. The constructor builds the stack and queues the fetch for the next
 * turn of the event loop; later detailsChanged signals lead to redraw(), which picks the page from
 * the controller's state. The record stays in the controller, so redraw() builds the details
 * widgets anew from it instead of updating them in place. Crossing the limit between wide and
 * narrow takes the same path without another fetch.
 */
#include "banking/screens/cash_details_screen.h"

#include "banking/controllers/cash_controller.h"
#include "banking/models/cash_rows.h"
#include "foundation/async.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/formatting/string_format.h"
#include "foundation/json_readers.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "ui/dialogs/loading_card.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/scroll_content.h"
#include "ui/widgets/ui_kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kDetailsTag = QStringLiteral("cash");

// A small grey label above its value.
QWidget* cashInfoRow(const QString& label, const QString& value, const QString& objectName)
{
    // Created without a parent: the layout the caller adds it to gives it one, and the box in turn
    // owns both labels through its own layout.
    auto* box = new QWidget();
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* caption = new PlainLabel(label);
    caption->styled(12, 400, Material::grey600);
    col->addWidget(caption);
    auto* text = new PlainLabel(value);
    text->setObjectName(objectName);
    text->setWordWrap(true);
    text->styled(14, 500, ThemeController::current().textPrimary);
    col->addWidget(text);
    return box;
}

// The card's inner layout comes back through col, so callers pass the address of a null pointer
// and add their rows to it afterwards. An empty title adds no heading; the header card needs none
// and the bill card builds its own beside a button.
Card* cashPanel(QVBoxLayout** col, const QString& title)
{
    Card* card = UiKit::card(col, 20);
    card->setRadius(16);
    (*col)->setSpacing(14);
    if (!title.isEmpty()) {
        auto* heading = new PlainLabel(title);
        heading->styled(16, 700, ThemeController::current().textPrimary);
        (*col)->addWidget(heading);
    }
    return card;
}

// A missing created_at reaches timestamp() as an undefined JSON value; whenever no time comes back
// the text is "N/A".
QString cashDetailsDate(const QJsonObject& d)
{
    const auto at = CashRows::timestamp(d.value(QStringLiteral("created_at")));
    return at ? DateUtils::formatDateTime(*at) : QStringLiteral("N/A");
}

// objectName is also the prefix for the labels inside: "cashTenantBlock" gives
// "cashTenantBlockName" and "cashTenantBlockExtra". With an empty extra the third label is not
// created at all, so code that looks it up by name must expect null.
QWidget* cashEntityBlock(const QString& objectName, const QString& label, const QString& name, const QString& extra)
{
    auto* box = new QWidget();
    box->setObjectName(objectName);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* caption = new PlainLabel(label);
    caption->styled(12, 400, Material::grey600);
    col->addWidget(caption);
    auto* text = new PlainLabel(name);
    text->setObjectName(objectName + QStringLiteral("Name"));
    text->styled(15, 700, ThemeController::current().textPrimary);
    col->addWidget(text);
    if (!extra.isEmpty()) {
        auto* line = new PlainLabel(extra);
        line->setObjectName(objectName + QStringLiteral("Extra"));
        line->styled(13, 400, Material::grey600);
        col->addWidget(line);
    }
    return box;
}
} // namespace

CashDetailsScreen::CashDetailsScreen(QString cashId, QWidget* parent) : QWidget(parent), _cashId(std::move(cashId))
{
    setObjectName(QStringLiteral("CashDetailsScreen"));
    // The controller is shared and not owned by this page. _c is a QPointer, so it turns null if
    // the controller is destroyed first, which is why later uses test it.
    _c = &CashController::shared();
    const AppTheme theme = ThemeController::current();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(12);
    auto* bar = new QHBoxLayout();
    QToolButton* back = UiKit::backButton(theme.textPrimary);
    bar->addWidget(back);
    auto* title = new PlainLabel(QStringLiteral("Cash Transaction Details"));
    title->setObjectName(QStringLiteral("cashDetailsTitle"));
    title->styled(20, 700, theme.textPrimary);
    bar->addWidget(title, 1);
    col->addLayout(bar);
    // goBack() is a coroutine and a click handler cannot await it, so it is started detached under
    // the page's tag.
    connect(back, &QToolButton::clicked, this, [this] { fireAndForget(goBack(), kDetailsTag); });

    _stack = new QStackedWidget();
    _loading = new QWidget();
    _loading->setObjectName(QStringLiteral("cashDetailsLoading"));
    {
        auto* l = new QVBoxLayout(_loading);
        auto* spin = new DotSpinner(Material::blue, 40);
        spin->setAccessibleName(QStringLiteral("Loading"));
        l->addWidget(spin, 0, Qt::AlignCenter);
    }
    _notFound = new QWidget();
    _notFound->setObjectName(QStringLiteral("cashDetailsNotFound"));
    {
        auto* l = new QVBoxLayout(_notFound);
        auto* text = new PlainLabel(QStringLiteral("Transaction not found."));
        text->styled(16, 500, Material::grey600);
        l->addWidget(text, 0, Qt::AlignCenter);
    }
    // Starts with an empty widget as content; redraw() puts the built details in its place.
    _scroll = UiKit::transparentScroll(new QWidget());
    _scroll->setObjectName(QStringLiteral("cashDetailsBody"));
    _stack->addWidget(_loading);
    _stack->addWidget(_notFound);
    _stack->addWidget(_scroll);
    col->addWidget(_stack, 1);

    if (_c) {
        connect(_c, &CashController::detailsChanged, this, &CashDetailsScreen::redraw);
        // After the first frame, as the page appears.
        QPointer<CashDetailsScreen> self(this);
        // Passing this as the context drops the call if the page is destroyed before the timer
        // fires; self->_c is tested as well because the controller can go away on its own.
        QTimer::singleShot(0, this, [self] {
            if (!self || !self->_c)
                return;
            // Set before the fetch starts, because the coroutine may emit detailsChanged before it
            // first suspends, and redraw() shows only the spinner while _started is false. The
            // redraw() after the fetch call picks up the state reached so far without relying on a
            // signal.
            self->_started = true;
            fireAndForget(self->_c->fetchTransactionDetails(self->_cashId), kDetailsTag);
            self->redraw();
        });
    }
    // Must be known before redraw(), which hands it to buildDetails(). followWidth() comes last,
    // so widthCrossed() has a value to compare with.
    _wide = Responsive::isWide(this);
    redraw();
    followWidth(this, [this] { widthCrossed(); });
}

// Read from the stack itself rather than from a separate state field, so the answer cannot differ
// from the page on screen.
QString CashDetailsScreen::shownState() const
{
    if (_stack->currentWidget() == _loading)
        return QStringLiteral("loading");
    return _stack->currentWidget() == _notFound ? QStringLiteral("notFound") : QStringLiteral("details");
}

// The order of the tests matters. The shared controller may still hold the record of a page opened
// earlier: with "5" loaded and this page opened for "7", the _started test keeps the spinner up
// until the fetch has begun. Without it the id check further down would show "Transaction not
// found." for a moment. A null controller is tested first because the other tests use it.
void CashDetailsScreen::redraw()
{
    if (!_c) {
        _stack->setCurrentWidget(_notFound);
        return;
    }
    if (!_started || _c->isLoadingDetails()) {
        _stack->setCurrentWidget(_loading);
        return;
    }
    const QJsonObject& details = _c->transactionDetails();
    // Only this page's transaction: an answer for another id never shows here.
    if (details.isEmpty() || !_c->detailState()->matches(_cashId)) {
        _stack->setCurrentWidget(_notFound);
        return;
    }
    // The new content goes in before the page is raised, so the old content does not flash up. No
    // member points into these widgets; code that wants to keep one across redraws would be left
    // with a widget from an earlier build.
    ScrollContent::replace(_scroll, buildDetails(details, _wide), false);
    _stack->setCurrentWidget(_scroll);
}

// Called on width changes, but rebuilds only when the answer flips, so resizing within the same
// side of the limit costs no new widgets.
void CashDetailsScreen::widthCrossed()
{
    const bool wide = Responsive::isWide(this);
    if (wide == _wide)
        return;
    // Stored before redraw(), which builds the layout from _wide and not from the current width.
    _wide = wide;
    redraw();
}

// Puts the header on top, then the two panels, then the bill if there is one. The direction and
// its colour are worked out once here and passed to the header, so its icon, amount and pill
// agree.
QWidget* CashDetailsScreen::buildDetails(const QJsonObject& details, bool wide)
{
    auto* content = new QWidget();
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 24);
    col->setSpacing(16);
    // An exact, case-sensitive match: a missing or different value takes the debit branch, with
    // red and the up-right arrow.
    const bool isCredit = details.value(QStringLiteral("transaction_type")).toString() == QLatin1String("credit");
    const QColor color = isCredit ? Material::green600 : Material::red600;
    col->addWidget(buildHeader(details, color, isCredit, wide));
    // The cast gives both branches of the conditional one type. Wide, the panels sit side by side
    // with stretch 2 and 1: of 900 px left after the spacing, about 600 go to the general panel
    // and 300 to the related one. Narrow, they are stacked with no stretch.
    QBoxLayout* panels = wide ? static_cast<QBoxLayout*>(new QHBoxLayout()) : new QVBoxLayout();
    panels->setSpacing(16);
    panels->addWidget(buildGeneralInfo(details), wide ? 2 : 0);
    panels->addWidget(buildRelatedInfo(details), wide ? 1 : 0);
    col->addLayout(panels);
    const QJsonValue bill = details.value(QStringLiteral("bill_details"));
    // A null, missing or non-object bill_details leaves the panel out.
    if (bill.isObject())
        col->addWidget(buildBillDetails(bill.toObject(), wide));
    // Takes up the spare height, so short details stay at the top of the scroll area.
    col->addStretch(1);
    return content;
}

// Both date labels are created before the layout is chosen and have no parent until then, so each
// branch has to place them: in a right-hand column when wide, below the amount when narrow.
QWidget* CashDetailsScreen::buildHeader(const QJsonObject& details, const QColor& color, bool isCredit, bool wide)
{
    QVBoxLayout* col = nullptr;
    Card* card = cashPanel(&col, QString());
    card->setObjectName(QStringLiteral("cashDetailsHeader"));
    auto* disc = UiKit::iconLabel(isCredit ? QStringLiteral("arrow-down-left") : QStringLiteral("arrow-up-right"),
                                  QStringLiteral("cash"), Qt::white, 28);
    disc->setObjectName(QStringLiteral("cashDetailsIcon"));
    // The 28px radius in the style sheet is half of this size, which makes the square a circle;
    // change the two together.
    disc->setFixedSize(56, 56);
    disc->setAlignment(Qt::AlignCenter);
    disc->setAttribute(Qt::WA_StyledBackground);
    disc->setStyleSheet(QStringLiteral("background: %1; border-radius: 28px;").arg(UiKit::css(color)));

    auto* amount = new PlainLabel(CashRows::money(details.value(QStringLiteral("amount")), QStringLiteral("0")));
    amount->setObjectName(QStringLiteral("cashDetailsAmount"));
    amount->styled(wide ? 28 : 22, 800, color);
    auto* pill = new PlainLabel(isCredit ? QStringLiteral("Credit (Cash Received)") : QStringLiteral("Debit (Cash Paid Out)"));
    pill->setObjectName(QStringLiteral("cashDetailsDirection"));
    QColor tint = color;
    // Only the copy is made faint: the pill's text keeps the full colour over a 12% fill of the
    // same colour.
    tint.setAlphaF(0.12);
    pill->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 10px; font-weight: 600;")
                            .arg(UiKit::css(color), UiKit::css(tint)));
    // Keeps the colour readable as a QColor, with no need to parse it out of the style sheet.
    pill->setProperty("directionColor", color);
    auto* amounts = new QVBoxLayout();
    amounts->setSpacing(6);
    amounts->addWidget(amount);
    amounts->addWidget(pill, 0, Qt::AlignLeft);

    auto* dateCaption = new PlainLabel(QStringLiteral("Date Recorded"));
    dateCaption->styled(12, 400, Material::grey600);
    auto* date = new PlainLabel(cashDetailsDate(details));
    date->setObjectName(QStringLiteral("cashDetailsDate"));
    date->styled(14, 600, ThemeController::current().textPrimary);

    auto* top = new QHBoxLayout();
    top->setSpacing(16);
    top->addWidget(disc, 0, Qt::AlignTop);
    top->addLayout(amounts, 1);
    if (wide) {
        auto* right = new QVBoxLayout();
        right->addWidget(dateCaption, 0, Qt::AlignRight);
        right->addWidget(date, 0, Qt::AlignRight);
        top->addLayout(right);
        col->addLayout(top);
    } else {
        col->addLayout(top);
        col->addWidget(dateCaption);
        col->addWidget(date);
    }
    return card;
}

// The rows stay in place when a value is missing, with "N/A" passed as the text to use, so the
// panel has the same five rows for each transaction.
QWidget* CashDetailsScreen::buildGeneralInfo(const QJsonObject& d)
{
    QVBoxLayout* col = nullptr;
    Card* card = cashPanel(&col, QStringLiteral("Transaction Details"));
    card->setObjectName(QStringLiteral("cashGeneralPanel"));
    const QString na = QStringLiteral("N/A");
    col->addWidget(cashInfoRow(QStringLiteral("Description"), CashRows::text(d, "description", na), QStringLiteral("cashDetail_description")));
    col->addWidget(cashInfoRow(QStringLiteral("Reference Type"), CashRows::text(d, "reference_type", na),
                               QStringLiteral("cashDetail_reference_type")));
    col->addWidget(cashInfoRow(QStringLiteral("Reference ID"), CashRows::text(d, "reference_id", na), QStringLiteral("cashDetail_reference_id")));
    // Passes a dash where the header's amount passes "0", so that an unknown balance does not read
    // as an empty till.
    col->addWidget(cashInfoRow(QStringLiteral("Balance After"), CashRows::money(d.value(QStringLiteral("balance_after")), QStringLiteral("-")),
                               QStringLiteral("cashDetail_balance_after")));
    col->addWidget(cashInfoRow(QStringLiteral("Recorded By"), CashRows::joinedName(d, "staff_first_name", "staff_last_name"),
                               QStringLiteral("cashDetail_recorded_by")));
    col->addStretch(1);
    return card;
}

// Each block depends on the id being present, not on the name. A record with a property_id but no
// property_name still shows its block, as "Unknown Property"; a name without an id shows nothing.
QWidget* CashDetailsScreen::buildRelatedInfo(const QJsonObject& d)
{
    QVBoxLayout* col = nullptr;
    Card* card = cashPanel(&col, QStringLiteral("Related Entities"));
    card->setObjectName(QStringLiteral("cashRelatedPanel"));
    // Stays false only if none of the three ids is there, and then the note below fills the panel.
    bool any = false;
    if (CashRows::has(d, "tenant_id")) {
        col->addWidget(cashEntityBlock(QStringLiteral("cashTenantBlock"), QStringLiteral("Tenant"),
                                       CashRows::joinedName(d, "tenant_first_name", "tenant_last_name"),
                                       CashRows::text(d, "tenant_phone")));
        any = true;
    }
    if (CashRows::has(d, "property_id")) {
        col->addWidget(cashEntityBlock(QStringLiteral("cashPropertyBlock"), QStringLiteral("Property"),
                                       CashRows::text(d, "property_name", QStringLiteral("Unknown Property")), QString()));
        any = true;
    }
    if (CashRows::has(d, "unit_id")) {
        col->addWidget(cashEntityBlock(QStringLiteral("cashUnitBlock"), QStringLiteral("Unit"),
                                       CashRows::text(d, "unit_label", QStringLiteral("Unknown Unit")), QString()));
        any = true;
    }
    if (!any) {
        auto* none = new PlainLabel(QStringLiteral("No related entities linked to this transaction."));
        none->setObjectName(QStringLiteral("cashNoRelated"));
        none->setWordWrap(true);
        none->styled(13, 400, Material::grey600);
        // font() gives read-only access, so the font is copied, made italic and set back. This
        // follows styled(), so the size and weight set there are the starting point.
        QFont f = none->font();
        f.setItalic(true);
        none->setFont(f);
        col->addWidget(none);
    }
    col->addStretch(1);
    return card;
}

// The heading is made here and not by cashPanel(), because it shares its line with the button.
QWidget* CashDetailsScreen::buildBillDetails(const QJsonObject& bill, bool wide)
{
    QVBoxLayout* col = nullptr;
    Card* card = cashPanel(&col, QString());
    card->setObjectName(QStringLiteral("cashBillPanel"));
    const AppTheme theme = ThemeController::current();
    auto* head = new QHBoxLayout();
    auto* heading = new PlainLabel(QStringLiteral("Linked Bill Details"));
    heading->styled(16, 700, theme.textPrimary);
    head->addWidget(heading, 1);
    auto* view = new QPushButton(QStringLiteral("View Bill"));
    view->setObjectName(QStringLiteral("cashViewBillButton"));
    UiKit::styleFilledButton(view, theme.primary, 8, 13);
    head->addWidget(view);
    col->addLayout(head);
    // Taken out now and captured by value: bill refers to a temporary object in buildDetails()
    // that is gone by the time the button is clicked.
    const QString billId = json::str(bill.value(QStringLiteral("id")));
    connect(view, &QPushButton::clicked, this, [billId] {
        if (RouterDelegate* router = RouterDelegate::root())
            router->toNamed(Routes::agentBillingBillDetailPath(billId));
    });
    const QString na = QStringLiteral("N/A");
    // Built once without parents and then placed by one of the two branches below. The list order
    // is the order on screen, left to right or top to bottom, so a new row needs adding only here.
    const QList<QWidget*> rows{
        cashInfoRow(QStringLiteral("Bill Code"), CashRows::text(bill, "bill_code", na), QStringLiteral("cashBill_bill_code")),
        cashInfoRow(QStringLiteral("Bill Type"), valueInWords(CashRows::text(bill, "bill_type", na)), QStringLiteral("cashBill_bill_type")),
        cashInfoRow(QStringLiteral("Total Amount"), CashRows::money(bill.value(QStringLiteral("amount")), QStringLiteral("-")),
                    QStringLiteral("cashBill_amount")),
        cashInfoRow(QStringLiteral("Paid Amount"), CashRows::money(bill.value(QStringLiteral("paid_amount")), QStringLiteral("-")),
                    QStringLiteral("cashBill_paid_amount")),
        cashInfoRow(QStringLiteral("Status"), valueInWords(CashRows::text(bill, "status", na)), QStringLiteral("cashBill_status")),
    };
    if (wide) {
        auto* grid = new QGridLayout();
        for (int i = 0; i < rows.size(); ++i) {
            grid->addWidget(rows.at(i), 0, i);
            // Equal stretch for each column: the five entries take columns 0 to 4 and share the
            // width evenly.
            grid->setColumnStretch(i, 1);
        }
        col->addLayout(grid);
    } else {
        for (QWidget* r : rows)
            col->addWidget(r);
    }
    return card;
}

QCoro::Task<void> CashDetailsScreen::goBack()
{
    // A local copy lives in the coroutine's frame. The page may be destroyed during the await, so
    // nothing after it may touch a member.
    QPointer<CashController> c = _c;
    if (c)
        co_await c->ledger()->reload();
    // Runs once the reload has finished, so the ledger page opens on reloaded rows. With no
    // controller the reload is skipped and navigation happens at once; with no root router nothing
    // happens.
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(QStringLiteral("/agent/financials/cash"));
}
