/*
 * Builds the guest listings page: a filter card on top and, below it, one of four bodies (loading,
 * error, grid or empty). The choices live in the shared controller, not in the widgets: a picked
 * value goes to a setter, the controller's signal makes the fields refill, and a load brings new
 * rows back through listingsChanged. The same set of filter fields serves both layouts, loading at
 * once in the wide card and waiting for the Apply button in the narrow sheet. As the state is
 * outside the page, the card can be rebuilt on a change of width without losing a choice.
 */
#include "guest/screens/guest_available_listings_screen.h"

#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "guest/controllers/guest_binding.h"
#include "guest/controllers/guest_listings_controller.h"
#include "guest/screens/widgets/guest_listing_card.h"
#include "guest/screens/widgets/rental_filter_dialogs.h"
#include "properties/models/kenya_locations.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card_grid.h"
#include "ui/widgets/columns_layout.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Anything but a list gives no options, which is also the case while the filter choices have not
// loaded yet.
QStringList guestOptionTexts(const QVariant& v)
{
    QStringList out;
    if (v.typeId() != QMetaType::QVariantList)
        return out;
    for (const QVariant& e : v.toList())
        out << e.toString();
    return out;
}

// A key that is missing or has no value becomes the empty text, which the controller takes as no
// choice.
QString resultText(const RentalFilterDialog::Result& result, const char* key)
{
    return result.value(QLatin1String(key)).value_or(QString());
}

std::optional<QString> filterChoice(const QString& text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); }

} // namespace

// Creates the four fields, wires them to the controller and shows its present choices. With
// applyAtOnce each change also starts a load; without it the caller does so later. The labelled
// boxes have no parent yet, so the caller has to put them into a layout, while this object belongs
// to owner and goes with it.
GuestFilterControls::GuestFilterControls(GuestListingsController* controller, bool applyAtOnce, QWidget* owner)
    : QObject(owner), _controller(controller), _applyAtOnce(applyAtOnce), _owner(owner), _county(new QComboBox),
      _town(new QComboBox), _sort(new QComboBox), _add(new QComboBox)
{
    _county->setObjectName(QStringLiteral("countyField"));
    _town->setObjectName(QStringLiteral("cityField"));
    _sort->setObjectName(QStringLiteral("sortField"));
    _add->setObjectName(QStringLiteral("addFilterField"));
    _countyBox = labelled(QStringLiteral("county"), QStringLiteral("map-pin"), _county);
    _townBox = labelled(QStringLiteral("city"), QStringLiteral("map-pin"), _town);
    _sortBox = labelled(QStringLiteral("sort_by"), QStringLiteral("arrows-sort"), _sort);
    _addBox = labelled(QStringLiteral("add_filter"), QStringLiteral("adjustments"), _add);
    _county->addItems(KenyaLocations::counties());
    _add->setPlaceholderText(trKey(QStringLiteral("select_additional_filter")));
    // The item data holds the untranslated key that pickFilter() compares. A key added here needs
    // its own branches there, or it opens the last dialog.
    for (const char* key : {"rent_range", "bedrooms", "unit_features", "more_filters"})
        _add->addItem(trKey(QLatin1String(key)), QLatin1String(key));
    _add->setCurrentIndex(-1);

    // QComboBox sends activated only for a choice made by the user, so refill() can set the index
    // of a field without starting a load.
    connect(_county, &QComboBox::activated, this, [this](int index) {
        if (!_controller || index < 0)
            return;
        _controller->setSelectedCounty(_county->itemText(index));
        // A town of the previous county must not stay in the query, so it is emptied before the
        // load.
        _controller->setSelectedCity(QString());
        // The setters stay silent when nothing changed; this call brings the fields in line in
        // that case too.
        refill();
        apply();
    });
    connect(_town, &QComboBox::activated, this, [this](int index) {
        if (!_controller || index < 0)
            return;
        _controller->setSelectedCity(_town->itemText(index));
        apply();
    });
    connect(_sort, &QComboBox::activated, this, [this](int index) {
        if (!_controller || index < 0)
            return;
        // The data is read before the setter runs, because the setter's signal calls refill(),
        // which empties this very field.
        _controller->setSortBy(_sort->itemData(index).toString());
        apply();
    });
    connect(_add, &QComboBox::activated, this, [this](int index) {
        // The field keeps no choice: it shows its hint again at once.
        _add->setCurrentIndex(-1);
        fireAndForget(pickFilter(index), QStringLiteral("guest listings: add filter"));
    });
    if (_controller) {
        // The sort choices come with the filter options, which can arrive after this object is
        // made. Changes made elsewhere, such as a reset, come in through the second signal.
        connect(_controller, &GuestListingsController::filterOptionsChanged, this, &GuestFilterControls::refill);
        connect(_controller, &GuestListingsController::filtersChanged, this, &GuestFilterControls::refill);
    }
    refill();
}

// Puts the combo under an icon and a caption and returns the box, which becomes the combo's parent
// through the layout. The caption also serves as the accessible name.
QWidget* GuestFilterControls::labelled(const QString& labelKey, const QString& icon, QComboBox* combo)
{
    const AppTheme theme = ThemeController::current();
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(4);
    head->addWidget(UiKit::iconLabel(icon, QStringLiteral("filter"), theme.primary, 16));
    const QString label = trKey(labelKey);
    head->addWidget(PlainLabel::make(label, 13, QFont::Medium, theme.textPrimary), 1);
    column->addLayout(head);
    combo->setAccessibleName(label);
    // As wide as its longest choice: a narrow panel stacks the fields
    // rather than cut the value they show.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setStyleSheet(UiKit::fieldStyle(8, QStringLiteral("6px 10px")));
    column->addWidget(combo);
    return box;
}

void GuestFilterControls::refill()
{
    // A nested call during a fill returns at once, so no field is rebuilt while another fill is
    // halfway through.
    if (!_controller || _filling)
        return;
    _filling = true;
    _county->setCurrentIndex(_county->findText(_controller->selectedCounty()));
    const QStringList towns = _controller->citiesForSelectedCounty();
    // The towns on show are compared with those of the county, and the field is rebuilt only when
    // they differ.
    QStringList shown;
    for (int i = 0; i < _town->count(); ++i)
        shown << _town->itemText(i);
    if (shown != towns) {
        _town->clear();
        _town->addItems(towns);
    }
    // Without a county there are no towns to offer, so the field is disabled and its placeholder
    // asks for the county first.
    const bool hasCounty = !_controller->selectedCounty().isEmpty();
    _town->setEnabled(hasCounty);
    _town->setPlaceholderText(trKey(hasCounty ? QStringLiteral("select_city") : QStringLiteral("select_county_first")));
    _town->setCurrentIndex(_town->findText(_controller->selectedCity()));
    const QVariant options = _controller->filterOptions().value(QStringLiteral("sort_options"));
    // Rebuilt on every refill. Until the options have loaded the field is empty and findData()
    // gives -1; the order kept in the controller, such as rent_asc, shows once an option with that
    // value arrives.
    _sort->clear();
    if (options.typeId() == QMetaType::QVariantList)
        for (const QVariant& o : options.toList())
            if (o.typeId() == QMetaType::QVariantMap)
                _sort->addItem(o.toMap().value(QStringLiteral("label")).toString(), o.toMap().value(QStringLiteral("value")).toString());
    _sort->setCurrentIndex(_sort->findData(_controller->sortBy()));
    _filling = false;
}

void GuestFilterControls::apply()
{
    // In the narrow sheet this does nothing, and the choices wait in the controller for the Apply
    // button.
    if (_applyAtOnce && _controller)
        fireAndForget(_controller->loadListings(), QStringLiteral("guest listings: filter change"));
}

QCoro::Task<void> GuestFilterControls::pickFilter(int index)
{
    // This object and the controller can both be gone when the dialog ends, so both are held
    // weakly and checked after the await.
    QPointer<GuestFilterControls> self(this);
    QPointer<GuestListingsController> c = _controller;
    if (!c || index < 0)
        co_return;
    // Kept across the await, as the key also decides which fields of the result are stored.
    const QString key = _add->itemData(index).toString();
    RentalFilterDialog* dialog = nullptr;
    if (key == QLatin1String("rent_range"))
        dialog = new RentRangeDialog(c->minRentText(), c->maxRentText());
    else if (key == QLatin1String("bedrooms"))
        dialog = new BedroomRangeDialog(c->minBedroomsText(), c->maxBedroomsText());
    else if (key == QLatin1String("unit_features"))
        dialog = new UnitFeaturesDialog(filterChoice(c->selectedPropertyType()), filterChoice(c->selectedUnitType()),
                                        guestOptionTexts(c->filterOptions().value(QStringLiteral("property_types"))),
                                        guestOptionTexts(c->filterOptions().value(QStringLiteral("unit_types"))));
    else
        dialog = new AdditionalFeaturesDialog(c->minBathroomsText(), c->maxBathroomsText(), c->minDepositText(), c->maxDepositText());
    const std::optional<RentalFilterDialog::Result> result = co_await RentalFilterDialog::run(dialog, _owner);
    // Without a result the choices stay as they were and nothing loads.
    if (!self || !c || !result)
        co_return;
    // Each setter signals for itself, but the load waits for apply() at the end: a new rent range
    // of 5000 to 9000 sends two filter signals and at most one request.
    if (key == QLatin1String("rent_range")) {
        c->setMinRentText(resultText(*result, "minRent"));
        c->setMaxRentText(resultText(*result, "maxRent"));
    } else if (key == QLatin1String("bedrooms")) {
        c->setMinBedroomsText(resultText(*result, "minBedrooms"));
        c->setMaxBedroomsText(resultText(*result, "maxBedrooms"));
    } else if (key == QLatin1String("unit_features")) {
        c->setSelectedPropertyType(resultText(*result, "propertyType"));
        c->setSelectedUnitType(resultText(*result, "unitType"));
    } else {
        c->setMinBathroomsText(resultText(*result, "minBathrooms"));
        c->setMaxBathroomsText(resultText(*result, "maxBathrooms"));
        c->setMinDepositText(resultText(*result, "minDeposit"));
        c->setMaxDepositText(resultText(*result, "maxDeposit"));
    }
    apply();
}

GuestAvailableListingsScreen::GuestAvailableListingsScreen(QWidget* parent)
    : QWidget(parent), _controller(&GuestBinding::controller())
{
    setObjectName(QStringLiteral("GuestAvailableListingsScreen"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("listingsContent"));
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(16, 16, 16, 16);
    _column->setSpacing(16);

    _states = new QStackedWidget;
    _states->setObjectName(QStringLiteral("listingsBody"));
    auto* loading = new QWidget;
    loading->setObjectName(QStringLiteral("listingsLoading"));
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->setContentsMargins(32, 32, 32, 32);
    loadingColumn->addWidget(new DotSpinner(ThemeController::current().primary, 32), 0, Qt::AlignCenter);
    _error = PlainLabel::make(QString(), 15, QFont::Normal, Material::red, QStringLiteral("listingsError"));
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    _error->setContentsMargins(24, 24, 24, 24);
    _grid = new CardGrid;
    _grid->setObjectName(QStringLiteral("listingsGrid"));
    auto* empty = PlainLabel::make(trKey(QStringLiteral("no_listings_match_filters")), 15, QFont::Normal, Material::grey600,
                                   QStringLiteral("listingsEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(24, 24, 24, 24);
    // The order matters: showBody() and body() cast between Body and the page index, so the values
    // of Body have to follow it, with loading as page 0, the error 1, the grid 2 and the empty
    // text 3.
    _states->addWidget(loading);
    _states->addWidget(_error);
    _states->addWidget(_grid);
    _states->addWidget(empty);

    auto* scroll = UiKit::transparentScroll(content);
    scroll->setWidgetResizable(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // buildFilterCard() reads _width, so the first build has to come after this line.
    _width = followWidth(this, [this] { buildFilterCard(); });
    buildFilterCard();
    _column->addWidget(_states);
    _column->addStretch(1);

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, [this] {
        if (_controller)
            fireAndForget(_controller->loadListings(), QStringLiteral("guest listings: refresh"));
    });
    if (_controller) {
        connect(_controller, &GuestListingsController::isLoadingChanged, this, &GuestAvailableListingsScreen::showBody);
        connect(_controller, &GuestListingsController::errorMessageChanged, this, &GuestAvailableListingsScreen::showBody);
        connect(_controller, &GuestListingsController::listingsChanged, this, [this] {
            // The card maker keeps its own copy of the rows, so a later call for an index does not
            // depend on what the controller holds by then. The copy is cheap, as Qt lists share
            // their data until one is changed.
            const QVariantList rows = _controller ? _controller->listings() : QVariantList();
            _grid->setCards(int(rows.size()), [rows](int i, int width) { return new GuestListingCard(rows.at(i).toMap(), width); });
            showBody();
        });
        // The controller can have loaded its rows before this page was made, and no signal would
        // repeat that, so the present rows and state are shown at once.
        const QVariantList rows = _controller->listings();
        _grid->setCards(int(rows.size()), [rows](int i, int width) { return new GuestListingCard(rows.at(i).toMap(), width); });
    }
    showBody();
}

GuestAvailableListingsScreen::Body GuestAvailableListingsScreen::body() const
{
    return static_cast<Body>(_states->currentIndex());
}

void GuestAvailableListingsScreen::showBody()
{
    // Checked in order of priority: a running load hides an error and old rows, an error hides the
    // rows, and the empty text is what remains. loadListings() sends its rows or error while the
    // loading flag is still set, so the spinner gives way only at its last signal.
    Body b = Body::Empty;
    if (_controller && _controller->isLoading())
        b = Body::Loading;
    else if (_controller && !_controller->errorMessage().isEmpty())
        b = Body::Error;
    else if (_controller && !_controller->listings().isEmpty())
        b = Body::Grid;
    if (_controller)
        _error->setText(_controller->errorMessage());
    _states->setCurrentIndex(static_cast<int>(b));
}

// Builds the card for the present width. Narrow gets icon buttons and a button that opens the
// fields in a sheet; wide gets worded buttons and the four fields in the card itself.
void GuestAvailableListingsScreen::buildFilterCard()
{
    const bool narrow = _width->isMobile();
    const AppTheme theme = ThemeController::current();
    // deleteLater() leaves the deletion to the event loop, so a handler of the old card that is
    // still running can finish. The old controls are children of the card and go with it, so their
    // pointer is dropped; the narrow layout leaves it null.
    if (_filterCard) {
        _column->removeWidget(_filterCard);
        _filterCard->deleteLater();
        _controls = nullptr;
    }
    _filterCard = new QWidget;
    _filterCard->setObjectName(QStringLiteral("filterCard"));
    // A plain QWidget needs this to paint the style sheet's border. The sheet picks the card by
    // its object name, so the frame does not spread to the child widgets.
    _filterCard->setAttribute(Qt::WA_StyledBackground);
    QColor wash = theme.primary;
    wash.setAlphaF(0.05);
    QColor border = theme.primary;
    border.setAlphaF(0.25);
    _filterCard->setStyleSheet(QStringLiteral("#filterCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                   .arg(UiKit::css(wash), UiKit::css(border)));
    auto* column = new QVBoxLayout(_filterCard);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(UiKit::iconLabel(QStringLiteral("filter"), QStringLiteral("filter"), theme.primary, narrow ? 18 : 24));
    auto* title = PlainLabel::make(trKey(QStringLiteral("filter_available_listings")), narrow ? 15 : 17, QFont::Bold,
                                   theme.textPrimary, QStringLiteral("filterTitle"));
    header->addWidget(title, 1);
    const auto refresh = [this] {
        if (_controller)
            fireAndForget(_controller->loadListings(), QStringLiteral("guest listings: refresh"));
    };
    // Needs no load of its own, as resetFilters() ends by loading the listings.
    const auto clear = [this] {
        if (_controller)
            fireAndForget(_controller->resetFilters(), QStringLiteral("guest listings: clear"));
    };
    // "refresh" and "filters" have no entry in the tables: fixed English texts.
    if (narrow) {
        auto* r = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"), theme.primary, 20);
        r->setObjectName(QStringLiteral("refreshButton"));
        auto* c = UiKit::iconButton(QStringLiteral("filter-off"), QStringLiteral("x"), trKey(QStringLiteral("clear")), theme.primary, 20);
        c->setObjectName(QStringLiteral("clearButton"));
        auto* sheet = UiKit::iconButton(QStringLiteral("adjustments"), QStringLiteral("filter"), QStringLiteral("Filters"), theme.primary, 20);
        sheet->setObjectName(QStringLiteral("filterSheetButton"));
        QColor tint = theme.primary;
        tint.setAlphaF(0.12);
        sheet->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 8px; border: none; padding: 4px; }")
                                 .arg(UiKit::css(tint)));
        connect(r, &QToolButton::clicked, this, refresh);
        connect(c, &QToolButton::clicked, this, clear);
        connect(sheet, &QToolButton::clicked, this, &GuestAvailableListingsScreen::_showMobileFilterModal);
        header->addWidget(r);
        header->addWidget(c);
        header->addWidget(sheet);
        column->addLayout(header);
        column->addWidget(UiKit::divider());
    } else {
        auto* r = new QPushButton(UiKit::icon(QStringLiteral("refresh"), QStringLiteral("refresh"), theme.primary, 18), QStringLiteral("Refresh"));
        r->setObjectName(QStringLiteral("refreshButton"));
        r->setFixedHeight(40);
        // Outlined: on the application's filled face its primary-coloured words would not show.
        UiKit::styleLineButton(r, theme.primary);
        auto* c = new QPushButton(UiKit::icon(QStringLiteral("filter-off"), QStringLiteral("x"), theme.primary, 18), trKey(QStringLiteral("clear")));
        c->setObjectName(QStringLiteral("clearButton"));
        c->setFixedHeight(40);
        c->setFlat(true);
        // A text button: on the application's filled face its primary-coloured icon would not show.
        UiKit::styleLineButton(c, theme.primary, false);
        connect(r, &QPushButton::clicked, this, refresh);
        connect(c, &QPushButton::clicked, this, clear);
        header->addWidget(r);
        header->addWidget(c);
        column->addLayout(header);
        column->addWidget(UiKit::divider());
        // True makes each change load at once. The card is the owner, so rebuilding the card also
        // removes these controls and their connections to the controller.
        _controls = new GuestFilterControls(_controller, true, _filterCard);
        // Side by side in equal widths while they fit, two by two or one above the other when not.
        auto* fields = new QWidget(_filterCard);
        fields->setObjectName(QStringLiteral("filterFields"));
        auto* row = new ColumnsLayout(4, fields, 16);
        for (QWidget* w : {_controls->county(), _controls->town(), _controls->sort(), _controls->addFilter()})
            row->addWidget(w);
        column->addWidget(fields);
    }
    // Index 0 keeps the card above the body on a rebuild too, when the body is already in the
    // column.
    _column->insertWidget(0, _filterCard);
}

// Opens a sheet with its own set of controls on the same controller, so it starts from the present
// choices, and a choice made in it stays even if the sheet is closed without Apply.
void GuestAvailableListingsScreen::_showMobileFilterModal()
{
    const AppTheme theme = ThemeController::current();
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("filterSheet"));
    sheet->setAccessibleName(QStringLiteral("Filters"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(16);
    auto* title = PlainLabel::make(QStringLiteral("Filters"), 18, QFont::Black, theme.textPrimary, QStringLiteral("filterSheetTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    // Choices go into the controller as they are made; nothing loads until "Apply Filters".
    auto* controls = new GuestFilterControls(_controller, false, sheet);
    for (QWidget* w : {controls->county(), controls->town(), controls->sort(), controls->addFilter()})
        column->addWidget(w);
    auto* apply = new QPushButton(trKey(QStringLiteral("apply_filters")));
    apply->setObjectName(QStringLiteral("applyFiltersButton"));
    apply->setFixedHeight(44);
    UiKit::styleFilledButton(apply, theme.primary, 10);
    column->addWidget(apply);
    SlideUpPanel::Options options;
    options.objectName = QStringLiteral("filterSheetPanel");
    auto* panel = new SlideUpPanel(sheet, options);
    // Held weakly, because the button can be pressed after the controller is gone. With the panel
    // as receiver, the connection ends when the panel is destroyed.
    QPointer<GuestListingsController> c = _controller;
    connect(apply, &QPushButton::clicked, panel, [panel, c] {
        panel->close(ModalHost::Accepted);
        if (c)
            fireAndForget(c->loadListings(), QStringLiteral("guest listings: apply filters"));
    });
    // The call returns without waiting for the sheet to close; the Apply handler above does the
    // work.
    fireAndForget(SlideUpPanel::open(panel, this), QStringLiteral("guest listings: filter sheet"));
}
