/*
 * Builds a column of checkable buttons, one for each section, and shows it in a left-edge
 * SlideUpPanel. A press closes the panel with a code made from the entry's index, and the
 * coroutine, waiting in SlideUpPanel::open, turns that code back into the index. The arguments are
 * taken by value because the coroutine outlives the call that starts it.
 */
#include "ui/widgets/section_drawer.h"

#include "ui/dialogs/modal_host.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace SectionDrawer {

QCoro::Task<std::optional<int>> choose(QWidget* context, QList<Section> sections, int current, Options options)
{
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(options.objectName + QStringLiteral("Content"));
    content->setAccessibleName(options.accessibleName);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(8, 12, 8, 8);
    col->setSpacing(4);
    SlideUpPanel::Options o;
    o.edge = SlideUpPanel::Edge::Left;
    o.drawerWidth = options.width;
    o.objectName = options.objectName;
    // Built only after the content has its accessible name, since the panel's constructor copies
    // that name once.
    auto* panel = new SlideUpPanel(content, o);
    QColor tint = theme.primary;
    tint.setAlphaF(0.12);
    const QString style = QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; border-radius: 8px; color: %1; }"
                                         "QPushButton:checked { background: %2; color: %3; font-weight: 700; }")
                              .arg(UiKit::css(theme.textPrimary), UiKit::css(tint), UiKit::css(theme.primary));
    if (!options.heading.isEmpty()) {
        auto* heading = PlainLabel::make(options.heading, 16, 700, theme.textPrimary, options.objectName + QStringLiteral("Heading"));
        heading->setContentsMargins(12, 4, 12, 4);
        col->addWidget(heading);
        col->addWidget(UiKit::divider());
    }
    // The close code of entry i is FirstEntry + i.
    constexpr int FirstEntry = 100;
    for (int i = 0; i < sections.size(); ++i) {
        auto* entry = new QPushButton(UiKit::icon(sections.at(i).icon, QStringLiteral("circle"),
                                                  i == current ? theme.primary : theme.textPrimary, 20),
                                      sections.at(i).label);
        entry->setObjectName(options.entryPrefix + QString::number(i));
        entry->setFlat(true);
        entry->setCheckable(true);
        // A `current` that matches no index, such as -1, leaves every entry unhighlighted.
        entry->setChecked(i == current);
        entry->setStyleSheet(style);
        QObject::connect(entry, &QPushButton::clicked, panel, [panel, i] { panel->close(FirstEntry + i); });
        col->addWidget(entry);
    }
    col->addStretch();
    QPointer<QWidget> alive(context);
    const int result = co_await SlideUpPanel::open(panel, context);
    // With three sections the valid codes are 100 to 102: pressing the second closes with 101 and
    // gives 1, while a code outside that range gives none. A context destroyed during the wait
    // also gives none, even if an entry was pressed.
    if (!alive || result < FirstEntry || result - FirstEntry >= sections.size())
        co_return std::nullopt;
    co_return result - FirstEntry;
}

} // namespace SectionDrawer
