/*
 * Holds the state behind the guest listing pages as Qt properties, so a view reads a value and
 * follows its change signal. The filter setters store a choice and send the one filtersChanged
 * they share; a caller then starts the request with loadListings(). The loads are coroutines that
 * report through the flags, the stored data and the error message, not through a returned value.
 * The favourites change through the two toggle methods, which also write them back to the store.
 */
#pragma once

#include "foundation/http/http_types.h"
#include "foundation/list/latest_request.h"
#include "foundation/registry.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class PublicApiService;

// What a guest's browsing needs: the listings and their filter choices, the
// loading flags and last error, and the favourites kept on this device.
// One instance for the rest of the run (GuestBinding registers it).
//
// Sign-out leaves this controller and its stored favourites as they are:
// the favourites belong to the device, not to a user.
class GuestListingsController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isLoadingFilters READ isLoadingFilters NOTIFY isLoadingFiltersChanged)
    Q_PROPERTY(QVariantList listings READ listings NOTIFY listingsChanged)
    Q_PROPERTY(QVariantList favoriteListings READ favoriteListings NOTIFY favoriteListingsChanged)
    Q_PROPERTY(QStringList likedUnitIds READ likedUnitIds NOTIFY likedUnitIdsChanged)
    Q_PROPERTY(QVariantMap filterOptions READ filterOptions NOTIFY filterOptionsChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString selectedCity READ selectedCity WRITE setSelectedCity NOTIFY filtersChanged)
    Q_PROPERTY(QString selectedCounty READ selectedCounty WRITE setSelectedCounty NOTIFY filtersChanged)
    Q_PROPERTY(QString selectedPropertyType READ selectedPropertyType WRITE setSelectedPropertyType NOTIFY filtersChanged)
    Q_PROPERTY(QString selectedUnitType READ selectedUnitType WRITE setSelectedUnitType NOTIFY filtersChanged)
    Q_PROPERTY(QString sortBy READ sortBy WRITE setSortBy NOTIFY filtersChanged)
    Q_PROPERTY(QString minRentText READ minRentText WRITE setMinRentText NOTIFY filtersChanged)
    Q_PROPERTY(QString maxRentText READ maxRentText WRITE setMaxRentText NOTIFY filtersChanged)
    Q_PROPERTY(QString minDepositText READ minDepositText WRITE setMinDepositText NOTIFY filtersChanged)
    Q_PROPERTY(QString maxDepositText READ maxDepositText WRITE setMaxDepositText NOTIFY filtersChanged)
    Q_PROPERTY(QString minBedroomsText READ minBedroomsText WRITE setMinBedroomsText NOTIFY filtersChanged)
    Q_PROPERTY(QString maxBedroomsText READ maxBedroomsText WRITE setMaxBedroomsText NOTIFY filtersChanged)
    Q_PROPERTY(QString minBathroomsText READ minBathroomsText WRITE setMinBathroomsText NOTIFY filtersChanged)
    Q_PROPERTY(QString maxBathroomsText READ maxBathroomsText WRITE setMaxBathroomsText NOTIFY filtersChanged)

public:
    // Changing either key leaves favourites already stored on a device unread.
    static constexpr const char* kFavoriteListingsKey = "guest_favorite_listings";
    static constexpr const char* kFavoriteUnitsKey = "guest_favorite_units";
    static constexpr const char* kDefaultSort = "rent_asc";

    GuestListingsController();
    ~GuestListingsController() override;

    // Reads the stored favourites at once (the store is synchronous, so no
    // toggle can come before them), then starts the first loads.
    void onInit() override;

    // The constructor sets _api, which is why no null check is made here.
    PublicApiService& apiService() const { return *_api; }

    bool isLoading() const { return _isLoading; }
    bool isLoadingFilters() const { return _isLoadingFilters; }
    // A reference to the live list: the next successful load replaces its contents, so a caller
    // that needs a fixed set of rows takes a copy.
    const QVariantList& listings() const { return _listings; }
    const QVariantList& favoriteListings() const { return _favoriteListings; }
    const QStringList& likedUnitIds() const { return _likedUnitIds; }
    const QVariantMap& filterOptions() const { return _filterOptions; }
    const QString& errorMessage() const { return _errorMessage; }

    // Choices; an empty text is none.
    const QString& selectedCity() const { return _selectedCity; }
    const QString& selectedCounty() const { return _selectedCounty; }
    const QString& selectedPropertyType() const { return _selectedPropertyType; }
    const QString& selectedUnitType() const { return _selectedUnitType; }
    const QString& sortBy() const { return _sortBy; }
    void setSelectedCity(const QString& v) { setText(_selectedCity, v); }
    // Leaves the chosen city alone, so a caller that changes the county has to clear the city
    // itself.
    void setSelectedCounty(const QString& v) { setText(_selectedCounty, v); }
    void setSelectedPropertyType(const QString& v) { setText(_selectedPropertyType, v); }
    void setSelectedUnitType(const QString& v) { setText(_selectedUnitType, v); }
    void setSortBy(const QString& v) { setText(_sortBy, v); }

    // The typed bounds, as typed.
    const QString& minRentText() const { return _minRent; }
    const QString& maxRentText() const { return _maxRent; }
    const QString& minDepositText() const { return _minDeposit; }
    const QString& maxDepositText() const { return _maxDeposit; }
    const QString& minBedroomsText() const { return _minBedrooms; }
    const QString& maxBedroomsText() const { return _maxBedrooms; }
    const QString& minBathroomsText() const { return _minBathrooms; }
    const QString& maxBathroomsText() const { return _maxBathrooms; }
    // The bounds are stored untrimmed; listingQuery() trims them and leaves out blank ones.
    void setMinRentText(const QString& v) { setText(_minRent, v); }
    void setMaxRentText(const QString& v) { setText(_maxRent, v); }
    void setMinDepositText(const QString& v) { setText(_minDeposit, v); }
    void setMaxDepositText(const QString& v) { setText(_maxDeposit, v); }
    void setMinBedroomsText(const QString& v) { setText(_minBedrooms, v); }
    void setMaxBedroomsText(const QString& v) { setText(_maxBedrooms, v); }
    void setMinBathroomsText(const QString& v) { setText(_minBathrooms, v); }
    void setMaxBathroomsText(const QString& v) { setText(_maxBathrooms, v); }

    // The towns offered for the chosen county (none while no county is chosen).
    QStringList citiesForSelectedCounty() const;
    // The listing query of the current choices, in the back end's key order.
    QueryParams listingQuery() const;

    // Runs both loads side by side and ends when both have ended.
    QCoro::Task<void> loadInitialData();
    // May be called while an earlier call is waiting; the earlier one then ends without storing
    // its answer.
    QCoro::Task<void> loadListings();
    QCoro::Task<void> loadFilterOptions();
    // Empties the choices, restores the default sort order, then reloads the filter choices and
    // the listings one after the other.
    QCoro::Task<void> resetFilters();

    // The integer form of property.id (12 and "12" are one listing).
    static std::optional<qint64> listingId(const QVariantMap& listing);
    // True only for a listing liked as a whole, not for one kept because of a liked unit.
    bool isFavorite(const QVariantMap& listing) const;
    // Counts distinct liked units among those carried by the listing passed in; 0 when it has no
    // unit list.
    int getLikedUnitsCountForProperty(const QVariantMap& listing) const;
    bool isUnitLiked(const QString& unitKey) const { return _likedUnitIds.contains(unitKey); }
    // Does nothing for a listing without a usable id. The argument is taken by value, so the
    // coroutine owns it and can add the flag without changing the caller's map.
    QCoro::Task<void> toggleFavorite(QVariantMap listing);
    // unitKey has to be the text form of the unit's id, or the count for the listing will not find
    // it.
    QCoro::Task<void> toggleUnitFavorite(QString unitKey, QVariantMap listing);

Q_SIGNALS:
    void isLoadingChanged();
    void isLoadingFiltersChanged();
    void listingsChanged();
    void favoriteListingsChanged();
    void likedUnitIdsChanged();
    void filterOptionsChanged();
    void errorMessageChanged();
    // Shared by the choices, the sort order and the typed bounds, so a listener has to read again
    // whatever it shows.
    void filtersChanged();

private:
    void setText(QString& field, const QString& value);
    void setErrorMessage(const QString& text);
    // Position of the first stored entry with this id, or -1 when there is none or no id is given.
    int favoriteIndex(const std::optional<qint64>& id) const;
    void _loadFavorites();
    void _loadUnitFavorites();
    void _saveFavorites();
    void _saveUnitFavorites();

    // Borrowed from the registry and not deleted here.
    PublicApiService* _api = nullptr;
    // Separate from the one for the filter choices, so reloading the listings does not make a
    // pending options request stale.
    LatestRequest _listingsRequest;
    LatestRequest _optionsRequest;
    bool _isLoading = false;
    bool _isLoadingFilters = false;
    QVariantList _listings;
    // Copies of listings as they were when added, marked with _is_explicit: true when the listing
    // itself was liked, false when only units of it were.
    QVariantList _favoriteListings;
    // Unit ids as text; unliking removes every occurrence.
    QStringList _likedUnitIds;
    QVariantMap _filterOptions;
    // Written by both loads; empty means no error.
    QString _errorMessage;
    QString _selectedCity, _selectedCounty, _selectedPropertyType, _selectedUnitType;
    QString _sortBy = QLatin1String(kDefaultSort);
    QString _minRent, _maxRent, _minDeposit, _maxDeposit, _minBedrooms, _maxBedrooms, _minBathrooms, _maxBathrooms;
};
