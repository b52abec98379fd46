/*
 * Loads rental listings and their filter choices from the public API and keeps the favourites in
 * the local store. Setters only change a choice and signal it; loadListings() turns the current
 * choices into a query and stores the rows that come back. Each kind of load takes its own
 * tickets, so a late answer cannot overwrite a newer one. Favourites live in two related lists:
 * liked unit ids, and listing copies whose _is_explicit flag tells a listing liked as a whole from
 * one kept only for its units.
 */
#include "guest/controllers/guest_listings_controller.h"

#include "foundation/async.h"
#include "foundation/strict_json.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/storage/local_store.h"
#include "guest/api/public_api_service.h"
#include "guest/models/listing_record.h"
#include "properties/models/kenya_locations.h"

#include <QJsonArray>
#include <QJsonDocument>

GuestListingsController::GuestListingsController()
{
    Registry& registry = Registry::instance();
    // A registered service is shared, otherwise one is made below. apiService() and both loads use
    // _api without a null check, so it has to be set here.
    _api = registry.tryFind<PublicApiService>();
    // Kept for the whole run: a route-scoped service would be disposed under
    // this permanent controller when the route that made it left the history.
    if (!_api)
        _api = registry.putPermanent(new PublicApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
}

GuestListingsController::~GuestListingsController() = default;

void GuestListingsController::onInit()
{
    _loadFavorites();
    _loadUnitFavorites();
    fireAndForget(loadInitialData(), QStringLiteral("guest listings: first load"));
}

// The filter setters all end here. An unchanged value sends no signal, so writing a field's own
// value back does not start another round of updates.
void GuestListingsController::setText(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT filtersChanged();
}

void GuestListingsController::setErrorMessage(const QString& text)
{
    if (_errorMessage == text)
        return;
    _errorMessage = text;
    Q_EMIT errorMessageChanged();
}

QStringList GuestListingsController::citiesForSelectedCounty() const
{
    if (_selectedCounty.isEmpty())
        return {};
    return KenyaLocations::citiesForCounty(_selectedCounty);
}

QueryParams GuestListingsController::listingQuery() const
{
    QueryParams query;
    query.append({QStringLiteral("sort_by"), _sortBy});
    const QString city = KenyaLocations::canonicalCityName(_selectedCity).trimmed();
    if (!city.isEmpty())
        query.append({QStringLiteral("city"), city});
    if (!_selectedCounty.isEmpty()) {
        // A county without a canonical form becomes an empty text, so its key is left out of the
        // query.
        const QString county = KenyaLocations::canonicalCounty(_selectedCounty).value_or(QString()).trimmed();
        if (!county.isEmpty())
            query.append({QStringLiteral("county"), county});
    }
    // Trims each text and skips blank ones: " 5000 " goes out as "5000", and three spaces send no
    // key.
    const auto add = [&query](const char* key, const QString& value) {
        const QString v = value.trimmed();
        if (!v.isEmpty())
            query.append({QLatin1String(key), v});
    };
    add("property_type", _selectedPropertyType);
    add("unit_type", _selectedUnitType);
    add("min_rent", _minRent);
    add("max_rent", _maxRent);
    add("min_deposit", _minDeposit);
    add("max_deposit", _maxDeposit);
    add("min_bedrooms", _minBedrooms);
    add("max_bedrooms", _maxBedrooms);
    add("min_bathrooms", _minBathrooms);
    add("max_bathrooms", _maxBathrooms);
    return query;
}

QCoro::Task<void> GuestListingsController::loadInitialData()
{
    // QCoro tasks start running when called, so both requests are under way before the first
    // await. Awaiting each call directly would make the listings wait for the filter choices.
    QCoro::Task<void> options = loadFilterOptions();
    QCoro::Task<void> listings = loadListings();
    co_await std::move(options);
    co_await std::move(listings);
}

QCoro::Task<void> GuestListingsController::loadListings()
{
    // Makes this the newest listings request; an older one still waiting then gets no answer
    // below.
    const LatestRequest::Ticket ticket = _listingsRequest.begin();
    if (!_isLoading) {
        _isLoading = true;
        Q_EMIT isLoadingChanged();
    }
    setErrorMessage(QString());
    PublicApiService* api = _api;
    using Read = std::function<QCoro::Task<QVariantList>()>;
    // The query is fixed here, so later changes of the choices do not reach a request under way.
    // The coroutine reads its captures from the closure, which must therefore outlive the task;
    // held in read, it stays in this frame across the await.
    const Read read = [api, query = listingQuery()]() -> QCoro::Task<QVariantList> {
        QVariantList rows;
        const QVariantMap data = co_await api->getAvailableListings(query);
        const QVariant list = data.value(QStringLiteral("data"));
        // A missing or null "data" counts as no listings, while another kind, such as a map, is
        // raised as an error rather than passed off as an empty result.
        if (list.isValid() && !list.isNull()) {
            if (list.typeId() != QMetaType::QVariantList)
                throw JsonTypeError("type error: \"data\" is not a list");
            for (const QVariant& row : list.toList())
                if (row.typeId() == QMetaType::QVariantMap)
                    rows.append(row);
        }
        co_return rows;
    };
    const auto answer = co_await awaitLatest(ticket, read());
    // Only the newest request's answer, error and end of loading count.
    if (!answer)
        co_return;
    if (answer->failure)
        setErrorMessage(ApiResponseHandler::extractErrorMessage(answer->failure, QStringLiteral("Failed to load available listings.")));
    else {
        _listings = *answer->value;
        Q_EMIT listingsChanged();
    }
    // Cleared last, so a view reacting to this signal already finds the new rows or the error in
    // place. A superseded call has returned above and leaves the flag to the newer request.
    _isLoading = false;
    Q_EMIT isLoadingChanged();
}

QCoro::Task<void> GuestListingsController::loadFilterOptions()
{
    const LatestRequest::Ticket ticket = _optionsRequest.begin();
    if (!_isLoadingFilters) {
        _isLoadingFilters = true;
        Q_EMIT isLoadingFiltersChanged();
    }
    const auto answer = co_await awaitLatest(ticket, _api->getAvailableListingFilterOptions());
    if (!answer)
        co_return;
    if (answer->failure)
        setErrorMessage(ApiResponseHandler::extractErrorMessage(answer->failure, QStringLiteral("Failed to load filters.")));
    else {
        _filterOptions = *answer->value;
        Q_EMIT filterOptionsChanged();
    }
    _isLoadingFilters = false;
    Q_EMIT isLoadingFiltersChanged();
}

QCoro::Task<void> GuestListingsController::resetFilters()
{
    // Lets the code after the first await see whether the controller still exists before it
    // touches a member.
    QPointer<GuestListingsController> self(this);
    // Cleared directly, not through the setters, so twelve fields and the sort order cause one
    // filtersChanged instead of up to thirteen.
    for (QString* field : {&_selectedCity, &_selectedCounty, &_selectedPropertyType, &_selectedUnitType, &_minRent, &_maxRent,
                           &_minDeposit, &_maxDeposit, &_minBedrooms, &_maxBedrooms, &_minBathrooms, &_maxBathrooms})
        field->clear();
    _sortBy = QLatin1String(kDefaultSort);
    Q_EMIT filtersChanged();
    co_await loadFilterOptions();
    if (!self)
        co_return;
    co_await loadListings();
}

std::optional<qint64> GuestListingsController::listingId(const QVariantMap& listing)
{
    const QVariant property = listing.value(QStringLiteral("property"));
    if (property.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant id = property.toMap().value(QStringLiteral("id"));
    // The same id can come as an integer, a double or text. 12, 12.0 and " 12 " all give 12;
    // "12a", a bool or a missing id gives nothing.
    switch (id.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return id.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return static_cast<qint64>(id.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = id.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

int GuestListingsController::favoriteIndex(const std::optional<qint64>& id) const
{
    // Without this guard two missing ids would compare equal, and a listing without an id would
    // match a stored entry that has none.
    if (!id)
        return -1;
    for (int i = 0; i < _favoriteListings.size(); ++i)
        if (listingId(_favoriteListings.at(i).toMap()) == id)
            return i;
    return -1;
}

bool GuestListingsController::isFavorite(const QVariantMap& listing) const
{
    const int i = favoriteIndex(listingId(listing));
    if (i < 0)
        return false;
    // Being in the list is not enough: an entry kept only for its liked units has the flag false.
    // A missing flag counts as false too.
    const QVariant flag = _favoriteListings.at(i).toMap().value(QStringLiteral("_is_explicit"));
    return flag.typeId() == QMetaType::Bool && flag.toBool();
}

int GuestListingsController::getLikedUnitsCountForProperty(const QVariantMap& listing) const
{
    const QVariant units = ListingRecord::object(listing.value(QStringLiteral("availability"))).value(QStringLiteral("units"));
    if (units.typeId() != QMetaType::QVariantList)
        return 0;
    QStringList counted;
    for (const QVariant& unit : units.toList()) {
        if (unit.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariant id = unit.toMap().value(QStringLiteral("id"));
        if (!id.isValid() || id.isNull())
            continue;
        const QString key = id.toString();
        // Each id counts once: units 7, 7 and 9 with "7" and "9" liked give 2. Ids are compared as
        // text because the liked list holds strings.
        if (_likedUnitIds.contains(key) && !counted.contains(key))
            counted.append(key);
    }
    return int(counted.size());
}

// Nothing is awaited, so the list, the signal and the store write are done when the call returns.
QCoro::Task<void> GuestListingsController::toggleFavorite(QVariantMap listing)
{
    const std::optional<qint64> id = listingId(listing);
    if (!id)
        co_return;
    const int i = favoriteIndex(id);
    if (i < 0) {
        listing.insert(QStringLiteral("_is_explicit"), true);
        _favoriteListings.append(listing);
    } else {
        QVariantMap entry = _favoriteListings.at(i).toMap();
        const QVariant flag = entry.value(QStringLiteral("_is_explicit"));
        const bool wasExplicit = flag.typeId() == QMetaType::Bool && flag.toBool();
        entry.insert(QStringLiteral("_is_explicit"), !wasExplicit);
        // An entry leaves only when neither reason for it remains. Switching the favourite off
        // keeps the entry, with the flag false, while one unit is liked, and removes it when none
        // is.
        if (wasExplicit && getLikedUnitsCountForProperty(listing) == 0)
            _favoriteListings.removeAt(i);
        else
            _favoriteListings[i] = entry;
    }
    Q_EMIT favoriteListingsChanged();
    _saveFavorites();
    co_return;
}

QCoro::Task<void> GuestListingsController::toggleUnitFavorite(QString unitKey, QVariantMap listing)
{
    // Changed before the count below, so that count already includes this toggle.
    if (_likedUnitIds.contains(unitKey))
        _likedUnitIds.removeAll(unitKey);
    else
        _likedUnitIds.append(unitKey);
    Q_EMIT likedUnitIdsChanged();
    // Keeps the listing entry in step with its units. Liking the first unit of an unlisted
    // property adds an entry with the flag false; taking that like back brings the count to 0 and
    // removes it, unless the listing was also liked as a whole. Without an id only the unit list
    // changes.
    const std::optional<qint64> id = listingId(listing);
    if (id) {
        const int i = favoriteIndex(id);
        const int liked = getLikedUnitsCountForProperty(listing);
        if (i >= 0) {
            const QVariant flag = _favoriteListings.at(i).toMap().value(QStringLiteral("_is_explicit"));
            const bool isExplicit = flag.typeId() == QMetaType::Bool && flag.toBool();
            if (liked == 0 && !isExplicit) {
                _favoriteListings.removeAt(i);
                Q_EMIT favoriteListingsChanged();
            }
        } else if (liked > 0) {
            listing.insert(QStringLiteral("_is_explicit"), false);
            _favoriteListings.append(listing);
            Q_EMIT favoriteListingsChanged();
        }
    }
    _saveUnitFavorites();
    _saveFavorites();
    co_return;
}

void GuestListingsController::_loadFavorites()
{
    const QString text = LocalStore::instance().string(QLatin1String(kFavoriteListingsKey));
    if (text.isEmpty())
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // Unreadable JSON gives a null document, which is not an array, so damaged text leaves the
    // favourites empty.
    if (!doc.isArray())
        return;
    QVariantList entries;
    for (const QJsonValue& v : doc.array())
        if (v.isObject())
            entries.append(v.toObject().toVariantMap());
    _favoriteListings = entries;
    Q_EMIT favoriteListingsChanged();
}

void GuestListingsController::_loadUnitFavorites()
{
    const QVariant stored = LocalStore::instance().value(QLatin1String(kFavoriteUnitsKey));
    if (!stored.isValid() || stored.isNull())
        return;
    // QSettings gives a one-element list back as a plain text.
    _likedUnitIds = stored.typeId() == QMetaType::QString ? QStringList{stored.toString()} : stored.toStringList();
    Q_EMIT likedUnitIdsChanged();
}

void GuestListingsController::_saveFavorites()
{
    // The complete list is rewritten each time as one JSON text, the form _loadFavorites() reads
    // back.
    const QJsonArray entries = QJsonArray::fromVariantList(_favoriteListings);
    LocalStore::instance().write(QLatin1String(kFavoriteListingsKey),
                                 QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact)));
}

void GuestListingsController::_saveUnitFavorites()
{
    LocalStore::instance().write(QLatin1String(kFavoriteUnitsKey), QVariant(_likedUnitIds));
}
