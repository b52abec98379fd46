#pragma once

#include "ui/list/column_table_model.h"
#include "ui/list/list_views.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <optional>

class ListPageScaffold;
class LookupsApiService;
class PaymentChannelsController;

using PaymentChannelsModel = ColumnTableModel<QJsonObject>;

// A channel's card: its three lines and two round buttons, Edit and Delete.
class PaymentChannelCardDelegate : public CardActionDelegate {
    Q_OBJECT
public:
    PaymentChannelCardDelegate(PaymentChannelsModel* model, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QString actionAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos) const override;
    // Where a card's Edit or Delete button stands in its row.
    static QRect buttonRect(const QRect& row, const QString& action);

private:
    PaymentChannelsModel* _model;
};

// The agency's payment channels on the list kit: a table from the tablet
// width up with the Edit / Delete menu, cards below it, create, edit and delete.
class PaymentChannelsView : public QWidget {
    Q_OBJECT
public:
    explicit PaymentChannelsView(QWidget* parent = nullptr);
    ~PaymentChannelsView() override;

    static QList<PaymentChannelsModel::Column> columns();
    PaymentChannelsController* controller() const { return _controller; }
    PaymentChannelsModel* model() const { return _model; }
    ListPageScaffold* scaffold() const { return _page; }
    // Opens the channel dialog as a layer of the window; a saved channel
    // reloads the list. An outside click or Esc closes it, asking first when
    // something was changed.
    void showEditDialog(std::optional<QJsonObject> channel);
    bool showsCards() const;

private:
    PaymentChannelsController* _controller;
    LookupsApiService* _lookups;
    PaymentChannelsModel* _model;
    ListPageScaffold* _page;
    QPointer<QWidget> _channelDialog;
};
