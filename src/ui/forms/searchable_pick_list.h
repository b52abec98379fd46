#pragma once

#include "foundation/config/durations.h"
#include "foundation/list/latest_request.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

// A search field over a list that a loader coroutine fills (the back end
// does the searching). Typing restarts a short delay; when it runs out the
// list is loaded again with the trimmed text (no search when empty). One load
// runs at a time: searches typed while one runs are run once after it, with
// the latest text, so the list always ends on the newest search.
class SearchablePickList : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
public:
    struct Item {
        QString label{};
        QVariant value{};
        QString detail{}; // a smaller second line (an e-mail); empty: none
        // False: shown (greyed, a lock in front, the detail in italics) but never chosen.
        bool pickable = true;
        // A blue check at the row's end (already taken elsewhere in the form).
        bool checked = false;
    };
    // Answers the rows for a search (empty: no search); raises on failure.
    using Loader = std::function<QCoro::Task<QList<Item>>(QString search)>;

    struct Options {
        QString title{};       // "Select Tenant"
        QString searchHint{};  // "Search tenants..."
        QString allLabel{};    // "All Tenants" as the first row (value none); empty: no such row
        QString emptyText{};   // a PickField's grey text while nothing is chosen; empty: allLabel
        QVariant selected{};   // the row shown as chosen
        std::chrono::milliseconds debounce = Durations::current().kit.pickListDebounce;
        int width = 420;
        int listHeight = 300;
        QString objectName = QStringLiteral("SearchablePickList");
        // pick() shows these rows at first instead of loading them.
        std::optional<QList<Item>> initialItems{};
        // Shown in grey while there are no rows and nothing loads; empty: nothing.
        QString noResultsText{};
        // A clear button at the field's end while it holds text.
        bool clearButton = false;
        // A round badge with the row's first letter before each row.
        bool initialsAvatars = false;
        // A "Cancel" button under the list (dismisses like an outside click).
        bool cancelButton = false;
        // Set: a choice runs this and the layer stays open until it has ended
        // (the choice reloads a list the layer covers); further choices meanwhile do nothing.
        std::function<QCoro::Task<void>(Item)> whileChosen{};
        // While a load runs: a small ring at the field's end, and one in the
        // list's middle while it has no rows.
        bool loadingMarks = false;
        // pick() shows the list at once and loads in it (instead of loading first).
        bool openBeforeLoad = false;
    };

    SearchablePickList(Loader loader, const Options& options, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return _search; }
    QListWidget* list() const { return _list; }
    QWidget* noResultsLabel() const { return _noResults; }
    // The loading marks (loadingMarks): the field's and the list's.
    QWidget* fieldSpinner() const { return _fieldSpinner; }
    QWidget* listSpinner() const { return _listSpinner; }
    bool isLoading() const { return _loading; }
    QList<Item> items() const { return _items; }
    void setItems(const QList<Item>& items);
    // Loads with the current search text; completes when the list holds the
    // answer to the latest search.
    QCoro::Task<void> reload();

    // Loads the rows without a search, then shows the list as a dialog layer
    // of the window of `context`. Completes with the chosen row (the "All"
    // row has an invalid value), or none when it was dismissed.
    static QCoro::Task<std::optional<Item>> pick(QWidget* context, Loader loader, Options options);
    // A loader over a source's search of JSON rows (none for an empty text),
    // made into rows by `items`; no rows once the source is gone.
    using RowsSearch = std::function<QCoro::Task<QList<QJsonObject>>(std::optional<QString> search)>;
    static Loader rowsLoader(QObject* source, RowsSearch search, std::function<QList<Item>(const QList<QJsonObject>&)> items);

Q_SIGNALS:
    // A row was chosen (clicked or Enter); an invalid value for the "All" row.
    void chosen(const SearchablePickList::Item& item);
    void loadingChanged(bool loading);
    void itemsChanged();

private:
    void requestLoad();
    // Loads until the list holds the answer to the text in the field.
    QCoro::Task<void> runLoads();
    QCoro::Task<void> loadOnce(LatestRequest::Ticket ticket);
    void setLoading(bool loading);
    void rebuild();

    Loader _loader;
    Options _options;
    QLineEdit* _search;
    QListWidget* _list;
    QTimer _debounce;
    QWidget* _noResults = nullptr;
    QWidget* _fieldSpinner = nullptr;
    QWidget* _listSpinner = nullptr;
    QList<Item> _items;
    bool _loading = false;
    LatestRequest _latest;
};

class QPushButton;

// The read-only field that opens a pick-list: the chosen row's text, or the
// "All" text in grey while nothing is chosen; a small busy mark while the
// list loads.
class PickField : public QWidget {
    Q_OBJECT
public:
    PickField(const QString& name, const QString& label, SearchablePickList::Loader loader,
              SearchablePickList::Options options, QWidget* parent = nullptr);

    QVariant value() const { return _value; }
    QString text() const;
    // An invalid value shows the "All" text.
    void setValue(const QVariant& value, const QString& label);
    QPushButton* button() const { return _button; }
    bool isPicking() const { return _picking; }
    // A small busy mark at the field's end instead of its arrow, and no
    // clicks meanwhile (its list loads elsewhere).
    void setLoading(bool loading);
    bool isLoading() const { return _loading; }
    // Rows the list opens on instead of loading them (a search still loads).
    void setInitialItems(std::optional<QList<SearchablePickList::Item>> items) { _options.initialItems = std::move(items); }
    // A click runs `open` instead of the field's own pick (a page whose list
    // follows state held elsewhere while it is open); the page sets the value.
    void setOpener(std::function<void()> open) { _opener = std::move(open); }

Q_SIGNALS:
    // The user chose a row (an invalid value for "All").
    void picked(const QVariant& value, const QString& label);

private:
    void sync();

    SearchablePickList::Loader _loader;
    SearchablePickList::Options _options;
    QVariant _value{};
    QString _label{};
    QPushButton* _button;
    QWidget* _spinner = nullptr;
    std::function<void()> _opener;
    bool _picking = false;
    bool _loading = false;
};
