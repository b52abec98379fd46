#pragma once

#include "foundation/async.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class PagedListBase;
class QPushButton;
class QVBoxLayout;
class QWidget;

// A list page's filters, declared once and drawn two ways: inline in the
// filter bar of wide windows and, on narrow ones, as the rows of one filter
// sheet or as a row of chips that each open their own sheet, so every form
// shows and changes the same set. Each filter reads its value when drawn (and
// on refresh) and reports a choice; the page applies it to its list.
class FilterSet {
public:
    // A drop-down: the bar's is named key + "Box", the sheet's "sheet" + Key + "Box".
    struct Choice {
        QString key{};
        QString label{};   // the sheet's heading (and its drop-down's name)
        QString barName{}; // the bar's accessible name and tooltip
        QString allText{}; // the first item: none
        QString sheetAllText{}; // the sheet's first item (empty: allText)
        std::function<QList<QPair<QString, QString>>()> options{}; // value, shown text
        std::function<std::optional<QString>()> current{};
        std::function<void(std::optional<QString>)> choose{};
        // How a current value the options lack reads (none: as it is).
        std::function<QString(const QString&)> shown{};
        // A chip's text for the current value (none: the value itself; no value: `label`).
        std::function<QString(const QString&)> chipText{};
        // The sheet's drop-down's name (empty: "sheet" + Key + "Box").
        QString sheetName{};
    };
    // A button opening a picker of the page's own (a date range): key + "Button", "sheet" + Key + "Button".
    struct Opener {
        QString key{};
        QString label{};     // the sheet's heading
        QString barText{};   // the bar's text while nothing is chosen
        QString sheetText{}; // the sheet's text while nothing is chosen
        QString icon{};
        std::function<QString()> chosenText{}; // empty: nothing chosen (else shown, in blue on the bar)
        std::function<QCoro::Task<void>()> open{};
        // Opened from a sheet that stays open (SheetOptions::applyInPlace); none: `open`.
        std::function<QCoro::Task<void>()> openInSheet{};
        // Both buttons' accessible name (empty: their text).
        QString accessibleName{};
    };
    // A control of the page's own (a pick field, a date field), made afresh
    // for each form and named by its key.
    struct Field {
        QString key{};
        QString label{}; // the heading in a sheet
        std::function<QWidget*()> make{};
        // Shows the current value again in a control `make` made (quietly).
        std::function<void(QWidget*)> sync{};
    };
    // Controls of the page's own made together for each form, each under its
    // heading (none for an empty one), kept in step by the one object of the
    // page's that makes them; `inSheet` tells the sheet's set from the bar's.
    struct Group {
        std::function<QList<QPair<QString, QWidget*>>(QWidget* owner, bool inSheet)> make{};
    };

    // A page-size drop-down (FilterWidgets::pageSizeBox named `key`) showing `size()`.
    static Field pageSizeField(const QString& key, const QString& label, QList<int> sizes, std::function<int()> size,
                               std::function<void(int)> choose);

    // A declared text in the language in force: one that trKey gave out in
    // the language left comes back as the same key's text now (else as it is).
    static QString shownNow(const QString& text);

    void add(Choice choice) { _choices.append({std::move(choice), {}, {}}); }
    // A choice over one optional member of a PagedList's query: it shows the
    // member and a choice applies the filters at once (page 1).
    template <class List, class Query>
    static Choice ofQuery(List* list, std::optional<QString> Query::*member, Choice choice)
    {
        choice.current = [list, member] { return list->query().*member; };
        choice.choose = [list, member](std::optional<QString> value) {
            Query q = list->query();
            q.*member = std::move(value);
            fireAndForget(list->applyFilters(q), list->tag());
        };
        return choice;
    }
    void add(Opener opener) { _choices.append({{}, std::move(opener), {}}); }
    void add(Field field) { _choices.append({{}, {}, std::move(field)}); }
    void add(Group group) { _choices.append({{}, {}, {}, std::move(group)}); }

    // Fresh controls for the bar, in declaration order.
    QList<QWidget*> barControls(QWidget* owner) const;
    // The same controls, each with its filter's heading, for a sheet of the
    // page's own (one that stores its choices until its own button applies them).
    QList<QPair<QString, QWidget*>> labelledControls(QWidget* owner) const;
    // The bar's controls under the bar's headings: a choice's barName, any other filter's label.
    QList<QPair<QString, QWidget*>> barFields(QWidget* owner) const;
    // The narrow form: a drop-down chip per choice (key + "Chip") reading its
    // current value, opening a single-choice sheet (key + "Sheet") titled by
    // its label with "All" first; a row of the sheet applies at once. With
    // `open` a press hands the choice to it instead (a page's own sheet).
    QList<QPushButton*> chips(QWidget* owner, std::function<void(const Choice&)> open = {}) const;
    // Shows each choice's current value (and its options as they are now) in
    // the bar controls and chips made under `root`, without reporting a choice;
    // a field's control (named by its key) is handed to its `sync`.
    void refresh(QWidget* root) const;
    // The sheet: "Filters", "Clear all" in red while `active`, a close button,
    // then each filter. A choice applies and closes; an opener closes, then opens.
    QCoro::Task<void> openSheet(QWidget* context, QString objectName, bool active, std::function<void()> clearAll) const;
    // The same sheet worded and closed a page's own way. With `applyText`
    // every choice goes to its target (a draft) at once and the sheet stays
    // open until that button ("applyButton"), which closes it and runs `apply`.
    struct SheetOptions {
        QString objectName{};
        QString title = QStringLiteral("Filters");
        QString clearText = QStringLiteral("Clear all");
        // The clear button also while no filter is set.
        bool clearAlways = false;
        QString applyText{};
        std::function<void()> apply{};
        // Every choice applies to its target at once and the sheet stays,
        // showing the new values; an opener opens over it; the clear button
        // always shows and clears and closes; a full-width "Close"
        // ("closeSheetButton") ends it, in place of the close button.
        bool applyInPlace = false;
        // Read again after each change made in place: the clear button is
        // enabled only while it holds (none: always enabled).
        std::function<bool()> activeNow{};
        // The sheet's own name (the panel's is `objectName`) and its buttons' names.
        QString contentName = QStringLiteral("filterSheet");
        QString clearName = QStringLiteral("clearAllButton");
        // The header's close button; in place there is none unless it is named.
        QString closeName{};
        // In place: the full-width button that ends the sheet, and what it runs then.
        QString doneText = QStringLiteral("Close");
        QString doneName = QStringLiteral("closeSheetButton");
        std::function<void()> done{};
        QColor clearColor{}; // invalid: red
        // Set: the clear button follows this list's filters as they change,
        // hidden without any (or disabled, with `clearDisabledWhenIdle`).
        PagedListBase* list = nullptr;
        bool clearDisabledWhenIdle = false;
        // In place: the clear button clears at the press and the sheet stays open.
        bool clearKeepsOpen = false;
        // The most of the window's height the sheet takes.
        qreal maxHeightShare = 0.9;
    };
    QCoro::Task<void> openSheet(QWidget* context, SheetOptions sheet, bool active, std::function<void()> clearAll) const;
    // The sheet in place that clears with "Clear All" (in the text colour) and
    // ends with "Apply & Close", named from `prefix`: prefix + "FilterPanel"
    // holding prefix + "FilterSheet", its buttons prefix + "SheetClearAll" and
    // prefix + "SheetApply".
    static SheetOptions applyAndClose(const QString& prefix);

private:
    struct Entry {
        std::optional<Choice> choice{};
        std::optional<Opener> opener{};
        std::optional<Field> field{};
        std::optional<Group> group{};
    };
    // The sheet's parts: what shows every value again after a change made in
    // place, and a heading and control per filter.
    std::function<void()> sheetReshow(QWidget* content, std::function<bool()> isActive, QPushButton* clear, bool live) const;
    void addSheetRows(QVBoxLayout* col, QWidget* content, QWidget* context, const SheetOptions& sheet,
                      const std::function<void(int)>& close, const std::function<void()>& reshow,
                      const std::shared_ptr<std::function<void()>>& picked) const;
    QList<Entry> _choices;
};
