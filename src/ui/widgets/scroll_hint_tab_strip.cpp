/*
 * Mirrors a QTabWidget's tabs in a separate bar inside a scroll area without scroll bars, and lays
 * a fading hint band over one edge. Selection runs both ways through two currentChanged handlers,
 * each ending the echo by comparing indexes. Scrolling goes through recompute, which updates the
 * end flag and then places the band; resizing and range changes only place it. The tab widget is
 * not owned and must stay alive while the strip is in use.
 */
#include "ui/widgets/scroll_hint_tab_strip.h"

#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>

namespace {
constexpr int kHintBandWidth = 36;
}

ScrollHintTabStrip::ScrollHintTabStrip(QTabWidget* tabs, QWidget* parent) : QWidget(parent), _tabs(tabs)
{
    setObjectName(QStringLiteral("scrollHintTabStrip"));
    // One bar high: the page above takes every spare pixel.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const AppTheme theme = ThemeController::current();
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 4);
    _scroll = new QScrollArea();
    _scroll->setObjectName(QStringLiteral("tabStripScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar keeps the full width syncTabs gives it, and what exceeds the viewport becomes the
    // scroll range.
    _scroll->setWidgetResizable(false);
    _bar = new QTabBar();
    _bar->setObjectName(QStringLiteral("tabStripBar"));
    _bar->setAccessibleName(tabs->accessibleName());
    _bar->setExpanding(false);
    _bar->setUsesScrollButtons(false);
    _bar->setDrawBase(false);
    _bar->setShape(QTabBar::RoundedSouth);
    _scroll->setWidget(_bar);
    outer->addWidget(_scroll);
    _scroll->setFixedHeight(_bar->sizeHint().height());

    // The band: over the strip, never in the way of a click.
    _band = new QWidget(_scroll);
    _band->setObjectName(QStringLiteral("tabStripHint"));
    _band->setAttribute(Qt::WA_TransparentForMouseEvents);
    _band->setAttribute(Qt::WA_StyledBackground);
    auto* bandRow = new QHBoxLayout(_band);
    bandRow->setContentsMargins(4, 0, 4, 0);
    _chevron = UiKit::iconLabel(QStringLiteral("chevron-right"), QStringLiteral("chevron-right"), Material::grey600, 16);
    _chevron->setObjectName(QStringLiteral("tabStripChevron"));
    _chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    bandRow->addWidget(_chevron, 0, Qt::AlignCenter);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#scrollHintTabStrip { background: %1; border: 1px solid %2; border-radius: 16px; }"
                                 "#tabStripBar::tab { border: none; padding: 8px 14px; margin: 2px; }"
                                 "#tabStripBar::tab:selected { background: %3; color: %4; border-radius: 10px; }")
                      .arg(UiKit::css(theme.cardColor), UiKit::css(theme.divider),
                           UiKit::css(Material::withOpacity(theme.primary, 0.12)), UiKit::css(theme.primary)));

    syncTabs();
    // A press on tab 2 sets the page to 2; the tab widget's own signal then finds the bar already
    // at 2 and stops there.
    connect(_bar, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0 && i != _tabs->currentIndex())
            _tabs->setCurrentIndex(i);
        // Half the tab's width plus 8 as the margin brings the whole tab into view with a little
        // of its neighbour: a tab 80 wide at x 200 asks for roughly 191 to 287.
        _scroll->ensureVisible(_bar->tabRect(i).center().x(), _bar->height() / 2, _bar->tabRect(i).width() / 2 + 8, 0);
    });
    // A page changed from code moves the bar, whose own handler then scrolls that tab into view.
    connect(_tabs, &QTabWidget::currentChanged, this, [this](int i) {
        if (i != _bar->currentIndex())
            _bar->setCurrentIndex(i);
    });
    // The end flag follows scrolling only: a strip never scrolled keeps its
    // right-hand hint, even when every tab fits.
    connect(_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ScrollHintTabStrip::recompute);
    connect(_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &ScrollHintTabStrip::placeBand);
    placeBand();
}

void ScrollHintTabStrip::syncTabs()
{
    // Emptying and refilling the bar changes its current tab. Unblocked, the first tab added would
    // become current and switch the tab widget to page 0.
    const QSignalBlocker block(_bar);
    while (_bar->count() > 0)
        _bar->removeTab(0);
    for (int i = 0; i < _tabs->count(); ++i)
        _bar->addTab(_tabs->tabIcon(i), _tabs->tabText(i));
    _bar->setCurrentIndex(_tabs->currentIndex());
    // The scroll area does not resize its widget, so new titles need the bar sized by hand.
    _bar->resize(_bar->sizeHint());
    _scroll->setFixedHeight(_bar->sizeHint().height());
    placeBand();
}

void ScrollHintTabStrip::recompute()
{
    const QScrollBar* s = _scroll->horizontalScrollBar();
    // With a largest offset of 120, 115 counts as the end and 114 does not.
    const bool end = isAtEnd(s->value(), s->maximum());
    // Written only when it changes.
    if (end != _atEnd) {
        // Set before the signal, so a slot that reads atEnd gets the new value.
        _atEnd = end;
        Q_EMIT atEndChanged(end);
    }
    placeBand();
}

// Needs the band and chevron to exist, so the constructor makes both before its first syncTabs.
// Theme colours are read afresh on each call.
void ScrollHintTabStrip::placeBand()
{
    const AppTheme theme = ThemeController::current();
    const QColor solid = theme.cardColor;
    QColor clear = solid;
    clear.setAlphaF(0.0);
    // The viewport's geometry is in the scroll area's coordinates, which are also those of the
    // band, its child; the band therefore stays put while the tabs scroll.
    const QRect area = _scroll->viewport()->geometry();
    // QRect's right is the last pixel inside, hence the 1: a viewport 300 wide from 0 has right
    // 299, and the band covers 264 to 299.
    const int x = _atEnd ? area.left() : area.right() - kHintBandWidth + 1;
    _band->setGeometry(x, area.top(), kHintBandWidth, area.height());
    // Fades from the strip into the bar's colour at the edge it sits on.
    _band->setStyleSheet(QStringLiteral("#tabStripHint { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }")
                             .arg(UiKit::css(_atEnd ? solid : clear), UiKit::css(_atEnd ? clear : solid)));
    const QString icon = _atEnd ? QStringLiteral("chevron-left") : QStringLiteral("chevron-right");
    _chevron->setPixmap(UiKit::icon(icon, icon, Material::grey600, 16).pixmap(16, 16));
    _chevron->setAccessibleName(icon);
    _band->raise();
}

void ScrollHintTabStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // When all tabs fit before and after, the scroll range stays at zero and sends no signal, so
    // the band has to follow the right edge from here.
    placeBand();
}
