/*
 * Shows the payments that still need mapping as a table or cards, and an explanatory panel when
 * there are none. Rows travel from the controller's paged list into _model on each rowsChanged,
 * and columns() and cardSpec() turn each payment into text. A row's "map" action arrives in
 * rowAction, which opens the mapping dialog, while the page's download request opens the export
 * chooser. The empty panel and its animation have to exist before the first sync, because every
 * sync also checks whether to start that animation.
 */
#include "financials/screens/unreconciled_payments_tab.h"

#include "financials/screens/map_unmapped_payment_dialog.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/list/paged_list_state.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_views.h"
#include "ui/list/painted_card_delegate.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card_grid.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/tinted_box.h"
#include "ui/widgets/ui_kit.h"

#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Only an absent value becomes "N/A"; a value that is present but empty stays empty.
QString unmappedOrNa(const std::optional<QString>& v) { return v.value_or(QStringLiteral("N/A")); }

// The name goes on the frame and, with "Text" added, on the label, so "risingPill" also yields
// "risingPillText". Keep names unique per pill if widgets are looked up by them.
QWidget* unmappedPill(const QString& icon, const QString& text, const QColor& color, const QString& name)
{
    QFrame* pill = TintedBox::tinted(name, color, 18);
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    row->addWidget(UiKit::iconLabel(icon, QStringLiteral("info-circle"), color, 18));
    auto* label = PlainLabel::make(text, 13, 600, color, name + QStringLiteral("Text"))->wrapped();
    row->addWidget(label, 1);
    return pill;
}

QWidget* unmappedStepCard(const QString& icon, const QString& title, const QString& text)
{
    const AppTheme theme = ThemeController::current();
    QFrame* card = TintedBox::make(QStringLiteral("howItWorksStep"), theme.cardColor, theme.divider, 12);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(8);
    col->addWidget(UiKit::iconLabel(icon, QStringLiteral("info-circle"), Material::blue, 28), 0, Qt::AlignHCenter);
    auto* heading = PlainLabel::make(title, 14, 700, theme.textPrimary, QStringLiteral("stepTitle"));
    heading->setAlignment(Qt::AlignCenter);
    col->addWidget(heading);
    auto* body = PlainLabel::make(text, 12, 400, Material::grey600, QStringLiteral("stepText"))->wrapped();
    body->setAlignment(Qt::AlignCenter);
    col->addWidget(body);
    // Takes up spare height, so the icon, heading and text stay at the top when the card is taller
    // than its content.
    col->addStretch();
    return card;
}
} // namespace

QString UnreconciledPaymentsTab::dateText(const std::optional<QString>& timestamp)
{
    if (!timestamp)
        return QStringLiteral("N/A");
    return DateUtils::shownDay(*timestamp).value_or(*timestamp);
}

// A default Money stands in for a missing amount, so a missing amount and a real zero read the
// same in the table and on cards.
QString UnreconciledPaymentsTab::amountText(const std::optional<Money>& amount) { return amount.value_or(Money()).shown(); }

// The order of the returned list is the order of the columns. Each lambda works from the payment
// it is given and captures nothing, which is why this can be static and run in the constructor's
// initialiser list before the tab has any state.
QList<UnmappedPaymentsModel::Column> UnreconciledPaymentsTab::columns()
{
    using Column = UnmappedPaymentsModel::Column;
    Column date{.headerText = QStringLiteral("Date"), .weight = QFont::DemiBold};
    date.text = [](const UnmappedPayment& p) { return dateText(p.transactionTimestamp); };
    Column provider{.headerText = QStringLiteral("Provider")};
    provider.text = [](const UnmappedPayment& p) { return unmappedOrNa(p.providerName); };
    Column amount{.headerText = QStringLiteral("Amount (KSh)"), .alignment = Qt::AlignRight | Qt::AlignVCenter};
    amount.text = [](const UnmappedPayment& p) { return amountText(p.transactionAmount); };
    amount.cardLabel = QStringLiteral("Amount");
    amount.cardText = [](const UnmappedPayment& p) { return amountText(p.transactionAmount); };
    amount.cardColor = [](const UnmappedPayment&) { return Material::green600; };
    Column reference{.headerText = QStringLiteral("Reference")};
    reference.text = [](const UnmappedPayment& p) { return unmappedOrNa(p.providerTransactionCode); };
    reference.cardLabel = QStringLiteral("Ref");
    Column customer{.headerText = QStringLiteral("Customer Info"), .weight = QFont::Bold, .onCard = false};
    // The name in bold over the phone in small grey, both plain text.
    customer.text = [](const UnmappedPayment& p) { return unmappedOrNa(p.customerName); };
    // A missing phone gives empty text instead of "N/A", so a payment with neither name nor phone
    // does not show "N/A" twice in one cell.
    customer.subText = [](const UnmappedPayment& p) { return p.customerMobileNumber.value_or(QString()); };
    Column status{.headerText = QStringLiteral("Status"), .badge = true};
    // The status ignores the payment: this list holds only unmapped ones, so the text is constant
    // and just the colour differs between table and card.
    status.text = [](const UnmappedPayment&) { return QStringLiteral("Unmapped"); };
    status.color = [](const UnmappedPayment&) { return Material::red; };
    status.cardColor = [](const UnmappedPayment&) { return Material::orange; };
    return {date, provider, amount, reference, customer, status, UnmappedPaymentsModel::actionsCell(QStringLiteral("Actions"))};
}

// Uses the same text helpers as columns(), so a payment reads alike on a card and in the table. A
// change to one wording or fallback belongs in the helper, not here.
PaintedCardSpec UnreconciledPaymentsTab::cardSpec(const UnmappedPayment& p)
{
    PaintedCardSpec s;
    s.title = dateText(p.transactionTimestamp);
    s.chipText = QStringLiteral("Unmapped");
    s.chipColor = Material::orange;
    s.edgeColor = Material::orange;
    s.titleDivider = true;
    s.metrics = {{.label = QStringLiteral("Provider"), .value = unmappedOrNa(p.providerName), .halfWidth = true},
                 {.label = QStringLiteral("Ref"), .value = unmappedOrNa(p.providerTransactionCode), .halfWidth = true},
                 {.label = QStringLiteral("Amount"), .value = amountText(p.transactionAmount),
                  .accent = Material::green600}};
    // The key "map" is the one rowActions and openMapDialog use as well. Keep the three the same,
    // so that the button, the table action and the direct call all name one action.
    s.actions = {{QStringLiteral("map"), QStringLiteral("Resolve"), QString()}};
    s.stackedActions = true;
    return s;
}

QList<RowAction> UnreconciledPaymentsTab::rowActions(const UnmappedPayment& p)
{
    RowAction map{QStringLiteral("map"), QStringLiteral("View & Map"), Material::blue};
    map.tooltip = QStringLiteral("View & Map");
    // Adds the reference so that otherwise identical buttons can be told apart by assistive tools:
    // a payment with reference "AB12" gives "View & Map AB12", one without gives "View & Map N/A".
    map.accessibleName = QStringLiteral("View & Map ") + unmappedOrNa(p.providerTransactionCode);
    return {map};
}

// The order of the steps matters: the controller is registered before it is held, the page is
// placed before the card delegate and empty panel are attached to it, and the panel is built
// before the first sync.
UnreconciledPaymentsTab::UnreconciledPaymentsTab(QWidget* parent)
    : ColumnListPage(QStringLiteral("UnreconciledPaymentsTab"), columns(), &UnreconciledPaymentsTab::rowActions, parent)
{
    // Registering runs the controller's start-up: page 1 at size 5. One kept from before stays.
    Registry::instance().put(new UnreconciledPaymentsController());
    // Fetched back from the registry instead of keeping the pointer just created, because an
    // earlier controller may have stayed registered in its place.
    _controller = Registry::instance().hold<UnreconciledPaymentsController>();
    ListPageScaffold::Options o{.title = QStringLiteral("Unreconciled Payments"), .refresh = false, .download = true,
                                .titleOnWideOnly = true, .keepRowsOnError = true, .pagerOnCards = true,
                                .pagerOnlyWithRows = true};
    UnmappedPaymentList* list = _controller->payments();
    place(new ListPageScaffold(o, _model, list, this));
    // Cards with their own "Resolve" button; a click elsewhere on a card opens the same dialog.
    PaintedCardDelegate::install(_page->cards(), [this](int row, std::optional<double>) {
        // A row outside the model gets a blank spec instead of an invalid read: with 5 rows, row 5
        // or -1 yields an empty card.
        return row >= 0 && row < _model->rowCount() ? cardSpec(_model->row(row)) : PaintedCardSpec{};
    });
    // Also sets _pill and _pillAnimation. The rise lambda uses the animation without a null check,
    // so this must come before sync runs.
    _empty = _buildEmptyState();
    _page->setEmptyPanel(_empty);
    auto rise = [this] {
        // Starts the pill only while the empty panel is showing, and only once per tab. The
        // current time is 0 before the first run and stays at 1000 ms after it ends, so a later
        // return to the empty body leaves the pill in place.
        if (_page->body() == ListPageScaffold::Body::Empty && _pillAnimation->state() != QAbstractAnimation::Running &&
            _pillAnimation->currentTime() == 0)
            _pillAnimation->start();
    };
    const auto sync = [this, list, rise] { _model->setRows(list->rows()); rise(); };
    connect(list, &PagedListBase::rowsChanged, this, sync);
    // A second trigger for the pill besides new rows. Extra calls do no harm, since rise checks
    // the animation's state and time itself.
    connect(list->state(), &PagedListState::changed, this, rise);
    // A failed page change keeps the rows; say why nothing moved.
    connect(list->state(), &PagedListState::errorChanged, this, [this, list] {
        // Skips changes that leave no error, and errors with no rows on screen, where the page
        // body gives the reason instead.
        if (list->state()->hasError() && _model->rowCount() > 0)
            SnackBar::show(this, list->state()->error(), SnackBar::Kind::Error);
    });
    connect(_page, &ListPageScaffold::downloadRequested, this, &UnreconciledPaymentsTab::_showExportUnreconciledPaymentsDialog);
    // Fills the model at once, because a controller kept from before may already hold rows and
    // would not signal them again for this new tab.
    sync();
}

// The key is ignored because "map" is the only action offered. A second action in rowActions or
// cardSpec would need a check on it here.
void UnreconciledPaymentsTab::rowAction(const UnmappedPayment& payment, const QString&)
{
    MapUnmappedPaymentDialog::show(payment, this);
}

void UnreconciledPaymentsTab::_showExportUnreconciledPaymentsDialog()
{
    ExportFormatChooser::Options options;
    options.title = QStringLiteral("Export Unreconciled");
    options.showFilters = false;
    // The format is picked later, when the controller may already be gone. The QPointer then reads
    // null and the export reports false. Capturing it in place of this also means the callback
    // does not touch the tab.
    QPointer<UnreconciledPaymentsController> c = _controller.get();
    ExportFormatChooser::chooseThen(this, options, [c](ExportFormat format) -> QCoro::Task<bool> {
        if (!c)
            co_return false;
        co_return co_await c->exportUnmappedPayments(format.value);
    });
}

// Returns the scroll area that the page shows when it has no rows, and as a side effect fills in
// _pill and _pillAnimation, which the constructor and the accessors rely on.
QWidget* UnreconciledPaymentsTab::_buildEmptyState()
{
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("unmappedEmptyContent"));
    content->setMaximumWidth(800);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 24, 16, 24);
    col->setSpacing(16);
    col->addWidget(TintedBox::roundIcon(QStringLiteral("building-bank"), Material::blue, 88), 0, Qt::AlignHCenter);
    auto* heading = PlainLabel::make(QStringLiteral("Automated Bank Reconciliation"), 22, 700, theme.textPrimary,
                                     QStringLiteral("emptyStateTitle"));
    heading->setAlignment(Qt::AlignCenter);
    col->addWidget(heading);
    col->addWidget(unmappedPill(QStringLiteral("circle-check"), QStringLiteral("You currently have no unmapped payments"),
                                Material::green600, QStringLiteral("noUnmappedPill")),
                   0, Qt::AlignHCenter);
    col->addWidget(unmappedPill(QStringLiteral("info-circle"),
                                QStringLiteral("This feature works for agents who have integrated their payment channel in "
                                               "Settings > Payments Channels and have their integrations completed by Zandrell."),
                                Material::amber900, QStringLiteral("integrationNote")));
    auto* how = PlainLabel::make(QStringLiteral("How It Works"), 18, 700, theme.textPrimary, QStringLiteral("howItWorksTitle"));
    how->setAlignment(Qt::AlignCenter);
    col->addWidget(how);
    // Three cards side by side, one above the other on mobile widths.
    static const std::array<std::array<const char*, 3>, 3> steps{{
        {"user", "1. Tenant Pays", "Tenant makes a payment directly to the agent's bank account."},
        {"bell", "2. Quorvel Notified", "Bank sends an electronic notification to the Quorvel system."},
        {"arrows-shuffle", "3. Auto-Mapping", "Quorvel automatically maps the payment to the tenant and bill."},
    }};
    // The grid calls back into both lambdas. The column count comes from this tab's width class,
    // not from the width passed in, and the card builder can use steps without capturing it
    // because the array is static.
    auto* grid = new CardGrid();
    grid->setColumns([this](int) { return Responsive::isMobile(this) ? 1 : 3; });
    grid->setCards(3, [](int i, int) { return unmappedStepCard(steps[i][0], steps[i][1], steps[i][2]); });
    col->addWidget(grid);

    // The pill rises 20 px into place and fades in; the curve overshoots, the opacity does not.
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("risingPillHolder"));
    auto* holderCol = new QVBoxLayout(holder);
    holderCol->setContentsMargins(0, 20, 0, 0);
    _pill = unmappedPill(QStringLiteral("arrow-down"), QStringLiteral("When payments fail to map automatically, they will appear here."),
                         Material::blue, QStringLiteral("risingPill"));
    auto* fade = new QGraphicsOpacityEffect(_pill);
    // Fully transparent until the animation runs, so the pill stays invisible if rise never starts
    // it.
    fade->setOpacity(0);
    _pill->setGraphicsEffect(fade);
    holderCol->addWidget(_pill, 0, Qt::AlignHCenter);
    // Fixes the height while the 20 px margin is part of the size hint, so moving the pill does
    // not resize the holder or shift the content around it. A 36 px pill gives a hint of 56 and a
    // holder of 80.
    holder->setFixedHeight(holder->sizeHint().height() + 24);
    col->addWidget(holder);
    col->addStretch();
    _pillAnimation = new QVariantAnimation(this);
    _pillAnimation->setStartValue(0.0);
    _pillAnimation->setEndValue(1.0);
    _pillAnimation->setDuration(1000);
    _pillAnimation->setEasingCurve(QEasingCurve::OutBack);
    // Turns progress into opacity and top margin. At 0 the margin is 24, at 0.5 it is 14 and at 1
    // it is 4. Where OutBack passes the end, say at 1.1, the opacity is held at 1 and the margin
    // at 4, because neither may leave its range: a negative shift is cut to 0 before the 4 is
    // added.
    connect(_pillAnimation, &QVariantAnimation::valueChanged, this, [holderCol, fade](const QVariant& v) {
        const double t = v.toDouble();
        fade->setOpacity(std::clamp(t, 0.0, 1.0));
        holderCol->setContentsMargins(0, std::max(0, int(std::lround(20 * (1 - t)))) + 4, 0, 0);
    });

    // The outer widget fills the scroll area, which lets the content, at most 800 px wide, sit
    // centred on wide windows.
    auto* page = new QWidget();
    auto* pageCol = new QVBoxLayout(page);
    pageCol->setContentsMargins(0, 0, 0, 0);
    pageCol->addWidget(content, 0, Qt::AlignHCenter);
    auto* scroll = UiKit::transparentScroll(page);
    scroll->setObjectName(QStringLiteral("emptyState"));
    return scroll;
}
