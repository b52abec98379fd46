#include "foundation/async.h"
#include "foundation/list/choice_register.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// What the register asked for, as "key=value" pairs in order.
struct ChoiceAsks {
    QList<QStringList> queries;
};

QStringList asText(const QueryParams& query)
{
    QStringList out;
    for (const auto& [key, value] : query)
        out << key + "=" + value.toString();
    return out;
}

// A register of 23 rows over a request that records each query.
class TestChoiceRegister : public ChoiceRegister {
public:
    explicit TestChoiceRegister(std::shared_ptr<ChoiceAsks> asks)
        : ChoiceRegister({.tag = "choices", .choiceKey = "status", .pageSize = 5},
                         [asks](QueryParams query, int limit) -> QCoro::Task<FetchedPage<QJsonObject>> {
                             asks->queries << asText(query);
                             int page = 1;
                             for (const auto& [key, value] : query)
                                 if (key == "page")
                                     page = value.toString().toInt();
                             FetchedPage<QJsonObject> out;
                             for (int i = 0; i < limit; ++i)
                                 out.rows << QJsonObject{{"id", (page - 1) * limit + i + 1}};
                             out.totals = PageTotals{.page = page, .total = 23, .totalPages = (23 + limit - 1) / limit};
                             co_return out;
                         })
    {
    }
};

// The text goes out only with the next request, after page and limit and
// the choice; a choice loads page 1, a cleared register one page 1 without
// either, and a page opened again the page shown with the filters kept.
TEST(ChoiceRegister, TheTextWaitsForTheNextRequestAndTheChoiceLoadsPageOne)
{
    RecordingUiBridge ui;
    auto asks = std::make_shared<ChoiceAsks>();
    TestChoiceRegister c(asks);
    runTask(c.refresh());
    c.setSearchQuery("Grace ");
    EXPECT_EQ(asks->queries.size(), 1) << "typing sends nothing";
    EXPECT_TRUE(c.hasActiveFilters());
    c.goToPage(3);
    ASSERT_TRUE(spinUntil([&] { return !c.list()->state()->isLoading() && c.list()->state()->page() == 3; }));
    runTask(c.choose(QString("pending")));
    c.goToPage(2);
    ASSERT_TRUE(spinUntil([&] { return !c.list()->state()->isLoading() && c.list()->state()->page() == 2; }));
    runTask(c.reenter());
    EXPECT_EQ(c.list()->state()->page(), 2);
    runTask(c.clearFilters());

    const QList<QStringList> expected{
        {"page=1", "limit=5"},
        {"page=3", "limit=5", "search=Grace "},
        {"page=1", "limit=5", "status=pending", "search=Grace "},
        {"page=2", "limit=5", "status=pending", "search=Grace "},
        {"page=2", "limit=5", "status=pending", "search=Grace "},
        {"page=1", "limit=5"},
    };
    EXPECT_EQ(asks->queries, expected);
    EXPECT_FALSE(c.hasActiveFilters());
    EXPECT_EQ(c.list()->state()->total(), 23);
    EXPECT_EQ(asText(c.filterQuery(ChoiceQuery{.search = "a", .choice = QString("paid")})), QStringList({"status=paid", "search=a"}));
}

} // namespace
