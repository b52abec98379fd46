/*
 * Shows one unit of a property in three tabs, drawn from the controller's selected unit and a
 * separately loaded list of files. Opening starts both loads: the unit is picked up from the
 * controller, by its change signal or when the fetch ends, and the files are returned to this
 * screen's own coroutine. DetailState holds whether there is a unit to show, and rebuild recreates
 * the tab contents from the current state. The screen can be closed during a request, so the
 * coroutines check a guarded pointer after a wait before they touch a member.
 */
#include "properties/screens/unit_details_screen.h"

#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "foundation/http/api_path.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "properties/controllers/property_controller.h"
#include "properties/screens/property_details_text.h"
#include "services/property_files/property_files_api_service.h"
#include "ui/dialogs/loading_card.h"
#include "ui/list/column_table_model.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/cached_image_widget.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/scroll_content.h"
#include "ui/widgets/ui_kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantMap>

namespace PT = PropertyDetailsText;
using LeaseRowModel = ColumnTableModel<QJsonObject>;

namespace {

// With no root router the call is dropped, and the button that led here does nothing.
void unitPageNavigate(const QString& path, const QVariant& args = {})
{
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(path, args);
}

// A missing key comes back as an undefined value, which is not the same as null, so a caller
// testing for absence has to check both.
QJsonValue unitPageValue(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)); }

// The fallback stands in for a missing key or a null, nothing else: {"tenant_email": null} reads
// "N/A", while a value that is present, even 0, goes through valueText.
QString unitPageText(const QJsonObject& o, const char* key, const QString& fallback = QStringLiteral("N/A"))
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isUndefined() || v.isNull() ? fallback : PT::valueText(v);
}

// The colour is looked up from the raw status, not from the worded text on the badge. Fill and
// border are the same colour at 10 and 30 percent opacity.
PlainLabel* unitPageBadge(const std::optional<QString>& status)
{
    const QColor c = PT::statusBadgeColour(status.value_or(QString()));
    auto* badge = PlainLabel::make(status ? valueInWords(*status) : QStringLiteral("N/A"), 10, 700, c, QStringLiteral("statusBadge"));
    QColor fill = c, line = c;
    fill.setAlphaF(0.1);
    line.setAlphaF(0.3);
    // Appended to the label's present sheet, because setStyleSheet would otherwise drop what is
    // already set there.
    badge->setStyleSheet(badge->styleSheet() + QStringLiteral("background: %1; border: 1px solid %2; border-radius: 4px; padding: 2px 6px;")
                                                   .arg(UiKit::css(fill), UiKit::css(line)));
    return badge;
}

QWidget* unitPageInfoItem(const QString& label, const QString& value, const QString& icon)
{
    auto* w = new QWidget();
    w->setObjectName(QStringLiteral("infoItem_") + label);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(UiKit::iconLabel(icon, QStringLiteral("circle"), QColor(0x1E88E5), 18), 0, Qt::AlignTop);
    auto* col = new QVBoxLayout();
    col->setSpacing(2);
    col->addWidget(PlainLabel::make(label, 12, 400, Material::grey600));
    auto* v = PlainLabel::make(PT::infoValue(label, value), 14, 500, ThemeController::current().textPrimary, QStringLiteral("infoItemValue"));
    // An ignored width keeps a long value, such as an email address, from forcing the row and the
    // page wider; the label takes whatever width is left over.
    v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(v);
    row->addLayout(col, 1);
    return w;
}

// A resizable widget follows the width of the viewport. Without that setting the page would keep
// its own preferred size, whatever the window does.
QScrollArea* unitPageScroll(const QString& name)
{
    auto* s = new QScrollArea();
    s->setObjectName(name);
    s->setWidgetResizable(true);
    s->setFrameShape(QFrame::NoFrame);
    return s;
}

// The equal stretches above and below hold the text at mid-height when the scroll area makes this
// widget taller than the text.
QWidget* unitPageCentred(const QString& text, const QString& name)
{
    auto* w = new QWidget();
    auto* col = new QVBoxLayout(w);
    col->addStretch();
    auto* l = PlainLabel::make(text, 15, 500, Material::grey600, name);
    l->setAlignment(Qt::AlignCenter);
    col->addWidget(l);
    col->addStretch();
    return w;
}

} // namespace

// The controller and the file service are borrowed from the registry, so both have to be
// registered before this screen is made. _detail is created before the scaffold, which takes it as
// an argument.
UnitDetailsScreen::UnitDetailsScreen(QString propertyId, QString unitId, QWidget* parent)
    : QWidget(parent), _propertyId(std::move(propertyId)), _unitId(std::move(unitId)),
      _c(&Registry::instance().find<PropertyController>()), _files(&Registry::instance().find<PropertyFilesApiService>())
{
    setObjectName(QStringLiteral("UnitDetailsScreen"));
    followTheme(this);
    const QString propertyPart = _propertyId;
    // DetailState is given the unit id alone, so the check brings in the property id by a copied
    // capture. Both must be whole numbers, as both go into the request.
    _detail = new DetailState(_unitId, [propertyPart](const QString& id) {
        return ApiPath::isIntegerId(propertyPart) && ApiPath::isIntegerId(id);
    }, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scaffold = new DetailPageScaffold({.title = QStringLiteral("Unit Details"), .notFoundText = QStringLiteral("Unit details not found"),
                                        .notFoundRetry = QStringLiteral("Retry")},
                                       _detail);
    outer->addWidget(_scaffold);
    _filesButton = UiKit::iconButton(QStringLiteral("photo"), QStringLiteral("photo"), QStringLiteral("Manage unit files"),
                                     ThemeController::current().textPrimary, 22);
    _filesButton->setObjectName(QStringLiteral("manageUnitFilesButton"));
    _filesButton->setAccessibleName(QStringLiteral("Manage unit files"));
    connect(_filesButton, &QToolButton::clicked, this, &UnitDetailsScreen::openFiles);
    _scaffold->addBarWidget(_filesButton);
    _overview = unitPageScroll(QStringLiteral("unitOverviewTab"));
    _tenancy = unitPageScroll(QStringLiteral("unitTenancyTab"));
    _maintenance = unitPageScroll(QStringLiteral("unitMaintenanceTab"));
    _scaffold->addTab(QStringLiteral("Overview"), _overview);
    _scaffold->addTab(QStringLiteral("Tenancy History"), _tenancy);
    _scaffold->addTab(QStringLiteral("Maintenance"), _maintenance);
    // Measured on the parent, because this widget has not been laid out yet and has no useful
    // width of its own. Later checks in widthCrossed measure the screen itself.
    _wide = Responsive::isWide(parent);
    // A narrow tab bar gets scroll buttons to reach tabs that do not fit; a wide one does without.
    _scaffold->tabs()->tabBar()->setUsesScrollButtons(!_wide);

    connect(_scaffold, &DetailPageScaffold::loadRequested, this, [this] { fireAndForget(retry(), "properties"); });
    // Back leads to the property's page by its path, whichever page the user came from.
    connect(_scaffold, &DetailPageScaffold::backRequested, this,
            [this] { unitPageNavigate(Routes::agentPropertyDetailPath(_propertyId)); });
    // This signal and the controller's both end in rebuild, so it can run more than once during a
    // single load. It therefore works from the current state and not from what has just changed.
    connect(_detail, &DetailState::changed, this, &UnitDetailsScreen::rebuild);
    // syncShown has to come first: rebuild draws no tabs while _detail is not showing.
    connect(_c, &PropertyController::selectedUnitChanged, this, [this] {
        syncShown();
        rebuild();
    });
    // Both side by side on opening.
    fireAndForget(loadUnit(), "properties");
    // A QCoro task starts running as soon as it is called, up to its first real wait, and
    // loadUnitFiles calls rebuild before that point. The scaffold, the tabs and the connections
    // above therefore have to exist by now.
    fireAndForget(loadUnitFiles(), "properties");
    followWidth(this, [this] { widthCrossed(); });
}

// The selected unit lives in the controller and may be a different one from this page's, so its id
// is compared with the route's: a selected unit 12 is ignored on the page of unit 13. Without an
// open load in _load nothing is marked as shown either.
void UnitDetailsScreen::syncShown()
{
    const auto& u = _c->selectedUnit();
    if (_load && u && u->id && QString::number(*u->id) == _unitId)
        _detail->show(*_load, _unitId);
}

QCoro::Task<void> UnitDetailsScreen::loadUnit()
{
    // QPointer turns null when the screen is deleted, which lets the code after the wait notice
    // it.
    QPointer<UnitDetailsScreen> self(this);
    auto load = _detail->begin();
    if (!load)
        co_return; // an id that is not a whole number sends nothing
    // Stored before the wait, because selectedUnitChanged can fire while the fetch is still
    // running, and syncShown needs the load at that moment to show the unit.
    _load = load;
    co_await _c->fetchUnitDetails(_propertyId, _unitId);
    if (!self)
        co_return;
    // Covers a fetch that ends without the change signal. If the signal has already come, this
    // repeats the same check.
    syncShown();
    // Still nothing on show means that no unit with this id arrived. The local `load` is passed,
    // since _load may by now belong to a later call.
    if (!_detail->isShowing())
        _detail->showNotFound(*load);
    // A second load may have started during the wait and put its own entry in _load. That one has
    // to stay, so the member is cleared only while this call's load is the current one.
    if (_load && load->isCurrent())
        _load.reset();
}

// Runs the two loads one after the other, unlike on opening. The check in between is needed
// because loadUnitFiles is a member call and the screen may be gone after the first wait.
QCoro::Task<void> UnitDetailsScreen::retry()
{
    QPointer<UnitDetailsScreen> self(this);
    co_await loadUnit();
    if (self)
        co_await loadUnitFiles();
}

QCoro::Task<void> UnitDetailsScreen::loadUnitFiles()
{
    const auto propertyNo = ApiPath::strictInteger(_propertyId);
    const auto unitNo = ApiPath::strictInteger(_unitId);
    // Leaves before the loading flag is raised, so ids that are not whole numbers send nothing,
    // show no spinner and emit no filesChanged.
    if (!propertyNo || !unitNo)
        co_return;
    QPointer<UnitDetailsScreen> self(this);
    // Redrawn at once so that the files card changes to its spinner. If the unit is not on show
    // yet, rebuild stops early, and the flag takes effect when the unit's own rebuild draws the
    // card.
    _isLoadingFiles = true;
    rebuild();
    // The answer is gathered in a local, so neither success nor failure touches the screen until
    // the check below has shown that it still exists.
    QList<PropertyFile> files;
    try {
        const std::optional<qint64> unit = *unitNo;
        const PropertyFileListResponse answer = co_await _files->getPropertyFiles(*propertyNo, unit);
        files = answer.files;
    } catch (...) {
        files.clear(); // silent: the card shows its empty panel
    }
    if (!self)
        co_return;
    // Success and failure both arrive here, so a failed reload replaces the files held before with
    // an empty list.
    _unitFiles = files;
    _isLoadingFiles = false;
    // Emitted with the new list and the cleared flag in place, but before the card is redrawn. A
    // listener that needs the new widgets has to wait for contentRebuilt.
    Q_EMIT filesChanged();
    rebuild();
}

// Shared by the bar button and by the card's Manage and Upload buttons. The unit id is passed
// along when the controller holds a unit; without one the files page opens with no initial unit.
void UnitDetailsScreen::openFiles()
{
    QVariantMap args;
    const auto& u = _c->selectedUnit();
    if (u && u->id)
        args.insert(QStringLiteral("initialUnitId"), *u->id);
    unitPageNavigate(Routes::agentPropertyFilesPath(_propertyId), args);
}

// Redraws on a change between wide and narrow, not on each resize. _wide is set before rebuild
// because the builders read it for their column counts and thumbnail sizes.
void UnitDetailsScreen::widthCrossed()
{
    const bool wide = Responsive::isWide(this);
    if (wide != _wide) {
        _wide = wide;
        _scaffold->tabs()->tabBar()->setUsesScrollButtons(!_wide);
        rebuild();
    }
}

void UnitDetailsScreen::rebuild()
{
    // Both halves matter: _detail says that this page's load succeeded, and the controller must
    // still hold a unit, because it is dereferenced below.
    const bool shown = _detail->isShowing() && _c->selectedUnit();
    // Here the title falls back to its default and the tabs are left as they were, without
    // contentRebuilt being emitted.
    if (!shown) {
        _scaffold->setTitle(QStringLiteral("Unit Details"));
        _scaffold->setSubtitle(QString());
        return;
    }
    // This refers to the controller's own unit, so the handlers made by the builders must copy
    // what they need and not keep the reference.
    const PropertyUnit& unit = *_c->selectedUnit();
    _scaffold->setTitle(unit.unitLabel.value_or(QStringLiteral("Unit Details")));
    _scaffold->setSubtitle(unit.propertyName.value_or(QStringLiteral("Property")));
    // Each tab gets a newly built widget tree. Do not hold a pointer to a widget inside a tab
    // across a rebuild; find it again by its object name after contentRebuilt.
    ScrollContent::replace(_overview, buildOverview(unit));
    ScrollContent::replace(_tenancy, buildTenancy(unit));
    ScrollContent::replace(_maintenance, buildMaintenance(unit));
    Q_EMIT contentRebuilt();
}

// Stacks the cards from top to bottom. The occupant card appears only when the unit carries an
// occupant object; the files card is built from this screen's own list and not from `unit`.
QWidget* UnitDetailsScreen::buildOverview(const PropertyUnit& unit)
{
    const AppTheme theme = ThemeController::current();
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("unitOverview"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(24);

    // Header.
    {
        QVBoxLayout* c = nullptr;
        Card* card = UiKit::card(&c, 20);
        card->setObjectName(QStringLiteral("unitHeaderCard"));
        auto* row = new QHBoxLayout();
        auto* tile = UiKit::iconLabel(QStringLiteral("door"), QStringLiteral("home"), Qt::white, 28);
        tile->setStyleSheet(QStringLiteral("background: #1E88E5; border-radius: 12px; padding: 12px;"));
        row->addWidget(tile);
        auto* texts = new QVBoxLayout();
        texts->addWidget(PlainLabel::make(unit.unitLabel.value_or(QStringLiteral("Unit")), 24, 700, theme.textPrimary,
                                          QStringLiteral("unitHeaderLabel")));
        auto* line = new QHBoxLayout();
        line->addWidget(unitPageBadge(unit.status));
        line->addSpacing(8);
        line->addWidget(PlainLabel::make(QStringLiteral("Unit Code: ") + unit.unitCode.value_or(QStringLiteral("N/A")), 13, 400,
                                         Material::grey600, QStringLiteral("unitCodeText")));
        line->addStretch();
        texts->addLayout(line);
        row->addLayout(texts, 1);
        c->addLayout(row);
        col->addWidget(card);
    }

    // Key figures: four to a line when wide, two otherwise.
    {
        // A summary that is not an object is treated as an empty one, so the lookup below yields
        // an undefined value for amountOf to turn into an amount.
        const QJsonObject revenue = unit.revenueSummary.isObject() ? unit.revenueSummary.toObject() : QJsonObject();
        // The tile goes by the unit's status, while the occupant card further down goes by the
        // occupant object. The two are read independently, so one can be present without the other
        // agreeing.
        const bool occupied = PT::isOccupied(unit.status);
        struct Stat {
            QString label, value, icon;
            QColor colour;
        };
        const QList<Stat> stats{
            {QStringLiteral("Rent Amount"), PT::currency(unit.rentAmount.value_or(Money())), QStringLiteral("cash"), QColor(0x43A047)},
            {QStringLiteral("Agent Commission"), PT::commissionText(unit.agentCommissionRate), QStringLiteral("percentage"),
             QColor(0x8E24AA)},
            {QStringLiteral("Total Revenue"), PT::currency(PT::amountOf(revenue.value(QStringLiteral("total_revenue")))),
             QStringLiteral("chart-line"), QColor(0x1E88E5)},
            {QStringLiteral("Maintenance Cost"), PT::currency(unit.totalMaintenanceCost.value_or(Money())), QStringLiteral("tool"),
             QColor(0xFB8C00)},
            {QStringLiteral("Occupancy"), occupied ? QStringLiteral("Occupied") : QStringLiteral("Vacant"), QStringLiteral("user"),
             occupied ? QColor(0x8E24AA) : Material::grey600},
        };
        auto* grid = new QGridLayout();
        grid->setSpacing(20);
        // With five tiles in a wide window, index 4 goes to row 1, column 0. In a narrow one the
        // rows hold two, two and one.
        const int perLine = _wide ? 4 : 2;
        for (int i = 0; i < stats.size(); ++i) {
            QVBoxLayout* c = nullptr;
            Card* card = UiKit::card(&c, 16);
            card->setObjectName(QStringLiteral("stat_") + stats[i].label);
            c->addWidget(UiKit::iconLabel(stats[i].icon, QStringLiteral("circle"), stats[i].colour, 22));
            c->addWidget(PlainLabel::make(stats[i].label, 13, 400, Material::grey600));
            auto* v = PlainLabel::make(stats[i].value, 18, 700, stats[i].colour, QStringLiteral("statValue"));
            // Lets a long amount give way to the tile's width instead of widening its column.
            v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            c->addWidget(v);
            grid->addWidget(card, i / perLine, i % perLine);
        }
        // Equal stretch gives the columns an equal share of the spare width, even where the last
        // line holds a single tile.
        for (int i = 0; i < perLine; ++i)
            grid->setColumnStretch(i, 1);
        col->addLayout(grid);
    }

    // Current occupant.
    if (unit.currentOccupant.isObject()) {
        const QJsonObject o = unit.currentOccupant.toObject();
        QVBoxLayout* c = nullptr;
        Card* card = UiKit::card(&c, 20);
        card->setObjectName(QStringLiteral("currentOccupantCard"));
        c->addWidget(PlainLabel::make(QStringLiteral("Current Occupant"), 18, 700, theme.textPrimary));
        auto* row = new QHBoxLayout();
        const QJsonValue name = unitPageValue(o, "tenant_name");
        // Only a JSON string counts as a name. A null, a number or a missing key shows "Unknown
        // Tenant", with an avatar made from "U".
        const bool named = name.isString();
        row->addWidget(AvatarUtils::getTextAvatar(named ? name.toString() : QStringLiteral("U")));
        auto* who = new QVBoxLayout();
        who->addWidget(PlainLabel::make(named ? name.toString() : QStringLiteral("Unknown Tenant"), 16, 600, theme.textPrimary,
                                        QStringLiteral("occupantName")));
        who->addWidget(PlainLabel::make(QStringLiteral("Since: ") + PT::dateText(unitPageValue(o, "lease_start_date"),
                                                                                  QStringLiteral("dd/MM/yyyy")),
                                        12, 400, Material::grey600, QStringLiteral("occupantSince")));
        row->addLayout(who, 1);
        auto* view = new QPushButton(QStringLiteral("View Tenant"));
        view->setObjectName(QStringLiteral("viewTenantButton"));
        const QJsonValue tenantId = unitPageValue(o, "tenant_id");
        // The id may arrive as a number or as text; valueText brings both to the text that the
        // route needs.
        const QString tenantText = tenantId.isUndefined() || tenantId.isNull() ? QString() : PT::valueText(tenantId);
        // Without a tenant id there is no page to open.
        view->setEnabled(!tenantText.trimmed().isEmpty());
        // The id is captured as text, so the handler does not depend on the unit still being
        // selected when the button is pressed. `this` is there just to end the connection with the
        // screen.
        connect(view, &QPushButton::clicked, this, [tenantText] { unitPageNavigate(Routes::agentTenantDetailPath(tenantText)); });
        row->addWidget(view);
        c->addLayout(row);
        c->addWidget(UiKit::divider());
        auto* items = new QHBoxLayout();
        items->setSpacing(40);
        items->addWidget(unitPageInfoItem(QStringLiteral("Email"), unitPageText(o, "tenant_email"), QStringLiteral("mail")), 1);
        items->addWidget(unitPageInfoItem(QStringLiteral("Phone"), unitPageText(o, "tenant_phone"), QStringLiteral("phone")), 1);
        c->addLayout(items);
        col->addWidget(card);
    }

    col->addWidget(buildFilesCard());

    // Details.
    {
        QVBoxLayout* c = nullptr;
        Card* card = UiKit::card(&c, 20);
        card->setObjectName(QStringLiteral("unitDetailsCard"));
        c->addWidget(PlainLabel::make(QStringLiteral("Unit Details"), 18, 700, theme.textPrimary));
        // Absent numbers read "N/A", while a stored 0 is shown as 0.
        auto num = [](const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("N/A"); };
        const QList<std::tuple<QString, QString, QString>> items{
            {QStringLiteral("Type"), unit.unitType ? PT::capitalise(*unit.unitType) : QStringLiteral("N/A"), QStringLiteral("category")},
            {QStringLiteral("Bedrooms"), num(unit.bedrooms), QStringLiteral("bed")},
            {QStringLiteral("Bathrooms"), num(unit.bathrooms), QStringLiteral("bath")},
            {QStringLiteral("Floor"), unit.floorLabel.value_or(QStringLiteral("N/A")), QStringLiteral("stairs")},
            {QStringLiteral("Square Feet"), num(unit.squareFeet) + QStringLiteral(" sqft"), QStringLiteral("ruler")},
            {QStringLiteral("Agent Commission"), PT::commissionText(unit.agentCommissionRate), QStringLiteral("percentage")},
            {QStringLiteral("Availability"), unit.availabilityDate.value_or(QStringLiteral("N/A")), QStringLiteral("calendar")},
        };
        auto* grid = new QGridLayout();
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(16);
        // Seven items in three columns fill rows 0 and 1 and leave index 6 alone in row 2. With
        // one column the row is simply the index.
        const int columns = _wide ? 3 : 1;
        for (int i = 0; i < items.size(); ++i)
            grid->addWidget(unitPageInfoItem(std::get<0>(items[i]), std::get<1>(items[i]), std::get<2>(items[i])), i / columns,
                            i % columns);
        c->addLayout(grid);
        // Missing and empty notes both leave out the divider and the heading, so no bare title is
        // shown.
        if (unit.notes && !unit.notes->isEmpty()) {
            c->addWidget(UiKit::divider());
            c->addWidget(PlainLabel::make(QStringLiteral("Notes"), 14, 700, theme.textPrimary));
            auto* notes = PlainLabel::make(*unit.notes, 14, 400, Material::grey700, QStringLiteral("unitNotes"));
            notes->setWordWrap(true);
            c->addWidget(notes);
        }
        col->addWidget(card);
    }
    col->addStretch();
    return page;
}

// The heading with its counts and the Manage button come first in each case. Below them stands one
// of three things: the spinner, the empty panel, or thumbnails followed by file rows.
QWidget* UnitDetailsScreen::buildFilesCard()
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* c = nullptr;
    Card* card = UiKit::card(&c, 20);
    card->setObjectName(QStringLiteral("unitFilesCard"));
    // Keeps the order of the files but not their positions, so an index into `images` must not be
    // used on _unitFiles.
    QList<PropertyFile> images;
    for (const PropertyFile& f : _unitFiles)
        if (f.isImage())
            images.append(f);
    auto* head = new QHBoxLayout();
    head->addWidget(UiKit::iconLabel(QStringLiteral("photo"), QStringLiteral("photo"), QColor(0x3949AB), 22));
    auto* titles = new QVBoxLayout();
    titles->addWidget(PlainLabel::make(QStringLiteral("Unit Files & Images"), 16, 700, theme.textPrimary));
    titles->addWidget(PlainLabel::make(QStringLiteral("%1 files \u2022 %2 images").arg(_unitFiles.size()).arg(images.size()), 12,
                                       400, Material::grey600, QStringLiteral("unitFilesCounts")));
    head->addLayout(titles, 1);
    auto* manage = new QPushButton(QStringLiteral("Manage"));
    manage->setObjectName(QStringLiteral("manageFilesButton"));
    connect(manage, &QPushButton::clicked, this, &UnitDetailsScreen::openFiles);
    head->addWidget(manage);
    c->addLayout(head);
    // Tested before the empty case; otherwise the first load would claim that there are no files
    // while the request is still running. During a reload the counts above are still those of the
    // previous list.
    if (_isLoadingFiles) {
        auto* ring = new DotSpinner(Material::blue, 24);
        ring->setObjectName(QStringLiteral("unitFilesLoading"));
        c->addWidget(ring, 0, Qt::AlignHCenter);
        return card;
    }
    if (_unitFiles.isEmpty()) {
        auto* panel = new QWidget();
        panel->setObjectName(QStringLiteral("unitFilesEmpty"));
        panel->setAttribute(Qt::WA_StyledBackground);
        panel->setStyleSheet(QStringLiteral("#unitFilesEmpty { background: #F5F5F5; border-radius: 12px; }"));
        auto* pcol = new QVBoxLayout(panel);
        pcol->addWidget(UiKit::iconLabel(QStringLiteral("photo-off"), QStringLiteral("photo"), Material::grey500, 40), 0,
                        Qt::AlignHCenter);
        auto* text = PlainLabel::make(QStringLiteral("No files uploaded for this unit yet"), 14, 500, Material::grey600,
                                      QStringLiteral("unitFilesEmptyText"));
        text->setAlignment(Qt::AlignCenter);
        pcol->addWidget(text);
        auto* upload = new QPushButton(QStringLiteral("Upload Files"));
        upload->setObjectName(QStringLiteral("uploadFilesButton"));
        connect(upload, &QPushButton::clicked, this, &UnitDetailsScreen::openFiles);
        pcol->addWidget(upload, 0, Qt::AlignHCenter);
        c->addWidget(panel);
        return card;
    }
    // With six images a wide window shows four and a narrow one three; with two images both show
    // two. The explicit int lets std::min compare a list size with a plain number.
    const int thumbs = std::min<int>(images.size(), _wide ? 4 : 3);
    if (thumbs > 0) {
        auto* strip = new QHBoxLayout();
        strip->setSpacing(8);
        for (int i = 0; i < thumbs; ++i) {
            auto* image = new CachedImageWidget(images[i].viewUrl.value_or(QString()), std::nullopt, _wide ? 120 : 96,
                                                QStringLiteral("photo-off"));
            image->setObjectName(QStringLiteral("unitThumb%1").arg(i));
            image->setProperty("imageUrl", images[i].viewUrl.value_or(QString()));
            strip->addWidget(image, 1);
        }
        c->addLayout(strip);
        c->addSpacing(12);
    }
    // Lists the first three files of whatever kind, in the order held. An image among them
    // therefore appears both as a thumbnail and as a row.
    for (int i = 0; i < std::min<int>(3, _unitFiles.size()); ++i) {
        const PropertyFile& f = _unitFiles[i];
        auto* row = new QWidget();
        row->setObjectName(QStringLiteral("unitFileRow%1").arg(i));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->addWidget(UiKit::iconLabel(f.isImage() ? QStringLiteral("photo") : QStringLiteral("file-text"),
                                         QStringLiteral("file"), Material::grey600, 20));
        auto* texts = new QVBoxLayout();
        // The first name that is present wins, even if it is empty. The subtitle below is
        // stricter: an empty description gives way to the category, and a missing category to
        // "File".
        const QString title = f.originalFileName ? *f.originalFileName
                              : f.fileName       ? *f.fileName
                                                 : QStringLiteral("Unnamed file");
        auto* t = PlainLabel::make(title, 14, 500, theme.textPrimary, QStringLiteral("fileTitle"));
        t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(t);
        const QString subtitle = f.description && !f.description->isEmpty()
                                     ? *f.description
                                     : (f.fileCategory ? PT::capitalise(*f.fileCategory) : QStringLiteral("File"));
        texts->addWidget(PlainLabel::make(subtitle, 12, 400, Material::grey600, QStringLiteral("fileSubtitle")));
        line->addLayout(texts, 1);
        // The profile flag as the file writes itself out.
        if (f.toJson().value(QStringLiteral("is_profile_photo")).toBool()) {
            auto* star = UiKit::iconLabel(QStringLiteral("star"), QStringLiteral("star"), QColor(0xFFB300), 18);
            star->setObjectName(QStringLiteral("profileStar"));
            line->addWidget(star);
        }
        c->addWidget(row);
    }
    return card;
}

// Turns the unit's past leases into a read-only table sized to its rows, or into a centred message
// when there are none.
QWidget* UnitDetailsScreen::buildTenancy(const PropertyUnit& unit)
{
    QList<QJsonObject> rows;
    if (unit.tenancyHistory)
        for (const QJsonValue& v : *unit.tenancyHistory)
            if (v.isObject())
                rows.append(v.toObject());
    // Reached for a missing list, an empty one, and one whose entries are not objects, since those
    // were skipped above.
    if (rows.isEmpty())
        return unitPageCentred(QStringLiteral("No past tenancy history found."), QStringLiteral("noTenancyText"));
    auto column = [](const QString& header, std::function<QString(const QJsonObject&)> text) {
        LeaseRowModel::Column c{.headerText = header};
        c.text = std::move(text);
        return c;
    };
    // A status that is not a string reads "N/A" here, and the colour lambda below makes the same
    // test so that text and badge colour agree.
    auto status = column(QStringLiteral("Status"), [](const QJsonObject& o) {
        const QJsonValue s = o.value(QStringLiteral("lease_status"));
        return s.isString() ? s.toString() : QStringLiteral("N/A");
    });
    status.badge = true;
    status.color = [](const QJsonObject& o) {
        const QJsonValue s = o.value(QStringLiteral("lease_status"));
        return PT::statusBadgeColour(s.isString() ? s.toString() : QString());
    };
    // The text lambdas stay in the model and run whenever a cell is drawn, so they take what they
    // need from the row passed in and capture nothing from this call.
    QList<LeaseRowModel::Column> columns{
        column(QStringLiteral("Tenant"), [](const QJsonObject& o) { return unitPageText(o, "tenant_name"); }),
        column(QStringLiteral("Lease Code"), [](const QJsonObject& o) { return unitPageText(o, "lease_code"); }),
        column(QStringLiteral("Period"), [](const QJsonObject& o) {
            return PT::dateText(o.value(QStringLiteral("lease_start_date")), QStringLiteral("MMM yyyy")) + QStringLiteral(" - ") +
                   PT::dateText(o.value(QStringLiteral("lease_end_date")), QStringLiteral("MMM yyyy"));
        }),
        status,
    };
    auto* page = new QWidget();
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 20, 20, 20);
    QVBoxLayout* c = nullptr;
    Card* card = UiKit::card(&c, 0);
    card->setRadius(16);
    // The card is the model's parent, so the model goes away with the card when the tab's content
    // is replaced. The empty second argument means that the rows offer no actions.
    auto* model = new LeaseRowModel(columns, {}, card);
    model->setRows(rows);
    auto* table = new ListTableView();
    table->setObjectName(QStringLiteral("tenancyTable"));
    table->setModel(model);
    // Grows with the number of leases, so the page scrolls rather than the table: two leases give
    // 52 * 3 + 6 = 162.
    table->setFixedHeight(52 * (rows.size() + 1) + 6);
    c->addWidget(table);
    col->addWidget(card);
    col->addStretch();
    return page;
}

// Makes one card for each history entry, in the order in which the unit lists them. Object names
// count from 0 over the entries kept, so a skipped entry leaves no gap in the numbering.
QWidget* UnitDetailsScreen::buildMaintenance(const PropertyUnit& unit)
{
    QList<QJsonObject> rows;
    if (unit.maintenanceHistory)
        for (const QJsonValue& v : *unit.maintenanceHistory)
            if (v.isObject())
                rows.append(v.toObject());
    if (rows.isEmpty())
        return unitPageCentred(QStringLiteral("No maintenance history found."), QStringLiteral("noMaintenanceText"));
    const AppTheme theme = ThemeController::current();
    auto* page = new QWidget();
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject& m = rows[i];
        QVBoxLayout* c = nullptr;
        Card* card = UiKit::card(&c, 16);
        card->setObjectName(QStringLiteral("maintenanceCard%1").arg(i));
        auto* row = new QHBoxLayout();
        // The icon carries the priority by its colour alone; no text on the card repeats it.
        const QColor colour = PT::priorityColour(m.value(QStringLiteral("priority")));
        auto* icon = UiKit::iconLabel(QStringLiteral("tool"), QStringLiteral("settings"), colour, 22);
        icon->setObjectName(QStringLiteral("priorityIcon"));
        // The colour is also stored as a "#rrggbb" property, because it cannot be read back from
        // the drawn icon.
        icon->setProperty("colour", colour.name());
        row->addWidget(icon);
        auto* texts = new QVBoxLayout();
        texts->addWidget(PlainLabel::make(unitPageText(m, "title", QStringLiteral("Maintenance Request")), 14, 600,
                                          theme.textPrimary, QStringLiteral("maintenanceTitle")));
        texts->addWidget(PlainLabel::make(QStringLiteral("Status: ") + valueInWords(unitPageText(m, "status")) + QStringLiteral(" \u2022 Requested: ") +
                                              PT::dateText(m.value(QStringLiteral("requested_at")), QStringLiteral("dd/MM/yyyy")),
                                          12, 400, Material::grey600, QStringLiteral("maintenanceSubtitle")));
        row->addLayout(texts, 1);
        // A missing or null cost means that none is known yet and reads "Cost: TBD". A cost of 0
        // is shown as an amount.
        const QJsonValue cost = m.value(QStringLiteral("actual_cost"));
        row->addWidget(PlainLabel::make(cost.isUndefined() || cost.isNull() ? QStringLiteral("Cost: TBD") : PT::currency(PT::amountOf(cost)),
                                        14, 700, theme.textPrimary, QStringLiteral("maintenanceCost")));
        c->addLayout(row);
        col->addWidget(card);
    }
    // Takes up the spare height, so that a few cards stay together at the top instead of being
    // spread over the tab.
    col->addStretch();
    return page;
}
