#pragma once

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class PaymentChannelsController;
class LookupsApiService;
class QStackedWidget;
class QTableView;
class QVBoxLayout;

// The channels as table rows.
class PaymentChannelsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setChannels(const QList<QJsonObject>& channels);
    const QList<QJsonObject>& channels() const { return _channels; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_channels.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<QJsonObject> _channels;
};

// The agency's payment channels: list, create, edit and delete.
class PaymentChannelsView : public QWidget {
    Q_OBJECT
public:
    explicit PaymentChannelsView(QWidget* parent = nullptr);
    ~PaymentChannelsView() override;

    PaymentChannelsController* controller() const { return _controller; }
    PaymentChannelsTableModel* model() const { return _model; }
    // Opens the channel dialog as a layer of the window; a saved channel
    // reloads the list. An outside click or Esc closes it, asking first when
    // something was changed.
    void showEditDialog(std::optional<QJsonObject> channel);
    // The Edit / Delete menu of a table row.
    void showActionsMenu(int row, const QPoint& globalPos);
    bool showsCards() const { return _cardsShown; }

private:
    void widthCrossed();
    void refresh();
    void rebuildCards();
    std::optional<QJsonObject> selectedChannel() const;

    PaymentChannelsController* _controller;
    LookupsApiService* _lookups;
    PaymentChannelsTableModel* _model;
    QStackedWidget* _states;
    QTableView* _table;
    QVBoxLayout* _cards;
    bool _cardsShown = false;
    QPointer<QWidget> _channelDialog;
};
