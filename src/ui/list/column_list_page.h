#pragma once

#include "foundation/list/paged_list.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/theme/appearance_notifier.h"

#include <QVBoxLayout>
#include <QWidget>

// The frame of a list page that is one ListPageScaffold over a
// ColumnTableModel: the page follows the theme and carries its name, holds
// the model, places the scaffold as its one child (no margins) and hands a
// row action to `rowAction` with a copy of its row (nothing for a row the
// model no longer holds).
template <class Row>
class ColumnListPage : public QWidget {
public:
    using Model = ColumnTableModel<Row>;

    Model* model() const { return _model; }
    ListPageScaffold* scaffold() const { return _page; }

protected:
    ColumnListPage(const QString& name, QList<typename Model::Column> columns, typename Model::Actions actions,
                   QWidget* parent)
        : QWidget(parent), _model(new Model(std::move(columns), std::move(actions), this))
    {
        followTheme(this);
        setObjectName(name);
        QObject::connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString& key) {
            if (row < 0 || row >= _model->rowCount())
                return;
            const Row shown = _model->row(row);
            rowAction(shown, key);
        });
    }

    // `page` (made over model()) as the page's one child.
    ListPageScaffold* place(ListPageScaffold* page)
    {
        _page = page;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(page);
        return page;
    }

    // The model shows `list`'s rows now and after every change of them, with
    // the least change (a next page appended, so narrow cards keep their scroll).
    template <class Query>
    void followRows(PagedList<Row, Query>* list)
    {
        Model* model = _model;
        QObject::connect(list, &PagedListBase::rowsChanged, model, [model, list] { model->showRows(list->rows()); });
        model->showRows(list->rows());
    }

    virtual void rowAction(const Row& row, const QString& key) = 0;

    Model* _model;
    ListPageScaffold* _page = nullptr;
};
