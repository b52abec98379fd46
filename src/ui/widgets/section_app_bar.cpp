#include "ui/widgets/section_app_bar.h"

#include "foundation/async.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/registry.h"
#include "ui/responsive.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

SectionAppBar::SectionAppBar(const QString& title, const QString& menuText, const Names& names, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(names.bar);
    const AppTheme theme = ThemeController::current();
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(8, 4, 8, 4);
    _menu = UiKit::iconButton(QStringLiteral("menu-2"), QStringLiteral("list-details"), menuText, theme.textPrimary, 22);
    _menu->setObjectName(names.menu);
    _row->addWidget(_menu);
    _title = PlainLabel::make(title, 18, 700, theme.textPrimary, names.title);
    _row->addWidget(_title, 1);
    connect(_menu, &QToolButton::clicked, this, &SectionAppBar::menuPressed);
    if (auto* nav = Registry::instance().tryFind<NavigationController>())
        connect(nav, &NavigationController::isSidebarCollapsedChanged, this, &SectionAppBar::follow);
    follow();
    followWidth(this, [this] { follow(); });
}

void SectionAppBar::addAction(QWidget* action, int stretch)
{
    if (stretch > 0)
        _row->setStretchFactor(_title, 0);
    _row->addWidget(action, stretch);
    _hasActions = true;
    follow();
}

void SectionAppBar::follow()
{
    // Shown before it has a parent, the bar would be a window of its own for a moment.
    if (!parentWidget())
        return;
    _menu->setVisible(offersMenu());
    setVisible(shows());
}

bool SectionAppBar::offersMenu() const
{
    // Beside the open side bar, which offers the same sections, a second menu
    // would say it twice: the menu is for the drawer and the rail.
    if (Responsive::isWide(this))
        return false;
    if (Responsive::isMobile(this))
        return true;
    const auto* nav = Registry::instance().tryFind<NavigationController>();
    return !nav || nav->isSidebarCollapsed();
}

bool SectionAppBar::shows() const { return offersMenu() || (_hasActions && !Responsive::isWide(this)); }

bool SectionAppBar::event(QEvent* event)
{
    // Qt settles a reparented widget's visibility after this event: shown in
    // the middle of it, the bar would keep a visible state that hiding cannot
    // end. So it hides at once, and shows once the reparenting is over.
    if (event->type() == QEvent::ParentChange) {
        if (!shows())
            follow();
        else
            QMetaObject::invokeMethod(this, [this] { follow(); }, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void SectionAppBar::openSectionDrawer(QWidget* context, QList<SectionDrawer::Section> sections, int current,
                                      SectionDrawer::Options options, std::function<void(int)> chosen, const QString& tag)
{
    fireAndForget([](QPointer<QWidget> self, QList<SectionDrawer::Section> sections, int current,
                     SectionDrawer::Options options, std::function<void(int)> chosen) -> QCoro::Task<void> {
        const std::optional<int> index = co_await SectionDrawer::choose(self, sections, current, options);
        if (self && index)
            chosen(*index);
    }(QPointer<QWidget>(context), std::move(sections), current, std::move(options), std::move(chosen)),
                  tag);
}
