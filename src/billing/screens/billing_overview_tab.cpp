/*
 * Shows billing figures for all time or one month as a grid of cards, beside a spinner page and an
 * empty page. The controller holds the state: its loading, overview and month signals lead to
 * rebuild(), which picks the page and builds the cards anew. The month box writes the user's
 * choice to the controller and follows the month reported back, so several boxes can share one
 * month. Card sizes come from the window's width, then shrink to the room the tab has. Page
 * numbers and the order of card specs and values must stay in step.
 */
#include "billing/screens/billing_overview_tab.h"

#include "billing/controllers/billing_controller.h"
#include "foundation/money/money.h"
#include "ui/dialogs/loading_card.h"
#include "ui/responsive.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// The fixed part of a card; its figure is joined by position in rebuild().
struct OverviewCardSpec {
    QString label;
    QString icon;
    QColor color;
};

const QList<OverviewCardSpec>& overviewCardSpecs()
{
    // Keep this order and length equal to the `values` list in rebuild(). A spec added here
    // without a value there makes values.at(i) run past the end, and swapped entries would put a
    // figure under the wrong label.
    static const QList<OverviewCardSpec> specs{
        {"Total Bills", "receipt", QColor(0x23, 0x88, 0xE8)},   {"Paid Bills", "check", QColor(0x2C, 0xA5, 0x5A)},
        {"Pending Bills", "clock", QColor(0xE6, 0x8A, 0x00)},   {"Overdue Bills", "alert-triangle", QColor(0xE0, 0x4A, 0x3B)},
        {"Total Amount", "wallet", QColor(0x8B, 0x5F, 0xD6)},   {"Paid Amount", "cash", QColor(0x20, 0xA1, 0x73)},
        {"Outstanding", "hourglass", QColor(0xE6, 0x4A, 0x62)},   {"Total Payments", "receipt", QColor(0x10, 0x98, 0xAD)},
    };
    return specs;
}
}

QList<QPair<QString, QDate>> BillingOverviewTab::monthChoices(const QDate& today)
{
    // The invalid date of the first row stands for "no month" and becomes nullopt when the row is
    // chosen.
    QList<QPair<QString, QDate>> out{{QStringLiteral("All Time"), QDate()}};
    // Counting back from the 1st avoids short-month clipping and gives dates that the month box
    // can compare. With 15 March 2025 the rows run from 1 March 2025 back to 1 April 2024.
    const QDate first(today.year(), today.month(), 1);
    for (int i = 0; i < 12; ++i) {
        const QDate m = first.addMonths(-i);
        out.append({periodLabel(m), m});
    }
    return out;
}

QString BillingOverviewTab::periodLabel(const QDate& month)
{
    if (!month.isValid())
        return QStringLiteral("All Time");
    // The locale is fixed, so the month reads "March 2025" whatever the system language.
    return QLocale(QStringLiteral("en_US")).toString(month, QStringLiteral("MMMM yyyy"));
}

QString BillingOverviewTab::formatCount(std::optional<qint64> v) { return QString::number(v.value_or(0)); }

QString BillingOverviewTab::formatMoney(std::optional<Money> v)
{
    // A missing amount is shown as a default Money, just as a missing count is shown as 0.
    return v.value_or(Money()).shownWhole();
}

int BillingOverviewTab::columnsFor(double w)
{
    // Wide is tested first, so the tablet test only separates two columns from one.
    if (Responsive::isWideWidth(w))
        return 4;
    return Responsive::isTabletWidth(w) ? 2 : 1;
}

double BillingOverviewTab::cardWidth(double w)
{
    const bool wide = Responsive::isWideWidth(w);
    const int columns = columnsFor(w);
    const double gap = wide ? 16 : 12;
    // Side padding and the gaps between columns come off before dividing. A wide window of 1400
    // gives (1400 - 48 - 48) / 4 = 326; one column at 360 gives 360 - 28 = 332. A single column at
    // 700 would be 672 and is held to 420.
    const double raw = (w - (wide ? 48 : 28) - (columns - 1) * gap) / columns;
    return std::clamp(raw, 240.0, 420.0);
}

QComboBox* billingMonthBox(BillingController* c, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("overviewMonthBox"));
    box->setPlaceholderText(QStringLiteral("All Time"));
    for (const auto& [label, month] : BillingOverviewTab::monthChoices())
        box->addItem(label, month);
    auto sync = [box, c] {
        // Moving the row from code must not look like a change to listeners of the box. The write
        // to the controller hangs on activated, which setCurrentIndex() does not emit, so the two
        // directions can't loop.
        const QSignalBlocker block(box);
        const QDate m = c->overviewMonth();
        // Row 0 stands when no month is set. Otherwise any day matches the row of its month: 17
        // March 2025 is compared as 1 March 2025.
        int index = 0;
        for (int i = 1; i < box->count(); ++i)
            if (m.isValid() && box->itemData(i).toDate() == QDate(m.year(), m.month(), 1))
                index = i;
        box->setCurrentIndex(index);
    };
    sync();
    // With the box as context, the link ends when the box is deleted, as happens to the narrow
    // filter row on a rebuild.
    QObject::connect(c, &BillingController::overviewMonthChanged, box, sync);
    QObject::connect(box, qOverload<int>(&QComboBox::activated), c, [box, c](int i) {
        const QDate m = box->itemData(i).toDate();
        // An invalid date is the "All Time" row, which the controller takes as nullopt.
        c->changeOverviewMonth(m.isValid() ? std::optional<QDate>(m) : std::nullopt);
    });
    return box;
}

BillingOverviewTab::BillingOverviewTab(BillingController* c, QWidget* parent) : QWidget(parent), _controller(c)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _body = new QStackedWidget(this);
    column->addWidget(_body);

    auto* loading = new QWidget(_body);
    loading->setObjectName(QStringLiteral("overviewLoading"));
    auto* spin = new DotSpinner(ThemeController::current().primary, 40, loading);
    spin->setAccessibleName(QStringLiteral("Loading"));
    (new QVBoxLayout(loading))->addWidget(spin, 0, Qt::AlignCenter);

    auto* empty = new QWidget(_body);
    empty->setObjectName(QStringLiteral("overviewEmpty"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    emptyColumn->addWidget(UiKit::iconLabel(QStringLiteral("receipt"), QStringLiteral("receipt"), QColor(0x9E, 0x9E, 0x9E), 64),
                           0, Qt::AlignCenter);
    emptyColumn->addWidget(PlainLabel::make(QStringLiteral("No billing data available"), QStringLiteral("overviewEmptyText")),
                           0, Qt::AlignCenter);
    emptyColumn->addStretch();

    auto* scroll = new QScrollArea(_body);
    scroll->setObjectName(QStringLiteral("overviewScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* contentColumn = new QVBoxLayout(content);
    // The filter row sits inside the scrolled content, so it moves with the cards; rebuild() hides
    // it unless the window is wide.
    _filterRow = new QWidget(content);
    auto* filter = new QHBoxLayout(_filterRow);
    filter->setContentsMargins(0, 0, 0, 0);
    filter->addWidget(UiKit::iconLabel(QStringLiteral("calendar"), QStringLiteral("calendar"), QColor(0x75, 0x75, 0x75), 20));
    _period = billingMonthBox(c, _filterRow);
    _period->setMaximumWidth(250);
    filter->addWidget(_period);
    _clear = new QToolButton(_filterRow);
    _clear->setObjectName(QStringLiteral("overviewClearFilter"));
    _clear->setToolTip(QStringLiteral("Clear filter"));
    _clear->setIcon(UiKit::icon(QStringLiteral("x"), QStringLiteral("x"), QColor(0x75, 0x75, 0x75), 16));
    // The box and this button aren't touched here: they follow once the controller reports
    // overviewMonthChanged.
    connect(_clear, &QToolButton::clicked, c, [c] { c->changeOverviewMonth(std::nullopt); });
    filter->addWidget(_clear);
    filter->addStretch();
    contentColumn->addWidget(_filterRow);
    _grid = new QWidget(content);
    contentColumn->addWidget(_grid);
    contentColumn->addStretch();
    scroll->setWidget(content);

    // rebuild() selects these pages by number: 0 loading, 1 empty, 2 cards. Keep the order of the
    // three calls.
    _body->addWidget(loading);
    _body->addWidget(empty);
    _body->addWidget(scroll);

    connect(c, &BillingController::isLoadingOverviewChanged, this, &BillingOverviewTab::rebuild);
    connect(c, &BillingController::billingOverviewChanged, this, &BillingOverviewTab::rebuild);
    connect(c, &BillingController::overviewMonthChanged, this, &BillingOverviewTab::rebuild);
    // The signals report later changes, so the state the controller already has must be drawn once
    // here.
    rebuild();
    connect(new WidthFollower(this), &WidthFollower::resized, this, &BillingOverviewTab::widthChanged);
}

void BillingOverviewTab::widthChanged()
{
    // The tab can change width while the window doesn't, so both are compared with the last build.
    // Without the test, each resize report would delete and remake the cards.
    const double w = Responsive::windowWidth(this).value_or(Responsive::fallbackWidth);
    if (w != _lastWidth || width() != _lastRoom)
        rebuild();
}

void BillingOverviewTab::rebuild()
{
    const double w = Responsive::windowWidth(this).value_or(Responsive::fallbackWidth);
    _lastWidth = w;
    // Loading is tested before the data, so a reload shows the spinner even while an earlier
    // overview is held. Cards from the last build stay in their hidden page.
    if (_controller->isLoadingOverview()) {
        _body->setCurrentIndex(0);
        return;
    }
    const auto& overview = _controller->billingOverview();
    if (!overview) {
        _body->setCurrentIndex(1);
        return;
    }
    _body->setCurrentIndex(2);
    const bool wide = Responsive::isWideWidth(w);
    _filterRow->setVisible(wide);
    _clear->setVisible(_controller->overviewMonth().isValid());

    // A missing half is replaced by a default one, so the full set of cards still appears.
    const BillStatistics bills = overview->bills.value_or(BillStatistics{});
    const PaymentStatistics payments = overview->payments.value_or(PaymentStatistics{});
    const QStringList values{formatCount(bills.totalBills), formatCount(bills.paid),       formatCount(bills.pending),
                             formatCount(bills.overdue),    formatMoney(bills.totalAmount), formatMoney(bills.paidAmount),
                             formatMoney(bills.outstandingAmount), formatCount(payments.total)};
    const QString period = periodLabel(_controller->overviewMonth());
    const bool mobile = Responsive::isMobileWidth(w);
    const int height = mobile ? 136 : (wide ? 180 : 156);
    const double labelSize = mobile ? 12 : (wide ? 14 : 13.5);
    const double figureSize = mobile ? 16 : (wide ? 38 : 24);
    const int columns = columnsFor(w);
    const int gap = wide ? 16 : 12;
    // The cards share the tab's own width (the window's less the side bar), never wider.
    _lastRoom = this->width();
    // A tab with no width yet is measured by the window instead.
    const int room = _lastRoom > 0 ? _lastRoom : int(w);
    // Beside the cards: the content's margins and the scroll bar the column may show.
    const QMargins margins = _grid->parentWidget()->layout()->contentsMargins();
    const int chrome = margins.left() + margins.right() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Padding is the larger of the planned padding and what margins plus scroll bar take. In a
    // wide window of 1400 with a tab of 1100 and a chrome of 34, this is (1100 - 48 - 48) / 4 =
    // 251, which wins over the 326 of cardWidth(). It may go below that method's 240; the floor of
    // 1 keeps the size positive.
    const int fits = (room - std::max(wide ? 48 : 28, chrome) - (columns - 1) * gap) / columns;
    const int width = std::max(1, std::min(int(cardWidth(w)), fits));

    // Deleting a layout leaves its widgets alive, so the cards are deleted on their own and the
    // list emptied at once. The old layout must be gone before the new one, as a widget refuses a
    // second layout.
    qDeleteAll(_cards);
    _cards.clear();
    delete _grid->layout();
    auto* grid = new QGridLayout(_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(gap);
    const auto& specs = overviewCardSpecs();
    for (int i = 0; i < specs.size(); ++i) {
        const auto& spec = specs.at(i);
        auto* card = new QFrame(_grid);
        card->setObjectName(QStringLiteral("overviewCard"));
        card->setProperty("cardLabel", spec.label);
        card->setFixedSize(width, height);
        // The selector by object name keeps the border off the labels inside the card.
        card->setStyleSheet(QStringLiteral("#overviewCard { border: 1px solid %1; border-radius: 14px; }")
                                .arg(UiKit::css(spec.color.lighter(170))));
        auto* col = new QVBoxLayout(card);
        auto* top = new QHBoxLayout();
        auto* badge = UiKit::iconLabel(spec.icon, QStringLiteral("receipt"), spec.color, 22);
        top->addWidget(badge);
        top->addStretch();
        top->addWidget(PlainLabel::make(period, 11, QFont::Normal, QColor(0x75, 0x75, 0x75)));
        col->addLayout(top);
        col->addWidget(PlainLabel::make(spec.label, labelSize, QFont::Medium, QColor(0x61, 0x61, 0x61)));
        col->addStretch();
        auto* figure = PlainLabel::make(values.at(i), figureSize, QFont::Bold, spec.color);
        figure->setObjectName(QStringLiteral("overviewFigure"));
        // A large amount on a narrow card takes a smaller type rather than being cut.
        const QMargins m = col->contentsMargins();
        // The text gets the card's width less the column's side margins and 4 spare pixels: a card
        // of 251 with margins of 9 leaves 229.
        figure->setFont(AppFonts::fitted(figure->font(), values.at(i), width - m.left() - m.right() - 4, 12));
        col->addWidget(figure);
        // Cards fill row by row: with four columns, card 5 lands in row 1, column 1.
        grid->addWidget(card, i / columns, i % columns, Qt::AlignLeft | Qt::AlignTop);
        _cards.append(card);
    }
}
