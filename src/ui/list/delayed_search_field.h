#pragma once

#include "foundation/async.h"
#include "foundation/list/paged_list.h"
#include "ui/widgets/filter_widgets.h"

#include <QLineEdit>
#include <QTimer>
#include <chrono>
#include <functional>

// The search field of a server-searched list: a search icon, the theme's
// field frame, and one delayed search after the last change of the text
// (Durations::current().kit.listSearchDebounce unless the page's Part sets
// its own pause). The page decides what a search sends; the field only says
// when.
class DelayedSearchField : public QLineEdit {
    Q_OBJECT
public:
    struct Options {
        QString placeholder{};
        QString objectName{};
        bool clearButton = true;
        // Emptying the field asks `cleared` at once and no delayed search follows.
        bool clearAtOnce = false;
        // Moving the cursor in the focused field counts as a change too.
        bool cursorRestarts = false;
        // Each edit the user makes also asks its search at once (the delayed
        // one then repeats the final text).
        bool atOnce = false;
        // The kit's quicker pause (kit.quickListSearchDebounce) in place of its list search pause.
        bool quickPause = false;
        // The pause, read at each change; none: the kit's pause.
        std::function<std::chrono::milliseconds()> delay{};
    };

    explicit DelayedSearchField(Options options, QWidget* parent = nullptr);

    // Sets the text without any search (a second field mirroring this one, a reset).
    void setTextQuietly(const QString& text);
    // Drops a search still waiting.
    void cancelPending() { _timer.stop(); }
    bool isPending() const { return _timer.isActive(); }
    // Two fields that show one text (a bar's and a sheet's, a wide and a narrow
    // one): what is typed in either shows in the other, whose own waiting
    // search is dropped, so only the field typed in searches.
    static void mirror(DelayedSearchField* a, DelayedSearchField* b);

Q_SIGNALS:
    // The pause after the last change ended: the text as it stands (untrimmed).
    void searchRequested(const QString& text);
    // With clearAtOnce: the text became empty.
    void cleared();

private:
    void changed(const QString& text);
    std::chrono::milliseconds pause() const;

    Options _options;
    QTimer _timer;
    bool _quiet = false;
};

// `field` over the search of `list`: it shows the search in force (also one
// set elsewhere, while the field has no focus) and asks `search` only for a
// text other than the one in force, so focus and caret moves send nothing.
template <class List>
void followListSearch(DelayedSearchField* field, List* list, std::function<QCoro::Task<void>(QString)> search)
{
    field->setTextQuietly(list->searchText());
    QObject::connect(field, &DelayedSearchField::searchRequested, list, [list, search](const QString& text) {
        if (text != list->searchText())
            fireAndForget(search(text), list->tag());
    });
    QObject::connect(list, &PagedListBase::queryChanged, field, [field, list] {
        if (!field->hasFocus() && field->text() != list->searchText())
            field->setTextQuietly(list->searchText());
    });
}

// A list page's two search fields (the wide bar's and the narrow one's) over
// the search of `list`, both made from `options` under their own names and
// named `accessibleName` to assistive tools. Each follows the list's search
// (followListSearch), an edit in either shows in the other without a search,
// and each has a clear icon that empties it and runs `cleared(field)`.
struct SearchFieldPair {
    DelayedSearchField* wide = nullptr;
    DelayedSearchField* narrow = nullptr;
};

template <class List>
SearchFieldPair searchFieldPair(List* list, DelayedSearchField::Options options, const QString& narrowName, const QString& accessibleName,
                                std::function<QCoro::Task<void>(QString)> search, std::function<void(DelayedSearchField*)> cleared)
{
    SearchFieldPair pair;
    pair.wide = new DelayedSearchField(options);
    options.objectName = narrowName;
    pair.narrow = new DelayedSearchField(options);
    for (DelayedSearchField* field : {pair.wide, pair.narrow}) {
        field->setAccessibleName(accessibleName);
        followListSearch(field, list, search);
        FilterWidgets::clearIcon(field, [field, cleared] { cleared(field); });
        DelayedSearchField* other = field == pair.wide ? pair.narrow : pair.wide;
        QObject::connect(field, &QLineEdit::textChanged, other, [other](const QString& text) {
            if (other->text() != text)
                other->setTextQuietly(text);
        });
    }
    return pair;
}
