#pragma once

#include "foundation/list/latest_request.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <memory>
#include <qcoro/qcorotask.h>

class AgentPortalApiService;

// The payment-channel list of one visit to the page: its own portal service,
// the list, loading and deletion.
class PaymentChannelsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    explicit PaymentChannelsController(QObject* parent = nullptr);
    ~PaymentChannelsController() override;

    bool loading() const { return _loading; }
    const QList<QJsonObject>& channels() const { return _channels; }
    AgentPortalApiService& portal() { return *_portal; }

    // A failure empties the list and is only logged.
    QCoro::Task<void> loadChannels();
    // Confirms, deletes and reloads; reports in the shared dialogs.
    QCoro::Task<void> deleteChannel(QJsonObject channel);

    void setBaseUrlForTesting(const QString& baseUrl);

Q_SIGNALS:
    void loadingChanged(bool);
    void channelsChanged();

private:
    void setLoading(bool v);

    std::unique_ptr<AgentPortalApiService> _portal;
    bool _loading = true;
    QList<QJsonObject> _channels;
    LatestRequest _latest;
};
