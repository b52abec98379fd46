#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_helper.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

// The light lists behind every pick-list and filter of the agency pages:
// properties and their units, tenants, landlords, banks and their accounts,
// vendors and staff. One read per kind, whichever page asks; features take
// their pick-lists from here, never from each other's services. Holds no
// state and catches nothing.
class LookupsApiService {
public:
    explicit LookupsApiService(HttpHelper http = HttpHelper(HttpHelper::defaultBaseUrl()));

    // The registered service; one made on the default base URL when none is.
    static LookupsApiService& registered();

    HttpHelper& http() { return _http; }

    // Query: dropdown, then status and search when not empty. Rows of
    // data.data, only for an answer whose success is the JSON true; a
    // data.data that is not a list, or a row that is not an object, fails.
    QCoro::Task<QList<QJsonObject>> properties(std::optional<QString> search = std::nullopt,
                                               std::optional<QString> status = std::nullopt);
    // A property's units (dropdown form); an id that is not one segment
    // sends nothing ("Property not found"). Either level of data.data may be
    // missing; another kind fails.
    QCoro::Task<QList<QJsonObject>> propertyUnits(QString propertyId);
    // A property's vacant units and the properties that have any; an odd
    // list is empty. An id that is not one segment sends nothing ("Invalid property ID").
    QCoro::Task<QList<QJsonObject>> vacantUnits(QString propertyId);
    QCoro::Task<QList<QJsonObject>> propertiesWithVacantUnits();

    // Query: dropdown, status when not empty, the trimmed search when not
    // blank. Rows of data or data.data for an answer whose success is the
    // JSON true, else none; a row that is not an object fails.
    QCoro::Task<QList<QJsonObject>> tenants(std::optional<QString> search = std::nullopt,
                                            std::optional<QString> status = std::nullopt);

    // How a search text goes out: trimmed and left out when blank (the
    // property filters), or as typed and left out only when empty (the
    // broadcast and chat pickers).
    enum class Search { Trimmed, AsTyped };
    // Query: forDropdowns, then status and search when not empty. Landlord
    // maps as sent; none unless the answer says success with data; a
    // data.data that is not a list fails.
    QCoro::Task<QList<QVariantMap>> landlords(std::optional<QString> search = std::nullopt,
                                              std::optional<QString> status = std::nullopt,
                                              Search form = Search::Trimmed);

    // The agency's banks and one bank's accounts (forDropdown); rows of a list
    // "data", or of its "data" or "items", read leniently.
    QCoro::Task<QList<QJsonObject>> banks();
    QCoro::Task<QList<QJsonObject>> bankAccounts(qint64 bankId);

    // Active vendors (forDropdowns, status active, search when not empty), as rows.
    QCoro::Task<QList<QJsonObject>> vendors(std::optional<QString> search = std::nullopt);

    // Staff (dropdown, search when not empty): the raw rows (null stays none;
    // an odd shape gives an empty list).
    QCoro::Task<ApiResponse<QJsonArray>> staff(std::optional<QString> search = std::nullopt);

private:
    HttpHelper _http;
};
