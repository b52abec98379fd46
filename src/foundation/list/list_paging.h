#pragma once

#include "foundation/app_exception.h"
#include "foundation/http/envelope.h"
#include "foundation/list/paged_list_state.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// What a list's fetch raises for an answer the server refused (its
// `success` not true): the server's message, shown and recorded as it is
// (no prefix); an empty one stands for the list's `Texts::refused`.
class ListRefused : public AppException {
public:
    using AppException::AppException;
};

// One page as a list's fetch hands it over: its rows, and the totals the
// pager shows (none: the endpoint sends no count, they are worked out from
// the rows; a full page offers one more).
template <class Row>
struct FetchedPage {
    QList<Row> rows;
    std::optional<PageTotals> totals;
    // The answer carried no list: rows, pages and error stay as they were.
    bool unchanged = false;
    // Runs once this page has been applied (a current answer, its owner still there).
    std::function<void()> applied{};
};

// A family's paged answer as the page a list's fetch hands over, with the
// answer's pagination (none: one page); an answer that is no success (or has
// no data) raises ListRefused with its message.
template <class Row, envelope::PagedReading How, class RowsKey>
FetchedPage<Row> fetchedPageOf(const envelope::Paged<Row, How, RowsKey>& answer)
{
    if (!answer.succeeded())
        throw ListRefused(answer.message.value_or(QString()));
    FetchedPage<Row> out;
    out.rows = answer.rows();
    out.totals = PageTotals::of(answer.data->pagination);
    return out;
}

// A text as a request's optional value: none when empty.
inline std::optional<QString> textOrNone(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The pager's requests of one server-paged list, over the list's page load
// load(append, limit, page). "Try Again" repeats what failed: the same next
// page after a failed load-more, else page 1.
class ListPaging {
public:
    using LoadPage = std::function<QCoro::Task<void>(bool append, int limit, int page)>;

    ListPaging(PagedListState* state, QString tag);
    void setLoader(LoadPage load) { _load = std::move(load); }

    PagedListState* state() const { return _state; }
    // Page 1 at the current limit.
    QCoro::Task<void> first() const;
    // A replacing load of `page` (the table's pager), not awaited.
    void goTo(int page) const;
    // The shown size at once, then page 1 at that size, not awaited.
    void changePageSize(int size) const;
    // Appends the page after the last one loaded (the cards' load-more).
    QCoro::Task<void> next() const;
    QCoro::Task<void> retry() const;
    bool failedAppend() const { return _failedAppend; }
    // Sign-out: "Try Again" starts from page 1 again.
    void reset() { _failedAppend = false; }

    // What a list's load needs besides its fetch.
    struct Texts {
        QString logText;  // logged with the failure
        QString fallback; // the error dialog's text when the failure has none
        QString prefix;   // before the failure's text
        bool showError = true;
        // A failed replacing load leaves the rows of the last good one in place.
        bool keepRows = false;
        // The state records the failure as the dialog words it (no prefix), not as it prints.
        bool recordShownText = false;
        // The load (and its loading flag) lasts until the error dialog is closed.
        bool awaitError = false;
        // A refusal without a message of its own (ListRefused).
        QString refused{};
        // A current failure, once recorded and shown as above, reaches the caller of the load.
        bool raise = false;
        // After the prefix the failure as it prints ("Exception: ..."), not its cleaned text.
        bool rawFailureText = false;
    };
    // How a load-more's rows join those held (none: appended as they came).
    template <class Row>
    using AppendRows = std::function<void(QList<Row>& held, const QList<Row>& page)>;

    // The one shape of a page load: a current answer replaces (or extends)
    // the rows and sets the totals; a failed current one records its text,
    // empties the rows of a replacing load (unless `keepRows`), clears the loading flags and only
    // then shows its message (not awaited; an aborted request shows nothing).
    // Nothing is applied once the owner is gone or `closed` answers true.
    // Answers true when the page was applied.
    template <class Row>
    QCoro::Task<bool> apply(QPointer<QObject> owner, std::function<bool()> closed, Texts texts,
                            PagedListState::Load load, QList<Row>* rows, std::function<void()> notify,
                            std::function<QCoro::Task<FetchedPage<Row>>()> fetch, AppendRows<Row> appendRows = {});

private:
    static bool gone(const QPointer<QObject>& owner, const std::function<bool()>& closed)
    {
        return !owner || (closed && closed());
    }
    void succeeded(const PagedListState::Load& load, int returned, const std::optional<PageTotals>& totals);
    // Logs the failure and records it when it is current and the owner is
    // open; true when its rows are to be emptied and its message shown.
    bool recordFailure(const PagedListState::Load& load, std::exception_ptr failure, const Texts& texts, bool closedNow);
    void showFailure(std::exception_ptr failure, const Texts& texts) const;
    // The error dialog's text: a refusal's message alone, else prefix + the failure's text.
    static QString shownText(std::exception_ptr failure, const Texts& texts);
    static QCoro::Task<void> showFailureAwaited(std::exception_ptr failure, Texts texts);

    PagedListState* _state;
    QString _tag;
    LoadPage _load;
    bool _failedAppend = false;
};

template <class Row>
QCoro::Task<bool> ListPaging::apply(QPointer<QObject> owner, std::function<bool()> closed, Texts texts,
                                    PagedListState::Load load, QList<Row>* rows, std::function<void()> notify,
                                    std::function<QCoro::Task<FetchedPage<Row>>()> fetch, AppendRows<Row> appendRows)
{
    std::exception_ptr failure;
    try {
        FetchedPage<Row> page = co_await fetch();
        if (gone(owner, closed) || !load.isCurrent() || page.unchanged)
            co_return false;
        if (!load.append())
            rows->clear();
        if (load.append() && appendRows)
            appendRows(*rows, page.rows);
        else
            rows->append(page.rows);
        notify();
        succeeded(load, int(page.rows.size()), page.totals);
        if (page.applied)
            page.applied();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    // `this` belongs to the owner: nothing of it is touched once the owner went.
    if (!owner)
        co_return false;
    if (!recordFailure(load, failure, texts, closed && closed()))
        co_return false;
    if (!load.append() && !texts.keepRows) {
        rows->clear();
        notify();
    }
    if (texts.awaitError) {
        co_await showFailureAwaited(failure, texts);
    } else {
        load.finish();
        showFailure(failure, texts);
    }
    if (texts.raise)
        std::rethrow_exception(failure);
    co_return false;
}
