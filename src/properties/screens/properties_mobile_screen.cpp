/*
 * Draws the narrow property list as cards, in a list or a grid, with filter chips, endless
 * scrolling and shimmering placeholders during the first load. Filters and searches go to the
 * controller, and its signals bring the outcome back to sync() for the rows and syncChips() for
 * the chip texts. Two card models hold the same rows with different columns, so setGrid() can swap
 * the view's model. Scrolling near the end asks for the next page, whose rows sync() adds below
 * the ones shown. One animation drives the placeholder cards together.
 */
#include "properties/screens/properties_mobile_screen.h"

#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "properties/controllers/property_controller.h"
#include "properties/properties_timings.h"
#include "properties/screens/property_display.h"
#include "properties/screens/property_export_dialog.h"
#include "ui/widgets/page_focus.h"
#include "ui/forms/single_choice_sheet.h"
#include "ui/list/list_views.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

// ---- placeholders ----

PropertyShimmerCard::PropertyShimmerCard(bool grid, QVariantAnimation* shimmer, QWidget* parent)
    : QWidget(parent), _grid(grid), _shimmer(shimmer)
{
    setObjectName(QStringLiteral("propertyShimmerCard"));
    // Grid cards have a fixed size in both directions, while list cards fix the height and take
    // the width the layout gives them.
    if (grid)
        setFixedSize(280, 380);
    else
        setFixedHeight(152);
    // Each animation step repaints the card. The card keeps no time of its own and reads the
    // animation's current value in paintEvent(), so cards sharing one animation shimmer in step.
    // qOverload picks the update() without arguments.
    connect(shimmer, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void PropertyShimmerCard::paintEvent(QPaintEvent*)
{
    const bool dark = ThemeController::current().dark;
    const QColor base = dark ? Material::grey800 : Material::grey200;
    const QColor highlight = dark ? Material::grey700 : QColor(Qt::white);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bottom 16 pixels stay unpainted, so the drawn area is 280 by 364 in the grid and 136
    // high in the list.
    const QRectF r = rect().adjusted(0, 0, 0, -16);
    // The band runs from (v - 1, -0.3) to (v + 1, 0.3) in the card's -1..1 coordinates, v = 2t - 1.
    const double v = 2 * _shimmer->currentValue().toDouble() - 1;
    // Maps card coordinates to pixels, with 0 at the centre and 1 at the right or bottom edge. In
    // a grid card 280 wide, halfway through the animation gives v = 0, so the band runs from x = 0
    // to x = 280 with its brightest point at 140. At the start that point lies on the left edge,
    // at the end on the right edge.
    auto at = [&r](double x, double y) { return QPointF(r.center().x() + x * r.width() / 2, r.center().y() + y * r.height() / 2); };
    QLinearGradient band(at(v - 1, -0.3), at(v + 1, 0.3));
    // Outside the two outer stops a gradient continues with its end colour, so the parts of the
    // card the band has not reached stay in the base colour.
    band.setColorAt(0.25, base);
    band.setColorAt(0.5, highlight);
    band.setColorAt(0.75, base);
    // The blocks are gathered into one path and filled with one brush, so the band sweeps across
    // the whole card and not through each block separately. The path's default odd-even fill would
    // leave a hole where two blocks overlap.
    QPainterPath blocks;
    if (_grid) {
        blocks.addRoundedRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.55), 16, 16);
        // With a drawn height of 364 the picture block ends near 200 and the text rows start near
        // 218. The later rows are set at fixed distances below that.
        const double y = r.top() + r.height() * 0.6;
        blocks.addRoundedRect(QRectF(r.left() + 12, y, 100, 12), 8, 8);
        blocks.addRoundedRect(QRectF(r.right() - 54, y, 42, 12), 8, 8);
        blocks.addRoundedRect(QRectF(r.left() + 12, y + 22, 190, 18), 8, 8);
        blocks.addRoundedRect(QRectF(r.left() + 12, y + 50, 150, 12), 8, 8);
        blocks.addRoundedRect(QRectF(r.left() + 12, y + 74, 58, 16), 8, 8);
        blocks.addRoundedRect(QRectF(r.right() - 86, y + 70, 74, 24), 12, 12);
    } else {
        // The picture is 120 square with 8 pixels above it and 8 below it in the drawn height of
        // 136. The text column starts at 140, which leaves a gap of 12 beside the picture.
        blocks.addRoundedRect(QRectF(r.left() + 8, r.top() + 8, 120, 120), 14, 14);
        const double x = r.left() + 140;
        blocks.addRoundedRect(QRectF(x, r.top() + 12, 88, 12), 8, 8);
        // The 152 taken off is the 140 before the text column plus a right margin of 12, so on a
        // card 400 wide this bar runs from 140 to 388.
        blocks.addRoundedRect(QRectF(x, r.top() + 34, r.width() - 152, 18), 8, 8);
        blocks.addRoundedRect(QRectF(x, r.top() + 62, 150, 12), 8, 8);
        blocks.addRoundedRect(QRectF(x, r.top() + 96, 58, 16), 8, 8);
        blocks.addRoundedRect(QRectF(r.right() - 86, r.top() + 92, 74, 24), 12, 12);
    }
    p.fillPath(blocks, band);
}

// ---- the layout ----

QString PropertiesMobileScreen::typeLine(const PropertyListItem& row, bool grid)
{
    QString type = PropertyDisplay::formatPropertyType(row.propertyType);
    // Spaces are removed so the type reads as a single tag. A type shown as "Town House" with 4
    // units gives "#TownHouse", the separator for the layout, and then "+4"; a missing unit count
    // gives "+0".
    type.remove(QLatin1Char(' '));
    return QStringLiteral("#") + type + (grid ? QStringLiteral("    | +") : QStringLiteral("        |  +")) +
           QString::number(row.totalUnits.value_or(0));
}

// Builds the columns for one layout. The grid has a location column between type and status, so
// the status, units and images columns sit one index later there than in the list. Code that looks
// up a column by number has to know which layout it is dealing with.
QList<PropertyCardModel::Column> PropertiesMobileScreen::cardColumns(bool grid)
{
    using Col = PropertyCardModel::Column;
    Col name{.headerText = QStringLiteral("Property"), .weight = QFont::Black};
    name.text = [](const PropertyListItem& r) { return r.propertyName.value_or(QStringLiteral("N/A")); };
    Col type{.headerText = QStringLiteral("Type")};
    // The grid flag is captured by value, because this function outlives the call and is run when
    // the model needs the text.
    type.text = [grid](const PropertyListItem& r) { return typeLine(r, grid); };
    type.color = [](const PropertyListItem&) { return Material::amber; };
    Col status{.headerText = QStringLiteral("Status"), .badge = true};
    status.text = [](const PropertyListItem& r) { return PropertyDisplay::statusText(r.status); };
    status.color = [](const PropertyListItem& r) { return PropertyDisplay::statusColors(r.status).text; };
    Col units{.headerText = QStringLiteral("Units")};
    units.text = [](const PropertyListItem& r) { return QString::number(r.totalUnits.value_or(0)) + QStringLiteral(" Units"); };
    Col images{.headerText = QStringLiteral("Images")};
    images.text = [](const PropertyListItem& r) { return QString::number(r.totalImages.value_or(0)) + QStringLiteral(" images"); };
    QList<Col> cols{name, type};
    if (grid) {
        Col location{.headerText = QStringLiteral("Location")};
        location.text = [](const PropertyListItem& r) { return PropertyDisplay::formatLocation(r.city, r.county); };
        cols << location;
    }
    cols << status << units << images;
    return cols;
}

PropertiesMobileScreen::PropertiesMobileScreen(PropertyController* controller, QWidget* parent)
    : QWidget(parent), _controller(controller)
{
    setObjectName(QStringLiteral("PropertiesMobileScreen"));
    // Created before the placeholders, since rebuildPlaceholders() hands it to each card. The loop
    // count of -1 keeps it running until it is stopped or the screen is destroyed.
    _shimmer = new QVariantAnimation(this);
    _shimmer->setStartValue(0.0);
    _shimmer->setEndValue(1.0);
    _shimmer->setDuration(1300);
    _shimmer->setLoopCount(-1);
    _shimmer->start();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(0);
    _search = new QLineEdit();
    _search->setObjectName(QStringLiteral("propertySearchField"));
    PageFocus::setSearchField(this, _search);
    _search->setPlaceholderText(QStringLiteral("Aston Apartment, USA"));
    _search->setAccessibleName(QStringLiteral("Search"));
    _search->setClearButtonEnabled(true);
    // Filled in before textChanged is connected, so an old search text restored here does not
    // trigger a new search.
    _search->setText(controller->searchQuery());
    _search->setMinimumHeight(44);
    outer->addWidget(_search);
    outer->addSpacing(12);

    auto chip = [](const QString& text, const QString& name) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setAccessibleName(text);
        b->setFixedHeight(40);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #BDBDBD; border-radius: 20px; padding: 0 14px; }"
                                        "QPushButton:focus { border-color: #1976D2; }"));
        return b;
    };
    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    auto* reset = chip(QStringLiteral("Reset"), QStringLiteral("resetChip"));
    _typeChip = chip(QStringLiteral("Property Type"), QStringLiteral("propertyTypeChip"));
    _statusChip = chip(QStringLiteral("Status"), QStringLiteral("statusChip"));
    _landlordChip = chip(QStringLiteral("Landlord"), QStringLiteral("landlordChip"));
    _download = new BusyButton(QStringLiteral("⤓"));
    _download->setObjectName(QStringLiteral("downloadButton"));
    _download->setToolTip(QStringLiteral("Download"));
    _download->setAccessibleName(QStringLiteral("Download"));
    _download->setFixedSize(40, 40);
    _download->setSpinner(16, Material::blue);
    // The braces need one element type, hence the casts from the different button classes to
    // QWidget. The order here is the order of the chips on screen.
    for (QWidget* w : {static_cast<QWidget*>(reset), static_cast<QWidget*>(_typeChip), static_cast<QWidget*>(_statusChip),
                       static_cast<QWidget*>(_landlordChip), static_cast<QWidget*>(_download)})
        chips->addWidget(w);
    chips->addStretch();
    auto* chipBox = new QWidget();
    chipBox->setLayout(chips);
    // The chips sit in their own scroll area, so a row wider than the phone can be scrolled
    // sideways instead of forcing the screen wider.
    auto* chipScroll = UiKit::transparentScroll(chipBox);
    chipScroll->setFixedHeight(44);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(chipScroll);
    outer->addSpacing(16);

    auto* heading = new QHBoxLayout();
    heading->addWidget(PlainLabel::make(QStringLiteral("All Properties"), 18, 800, ThemeController::current().textPrimary));
    heading->addStretch();
    _toggle = new QPushButton(QStringLiteral("Show Grid"));
    _toggle->setObjectName(QStringLiteral("layoutToggle"));
    _toggle->setFlat(true);
    _toggle->setStyleSheet(QStringLiteral("color: #2196F3;"));
    heading->addWidget(_toggle);
    outer->addLayout(heading);

    // Both models are kept for the life of the screen and owned by it. They offer the single
    // action "view", so the handler further down does not look at the key.
    _listModel = new PropertyCardModel(cardColumns(false), [](const PropertyListItem&) {
        return QList<RowAction>{{QStringLiteral("view"), QStringLiteral("View Details")}};
    }, this);
    _gridModel = new PropertyCardModel(cardColumns(true), [](const PropertyListItem&) {
        return QList<RowAction>{{QStringLiteral("view"), QStringLiteral("View Details")}};
    }, this);
    _cards = new ListCardView();
    _cards->setObjectName(QStringLiteral("propertyCards"));
    _cards->setModel(_listModel);
    outer->addWidget(_cards, 1);
    _placeholders = new QWidget();
    _placeholders->setObjectName(QStringLiteral("propertyPlaceholders"));
    outer->addWidget(_placeholders, 1);
    // Needs _placeholders and _shimmer to exist, so it has to come after both.
    rebuildPlaceholders();

    // The button is a direct child of the screen and not part of the layout, so it can float over
    // the cards. resizeEvent() sets its position, and raise() keeps it above the widgets in the
    // layout.
    auto* plus = _plus = new QPushButton(QStringLiteral("+"), this);
    plus->setObjectName(QStringLiteral("addPropertyFab"));
    plus->setAccessibleName(QStringLiteral("Add Property"));
    plus->setToolTip(QStringLiteral("Add Property"));
    plus->setFixedSize(56, 56);
    UiKit::styleFilledButton(plus, ThemeController::current().primary, 28, 24);
    plus->raise();
    connect(plus, &QPushButton::clicked, this, [] {
        if (auto* router = RouterDelegate::root())
            router->toNamed(QStringLiteral("/agent/properties/create"));
    });

    _searchDelay = new QTimer(this);
    // Each start() begins the wait again, so a burst of typing or cursor moves leads to one
    // delayed search on top of the immediate ones from textChanged.
    _searchDelay->setSingleShot(true);
    connect(_searchDelay, &QTimer::timeout, this, [this] {
        fireAndForget(_controller->searchProperties(_search->text()), QStringLiteral("properties"));
    });
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            fireAndForget(_controller->clearSearch(), QStringLiteral("properties"));
        else
            fireAndForget(_controller->searchProperties(text), QStringLiteral("properties"));
    });
    auto restart = [this] { _searchDelay->start(PropertyTimings::current().listSearchDelay); };
    connect(_search, &QLineEdit::textChanged, this, restart);
    connect(_search, &QLineEdit::cursorPositionChanged, this, restart);

    connect(reset, &QPushButton::clicked, this, [this] { fireAndForget(_controller->clearFilters(), QStringLiteral("properties")); });
    connect(_typeChip, &QPushButton::clicked, this, [this] { fireAndForget(_showSingleFilterSheet(Sheet::propertyType), QStringLiteral("properties")); });
    connect(_statusChip, &QPushButton::clicked, this, [this] { fireAndForget(_showSingleFilterSheet(Sheet::status), QStringLiteral("properties")); });
    connect(_landlordChip, &QPushButton::clicked, this, [this] { fireAndForget(_showSingleFilterSheet(Sheet::landlord), QStringLiteral("properties")); });
    connect(_download, &QPushButton::clicked, this, [this] {
        fireAndForget(PropertyExportDialog::run(this, _controller), QStringLiteral("properties"));
    });
    connect(_toggle, &QPushButton::clicked, this, [this] { setGrid(!_grid); });
    connect(_cards, &ListCardView::nearEnd, this, [this] {
        // A request goes out just when nothing is loading and pages remain: on page 3 of 5 it is
        // sent, on page 5 of 5 it is not. Without the loading test, repeated signals near the end
        // could ask for more pages while one is on its way.
        if (!_controller->isLoading() && _controller->currentPage() < _controller->totalPages())
            QTimer::singleShot(0, _controller, [c = QPointer<PropertyController>(_controller)] {
                if (c)
                    c->loadNextPage(true);
            });
    });
    // Both models are connected once, so setGrid() has no connections to change. Each handler
    // captures its own model, which matters because the row number belongs to the model that sent
    // it.
    for (PropertyCardModel* m : {_listModel, _gridModel})
        connect(m, &ColumnModelBase::rowActionRequested, this, [this, m](int row, const QString&) {
            // The checks run in this order because row() must not be called with an index outside
            // the model, and the id may be read further down just when it is present.
            if (row < 0 || row >= m->rowCount() || !m->row(row).id)
                return;
            if (auto* router = RouterDelegate::root())
                router->toNamed(Routes::agentPropertyDetailPath(QString::number(*m->row(row).id)));
        });

    connect(controller, &PropertyController::filteredPropertiesChanged, this, &PropertiesMobileScreen::sync);
    connect(controller, &PropertyController::isLoadingChanged, this, &PropertiesMobileScreen::sync);
    connect(controller, &PropertyController::filtersChanged, this, &PropertiesMobileScreen::syncChips);
    connect(controller, &PropertyController::isExportingChanged, _download, &BusyButton::setBusy);
    _download->setBusy(controller->isExporting());
    // The signals connected above report later changes, so the state the controller already has is
    // drawn once by hand.
    sync();
    syncChips();

    // The loads start from the event loop after construction, and not at all if the screen is gone
    // by then.
    QTimer::singleShot(0, this, [this] {
        fireAndForget(_controller->loadFilterData(), QStringLiteral("properties"));
        fireAndForget(_controller->fetchProperties(), QStringLiteral("properties"));
    });
}

void PropertiesMobileScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The 72 is the button's 56 plus a margin of 16. On a screen of 400 by 800 the button lands at
    // 328, 728, and its right edge is at 384.
    _plus->move(width() - 72, height() - 72);
    _plus->raise();
}

void PropertiesMobileScreen::setGrid(bool grid)
{
    if (_grid == grid)
        return;
    // Set before the rest, because rebuildPlaceholders() reads it to choose the card shape and
    // direction. The closing sync() then fills the model and settles which of cards and
    // placeholders is visible.
    _grid = grid;
    _toggle->setText(grid ? QStringLiteral("Show List") : QStringLiteral("Show Grid"));
    _cards->setModel(grid ? _gridModel : _listModel);
    _cards->setFlow(grid ? QListView::LeftToRight : QListView::TopToBottom);
    rebuildPlaceholders();
    sync();
}

void PropertiesMobileScreen::rebuildPlaceholders()
{
    // The old layout has to go first, as a widget that already has a layout does not accept
    // another. Deleting a layout leaves its widgets alive, so the cards are deleted one by one
    // afterwards. On the first call there is no layout, and deleting null does nothing.
    delete _placeholders->layout();
    for (QWidget* w : _placeholders->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    QBoxLayout* box = _grid ? static_cast<QBoxLayout*>(new QHBoxLayout(_placeholders)) : new QVBoxLayout(_placeholders);
    box->setContentsMargins(0, 8, 0, 0);
    box->setSpacing(16);
    // The grid gets three cards side by side, the list four below each other. Adding them to the
    // layout makes _placeholders their parent, which is how the next rebuild finds them.
    for (int i = 0; i < (_grid ? 3 : 4); ++i)
        box->addWidget(new PropertyShimmerCard(_grid, _shimmer));
    box->addStretch();
}

void PropertiesMobileScreen::sync()
{
    const QList<PropertyListItem>& rows = _controller->filteredProperties();
    PropertyCardModel* m = model();
    // A next page arrives as more rows at the end: they are added, so the view keeps its place.
    const bool appended = rows.size() > m->rowCount() && m->rowCount() > 0 &&
                          rows.mid(0, m->rowCount()).size() == m->rowCount() &&
                          rows.at(m->rowCount() - 1).id == m->row(m->rowCount() - 1).id;
    // Appending requires more rows than before, some rows already shown, and the same id at the
    // last shown position. With 20 shown and 40 arriving, rows[19] is compared and rows 20 to 39
    // are added. A changed filter or a shorter list goes through setRows() instead. An empty model
    // also takes that path, which keeps index -1 from being read.
    if (appended)
        m->appendRows(rows.mid(m->rowCount()));
    else
        m->setRows(rows);
    (m == _listModel ? _gridModel : _listModel)->setRows(rows);
    // Placeholders stand in for the cards just while a load is running with nothing to show. An
    // empty result after loading brings back the card view, without cards.
    const bool placeholders = rows.isEmpty() && _controller->isLoading();
    _placeholders->setVisible(placeholders);
    _cards->setVisible(!placeholders);
    // Asked again from the event loop, once the view has had a chance to lay out the new rows. If
    // a page is too short to fill the screen the user cannot scroll, so paging cannot depend on
    // scrolling alone. The QPointer covers a view that is destroyed in between.
    if (!rows.isEmpty())
        QTimer::singleShot(0, _cards, [v = QPointer<ListCardView>(_cards)] {
            if (v)
                v->checkNearEnd();
        });
}

void PropertiesMobileScreen::syncChips()
{
    const auto type = _controller->selectedPropertyType();
    const auto status = _controller->selectedStatus();
    // The chip shows the stored filter value itself and not the label of its option, and returns
    // to its plain name when the filter is cleared. The landlord chip keeps the same text whatever
    // is selected.
    _typeChip->setText(type ? *type + QStringLiteral(" ▾") : QStringLiteral("Property Type ▾"));
    _statusChip->setText(status ? *status + QStringLiteral(" ▾") : QStringLiteral("Status ▾"));
    _landlordChip->setText(QStringLiteral("Landlord ▾"));
}

// Serves the three filter chips with one routine: collect the options, wait for the choice, store
// it in the matching filter and reload. Nothing is stored or reloaded when the sheet closes
// without a choice.
QCoro::Task<void> PropertiesMobileScreen::_showSingleFilterSheet(Sheet sheet)
{
    QPointer<PropertiesMobileScreen> self(this);
    const QString title = sheet == Sheet::propertyType ? QStringLiteral("Property Type")
                          : sheet == Sheet::status     ? QStringLiteral("Status")
                                                       : QStringLiteral("Landlord");
    QList<SingleChoiceSheet::Option> options;
    QVariant selected;
    if (sheet == Sheet::landlord) {
        for (const QVariantMap& row : _controller->landlords()) {
            // The test is whether the key exists, not whether it has text, so a row with an empty
            // business_name does not fall back to name.
            const QString name = row.contains(QStringLiteral("business_name")) ? row.value(QStringLiteral("business_name")).toString()
                                                                               : row.value(QStringLiteral("name")).toString();
            options.append({row.value(QStringLiteral("id")), name});
        }
        // Without a current filter, selected stays an invalid QVariant, and that tells the sheet
        // that nothing is chosen yet.
        if (const auto id = _controller->selectedLandlordId())
            selected = *id;
    } else {
        for (const auto& o : sheet == Sheet::status ? PropertyController::statusOptions() : PropertyController::propertyTypes())
            options.append({o.value, o.label});
        const auto v = sheet == Sheet::status ? _controller->selectedStatus() : _controller->selectedPropertyType();
        if (v)
            selected = *v;
    }

    SingleChoiceSheet::Options sheetOptions;
    sheetOptions.title = title;
    const std::optional<QVariant> chosen = co_await SingleChoiceSheet::pick(this, options, selected, sheetOptions);
    // The screen may be destroyed while the sheet is open, so self is tested before _controller is
    // read. An empty result ends here with the filter as it was.
    if (!self || !chosen)
        co_return;
    const QVariant value = *chosen;
    // An invalid value inside a result is different from no result: it clears the filter to
    // nullopt, and the list is loaded again without it.
    if (sheet == Sheet::landlord)
        _controller->setSelectedLandlordId(value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt);
    else if (sheet == Sheet::status)
        _controller->setSelectedStatus(value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt);
    else
        _controller->setSelectedPropertyType(value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt);
    // No member is used after this wait, so the screen may go away while the load is still
    // running.
    co_await _controller->fetchProperties();
}
