/*
 * Builds the landlord's details page for one settlement and redraws it as its data or the width
 * changes. The scaffold asks for a load, the controller fetches with the page's DetailState and
 * id, and the change signals of both lead to rebuild(). That method asks shown() for the
 * settlement and replaces the whole body of the scroll area, so no label is ever updated in place.
 * Header, cards and rows take their sizes from _size, which therefore has to be current before a
 * rebuild.
 */
#include "landlord_portal/screens/landlord_settlement_details_screen.h"

#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "foundation/list/detail_state.h"
#include "foundation/router/router_delegate.h"
#include "landlord_portal/controllers/landlord_portal_settlements_controller.h"
#include "landlord_portal/models/settlement_text.h"
#include "landlord_portal/screens/settlement_look.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

namespace ST = SettlementText;
using Size = LandlordSettlementDetailsScreen::SizeClass;
// Goes with both coroutines the page starts without awaiting them: the load and the way back.
const QString kDetailsTag = QStringLiteral("LandlordSettlementDetails");

// The sizes one width class uses. sizesOf() fills the struct by position, so a field added or
// moved here must be added or moved in its three lists too.
struct DetailSizes {
    qreal title, net, cardTitle, label, value;
    // A width in pixels, unlike its neighbours, which are text sizes.
    int labelColumn;
    qreal notes, chip;
};

// One row of numbers per width class, in the order of the DetailSizes fields. Narrow, for
// instance, gives title 17, net 22, a label column of 130 and chip text of 9.5.
DetailSizes sizesOf(Size size)
{
    switch (size) {
    case Size::Desktop:
        return {24, 28, 16, 13, 13, 160, 14, 12};
    case Size::Narrow:
        return {17, 22, 13.5, 10.5, 11.5, 130, 12.5, 9.5};
    case Size::Compact:
        // Compact leaves the switch for the return below, so the function ends in a value on every
        // path.
        break;
    }
    return {15, 20, 12.5, 9.5, 10.5, 118, 11, 8.5};
}

// The status pill of the header: a coloured dot and the status in words. The caller places it in a
// layout, which then owns it through its parent.
QWidget* detailChip(const std::optional<QString>& status, qreal textSize)
{
    const SettlementLook::ChipColours c = SettlementLook::detailChip(status);
    auto* chip = new QWidget();
    chip->setObjectName(QStringLiteral("settlementStatusChip"));
    // Has the widget paint the background and border its style sheet sets.
    chip->setAttribute(Qt::WA_StyledBackground);
    // The rule is tied to the object name, so the dot and the label inside do not inherit the
    // border.
    chip->setStyleSheet(QStringLiteral("#settlementStatusChip { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(UiKit::css(c.fill), UiKit::css(c.border)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 12, 4);
    row->setSpacing(6);
    auto* dot = new QWidget();
    // Eight pixels square with a radius of 4 gives a full circle.
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(UiKit::css(c.text)));
    row->addWidget(dot);
    // A missing status reads "N/A", while the colours above were chosen from the same empty
    // optional by SettlementLook::detailChip().
    const QString text = status ? valueInWords(*status) : QStringLiteral("N/A");
    row->addWidget(PlainLabel::make(text, textSize, 600, c.text, QStringLiteral("settlementStatusText")));
    // Maximum in both directions keeps the pill at the size of its content when the header row has
    // room to spare.
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    return chip;
}

} // namespace

// The id parameter is moved into _id, so DetailState must be given _id and not the parameter. This
// works because _id is declared before _detail and members are initialised in that order.
LandlordSettlementDetailsScreen::LandlordSettlementDetailsScreen(QString settlementId, QWidget* parent)
    : QWidget(parent), _id(std::move(settlementId)), _c(&LandlordPortalSettlementsController::registered()),
      _detail(new DetailState(_id, DetailState::integerIds(), this))
{
    setObjectName(QStringLiteral("LandlordSettlementDetailsScreen"));
    followTheme(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    DetailPageScaffold::Options o;
    o.title = QStringLiteral("Settlement Details");
    o.notFoundText = QStringLiteral("Settlement not found");
    o.notFoundIcon = QStringLiteral("receipt");
    o.hideSingleTab = true;
    o.errorsReportedElsewhere = true;
    // Created without a parent; adding it to the layout on the next line makes this page its
    // owner.
    _scaffold = new DetailPageScaffold(o, _detail);
    outer->addWidget(_scaffold);
    _scroll = new QScrollArea();
    _scroll->setObjectName(QStringLiteral("settlementDetailsScroll"));
    // The body takes the width of the viewport, which the wrapping labels need to break their
    // lines.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scaffold->addTab(QStringLiteral("Details"), _scroll);
    // Must come before the first rebuild(), which picks margins and text sizes from it.
    _size = sizeClassNow();

    QPointer<LandlordSettlementDetailsScreen> self(this);
    // The task is not awaited: the page redraws through the two signals connected below. The guard
    // covers a request that arrives when the page or the controller is gone.
    connect(_scaffold, &DetailPageScaffold::loadRequested, this, [self] {
        if (self && self->_c)
            fireAndForget(self->_c->fetchSettlementDetails(self->_detail, self->_id), kDetailsTag);
    });
    connect(_scaffold, &DetailPageScaffold::backRequested, this, [self] {
        if (self)
            fireAndForget(self->goBack(), kDetailsTag);
    });
    // shown() depends on the DetailState and on the controller's selection, so a change in either
    // one has to redraw the page.
    connect(_detail, &DetailState::changed, this, &LandlordSettlementDetailsScreen::rebuild);
    connect(_c, &LandlordPortalSettlementsController::selectedSettlementChanged, this,
            &LandlordSettlementDetailsScreen::rebuild);
    // followSize() is reached from both the width callback and the resized signal. A second call
    // for the same resize finds the class unchanged and does nothing.
    WidthFollower* width = followWidth(this, [this] { followSize(); });
    // The compact class starts at 375 px, inside the mobile class: every resize checks.
    connect(width, &WidthFollower::resized, this, &LandlordSettlementDetailsScreen::followSize);
    // The first rebuild sets the title and leaves the body empty unless the settlement is already
    // there. start() comes last, so that a signal sent from it finds its handler connected.
    rebuild();
    _scaffold->start();
}

// Null while the controller is gone, the detail is not in its showing state or nothing is
// selected. The pointer leads into the controller's own data, so use it at once and do not keep it
// across a suspension or a change of selection.
const Settlement* LandlordSettlementDetailsScreen::shown() const
{
    if (!_c || !_detail->isShowing() || !_c->selectedSettlement())
        return nullptr;
    const Settlement& s = *_c->selectedSettlement();
    // The selection may belong to another settlement than this route. The ids are compared as
    // text: id 42 matches "42" but not "042", and a settlement without an id never matches.
    return s.id && QString::number(*s.id) == _id ? &s : nullptr;
}

// The wide test comes first, then the small phone test, and whatever remains is Narrow. On a
// mobile layout 374 px gives Compact and 375 px gives Narrow; widths between mobile and wide are
// Narrow as well.
LandlordSettlementDetailsScreen::SizeClass LandlordSettlementDetailsScreen::sizeClassNow() const
{
    if (Responsive::isWide(this))
        return Size::Desktop;
    if (Responsive::isMobile(this) && Responsive::screenWidth(this) < 375)
        return Size::Compact;
    return Size::Narrow;
}

// Rebuilding throws all widgets away, so it happens only when a class border is crossed. A resize
// from 400 to 390 px keeps the body as it is, one from 375 to 374 px on a mobile layout replaces
// it.
void LandlordSettlementDetailsScreen::followSize()
{
    if (sizeClassNow() != _size) {
        // Stored before the rebuild, because the methods it calls read _size and not the current
        // width.
        _size = sizeClassNow();
        rebuild();
    }
}

QCoro::Task<void> LandlordSettlementDetailsScreen::goBack()
{
    // A local guarded pointer lives in the coroutine's frame, so nothing of the page is read once
    // the refresh has suspended.
    QPointer<LandlordPortalSettlementsController> c = _c;
    if (c)
        co_await c->refreshSettlements();
    // Reached without a controller too, and uses no member, so the page need not exist any longer
    // at this point.
    RouterDelegate::goBackTo(QStringLiteral("/landlord/settlements"));
}

// Makes a titled card and hands back two things: the card itself for the caller to place, and
// through rows the column to fill. rows must not be null. The title label is named after the card,
// as in "settlementSummaryTitle".
QWidget* LandlordSettlementDetailsScreen::card(const QString& objectName, const QString& title, QVBoxLayout** rows)
{
    const DetailSizes z = sizesOf(_size);
    auto* box = new Card();
    box->setObjectName(objectName);
    box->applyDecoration(ThemeController::currentIsDark() ? ThemeController::darkContainerDecoration()
                                                           : ThemeController::lightContainerDecoration());
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(10);
    col->addWidget(PlainLabel::make(title, z.cardTitle, 700, ThemeController::current().textPrimary,
                                    objectName + QStringLiteral("Title")));
    *rows = col;
    return box;
}

// Adds one caption and value line to a column made by card(). With primary set the value is bold
// and in the theme's primary colour, as for the net amount. The value label is named after its
// caption, such as "row_Net Amount", so changing a caption also changes that name.
void LandlordSettlementDetailsScreen::infoRow(QVBoxLayout* rows, const QString& label, const QString& value, bool primary)
{
    const DetailSizes z = sizesOf(_size);
    const AppTheme theme = ThemeController::current();
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    auto* caption = PlainLabel::make(label, z.label, 400, Material::grey600);
    // The same fixed width in each row lines the values up across the cards; a caption too long
    // for it wraps.
    caption->setFixedWidth(z.labelColumn);
    caption->setWordWrap(true);
    row->addWidget(caption, 0, Qt::AlignTop);
    auto* text = PlainLabel::make(value, z.value, primary ? 700 : 400, primary ? theme.primary : theme.textPrimary,
                                  QStringLiteral("row_") + label);
    text->setWordWrap(true);
    text->setAccessibleName(label);
    // The value takes all the width the caption leaves. Top alignment keeps the two level when one
    // of them wraps.
    row->addWidget(text, 1, Qt::AlignTop);
    rows->addLayout(row);
}

// The top card: title, period and status chip in one row, then a tinted band with the net amount.
// It builds its own box instead of using card(), since it has wider margins and no card title.
QWidget* LandlordSettlementDetailsScreen::header(const Settlement& s)
{
    const DetailSizes z = sizesOf(_size);
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    auto* box = new Card();
    box->setObjectName(QStringLiteral("settlementHeader"));
    box->applyDecoration(ThemeController::currentIsDark() ? ThemeController::darkContainerDecoration()
                                                           : ThemeController::lightContainerDecoration());
    col = new QVBoxLayout(box);
    col->setContentsMargins(20, 18, 20, 18);
    col->setSpacing(10);
    auto* top = new QHBoxLayout();
    top->setSpacing(_size == Size::Desktop ? 16 : 8);
    auto* titleCol = new QVBoxLayout();
    titleCol->setSpacing(4);
    auto* title = new ElidedLabel(ST::titleOf(s), 2);
    title->setObjectName(QStringLiteral("settlementHeaderTitle"));
    title->styled(z.title, 700, theme.textPrimary);
    titleCol->addWidget(title);
    // The period line needs both ends. With only one of them known it is left out here, and the
    // Summary card still shows that one.
    if (s.periodStartOf() && s.periodEndOf()) {
        auto* period = new ElidedLabel(ST::formatDate(s.periodStartOf()) + QStringLiteral(" - ") + ST::formatDate(s.periodEndOf()), 2);
        period->setObjectName(QStringLiteral("settlementHeaderPeriod"));
        period->styled(z.value, 400, Material::grey600);
        titleCol->addWidget(period);
    }
    // The stretch goes to the titles, which pushes the chip to the right edge.
    top->addLayout(titleCol, 1);
    top->addWidget(detailChip(s.status, z.chip), 0, Qt::AlignTop);
    col->addLayout(top);

    auto* band = new Card();
    band->setObjectName(QStringLiteral("settlementNetBand"));
    QColor tint = theme.primary;
    // The primary colour at 8 % opacity, so the card behind shows through the band.
    tint.setAlphaF(0.08);
    band->setFill(tint);
    band->setRadius(12);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(16, 12, 16, 12);
    auto* netCol = new QVBoxLayout();
    netCol->addWidget(PlainLabel::make(QStringLiteral("Net Amount"), z.label, 500, Material::grey600));
    // The band is always there, so a missing net amount reads "N/A"; the Summary card leaves its
    // row out instead.
    netCol->addWidget(PlainLabel::make(ST::money(s.netOf(), QStringLiteral("N/A")), z.net, 700, theme.primary,
                                       QStringLiteral("settlementNetAmount")));
    bandRow->addLayout(netCol, 1);
    // Without a settlement date the net column has the whole band to itself.
    if (s.settlementDate) {
        auto* dateCol = new QVBoxLayout();
        dateCol->addWidget(PlainLabel::make(QStringLiteral("Settlement Date"), z.label, 500, Material::grey600), 0, Qt::AlignRight);
        dateCol->addWidget(PlainLabel::make(ST::formatDate(s.settlementDate), z.value, 600, theme.textPrimary,
                                            QStringLiteral("settlementHeaderDate")),
                           0, Qt::AlignRight);
        bandRow->addLayout(dateCol);
    }
    col->addWidget(band);
    return box;
}

// Replaces the page's content from scratch. Called for a data change, a new width class and once
// from the constructor; the old body is dropped even when there is nothing to put in its place.
void LandlordSettlementDetailsScreen::rebuild()
{
    const Settlement* s = shown();
    // The code becomes the page title only once the right settlement is on show and has one; in
    // any other state the general title stands.
    _scaffold->setTitle(s && s->settlementCode ? *s->settlementCode : QStringLiteral("Settlement Details"));
    // takeWidget() gives up the scroll area's ownership, so the old body has to be deleted here.
    // deleteLater() waits for the event loop, which lets an event still being handled in that body
    // finish.
    if (QWidget* old = _scroll->takeWidget())
        old->deleteLater();
    if (!s)
        return;
    const DetailSizes z = sizesOf(_size);
    const AppTheme theme = ThemeController::current();
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("settlementDetailsBody"));
    auto* col = new QVBoxLayout(body);
    if (_size == Size::Desktop)
        col->setContentsMargins(24, 24, 24, 24);
    else
        col->setContentsMargins(16, 12, 16, 20);
    col->setSpacing(16);
    col->addWidget(header(*s));
    col->addSpacing(8);

    const auto money = [](const std::optional<Money>& v) { return ST::money(v); };
    // Shared by all cards: each card() call points it at the new card's column, and the infoRow()
    // calls after it write there. A row added before its card() call would land in the card above.
    QVBoxLayout* rows = nullptr;
    col->addWidget(card(QStringLiteral("settlementSummary"), QStringLiteral("Summary"), &rows));
    // The code has its row in any case. The rows that follow appear only when their value is
    // known, so a missing amount is not mistaken for zero.
    infoRow(rows, QStringLiteral("Settlement Code"), s->settlementCode.value_or(QStringLiteral("N/A")));
    if (s->periodStartOf())
        infoRow(rows, QStringLiteral("Period Start"), ST::formatDate(s->periodStartOf()));
    if (s->periodEndOf())
        infoRow(rows, QStringLiteral("Period End"), ST::formatDate(s->periodEndOf()));
    if (s->collectedOf())
        infoRow(rows, QStringLiteral("Total Rent Collected"), money(s->collectedOf()));
    if (s->totalExpenses)
        infoRow(rows, QStringLiteral("Total Expenses"), money(s->totalExpenses));
    if (s->commissionOf())
        infoRow(rows, QStringLiteral("Agent Commission"), money(s->commissionOf()));
    if (s->netOf())
        infoRow(rows, QStringLiteral("Net Amount"), money(s->netOf()), true);
    if (s->propertiesCount)
        infoRow(rows, QStringLiteral("Properties"), QString::number(*s->propertiesCount));
    if (s->unitsCount)
        infoRow(rows, QStringLiteral("Units"), QString::number(*s->unitsCount));

    col->addWidget(card(QStringLiteral("settlementBreakdown"), QStringLiteral("Breakdown"), &rows));
    // Captions get two thirds of the spare width and amounts one third, right aligned so that the
    // figures end on one edge.
    auto* grid = new QGridLayout();
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(10);
    // The next free grid row; the lambda below moves it on after each line it adds.
    int line = 0;
    const auto breakdown = [&](const QString& label, const QString& value, const QColor& colour, bool bold) {
        auto* caption = PlainLabel::make(label, z.value, bold ? 700 : 400, theme.textPrimary);
        auto* amount = PlainLabel::make(value, z.value, bold ? 700 : 500, colour, QStringLiteral("breakdown_") + label);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amount->setAccessibleName(label);
        grid->addWidget(caption, line, 0);
        grid->addWidget(amount, line, 1);
        ++line;
    };
    // Rent and net amount keep their lines with "N/A" when unknown, while expenses and commission
    // are dropped.
    breakdown(QStringLiteral("Rent Collected"), ST::money(s->collectedOf(), QStringLiteral("N/A")), theme.textPrimary, false);
    if (s->totalExpenses)
        breakdown(QStringLiteral("Total Expenses"), money(s->totalExpenses), QColor(0xD3, 0x2F, 0x2F), false);
    if (s->commissionOf())
        breakdown(QStringLiteral("Agent Commission"), money(s->commissionOf()), QColor(0xF5, 0x7C, 0x00), false);
    // An empty row sets the net amount apart. With expenses and commission present the lines are
    // rows 0 to 2, the gap is row 3 and the net amount row 4; without both, the gap is row 1 and
    // the net amount row 2.
    grid->setRowMinimumHeight(line, 6);
    ++line;
    breakdown(QStringLiteral("Net Amount"), ST::money(s->netOf(), QStringLiteral("N/A")), theme.primary, true);
    rows->addLayout(grid);

    col->addWidget(card(QStringLiteral("settlementPayment"), QStringLiteral("Payment Information"), &rows));
    // The one row this card has without any data; the others depend on their value.
    infoRow(rows, QStringLiteral("Status"), valueInWords(s->status.value_or(QStringLiteral("N/A"))));
    if (s->paymentMethod)
        infoRow(rows, QStringLiteral("Payment Method"), valueInWords(*s->paymentMethod));
    if (s->referenceNumber)
        infoRow(rows, QStringLiteral("Reference Number"), *s->referenceNumber);
    if (s->paymentDate)
        infoRow(rows, QStringLiteral("Payment Date"), ST::formatDate(s->paymentDate));
    if (s->settlementDate)
        infoRow(rows, QStringLiteral("Settlement Date"), ST::formatDate(s->settlementDate));
    if (s->createdAt)
        infoRow(rows, QStringLiteral("Created At"), ST::formatDate(s->createdAt));
    if (s->updatedAt)
        infoRow(rows, QStringLiteral("Last Updated"), ST::formatDate(s->updatedAt));

    // Empty notes count as none, so no card with only a title appears.
    if (s->notes && !s->notes->isEmpty()) {
        col->addWidget(card(QStringLiteral("settlementNotes"), QStringLiteral("Notes"), &rows));
        auto* notes = PlainLabel::make(*s->notes, z.notes, 400, theme.textPrimary, QStringLiteral("settlementNotesText"));
        notes->setWordWrap(true);
        rows->addWidget(notes);
    }
    // Takes up the spare height, which keeps the cards together at the top of a tall window.
    col->addStretch(1);
    // Set only after the layout is in place, as QScrollArea needs in order to show the widget. The
    // scroll area owns the body until the next rebuild takes it out.
    _scroll->setWidget(body);
}
