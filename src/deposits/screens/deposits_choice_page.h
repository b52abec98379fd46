#pragma once

#include "foundation/controller/register_controller.h"
#include "foundation/registry.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/column_table_model.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class ChoiceFilters;
class ChoiceRegister;
class DelayedSearchField;
class DepositsSectionBar;
class ListPageScaffold;
class PlainLabel;
class QPushButton;

// The desk's two registers of one text and one choice (transactions, refund
// requests): the deposits section bar below desktop widths, the panel with
// its search, choice, "Reset" and whatever the page adds, the table and pager
// (from 600 px) or the cards that load further pages, and the filter sheet.
// A row, a card and its "View details" open the record's page.
class DepositsChoicePage : public QWidget {
    Q_OBJECT
public:
    struct Spec {
        QString objectName;
        int section = 0;
        QString title;
        QString emptyTitle;
        QString prefix;       // the controls' names
        QString titleName;
        QString totalName;
        QString totalText;    // "%1 total …"
        QString choiceLabel;
        QList<ChoiceOption> choices;
        int stripSpacing = 12;
        QList<ColumnTableModel<QJsonObject>::Column> columns;
        // The tenant the "View details" action names.
        std::function<QString(const QJsonObject&)> tenant;
        std::function<AccentCard(const QJsonObject&)> card;
        std::function<QString(const QJsonObject&)> detailsRoute;
    };
    // The page's registered controller, kept between visits.
    struct Kept {
        std::function<ChoiceRegister*()> get;
        bool kept = false;
    };
    template <class C>
    static Kept keep()
    {
        // The first lookup loads page 1, a kept one shows its page again.
        Registry& registry = Registry::instance();
        const bool kept = registry.isMade<C>();
        registry.lazyPut<C>();
        registry.find<C>();
        return {[held = registry.hold<C>()]() -> ChoiceRegister* { return held.get(); }, kept};
    }

    DepositsChoicePage(Spec spec, Kept controller, QWidget* parent);

    // A row's card: the accent strip, the tenant over `subtitle`, the two
    // amounts in the panel, the day it was made and the eye of "View details".
    static AccentCard card(const QColor& accent, const QString& title, const QString& subtitle,
                           QList<AccentCard::Part> amounts, const QJsonObject& row);

    ListPageScaffold* scaffold() const { return _page; }
    ColumnTableModel<QJsonObject>* model() const { return _model; }
    DepositsSectionBar* sectionBar() const { return _bar; }
    DelayedSearchField* searchField() const;
    QPushButton* resetButton() const { return _reset; }
    QWidget* filterSheet() const;
    PlainLabel* totalLabel() const { return _total; }

    QCoro::Task<void> openFilterSheet();

protected:
    ChoiceRegister* reg() const { return _c(); }
    ChoiceFilters* filters() const { return _filters; }
    // The strip with `trailing` after "Reset", set as the wide header's toolbar.
    void placeStrip(const QList<QWidget*>& trailing);
    // Called once the page is built: the rows shown, and a kept controller's page again.
    void start();

private:
    void sync();
    void openRow(int row);

    Spec _spec;
    std::function<ChoiceRegister*()> _c;
    bool _kept;
    QString _tag;
    ColumnTableModel<QJsonObject>* _model;
    ListPageScaffold* _page;
    DepositsSectionBar* _bar;
    ChoiceFilters* _filters;
    QPushButton* _reset;
    PlainLabel* _total;
};
