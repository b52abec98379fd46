#pragma once

#include "foundation/list/detail_state.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"
#include "properties/models/property.h"
#include "properties/models/property_list_response.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class LandlordApiService;

// The landlord's property list query: the search text, the status and the type.
struct LandlordPropertyQuery {
    QString search;
    std::optional<QString> status;
    std::optional<QString> propertyType;
    bool operator==(const LandlordPropertyQuery&) const = default;
};
using LandlordPropertyList = PagedList<PropertyListItem, LandlordPropertyQuery>;

// The landlord's own properties, read only: the server-paged list (five a
// page, its search and two filters) and the one property the details page
// shows with its units. Replacing loads are numbered: an older answer is
// dropped, and a search, filter or page asked for during a load is loaded
// once after it. The details are keyed by the property's id: a record or a
// unit list of another property is never shown as this one's.
class LandlordPropertiesController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY isLoadingDetailsChanged)
    Q_PROPERTY(bool isLoadingUnits READ isLoadingUnits NOTIFY isLoadingUnitsChanged)

public:
    struct Option {
        QString value;
        QString label;
    };
    static const QList<Option>& statusOptions();
    static const QList<Option>& propertyTypeOptions();
    // A page size the server says it used counts only when it is one the pager offers.
    static bool isOfferedPageSize(qint64 size);

    LandlordPropertiesController();

    // Starts page 1.
    void onInit() override;

    // The rows and the paging are the list's.
    LandlordPropertyList* list() const { return _list; }
    QString searchQuery() const { return _list->searchText(); }
    bool isSearching() const { return !_list->searchText().isEmpty(); }
    std::optional<QString> selectedStatus() const { return _list->query().status; }
    std::optional<QString> selectedPropertyType() const { return _list->query().propertyType; }
    // Page 1; nothing while a load runs, unless forced.
    QCoro::Task<void> fetchProperties(bool forceFetch = false);
    // Page size back to five, page 1; not forced: nothing while a load runs.
    QCoro::Task<void> refreshProperties(bool forceFetch = false);
    void changePageSize(int size);
    // The pager's moves; each only in range and while no load runs.
    void goToPage(int page);
    void loadNextPage(bool append = false);
    void loadPreviousPage();
    // Sent once any running load ends.
    QCoro::Task<void> searchProperties(QString text);
    QCoro::Task<void> clearSearch();
    // The filters a page sets before applying them.
    void setSelectedStatus(std::optional<QString> status);
    void setSelectedPropertyType(std::optional<QString> type);
    QCoro::Task<void> applyFilters();
    // Filters and search dropped, page size back to five, page 1.
    QCoro::Task<void> clearFilters();
    void navigateToPropertyDetails(const QString& propertyId);

    // The property and then its units. An id that is not a whole number sends nothing.
    QCoro::Task<void> fetchPropertyDetails(QString propertyId);
    QCoro::Task<void> fetchPropertyUnits(QString propertyId);
    DetailState* details() const { return _details; }
    // The property loaded last and the route id it answers.
    const std::optional<Property>& selectedProperty() const { return _selectedProperty; }
    QString selectedPropertyId() const { return _selectedId; }
    bool isLoadingDetails() const { return _loadingDetails > 0; }
    bool isLoadingUnits() const { return _loadingUnits > 0; }
    // The units of `propertyId`; none when the units held are another property's.
    QList<QJsonObject> unitsOf(const QString& propertyId) const;
    QString unitsPropertyId() const { return _unitsFor; }

    // Sign-out: rows, paging, filters, search, the property and its units.
    void clear();

Q_SIGNALS:
    void isLoadingDetailsChanged(bool loading);
    void isLoadingUnitsChanged(bool loading);
    void selectedPropertyChanged();
    void unitsChanged();

private:
    bool isLoading() const;
    int limit() const;
    void holdDetails(int delta);
    void holdUnits(int delta);

    LandlordApiService* _api;
    LandlordPropertyList* _list;
    DetailState* _details;
    std::optional<Property> _selectedProperty;
    QString _selectedId;
    QList<QJsonObject> _units;
    QString _unitsFor;
    LatestRequest _unitLoads;
    int _loadingDetails = 0;
    int _loadingUnits = 0;
};
