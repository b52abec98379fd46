#pragma once

#include "foundation/app_exception.h"
#include "foundation/http/http_response.h"
#include "foundation/http/http_types.h"
#include "foundation/list/export_flow.h"
#include "foundation/list/latest_request.h"
#include "foundation/list/paged_list.h"
#include "foundation/list/pick_list_source.h"
#include "foundation/registry.h"
#include "lookups/models/pick_entries.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpHelper;
class LookupsApiService;

// The untyped half of a controller whose one server-paged list of JSON rows
// is filtered by a property, one of its units and a date range (the
// settlement list, the commission ledger): the list, the property
// and unit pick-lists with the chosen entries kept beside their ids, the
// half-range rule of the dates and the download of the filtered rows. The
// filter controls (lookups/screens/property_filter_fields.h) bind to it.
class PropertyFilteredListBase : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY exportingChanged)
    Q_PROPERTY(bool hasFiltersApplied READ hasFiltersApplied NOTIFY filtersChanged)
    Q_PROPERTY(bool isLoadingProperties READ isLoadingProperties NOTIFY picksChanged)
    Q_PROPERTY(bool isLoadingUnits READ isLoadingUnits NOTIFY picksChanged)
public:
    static constexpr int defaultPageSize = 5;
    using UnitsLoader = std::function<QCoro::Task<QList<QJsonObject>>(QString propertyId)>;

    ~PropertyFilteredListBase() override;

    // The list, whose state the pages read the paging from.
    PagedListBase* pagedList() const { return _paged; }
    // "total" of the last answer; none when it sent none.
    std::optional<int> total() const { return _total; }
    bool hasFiltersApplied() const;

    // ---- the list
    // Page 1 at 5 rows, the filters kept.
    QCoro::Task<void> refresh();
    void onPageChanged(int page);
    // The size shown already sends nothing.
    void onPageSizeChanged(int size);
    // The narrow cards' next page, appended; nothing on the last page or during a load.
    QCoro::Task<void> loadNextPageMobile();
    // Every filter and the unit pick-list emptied, page 1 at the size in force
    // (the property pick-list stays).
    QCoro::Task<void> clearFilters();

    // ---- the filters the controls show and change
    virtual std::optional<qint64> selectedPropertyId() const = 0;
    virtual std::optional<qint64> selectedUnitId() const = 0;
    virtual std::optional<QString> dateFrom() const = 0;
    virtual std::optional<QString> dateTo() const = 0;
    // The property empties the unit and loads its own units, then page 1; completes after the reload.
    virtual QCoro::Task<void> onPropertyChanged(std::optional<qint64> id) = 0;
    virtual QCoro::Task<void> onUnitChanged(std::optional<qint64> id) = 0;
    // A picked start or end date ("yyyy-MM-dd"): stored, and page 1 only once its partner is set.
    virtual QCoro::Task<void> setStartDate(QString date) = 0;
    virtual QCoro::Task<void> setEndDate(QString date) = 0;
    // Either date's clear mark: both emptied, one load.
    virtual QCoro::Task<void> clearDates() = 0;

    // ---- pick-lists
    const QList<QJsonObject>& propertiesForDropdown() const { return _properties->rows(); }
    const QList<QJsonObject>& unitsForDropdown() const { return _units; }
    bool isLoadingProperties() const { return _properties->isLoading(); }
    bool isLoadingUnits() const { return _unitsLoading; }
    PickListSource* propertySource() const { return _properties; }
    QCoro::Task<void> fetchPropertiesForDropdown(bool forceFetch = false, QString search = {});
    // The units of `propertyId` (decimal text); the list is emptied first and
    // only the answer for the property selected now fills it.
    QCoro::Task<void> fetchUnitsForPropertyDropdown(QString propertyId);
    // The chosen entry as the pick-list holds it, else as it was when chosen
    // (a search narrowed the list since); none when nothing is chosen.
    std::optional<QJsonObject> chosenProperty() const;
    std::optional<QJsonObject> chosenUnit() const;

    // ---- the export
    ExportFlow* exportFlow() const { return _export; }
    bool isExporting() const { return _export->isBusy(); }

Q_SIGNALS:
    // The rows changed, and with them `total`.
    void rowsChanged();
    void filtersChanged();
    void picksChanged();
    void exportingChanged();

protected:
    // Its own pick-list service over the default base URL; `tag` names its background work.
    explicit PropertyFilteredListBase(QString tag);

    // The registered controller; its factory is registered first when the binding has not.
    template <class T>
    static T& registeredOrMade()
    {
        Registry& registry = Registry::instance();
        if (!registry.isRegistered<T>())
            registry.lazyPut<T>();
        return registry.find<T>();
    }

    // The texts of a failed load: `logText`, "Error fetching <noun>: ", "Failed to fetch <noun>".
    struct ListTexts {
        QString logText;
        QString noun;
        QString rowWord; // "a <rowWord> row is not an object"
    };
    // How an answer's "pagination" turns into the list's figures.
    using Counts = std::function<PageTotals(const QJsonObject& pagination)>;
    static ListPaging::Texts failureTexts(const ListTexts& texts);
    // The rows and figures of a {success, message, data: {data: [rows], pagination}}
    // answer, read whole before any of it lands; a body with data is shown
    // even when its success is not true. Notes the total for the rows about to land.
    FetchedPage<QJsonObject> nestedPage(const QJsonObject& body, const QString& rowWord, const Counts& counts) const;
    void bindList(PagedListBase* list);
    void bindExport(HttpHelper* http);

    LookupsApiService* lookups() const { return _lookups.get(); }
    const QString& tag() const { return _tag; }
    // The unit pick-list emptied, its load dropped, the chosen unit forgotten.
    void forgetUnits();
    // A unit pick-list noted before put back; a load under way is dropped.
    void replaceUnits(QList<QJsonObject> units);
    // The kept entries follow the filters: a listed one is taken, one whose id left is forgotten.
    void followChosen();
    // Sign-out: pick-lists, kept entries and the total emptied.
    void clearPicks();
    // The pick-lists of a subclass, forgotten with the property and unit.
    virtual void forgetOwnPicks() {}
    virtual void clearOwnPicks() {}

    // "download" and "format" first, as every export sends them.
    static QueryParams exportQueryStart(const QString& format);
    // The download texts of a filtered list of `noun`.
    static ExportSpec downloadSpec(const QString& path, const QString& fileStem, const QString& noun, const QString& logText);
    // The raw answer of the export request with the filters in force.
    virtual QCoro::Task<HttpResponse> exportAs(QString format) = 0;
    QCoro::Task<bool> downloadAs(ExportSpec spec, ExportFormat format);

    PickEntries::Kept _keptProperty, _keptUnit;

private:
    QString _tag;
    std::unique_ptr<LookupsApiService> _lookups;
    PagedListBase* _paged = nullptr;
    PickListSource* _properties;
    QList<QJsonObject> _units;
    bool _unitsLoading = false;
    LatestRequest _unitsLatest;
    UnitsLoader _unitsLoader;
    std::shared_ptr<std::optional<int>> _pendingTotal = std::make_shared<std::optional<int>>();
    std::optional<int> _total;
    ExportFlow* _export = nullptr;
};

// The typed half: the list over `Filters`, a value type with `search`,
// `propertyId`, `unitId`, `dateFrom` and `dateTo` among its members.
template <class Filters>
class PropertyFilteredList : public PropertyFilteredListBase {
public:
    using List = PagedList<QJsonObject, Filters>;
    // One page of rows as the server answers it.
    using Request = std::function<QCoro::Task<QJsonObject>(Filters filters, int page, int limit)>;

    List* list() const { return _list; }
    const Filters& filters() const { return _list->query(); }
    std::optional<qint64> selectedPropertyId() const override { return filters().propertyId; }
    std::optional<qint64> selectedUnitId() const override { return filters().unitId; }
    std::optional<QString> dateFrom() const override { return filters().dateFrom; }
    std::optional<QString> dateTo() const override { return filters().dateTo; }

    // Page 1 with the filters in force.
    QCoro::Task<void> applyFilters() { return _list->applyFilters(_list->query()); }
    QCoro::Task<void> setStartDate(QString date) override { return setRangeEnd(&Filters::dateFrom, &Filters::dateTo, date); }
    QCoro::Task<void> setEndDate(QString date) override { return setRangeEnd(&Filters::dateTo, &Filters::dateFrom, date); }
    QCoro::Task<void> clearDates() override
    {
        Filters f = filters();
        f.dateFrom.reset();
        f.dateTo.reset();
        return _list->applyFilters(f);
    }
    QCoro::Task<void> onPropertyChanged(std::optional<qint64> id) override
    {
        Filters f = filters();
        f.propertyId = id;
        f.unitId.reset();
        _keptProperty.keep(propertiesForDropdown(), id);
        forgetUnits();
        Q_EMIT picksChanged();
        _list->storeFilters(f);
        QPointer<PropertyFilteredList> self(this);
        if (id)
            co_await fetchUnitsForPropertyDropdown(QString::number(*id));
        if (!self)
            co_return;
        co_await _list->applyFilters(_list->query());
    }
    QCoro::Task<void> onUnitChanged(std::optional<qint64> id) override
    {
        Filters f = filters();
        f.unitId = id;
        _keptUnit.keep(unitsForDropdown(), id);
        Q_EMIT picksChanged();
        return _list->applyFilters(f);
    }

protected:
    using PropertyFilteredListBase::PropertyFilteredListBase;

    // "property_id" and "unit_id" of an export query, when chosen.
    static void appendPlace(QueryParams& query, const Filters& f)
    {
        if (f.propertyId)
            query.append({QStringLiteral("property_id"), QString::number(*f.propertyId)});
        if (f.unitId)
            query.append({QStringLiteral("unit_id"), QString::number(*f.unitId)});
    }
    // "date_from" and "date_to", when not empty.
    static void appendDates(QueryParams& query, const Filters& f)
    {
        if (f.dateFrom && !f.dateFrom->isEmpty())
            query.append({QStringLiteral("date_from"), *f.dateFrom});
        if (f.dateTo && !f.dateTo->isEmpty())
            query.append({QStringLiteral("date_to"), *f.dateTo});
    }

    // The list over `request`, five a page; only the newest answer lands, a
    // filter or page asked for during a load is loaded after it, a failed load
    // keeps the rows and reports itself in a dialog, a refresh puts the size back to 5.
    void makeList(const ListTexts& texts, Request request, Counts counts)
    {
        typename List::Options options;
        options.pageSize = defaultPageSize;
        options.tag = tag();
        options.texts = failureTexts(texts);
        options.refreshStartsOver = [](const Filters& f) { return f; };
        QPointer<PropertyFilteredList> self(this);
        const QString rowWord = texts.rowWord;
        typename List::Fetch fetch = [self, request, counts, rowWord](Filters filters, int page,
                                                                      int limit) -> QCoro::Task<FetchedPage<QJsonObject>> {
            const QJsonObject body = co_await request(filters, page, limit);
            if (!self)
                throw RequestAborted();
            co_return self->nestedPage(body, rowWord, counts);
        };
        _list = new List(options, fetch, this);
        bindList(_list);
    }

private:
    // One end alone is stored and loads nothing until the other is set.
    QCoro::Task<void> setRangeEnd(std::optional<QString> Filters::*end, std::optional<QString> Filters::*other, QString date)
    {
        Filters f = filters();
        f.*end = date;
        if (!(f.*other)) {
            _list->storeFilters(f);
            co_return;
        }
        co_await _list->applyFilters(f);
    }

    List* _list = nullptr;
};
