/*
 * Shows a landlord's properties as a table or as cards, both fed by one table model inside a
 * shared page scaffold. Search text and filter choices go from the toolbars or the filter sheet to
 * the controller, and the list's signals bring the result back: new rows go into the model, while
 * a changed query or total refreshes the filter boxes and texts. The two toolbars have a search
 * field each, and the handlers keep both at the same text. Both toolbars must be built before the
 * sync methods run, since those use the widgets of both without checking them. The static
 * formatters serve table and cards alike, so a property reads the same in either.
 */
#include "landlord_portal/screens/landlord_properties_screen.h"

#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "foundation/i18n/translations.h"
#include "foundation/json_readers.h"
#include "foundation/registry.h"
#include "landlord_portal/controllers/landlord_properties_controller.h"
#include "properties/properties_timings.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/filter_sheet.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/status_chip_delegate.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kLandlordPropertiesTag = QStringLiteral("LandlordPropertiesScreen");
const QColor kPurple600(0x8E, 0x24, 0xAA);
const QColor kIndigo600(0x39, 0x49, 0xAB);
const QColor kTeal600(0x00, 0x89, 0x7B);
const QColor kBlue600(0x1E, 0x88, 0xE5);
const QColor kOrange700(0xF5, 0x7C, 0x00);

QComboBox* filterBox(const QString& name)
{
    auto* box = new QComboBox();
    box->setObjectName(name);
    box->setFixedHeight(40);
    return box;
}

// Entry 0 means "no filter" and carries an invalid QVariant, which chosen() turns back into
// nullopt. The selection is restored from `current`, not from the box, so a box can be refilled at
// will, for example to get its labels in another language.
void fillBox(QComboBox* box, const QString& allKey, const QList<LandlordPropertiesController::Option>& options,
             const std::optional<QString>& current)
{
    // Keeps index changes from being announced while the box is half filled. The handlers in this
    // class listen to activated, which Qt emits for a user's choice and not for setCurrentIndex,
    // so refilling does not reload the list.
    box->blockSignals(true);
    box->clear();
    box->addItem(trKey(allKey), QVariant());
    for (const auto& o : options)
        box->addItem(o.label, o.value);
    // findData gives -1 for a value that is not among the options; max raises it to 0, so the box
    // shows the "all" entry instead of going blank.
    box->setCurrentIndex(current ? std::max(0, box->findData(*current)) : 0);
    box->blockSignals(false);
}

// The reverse of fillBox: the "all" entry, an index outside the box and an empty value each come
// back as nullopt, meaning no filter.
std::optional<QString> chosen(QComboBox* box, int index)
{
    const QVariant v = box->itemData(index);
    return v.isValid() && !v.toString().isEmpty() ? std::optional<QString>(v.toString()) : std::nullopt;
}
} // namespace

// Only the first letter of each part changes: "mixed_use" becomes "Mixed Use", while "LAND" stays
// as it is. Empty parts, as in "a__b", are skipped because they have no first character to write
// to; the join still gives them their space. An empty type stays empty, unlike a missing one.
QString LandlordPropertiesScreen::formatPropertyType(const std::optional<QString>& type)
{
    if (!type)
        return trKey(QStringLiteral("not_available"));
    QStringList parts = type->split(QLatin1Char('_'));
    for (QString& part : parts)
        if (!part.isEmpty())
            part[0] = part[0].toUpper();
    return parts.join(QLatin1Char(' '));
}

// A missing or empty part is left out together with its comma: a county alone is shown by itself,
// and only when both are absent does the "not available" text appear.
QString LandlordPropertiesScreen::formatLocation(const std::optional<QString>& city, const std::optional<QString>& county)
{
    QStringList parts;
    for (const auto& p : {city, county})
        if (p && !p->isEmpty())
            parts << *p;
    return parts.isEmpty() ? trKey(QStringLiteral("not_available")) : parts.join(QStringLiteral(", "));
}

QString LandlordPropertiesScreen::statusChipText(const std::optional<QString>& status)
{
    return status ? valueInWords(*status) : trKey(QStringLiteral("not_available"));
}

// Compares the whole word in lower case, so "Active" is green and "inactive" is not taken for
// "active". A missing or unknown status falls through to grey.
QColor LandlordPropertiesScreen::statusChipColor(const std::optional<QString>& status)
{
    const QString s = status.value_or(QString()).toLower();
    if (s == QLatin1String("active"))
        return Material::green;
    if (s == QLatin1String("inactive"))
        return Material::orange;
    return Material::grey500;
}

// Same matching as statusChipColor, on the raw value with its underscore and not on the formatted
// words. Anything else, a missing type included, is blue.
QColor LandlordPropertiesScreen::typeColor(const std::optional<QString>& type)
{
    const QString t = type.value_or(QString()).toLower();
    if (t == QLatin1String("residential"))
        return kPurple600;
    if (t == QLatin1String("commercial"))
        return kIndigo600;
    if (t == QLatin1String("mixed_use"))
        return kTeal600;
    if (t == QLatin1String("land"))
        return Material::green600;
    return kBlue600;
}

// Parsing only decides whether the text is a date-time; the result is cut from its first ten
// characters. "2024-03-05T23:30:00Z" gives "05/03/2024" in every time zone. A text that cannot be
// parsed gives an empty cell, a missing one "not available".
QString LandlordPropertiesScreen::formatCreated(const std::optional<QString>& createdAt)
{
    if (!createdAt)
        return trKey(QStringLiteral("not_available"));
    const auto parsed = JsonReaders::parseIsoDateTime(*createdAt);
    // The date as written: no zone conversion.
    return parsed ? QDate::fromString(createdAt->left(10), QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("dd/MM/yyyy"))
                  : QString();
}

// The order of the returned list is the column order, and the constructor relies on status being
// at index 3. The text lambdas look translations up when they are called, so they follow a change
// of language once the cells are read again.
QList<LandlordPropertyTableModel::Column> LandlordPropertiesScreen::columns()
{
    using Col = LandlordPropertyTableModel::Column;
    const QString na = QStringLiteral("not_available");
    Col name{.headerKey = QStringLiteral("property_name"), .weight = QFont::DemiBold};
    name.text = [na](const PropertyListItem& r) { return r.propertyName.value_or(trKey(na)); };
    name.decoration = [](const PropertyListItem&) { return QVariant(UiKit::icon(QStringLiteral("building"), QStringLiteral("building"), Material::blue, 18)); };
    Col code{.headerKey = QStringLiteral("property_code_short")};
    code.text = [na](const PropertyListItem& r) { return r.propertyCode.value_or(trKey(na)); };
    Col type{.headerKey = QStringLiteral("type")};
    type.text = [](const PropertyListItem& r) { return formatPropertyType(r.propertyType); };
    Col status{.headerKey = QStringLiteral("status")};
    status.text = [](const PropertyListItem& r) { return statusChipText(r.status); };
    // Hands the chip delegate the status colour twice, at a tenth of its opacity and at full
    // strength.
    status.value = [](const PropertyListItem& r) {
        const QColor c = statusChipColor(r.status);
        return StatusChipDelegate::colours(Material::withOpacity(c, 0.1), c);
    };
    Col location{.headerKey = QStringLiteral("location")};
    location.text = [](const PropertyListItem& r) { return formatLocation(r.city, r.county); };
    Col units{.headerKey = QStringLiteral("total_units")};
    units.text = [](const PropertyListItem& r) { return QString::number(r.totalUnits.value_or(0)); };
    Col created{.headerKey = QStringLiteral("created")};
    created.text = [](const PropertyListItem& r) { return formatCreated(r.createdAt); };
    Col actions = LandlordPropertyTableModel::keyedActionsCell(QStringLiteral("actions"));
    return {name, code, type, status, location, units, created, actions};
}

LandlordPropertiesScreen::LandlordPropertiesScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LandlordPropertiesScreen"));
    followTheme(this);
    // Only the address is kept: the registry's controller is not owned here and has to outlive the
    // screen. It also holds the search and filters that the screen reads back when it is built.
    _controller = &Registry::instance().find<LandlordPropertiesController>();
    LandlordPropertyList* list = _controller->list();
    _model = new LandlordPropertyTableModel(columns(), [](const PropertyListItem&) {
        return QList<RowAction>{{.key = QStringLiteral("view"), .text = trKey(QStringLiteral("view_details")),
                                 .color = Material::blue, .tooltip = trKey(QStringLiteral("view_details")),
                                 .icon = QStringLiteral("eye")}};
    }, this);
    ListPageScaffold::Options options;
    options.refresh = true;
    options.tableKeepsHeader = true;
    options.narrowFiltersSheet = true;
    options.errorsReportedElsewhere = true;
    options.pagerOnlyWhenPaged = true;
    _page = new ListPageScaffold(options, _model, list, this);
    (new QVBoxLayout(this))->setContentsMargins(0, 0, 0, 0);
    layout()->addWidget(_page);
    _page->table()->setObjectName(QStringLiteral("landlordPropertiesTable"));
    // Column 3 is status in columns(); adding or moving a column before it means changing this
    // number too. A view does not take ownership of its delegate, so the table is passed as parent
    // to have it deleted.
    _page->table()->setItemDelegateForColumn(3, new StatusChipDelegate(_page->table()));
    showRowButtons(_page->table(), {QStringLiteral("view")}, QStringLiteral("property_"));
    _page->cards()->setObjectName(QStringLiteral("landlordPropertyCards"));
    // The card is put together from the model row whenever the delegate asks for it, so it needs
    // no update of its own when rows change.
    _page->cards()->setItemDelegate(new AccentCardDelegate([this](int row) {
        const PropertyListItem& r = _model->row(row);
        const QColor type = typeColor(r.propertyType);
        AccentCard card;
        card.icon = QStringLiteral("building");
        card.tile = type;
        card.title = r.propertyName.value_or(trKey(QStringLiteral("not_available")));
        card.subtitle = r.propertyCode.value_or(trKey(QStringLiteral("not_available")));
        card.badge = statusChipText(r.status);
        card.badgeColour = statusChipColor(r.status);
        card.trailingIcon = QStringLiteral("eye");
        card.rows = {{QStringLiteral("📍"), formatLocation(r.city, r.county)}};
        card.panel = {{QString(), formatPropertyType(r.propertyType), type},
                      {QString(), QString::number(r.totalUnits.value_or(0)) + QStringLiteral(" ") + trKey(QStringLiteral("units")), {}}};
        return card;
    }, _page->cards()));

    auto* title = new QWidget();
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    // Created without text: syncTexts fills the title, the count and the empty message, both at
    // the start and after a change of language.
    _title = PlainLabel::make(QString(), 18, 700, ThemeController::current().textPrimary, QStringLiteral("myPropertiesTitle"));
    _count = PlainLabel::make(QString(), 13, 500, Material::grey600, QStringLiteral("propertiesCount"));
    titleRow->addWidget(_title);
    titleRow->addStretch(1);
    titleRow->addWidget(_count);
    _page->setTitleWidget(title);
    _page->setToolbar(buildToolbar(true));
    _page->setNarrowToolbar(buildToolbar(false));
    auto* empty = new QWidget();
    auto* emptyCol = new QVBoxLayout(empty);
    emptyCol->addStretch(1);
    _empty = PlainLabel::make(QString(), 15, 500, Material::grey600, QStringLiteral("emptyText"));
    _empty->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(_empty);
    emptyCol->addStretch(1);
    _page->setEmptyPanel(empty);

    connect(list, &PagedListBase::rowsChanged, _model, [this, list] {
        // A next page arrives as more rows at the end: they are added, so the cards keep their place.
        const int held = _model->rowCount();
        const QList<PropertyListItem>& rows = list->rows();
        // Compares the last row held with the row at the same place in the new list. With 20 rows
        // held and 40 arriving, a matching id at index 19 means only rows 20 to 39 are appended. A
        // list that is no longer than before, or has another id there, replaces everything. The
        // test for held above zero comes first because held - 1 would otherwise be -1.
        if (held > 0 && rows.size() > held && rows.at(held - 1).id == _model->row(held - 1).id)
            _model->appendRows(rows.mid(held));
        else
            _model->setRows(rows);
    });
    // The list may already hold rows from before this connection, and no signal will come for
    // those.
    _model->setRows(list->rows());
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) {
        // The index is checked against the rows now in the model before it is used, and a row
        // without an id opens nothing. The action's key is ignored, as "view" is the only action
        // offered.
        if (row >= 0 && row < _model->rowCount() && _model->row(row).id)
            _controller->navigateToPropertyDetails(QString::number(*_model->row(row).id));
    });
    // A pager move drops a search still waiting; a page size does not.
    connect(_page, &ListPageScaffold::pageRequested, this, [this] {
        for (DelayedSearchField* f : {_wideSearch, _narrowSearch})
            f->cancelPending();
    });
    connect(_page, &ListPageScaffold::filtersRequested, this, &LandlordPropertiesScreen::openFilterSheet);
    connect(list, &PagedListBase::queryChanged, this, [this] {
        syncFilters();
        syncTexts();
    });
    connect(list->state(), &PagedListState::totalChanged, this, &LandlordPropertiesScreen::syncTexts);
    onLanguageChange(this, [this] {
        syncFilters();
        syncTexts();
        // Setting the same rows again makes the views ask for their cell texts anew, now in the
        // new language.
        _model->setRows(_model->rows());
    });
    // Passed as a function because the answer depends on the layout at the moment of asking.
    PageFocus::setSearchField(this, [this]() -> QWidget* { return searchField(); });
    // A returning page shows the search in force.
    for (DelayedSearchField* f : {_wideSearch, _narrowSearch})
        f->setTextQuietly(_controller->searchQuery());
    syncFilters();
    // Has to come after the search text is put into the fields: the empty message and the Reset
    // button depend on it.
    syncTexts();
    // After the first frame; a load already on its way (the controller's first) is not sent again.
    QTimer::singleShot(0, this, [this] { fireAndForget(_controller->fetchProperties(), kLandlordPropertiesTag); });
}

// Both bars get a search field, but only the wide one creates the filter boxes and Reset; on the
// narrow one the filters are in the sheet. The sync methods use those widgets whichever layout is
// showing, so the wide bar is needed even on a narrow window.
QWidget* LandlordPropertiesScreen::buildToolbar(bool wide)
{
    auto* bar = new QWidget();
    bar->setObjectName(wide ? QStringLiteral("wideToolbar") : QStringLiteral("narrowToolbar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    DelayedSearchField::Options o;
    o.objectName = wide ? QStringLiteral("propertySearchField") : QStringLiteral("propertyMobileSearchField");
    o.clearAtOnce = true;
    o.delay = [] { return PropertyTimings::current().listSearchDelay; };
    auto* field = new DelayedSearchField(o);
    FilterWidgets::fitBarField(field);
    (wide ? _wideSearch : _narrowSearch) = field;
    connect(field, &DelayedSearchField::searchRequested, this, &LandlordPropertiesScreen::search);
    // Empties the other field as well, or the old search would reappear when the layout switches.
    // syncTexts is called directly, so the texts are right whether or not a quiet change emits
    // textChanged.
    connect(field, &DelayedSearchField::cleared, this, [this] {
        for (DelayedSearchField* f : {_wideSearch, _narrowSearch})
            if (f)
                f->setTextQuietly(QString());
        fireAndForget(_controller->clearSearch(), kLandlordPropertiesTag);
        syncTexts();
    });
    // Updates Reset and the empty message with each keystroke, before the delayed search is sent.
    connect(field, &QLineEdit::textChanged, this, [this] { syncTexts(); });
    row->addWidget(field, 1);
    if (!wide)
        return bar;
    _status = filterBox(QStringLiteral("statusFilter"));
    _type = filterBox(QStringLiteral("propertyTypeFilter"));
    row->addWidget(_status, 1);
    row->addWidget(_type, 1);
    // The choice must be stored first, since applyFilters takes no arguments and works from what
    // the controller holds.
    connect(_status, &QComboBox::activated, this, [this](int i) {
        _controller->setSelectedStatus(chosen(_status, i));
        fireAndForget(_controller->applyFilters(), kLandlordPropertiesTag);
    });
    connect(_type, &QComboBox::activated, this, [this](int i) {
        _controller->setSelectedPropertyType(chosen(_type, i));
        fireAndForget(_controller->applyFilters(), kLandlordPropertiesTag);
    });
    _reset = new QPushButton(QStringLiteral("Reset"));
    _reset->setObjectName(QStringLiteral("resetButton"));
    _reset->setAccessibleName(QStringLiteral("Reset"));
    _reset->setFixedHeight(40);
    row->addWidget(_reset);
    connect(_reset, &QPushButton::clicked, this, [this] {
        for (DelayedSearchField* f : {_wideSearch, _narrowSearch}) {
            // A search still waiting would otherwise fire after the reset and bring the old text
            // back.
            f->cancelPending();
            f->setTextQuietly(QString());
        }
        fireAndForget(_controller->clearFilters(), kLandlordPropertiesTag);
        syncTexts();
    });
    return bar;
}

DelayedSearchField* LandlordPropertiesScreen::searchField() const { return _page->isWide() ? _wideSearch : _narrowSearch; }

// Copies the text into the field that does not have it yet. The one being typed in already matches
// and is left alone, so its cursor is not disturbed. An empty text clears the search instead of
// searching for nothing.
void LandlordPropertiesScreen::search(const QString& text)
{
    for (DelayedSearchField* f : {_wideSearch, _narrowSearch})
        if (f->text() != text)
            f->setTextQuietly(text);
    fireAndForget(text.isEmpty() ? _controller->clearSearch() : _controller->searchProperties(text), kLandlordPropertiesTag);
}

// Goes one way, from the controller to the boxes. It also runs on a change of language, because
// the option labels are stored in the boxes as text.
void LandlordPropertiesScreen::syncFilters()
{
    fillBox(_status, QStringLiteral("all_statuses"), LandlordPropertiesController::statusOptions(), _controller->selectedStatus());
    fillBox(_type, QStringLiteral("all_types"), LandlordPropertiesController::propertyTypeOptions(),
            _controller->selectedPropertyType());
    _status->setAccessibleName(trKey(QStringLiteral("status")));
    _type->setAccessibleName(trKey(QStringLiteral("property_type")));
    // The dot follows the filters only, never the search text.
    _page->setFiltersActive(_controller->selectedStatus() || _controller->selectedPropertyType());
}

void LandlordPropertiesScreen::syncTexts()
{
    _title->setText(trKey(QStringLiteral("my_properties")));
    // The total reported by the list's state, not the number of rows loaded so far, which can be
    // smaller while pages are still to come.
    _count->setText(trParams(QStringLiteral("properties_count"), {{QStringLiteral("count"), QString::number(_controller->list()->state()->total())}}));
    for (DelayedSearchField* f : {_wideSearch, _narrowSearch})
        f->setPlaceholderText(trKey(QStringLiteral("search_properties")));
    // Both fields are asked because they can differ until the delayed search copies the text
    // across.
    const bool typed = !_wideSearch->text().isEmpty() || !_narrowSearch->text().isEmpty();
    // Only the field's text decides: filters alone are "no properties found".
    _empty->setText(trKey(typed ? QStringLiteral("no_properties_match_search") : QStringLiteral("no_properties_found")));
    _reset->setVisible(typed || _controller->selectedStatus() || _controller->selectedPropertyType());
}

// Builds new boxes at each opening, filled from the controller so that they start with the filters
// in force. A choice is applied at once, as in the wide toolbar, without waiting for the sheet to
// close.
void LandlordPropertiesScreen::openFilterSheet()
{
    auto* status = filterBox(QStringLiteral("sheetStatusFilter"));
    auto* type = filterBox(QStringLiteral("sheetPropertyTypeFilter"));
    fillBox(status, QStringLiteral("all_statuses"), LandlordPropertiesController::statusOptions(), _controller->selectedStatus());
    fillBox(type, QStringLiteral("all_types"), LandlordPropertiesController::propertyTypeOptions(),
            _controller->selectedPropertyType());
    status->setAccessibleName(QStringLiteral("Status"));
    type->setAccessibleName(QStringLiteral("Property Type"));
    // Capturing the box by pointer is sound here: the handler runs on that box's own signal, so
    // the box still exists.
    connect(status, &QComboBox::activated, this, [this, status](int i) {
        _controller->setSelectedStatus(chosen(status, i));
        fireAndForget(_controller->applyFilters(), kLandlordPropertiesTag);
    });
    connect(type, &QComboBox::activated, this, [this, type](int i) {
        _controller->setSelectedPropertyType(chosen(type, i));
        fireAndForget(_controller->applyFilters(), kLandlordPropertiesTag);
    });
    FilterSheet sheet;
    sheet.name = QStringLiteral("landlordPropertyFilters");
    sheet.fields = {{QStringLiteral("Status"), status}, {QStringLiteral("Property Type"), type}};
    sheet.closeName = QStringLiteral("closeFiltersButton");
    // "Clear all" empties the search field too.
    sheet.clearAll = [this] {
        for (DelayedSearchField* f : {_wideSearch, _narrowSearch}) {
            f->cancelPending();
            f->setTextQuietly(QString());
        }
        fireAndForget(_controller->clearFilters(), kLandlordPropertiesTag);
        syncTexts();
    };
    // The sheet lives in the coroutine's frame while it is open.
    fireAndForget([](FilterSheet open, QWidget* context, PagedListBase* list) -> QCoro::Task<void> {
        // The lambda captures nothing and gets all it needs as parameters. The lambda object is
        // gone once the statement ends, while the coroutine may still be suspended here; captures
        // would dangle, but parameters are kept in its frame.
        co_await open.open(context, list);
    }(std::move(sheet), this, _controller->list()),
                  kLandlordPropertiesTag);
}
