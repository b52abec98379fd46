/*
 * Builds the agent's property list page: a table on wide widths, cards on narrow ones, with
 * filters, search, download and row actions around it. Rows, query and loading state belong to the
 * shared controller's PropertyList, and the model and bars only mirror them. Input from the bars
 * goes to that list as a new query, a search or a reset, and comes back through rowsChanged and
 * queryChanged, which refill the model and refresh the bars. The grid flag is shared with the
 * column callbacks. The scaffold has to exist before the heading and the bars, because both are
 * put into it.
 */
#include "properties/screens/properties_screen.h"

#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "properties/controllers/property_controller.h"
#include "properties/properties_timings.h"
#include "properties/screens/add_property_dialog.h"
#include "properties/screens/landlord_picker_field.h"
#include "properties/screens/property_display.h"
#include "properties/screens/property_export_dialog.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/register_bars.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/shimmer_cards.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kPropertiesTag = QStringLiteral("properties");

void propertiesNavigate(const QString& path)
{
    // Without a root router the call does nothing.
    if (auto* router = RouterDelegate::root())
        router->toNamed(path);
}

// The table keeps its header: a ring under it while a load runs, no message without rows.
ListPageScaffold::Options propertiesPageOptions()
{
    ListPageScaffold::Options o = ListPageScaffold::Options::reportingRegister(QStringLiteral("Add Property"));
    o.tableKeepsHeader = true;
    return o;
}

// A filter chip's sheet over the landlord rows: "business_name", else "name".
FilterSet::Choice landlordChoice(PropertyController* c)
{
    // The callbacks below keep the controller and its list as raw pointers, so both must outlive
    // the filter set.
    PropertyList* list = c->list();
    FilterSet::Choice choice{.key = QStringLiteral("propertyLandlord"), .label = QStringLiteral("Landlord")};
    // The rows are read each time the options are asked for, so landlords that load after the bars
    // were built still appear.
    choice.options = [c] {
        QList<QPair<QString, QString>> out;
        for (const QVariantMap& row : c->landlords()) {
            // The presence of the key decides, not its content: a row that has "business_name"
            // does not fall back to "name".
            const QString name = row.contains(QStringLiteral("business_name")) ? row.value(QStringLiteral("business_name")).toString()
                                                                               : row.value(QStringLiteral("name")).toString();
            out.append({row.value(QStringLiteral("id")).toString(), name});
        }
        return out;
    };
    // Options are keyed by text while the query holds a number, so an id of 42 is given back as
    // "42". No landlord in the query means no current choice.
    choice.current = [list]() -> std::optional<QString> {
        const auto id = list->query().landlordId;
        return id ? std::optional<QString>(QString::number(*id)) : std::nullopt;
    };
    // Works on a copy of the present query and changes one field, so the type and status filters
    // survive a new landlord. A choice of nothing clears the landlord.
    choice.choose = [list](std::optional<QString> value) {
        PropertyQuery q = list->query();
        q.landlordId = value ? std::optional<qint64>(value->toLongLong()) : std::nullopt;
        fireAndForget(list->applyFilters(q), kPropertiesTag);
    };
    // The chip keeps its label whichever landlord is chosen.
    choice.chipText = [](const QString&) { return QStringLiteral("Landlord"); };
    return choice;
}

FilterSet propertyFilters(PropertyController* c)
{
    // The returned function keeps its own copy of the options, so it does not depend on the list
    // passed in still being there when the chip's sheet opens.
    auto optionsOf = [](const QList<PropertyController::Option>& options) {
        return [options] {
            QList<QPair<QString, QString>> out;
            for (const auto& o : options)
                out.append({o.value, o.label});
            return out;
        };
    };
    FilterSet filters;
    filters.add(FilterSet::ofQuery(c->list(), &PropertyQuery::propertyType,
                                   {.key = QStringLiteral("propertyType"), .label = QStringLiteral("Property Type"),
                                    .options = optionsOf(PropertyController::propertyTypes())}));
    filters.add(FilterSet::ofQuery(c->list(), &PropertyQuery::status,
                                   {.key = QStringLiteral("propertyStatus"), .label = QStringLiteral("Status"),
                                    .barName = QStringLiteral("Status"), .allText = QStringLiteral("All Statuses"),
                                    .options = optionsOf(PropertyController::statusOptions())}));
    filters.add(landlordChoice(c));
    return filters;
}

RegisterBars::Options propertyBarOptions()
{
    RegisterBars::Options o;
    o.wideSearch = {.placeholder = QStringLiteral("Search..."), .objectName = QStringLiteral("propertySearchField"),
                    .cursorRestarts = true, .atOnce = true};
    o.narrowSearch = {.placeholder = QStringLiteral("Aston Apartment, USA"),
                      .objectName = QStringLiteral("propertyMobileSearchField"), .cursorRestarts = true, .atOnce = true};
    // The delay is handed over as a function, so the timing in force is read when the field asks
    // for it, not fixed here.
    o.wideSearch.delay = o.narrowSearch.delay = [] { return PropertyTimings::current().listSearchDelay; };
    o.boxWidths = {{QStringLiteral("propertyStatus"), 140}};
    // These are the keys given in propertyFilters() and must stay equal to them, as must the one
    // in boxWidths. The landlord needs no box from here, because buildBars() puts a picker of its
    // own into the wide bar.
    o.chipsOnly = {QStringLiteral("propertyType"), QStringLiteral("propertyLandlord")};
    o.resetName = QStringLiteral("resetFiltersButton");
    o.resetText = trKey(QStringLiteral("reset"));
    o.resetChipText = o.resetText;
    o.resetChipName = QStringLiteral("resetChip");
    return o;
}

// The narrow list's placeholder cards: picture, type and units bars, name, the status pill.
ShimmerCards::Card propertyPlaceholder(bool grid)
{
    if (grid)
        return {280, 364, {{{0, 0, 280, 200}, 16}, {{12, 218, 100, 12}}, {{-54, 218, 42, 12}}, {{12, 240, 190, 18}},
                           {{12, 268, 150, 12}}, {{12, 292, 58, 16}}, {{-86, 288, 74, 24}, 12}}};
    return {0, 136, {{{8, 8, 120, 120}, 14}, {{140, 12, 88, 12}}, {{140, 34, -12, 18}}, {{140, 62, 150, 12}},
                     {{140, 96, 58, 16}}, {{-86, 92, 74, 24}, 12}}};
}

BusyButton* downloadControl(const QString& text, const QString& name)
{
    auto* b = new BusyButton(text);
    b->setObjectName(name);
    b->setToolTip(QStringLiteral("Download"));
    // The narrow chip shows only a glyph, so the accessible name and the tooltip are what tell its
    // purpose.
    b->setAccessibleName(QStringLiteral("Download"));
    b->setSpinner(16, Material::blue);
    b->setFixedHeight(40);
    return b;
}

} // namespace

// Only blanks are taken out of the label, and a missing unit count reads as 0. A label "Town
// House" with 4 units gives "#TownHouse    | +4" on a grid card.
QString PropertiesScreen::typeLine(const PropertyListItem& row, bool grid)
{
    QString type = PropertyDisplay::formatPropertyType(row.propertyType);
    type.remove(QLatin1Char(' '));
    return QStringLiteral("#") + type + (grid ? QStringLiteral("    | +") : QStringLiteral("        |  +")) +
           QString::number(row.totalUnits.value_or(0));
}

// The callbacks hold the shared flag itself, not its value at this moment. One set of columns
// therefore serves both card modes, and a later change of the flag shows as soon as the cards ask
// for their text again.
QList<PropertyTableModel::Column> PropertiesScreen::columns(std::shared_ptr<const bool> grid)
{
    using Col = PropertyTableModel::Column;
    Col name{.headerText = QStringLiteral("PROPERTY NAME"), .weight = QFont::DemiBold};
    name.text = [](const PropertyListItem& r) { return r.propertyName.value_or(QStringLiteral("N/A")); };
    Col code{.headerText = QStringLiteral("CODE"), .onCard = false};
    code.text = [](const PropertyListItem& r) { return r.propertyCode.value_or(QStringLiteral("N/A")); };
    Col type{.headerText = QStringLiteral("TYPE"), .cardLabel = QStringLiteral("Type")};
    type.text = [](const PropertyListItem& r) { return PropertyDisplay::formatPropertyType(r.propertyType); };
    // The table cell shows the plain type label; the card shows the joined type and units line
    // instead, in the form of the mode now set.
    type.cardText = [grid](const PropertyListItem& r) { return typeLine(r, *grid); };
    type.cardColor = [](const PropertyListItem&) { return Material::amber; };
    Col status{.headerText = QStringLiteral("STATUS"), .badge = true, .cardLabel = QStringLiteral("Status")};
    status.text = [](const PropertyListItem& r) { return PropertyDisplay::statusText(r.status); };
    status.color = [](const PropertyListItem& r) { return PropertyDisplay::statusColors(r.status).text; };
    Col location{.headerText = QStringLiteral("LOCATION"), .cardLabel = QStringLiteral("Location")};
    location.text = [](const PropertyListItem& r) { return PropertyDisplay::formatLocation(r.city, r.county); };
    // Asked while the cards are in use, so the location appears on grid cards and is left off list
    // cards.
    location.onCardWhile = [grid] { return *grid; };
    Col units{.headerText = QStringLiteral("UNITS"), .cardLabel = QStringLiteral("Units")};
    units.text = [](const PropertyListItem& r) { return QString::number(r.totalUnits.value_or(0)); };
    units.cardText = [](const PropertyListItem& r) { return QString::number(r.totalUnits.value_or(0)) + QStringLiteral(" Units"); };
    Col images{.headerText = QStringLiteral("Images")};
    images.text = [](const PropertyListItem& r) { return QString::number(r.totalImages.value_or(0)) + QStringLiteral(" images"); };
    // "Images" has to stay last: the constructor hides the table's last column by position, so a
    // column added after it would be hidden in its place.
    return {name, code, type, status, location, units, PropertyTableModel::actionsCell(QStringLiteral("ACTIONS")), images};
}

// The flag is created before the body runs, because the columns made there take a share in it.
PropertiesScreen::PropertiesScreen(QWidget* parent) : QWidget(parent), _grid(std::make_shared<bool>(false))
{
    setObjectName(QStringLiteral("PropertiesScreen"));
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    // The registry keeps a controller already there: every property screen shares one.
    Registry::instance().lazyPut<PropertyController>();
    _controller = &Registry::instance().find<PropertyController>();
    PropertyList* list = _controller->list();
    // The action keys are compared as text in _handleMenuSelection(), so a key renamed here must
    // be renamed there too.
    _model = new PropertyTableModel(columns(_grid), [](const PropertyListItem&) {
        return QList<RowAction>{{QStringLiteral("view"), QStringLiteral("View Details"), Material::blue},
                                {QStringLiteral("edit"), QStringLiteral("Edit"), Material::blue},
                                {QStringLiteral("delete"), QStringLiteral("Delete"), Material::red600, true}};
    }, this);
    _page = new ListPageScaffold(propertiesPageOptions(), _model, list, this);
    (new QVBoxLayout(this))->setContentsMargins(0, 0, 0, 0);
    layout()->addWidget(_page);
    // Hides the card-only "Images" column; the index is taken from the model, so columns added
    // before it do not matter.
    _page->table()->setColumnHidden(_model->columnCount() - 1, true);
    _page->table()->setObjectName(QStringLiteral("propertiesTable"));
    _page->cards()->setObjectName(QStringLiteral("propertyCards"));
    _page->primaryButton()->setObjectName(QStringLiteral("addPropertyButton"));
    _page->floatingButton()->setObjectName(QStringLiteral("addPropertyFab"));
    _page->setEmptyPanel(new QWidget()); // no message without rows
    _placeholders = new ShimmerCards();
    _placeholders->setCards(propertyPlaceholder(false), 4, Qt::Vertical);
    _page->setLoadingPanel(_placeholders);
    // buildHeading() also sets _heading and _toggle, which placeHeading below and setGrid() use
    // without a null check.
    _page->setTitleWidget(buildHeading());
    buildBars();

    connect(list, &PagedListBase::rowsChanged, _model, [this, list] {
        // A next page arrives as more rows at the end: they are added, so the cards keep their place.
        const int held = _model->rowCount();
        const QList<PropertyListItem>& rows = list->rows();
        // The last row already held must sit at the same place in the new list. With 20 rows held
        // and 40 arriving, equal ids at index 19 mean rows 20 to 39 are appended. A list of the
        // same length or shorter, or one with another row there, replaces everything, so edited
        // rows are shown as well.
        if (held > 0 && rows.size() > held && rows.at(held - 1).id == _model->row(held - 1).id)
            _model->appendRows(rows.mid(held));
        else
            _model->setRows(rows);
    });
    // The controller may already hold rows from another property screen; they are shown at once
    // without waiting for a signal.
    _model->setRows(list->rows());
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString& key) {
        // The signal carries a position, not a record, so it is checked against the rows the model
        // holds now.
        if (row >= 0 && row < _model->rowCount())
            _handleMenuSelection(key, _model->row(row));
    });
    connect(_page, &ListPageScaffold::primaryRequested, this, [this] {
        // The width is asked at the click: a dialog over the wide page, a page of its own on the
        // narrow one.
        if (isWide())
            fireAndForget(AddPropertyDialog::show(this), kPropertiesTag);
        else
            propertiesNavigate(QStringLiteral("/agent/properties/create"));
    });
    // Its own follower's class: the frame may hear of the crossing after this page.
    auto* width = new WidthFollower(this);
    // The title and the list/grid switch belong to the narrow layout, since the mode only changes
    // cards. The direct call after the connection sets the first state, for which no crossing is
    // reported.
    auto placeHeading = [this, width] { _heading->setVisible(!width->isWide()); };
    connect(width, &WidthFollower::crossed, this, placeHeading);
    placeHeading();
    // After the first frame; a load already on its way (the controller's first) is not sent again.
    QTimer::singleShot(0, this, [this, list] {
        // With this screen as the timer's context, nothing runs if it is destroyed before the
        // event loop gets here.
        fireAndForget(_controller->loadFilterData(), kPropertiesTag);
        if (!list->state()->isLoading())
            fireAndForget(list->refresh(), kPropertiesTag);
    });
}

// Connects the bars to the shared list in both directions. Calls that start work use the list as
// their context and touch nothing of the screen; the refreshes use the screen, because they reach
// for _bars.
void PropertiesScreen::buildBars()
{
    PropertyList* list = _controller->list();
    _bars = new RegisterBars(_page, propertyFilters(_controller), propertyBarOptions());
    // Given as a function, so the field is looked up at the time of the request and not fixed to
    // the one present now.
    PageFocus::setSearchField(this, [this]() -> QWidget* { return searchField(); });
    // The list can still hold a search from an earlier visit; the field must show it, or the rows
    // would seem unfiltered.
    _bars->setSearchText(list->searchText());
    connect(_bars, &RegisterBars::searchRequested, list, [list](const QString& text) {
        fireAndForget(list->search(text), kPropertiesTag);
    });
    // Reset drops the landlord, status and type filters; the search stays.
    connect(_bars, &RegisterBars::resetRequested, list, [list] { fireAndForget(list->clearFilters(), kPropertiesTag); });
    connect(_bars, &RegisterBars::resetChipRequested, list, [list] { fireAndForget(list->clearFilters(), kPropertiesTag); });
    connect(list, &PagedListBase::queryChanged, this, [this] { _bars->refresh(); });
    // Landlords arrive on their own, after loadFilterData(), and without a change of query, so the
    // bars need this second signal to offer them.
    connect(_controller, &PropertyController::landlordsChanged, this, [this] { _bars->refresh(); });

    _landlord = new LandlordPickerField(LandlordPickerField::Host::desktopList, _controller);
    FilterWidgets::fitBarField(_landlord, 160);
    _bars->addToBar(_landlord, 1, QStringLiteral("Landlord"));
    // The picker and the landlord chip write the same query field. A pick without an id clears it
    // and leaves the other filters as they are.
    connect(_landlord, &LandlordPickerField::picked, list, [list](std::optional<qint64> id) {
        PropertyQuery q = list->query();
        q.landlordId = id;
        fireAndForget(list->applyFilters(q), kPropertiesTag);
    });
    _download = downloadControl(QStringLiteral("Download"), QStringLiteral("downloadButton"));
    _downloadChip = downloadControl(QStringLiteral("⤓"), QStringLiteral("downloadChip"));
    _downloadChip->setFixedWidth(40);
    _bars->addTrailing(_download);
    _bars->addChip(_downloadChip);
    // Both controls follow one export flag, whichever was clicked. The flag is also read once
    // here, since an export may be running on the shared controller when this screen opens.
    for (BusyButton* b : {_download, _downloadChip}) {
        connect(b, &QPushButton::clicked, this, [this] { fireAndForget(PropertyExportDialog::run(this, _controller), kPropertiesTag); });
        connect(_controller, &PropertyController::isExportingChanged, b, &BusyButton::setBusy);
        b->setBusy(_controller->isExporting());
    }
}

// Returns an outer widget that stays in the scaffold; only the inner _heading is shown or hidden
// with the width.
QWidget* PropertiesScreen::buildHeading()
{
    auto* title = new QWidget();
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    _heading = new QWidget();
    auto* heading = new QHBoxLayout(_heading);
    heading->setContentsMargins(0, 0, 0, 0);
    heading->addWidget(PlainLabel::make(QStringLiteral("All Properties"), 18, 800, ThemeController::current().textPrimary));
    heading->addStretch();
    _toggle = new QPushButton(QStringLiteral("Show Grid"));
    _toggle->setObjectName(QStringLiteral("layoutToggle"));
    _toggle->setFlat(true);
    _toggle->setStyleSheet(QStringLiteral("color: #2196F3;"));
    connect(_toggle, &QPushButton::clicked, this, [this] { setGrid(!*_grid); });
    heading->addWidget(_toggle);
    row->addWidget(_heading, 1);
    return title;
}

bool PropertiesScreen::isWide() const { return _page->isWide(); }
DelayedSearchField* PropertiesScreen::searchField() const { return _bars->searchField(); }
BusyButton* PropertiesScreen::downloadButton() const { return isWide() ? _download : _downloadChip; }

void PropertiesScreen::setGrid(bool grid)
{
    // Nothing is redrawn when the mode is already set, so the cards keep their place.
    if (*_grid == grid)
        return;
    *_grid = grid;
    // The button names the mode a click leads to, not the one on show.
    _toggle->setText(grid ? QStringLiteral("Show List") : QStringLiteral("Show Grid"));
    _page->cards()->setFlow(grid ? QListView::LeftToRight : QListView::TopToBottom);
    // The placeholders follow the mode too: three grid cards side by side, or four list cards one
    // under the other.
    _placeholders->setCards(propertyPlaceholder(grid), grid ? 3 : 4, grid ? Qt::Horizontal : Qt::Vertical);
    // The cards read the mode when drawn: the same rows, drawn again.
    _model->setRows(_model->rows());
}

// Carries out a choice from the row menu. A key that matches none of the three is ignored, and a
// property without a name is called "this property" when it is archived.
void PropertiesScreen::_handleMenuSelection(const QString& action, const PropertyListItem& row)
{
    if (!row.id)
        return;
    const QString id = QString::number(*row.id);
    if (action == QLatin1String("view"))
        propertiesNavigate(Routes::agentPropertyDetailPath(id));
    else if (action == QLatin1String("edit"))
        fireAndForget(_controller->showUpdatePropertyDialog(id, PropertyUpdateSource::table), kPropertiesTag);
    else if (action == QLatin1String("delete"))
        fireAndForget(_controller->archiveProperty(id, row.propertyName.value_or(QStringLiteral("this property"))),
                      kPropertiesTag);
}
