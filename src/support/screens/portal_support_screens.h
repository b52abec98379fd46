#pragma once

#include "support/controllers/portal_support_controller.h"
#include "support/screens/support_thread_view.h"
#include "support/screens/support_ticket_part.h"
#include "ui/list/column_table_model.h"
#include "ui/list/filter_set.h"

#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class DelayedSearchField;
class DetailPageScaffold;
class DetailState;
class ListPageScaffold;
class PlainLabel;
class QComboBox;
class QFrame;
class QScrollArea;
class QVBoxLayout;
class LandlordSupportController;
class TenantSupportController;

// A landlord's or a tenant's list of their own tickets: the table with its
// pager on desktop widths, the cards below them (the next page appended at
// the end), search, status and priority filters (a sheet below desktop
// widths) and the new-ticket dialog.
class PortalSupportScreen : public QWidget {
    Q_OBJECT
public:
    using Model = ColumnTableModel<QJsonObject>;
    enum Column { TicketId, Subject, RequestType, Priority, Status, Created, Updated, Actions };

    ListPageScaffold* scaffold() const { return _page; }
    Model* model() const { return _model; }
    DelayedSearchField* searchField() const { return _search; }
    DelayedSearchField* narrowSearchField() const { return _narrowSearch; }
    PlainLabel* countLabel() const { return _count; }
    // The landlord's band of the last list failure (null on the tenant's page).
    PlainLabel* errorBand() const { return _errorBand; }
    QComboBox* rowsBox() const { return _rows; }
    PortalSupportController* controller() const { return _c; }

    QCoro::Task<void> openNewTicket();
    QCoro::Task<void> openFilterSheet();
    void openRow(int row);

protected:
    struct Config {
        QString objectName;
        bool landlord = false;
    };
    PortalSupportScreen(PortalSupportController* controller, Config config, QWidget* parent);
    virtual QCoro::Task<void> showNewTicketDialog() = 0;

private:
    FilterSet filters(const QString& statusLabel, const QString& priorityLabel) const;
    void sync();

    QPointer<PortalSupportController> _c;
    Config _config;
    Model* _model = nullptr;
    ListPageScaffold* _page = nullptr;
    DelayedSearchField* _search = nullptr;
    DelayedSearchField* _narrowSearch = nullptr;
    PlainLabel* _count = nullptr;
    PlainLabel* _errorBand = nullptr;
    PlainLabel* _narrowErrorBand = nullptr;
    QComboBox* _rows = nullptr;
    QWidget* _toolbar = nullptr;
    FilterSet _filters;
};

class LandlordSupportScreen : public PortalSupportScreen {
    Q_OBJECT
public:
    explicit LandlordSupportScreen(QWidget* parent = nullptr);

protected:
    QCoro::Task<void> showNewTicketDialog() override;
};

class TenantSupportScreen : public PortalSupportScreen {
    Q_OBJECT
public:
    explicit TenantSupportScreen(QWidget* parent = nullptr);

protected:
    QCoro::Task<void> showNewTicketDialog() override;
};

// One of the user's own tickets: its header with the chips, "Ticket
// Information", the description, the conversation and (while the ticket is
// open for replies) the composer, in one column that scrolls to its end on
// every change of the thread. It shows the controller's ticket only while
// that is the route's.
class PortalSupportTicketPage : public QWidget {
    Q_OBJECT
public:
    enum class WidthClass { Compact, Standard, Desktop };
    ~PortalSupportTicketPage() override;

    DetailPageScaffold* scaffold() const { return _page; }
    DetailState* state() const { return _state; }
    SupportThreadView* thread() const;
    SupportComposer* composer() const;
    PortalSupportController* controller() const { return _c; }
    std::optional<QJsonObject> shown() const;
    // The text of an information row, or none when it is not shown.
    std::optional<QString> rowText(const QString& label) const;
    // A header chip ("status", "priority", "category"): its label and colour family, none when not shown.
    std::optional<QPair<QString, QString>> chip(const QString& key) const;
    WidthClass widthClass() const;
    bool composerShows(const QJsonObject& ticket) const;

    QCoro::Task<void> load();
    QCoro::Task<void> goBack();
    QCoro::Task<void> sendReply(QString typed);
    QCoro::Task<void> retry(QJsonObject message);

protected:
    struct Config {
        QString objectName;
        bool landlord = false;
        QString listRoute;
    };
    PortalSupportTicketPage(PortalSupportController* controller, QString ticketId, Config config, QWidget* parent);

private:
    void sync();
    void fillInfo(const QJsonObject& ticket);
    void applySizes();
    void fitThread();
    void scrollToEnd();
    QWidget* makeCard(const QString& objectName, const QString& title, QVBoxLayout** rows);
    void addRow(const QString& label, const QString& value);
    QString timeText(const std::optional<QString>& iso) const;

    QString _id;
    Config _config;
    QPointer<PortalSupportController> _c;
    DetailState* _state;
    DetailPageScaffold* _page = nullptr;
    QScrollArea* _scroll = nullptr;
    PlainLabel* _subject = nullptr;
    PlainLabel* _code = nullptr;
    QMap<QString, PlainLabel*> _chips;
    QMap<QString, QString> _chipFamilies;
    QVBoxLayout* _infoRows = nullptr;
    QList<PlainLabel*> _titles;
    QWidget* _descriptionCard = nullptr;
    PlainLabel* _description = nullptr;
    SupportTicketPart* _part = nullptr;
    SupportInfoRows _rows;
};

class LandlordSupportTicketDetailsScreen : public PortalSupportTicketPage {
    Q_OBJECT
public:
    explicit LandlordSupportTicketDetailsScreen(QString ticketId, QWidget* parent = nullptr);
};

class TenantSupportTicketDetailsScreen : public PortalSupportTicketPage {
    Q_OBJECT
public:
    explicit TenantSupportTicketDetailsScreen(QString ticketId, QWidget* parent = nullptr);
};
