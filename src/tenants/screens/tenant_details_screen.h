#pragma once

#include "foundation/list/detail_state.h"
#include "foundation/list/followed_detail.h"
#include "records/tenants/tenant.h"
#include "tenants/screens/vacate_tenant_dialog.h"
#include "ui/widgets/slide_up_panel.h"

#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class DetailPageScaffold;
class ExportFlow;
class ListPageScaffold;
class PlainLabel;
class QScrollArea;
class ScrollHintTabStrip;
class QVBoxLayout;
class TenantController;
class TenantLedger;
template <class Row>
class ColumnTableModel;

// One entry of the actions drawer: its key, text, the section it sits in and
// what it hands on when pressed.
struct TenantDrawerEntry {
    QString section{};
    QString key{};  // "edit", "allocate", "move", "vacate", "archive"
    QString text{};
    QJsonObject lease{}; // the lease of a move or vacate entry
    QString icon{};
    QColor colour{};
    // A move: the unit left, as text (none when absent).
    std::optional<QString> fromUnitId{};
    std::optional<QString> fromUnitLabel{};
    // A vacate: what the dialog opens with.
    std::optional<VacateTenantDialog::Input> vacate{};
};

// The agent's page of one tenant at "/agent/tenants/:tenantId": the header
// with the actions drawer and six tabs (overview, leases, bills, payments,
// deposits, tenant account). It draws and acts only on the route's tenant:
// while another tenant's record or rows are held it shows progress, never
// them. An id that is not a whole number shows "Tenant not found" and sends
// nothing.
class TenantDetailsScreen : public QWidget {
    Q_OBJECT
public:
    explicit TenantDetailsScreen(QString tenantId, QWidget* parent = nullptr);
    ~TenantDetailsScreen() override;

    const QString& tenantId() const { return _tenantId; }
    DetailState* detailState() const { return _detail; }
    DetailPageScaffold* scaffold() const { return _scaffold; }
    ListPageScaffold* billsList() const { return _bills; }
    ListPageScaffold* paymentsList() const { return _payments; }
    ListPageScaffold* accountList() const { return _account; }
    ColumnTableModel<QJsonObject>* leasesModel() const { return _leasesModel; }
    ColumnTableModel<QJsonObject>* billsModel() const { return _billsModel; }
    ColumnTableModel<QJsonObject>* paymentsModel() const { return _paymentsModel; }
    ColumnTableModel<QJsonObject>* accountModel() const { return _accountModel; }
    PlainLabel* balanceLabel() const { return _balance; }
    SlideUpPanel* actionsDrawer() const { return _drawer; }
    // The route's tenant, when it is the one held.
    std::optional<Tenant> tenant() const;

    // The drawer's entries for a tenant, in their order.
    static QList<TenantDrawerEntry> drawerEntries(const Tenant& tenant);
    // Opens the drawer (the kit's actions drawer) for the route's tenant; the
    // chosen entry runs once the drawer has closed.
    void openActionsDrawer();
    void runDrawerEntry(const TenantDrawerEntry& entry);

    QCoro::Task<void> reload();
    QCoro::Task<void> downloadStatement();
    QCoro::Task<void> downloadReceipt(QString paymentId);
    void showEntryDetails(const QJsonObject& entry);

    bool isWide() const { return _wide; }
    // The bottom tab strip of narrow windows.
    ScrollHintTabStrip* tabStrip() const { return _tabStrip; }

private:
    void updateWidthClass();
    void syncTabStrip();
    void rebuild();
    void rebuildOverview();
    void rebuildLeases();
    void rebuildDeposits();
    void syncLedgers();
    QCoro::Task<void> runDrawer();
    QCoro::Task<void> archive();
    QCoro::Task<void> vacate(VacateTenantDialog::Input input);
    ListPageScaffold* ledgerList(const QString& emptyTitle, const QString& refreshTip, const QString& icon,
                                 ColumnTableModel<QJsonObject>* model, TenantLedger* ledger);

    QString _tenantId;
    TenantController* _c;
    DetailState* _detail;
    FollowedDetail* _follow;
    DetailPageScaffold* _scaffold;
    bool _wide = true;
    QScrollArea* _overview;
    QScrollArea* _leases;
    QScrollArea* _deposits;
    ListPageScaffold* _bills = nullptr;
    ListPageScaffold* _payments = nullptr;
    ListPageScaffold* _account = nullptr;
    ColumnTableModel<QJsonObject>* _leasesModel;
    ColumnTableModel<QJsonObject>* _billsModel;
    ColumnTableModel<QJsonObject>* _paymentsModel;
    ColumnTableModel<QJsonObject>* _accountModel;
    PlainLabel* _balance = nullptr;
    QHash<TenantLedger*, PlainLabel*> _ledgerTitles;
    QPointer<SlideUpPanel> _drawer;
    ScrollHintTabStrip* _tabStrip = nullptr;
    bool _archiveAsked = false;
    ExportFlow* _export = nullptr;
};
