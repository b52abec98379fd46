#pragma once

#include "ui/list/filter_set.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class CurrentPageStack;
class QAbstractButton;
class PagedListBase;
class PlainLabel;
class QBoxLayout;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;
class WidthFollower;

// A list's filter bar over one FilterSet, so the wide bar and the narrow
// sheet show and change the same filters: from a width up a form of the
// page's own rows holding a set of the filters' controls (`addControls`),
// below it a row that starts with the filters button (filled, with its dot,
// while a filter is set) opening the set's sheet over controls made afresh.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    enum class WideFrom { Desktop, Tablet, Always };
    struct Options {
        // The bar is `prefix` + "FilterBar", its forms `prefix` + "WideBar" and
        // "NarrowBar", the button `prefix` + "FiltersButton" and its dot "FiltersButtonDot"
        // (`dotName` names it otherwise).
        QString prefix{};
        QString dotName{};
        // Always: the wide form alone (the page opens the sheet from a button of its own).
        WideFrom wideFrom = WideFrom::Desktop;
        FilterSet::SheetOptions sheet{};
        // The list whose filters mark the button and whose clearFilters clears
        // them; `active` and `clearAll` say otherwise.
        PagedListBase* list = nullptr;
        std::function<bool()> active{};
        std::function<void()> clearAll{};
    };
    FilterBar(FilterSet filters, Options options, QWidget* parent = nullptr);

    bool isWide() const;
    // The wide form's column (no margins, 12 apart) and the narrow row after the filters button.
    QVBoxLayout* wideForm() const { return _wide; }
    QHBoxLayout* narrowRow() const { return _narrow; }
    QToolButton* filtersButton() const { return _filters; }
    QWidget* filtersDot() const { return _dot; }

    // A set of the filters' controls for the wide form added to `row` in their
    // order, each at its width in `widths` (none or 0: a share of the room),
    // under its heading with `labelled`.
    QList<QWidget*> addControls(QBoxLayout* row, const QList<int>& widths = {}, bool labelled = false);
    // A title over a count line, added to `row`; answers the count line.
    static PlainLabel* addTitle(QBoxLayout* row, const QString& title, const QString& titleName, const QString& countName,
                                int stretch = 0);
    // `button` clears every filter; with `whileActive` it shows only while a filter is set.
    void clearsFilters(QAbstractButton* button, bool whileActive = false);
    // The set's sheet over fresh controls; completes when it has closed.
    QCoro::Task<void> openSheet(QWidget* context = nullptr);
    // Shows the filters in force again in the button and the set's own controls.
    void refresh();

Q_SIGNALS:
    // The window crossed between the two forms.
    void formChanged();

private:
    bool active() const;
    std::function<void()> clearAll() const;

    FilterSet _set;
    Options _options;
    QPointer<PagedListBase> _list;
    CurrentPageStack* _stack = nullptr;
    WidthFollower* _width = nullptr;
    QVBoxLayout* _wide = nullptr;
    QHBoxLayout* _narrow = nullptr;
    QToolButton* _filters = nullptr;
    QWidget* _dot = nullptr;
    QList<QPointer<QAbstractButton>> _shownWhileActive;
};
