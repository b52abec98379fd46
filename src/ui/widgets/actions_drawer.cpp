/*
 * Builds a side drawer of action tiles, suspends until it has closed, then returns the pressed
 * tile's key or nothing. The header, tile column and closing button are assembled first, and the
 * panel that slides them in is created last. Tile handlers therefore reach the panel through a
 * shared guarded pointer filled afterwards, and leave their answer in a shared optional that the
 * coroutine reads at the end. With a live source, the tile column can be emptied and refilled
 * while the drawer is open.
 */
#include "ui/widgets/actions_drawer.h"

#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace ActionsDrawer {

// The tiles and options are taken by value because the coroutine's frame must keep them across the
// suspension, when the caller's own objects may be gone. `opened` is set before the co_await, so
// the caller can reach the panel while the drawer is up.
QCoro::Task<std::optional<QString>> choose(QWidget* context, QList<Tile> tiles, Options options,
                                           QPointer<SlideUpPanel>* opened)
{
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(options.objectName);
    content->setAccessibleName(options.title.isEmpty() ? options.fallbackTitle : options.title);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(0);
    auto* band = new QWidget();
    band->setObjectName(QStringLiteral("drawerHeader"));
    // Asks the style to paint the whole sheet rule, border included, on a plain QWidget; the
    // #drawerHeader selector keeps that rule off the labels and buttons inside.
    band->setAttribute(Qt::WA_StyledBackground);
    QColor tint = theme.primary;
    tint.setAlphaF(options.headerTint);
    band->setStyleSheet(QStringLiteral("#drawerHeader { background: %1; border-bottom: 1px solid %2; }")
                            .arg(UiKit::css(tint), UiKit::css(theme.divider)));
    auto* head = new QHBoxLayout(band);
    head->setContentsMargins(20, 20, 12, 20);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), Material::grey600, 20);
    close->setObjectName(QStringLiteral("drawerClose"));
    const QString title = options.title.isEmpty() ? options.fallbackTitle : options.title;
    if (options.personHeader) {
        auto* person = new QVBoxLayout();
        person->setSpacing(8);
        // Initials and colour come from the raw title, not the fallback, so an empty title gives
        // "?" on grey above the fallback text.
        auto* initials = PlainLabel::make(AvatarUtils::getInitials(options.title), 20, 700, Qt::white,
                                          QStringLiteral("drawerInitials"));
        initials->setAlignment(Qt::AlignCenter);
        initials->setFixedSize(60, 60);
        initials->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:15px;}")
                                    .arg(UiKit::css(AvatarUtils::getColorFromName(options.title))));
        person->addWidget(initials, 0, Qt::AlignHCenter);
        auto* name = PlainLabel::make(title, 16, 700, theme.textPrimary, QStringLiteral("drawerTitle"));
        name->setAlignment(Qt::AlignCenter);
        person->addWidget(name);
        head->addLayout(person, 1);
        head->addWidget(close, 0, Qt::AlignTop);
    } else {
        head->addWidget(UiKit::iconLabel(options.headerIcon, QStringLiteral("settings"), theme.primary, 24));
        auto* titles = new QVBoxLayout();
        titles->addWidget(PlainLabel::make(title, 18, 700, theme.textPrimary, QStringLiteral("drawerTitle")));
        if (!options.subtitle.isEmpty())
            titles->addWidget(PlainLabel::make(options.subtitle, 12, 400, Material::grey600, QStringLiteral("drawerSubtitle")));
        head->addLayout(titles, 1);
        head->addWidget(close);
    }
    col->addWidget(band);
    col->addSpacing(8);

    // Empty means closed without a choice. It is shared because the tile handlers write it and the
    // coroutine reads it after the panel has closed.
    auto chosen = std::make_shared<std::optional<QString>>();
    SlideUpPanel::Options o;
    o.edge = SlideUpPanel::Edge::Right;
    o.drawerWidth = options.width;
    o.objectName = options.panelObjectName.isEmpty() ? options.objectName + QStringLiteral("Panel") : options.panelObjectName;
    auto* tileBox = new QWidget();
    tileBox->setObjectName(QStringLiteral("drawerTiles"));
    auto* tileColumn = new QVBoxLayout(tileBox);
    tileColumn->setContentsMargins(0, 0, 0, 0);
    tileColumn->setSpacing(0);
    col->addWidget(tileBox);
    // Holds null until the panel exists further down; the handlers read it at click time, and the
    // QPointer inside turns null again if the panel is destroyed first.
    auto guard = std::make_shared<QPointer<SlideUpPanel>>();
    const bool colouredTitles = options.colouredTitles;
    const int dividerHeight = options.dividerHeight;
    // Fills the tile column anew (none: the progress indicator alone).
    const std::function<void(const std::optional<QList<Tile>>&)> fill = [tileBox, tileColumn, chosen, guard, theme,
                                                                          colouredTitles, dividerHeight](const std::optional<QList<Tile>>& shown) {
        // Old tiles leave the drawer at once (one may be running its own click).
        auto drop = [](QWidget* w) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        };
        // takeAt only detaches the layout item, so widget and item are disposed of separately.
        // Divider rows can be nested layouts, whose widgets would stay on screen if only the
        // layout were deleted; one level is enough because this routine nests no deeper.
        while (QLayoutItem* item = tileColumn->takeAt(0)) {
            if (QWidget* w = item->widget())
                drop(w);
            else if (QLayout* l = item->layout())
                while (QLayoutItem* inner = l->takeAt(0)) {
                    if (QWidget* w = inner->widget())
                        drop(w);
                    delete inner;
                }
            delete item;
        }
        // No list at all shows the spinner, while an empty list falls through and leaves the
        // column bare.
        if (!shown) {
            auto* spin = new DotSpinner(Material::blue, 28);
            spin->setObjectName(QStringLiteral("drawerLoading"));
            tileColumn->addSpacing(48);
            tileColumn->addWidget(spin, 0, Qt::AlignHCenter);
            return;
        }
        QString section;
        for (const Tile& e : *shown) {
            if (e.dividerBefore) {
                if (dividerHeight > 0) {
                    auto* gap = new QWidget();
                    gap->setFixedHeight(dividerHeight);
                    auto* line = new QVBoxLayout(gap);
                    // The line gets one pixel and the rest is split, an odd pixel going below: a
                    // height of 16 gives 7 above and 8 below.
                    const int around = std::max(0, (dividerHeight - 1) / 2);
                    line->setContentsMargins(20, around, 20, dividerHeight - 1 - around);
                    line->addWidget(UiKit::divider());
                    tileColumn->addWidget(gap);
                } else {
                    auto* holder = new QHBoxLayout();
                    holder->setContentsMargins(20, 8, 20, 8);
                    holder->addWidget(UiKit::divider());
                    tileColumn->addLayout(holder);
                }
            }
            // Compared with the tile just before, not with all earlier ones: sections A, A, none,
            // A put a heading over the first and the fourth tile.
            if (!e.section.isEmpty() && e.section != section) {
                auto* heading = PlainLabel::make(e.section.toUpper(), 11, 700, Material::grey600, QStringLiteral("drawerSection"));
                heading->setContentsMargins(20, 8, 20, 4);
                tileColumn->addWidget(heading);
            }
            section = e.section;
            auto* b = new QPushButton();
            b->setObjectName(e.key);
            b->setAccessibleName(e.title);
            b->setFlat(true);
            b->setMinimumHeight(64);
            b->setCursor(Qt::PointingHandCursor);
            b->setEnabled(e.enabled);
            auto* row = new QHBoxLayout(b);
            row->setContentsMargins(20, 8, 16, 8);
            auto* badge = UiKit::iconLabel(e.icon, QStringLiteral("circle"), e.colour, 20);
            QColor soft = e.colour;
            soft.setAlphaF(0.1);
            badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 8px;").arg(UiKit::css(soft)));
            row->addWidget(badge);
            auto* texts = new QVBoxLayout();
            texts->setSpacing(2);
            auto* t = PlainLabel::make(e.title, 14, 700, colouredTitles ? e.colour : theme.textPrimary);
            // Lets presses on the text fall through to the button underneath.
            t->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(t);
            if (!e.subtitle.isEmpty()) {
                auto* s = PlainLabel::make(e.subtitle, 11, 400, Material::grey600);
                s->setAttribute(Qt::WA_TransparentForMouseEvents);
                texts->addWidget(s);
            }
            row->addLayout(texts, 1);
            row->addWidget(UiKit::iconLabel(QStringLiteral("chevron-right"), QStringLiteral("chevron-right"), Material::grey500, 16));
            tileColumn->addWidget(b);
            // The key is copied because the tile list may be gone by the time of the click. The
            // first press wins: later ones, while the panel slides away, find a value and do
            // nothing. The key is stored before the close so that it is there when the coroutine
            // resumes.
            QObject::connect(b, &QPushButton::clicked, tileBox, [guard, chosen, key = e.key] {
                QPointer<SlideUpPanel> panel = *guard;
                if (!panel || chosen->has_value())
                    return;
                *chosen = key;
                panel->close(ModalHost::Accepted);
            });
        }
    };
    // Live tiles take precedence over the list passed in, and `follow` is used only with them. The
    // rebuild routine holds plain pointers to the tile box and its column, so it must not run once
    // the box is destroyed; that is why the box is handed over as the connections' context.
    if (options.liveTiles) {
        const auto source = options.liveTiles;
        fill(source());
        if (options.follow)
            options.follow(tileBox, [fill, source] { fill(source()); });
    } else {
        fill(tiles);
    }
    col->addStretch();
    auto* closeActions = new QPushButton(options.closeText);
    closeActions->setObjectName(QStringLiteral("drawerCloseActions"));
    auto* bottom = new QHBoxLayout();
    bottom->setContentsMargins(16, 0, 16, 0);
    bottom->addWidget(closeActions);
    col->addLayout(bottom);
    // The drawer opens on its first tile (past the header's close button).
    PageFocus::setFirst(content, [tileBox, closeActions]() -> QWidget* {
        // Looked up on each call rather than once, since a refill replaces the tile buttons. With
        // no stop in the tile box the closing button is used.
        const QList<QWidget*> stops = PageFocus::tabStops(tileBox);
        return stops.isEmpty() ? static_cast<QWidget*>(closeActions) : stops.first();
    });

    auto* panel = new SlideUpPanel(content, o);
    *guard = panel;
    if (opened)
        *opened = panel;
    for (QAbstractButton* b : QList<QAbstractButton*>{close, closeActions})
        QObject::connect(b, &QAbstractButton::clicked, content, [guard] {
            if (QPointer<SlideUpPanel> p = *guard)
                p->close(ModalHost::Dismissed);
        });
    co_await SlideUpPanel::open(panel, context);
    co_return *chosen;
}

} // namespace ActionsDrawer
