#pragma once

#include "foundation/controller/register_controller.h"
#include "ui/list/filter_set.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

class ChoiceRegister;
class DelayedSearchField;
class QComboBox;
class QPushButton;
class QWidget;

// The filters of a ChoiceRegister's page: a search field whose text is
// stored for the next request, a drop-down of the one choice ("Select"
// first) applying at once, their strip for the wide header, and the narrow
// FilterSet sheet of the same two ("Filters", "Clear All", "Apply & Close").
// Controls are named from `prefix`: prefix + "Search" and prefix + label in
// the strip (prefix + "FilterStrip"), prefix + "SheetSearch" and prefix +
// "Sheet" + label in the sheet (prefix + "FilterSheet" in prefix +
// "FilterPanel", its buttons prefix + "SheetClearAll" and prefix + "SheetApply").
class ChoiceFilters : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString prefix;
        QString choiceLabel;
        QList<ChoiceOption> choices;
        int stripSpacing = 12;
    };
    ChoiceFilters(ChoiceRegister* c, Options options, QWidget* page);

    DelayedSearchField* search() const { return _search; }
    QComboBox* choiceBox() const { return _choice; }
    // The open sheet (null while it is closed).
    QWidget* sheet() const;

    // The strip: the search and the choice under their labels, then `trailing` (a reset, a download).
    QWidget* strip(const QList<QWidget*>& trailing) const;
    // `reset` clears the choice and the text with one load of page 1.
    void resetWith(QPushButton* reset);
    // Shows the register's choice again in the strip and the sheet.
    void sync();
    QCoro::Task<void> openSheet();

private:
    DelayedSearchField* searchField(const QString& name) const;
    void clearAll();

    QPointer<ChoiceRegister> _c;
    Options _options;
    QWidget* _page;
    FilterSet _set;
    DelayedSearchField* _search;
    QComboBox* _choice;
    QPointer<QWidget> _sheetSearch;
};
