#pragma once

#include "ui/widgets/slide_up_panel.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class DepositsLedgerController;
class DetailPageScaffold;
class DetailState;
class FollowedDetail;
class QScrollArea;

// One movement on a tenant's deposit: the header with its number, type chip,
// amount and balance after, the transaction and tenant cards, and a drawer of
// two actions that are not available yet. It shows the transaction only
// while it is the route's.
class AgentTransactionDetailsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AgentTransactionDetailsScreen(QString transactionId, QWidget* parent = nullptr);
    ~AgentTransactionDetailsScreen() override;

    DetailPageScaffold* scaffold() const { return _scaffold; }
    DetailState* detailState() const { return _detail; }
    // The route's transaction, when it is the one shown.
    std::optional<QJsonObject> transaction() const;
    QWidget* content() const { return _content; }
    SlideUpPanel* actionsDrawer() const { return _drawer; }

    // "Transaction #" and the id, or "N/A" without one.
    static QString titleFor(const QJsonObject& transaction);

    QCoro::Task<void> reload();
    QCoro::Task<void> openActions();

Q_SIGNALS:
    void contentRebuilt();

private:
    void rebuild();
    QWidget* buildHeader(const QJsonObject& transaction, bool wide);
    QWidget* buildTransactionCard(const QJsonObject& transaction);
    QWidget* buildTenantCard(const QJsonObject& transaction);

    QString _id;
    QPointer<DepositsLedgerController> _c;
    DetailState* _detail;
    FollowedDetail* _follow;
    DetailPageScaffold* _scaffold;
    QScrollArea* _scroll;
    QPointer<QWidget> _content;
    QPointer<SlideUpPanel> _drawer;
    bool _wide = true;
};
