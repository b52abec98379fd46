/*
 * Draws one property listing as a card and opens its details page from the button or the keyboard.
 * The static helpers take a picture address, a route id and a badge text out of the loosely typed
 * listing map, and the constructor builds the widgets from that map once. Only the heart and the
 * liked-units badge change afterwards: the shared controller signals a change and follow reads the
 * state back from it. The background, border and left stripe are painted by hand beneath the child
 * widgets.
 */
#include "guest/screens/widgets/guest_listing_card.h"

#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "foundation/i18n/translations.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "guest/controllers/guest_binding.h"
#include "guest/controllers/guest_listings_controller.h"
#include "guest/models/listing_record.h"
#include "guest/screens/property_details_screen.h"
#include "guest/screens/widgets/modern_shared_widgets.h"
#include "tenant_portal/models/tenant_portal_text.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

// Tries the property's own photo, then its public files, then its units, and returns an empty
// string when none supplies one.
QString GuestListingCard::imageUrlOf(const QVariantMap& listing)
{
    const QVariantMap property = ListingRecord::object(listing.value(QStringLiteral("property")));
    // The first present choice decides, even when it is empty.
    const QVariant photo = property.value(QStringLiteral("profile_photo"));
    if (ListingRecord::present(photo))
        return photo.toString();
    const QVariantList files = ListingRecord::list(property.value(QStringLiteral("public_files")));
    for (const QVariant& f : files) {
        // Entries that are not maps, such as a null, are passed over and do not count as the first
        // file.
        if (f.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariant url = f.toMap().value(QStringLiteral("url"));
        if (ListingRecord::present(url))
            return url.toString();
        // Only the first map in the list is considered. With files [null, {no url}, {url: "b"}]
        // the search moves on to the units and does not return "b".
        break;
    }
    const QVariantList units = ListingRecord::list(ListingRecord::object(listing.value(QStringLiteral("availability"))).value(QStringLiteral("units")));
    for (const QVariant& u : units) {
        if (u.typeId() != QMetaType::QVariantMap)
            continue;
        // The first unit that is a map settles the answer, with or without a photo; later units
        // are not searched.
        const QVariant unitPhoto = u.toMap().value(QStringLiteral("profile_photo"));
        return ListingRecord::present(unitPhoto) ? unitPhoto.toString() : QString();
    }
    return {};
}

// 1 gives "1 Unit Liked" and 3 gives "3 Units Liked". The empty text for zero or less is what
// follow uses to hide the badge.
QString GuestListingCard::likedUnitsText(int count)
{
    if (count <= 0)
        return {};
    return QString::number(count) + (count == 1 ? QStringLiteral(" Unit") : QStringLiteral(" Units")) + QStringLiteral(" Liked");
}

// An id that is present but empty counts as missing: {id: "", property: {id: 42}} gives "42". An
// empty result tells openDetails that no route can be built.
QString GuestListingCard::routeIdOf(const QVariantMap& listing)
{
    const QVariant id = listing.value(QStringLiteral("id"));
    if (ListingRecord::present(id) && !id.toString().isEmpty())
        return id.toString();
    const QVariant propertyId = ListingRecord::object(listing.value(QStringLiteral("property"))).value(QStringLiteral("id"));
    return ListingRecord::present(propertyId) ? propertyId.toString() : QString();
}

// With an id the page is reached by its route, and the listing travels along as the argument. If
// there is no root router, the call then ends without opening anything; the layer below is only
// for listings without an id.
void GuestListingCard::openDetails(const QVariantMap& listing, QWidget* context)
{
    const QString id = routeIdOf(listing);
    if (!id.isEmpty()) {
        if (RouterDelegate* router = RouterDelegate::root())
            router->toNamed(Routes::guestPropertyDetailPath(id), QVariant(listing));
        return;
    }
    // No identifier, so no route: the page as a full-window layer whose back button closes it.
    if (!context || !context->window())
        return;
    auto* page = new GuestPropertyDetailsScreen(listing, QString());
    // The layer fills the window, so there is no barrier left to click, and the page's back action
    // is wired to close it.
    auto* host = new ModalHost(context->window(), page, ModalHost::Options{.barrierDismissible = false, .fillWindow = true});
    // The page holds this callback, so the host is captured as a QPointer: once the host is gone,
    // a late back press does nothing.
    page->setBackAction([host = QPointer<ModalHost>(host)] {
        if (host)
            host->finish(ModalHost::Dismissed);
    });
    host->show();
}

// Copies the listing, so later clicks and updates do not depend on the caller's map. The width is
// fixed here and the picture size follows from it.
GuestListingCard::GuestListingCard(const QVariantMap& listing, int width, QWidget* parent)
    : QWidget(parent), _listing(listing), _controller(&GuestBinding::controller())
{
    setObjectName(QStringLiteral("GuestListingCard"));
    // The card is reached with Tab and not by clicking. keyPressEvent then opens it and paintEvent
    // marks the focus.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_StyledBackground, false);
    setFixedWidth(width);
    const bool dark = ThemeController::currentIsDark();
    const QColor primary = ThemeController::current().primary;
    const QVariantMap property = ListingRecord::object(listing.value(QStringLiteral("property")));
    const QVariantMap availability = ListingRecord::object(listing.value(QStringLiteral("availability")));
    const QVariantMap pricing = ListingRecord::object(listing.value(QStringLiteral("pricing")));
    const QVariantMap agent = ListingRecord::object(listing.value(QStringLiteral("agent")));
    const QString name = property.value(QStringLiteral("name")).toString();
    const QString title = ListingRecord::present(property.value(QStringLiteral("name"))) ? name : trKey(QStringLiteral("property"));
    setAccessibleName(title);

    auto* column = new QVBoxLayout(this);
    // The left margin of 5 keeps the children off the 5-pixel stripe that paintEvent draws. The
    // picture width below subtracts the same 5, so the three values must change together.
    column->setContentsMargins(5, 0, 0, 12);
    column->setSpacing(8);

    // Picture with the heart and the type chip over it.
    const int pictureWidth = width - 5;
    // The height is three quarters of the width: a card 325 wide gets a picture of 320 by 240.
    auto* picture = new ModernNetworkImage(imageUrlOf(listing), pictureWidth, pictureWidth * 3 / 4, this);
    column->addWidget(picture);
    _heart = new ModernFavoriteButton(_controller && _controller->isFavorite(listing), picture);
    // The heart is a child of the picture without a layout, so it is placed by hand. For a picture
    // 320 wide and a heart 40 wide, x is 276 and y is 4, which leaves 4 pixels to the right edge
    // and to the top.
    _heart->move(pictureWidth - 12 - _heart->width() + 8, 12 - 8);
    // The handler asks the controller for the change and does not set the heart itself; follow
    // does that when the controller reports new favourites.
    connect(_heart, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            fireAndForget(_controller->toggleFavorite(_listing), QStringLiteral("guest card: favourite"));
    });
    const QString type = property.value(QStringLiteral("type")).toString();
    // Without a type there is neither chip nor badge, which is why follow tests _badge before
    // using it.
    if (!type.isEmpty()) {
        auto* overlay = new QWidget(picture);
        auto* stack = new QVBoxLayout(overlay);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(6);
        auto* chip = PlainLabel::make(valueInWords(type), 12, QFont::DemiBold, Qt::white, QStringLiteral("typeChip"));
        chip->setStyleSheet(QStringLiteral("background: rgba(0,0,0,150); border-radius: 10px; padding: 4px 10px;"));
        stack->addWidget(chip, 0, Qt::AlignLeft);
        _badge = new QWidget(overlay);
        _badge->setObjectName(QStringLiteral("likedUnitsBadge"));
        // The selector with the object name keeps the background on the badge itself; a bare rule
        // would also apply to the icon and text inside it.
        _badge->setStyleSheet(QStringLiteral("#likedUnitsBadge { background: rgba(229,57,53,220); border-radius: 10px; }"));
        auto* badgeRow = new QHBoxLayout(_badge);
        badgeRow->setContentsMargins(8, 3, 10, 3);
        badgeRow->setSpacing(4);
        badgeRow->addWidget(UiKit::iconLabel(QStringLiteral("star"), QStringLiteral("star"), Qt::white, 12));
        _badgeText = PlainLabel::make(QString(), 11, QFont::DemiBold, Qt::white, QStringLiteral("likedUnitsText"));
        badgeRow->addWidget(_badgeText);
        stack->addWidget(_badge, 0, Qt::AlignLeft);
        // No layout manages the overlay within the picture, so its position and size are set by
        // hand, and follow sizes it again when the badge changes.
        overlay->move(12, 12);
        overlay->adjustSize();
    }

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 4, 12, 0);
    body->setSpacing(8);
    column->addLayout(body);
    auto* titleLabel = new ElidedLabel(title, 1);
    titleLabel->setObjectName(QStringLiteral("cardTitle"));
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::Bold);
    titleLabel->setFont(titleFont);
    body->addWidget(titleLabel);

    auto* locationRow = new QHBoxLayout;
    locationRow->setSpacing(4);
    locationRow->addWidget(UiKit::iconLabel(QStringLiteral("map-pin"), QStringLiteral("map-pin"), Material::grey600, 14));
    auto* location = new ElidedLabel(ListingRecord::addressLine(ListingRecord::object(property.value(QStringLiteral("address")))), 1);
    location->setObjectName(QStringLiteral("cardLocation"));
    locationRow->addWidget(location, 1);
    body->addLayout(locationRow);

    auto* priceRow = new QHBoxLayout;
    auto* priceColumn = new QVBoxLayout;
    priceColumn->setSpacing(0);
    priceColumn->addWidget(PlainLabel::make(trKey(QStringLiteral("starting_from")), 11, QFont::Normal, Material::grey600));
    priceColumn->addWidget(PlainLabel::make(TenantDashboardText::money(QJsonValue::fromVariant(pricing.value(QStringLiteral("starting_rent")))),
                                            18, QFont::Bold, primary, QStringLiteral("cardPrice")));
    priceRow->addLayout(priceColumn, 1);
    auto* pill = new QWidget;
    pill->setObjectName(QStringLiteral("vacancyPill"));
    QColor tint = primary;
    // The primary colour at a tenth of its strength, used for this pill and again behind the
    // agent's icon.
    tint.setAlphaF(0.1);
    pill->setStyleSheet(QStringLiteral("#vacancyPill { background: %1; border-radius: 12px; }").arg(UiKit::css(tint)));
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(10, 4, 10, 4);
    pillRow->setSpacing(4);
    pillRow->addWidget(UiKit::iconLabel(QStringLiteral("door"), QStringLiteral("door"), primary, 14));
    // A listing without a count reads as 0 vacant units, so the pill is never left without a
    // number.
    const QVariant vacant = availability.value(QStringLiteral("vacant_units"));
    pillRow->addWidget(PlainLabel::make((ListingRecord::present(vacant) ? vacant.toString() : QStringLiteral("0")) + QLatin1Char(' ') + trKey(QStringLiteral("vacant")),
                                        12, QFont::DemiBold, primary, QStringLiteral("vacancyText")));
    priceRow->addWidget(pill, 0, Qt::AlignVCenter);
    body->addLayout(priceRow);

    const QString agentName = agent.value(QStringLiteral("name")).toString();
    if (!agentName.isEmpty()) {
        auto* agentRow = new QHBoxLayout;
        agentRow->setSpacing(8);
        auto* avatar = UiKit::iconLabel(QStringLiteral("building"), QStringLiteral("building"), primary, 14);
        avatar->setFixedSize(26, 26);
        avatar->setAlignment(Qt::AlignCenter);
        // A radius of 13, half of the fixed 26, makes the square a circle. Change both together.
        avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 13px;").arg(UiKit::css(tint)));
        agentRow->addWidget(avatar);
        agentRow->addWidget(PlainLabel::make(agentName, 13, QFont::Medium, dark ? Material::grey300 : Material::grey800,
                                             QStringLiteral("agentName")), 1);
        body->addLayout(agentRow);
    }

    auto* view = new QPushButton(trKey(QStringLiteral("view_details")));
    view->setObjectName(QStringLiteral("viewDetailsButton"));
    view->setFixedHeight(48);
    view->setCursor(Qt::PointingHandCursor);
    UiKit::styleFilledButton(view, primary, 12);
    connect(view, &QPushButton::clicked, this, [this] { openDetails(_listing, this); });
    body->addWidget(view);

    // Favourites and liked units are reported separately but share one slot, since follow
    // refreshes both. With the card as receiver, Qt drops the connections when it is destroyed.
    if (_controller) {
        connect(_controller, &GuestListingsController::favoriteListingsChanged, this, &GuestListingCard::follow);
        connect(_controller, &GuestListingsController::likedUnitIdsChanged, this, &GuestListingCard::follow);
    }
    // The badge was created without text, so this first call fills or hides it before the card is
    // shown.
    follow();
}

// Asks the controller again for the current state and takes nothing from the signal, so repeated
// or unrelated notifications do no harm.
void GuestListingCard::follow()
{
    if (!_controller)
        return;
    _heart->setLiked(_controller->isFavorite(_listing));
    if (_badge) {
        const QString text = likedUnitsText(_controller->getLikedUnitsCountForProperty(_listing));
        _badgeText->setText(text);
        _badge->setVisible(!text.isEmpty());
        // The overlay does not resize by itself. Without this, a badge that appears or gets a
        // longer text would be cut off at the old size.
        _badge->parentWidget()->adjustSize();
    }
}

// Other keys go to the base class, so that they can still reach the parent widget.
void GuestListingCard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        openDetails(_listing, this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void GuestListingCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ThemeController::currentIsDark();
    // The half-pixel inset centres the 1-pixel outline on whole pixels, which keeps it sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 20, 20);
    p.fillPath(shape, dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(Qt::white));
    // Keyboard focus shows as a thicker outline in the primary colour. QWidget repaints when focus
    // comes or goes, so no extra handler is needed.
    p.setPen(QPen(hasFocus() ? ThemeController::current().primary : (dark ? Material::grey800 : Material::grey300), hasFocus() ? 2 : 1));
    p.drawPath(shape);
    // The stripe down the left edge, from the primary colour to 30 % of it.
    const QColor primary = ThemeController::current().primary;
    QColor faded = primary;
    faded.setAlphaF(0.3);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, primary);
    g.setColorAt(1, faded);
    // The clip makes the straight stripe follow the rounded corners. It is set after the outline
    // has been drawn, so that it does not trim the outer half of that line.
    p.setClipPath(shape);
    p.fillRect(QRect(0, 0, 5, height()), g);
}
