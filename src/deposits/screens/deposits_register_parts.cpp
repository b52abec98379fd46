/*
 * Builds the shared outer parts of a register screen. A caller takes its settings from
 * scaffoldOptions and passes them to frame, which stacks the section bar over a ListPageScaffold,
 * adds the heading and installs the card painter. The reset button and the filter strip are added
 * separately by the caller. No state is kept here between calls.
 */
#include "deposits/screens/deposits_register_parts.h"

#include "deposits/screens/deposits_section_nav.h"
#include "foundation/i18n/translations.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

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
    return page->setCountedTitle(title, 18, titleName, totalName);
}

Frame frame(QWidget* owner, int section, const ListPageScaffold::Options& options, ColumnTableModel<QJsonObject>* model,
            PagedListBase* list, const Heading& heading, std::function<AccentCard(const QJsonObject&)> card)
{
    // Constructing the layout with owner installs it there, so owner must not have a layout yet.
    // The layout also takes ownership of the bar, which is created without a parent.
    auto* col = new QVBoxLayout(owner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    Frame f;
    f.bar = new DepositsSectionBar(section);
    col->addWidget(f.bar);
    f.page = new ListPageScaffold(options, model, list, owner);
    col->addWidget(f.page, 1);
    f.total = addHeading(f.page, heading.title, heading.titleName, heading.totalName);
    // The painter keeps the raw model pointer, so the model must outlive the cards view. A row of
    // -1 or one equal to rowCount() draws an empty AccentCard, so card is never handed a row
    // outside the model.
    f.page->cards()->setItemDelegate(new AccentCardDelegate(
        [model, card](int row) { return row < 0 || row >= model->rowCount() ? AccentCard() : card(model->row(row)); },
        f.page->cards()));
    return f;
}

QPushButton* resetButton(const QString& objectName)
{
    auto* reset = new QPushButton(trKey(QStringLiteral("reset")));
    reset->setObjectName(objectName);
    reset->setFlat(true);
    // The colour is copied into the style text now, so it is the primary of the theme current at
    // creation.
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
    // Spacer and strip share the width equally until the strip meets its cap: a 1000 px row gives
    // it about 500, while a 1600 px row gives it 620 and leaves the rest to the spacer.
    row->addStretch(1);
    row->addWidget(strip, 1);
    page->setToolbar(toolbar);
}

} // namespace DepositsRegister
