/*
 * Shows one property with its gallery, header figures, information cards and units, in two columns
 * on wide widths and one on narrow ones. The record is the controller's selected property, and it
 * counts here only while its id is the one this route was opened with. A load fetches the record
 * and then its images. Changes of record, images or width class end in rebuild(), which makes the
 * whole content anew, while a plain resize only moves the floating button and the units section.
 * Work can outlast the screen, so the coroutine members check a QPointer before they touch it
 * again after a wait.
 */
#include "properties/screens/property_details_screen.h"

#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/http/api_path.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "properties/controllers/property_controller.h"
#include "properties/properties_timings.h"
#include "properties/screens/property_details_text.h"
#include "properties/screens/property_units_section.h"
#include "services/property_files/property_files_api_service.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/actions_drawer.h"
#include "ui/widgets/cached_image_widget.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/scroll_content.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

namespace PT = PropertyDetailsText;

namespace {

// The gallery's placeholder while the first images load.
class PropertyGalleryShimmer : public QWidget {
public:
    // The timer is a member, so the animation ends with the widget when rebuild() replaces the
    // content.
    explicit PropertyGalleryShimmer(int height)
    {
        setObjectName(QStringLiteral("galleryShimmer"));
        setFixedHeight(height);
        connect(&_timer, &QTimer::timeout, this, [this] {
            // One sweep runs from -0.5 to just past 1.5 in steps of 0.04, about 50 ticks of 30 ms
            // or 1.5 seconds, and then starts over.
            _pos = _pos > 1.5 ? -0.5 : _pos + 0.04;
            update();
        });
        _timer.start(30);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().topRight());
        g.setColorAt(0, Material::grey300);
        // Gradient stops must lie between 0 and 1. While the position is below 0 the light stop
        // rests at the left edge. From 1 on, the grey stop set next falls on the same place and
        // replaces it, so the block is plain grey until the sweep restarts.
        g.setColorAt(std::clamp(_pos, 0.0, 1.0), Material::grey100);
        g.setColorAt(1, Material::grey300);
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(rect(), 20, 20);
    }

private:
    QTimer _timer;
    double _pos = -0.5;
};

// index is the image's place in the loaded list and tileNo the tile's place in the gallery; the
// two need not be equal. An empty overlay leaves the picture bare.
QWidget* propertyGalleryTile(const PropertyFile& file, int index, int tileNo, const QString& overlay)
{
    auto* tile = new QWidget();
    tile->setObjectName(QStringLiteral("galleryTile%1").arg(tileNo));
    tile->setProperty("imageIndex", index);
    tile->setProperty("imageUrl", file.viewUrl.value_or(QString()));
    tile->setProperty("overlay", overlay);
    auto* stack = new QStackedLayout(tile);
    // StackAll keeps both layers visible, where the default mode would show only one of them.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* image = new CachedImageWidget(file.viewUrl.value_or(QString()));
    stack->addWidget(image);
    if (!overlay.isEmpty()) {
        auto* shade = PlainLabel::make(overlay, 24, 700, Qt::white, QStringLiteral("galleryOverlay"));
        shade->setAlignment(Qt::AlignCenter);
        // Added to the label's own sheet, because setStyleSheet() replaces the text and would drop
        // the styling already there.
        shade->setStyleSheet(shade->styleSheet() + QStringLiteral("background: rgba(0, 0, 0, 115);"));
        stack->addWidget(shade);
        // With StackAll the current widget is the one on top; without this call the shade would
        // lie behind the picture.
        stack->setCurrentWidget(shade);
    }
    return tile;
}

QWidget* propertyPill(const QString& icon, const QString& text, const QString& name)
{
    const bool dark = ThemeController::currentIsDark();
    auto* pill = new QWidget();
    pill->setObjectName(name);
    pill->setAttribute(Qt::WA_StyledBackground);
    // The sheet is bound to the object name, so the background and border stay on the pill and are
    // not taken over by the icon and text inside it.
    pill->setStyleSheet(dark ? QStringLiteral("#%1 { background: #2A2A2A; border-radius: 16px; }").arg(name)
                             : QStringLiteral("#%1 { background: white; border: 1px solid #E0E0E0; border-radius: 16px; }").arg(name));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    row->addWidget(UiKit::iconLabel(icon, QStringLiteral("circle"), Material::grey600, 14));
    auto* label = PlainLabel::make(text, 12, 600, ThemeController::current().textPrimary, name + QStringLiteral("Text"));
    row->addWidget(label);
    return pill;
}

QWidget* propertyInfoCard(const QString& icon, const QString& title, const QList<PT::InfoRow>& rows, const QString& name)
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 20);
    card->setObjectName(name);
    auto* head = new QHBoxLayout();
    head->addWidget(UiKit::iconLabel(icon, QStringLiteral("info-circle"), theme.primary, 20));
    head->addWidget(PlainLabel::make(title, 18, 700, theme.textPrimary), 1);
    col->addLayout(head);
    col->addSpacing(16);
    for (const PT::InfoRow& r : rows) {
        auto* line = new QHBoxLayout();
        line->setContentsMargins(0, 0, 0, 12);
        auto* l = PlainLabel::make(r.label, 14, 500, Material::grey600);
        // One fixed width for the labels makes the values of the card start on the same line.
        l->setFixedWidth(120);
        line->addWidget(l);
        auto* v = PlainLabel::make(r.value, 14, 400, theme.textPrimary, QStringLiteral("infoValue"));
        // The value labels share one object name, so this property tells which row a value belongs
        // to.
        v->setProperty("label", r.label);
        PlainLabel::setPlainToolTip(v, r.value);
        v->setMinimumWidth(0);
        // The Ignored policy keeps a long value from widening the card, which may cut the text
        // short; the tooltip above holds it whole.
        v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(v, 1);
        col->addLayout(line);
    }
    return card;
}

QWidget* propertyRentFigure(const Money& rent, int big, int small)
{
    auto* w = new QWidget();
    w->setObjectName(QStringLiteral("rentFigure"));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The row has no spacing, so the blank after the amount is what parts it from "/ mo".
    row->addWidget(PlainLabel::make(rent.shown() + QStringLiteral(" "), big, 700,
                                    QColor(0x1E88E5), QStringLiteral("rentDigits")));
    row->addWidget(PlainLabel::make(QStringLiteral("/ mo"), small, 400, Material::grey600), 0, Qt::AlignBottom);
    return w;
}

void propertyNavigate(const QString& path, const QVariant& args = {})
{
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(path, args);
}

} // namespace

// The controller and the file service are looked up here but not put into the registry, so both
// must be registered before this screen is made.
PropertyDetailsScreen::PropertyDetailsScreen(QString propertyId, QWidget* parent)
    : QWidget(parent), _propertyId(std::move(propertyId)), _c(&Registry::instance().find<PropertyController>()),
      _files(&Registry::instance().find<PropertyFilesApiService>()),
      _detail(new DetailState(_propertyId, DetailState::integerIds(), this)),
      _follow(new FollowedDetail(_detail, [this] {
          // Tells if the controller's selection is this route's record. Ids are compared as text:
          // 42 matches a route id of "42" but not "042", and a record without an id does not
          // match.
          const auto& p = _c->selectedProperty();
          return p && p->id && QString::number(*p->id) == _propertyId;
      }, this))
{
    setObjectName(QStringLiteral("PropertyDetailsScreen"));
    followTheme(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scaffold = new DetailPageScaffold({.title = QString(), .notFoundText = QStringLiteral("Property not found"),
                                        .notFoundRetry = QStringLiteral("Retry")},
                                       _detail);
    outer->addWidget(_scaffold);
    _scroll = new QScrollArea();
    _scroll->setObjectName(QStringLiteral("propertyDetailsScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scaffold->addTab(QStringLiteral("Details"), _scroll);
    // Qt hides an auto-hiding tab bar while there are fewer than two tabs, so the single "Details"
    // tab shows no bar.
    _scaffold->tabs()->setTabBarAutoHide(true);
    // This widget has no layout size yet, so the parent is asked. widthCrossed() later asks with
    // the screen itself and corrects the value if the two differ.
    _wide = Responsive::isWide(parent);
    _scaffold->setActionsHandler([this] { openActionsDrawer(); }, _wide ? QStringLiteral("More Actions") : QStringLiteral("Actions"));

    _fab = UiKit::iconButton(QStringLiteral("plus"), QStringLiteral("plus"), QStringLiteral("Add Unit"), Qt::white, 24);
    _fab->setObjectName(QStringLiteral("addUnitFab"));
    // The button is a direct child in no layout, so it can float over the page; placeFab() gives
    // it its position.
    _fab->setParent(this);
    _fab->setFixedSize(56, 56);
    _fab->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 16px; }").arg(UiKit::css(ThemeController::current().primary)));
    connect(_fab, &QToolButton::clicked, this, [this] {
        // The controller may have another record selected by now, and a unit must not be added to
        // that one.
        if (_detail->matches(_propertyId) && _c->selectedProperty())
            fireAndForget(_c->showAddUnitDialog(*_c->selectedProperty()), "properties");
    });
    // Stays hidden until placeFab() finds a record on show in the narrow layout.
    _fab->hide();

    connect(_scaffold, &DetailPageScaffold::loadRequested, this, [this] { fireAndForget(reloadPropertyData(), "properties"); });
    connect(_scaffold, &DetailPageScaffold::backRequested, this, [this] {
        // The controller is passed as a parameter and not captured: parameters are kept in the
        // coroutine's frame, while captures would go with the temporary lambda at the first wait.
        // The list is refreshed before the way back is taken.
        fireAndForget([](PropertyController* c) -> QCoro::Task<void> {
            co_await c->refreshProperties();
            RouterDelegate::goBackTo(QStringLiteral("/agent/properties"));
        }(_c), "properties");
    });
    connect(_detail, &DetailState::changed, this, &PropertyDetailsScreen::rebuild);
    connect(_c, &PropertyController::selectedPropertyChanged, this, [this] {
        // The follower takes in the new selection first, because rebuild() asks _detail whether a
        // record is showing.
        _follow->sync();
        rebuild();
    });
    // Started only after the signals are connected, so a load it asks for reaches
    // reloadPropertyData().
    _scaffold->start();
    WidthFollower* width = followWidth(this, [this] { widthCrossed(); });
    // Resizing within one layout needs no new content, but the button hangs on the lower right
    // corner and the units table may fit its column no longer.
    connect(width, &WidthFollower::resized, this, &PropertyDetailsScreen::placeFab);
    connect(width, &WidthFollower::resized, this, &PropertyDetailsScreen::placeUnits);
}

// A drawer still open is closed as dismissed, so no choice from it is left pending for a screen
// that is going away.
PropertyDetailsScreen::~PropertyDetailsScreen()
{
    if (_drawer)
        _drawer->close(ModalHost::Dismissed);
}

SlideUpPanel* PropertyDetailsScreen::actionsDrawer() const { return _drawer; }

QCoro::Task<void> PropertyDetailsScreen::reloadPropertyData()
{
    QPointer<PropertyDetailsScreen> self(this);
    PropertyController* c = _c;
    const QString id = _propertyId;
    // The fetch holds the controller and a copy of the id, not the screen, and lives in the
    // coroutine's frame for as long as the reload waits on it.
    const FollowedDetail::Fetch fetch = [c, id] { return c->fetchPropertyDetails(id); };
    co_await _follow->reload(fetch);
    if (!self)
        co_return;
    // The images come second, because the gallery is only built once a record is showing.
    co_await loadPropertyImages();
}

QCoro::Task<void> PropertyDetailsScreen::loadPropertyImages()
{
    const auto id = ApiPath::strictInteger(_propertyId);
    // An id that is not a whole number ends here, before the loading flag is set, so no
    // placeholder is left running.
    if (!id)
        co_return;
    QPointer<PropertyDetailsScreen> self(this);
    // Set before the rebuild, since buildGallery() reads it to choose the placeholder. Images from
    // an earlier load stay on view meanwhile.
    _isLoadingImages = true;
    Q_EMIT imagesChanged();
    rebuild();
    QList<PropertyFile> images;
    try {
        const std::optional<QString> category = QStringLiteral("image");
        const PropertyFileListResponse answer = co_await _files->getPropertyFiles(*id, std::nullopt, category);
        for (const PropertyFile& f : answer.files)
            if (f.viewUrl && !f.viewUrl->isEmpty())
                images.append(f);
    } catch (...) {
        images.clear(); // silent: the gallery shows its empty state
    }
    if (!self)
        co_return;
    // The result is gathered in a local list and taken over only once the screen is known to
    // exist. After a failed request that list is empty and replaces the earlier images.
    _propertyImages = images;
    // Must be cleared before the rebuild, or an empty result would show the moving placeholder
    // instead of the empty box.
    _isLoadingImages = false;
    Q_EMIT imagesChanged();
    rebuild();
}

void PropertyDetailsScreen::widthCrossed()
{
    const bool wide = Responsive::isWide(this);
    // The content is made anew only when the layout really changes; the actions button is set
    // again with it because its text depends on the width.
    if (wide != _wide) {
        _wide = wide;
        _scaffold->setActionsHandler([this] { openActionsDrawer(); }, _wide ? QStringLiteral("More Actions") : QStringLiteral("Actions"));
        rebuild();
    }
    placeFab();
}

void PropertyDetailsScreen::placeFab()
{
    // The button belongs to the narrow layout and needs a record to add the unit to.
    const bool shown = !_wide && _detail->isShowing() && _c->selectedProperty();
    _fab->setVisible(shown);
    if (shown) {
        // Keeps 16 from the right and bottom edges: on a screen of 400 by 800 the 56 wide button
        // lands at 328, 728. Raising it keeps it above the scaffold, which covers the same area.
        _fab->move(width() - _fab->width() - 16, height() - _fab->height() - 16);
        _fab->raise();
    }
}

void PropertyDetailsScreen::openPropertyFiles() { propertyNavigate(Routes::agentPropertyFilesPath(_propertyId)); }

// Builds the placeholder, the empty box or the tiles. The selected property is read without a
// check, so the caller must have made sure there is one, as rebuild() does.
QWidget* PropertyDetailsScreen::buildGallery(bool compact)
{
    const int height = compact ? 240 : 400;
    const Property& p = *_c->selectedProperty();
    auto* gallery = new QWidget();
    gallery->setObjectName(QStringLiteral("propertyGallery"));
    auto* col = new QVBoxLayout(gallery);
    col->setContentsMargins(0, 0, 0, 0);
    // The placeholder is for a first load only; a reload with images in hand goes on showing them.
    if (_isLoadingImages && _propertyImages.isEmpty()) {
        col->addWidget(new PropertyGalleryShimmer(height));
        return gallery;
    }
    // The plan turns the loaded images, the total on the record and the layout into a list of
    // image indexes, one for each tile, plus the overlay text and the total to show.
    const PT::GalleryPlan plan = PT::galleryPlan(_propertyImages.size(), p.totalImages, compact);
    // Made after the placeholder's return, so it is created only where one of the two branches
    // below puts it into a layout.
    auto* manage = new QPushButton(UiKit::icon(QStringLiteral("photo"), QStringLiteral("photo"), ThemeController::current().primary, 16),
                                   QString());
    manage->setObjectName(QStringLiteral("manageImagesButton"));
    manage->setMinimumHeight(36);
    UiKit::styleLineButton(manage, ThemeController::current().primary);
    connect(manage, &QPushButton::clicked, this, &PropertyDetailsScreen::openPropertyFiles);
    if (plan.tiles.isEmpty()) {
        auto* box = new QWidget();
        box->setObjectName(QStringLiteral("galleryEmpty"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#galleryEmpty { background: #F5F5F5; border: 1px solid #BDBDBD; border-radius: 20px; }"));
        box->setFixedHeight(height);
        auto* bcol = new QVBoxLayout(box);
        bcol->addStretch();
        bcol->addWidget(UiKit::iconLabel(QStringLiteral("photo-off"), QStringLiteral("photo"), Material::grey500, compact ? 36 : 48), 0,
                        Qt::AlignHCenter);
        auto* text = PlainLabel::make(QStringLiteral("No property images uploaded yet"), 14, 600, Material::grey700,
                                      QStringLiteral("galleryEmptyText"));
        text->setAlignment(Qt::AlignCenter);
        bcol->addWidget(text);
        manage->setText(QStringLiteral("Manage Images"));
        bcol->addWidget(manage, 0, Qt::AlignHCenter);
        bcol->addStretch();
        col->addWidget(box);
        return gallery;
    }
    auto* tiles = new QWidget();
    tiles->setFixedHeight(height);
    auto tileAt = [&](int tileNo) {
        const int index = plan.tiles[tileNo];
        // The overlay goes on the last tile alone: with five tiles, on tile 4.
        const QString overlay = tileNo == plan.tiles.size() - 1 ? plan.overlay : QString();
        return propertyGalleryTile(_propertyImages[index], index, tileNo, overlay);
    };
    // A plan with tiles has to hold at least four for the compact layout and five for the wide
    // one, since the loops read those places directly.
    if (compact) {
        auto* row = new QHBoxLayout(tiles);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        // Stretches of 6 and 3 give the large picture about two thirds of the width, beside three
        // small ones in a column.
        row->addWidget(tileAt(0), 6);
        auto* small = new QVBoxLayout();
        small->setSpacing(8);
        for (int i = 1; i < 4; ++i)
            small->addWidget(tileAt(i), 1);
        row->addLayout(small, 3);
    } else {
        auto* row = new QHBoxLayout(tiles);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(tileAt(0), 1);
        auto* grid = new QGridLayout();
        grid->setSpacing(8);
        // Tiles 1 to 4 fill a two by two grid row by row: tile 2 goes to row 0, column 1, and tile
        // 3 to row 1, column 0.
        for (int i = 1; i < 5; ++i)
            grid->addWidget(tileAt(i), (i - 1) / 2, (i - 1) % 2);
        row->addLayout(grid, 1);
    }
    col->addWidget(tiles);
    col->addSpacing(12);
    manage->setText(QStringLiteral("Manage Images (%1)").arg(plan.total));
    col->addWidget(manage, 0, Qt::AlignRight);
    return gallery;
}

// Builds the title, address, pills and rent from the selected property, which must be there. The
// wide form sets the address and pills on one line with the rent at the far right; the narrow one
// stacks them.
QWidget* PropertyDetailsScreen::buildHeader(bool wide)
{
    const Property& p = *_c->selectedProperty();
    const PT::HeaderFigures figures = PT::headerFigures(p);
    const bool dark = ThemeController::currentIsDark();
    const QColor titleColour = dark ? QColor(Qt::white) : QColor(0x1E293B);
    const QString address = p.fullAddress().isEmpty() ? QStringLiteral("No location set") : p.fullAddress();
    auto* header = new QWidget();
    header->setObjectName(QStringLiteral("propertyHeader"));
    auto* col = new QVBoxLayout(header);
    col->setContentsMargins(0, 0, 0, 0);
    auto* title = PlainLabel::make(p.propertyName.value_or(QStringLiteral("Property Details")), wide ? 32 : 18, 700, titleColour,
                                   QStringLiteral("propertyTitle"));
    title->setWordWrap(true);
    // The words for beds and baths are passed in because the narrow layout, whose pills can scroll
    // sideways, uses the longer ones.
    auto pills = [&](const QString& beds, const QString& baths) {
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        row->addWidget(propertyPill(QStringLiteral("building"), QString::number(figures.units) + QStringLiteral(" Units"),
                                    QStringLiteral("unitsPill")));
        row->addWidget(propertyPill(QStringLiteral("bed"), QString::number(figures.bedrooms) + beds, QStringLiteral("bedsPill")));
        row->addWidget(propertyPill(QStringLiteral("bath"), QString::number(figures.bathrooms) + baths, QStringLiteral("bathsPill")));
        row->addStretch();
        return row;
    };
    auto* where = new QHBoxLayout();
    where->addWidget(UiKit::iconLabel(QStringLiteral("map-pin"), QStringLiteral("map-pin"), Material::grey600, 16));
    where->addWidget(PlainLabel::make(address, wide ? 15 : 13, 400, Material::grey600, QStringLiteral("propertyAddress")), 1);
    if (wide) {
        auto* row = new QHBoxLayout();
        auto* left = new QVBoxLayout();
        left->addWidget(title);
        left->addSpacing(12);
        auto* line = new QHBoxLayout();
        line->addLayout(where);
        line->addSpacing(24);
        line->addLayout(pills(QStringLiteral(" Beds"), QStringLiteral(" Baths")));
        left->addLayout(line);
        row->addLayout(left, 1);
        // Without a lowest rent the figure is left out, not shown as zero.
        if (figures.lowestRent)
            row->addWidget(propertyRentFigure(*figures.lowestRent, 28, 16), 0, Qt::AlignBottom);
        col->addLayout(row);
    } else {
        auto* row = new QHBoxLayout();
        row->addWidget(title, 1);
        if (figures.lowestRent)
            row->addWidget(propertyRentFigure(*figures.lowestRent, 18, 14), 0, Qt::AlignBottom);
        col->addLayout(row);
        col->addSpacing(12);
        col->addLayout(where);
        col->addSpacing(20);
        auto* strip = new QWidget();
        strip->setLayout(pills(QStringLiteral(" Bedrooms"), QStringLiteral(" Bathrooms")));
        auto* scroll = new QScrollArea();
        scroll->setObjectName(QStringLiteral("pillScroll"));
        scroll->setWidget(strip);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Taken after the strip has its layout, as the size hint comes from the pills. The height
        // has to hold the whole strip, because vertical scroll bars are switched off.
        scroll->setFixedHeight(strip->sizeHint().height() + 16);
        col->addWidget(scroll);
    }
    return header;
}

// Makes the page content from scratch for the present record, images and width, so no widget
// inside it may be kept across calls. The units section is built beside the cards first and moved
// afterwards if it does not fit.
void PropertyDetailsScreen::rebuild()
{
    // Called before the early return, so the button also disappears when there is no longer a
    // record to show.
    placeFab();
    if (!_detail->isShowing() || !_c->selectedProperty())
        return;
    const Property& p = *_c->selectedProperty();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("propertyDetailsContent"));
    auto* col = new QVBoxLayout(content);
    const int pad = _wide ? 24 : 16;
    col->setContentsMargins(pad, pad, pad, pad);
    col->setSpacing(0);
    // The same three cards go into the right column on wide widths and into the single column on
    // narrow ones; only the gap differs.
    auto cards = [&](QVBoxLayout* into, int gap) {
        into->addWidget(propertyInfoCard(QStringLiteral("info-circle"), QStringLiteral("Basic Information"), PT::basicRows(p),
                                         QStringLiteral("basicInfoCard")));
        into->addSpacing(gap);
        into->addWidget(propertyInfoCard(QStringLiteral("map-pin"), QStringLiteral("Location"), PT::locationRows(p),
                                         QStringLiteral("locationCard")));
        into->addSpacing(gap);
        into->addWidget(propertyInfoCard(QStringLiteral("user"), QStringLiteral("Landlord Information"), PT::landlordRows(p),
                                         QStringLiteral("landlordCard")));
    };
    const AppTheme theme = ThemeController::current();
    if (_wide) {
        col->addWidget(buildHeader(true));
        col->addSpacing(32);
        col->addWidget(buildGallery(false));
        col->addSpacing(48);
        auto* columns = new QHBoxLayout();
        columns->setSpacing(48);
        auto* left = new QVBoxLayout();
        left->addWidget(PlainLabel::make(QStringLiteral("Properties details"), 22, 700, theme.textPrimary));
        left->addSpacing(16);
        auto* description = PlainLabel::make(p.description.value_or(QStringLiteral("No description available for this property.")),
                                             15, 400, Material::grey600, QStringLiteral("propertyDescription"));
        description->setWordWrap(true);
        left->addWidget(description);
        left->addSpacing(48);
        _units = new PropertyUnitsSection(_c, p, _propertyId, true);
        _unitsBeside = new QVBoxLayout();
        _unitsBeside->setContentsMargins(0, 0, 0, 0);
        _unitsBeside->addWidget(_units);
        left->addLayout(_unitsBeside);
        left->addStretch();
        auto* right = new QVBoxLayout();
        cards(right, 24);
        right->addStretch();
        columns->addLayout(left, 2);
        columns->addLayout(right, 1);
        col->addLayout(columns);
        // Starts empty; placeUnits() moves the units section here when the table is too wide for
        // the left column.
        _unitsUnder = new QVBoxLayout();
        _unitsUnder->setContentsMargins(0, 48, 0, 0);
        col->addLayout(_unitsUnder);
    } else {
        // Cleared because the old section and layouts belong to the content about to be replaced;
        // with nulls here placeUnits() returns at once in the narrow layout.
        _units = nullptr;
        _unitsBeside = _unitsUnder = nullptr;
        col->addWidget(buildGallery(true));
        col->addSpacing(24);
        col->addWidget(buildHeader(false));
        col->addSpacing(24);
        col->addWidget(PlainLabel::make(QStringLiteral("More Information"), 16, 700, theme.textPrimary));
        col->addSpacing(16);
        cards(col, 16);
        col->addSpacing(24);
        col->addWidget(new PropertyUnitsSection(_c, p, _propertyId, false));
    }
    // Leaves room to scroll the last section clear of the floating button, which takes up 56 plus
    // a margin of 16 at the bottom.
    col->addSpacing(80);
    col->addStretch();
    ScrollContent::replace(_scroll, content);
    _content = content;
    // Only now is the new content in the scroll area, whose viewport width decides where the units
    // go.
    placeUnits();
    Q_EMIT contentRebuilt();
}

// Moves the one units section between the left column and the full-width row below both columns.
// The widget itself is kept, so a resize does not build it again.
void PropertyDetailsScreen::placeUnits()
{
    if (!_units || !_content || !_unitsBeside || !_unitsUnder)
        return;
    auto* table = _units->findChild<ListTableView*>();
    if (!table)
        return;
    // The columns are fitted first, since the table's whole width is measured below.
    table->fitColumns();
    // The left column's share of the page: two thirds, less the 48 between the columns.
    const QMargins pad = _content->layout()->contentsMargins();
    const int page = _scroll->viewport()->width() - pad.left() - pad.right();
    // A viewport of 1200 with 24 of padding on each side gives a page of 1152, and (1152 - 48) * 2
    // / 3 leaves 736 for the left column.
    const int beside = (page - 48) * 2 / 3;
    // The section's own frame around the table counts too: a table of 700 with 40 around it needs
    // 740, which is more than 736, so it goes under. The comparison uses the page's width, so it
    // does not depend on where the section sits now.
    const bool under = table->wholeWidth() + (_units->width() - table->width()) > beside;
    QVBoxLayout* into = under ? _unitsUnder : _unitsBeside;
    // Already in the right place: the layouts are left alone, which matters because this runs on
    // each resize.
    if (into->indexOf(_units) >= 0)
        return;
    (under ? _unitsBeside : _unitsUnder)->removeWidget(_units);
    into->addWidget(_units);
    // The gap above the lower row is there only while the row is in use; otherwise the empty
    // layout would add 48 of blank space.
    _unitsUnder->setContentsMargins(0, under ? 48 : 0, 0, 0);
}

// ---- actions drawer ----

void PropertyDetailsScreen::openActionsDrawer()
{
    // A panel in _drawer means one is already open, and a second must not be laid over it.
    if (_drawer || !_detail->isShowing())
        return;
    fireAndForget(runDrawer(QPointer<SlideUpPanel>()), "properties");
}

QCoro::Task<void> PropertyDetailsScreen::runDrawer(QPointer<SlideUpPanel>)
{
    QPointer<PropertyDetailsScreen> self(this);
    // The order of the tiles is a contract with act(), which gets the position and not the key. A
    // tile added or moved here needs its case changed there.
    const QList<ActionsDrawer::Tile> tiles{
        {QStringLiteral("drawerViewFiles"), QStringLiteral("View Property Files"), QStringLiteral("Manage property and unit media"),
         QStringLiteral("folder"), QColor(0x3949AB)},
        {QStringLiteral("drawerEditProperty"), QStringLiteral("Edit Property"), QStringLiteral("Update basic details and info"),
         QStringLiteral("pencil"), QColor(0x1E88E5)},
        {QStringLiteral("drawerAddUnit"), QStringLiteral("Add New Unit"), QStringLiteral("Create a single unit for this property"),
         QStringLiteral("plus"), QColor(0x43A047)},
        {QStringLiteral("drawerArchiveProperty"), QStringLiteral("Archive Property"), QStringLiteral("Deactivate and soft-delete"),
         QStringLiteral("archive"), QColor(0xE53935), true},
    };
    ActionsDrawer::Options o;
    o.title = QStringLiteral("Actions");
    o.subtitle = QStringLiteral("Property Management");
    o.objectName = QStringLiteral("propertyActionsDrawer");
    o.panelObjectName = QStringLiteral("propertyActionsPanel");
    o.colouredTitles = true;
    // The address of _drawer is passed so that the open panel can be reached from outside this
    // coroutine, by openActionsDrawer() and the destructor.
    const std::optional<QString> chosen = co_await ActionsDrawer::choose(this, tiles, o, &_drawer);
    if (!self)
        co_return;
    // Cleared whether or not something was chosen, so the drawer can be opened again.
    _drawer = nullptr;
    if (!chosen)
        co_return;
    // Turns the chosen key into its position: "drawerAddUnit" gives 2. A key not in the list ends
    // at 4, for which act() does nothing.
    int entry = 0;
    while (entry < tiles.size() && tiles[entry].key != *chosen)
        ++entry;
    // The action waits a moment after the drawer; the screen may go in that time, hence the second
    // check before act().
    co_await QCoro::sleepFor(PropertyTimings::current().drawerActionWait);
    if (self)
        act(entry);
}

void PropertyDetailsScreen::act(int entry)
{
    // Only on the route's own record.
    if (!_detail->matches(_propertyId) || !_c->selectedProperty())
        return;
    // A copy, so the record used below stays the same even if the controller's selection changes.
    const Property property = *_c->selectedProperty();
    switch (entry) {
    case 0: openPropertyFiles(); break;
    case 1: fireAndForget(_c->showUpdatePropertyDialog(_propertyId, PropertyUpdateSource::details), "properties"); break;
    case 2: fireAndForget(_c->showAddUnitDialog(property), "properties"); break;
    case 3:
        // Id and name are passed by value because going back may destroy this screen while the
        // coroutine still runs. If the archiving does not go through, the screen stays; otherwise
        // the route is left first and the list refreshed after.
        fireAndForget([](PropertyController* c, QString id, QString name) -> QCoro::Task<void> {
            if (!co_await c->archiveProperty(id, name))
                co_return;
            if (RouterDelegate* router = RouterDelegate::root())
                router->back();
            co_await c->refreshProperties();
        }(_c, _propertyId, property.propertyName.value_or(QStringLiteral("this property"))), "properties");
        break;
    default: break;
    }
}
