/*
 * Builds the wide property list and ties its widgets to the controller, which holds the rows,
 * filters and paging. User input goes one way: a filter, search or page control calls the
 * controller. The result comes back through the controller's signals, where sync() refills the
 * table and pager and syncFilters() resets the status box. The constructor connects everything,
 * draws the present state once and leaves the first load to the event loop. Row menu choices are
 * sent on by their key in _handleMenuSelection().
 */
#include "properties/screens/properties_desktop_screen.h"

#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "properties/controllers/property_controller.h"
#include "properties/properties_timings.h"
#include "properties/screens/add_property_dialog.h"
#include "properties/screens/landlord_picker_field.h"
#include "properties/screens/property_display.h"
#include "properties/screens/property_export_dialog.h"
#include "ui/widgets/page_focus.h"
#include "ui/dialogs/loading_card.h"
#include "ui/list/list_views.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Stacks a small caption over a control and sizes the control for the filter bar. The box has no
// parent here; it and the control inside it are owned by the screen once the bar is added to the
// outer layout.
QWidget* propertyCaptioned(const QString& caption, QWidget* control, int width)
{
    auto* box = new QWidget();
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(PlainLabel::make(caption, 12, 700, Material::grey700));
    FilterWidgets::fitBarField(control, width);
    col->addWidget(control);
    return box;
}

} // namespace

// Each column pulls its text from a row through a small function, so the model needs no knowledge
// of the property fields. Missing names and codes read "N/A" and a missing unit count reads 0. The
// order of the returned list is the order on screen, with the actions cell last.
QList<PropertyTableModel::Column> PropertiesDesktopScreen::columns()
{
    using Col = PropertyTableModel::Column;
    Col name{.headerText = QStringLiteral("PROPERTY NAME"), .weight = QFont::DemiBold, .width = 220};
    name.text = [](const PropertyListItem& r) { return r.propertyName.value_or(QStringLiteral("N/A")); };
    Col code{.headerText = QStringLiteral("CODE")};
    code.text = [](const PropertyListItem& r) { return r.propertyCode.value_or(QStringLiteral("N/A")); };
    Col type{.headerText = QStringLiteral("TYPE")};
    type.text = [](const PropertyListItem& r) { return PropertyDisplay::formatPropertyType(r.propertyType); };
    Col status{.headerText = QStringLiteral("STATUS"), .badge = true};
    status.text = [](const PropertyListItem& r) { return PropertyDisplay::statusText(r.status); };
    status.color = [](const PropertyListItem& r) { return PropertyDisplay::statusColors(r.status).text; };
    Col location{.headerText = QStringLiteral("LOCATION")};
    location.text = [](const PropertyListItem& r) { return PropertyDisplay::formatLocation(r.city, r.county); };
    Col units{.headerText = QStringLiteral("UNITS")};
    units.text = [](const PropertyListItem& r) { return QString::number(r.totalUnits.value_or(0)); };
    return {name, code, type, status, location, units, PropertyTableModel::actionsCell(QStringLiteral("ACTIONS"))};
}

PropertiesDesktopScreen::PropertiesDesktopScreen(PropertyController* controller, QWidget* parent)
    : QWidget(parent), _controller(controller)
{
    setObjectName(QStringLiteral("PropertiesDesktopScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(0);

    // Toolbar.
    auto* bar = new QHBoxLayout();
    bar->setSpacing(12);
    _search = new QLineEdit();
    _search->setObjectName(QStringLiteral("propertySearchField"));
    PageFocus::setSearchField(this, _search);
    _search->setPlaceholderText(QStringLiteral("Search..."));
    _search->setAccessibleName(QStringLiteral("Search"));
    _search->setClearButtonEnabled(true);
    // The text is restored before textChanged is connected further down, so reopening the screen
    // with an old search does not start a search from here.
    _search->setText(controller->searchQuery());
    bar->addWidget(propertyCaptioned(QStringLiteral("Search"), _search, 220), 0, Qt::AlignBottom);
    _landlord = new LandlordPickerField(LandlordPickerField::Host::desktopList, controller);
    bar->addWidget(propertyCaptioned(QStringLiteral("Landlord"), _landlord, 160), 0, Qt::AlignBottom);
    _status = new QComboBox();
    _status->setObjectName(QStringLiteral("statusFilter"));
    _status->setAccessibleName(QStringLiteral("Status"));
    _status->setPlaceholderText(QStringLiteral("Select"));
    // This entry carries an invalid QVariant, which the activated handler reads as no status
    // filter. It must stay at index 0, because syncFilters() selects that index when no status is
    // set.
    _status->addItem(QStringLiteral("All Statuses"), QVariant());
    for (const auto& o : PropertyController::statusOptions())
        _status->addItem(o.label, o.value);
    bar->addWidget(propertyCaptioned(QStringLiteral("Status"), _status, 140), 0, Qt::AlignBottom);
    auto* reset = new QPushButton(QStringLiteral("Reset"));
    reset->setObjectName(QStringLiteral("resetFiltersButton"));
    reset->setFlat(true);
    reset->setFixedHeight(40);
    bar->addWidget(reset, 0, Qt::AlignBottom);
    bar->addStretch(1);
    _download = new BusyButton(QStringLiteral("Download"));
    _download->setObjectName(QStringLiteral("downloadButton"));
    _download->setSpinner(16, Material::blue);
    _download->setFixedHeight(40);
    bar->addWidget(_download, 0, Qt::AlignBottom);
    auto* add = new QPushButton(QStringLiteral("+  Add Property"));
    add->setObjectName(QStringLiteral("addPropertyButton"));
    add->setAccessibleName(QStringLiteral("Add Property"));
    add->setFixedHeight(40);
    UiKit::styleFilledButton(add, Material::blue, 10, 14);
    bar->addWidget(add, 0, Qt::AlignBottom);
    outer->addLayout(bar);
    outer->addSpacing(16);
    outer->addWidget(UiKit::divider());

    // Table.
    _model = new PropertyTableModel(
        columns(),
        [](const PropertyListItem&) {
            // The first string of each action is the key that comes back through
            // rowActionRequested. _handleMenuSelection() compares against the same three keys, so
            // a key changed here must be changed there too.
            return QList<RowAction>{{QStringLiteral("view"), QStringLiteral("View Details"), Material::blue},
                                    {QStringLiteral("edit"), QStringLiteral("Edit"), Material::blue},
                                    {QStringLiteral("delete"), QStringLiteral("Delete"), Material::red600, true}};
        },
        this);
    _table = new ListTableView();
    _table->setObjectName(QStringLiteral("propertiesTable"));
    // A Qt view does not take ownership of its model, which is why the model was given the screen
    // as its parent.
    _table->setModel(_model);
    _table->horizontalHeader()->setStretchLastSection(false);
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    outer->addWidget(_table, 1);
    _loadingRow = new QWidget();
    _loadingRow->setObjectName(QStringLiteral("loadingRow"));
    _loadingRow->setFixedHeight(52);
    auto* ring = new QHBoxLayout(_loadingRow);
    ring->setContentsMargins(20, 0, 0, 0);
    ring->addWidget(new DotSpinner(Material::blue, 16));
    ring->addStretch();
    outer->addWidget(_loadingRow);

    _pager = new UnifiedTablePagination();
    _pager->setObjectName(QStringLiteral("propertiesPager"));
    outer->addWidget(_pager);
    outer->addSpacing(40);

    // The search: at once on every change, and once more a second after the last change.
    _searchDelay = new QTimer(this);
    // Single shot matters because start() on a running timer begins the wait again. A steady
    // typist keeps pushing the timeout back, and it fires once after the last restart.
    _searchDelay->setSingleShot(true);
    connect(_searchDelay, &QTimer::timeout, this, [this] {
        fireAndForget(_controller->searchProperties(_search->text()), QStringLiteral("properties"));
    });
    // An emptied field takes the clearSearch() path rather than searching for an empty text. The
    // clear button of the field also ends up here, since it changes the text.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            fireAndForget(_controller->clearSearch(), QStringLiteral("properties"));
        else
            fireAndForget(_controller->searchProperties(text), QStringLiteral("properties"));
    });
    auto restart = [this] { _searchDelay->start(PropertyTimings::current().listSearchDelay); };
    connect(_search, &QLineEdit::textChanged, this, restart);
    // Moving the cursor counts as activity too, so it restarts the wait even when the text stays
    // the same, and the search runs again afterwards.
    connect(_search, &QLineEdit::cursorPositionChanged, this, restart);

    // The filter is stored first and applied second, since applyFilters() is given no arguments
    // and has to find the new landlord in the controller. An id of nullopt removes the landlord
    // filter.
    connect(_landlord, &LandlordPickerField::picked, this, [this](std::optional<qint64> id) {
        _controller->setSelectedLandlordId(id);
        fireAndForget(_controller->applyFilters(), QStringLiteral("properties"));
    });
    // activated fires for a user's choice and not for setCurrentIndex(), so syncFilters() can move
    // the selection without setting the filter again and causing a loop.
    connect(_status, &QComboBox::activated, this, [this](int index) {
        const QVariant v = _status->itemData(index);
        _controller->setSelectedStatus(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
        fireAndForget(_controller->applyFilters(), QStringLiteral("properties"));
    });
    connect(reset, &QPushButton::clicked, this, [this] { fireAndForget(_controller->clearFilters(), QStringLiteral("properties")); });
    connect(_download, &QPushButton::clicked, this, [this] {
        fireAndForget(PropertyExportDialog::run(this, _controller), QStringLiteral("properties"));
    });
    connect(add, &QPushButton::clicked, this, [this] { fireAndForget(AddPropertyDialog::show(this), QStringLiteral("properties")); });
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString& key) {
        // The row number is checked against the model as it is now, so a request for a row that is
        // no longer there is dropped.
        if (row >= 0 && row < _model->rowCount())
            _handleMenuSelection(key, _model->row(row));
    });

    connect(controller, &PropertyController::filteredPropertiesChanged, this, &PropertiesDesktopScreen::sync);
    connect(controller, &PropertyController::isLoadingChanged, this, &PropertiesDesktopScreen::sync);
    connect(controller, &PropertyController::pagingChanged, this, &PropertiesDesktopScreen::sync);
    connect(controller, &PropertyController::filtersChanged, this, &PropertiesDesktopScreen::syncFilters);
    connect(controller, &PropertyController::isExportingChanged, _download, &BusyButton::setBusy);
    // The signal reports changes from now on; an export that was already running when the screen
    // opened needs this first read to show the button as busy.
    _download->setBusy(controller->isExporting());
    sync();
    syncFilters();

    // Runs once control is back in the event loop, after the constructor has finished. With the
    // screen as context object, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] {
        fireAndForget(_controller->loadFilterData(), QStringLiteral("properties"));
        fireAndForget(_controller->fetchProperties(), QStringLiteral("properties"));
    });
}

void PropertiesDesktopScreen::syncFilters()
{
    const auto status = _controller->selectedStatus();
    // With no status the box goes to "All Statuses" at index 0. A status that is not among the
    // items makes findData() return -1, which leaves nothing selected and shows the "Select"
    // placeholder.
    _status->setCurrentIndex(status ? _status->findData(*status) : 0);
}

void PropertiesDesktopScreen::sync()
{
    _model->setRows(_controller->filteredProperties());
    const bool empty = _controller->filteredProperties().isEmpty();
    // The loading row appears just for a first or emptied list. While rows are on screen they stay
    // visible during a load, and the pager is told through its isLoading value instead.
    _loadingRow->setVisible(empty && _controller->isLoading());
    _pager->setVisible(!empty);
    PagerState s;
    s.currentPage = _controller->currentPage();
    s.totalPages = _controller->totalPages();
    s.totalItems = _controller->totalItems();
    s.pageSize = _controller->pageSize();
    s.isLoading = _controller->isLoading();
    PropertyController* c = _controller;
    // The callbacks hold the controller pointer rather than the screen, and a fresh set is handed
    // over with every sync().
    s.onPrevious = [c] { c->loadPreviousPage(); };
    s.onNext = [c] { c->loadNextPage(); };
    s.onPageChanged = [c](int page) { fireAndForget(c->goToPage(page), QStringLiteral("properties")); };
    s.onPageSizeChanged = [c](int size) { fireAndForget(c->changePageSize(size), QStringLiteral("properties")); };
    _pager->setState(s);
}

void PropertiesDesktopScreen::_handleMenuSelection(const QString& action, const PropertyListItem& row)
{
    // Each action below needs the id, so a row without one is ignored before its value is read.
    if (!row.id)
        return;
    const QString id = QString::number(*row.id);
    if (action == QLatin1String("view")) {
        if (auto* router = RouterDelegate::root())
            router->toNamed(Routes::agentPropertyDetailPath(id));
    } else if (action == QLatin1String("edit")) {
        fireAndForget(_controller->showUpdatePropertyDialog(id, PropertyUpdateSource::table), QStringLiteral("properties"));
    } else if (action == QLatin1String("delete")) {
        // The name is passed along with the id, and a property without a name becomes "this
        // property".
        fireAndForget(_controller->archiveProperty(id, row.propertyName.value_or(QStringLiteral("this property"))),
                      QStringLiteral("properties"));
    }
}
