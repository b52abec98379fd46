/*
 * Shows the guest's liked listings as a grid of cards, or a heart placeholder when there are none.
 * The page draws from its own list, _displayed, not straight from the controller. The controller's
 * change signal can add entries to that list, while a refresh replaces it whole. Both routes end
 * in redraw(), which picks the visible page and hands the rows to the grid.
 */
#include "guest/screens/guest_favorites_screen.h"

#include "foundation/i18n/translations.h"
#include "guest/controllers/guest_binding.h"
#include "guest/controllers/guest_listings_controller.h"
#include "guest/screens/widgets/guest_listing_card.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card_grid.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

GuestFavoritesScreen::GuestFavoritesScreen(QWidget* parent) : QWidget(parent), _controller(&GuestBinding::controller())
{
    setObjectName(QStringLiteral("GuestFavoritesScreen"));
    const AppTheme theme = ThemeController::current();
    _states = new QStackedWidget;

    auto* emptyState = new QWidget;
    emptyState->setObjectName(QStringLiteral("favoritesEmpty"));
    auto* emptyColumn = new QVBoxLayout(emptyState);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(UiKit::iconLabel(QStringLiteral("heart"), QStringLiteral("heart"), Material::grey400, 64), 0, Qt::AlignCenter);
    emptyColumn->addWidget(PlainLabel::make(trKey(QStringLiteral("no_favorites_yet")), 16, QFont::Medium, Material::grey600,
                                            QStringLiteral("noFavoritesText")),
                           0, Qt::AlignCenter);
    emptyColumn->addStretch(1);

    auto* listPage = new QWidget;
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(16, 16, 16, 16);
    listColumn->setSpacing(16);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    auto* refresh = new QPushButton(UiKit::icon(QStringLiteral("refresh"), QStringLiteral("refresh"), theme.primary, 18),
                                    QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("refreshFavoritesButton"));
    refresh->setFlat(true);
    connect(refresh, &QPushButton::clicked, this, &GuestFavoritesScreen::_syncFavorites);
    bar->addWidget(refresh);
    listColumn->addLayout(bar);
    _grid = new CardGrid;
    _grid->setObjectName(QStringLiteral("favoritesGrid"));
    listColumn->addWidget(_grid);
    listColumn->addStretch(1);
    auto* scroll = UiKit::transparentScroll(listPage);
    scroll->setWidgetResizable(true);

    // The order sets the page numbers: 0 is the placeholder, 1 the scrolled grid.
    // showsEmptyState() and redraw() rely on these numbers.
    _states->addWidget(emptyState);
    _states->addWidget(scroll);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_states);

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, [this] {
        // Pull to refresh exists only while there is a list.
        if (!showsEmptyState())
            _syncFavorites();
    });
    if (_controller) {
        _displayed = _controller->favoriteListings();
        // The watch is this page's connection: it ends with the page.
        connect(_controller, &GuestListingsController::favoriteListingsChanged, this, &GuestFavoritesScreen::favoritesChanged);
    }
    // Runs without a controller too; _displayed is then empty and the placeholder shows.
    redraw();
}

bool GuestFavoritesScreen::showsEmptyState() const { return _states->currentIndex() == 0; }

// Appends the listings whose id is not on the page yet and ignores those that have left the
// controller's list. With A and B shown and the controller now holding B and C, the page becomes
// A, B, C. An entry already shown keeps the data it was first shown with.
void GuestFavoritesScreen::favoritesChanged()
{
    if (!_controller)
        return;
    bool appended = false;
    for (const QVariant& entry : _controller->favoriteListings()) {
        const auto id = GuestListingsController::listingId(entry.toMap());
        bool shown = false;
        for (const QVariant& d : _displayed)
            if (GuestListingsController::listingId(d.toMap()) == id) {
                shown = true;
                break;
            }
        if (!shown) {
            _displayed.append(entry);
            appended = true;
        }
    }
    // An unlike appends nothing, so the cards are left as they are.
    if (appended)
        redraw();
}

// Takes over the controller's list as it stands, in its order, which drops listings unliked since
// the last refresh.
void GuestFavoritesScreen::_syncFavorites()
{
    if (_controller)
        _displayed = _controller->favoriteListings();
    redraw();
}

void GuestFavoritesScreen::redraw()
{
    _states->setCurrentIndex(_displayed.isEmpty() ? 0 : 1);
    // The card builder captures this copy, so its indexes keep fitting the row count given to the
    // grid even after _displayed changes. QVariantList shares its data until written, so the copy
    // is cheap.
    const QVariantList rows = _displayed;
    _grid->setCards(int(rows.size()), [rows](int i, int width) { return new GuestListingCard(rows.at(i).toMap(), width); });
}
