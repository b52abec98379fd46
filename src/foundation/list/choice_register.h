#pragma once

#include "foundation/http/http_types.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The query of a register with one text and one choice: the text goes out
// with the next request as typed, the choice under its own key.
struct ChoiceQuery {
    QString search;
    std::optional<QString> choice;
    bool operator==(const ChoiceQuery&) const = default;
};
using ChoiceList = PagedList<QJsonObject, ChoiceQuery>;

// The base of a register's controller whose rows are the back end's objects,
// filtered by a text stored for the next request and one choice (the deposit
// transactions' type, the refund requests' status). Kept between visits:
// `reenter` shows the page held again with the filters kept.
class ChoiceRegister : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY filtersChanged)
public:
    // A page as the back end answers it, for the query of `filterQuery` after page and limit.
    using Request = std::function<QCoro::Task<FetchedPage<QJsonObject>>(QueryParams query, int limit)>;
    struct Spec {
        QString tag;
        // The choice's query key ("status", "transaction_type").
        QString choiceKey;
        ListPaging::Texts texts{};
        int pageSize = 5;
    };

    ChoiceRegister(Spec spec, Request request);

    // Page 1 at the first size, no filters (not awaited).
    void onInit() override;

    // The rows and their paging (pages read them there).
    ChoiceList* list() const { return _list; }
    const std::optional<QString>& selectedChoice() const { return _list->query().choice; }
    const QString& searchQuery() const { return _list->searchText(); }
    // A choice is made or a search text is kept.
    bool hasActiveFilters() const { return selectedChoice().has_value() || !searchQuery().isEmpty(); }

    // A fresh page 1 with the choice and the text in force.
    QCoro::Task<void> refresh();
    QCoro::Task<void> loadMore();
    // Within 1 ... totalPages only.
    void goToPage(int page);
    void changePageSize(int size);
    // The text goes out with the next request; nothing is fetched now.
    void setSearchQuery(QString text);
    // Chooses (none: all) and loads page 1.
    QCoro::Task<void> choose(std::optional<QString> value);
    QCoro::Task<void> applyFilters();
    // No choice, no text, page 1.
    QCoro::Task<void> clearFilters();
    // The page opens again: the page shown, with the filters kept.
    QCoro::Task<void> reenter();
    // Sign-out.
    void clear();

    // The filters as a page request sends them, after page and limit.
    QueryParams filterQuery(const ChoiceQuery& q) const;

Q_SIGNALS:
    void filtersChanged();

private:
    QString _choiceKey;
    ChoiceList* _list;
};
