#pragma once

#include "foundation/list/paged_list.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <memory>
#include <qcoro/qcorotask.h>

class AgentPortalApiService;

// The channels come as one list: a single page, neither searched nor filtered.
using PaymentChannelList = PagedList<QJsonObject, SearchOnlyQuery>;

// The payment-channel list of one visit to the page: its own portal service,
// the list, loading and deletion.
class PaymentChannelsController : public QObject {
    Q_OBJECT
public:
    explicit PaymentChannelsController(QObject* parent = nullptr);
    ~PaymentChannelsController() override;

    PaymentChannelList* channelList() const { return _list; }
    const QList<QJsonObject>& channels() const { return _list->rows(); }
    AgentPortalApiService& portal() { return *_portal; }

    // A failure empties the list and is only logged.
    QCoro::Task<void> loadChannels() { return _list->refresh(); }
    // Confirms, deletes and reloads; reports in the shared dialogs.
    QCoro::Task<void> deleteChannel(QJsonObject channel);

    void setBaseUrlForTesting(const QString& baseUrl);

private:
    std::unique_ptr<AgentPortalApiService> _portal;
    PaymentChannelList* _list;
};
