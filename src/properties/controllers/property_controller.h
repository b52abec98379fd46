#pragma once

#include "foundation/http/api_response.h"
#include "foundation/http/http_types.h"
#include "foundation/list/detail_state.h"
#include "foundation/list/latest_request.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"
#include "properties/controllers/allocation_input.h"
#include "properties/models/property.h"
#include "properties/models/property_list_response.h"
#include "properties/models/property_unit.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class ExportFlow;
class PropertyApiService;
struct HttpResponse;

// The catalogue's query: the search text and the landlord, status and type filters.
struct PropertyQuery {
    QString search;
    std::optional<qint64> landlordId;
    std::optional<QString> status;
    std::optional<QString> propertyType;
    bool operator==(const PropertyQuery&) const = default;
};
using PropertyList = PagedList<PropertyListItem, PropertyQuery>;

// Which view an edit of a property refreshes.
enum class PropertyUpdateSource { table, details };
QString propertyUpdateSourceName(PropertyUpdateSource source);

// The one holder of the agent's property catalogue: the paged list with its
// filters and search, the landlord pick-list, the selected property and unit,
// and the operations that change them. Screens observe it; it alone calls
// PropertyApiService.
//
// The list is one PagedList (five a page): an older answer is dropped, a
// search, filter or page asked for while a different load runs is sent once
// after it, and the same one joins it; a failed or refused load keeps the
// rows it had, and a next page's rows already shown are not shown twice.
class PropertyController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QList<QVariantMap> landlords READ landlords NOTIFY landlordsChanged)
    Q_PROPERTY(bool hasSelectedProperty READ hasSelectedProperty NOTIFY selectedPropertyChanged)
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY isLoadingDetailsChanged)

public:
    struct Option {
        QString value;
        QString label;
    };
    // Opens the edit dialog and answers true when it closed after a save.
    // The UI installs it; without one nothing opens.
    using EditDialogOpener = std::function<QCoro::Task<bool>(Property, PropertyUpdateSource)>;
    static void setEditDialogOpener(EditDialogOpener opener);
    // Opens the allocate / relocate dialog and answers true when it closed
    // after a successful submission. The UI installs it; without one nothing opens.
    using AllocationDialogOpener = std::function<QCoro::Task<bool>(AllocationDialogInput)>;
    static void setAllocationDialogOpener(AllocationDialogOpener opener);

    PropertyController();
    ~PropertyController() override;

    // Starts the landlord rows and page 1, once per instance.
    void onInit() override;

    static const QList<Option>& propertyTypes();
    static const QList<Option>& statusOptions();

    // The list: its rows, query, paging and loads.
    PropertyList* list() const { return _list; }
    // A list load runs, or a dialog flow holds the list (the edit dialog, allocation).
    bool isLoading() const;
    const QList<QVariantMap>& landlords() const { return _landlords; }
    std::optional<qint64> selectedLandlordId() const { return _list->query().landlordId; }
    const std::optional<Property>& selectedProperty() const { return _selectedProperty; }
    bool hasSelectedProperty() const { return _selectedProperty.has_value(); }
    bool isLoadingDetails() const { return _isLoadingDetails; }

    // The busy marks of the changes and the export.
    Q_PROPERTY(bool isCreating READ isCreating NOTIFY isCreatingChanged)
    Q_PROPERTY(bool isUpdating READ isUpdating NOTIFY isUpdatingChanged)
    Q_PROPERTY(bool isArchiving READ isArchiving NOTIFY isArchivingChanged)
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY isExportingChanged)
    bool isCreating() const { return _isCreating; }
    bool isUpdating() const { return _isUpdating; }
    bool isArchiving() const { return _isArchiving; }
    bool isExporting() const;

    // The page shown again with the query in force (after a change, and the details page's back).
    QCoro::Task<void> refreshProperties();
    // Replaces the shared landlord rows (all of them when no search).
    QCoro::Task<void> loadFilterData(std::optional<QString> search = std::nullopt);
    // A landlord search of one picker; the shared rows stay as they are.
    QCoro::Task<QList<QVariantMap>> searchLandlords(QString search);

    // One property and one unit. A non-integer id sends nothing.
    QCoro::Task<void> fetchPropertyDetails(QString propertyId, bool showLoading = true);
    QCoro::Task<void> fetchUnitDetails(QString propertyId, QString unitId);

    // The export's query: download, format and the set filters (never page, limit or search).
    QueryParams exportQuery(const QString& format) const;
    QCoro::Task<HttpResponse> exportProperties(QString format);
    // What the export dialog lists: Landlord, Status, Property Type, each when set.
    QList<QPair<QString, QString>> exportFilterSummary() const;
    // The one download run of both layouts: request, check, name the file
    // "property-units-<local date>.<ext>", save. True only when a file was written.
    QCoro::Task<bool> downloadProperties(QString format);

    // Changes; each answers true on success and shows its own outcome.
    QCoro::Task<bool> createProperty(QJsonObject body);
    QCoro::Task<bool> updateProperty(QString propertyId, QJsonObject body, PropertyUpdateSource source);
    QCoro::Task<bool> archiveProperty(QString propertyId, QString propertyName);
    QCoro::Task<void> showUpdatePropertyDialog(QString propertyId, PropertyUpdateSource source);

    // Light lists for other areas' pickers; an empty list on failure.
    QCoro::Task<QList<QJsonObject>> getUnoccupiedUnits(QString propertyId);
    QCoro::Task<QList<QJsonObject>> getPropertiesWithUnoccupiedUnits();

    // ---- units: create, edit, archive and their dialogs ----
    // Open the unit dialogs and answer true when they closed after a save.
    // The UI installs them; without them nothing opens.
    using AddUnitDialogOpener = std::function<QCoro::Task<bool>(Property)>;
    using UpdateUnitDialogOpener = std::function<QCoro::Task<bool>(QString, QString, PropertyUnit)>;
    static void setUnitDialogOpeners(AddUnitDialogOpener add, UpdateUnitDialogOpener update);

    Q_PROPERTY(bool hasSelectedUnit READ hasSelectedUnit NOTIFY selectedUnitChanged)
    Q_PROPERTY(bool isLoadingUnit READ isLoadingUnit NOTIFY isLoadingUnitChanged)
    Q_PROPERTY(bool isCreatingUnit READ isCreatingUnit NOTIFY isCreatingUnitChanged)
    Q_PROPERTY(bool isUpdatingUnit READ isUpdatingUnit NOTIFY isUpdatingUnitChanged)
    Q_PROPERTY(bool isArchivingUnit READ isArchivingUnit NOTIFY isArchivingUnitChanged)
    const std::optional<PropertyUnit>& selectedUnit() const { return _selectedUnit; }
    bool hasSelectedUnit() const { return _selectedUnit.has_value(); }
    bool isLoadingUnit() const { return _isLoadingUnit; }
    bool isCreatingUnit() const { return _isCreatingUnit; }
    bool isUpdatingUnit() const { return _isUpdatingUnit; }
    bool isArchivingUnit() const { return _isArchivingUnit; }
    QCoro::Task<bool> createUnit(QString propertyId, QJsonObject body);
    QCoro::Task<bool> updateUnit(QString propertyId, QString unitId, QJsonObject body);
    // Asks first; a second call while one runs sends nothing.
    QCoro::Task<bool> archiveUnit(QString propertyId, QString unitId, QString unitLabel);
    QCoro::Task<void> showAddUnitDialog(Property property);
    QCoro::Task<void> showUpdateUnitDialog(QString propertyId, QString propertyName, QJsonObject unitEntry);
    // The edit dialog's copy of a units-table entry: amounts as reals, counts
    // and ids as integers, none where a value does not read; every key present.
    static QJsonObject normalisedUnitEntry(const QJsonObject& entry);

    // Allocation: place a tenant in a vacant unit, or move one to another unit.
    // The entries gather the pick-lists with isLoading held, open the dialog
    // and, after a submission, fetch again what it changed.
    QCoro::Task<void> showAllocateUnitDialog(QString propertyId, QString propertyName, QJsonObject unitData);
    QCoro::Task<void> showAllocateTenantDialog(QString tenantId, QString tenantName, bool isRelocation = false,
                                               std::optional<QString> fromUnitId = std::nullopt,
                                               std::optional<QString> fromUnitLabel = std::nullopt);
    QCoro::Task<void> showAllocationDialog(AllocationDialogInput input);
    // Each answers true after its success dialog; the server's warning shows in it.
    QCoro::Task<bool> allocateUnit(QString tenantId, QJsonObject body);
    QCoro::Task<bool> relocateUnit(QString tenantId, QJsonObject body);
    // The light tenant rows for the dialog's search; an empty list on failure.
    QCoro::Task<QList<QJsonObject>> fetchTenantsForDropdown(std::optional<QString> search);
    // The ids of the units a tenant holds, from its properties-and-units rows:
    // every units[].id, and a row's own unit_id (an integer or a text holding one).
    static QList<qint64> currentUnitIdsOf(const QJsonValue& rows);

    // Sign-out: every row, counter, filter, search text, landlord and selection.
    void clear();

Q_SIGNALS:
    void isLoadingChanged(bool loading);
    void landlordsChanged();
    void selectedPropertyChanged();
    void isLoadingDetailsChanged(bool v);
    void selectedUnitChanged();
    void isLoadingUnitChanged(bool v);
    void isCreatingChanged(bool v);
    void isUpdatingChanged(bool v);
    void isArchivingChanged(bool v);
    void isCreatingUnitChanged(bool v);
    void isUpdatingUnitChanged(bool v);
    void isExportingChanged(bool v);
    void isArchivingUnitChanged(bool v);

private:
    QCoro::Task<bool> sendAllocation(QString tenantId, QJsonObject body, bool relocation);
    void holdLoading(int delta);
    void setFlag(bool& flag, bool v, void (PropertyController::*signal)(bool));

    PropertyApiService* _api;
    PropertyList* _list;
    QList<QVariantMap> _landlords;
    std::optional<Property> _selectedProperty;
    std::optional<PropertyUnit> _selectedUnit;
    DetailState* _details;
    ExportFlow* _export;
    LatestRequest _unit;
    LatestRequest _landlordLoads;
    std::optional<QString> _detailsLoadingId;
    int _held = 0;
    bool _wasLoading = false;
    bool _isLoadingDetails = false;
    bool _isLoadingUnit = false;
    bool _isCreating = false;
    bool _isUpdating = false;
    bool _isArchiving = false;
    bool _isCreatingUnit = false;
    bool _isUpdatingUnit = false;
    bool _started = false;
    bool _isArchivingUnit = false;
    // The unit changes' common shape: flag, request, re-fetches, outcome dialog.
    struct UnitChange;
    QCoro::Task<bool> runUnitChange(const UnitChange& change, std::function<QCoro::Task<ApiResponse<QJsonObject>>()> send);
};
