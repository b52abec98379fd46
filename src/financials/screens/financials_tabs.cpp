/*
 * Builds a row of eight section buttons from one fixed table, marks the current one and hands a
 * click to the root router. A section's index ties the parts together: the same number picks the
 * table row, the button in the list and the route. Labels are made to fit in two stages: setWidth
 * cuts the text by window width, then fitLabels picks a type size for each button's share of the
 * bar. The current index is set at construction and clicks leave it alone, so the highlight does
 * not move by itself.
 */
#include "financials/screens/financials_tabs.h"

#include "foundation/router/router_delegate.h"
#include "ui/responsive.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/desktop_input.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {
struct FinancialsTabRow {
    const char* label{};
    const char* route{};
    const char* icon{};
    const char* fallback{};
};
// Row order is the section index callers pass in, so moving a row changes both what an index opens
// and which button it highlights.
const FinancialsTabRow kFinancialsTabRows[FinancialsTabs::kSections] = {
    {"Overview", "/agent/financials/overview", "layout-dashboard", "layout-dashboard"},
    {"Banking", "/agent/financials/banking/transactions", "building-bank", "building-bank"},
    {"Cash", "/agent/financials/cash", "wallet", "wallet"},
    {"Payments", "/agent/financials/tenant-payments", "credit-card", "credit-card"},
    {"Settle", "/agent/financials/landlord-settlements", "building-estate", "building"},
    {"Comms", "/agent/financials/agent-commissions", "percentage", "receipt"},
    {"Expenses", "/agent/financials/expenses/overview", "receipt-2", "receipt"},
    {"Deposits", "/agent/financials/deposits-ledger", "wallet", "wallet"},
};
constexpr int kLabelSize = 11;
constexpr int kSmallestLabelSize = 9;
} // namespace

QString FinancialsTabs::routeForIndex(int index)
{
    // Must come before the lookup, since -1 or 8 would read outside the table.
    if (index < 0 || index >= kSections)
        index = 0;
    return QLatin1String(kFinancialsTabRows[index].route);
}

QString FinancialsTabs::labelForIndex(int index)
{
    // Unlike the route, a bad index gives an empty label and not the first section's.
    return index >= 0 && index < kSections ? QLatin1String(kFinancialsTabRows[index].label) : QString();
}

QString FinancialsTabs::shortLabel(const QString& label, double width)
{
    // The dots come on top of the limit: at width 320 "Overview" becomes "Overv..." and at 350
    // "Overvie...". From 360 up the limit of 10 leaves the section names whole, the longest having
    // 8 letters.
    const int limit = width < 330 ? 5 : width < 360 ? 7 : 10;
    return label.size() > limit ? label.left(limit) + QStringLiteral("...") : label;
}

FinancialsTabs::FinancialsTabs(int currentIndex, QWidget* parent) : QWidget(parent), _currentIndex(currentIndex)
{
    setObjectName(QStringLiteral("FinancialsTabs"));
    setFixedHeight(kHeight);
    // A QWidget subclass paints its style sheet background and border only with this attribute
    // set.
    setAttribute(Qt::WA_StyledBackground, true);
    const AppTheme theme = ThemeController::current();
    setStyleSheet(QStringLiteral("#FinancialsTabs { background: %1; border-top: 1px solid %2; }")
                      .arg(UiKit::css(theme.cardColor), UiKit::css(theme.divider)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(0);
    const QColor muted = theme.dark ? Material::grey400 : Material::grey600;
    for (int i = 0; i < kSections; ++i) {
        const bool selected = i == currentIndex;
        const QColor tint = selected ? theme.primary : muted;
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("financialsTab%1").arg(i));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIcon(UiKit::icon(QLatin1String(kFinancialsTabRows[i].icon), QLatin1String(kFinancialsTabRows[i].fallback),
                               tint, 22));
        b->setIconSize(QSize(22, 22));
        b->setText(labelForIndex(i));
        b->setToolTip(labelForIndex(i));
        b->setAccessibleName(labelForIndex(i));
        b->setCheckable(true);
        DesktopInput::markTab(b);
        b->setChecked(selected);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setFont(AppFonts::font(kLabelSize, selected ? 600 : 400));
        // Eight share the width of a phone: the label is cut, the button never widens the window.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }")
                             .arg(UiKit::css(tint)));
        // Qt has already toggled the checkable button when clicked arrives. Resetting it keeps the
        // mark on the current section: with section 0 open, a click on 2 checks button 2, and this
        // unchecks it before navigating.
        connect(b, &QToolButton::clicked, this, [this, i, b] {
            b->setChecked(i == _currentIndex);
            _navigateToTab(i);
        });
        row->addWidget(b, 1);
        _buttons << b;
    }
    connect(new WidthFollower(this), &WidthFollower::resized, this, &FinancialsTabs::fitLabels);
}

void FinancialsTabs::setWidth(double width)
{
    // Cuts from the full name each time, not from the button's present text, so a bar that widens
    // gets its letters back.
    for (int i = 0; i < _buttons.size(); ++i)
        _buttons[i]->setText(shortLabel(labelForIndex(i), width));
    fitLabels();
}

void FinancialsTabs::fitLabels()
{
    if (_buttons.isEmpty() || width() <= 0)
        return;
    // A bar 360 wide gives each of eight buttons 45. The check above also keeps this from dividing
    // by zero.
    const int share = width() / int(_buttons.size());
    for (int i = 0; i < _buttons.size(); ++i) {
        QToolButton* b = _buttons[i];
        const int weight = i == _currentIndex ? 600 : 400;
        // What the button needs beside its text: the style's margins.
        b->setFont(AppFonts::font(kLabelSize, weight));
        // Hint and text are both measured at the full label size, so the font is reset first; a
        // smaller one left by an earlier call would skew the difference.
        const int chrome = b->sizeHint().width() - b->fontMetrics().horizontalAdvance(b->text());
        b->setFont(AppFonts::fitted(AppFonts::font(kLabelSize, weight), b->text(), share - chrome, kSmallestLabelSize));
    }
}

QStringList FinancialsTabs::labels() const
{
    QStringList out;
    for (const QToolButton* b : _buttons)
        out << b->text();
    return out;
}

void FinancialsTabs::_navigateToTab(int index)
{
    // Without a root router the click goes nowhere.
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(routeForIndex(index));
}
