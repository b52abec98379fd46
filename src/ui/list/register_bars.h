#pragma once

#include "ui/list/delayed_search_field.h"
#include "ui/list/filter_set.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class ListPageScaffold;
class PagedListBase;
class QComboBox;
class QHBoxLayout;
class QPushButton;

// The filter bars of a register (the landlord and staff lists), set as the
// toolbars of its ListPageScaffold. On desktop widths one bar of labelled
// fields: "Search", a drop-down per choice of the filter set (hint "Select"),
// then "Reset". Below them a search field over a row of chips that scrolls
// sideways: "Reset", then a chip per choice opening its sheet. Both search
// fields show the same text (the one typed in mirrors into the other without a
// search of its own); the page decides what a search, a choice and each Reset do,
// and declares searchField() as its search field.
class RegisterBars : public QObject {
    Q_OBJECT
public:
    struct Options {
        DelayedSearchField::Options wideSearch{};
        DelayedSearchField::Options narrowSearch{};
        int searchWidth = 220;
        // A choice's drop-down width by its key.
        QList<QPair<QString, int>> boxWidths{};
        // The choices' chips in this order of keys (none: the set's order).
        QStringList chipOrder{};
        // Choices drawn only as chips (the desktop bar has a control of the page's own, or none).
        QStringList chipsOnly{};
        QString resetName{};     // the bar's "Reset" button
        QString resetChipName{}; // the chips' "Reset"
        // The texts the bars show (a register may word them its own way).
        QString searchCaption = QStringLiteral("Search");
        QString resetText = QStringLiteral("Reset");
        QString resetChipText = QStringLiteral("Reset");
        // The drop-downs' hint; empty: each one's "All" text.
        QString boxHint = QStringLiteral("Select");
        // A chip was pressed; none: the kit's single-choice sheet.
        std::function<void(const FilterSet::Choice&)> openChoice{};
    };

    // What the page keeps in step with its list's query and the search text on show (follow).
    struct Follow {
        // The empty state without a search text, and with one (no message and
        // no empty action then; an empty searchTitle: emptyTitle).
        QString emptyTitle{};
        QString emptyMessage{};
        QString searchTitle{};
        // The empty state's icon without and with a search text; empty: left as set.
        QString emptyIcon{};
        QString searchIcon{};
        // The bar's Reset only while a search text shows or a filter is set.
        bool resetWhileSet = false;
    };

    RegisterBars(ListPageScaffold* page, FilterSet filters, Options options);

    // On every change of `list`'s query and every change of a search field's
    // text: the choices' values (refresh), the empty state's texts and icon,
    // and with resetWhileSet the bar's Reset. Done once at once.
    void follow(PagedListBase* list, Follow follow);
    // A search text shows in the field on show.
    bool searching() const;

    DelayedSearchField* wideSearch() const { return _wide; }
    DelayedSearchField* narrowSearch() const { return _narrow; }
    // The search field on show.
    DelayedSearchField* searchField() const;
    QComboBox* box(const QString& key) const;
    QPushButton* chip(const QString& key) const;
    // Both fields show `text`; nothing is searched.
    void setSearchText(const QString& text);
    // A control of the page's own in the desktop bar, at `index` among its
    // controls (the search field is 0), under its caption when one is given.
    void addToBar(QWidget* control, int index, const QString& caption = QString());
    // A control of the page's own at the desktop bar's end, after its stretch.
    void addTrailing(QWidget* control);
    // A chip of the page's own after the filter chips.
    void addChip(QWidget* chip);
    // The choices' current values in the bar and the chips (after a change of the query).
    void refresh();

Q_SIGNALS:
    // The pause after a change of either field ended (or, with atOnce, the user edited it).
    void searchRequested(const QString& text);
    // Either field was emptied (a search option with clearAtOnce).
    void searchCleared();
    void resetRequested();
    void resetChipRequested();

private:
    QWidget* buildWide();
    QWidget* buildNarrow();

    ListPageScaffold* _page;
    FilterSet _filters;
    Options _options;
    DelayedSearchField* _wide = nullptr;
    DelayedSearchField* _narrow = nullptr;
    QHBoxLayout* _bar = nullptr;
    QHBoxLayout* _chips = nullptr;
};
