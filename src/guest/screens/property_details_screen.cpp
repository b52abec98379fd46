/*
 * Shows one listing: a summary panel and a grid of unit cards in a scrolling column, under a
 * picture header that shrinks as the column scrolls. The constructor settles which listing to
 * show, then fills _property and _units, which the card builder, the file merge and the viewer
 * read later. The header lies outside the layout, so layoutHeader() places it again on scrolling
 * and resizing. _getFilesForUnit() supplies both the card picture and the viewer's files, so the
 * two draw on the same set.
 */
#include "guest/screens/property_details_screen.h"

#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "foundation/money/money.h"
#include "foundation/i18n/translations.h"
#include "foundation/router/router_delegate.h"
#include "guest/controllers/guest_binding.h"
#include "guest/controllers/guest_listings_controller.h"
#include "guest/models/listing_record.h"
#include "guest/screens/unit_viewer.h"
#include "guest/screens/widgets/modern_shared_widgets.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card_grid.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A listing's amount as sent (a number or its text) as every page shows money.
QString guestMoney(const QVariant& amount) { return Money::read(QJsonValue::fromVariant(amount)).value_or(Money()).shown(); }

// A primary chip is white on the solid theme colour; the others use the theme colour as text on an
// 8 % tint of it. The summary gives the solid form to the starting rent alone.
QWidget* detailChip(const QString& text, bool isPrimary = false)
{
    const QColor primary = ThemeController::current().primary;
    QColor wash = primary;
    wash.setAlphaF(0.08);
    auto* chip = PlainLabel::make(text, 13, QFont::DemiBold, isPrimary ? QColor(Qt::white) : primary, QStringLiteral("detailChip"));
    chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; padding: 6px 12px;")
                            .arg(UiKit::css(isPrimary ? primary : wash)));
    return chip;
}

// The header: the picture with a gradient to 70 % black at its bottom edge.
class DetailsHeader : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The upper half stays clear and the darkening starts at mid-height, so three quarters of the
    // way down the alpha is about 90 of 255. That puts the dark part behind the white title, which
    // sits near the bottom edge while the header is tall.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0, 0, 0, 0));
        g.setColorAt(0.5, QColor(0, 0, 0, 0));
        g.setColorAt(1, QColor(0, 0, 0, 179));
        p.fillRect(rect(), g);
    }
};

} // namespace

GuestPropertyDetailsScreen::GuestPropertyDetailsScreen(const QVariantMap& listing, const QString& listingId, QWidget* parent)
    : QWidget(parent), _controller(&GuestBinding::controller())
{
    setObjectName(QStringLiteral("GuestPropertyDetailsScreen"));
    // The router is looked up when the button is pressed, not when the page is built. Without a
    // root router the press does nothing.
    _back = [] {
        if (RouterDelegate* router = RouterDelegate::root())
            router->toNamed(QStringLiteral("/guest/listings"));
    };
    _listing = listing;
    // The id is used only when no listing was passed in; a filled map wins without being compared
    // to the id. If no row matches, _listing stays empty and the page still builds, with a
    // fallback title and a unit count of 0.
    if (_listing.isEmpty() && !listingId.isEmpty() && _controller) {
        for (const QVariant& row : _controller->listings()) {
            const QVariantMap candidate = row.toMap();
            const QVariant id = candidate.value(QStringLiteral("id"));
            // A row is known by its own id, or by its property's id when it has none. A row with
            // id 12 and property id 5 is therefore found under "12", not under "5".
            const QString key = ListingRecord::present(id) ? id.toString()
                                            : ListingRecord::object(candidate.value(QStringLiteral("property"))).value(QStringLiteral("id")).toString();
            if (key == listingId && !candidate.isEmpty()) {
                _listing = candidate;
                break;
            }
        }
    }
    _property = ListingRecord::object(_listing.value(QStringLiteral("property")));
    const QVariantMap availability = ListingRecord::object(_listing.value(QStringLiteral("availability")));
    const QVariantMap pricing = ListingRecord::object(_listing.value(QStringLiteral("pricing")));
    const QVariantMap address = ListingRecord::object(_property.value(QStringLiteral("address")));
    _units = ListingRecord::objects(availability.value(QStringLiteral("units")));
    const QString name = _property.value(QStringLiteral("name")).toString();
    // Without a name the title is the translated word for property followed by the id, if one was
    // given.
    _title = !name.isEmpty() ? name
                             : trKey(QStringLiteral("property")) + (listingId.isEmpty() ? QString() : QLatin1Char(' ') + listingId);
    _subtitle = ListingRecord::addressLine(address);

    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("detailsContent"));
    auto* column = new QVBoxLayout(content);
    // The header covers the top of the scroll area, so the column starts a full header height
    // lower, plus the usual 16 px. Changing the header height without this margin would hide the
    // summary or leave a gap.
    column->setContentsMargins(16, kHeaderHeight + 16, 16, 40);
    column->setSpacing(16);

    // Summary panel.
    auto* summary = new QWidget;
    summary->setObjectName(QStringLiteral("summaryPanel"));
    summary->setAttribute(Qt::WA_StyledBackground);
    summary->setStyleSheet(QStringLiteral("#summaryPanel { background: %1; border-radius: 16px; }").arg(UiKit::css(theme.cardColor)));
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(16, 16, 16, 16);
    summaryColumn->setSpacing(12);
    if (!_subtitle.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(UiKit::iconLabel(QStringLiteral("map-pin"), QStringLiteral("map-pin"), theme.primary, 16));
        auto* sub = PlainLabel::make(_subtitle, 14, QFont::Normal, Material::grey600, QStringLiteral("subtitle"));
        sub->setWordWrap(true);
        row->addWidget(sub, 1);
        summaryColumn->addLayout(row);
    }
    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("summaryChips"));
    auto* flow = new FlowLayout(chips, 10, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    const QString type = _property.value(QStringLiteral("type")).toString();
    if (!type.isEmpty())
        flow->addWidget(detailChip(valueInWords(type)));
    // This chip has no condition, so a listing without units shows a count of 0. The other chips
    // depend on their field being there.
    flow->addWidget(detailChip(trKey(QStringLiteral("units")) + QStringLiteral(": ") + QString::number(_units.size())));
    if (ListingRecord::present(pricing.value(QStringLiteral("starting_rent"))))
        flow->addWidget(detailChip(trKey(QStringLiteral("from")) + QLatin1Char(' ') + guestMoney(pricing.value(QStringLiteral("starting_rent"))), true));
    if (ListingRecord::present(availability.value(QStringLiteral("vacant_units"))))
        flow->addWidget(detailChip(availability.value(QStringLiteral("vacant_units")).toString() + QLatin1Char(' ') + trKey(QStringLiteral("vacant"))));
    if (ListingRecord::present(pricing.value(QStringLiteral("deposit"))))
        flow->addWidget(detailChip(trKey(QStringLiteral("deposit")) + QLatin1Char(' ') + guestMoney(pricing.value(QStringLiteral("deposit")))));
    summaryColumn->addWidget(chips);
    const QString description = _property.value(QStringLiteral("description")).toString();
    if (!description.isEmpty()) {
        summaryColumn->addWidget(UiKit::divider());
        summaryColumn->addWidget(PlainLabel::make(trKey(QStringLiteral("description")), 16, QFont::Bold, theme.textPrimary));
        auto* text = PlainLabel::make(description, 14, QFont::Normal, theme.textPrimary, QStringLiteral("description"));
        text->setWordWrap(true);
        summaryColumn->addWidget(text);
    }
    column->addWidget(summary);
    column->addWidget(PlainLabel::make(trKey(QStringLiteral("available_units")), 18, QFont::Bold, theme.textPrimary,
                                       QStringLiteral("availableUnitsHeading")));
    _unitGrid = new CardGrid;
    _unitGrid->setObjectName(QStringLiteral("unitGrid"));
    // Three columns need both a grid at least 600 px wide and a layout that is not mobile. A 640
    // px grid on a mobile layout still gets one column.
    _unitGrid->setColumns([this](int width) { return width >= 600 && !Responsive::isMobile(this) ? 3 : 1; });
    column->addWidget(_unitGrid);
    column->addStretch(1);
    // The builder looks the unit up by position when it is called, so _units has to be filled
    // before this and keep its order afterwards. The same position is passed on to the card's eye
    // button.
    _unitGrid->setCards(int(_units.size()), [this](int index, int width) { return buildUnitCard(_units.at(index), index, width); });

    _scroll = UiKit::transparentScroll(content);
    _scroll->setWidgetResizable(true);
    // A bar that is always there keeps the viewport width the same whether or not the content
    // overflows. layoutHeader() takes the bar's width off the header.
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scroll);

    // The header floats over the scroll and shrinks to its pinned bar.
    _header = new QWidget(this);
    _header->setObjectName(QStringLiteral("detailsHeader"));
    const QVariant photo = _property.value(QStringLiteral("profile_photo"));
    // The property's photo comes first, then the first unit's profile photo. With neither, the
    // picture widget gets an empty address.
    QString headerUrl;
    if (ListingRecord::present(photo))
        headerUrl = photo.toString();
    else if (!_units.isEmpty())
        headerUrl = _units.first().value(QStringLiteral("profile_photo")).toString();
    auto* picture = new ModernNetworkImage(headerUrl, std::nullopt, std::nullopt, _header);
    picture->setObjectName(QStringLiteral("headerPicture"));
    // Siblings stack in the order they are created: picture, then shade, then title. Creating the
    // shade earlier would put the picture on top of the gradient.
    auto* shade = new DetailsHeader(_header);
    shade->setObjectName(QStringLiteral("headerShade"));
    _headerTitle = PlainLabel::make(_title, 24, QFont::Bold, Qt::white, QStringLiteral("headerTitle"), _header);
    auto* shadow = new QGraphicsDropShadowEffect(_headerTitle);
    shadow->setColor(QColor(0, 0, 0, 200));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1);
    _headerTitle->setGraphicsEffect(shadow);
    auto* back = UiKit::iconButton(QStringLiteral("arrow-left"), QStringLiteral("chevron-left"), trKey(QStringLiteral("back")),
                                   Qt::white, 22);
    back->setParent(_header);
    back->setObjectName(QStringLiteral("backButton"));
    back->setFixedSize(40, 40);
    back->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,110); border-radius: 20px; border: none; }"));
    back->move(12, 8);
    // setParent() hides a widget in Qt, hence the explicit show().
    back->show();
    connect(back, &QToolButton::clicked, this, [this] {
        if (_back)
            _back();
    });
    // The header depends on both the scroll position and the page width, so either change places
    // it again. The direct call at the end gives it a first position before any signal arrives.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &GuestPropertyDetailsScreen::layoutHeader);
    connect(new WidthFollower(this), &WidthFollower::resized, this, &GuestPropertyDetailsScreen::layoutHeader);
    layoutHeader();
}

// Shrinks the header by one pixel for each pixel scrolled until it reaches the pinned height. If
// the full height were 240 and the pinned one 56, scrolling 100 would give 140, and from 184 on it
// would stay at 56. It uses _header and _headerTitle without a check, so both must exist before
// the first call.
void GuestPropertyDetailsScreen::layoutHeader()
{
    const int scrolled = _scroll ? _scroll->verticalScrollBar()->value() : 0;
    const int h = std::max(kPinnedHeight, kHeaderHeight - scrolled);
    // Leaves the scroll bar uncovered, so it can still be seen and dragged along its whole height.
    const int w = width() - (_scroll && _scroll->verticalScrollBar()->isVisible() ? _scroll->verticalScrollBar()->width() : 0);
    _header->setGeometry(0, 0, w, h);
    // The picture and the shade are found by object name, so the names set in the constructor must
    // match these. The back button keeps its fixed place, and the title is placed below.
    for (QObject* child : _header->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && (widget->objectName() == QLatin1String("headerPicture") || widget->objectName() == QLatin1String("headerShade")))
            widget->setGeometry(0, 0, w, h);
    }
    const bool pinned = h <= kPinnedHeight;
    _headerTitle->adjustSize();
    // 76 is the pinned left edge of 64 plus 12 px of space on the right. At a width of 360 the
    // title gets at most 284 px and ends at 348 when pinned. The 64 clears the back button, which
    // spans 12 to 52. While not pinned, the title starts at 16 and sits 16 px above the bottom
    // edge.
    const int titleWidth = std::min(_headerTitle->sizeHint().width(), std::max(0, w - 76));
    _headerTitle->setGeometry(pinned ? 64 : 16, pinned ? (h - _headerTitle->sizeHint().height()) / 2 : h - _headerTitle->sizeHint().height() - 16,
                              titleWidth, _headerTitle->sizeHint().height());
    _header->raise();
}

// Gives the text under which a unit's like is kept: the first of id, code and label that is
// present and not blank. A unit without an id but with code "B2" is kept as "B2". An empty result
// means the unit cannot be liked, and its card disables the heart.
QString GuestPropertyDetailsScreen::unitKey(const QVariantMap& unit)
{
    for (const char* key : {"id", "code", "label"}) {
        const QVariant v = unit.value(QLatin1String(key));
        if (ListingRecord::present(v) && !v.toString().isEmpty())
            return v.toString();
    }
    return {};
}

// The category is read only when the file type is absent; a type that is present decides alone.
// The test looks for "image" anywhere in the text, so "image/png" and plain "image" both pass, and
// it is case-sensitive.
bool GuestPropertyDetailsScreen::isPicture(const QVariantMap& file)
{
    QString kind = file.value(QStringLiteral("file_type")).toString();
    if (!ListingRecord::present(file.value(QStringLiteral("file_type"))))
        kind = file.value(QStringLiteral("file_category")).toString();
    return kind.contains(QLatin1String("image"));
}

// Collects the unit's own files first, then the property's files that belong to it, with one entry
// per file id. If the unit lists files 7 and 8 and the property lists 7 again for this unit, the
// result is 7, 8, with the property's data for 7.
QList<QVariantMap> GuestPropertyDetailsScreen::_getFilesForUnit(const QVariantMap& unit) const
{
    QList<QVariantMap> merged;
    // Runs parallel to merged: ids[i] belongs to merged[i], so both must grow together. A blank
    // entry marks a file without an id, which is never treated as a duplicate.
    QStringList ids;
    const auto add = [&](const QVariantMap& file) {
        const QVariant id = file.value(QStringLiteral("id"));
        if (!ListingRecord::present(id)) {
            merged.append(file);
            ids.append(QString());
            return;
        }
        const QString key = id.toString();
        for (int i = 0; i < merged.size(); ++i)
            if (!ids.at(i).isEmpty() && ids.at(i) == key) {
                merged[i] = file; // the later content, the earlier place
                return;
            }
        merged.append(file);
        ids.append(key);
    };
    for (const QVariantMap& f : ListingRecord::objects(unit.value(QStringLiteral("public_files"))))
        add(f);
    const QVariant unitId = unit.value(QStringLiteral("id"));
    const QList<QVariantMap> propertyFiles = ListingRecord::objects(_property.value(QStringLiteral("public_files")));
    for (const QVariantMap& f : propertyFiles) {
        const QVariant fileUnit = f.value(QStringLiteral("unit_id"));
        // Ids are compared as text, so a number 5 matches "5". A file that names no unit goes only
        // to a unit that has no id itself.
        const bool match = ListingRecord::present(fileUnit) ? (ListingRecord::present(unitId) && fileUnit.toString() == unitId.toString()) : !ListingRecord::present(unitId);
        if (match)
            add(f);
    }
    // When nothing was collected, the property's whole list is returned without the unit filter,
    // so the card and the viewer can still show the property's files.
    return merged.isEmpty() ? propertyFiles : merged;
}

// Tries the unit's own profile photo, then the first file flagged as profile photo, then the first
// picture file. The flag is accepted as a boolean or as the text "1", and a flagged file is taken
// without checking its type. An empty result makes the card leave out the picture.
QString GuestPropertyDetailsScreen::_getUnitImage(const QVariantMap& unit) const
{
    const QString own = unit.value(QStringLiteral("profile_photo")).toString();
    if (!own.isEmpty())
        return own;
    const QList<QVariantMap> files = _getFilesForUnit(unit);
    for (const QVariantMap& f : files) {
        const QVariant flag = f.value(QStringLiteral("is_profile_photo"));
        if (flag.toBool() || flag.toString() == QLatin1String("1"))
            return f.value(QStringLiteral("url")).toString();
    }
    for (const QVariantMap& f : files)
        if (isPicture(f))
            return f.value(QStringLiteral("url")).toString();
    return {};
}

// Builds one card for the grid, which supplies the width. The index is the unit's position in
// _units and is used only to open the viewer there.
QWidget* GuestPropertyDetailsScreen::buildUnitCard(const QVariantMap& unit, int index, int width)
{
    const AppTheme theme = ThemeController::current();
    const bool dark = ThemeController::currentIsDark();
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("unitCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#unitCard { background: %1; border: 1px solid %2; border-radius: 16px;"
                                       " border-left: 5px solid %3; }")
                            .arg(dark ? QStringLiteral("#1e1e1e") : QStringLiteral("#ffffff"),
                                 UiKit::css(dark ? Material::grey800 : Material::grey300), UiKit::css(theme.primary)));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(5, 0, 0, 12);
    column->setSpacing(8);
    const QString image = _getUnitImage(unit);
    // The 6 px taken off the width are the 5 px stripe on the left and the 1 px border on the
    // right, so a 320 px card gets a 314 px picture. Without a picture the text body adds its own
    // 12 px at the top instead.
    if (!image.isEmpty())
        column->addWidget(new ModernNetworkImage(image, width - 6, 160, card));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, image.isEmpty() ? 12 : 0, 12, 0);
    body->setSpacing(6);
    column->addLayout(body);

    auto* top = new QHBoxLayout;
    // The name shown is the label, then the code, then the plain word "Unit". This order differs
    // from unitKey(), which starts with the id.
    QString name = unit.value(QStringLiteral("label")).toString();
    if (name.isEmpty())
        name = unit.value(QStringLiteral("code")).toString();
    if (name.isEmpty())
        name = QStringLiteral("Unit");
    top->addWidget(PlainLabel::make(name, 16, QFont::Bold, theme.textPrimary, QStringLiteral("unitName")), 1);
    auto* eye = UiKit::iconButton(QStringLiteral("eye"), QStringLiteral("eye"), trKey(QStringLiteral("view_unit_files_details")),
                                  theme.primary, 20);
    eye->setObjectName(QStringLiteral("viewUnitButton"));
    // Captures the position rather than the unit, because the viewer opens with all units and
    // needs to know where to start.
    connect(eye, &QToolButton::clicked, this, [this, index] { _showUnitViewer(index); });
    top->addWidget(eye);
    const QString key = unitKey(unit);
    auto* heart = new ModernFavoriteButton(_controller && !key.isEmpty() && _controller->isUnitLiked(key));
    heart->setObjectName(QStringLiteral("unitHeart"));
    if (key.isEmpty()) {
        // Without id, code or label a like could not be kept: no heart to press.
        heart->setEnabled(false);
        heart->setToolTip(QStringLiteral("This unit cannot be saved"));
        heart->setAccessibleName(heart->toolTip());
    } else if (_controller) {
        QPointer<ModernFavoriteButton> h(heart);
        // The heart's state is read back from the controller whenever the liked ids change, so a
        // like changed elsewhere shows here too. The heart is the connection's context, so the
        // connection ends when the card is destroyed.
        connect(_controller, &GuestListingsController::likedUnitIdsChanged, heart, [this, h, key] {
            if (h && _controller)
                h->setLiked(_controller->isUnitLiked(key));
        });
        // The toggle runs as a task that the click does not wait for. It gets the whole listing
        // along with the unit's key.
        connect(heart, &QAbstractButton::clicked, this, [this, key] {
            if (_controller)
                fireAndForget(_controller->toggleUnitFavorite(key, _listing), QStringLiteral("guest details: unit favourite"));
        });
    }
    top->addWidget(heart);
    body->addLayout(top);

    // Collects only the parts that exist, so no separator is left hanging. Two bedrooms and one
    // bathroom without a type give "2 bed • 1 bath"; with nothing to show, the line is left out.
    QStringList details;
    const QString type = unit.value(QStringLiteral("type")).toString();
    if (!type.isEmpty())
        details << valueInWords(type);
    for (const auto& [k, suffix] : {std::pair{"bedrooms", " bed"}, std::pair{"bathrooms", " bath"}}) {
        const QVariant v = unit.value(QLatin1String(k));
        if (ListingRecord::present(v) && !v.toString().isEmpty())
            details << v.toString() + QLatin1String(suffix);
    }
    if (!details.isEmpty())
        body->addWidget(PlainLabel::make(details.join(QStringLiteral(" • ")), 13, QFont::Normal, Material::grey600,
                                         QStringLiteral("unitDetails"))
                            ->elidedWhenSqueezed());
    // The rent and the status read whole: on a narrow card the status goes to a row of its own.
    auto* chipRow = new QWidget;
    auto* chips = new FlowLayout(chipRow, 8, 8);
    if (ListingRecord::present(unit.value(QStringLiteral("rent_amount"))))
        chips->addWidget(detailChip(guestMoney(unit.value(QStringLiteral("rent_amount")))));
    if (ListingRecord::present(unit.value(QStringLiteral("status")))) {
        auto* status = PlainLabel::make(valueInWords(unit.value(QStringLiteral("status")).toString()), 12, QFont::DemiBold,
                                        Material::blue, QStringLiteral("unitStatus"));
        status->setStyleSheet(QStringLiteral("background: rgba(33,150,243,30); border-radius: 10px; padding: 4px 10px;"));
        chips->addWidget(status);
    }
    body->addWidget(chipRow);
    return card;
}

// Passes a page for every unit, in the order of _units, so the index from the card points at the
// same unit in the viewer. The files are merged afresh at each opening.
void GuestPropertyDetailsScreen::_showUnitViewer(int index)
{
    QList<UnitViewer::Page> pages;
    for (const QVariantMap& unit : _units)
        pages.append(UnitViewer::Page{unit, _getFilesForUnit(unit)});
    UnitViewer::open(pages, index, this);
}
