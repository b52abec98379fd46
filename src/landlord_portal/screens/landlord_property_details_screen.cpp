/*
 * Builds the landlord's page for one property: a header, two fact cards, a files button and the
 * units. The record and its units live in the shared LandlordPropertiesController; the screen
 * keeps the route's id and asks holdsRoute() whether the controller's record is the one it was
 * opened for. Loads go through FollowedDetail, and changes of record, units, detail state or width
 * end in rebuild(), which discards the old body and makes a new one. The static methods turn raw
 * values into texts, colours, rows and columns for the builders. Loads and dialogs are coroutines
 * started with fireAndForget().
 */
#include "landlord_portal/screens/landlord_property_details_screen.h"

#include "foundation/async.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/json_readers.h"
#include "foundation/list/detail_state.h"
#include "foundation/list/followed_detail.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "landlord_portal/controllers/landlord_properties_controller.h"
#include "services/property_files/property_files_api_service.h"
#include "property_files/models/read_only_files_opener.h"
#include "tenant_portal/models/tenant_portal_text.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/card.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <functional>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kPropertyDetailsTag = QStringLiteral("LandlordPropertyDetailsScreen");
const QString kNa = QStringLiteral("N/A");

// Unit fields arrive as raw JSON, so one field may be text in one record and a number in another;
// both come out as display text. Null, undefined, arrays and objects give an empty string, so
// callers that want "N/A" must test present() first.
QString textOf(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    // Fifteen significant digits keep whole numbers free of a decimal part and hide binary
    // rounding: 2.0 reads "2", 2.5 reads "2.5", and the sum of 0.1 and 0.2 reads "0.3".
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// A missing key and an explicit null count alike as absent. An empty string, zero or false is
// present, so a unit with 0 bedrooms shows "0" and not "N/A".
bool present(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return !v.isUndefined() && !v.isNull();
}

// The fallback stands in only for a missing or null field; an empty string in the record stays
// empty.
QString valueOr(const QJsonObject& o, const QString& key, const QString& fallback = kNa)
{
    return present(o, key) ? textOf(o.value(key)) : fallback;
}

// One colour from badgeColor() serves three times: full strength for the text, 30% for the border
// and 10% for the fill. With no status the badge still appears, as a grey "N/A", so the layouts
// around it keep their shape.
QLabel* badge(const std::optional<QString>& status)
{
    const QColor c = LandlordPropertyDetailsScreen::badgeColor(status);
    const QString text = status ? LandlordPropertyDetailsScreen::capitalise(*status) : kNa;
    auto* l = PlainLabel::make(text, 12, 600, c, QStringLiteral("statusBadge"));
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 12px; padding: 6px 12px; color: %3; }")
                         .arg(UiKit::css(Material::withOpacity(c, 0.1)), UiKit::css(Material::withOpacity(c, 0.3)), UiKit::css(c)));
    // Maximum keeps the pill at the width of its text; otherwise the column layout it sits in
    // could stretch it across the card.
    l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return l;
}

// Lays the rows out in a two-column grid in the order given, so basicRows() and locationRows()
// alone decide which facts appear and where. The card comes back without a parent; the layout the
// caller adds it to takes it over.
QWidget* infoCard(const QString& title, const QString& icon, const LandlordPropertyDetailsScreen::Rows& rows, const QString& name)
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 20);
    card->setObjectName(name);
    auto* head = new QHBoxLayout();
    head->addWidget(UiKit::iconLabel(icon, QStringLiteral("info-circle"), theme.primary, 20));
    head->addWidget(PlainLabel::make(title, 18, 700, theme.textPrimary, QStringLiteral("cardTitle")), 1);
    col->addLayout(head);
    col->addSpacing(16);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(12);
    // The minimum matches the fixed label width below, so values start at the same x in both fact
    // cards, and the stretch hands the remaining width to the value column.
    grid->setColumnMinimumWidth(0, 80);
    grid->setColumnStretch(1, 1);
    int r = 0;
    for (const auto& [label, value] : rows) {
        auto* l = PlainLabel::make(label, 14, 500, Material::grey700, QStringLiteral("rowLabel"));
        l->setFixedWidth(80);
        l->setWordWrap(true);
        grid->addWidget(l, r, 0, Qt::AlignTop);
        auto* v = new ElidedLabel(value, 3);
        v->setObjectName(QStringLiteral("rowValue"));
        v->styled(14, 400, theme.textPrimary);
        v->setAccessibleName(label);
        grid->addWidget(v, r, 1);
        ++r;
    }
    col->addLayout(grid);
    return card;
}
} // namespace

// Only the first character is raised and all the rest lowered, so "TWO BEDROOM" reads "Two
// bedroom" and "mixed_use" reads "Mixed_use": later words get no capital and underscores stay.
// Blank text comes back unchanged.
QString LandlordPropertyDetailsScreen::capitalise(const QString& text)
{
    if (text.trimmed().isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1).toLower();
}

// Shared by property and unit badges, so a change here recolours both. Occupied is green, while
// the words for a free unit, and "active", are red. The match ignores case but is otherwise exact.
QColor LandlordPropertyDetailsScreen::badgeColor(const std::optional<QString>& status)
{
    // No status becomes an empty string, which matches none of the words and falls through to the
    // same grey as an unknown status.
    const QString s = status.value_or(QString()).toLower();
    if (s == QLatin1String("occupied"))
        return Material::green;
    if (s == QLatin1String("active") || s == QLatin1String("available") || s == QLatin1String("vacant") ||
        s == QLatin1String("unoccupied"))
        return Material::red600;
    if (s == QLatin1String("inactive"))
        return Material::orange;
    return Material::grey600;
}

// Takes the raw JSON value, so the number reading and the currency format stay the same for the
// table, the unit card and the dialog. Callers that want "N/A" for an absent amount test present()
// before coming here.
QString LandlordPropertyDetailsScreen::money(const QJsonValue& value)
{
    return TenantBillingText::money(Money::of(JsonReaders::_toDouble(value)));
}

// Tries one significant digit, then two and so on, and stops at the first text that parses back to
// the identical double. For -1.2921 the tries are "-1", "-1.3", "-1.29", "-1.292" and "-1.2921",
// the fifth being equal. This avoids the long tail of digits that a fixed 17 would show.
QString LandlordPropertyDetailsScreen::coordinate(double value)
{
    // Seventeen significant digits are enough to restore any finite double, so this is a
    // full-precision starting value that the loop replaces with a shorter one.
    QString text = QString::number(value, 'g', 17);
    // The shortest form that reads back the same.
    for (int digits = 1; digits <= 17; ++digits) {
        const QString shorter = QString::number(value, 'g', digits);
        if (shorter.toDouble() == value) {
            text = shorter;
            break;
        }
    }
    // A text with neither a point nor an exponent gets a decimal part: 37 is found at two digits
    // as "37" and shown as "37.0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Name, type and status have a row in every case, with "N/A" when the record lacks them. The
// others are left out when absent, so the card's length varies with the record.
LandlordPropertyDetailsScreen::Rows LandlordPropertyDetailsScreen::basicRows(const Property& p)
{
    Rows rows;
    rows.append({QStringLiteral("Property Name"), p.propertyName.value_or(kNa)});
    if (p.propertyCode)
        rows.append({QStringLiteral("Property Code"), *p.propertyCode});
    rows.append({QStringLiteral("Property Type"), p.propertyType ? capitalise(*p.propertyType) : kNa});
    rows.append({QStringLiteral("Status"), p.status ? capitalise(*p.status) : kNa});
    if (p.totalUnits)
        rows.append({QStringLiteral("Total Units"), QString::number(*p.totalUnits)});
    if (p.unitsCount)
        rows.append({QStringLiteral("Units Count"), QString::number(*p.unitsCount)});
    // The description alone is also dropped when it is an empty string, which saves a label with
    // nothing beside it.
    if (p.description && !p.description->isEmpty())
        rows.append({QStringLiteral("Description"), *p.description});
    if (p.createdAt)
        rows.append({QStringLiteral("Created"), DateUtils::shownDayTime(*p.createdAt)});
    return rows;
}

// Address parts the record lacks get no row, while the country always has one. The list order is
// the order on screen.
LandlordPropertyDetailsScreen::Rows LandlordPropertyDetailsScreen::locationRows(const Property& p)
{
    Rows rows;
    const QList<QPair<QString, std::optional<QString>>> optional{{QStringLiteral("Address Line 1"), p.addressLine1},
                                                                {QStringLiteral("Address Line 2"), p.addressLine2},
                                                                {QStringLiteral("City"), p.city},
                                                                {QStringLiteral("County"), p.county},
                                                                {QStringLiteral("Postal Code"), p.postalCode}};
    for (const auto& [label, value] : optional)
        if (value)
            rows.append({label, *value});
    rows.append({QStringLiteral("Country"), p.country.value_or(QStringLiteral("Kenya"))});
    // Both halves are needed, as one coordinate alone gives no point. Latitude comes first:
    // -1.2921 and 36.8219 read "-1.2921, 36.8219".
    if (p.gpsLatitude && p.gpsLongitude)
        rows.append({QStringLiteral("GPS Coordinates"), coordinate(*p.gpsLatitude) + QStringLiteral(", ") + coordinate(*p.gpsLongitude)});
    return rows;
}

// Describes the wide table only; unitCard() shows the same fields on narrow windows and must be
// changed along with it. Each function receives the unit's raw JSON object and reads it through
// present(), valueOr() and textOf(), so a null field shows "N/A". None captures the screen, so the
// columns do not depend on its lifetime.
QList<LandlordUnitTableModel::Column> LandlordPropertyDetailsScreen::unitColumns()
{
    using Col = LandlordUnitTableModel::Column;
    Col label{.headerText = QStringLiteral("Unit Label"), .weight = QFont::DemiBold};
    label.text = [](const QJsonObject& u) { return valueOr(u, QStringLiteral("unit_label")); };
    label.decoration = [](const QJsonObject&) { return QVariant(UiKit::icon(QStringLiteral("door"), QStringLiteral("home"), Material::blue, 16)); };
    Col code{.headerText = QStringLiteral("Code")};
    code.text = [](const QJsonObject& u) { return valueOr(u, QStringLiteral("unit_code")); };
    code.color = [](const QJsonObject&) { return Material::grey600; };
    Col type{.headerText = QStringLiteral("Type")};
    type.text = [](const QJsonObject& u) { return present(u, QStringLiteral("unit_type")) ? capitalise(textOf(u.value(QStringLiteral("unit_type")))) : kNa; };
    Col status{.headerText = QStringLiteral("Status"), .badge = true};
    status.text = [](const QJsonObject& u) { return present(u, QStringLiteral("status")) ? capitalise(textOf(u.value(QStringLiteral("status")))) : kNa; };
    // Absence is passed on as nullopt rather than as the text "N/A", leaving badgeColor() to
    // choose the grey for it.
    status.color = [](const QJsonObject& u) {
        return badgeColor(present(u, QStringLiteral("status")) ? std::optional<QString>(textOf(u.value(QStringLiteral("status")))) : std::nullopt);
    };
    Col bedrooms{.headerText = QStringLiteral("Bedrooms"), .alignment = Qt::AlignCenter, .badge = true};
    bedrooms.text = [](const QJsonObject& u) { return valueOr(u, QStringLiteral("bedrooms")); };
    bedrooms.color = [](const QJsonObject&) { return Material::indigo; };
    Col bathrooms{.headerText = QStringLiteral("Bathrooms"), .alignment = Qt::AlignCenter, .badge = true};
    bathrooms.text = [](const QJsonObject& u) { return valueOr(u, QStringLiteral("bathrooms")); };
    bathrooms.color = [](const QJsonObject&) { return Material::teal; };
    Col rent{.headerText = QStringLiteral("Rent"), .weight = QFont::Bold};
    rent.text = [](const QJsonObject& u) { return present(u, QStringLiteral("rent_amount")) ? money(u.value(QStringLiteral("rent_amount"))) : kNa; };
    rent.color = [](const QJsonObject&) { return Material::blue; };
    Col deposit{.headerText = QStringLiteral("Deposit")};
    deposit.text = [](const QJsonObject& u) {
        return present(u, QStringLiteral("deposit_amount")) ? money(u.value(QStringLiteral("deposit_amount"))) : kNa;
    };
    // This is the column order on screen. The last cell only reserves room for the actions; which
    // ones a row offers is decided by the function given to the model in unitsSection().
    return {label, code, type, status, bedrooms, bathrooms, rent, deposit, LandlordUnitTableModel::actionsCell(QStringLiteral("Actions"))};
}

// The first six rows are fixed, and floor and area follow only when the unit has them. The status
// is shown as it was received, without capitalise(), unlike in the table and the card. Rent and
// deposit go to money() whether present or not.
LandlordPropertyDetailsScreen::Rows LandlordPropertyDetailsScreen::unitDialogRows(const QJsonObject& u)
{
    Rows rows{{QStringLiteral("Status"), valueOr(u, QStringLiteral("status"))},
              {QStringLiteral("Type"), present(u, QStringLiteral("unit_type")) ? capitalise(textOf(u.value(QStringLiteral("unit_type")))) : kNa},
              {QStringLiteral("Rent"), money(u.value(QStringLiteral("rent_amount")))},
              {QStringLiteral("Deposit"), money(u.value(QStringLiteral("deposit_amount")))},
              {QStringLiteral("Bedrooms"), valueOr(u, QStringLiteral("bedrooms"))},
              {QStringLiteral("Bathrooms"), valueOr(u, QStringLiteral("bathrooms"))}};
    if (present(u, QStringLiteral("floor")))
        rows.append({QStringLiteral("Floor"), textOf(u.value(QStringLiteral("floor")))});
    if (present(u, QStringLiteral("area_sq_ft")))
        rows.append({QStringLiteral("Area"), textOf(u.value(QStringLiteral("area_sq_ft"))) + QStringLiteral(" sq ft")});
    return rows;
}

// The later initialisers read the member _propertyId, since the parameter has been moved from.
// Members are initialised in declaration order, so _propertyId must be declared before _detail,
// and _detail before _follow. The controller has to be registered before the screen is made; the
// files service may be missing, which leaves _files null.
LandlordPropertyDetailsScreen::LandlordPropertyDetailsScreen(QString propertyId, QWidget* parent)
    : QWidget(parent), _propertyId(std::move(propertyId)), _c(&Registry::instance().find<LandlordPropertiesController>()),
      _files(Registry::instance().tryFind<PropertyFilesApiService>()),
      _detail(new DetailState(_propertyId, DetailState::integerIds(), this)),
      _follow(new FollowedDetail(_detail, [this] { return holdsRoute(); }, this))
{
    setObjectName(QStringLiteral("LandlordPropertyDetailsScreen"));
    followTheme(this);
    // A missing service does not stop the page: the record and units still load, and
    // showPropertyFiles() tests the pointer before it uses it.
    if (!_files)
        logLine(QStringLiteral("LandlordPropertyDetailsScreen: the property files service is not registered"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scaffold = new DetailPageScaffold({.title = QStringLiteral("Property Details"),
                                        .notFoundText = QStringLiteral("Property not found"),
                                        .notFoundRetry = QStringLiteral("Retry"),
                                        .hideSingleTab = true,
                                        .notFoundIcon = QStringLiteral("building"),
                                        .errorsReportedElsewhere = true},
                                       _detail);
    outer->addWidget(_scaffold);
    // The scroll area lasts as long as the screen, and rebuild() swaps only the widget inside it.
    // That is why later code may use _scroll without a test but must not keep pointers into its
    // content.
    _scroll = new QScrollArea();
    _scroll->setObjectName(QStringLiteral("propertyDetailsScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scaffold->addTab(QStringLiteral("Details"), _scroll);
    // With "Details" as the only tab, Qt hides the bar; it would show by itself if a second tab
    // were added.
    _scaffold->tabs()->setTabBarAutoHide(true);

    connect(_scaffold, &DetailPageScaffold::loadRequested, this, [this] { fireAndForget(reload(), kPropertyDetailsTag); });
    connect(_scaffold, &DetailPageScaffold::backRequested, this, [this] { fireAndForget(goBack(), kPropertyDetailsTag); });
    connect(_detail, &DetailState::changed, this, &LandlordPropertyDetailsScreen::rebuild);
    // The order matters: rebuild() asks _detail whether it is showing, so the follower must first
    // bring that state in line with the controller's new selection.
    connect(_c, &LandlordPropertiesController::selectedPropertyChanged, this, [this] {
        _follow->sync();
        rebuild();
    });
    // Units arrive separately from the record, so the body can be built first with a spinner and
    // again when they are there.
    connect(_c, &LandlordPropertiesController::unitsChanged, this, &LandlordPropertyDetailsScreen::rebuild);
    connect(_c, &LandlordPropertiesController::isLoadingUnitsChanged, this, &LandlordPropertyDetailsScreen::rebuild);
    followWidth(this, [this] { rebuild(); });
    // Sets the title and an empty body before any data is there. start() comes last, when the
    // signals above are connected, so a load it requests finds its slot.
    rebuild();
    _scaffold->start();
}

// The controller is shared and may hold no property, or one opened elsewhere. A true result means
// that selectedProperty() has a value and belongs to this route, so code here tests it before
// dereferencing the record.
bool LandlordPropertyDetailsScreen::holdsRoute() const
{
    return _c->selectedProperty() && _c->selectedPropertyId() == _propertyId;
}

bool LandlordPropertyDetailsScreen::isWide() const { return Responsive::isWide(this); }

QString LandlordPropertyDetailsScreen::title() const
{
    // Narrow windows keep the general title, as the property's name already stands in the header
    // card below. The second test guards the dereference that follows.
    if (!isWide() || !holdsRoute())
        return QStringLiteral("Property Details");
    return _c->selectedProperty()->propertyName.value_or(QStringLiteral("Property Details"));
}

// The fetch captures the controller and the id by value instead of this, so the function itself
// never reaches back into the screen.
QCoro::Task<void> LandlordPropertyDetailsScreen::reload()
{
    LandlordPropertiesController* c = _c;
    const QString id = _propertyId;
    const FollowedDetail::Fetch fetch = [c, id] { return c->fetchPropertyDetails(id); };
    co_await _follow->reload(fetch);
}

// The list is refreshed before the route changes, so the navigation waits for that request to end.
// After the wait only a static call is made and no member is touched.
QCoro::Task<void> LandlordPropertyDetailsScreen::goBack()
{
    co_await _c->refreshProperties();
    RouterDelegate::goBackTo(QStringLiteral("/landlord/properties"));
}

// Wide and narrow differ only in sizes: the tile is 80 or 60 px with an icon of half that, 40 or
// 30, and the name is 24 or 20 px. The tile's colour is worked out from the name, so a property
// keeps its colour from one rebuild to the next.
QWidget* LandlordPropertyDetailsScreen::headerCard(const Property& p, bool wide)
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 20);
    card->setObjectName(QStringLiteral("headerCard"));
    auto* row = new QHBoxLayout();
    row->setSpacing(16);
    const int side = wide ? 80 : 60;
    auto* tile = UiKit::iconLabel(QStringLiteral("building"), QStringLiteral("building"), Qt::white, side / 2);
    tile->setObjectName(QStringLiteral("propertyTile"));
    tile->setFixedSize(side, side);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;")
                            .arg(UiKit::css(AvatarUtils::getColorFromName(p.propertyName.value_or(QString())))));
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(6);
    texts->addWidget(PlainLabel::make(p.propertyName.value_or(kNa), wide ? 24 : 20, 700, theme.textPrimary, QStringLiteral("propertyName"))->wrapped());
    if (p.propertyCode)
        texts->addWidget(PlainLabel::make(QStringLiteral("Code: ") + *p.propertyCode, 14, 400, Material::grey600, QStringLiteral("propertyCode")));
    texts->addWidget(badge(p.status));
    row->addLayout(texts, 1);
    col->addLayout(row);
    return card;
}

// The narrow counterpart of a table row. Label, status and type always appear, with "N/A" if need
// be; code, rent, deposit and rooms are left out when absent, which keeps cards for sparse records
// short.
QWidget* LandlordPropertyDetailsScreen::unitCard(const QJsonObject& u)
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 16);
    card->setObjectName(QStringLiteral("unitCard"));
    card->setRadius(16);
    auto* top = new QHBoxLayout();
    top->addWidget(UiKit::iconLabel(QStringLiteral("door"), QStringLiteral("home"), theme.primary, 24));
    auto* names = new QVBoxLayout();
    names->addWidget(PlainLabel::make(valueOr(u, QStringLiteral("unit_label")), 15, 700, theme.textPrimary, QStringLiteral("unitLabel"))->wrapped());
    if (present(u, QStringLiteral("unit_code")))
        names->addWidget(PlainLabel::make(textOf(u.value(QStringLiteral("unit_code"))), 12, 400, Material::grey600, QStringLiteral("unitCode")));
    top->addLayout(names, 1);
    top->addWidget(badge(present(u, QStringLiteral("status")) ? std::optional<QString>(textOf(u.value(QStringLiteral("status")))) : std::nullopt));
    QToolButton* eye = UiKit::iconButton(QStringLiteral("eye"), QStringLiteral("eye"), QStringLiteral("View Details"), theme.primary, 20);
    eye->setObjectName(QStringLiteral("unitDetailsButton"));
    // The unit is captured by value, because the reference points into a list that belongs to the
    // caller while the button lives on after this method returns.
    connect(eye, &QToolButton::clicked, this, [this, u] { fireAndForget(showUnitDialog(u), kPropertyDetailsTag); });
    top->addWidget(eye);
    col->addLayout(top);
    col->addSpacing(16);
    col->addWidget(UiKit::divider());
    col->addSpacing(16);
    const QString type = present(u, QStringLiteral("unit_type")) ? capitalise(textOf(u.value(QStringLiteral("unit_type")))) : kNa;
    col->addWidget(PlainLabel::make(QStringLiteral("Type: ") + type, 13, 400, theme.textPrimary, QStringLiteral("unitType")));
    if (present(u, QStringLiteral("rent_amount")))
        col->addWidget(PlainLabel::make(QStringLiteral("Rent: ") + money(u.value(QStringLiteral("rent_amount"))), 13, 600, Material::green600,
                                        QStringLiteral("unitRent")));
    if (present(u, QStringLiteral("deposit_amount")))
        col->addWidget(PlainLabel::make(QStringLiteral("Deposit: ") + money(u.value(QStringLiteral("deposit_amount"))), 13, 600,
                                        Material::orange, QStringLiteral("unitDeposit")));
    // Whichever counts are present share one line, such as "Bedrooms: 2    Bathrooms: 1". With
    // neither there is no label at all, rather than an empty one.
    QStringList rooms;
    if (present(u, QStringLiteral("bedrooms")))
        rooms << QStringLiteral("Bedrooms: ") + textOf(u.value(QStringLiteral("bedrooms")));
    if (present(u, QStringLiteral("bathrooms")))
        rooms << QStringLiteral("Bathrooms: ") + textOf(u.value(QStringLiteral("bathrooms")));
    if (!rooms.isEmpty())
        col->addWidget(PlainLabel::make(rooms.join(QStringLiteral("    ")), 13, 400, Material::grey700, QStringLiteral("unitRooms")));
    return card;
}

// Picks one of four forms: a spinner, an empty card, a table or a column of cards. The spinner
// test comes first, so that an empty list still being fetched does not read as "No units found".
QWidget* LandlordPropertyDetailsScreen::unitsSection(const QList<QJsonObject>& units, bool wide)
{
    const AppTheme theme = ThemeController::current();
    auto titleRow = [&] {
        auto* row = new QHBoxLayout();
        row->addWidget(UiKit::iconLabel(QStringLiteral("door"), QStringLiteral("home"), theme.primary, 20));
        row->addWidget(PlainLabel::make(QStringLiteral("Property Units (") + QString::number(units.size()) + QStringLiteral(")"), 16, 700,
                                        theme.textPrimary, QStringLiteral("unitsTitle")),
                       1);
        return row;
    };
    auto noUnits = [&](int inset) {
        QVBoxLayout* col = nullptr;
        Card* card = UiKit::card(&col, inset);
        card->setObjectName(QStringLiteral("noUnitsCard"));
        col->addWidget(UiKit::iconLabel(QStringLiteral("door"), QStringLiteral("home"), Material::grey400, 48), 0, Qt::AlignHCenter);
        col->addWidget(PlainLabel::make(QStringLiteral("No units found"), 15, 500, Material::grey600, QStringLiteral("noUnitsText")), 0,
                       Qt::AlignHCenter);
        return card;
    };
    // The spinner appears only while loading and while the controller's units belong to another
    // property. When this property's own units are loaded again, the list already on screen stays.
    if (_c->isLoadingUnits() && _c->unitsPropertyId() != _propertyId) {
        QVBoxLayout* col = nullptr;
        Card* card = UiKit::card(&col, 40);
        card->setObjectName(QStringLiteral("unitsLoading"));
        col->addWidget(new DotSpinner(theme.primary, 28), 0, Qt::AlignCenter);
        return card;
    }
    if (wide) {
        // Wide windows show the empty card alone. The narrow form below keeps its heading,
        // "Property Units (0)", above the same card with a larger inset.
        if (units.isEmpty())
            return noUnits(24);
        QVBoxLayout* col = nullptr;
        Card* card = UiKit::card(&col, 16);
        card->setObjectName(QStringLiteral("unitsCard"));
        card->setRadius(16);
        col->setSpacing(12);
        col->addLayout(titleRow());
        // The card is the model's parent, so the model goes when rebuild() discards the card; that
        // is why rebuild() clears _unitModel as well. Every row offers the same single action, and
        // its key must equal the one given to showRowButtons() below.
        _unitModel = new LandlordUnitTableModel(unitColumns(), [](const QJsonObject&) {
            return QList<RowAction>{{.key = QStringLiteral("view"), .text = QStringLiteral("View Details"), .color = Material::blue,
                                     .tooltip = QStringLiteral("View Details"), .icon = QStringLiteral("eye")}};
        }, card);
        _unitModel->setRows(units);
        auto* table = new ListTableView();
        table->setObjectName(QStringLiteral("unitsTable"));
        table->setAccessibleName(QStringLiteral("Units"));
        table->setModel(_unitModel);
        // Allows 56 px plus 52 px per row, up to 520: three units give 212, eight give 472, and
        // nine would need 524 and are held at 520. The cap stops a long list from stretching the
        // page without end.
        table->setMinimumHeight(std::min(520, 56 + int(units.size()) * 52));
        showRowButtons(table, {QStringLiteral("view")}, QStringLiteral("unit_"));
        // The action key is ignored because "view" is the only one offered; a second action would
        // need a branch here. The row is checked against the current model, as an index is only
        // good for the rows it was issued for.
        connect(_unitModel, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) {
            if (_unitModel && row >= 0 && row < _unitModel->rowCount())
                fireAndForget(showUnitDialog(_unitModel->row(row)), kPropertyDetailsTag);
        });
        col->addWidget(table);
        return card;
    }
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("unitsSection"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addLayout(titleRow());
    if (units.isEmpty())
        col->addWidget(noUnits(40));
    for (const QJsonObject& u : units)
        col->addWidget(unitCard(u));
    return box;
}

// Runs for every change and starts from nothing each time, so the builders never have to update an
// existing widget. Nothing set directly on the body's widgets survives it; state that must last
// belongs in the controller or in a member.
void LandlordPropertyDetailsScreen::rebuild()
{
    _scaffold->setTitle(title());
    // Read before the old body is taken out, since the scroll range depends on the widget inside;
    // the value is put back at the end.
    const int scroll = _scroll->verticalScrollBar() ? _scroll->verticalScrollBar()->value() : 0;
    // The model dies with the old card, so the pointer is dropped first and cannot be used in
    // between.
    _unitModel = nullptr;
    // takeWidget() hands ownership to the caller, so the old body must be deleted here.
    // deleteLater() puts that off until control is back in the event loop, letting a signal still
    // being handled by one of its buttons finish.
    if (QWidget* old = _scroll->takeWidget())
        old->deleteLater();
    // With no matching record, or while the detail is not showing, the scroll area stays empty.
    // Passing this test is what makes the dereference below valid.
    if (!holdsRoute() || !_detail->isShowing())
        return;
    const Property& p = *_c->selectedProperty();
    const bool wide = isWide();
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("propertyBody"));
    // Long lines are hard to read on very wide windows, so the body stops at 1200 px there;
    // QWIDGETSIZE_MAX is Qt's value for no limit.
    body->setMaximumWidth(wide ? 1200 : QWIDGETSIZE_MAX);
    auto* col = new QVBoxLayout(body);
    const int pad = wide ? 24 : 16;
    col->setContentsMargins(pad, pad, pad, pad);
    col->setSpacing(0);
    col->addWidget(headerCard(p, wide));
    col->addSpacing(24);
    QWidget* basic = infoCard(QStringLiteral("Basic Information"), QStringLiteral("info-circle"), basicRows(p), QStringLiteral("basicInfoCard"));
    QWidget* location = infoCard(QStringLiteral("Location"), QStringLiteral("map-pin"), locationRows(p), QStringLiteral("locationCard"));
    if (wide) {
        auto* row = new QHBoxLayout();
        row->setSpacing(16);
        row->addWidget(basic, 1, Qt::AlignTop);
        row->addWidget(location, 1, Qt::AlignTop);
        col->addLayout(row);
    } else {
        col->addWidget(basic);
        col->addSpacing(16);
        col->addWidget(location);
    }
    // An unknown count is treated as zero, and the button then does not appear.
    const qint64 files = p.totalFiles.value_or(0);
    if (files > 0) {
        col->addSpacing(24);
        auto* button = new QPushButton(UiKit::icon(QStringLiteral("folder"), QStringLiteral("files"), ThemeController::current().primary, 18),
                                       QStringLiteral("View Property Files (") + QString::number(files) + QStringLiteral(")"));
        button->setObjectName(QStringLiteral("viewPropertyFilesButton"));
        button->setAccessibleName(button->text());
        button->setMinimumHeight(40);
        UiKit::styleLineButton(button, ThemeController::current().primary);
        connect(button, &QPushButton::clicked, this, [this] { fireAndForget(showPropertyFiles(), kPropertyDetailsTag); });
        col->addWidget(button, 0, Qt::AlignLeft);
    }
    col->addSpacing(24);
    col->addWidget(unitsSection(_c->unitsOf(_propertyId), wide));
    col->addStretch(1);
    auto* holder = new QWidget();
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    // The body takes the whole width up to its maximum, centred beyond it (an
    // alignment would keep it at its narrow natural width).
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addStretch(0);
    centre->addWidget(body, 1, Qt::AlignTop);
    centre->addStretch(0);
    _scroll->setWidget(holder);
    // setValue() clamps to the range in force, so a position beyond the end of a shorter new body
    // causes no error.
    if (_scroll->verticalScrollBar())
        _scroll->verticalScrollBar()->setValue(scroll);
}

// Collects what the viewer needs while the record is known to match: the name, the units as JSON
// and a loader. The conditions are tested again here, because the selection may have changed since
// the button was built.
QCoro::Task<void> LandlordPropertyDetailsScreen::showPropertyFiles()
{
    if (!holdsRoute() || !_files)
        co_return;
    // The route's id is text, while the service takes a number, so the number comes from the
    // loaded record. It is copied out because the reference is good only as long as the controller
    // keeps this record.
    const Property& p = *_c->selectedProperty();
    const std::optional<qint64> id = p.id;
    // The loaded record names the property; nothing is asked for without one.
    if (!id || *id <= 0)
        co_return;
    PropertyFilesApiService* api = _files;
    const qint64 propertyId = *id;
    QJsonArray units;
    for (const QJsonObject& u : _c->unitsOf(_propertyId))
        units.append(u);
    // Holds copies of the service pointer and the id, so a later change of selection cannot
    // redirect it to another property. The unit id is passed on as it comes, set or not.
    const ReadOnlyFilesOpener::Loader load = [api, propertyId](std::optional<qint64> unitId) {
        return api->getLandlordPropertyFiles(propertyId, unitId);
    };
    co_await ReadOnlyFilesOpener::open(p.propertyName.value_or(QStringLiteral("Property Files")), units, load, this);
}

// Takes the unit by value: the coroutine frame keeps its own copy, so a rebuild that drops the
// card or model the unit came from does not affect the open dialog.
QCoro::Task<void> LandlordPropertyDetailsScreen::showUnitDialog(QJsonObject unit)
{
    const AppTheme theme = ThemeController::current();
    auto* dialog = new QWidget();
    UiKit::dialogSurface(dialog, QStringLiteral("unitDetailsDialog"), QStringLiteral("Unit Details"), 20);
    dialog->setMaximumWidth(500);
    dialog->setMinimumWidth(360);
    auto* col = new QVBoxLayout(dialog);
    col->setContentsMargins(0, 0, 0, 20);
    col->setSpacing(12);
    auto* band = new QWidget();
    band->setObjectName(QStringLiteral("unitBand"));
    band->setAttribute(Qt::WA_StyledBackground);
    // The band's upper corners repeat the 20 given to dialogSurface(), so the two must change
    // together or the corners will not match.
    band->setStyleSheet(QStringLiteral("#unitBand { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1E88E5, stop:1 #1565C0);"
                                       " border-top-left-radius: 20px; border-top-right-radius: 20px; }"));
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(20, 16, 12, 16);
    bandRow->addWidget(UiKit::iconLabel(QStringLiteral("door"), QStringLiteral("home"), Qt::white, 24));
    auto* names = new QVBoxLayout();
    names->addWidget(PlainLabel::make(valueOr(unit, QStringLiteral("unit_label")), 20, 700, Qt::white, QStringLiteral("unitDialogLabel")));
    if (present(unit, QStringLiteral("unit_code")))
        names->addWidget(PlainLabel::make(textOf(unit.value(QStringLiteral("unit_code"))), 13, 400, Qt::white, QStringLiteral("unitDialogCode")));
    bandRow->addLayout(names, 1);
    QToolButton* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), Qt::white, 20);
    close->setObjectName(QStringLiteral("unitDialogClose"));
    bandRow->addWidget(close, 0, Qt::AlignTop);
    col->addWidget(band);
    auto* rows = new QVBoxLayout();
    rows->setContentsMargins(20, 4, 20, 0);
    rows->setSpacing(12);
    // The rows come ready from unitDialogRows(), so a new fact is added there and not here. The
    // description stands apart below because it is free text that needs to wrap.
    for (const auto& [label, value] : unitDialogRows(unit)) {
        auto* box = new QWidget();
        box->setObjectName(QStringLiteral("unitDialogRow"));
        box->setAccessibleName(label);
        auto* b = new QVBoxLayout(box);
        b->setContentsMargins(12, 8, 12, 8);
        b->setSpacing(2);
        b->addWidget(PlainLabel::make(label, 12, 400, Material::grey600, QStringLiteral("unitDialogRowLabel")));
        b->addWidget(PlainLabel::make(value, 16, 700, theme.textPrimary, QStringLiteral("unitDialogRowValue")));
        rows->addWidget(box);
    }
    if (present(unit, QStringLiteral("description"))) {
        rows->addSpacing(4);
        rows->addWidget(PlainLabel::make(QStringLiteral("Description"), 13, 600, theme.textPrimary, QStringLiteral("unitDescriptionTitle")));
        rows->addWidget(PlainLabel::make(textOf(unit.value(QStringLiteral("description"))), 13, 400, Material::grey700,
                                         QStringLiteral("unitDescription"))
                            ->wrapped());
    }
    auto* done = new QPushButton(QStringLiteral("Close"));
    done->setObjectName(QStringLiteral("unitDialogDone"));
    UiKit::styleFilledButton(done, Material::blue);
    rows->addWidget(done);
    col->addLayout(rows);
    // A named type: a coroutine's locals become fields of its frame.
    const std::function<void()> finish = [dialog] {
        if (ModalHost* host = ModalHost::hostOf(dialog))
            host->finish(ModalHost::Accepted);
    };
    // The dialog is the context object, so both connections end with it and finish never runs with
    // a dangling pointer. Both buttons close with the same result, and nothing here reads it.
    connect(close, &QToolButton::clicked, dialog, finish);
    connect(done, &QPushButton::clicked, dialog, finish);
    // The dialog has no parent until this call passes it on, so everything in it, connections
    // included, is set up beforehand.
    co_await DialogUtils::showDialog(dialog, {}, this);
}
