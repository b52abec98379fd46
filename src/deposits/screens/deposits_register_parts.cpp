#include "deposits/screens/deposits_register_parts.h"

#include "deposits/screens/deposits_section_nav.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace DepositsRegister {

ListPageScaffold::Options scaffoldOptions(int section, const QString& emptyTitle)
{
    ListPageScaffold::Options o;
    o.refresh = false;
    o.emptyIcon = DepositsSectionBar::icon(section);
    o.emptyTitle = emptyTitle;
    o.emptyMessage = QStringLiteral("Try adjusting your filters or search terms");
    o.narrowFiltersSheet = true;
    o.tableFromTablet = true;
    o.loadingRow = true;
    o.tableKeepsHeader = true;
    o.errorsReportedElsewhere = true;
    return o;
}

PlainLabel* addHeading(ListPageScaffold* page, const QString& title, const QString& titleName, const QString& totalName)
{
    auto* heading = new QWidget();
    auto* column = new QVBoxLayout(heading);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(PlainLabel::make(title, 18, 700, ThemeController::current().textPrimary, titleName));
    PlainLabel* total = PlainLabel::make(QString(), 13, 400, Material::grey600, totalName);
    column->addWidget(total);
    page->setTitleWidget(heading);
    return total;
}

QPushButton* resetButton(const QString& objectName)
{
    auto* reset = new QPushButton(QStringLiteral("Reset"));
    reset->setObjectName(objectName);
    reset->setFlat(true);
    reset->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; font-weight: 600; padding: 8px 12px; }")
                             .arg(UiKit::css(ThemeController::current().primary)));
    return reset;
}

void setStrip(ListPageScaffold* page, QWidget* strip)
{
    strip->setMaximumWidth(620);
    auto* toolbar = new QWidget();
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(strip, 1);
    page->setToolbar(toolbar);
}

SlideUpPanel* filterSheet(const QString& prefix, QWidget* search, const QString& choiceLabel, QComboBox* choice,
                          std::function<void()> clearAll)
{
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(prefix + QStringLiteral("FilterSheet"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(12);
    auto* header = new QHBoxLayout();
    header->addWidget(PlainLabel::make(QStringLiteral("Filters"), 18, 700, theme.textPrimary), 1);
    auto* clear = new QPushButton(QStringLiteral("Clear All"));
    clear->setObjectName(prefix + QStringLiteral("SheetClearAll"));
    clear->setFlat(true);
    header->addWidget(clear);
    col->addLayout(header);
    col->addWidget(FilterWidgets::labelledField(QStringLiteral("Search"), search));
    col->addWidget(FilterWidgets::labelledField(choiceLabel, choice));
    auto* apply = new QPushButton(QStringLiteral("Apply & Close"));
    apply->setObjectName(prefix + QStringLiteral("SheetApply"));
    UiKit::styleFilledButton(apply, theme.primary);
    col->addWidget(apply);

    SlideUpPanel::Options po;
    po.objectName = prefix + QStringLiteral("FilterPanel");
    po.maxHeightShare = 1.0;
    auto* panel = new SlideUpPanel(content, po);
    QObject::connect(apply, &QPushButton::clicked, panel, [panel] { panel->close(ModalHost::Accepted); });
    QObject::connect(clear, &QPushButton::clicked, panel, [panel, clearAll] {
        if (clearAll)
            clearAll();
        panel->close(ModalHost::Accepted);
    });
    return panel;
}

} // namespace DepositsRegister
