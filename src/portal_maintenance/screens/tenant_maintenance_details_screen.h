#pragma once

#include "maintenance/models/maintenance_records.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class DetailState;
class FollowedDetail;
class PlainLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class TenantMaintenanceController;
class WidthFollower;

// The tenant's read-only page of one of her maintenance requests: a header
// with the status, priority and request-type chips, then ten cards (basic,
// status, vendor, SLA and approval, costs, billing references, description,
// notes, attachments with their picture strip, related counts). Only the
// route's request shows; an id that is no whole number reads as not found
// with nothing sent. Back reloads the list from page 1, then opens it.
class TenantMaintenanceDetailsScreen : public QWidget {
    Q_OBJECT
public:
    explicit TenantMaintenanceDetailsScreen(QString maintenanceId, QWidget* parent = nullptr);
    ~TenantMaintenanceDetailsScreen() override;

    // The display rules, "N/A" for a missing value.
    static QString textOrNA(const std::optional<QString>& text);
    static QString numOrNA(const std::optional<qint64>& number);
    static QString dateOrNA(const std::optional<QDateTime>& at);
    static QString currencyOrNA(const std::optional<Money>& amount);
    static QString listCountOrNA(const std::optional<QList<QJsonObject>>& list);
    static QString yesNo(const std::optional<bool>& flag);
    // `request_source` when the record has one (an empty one too), else `requested_by`.
    static std::optional<QString> requestType(const Maintenance& m);

    const QString& maintenanceId() const { return _id; }
    DetailState* state() const { return _state; }
    // The record on show (none while loading or not found).
    std::optional<Maintenance> shown() const;
    QToolButton* backButton() const { return _back; }
    PlainLabel* titleLabel() const { return _title; }
    // Back: the list reloads from page 1, then opens; a second press meanwhile does nothing.
    QCoro::Task<void> goBack();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    QWidget* buildBody(const Maintenance& m);

    QString _id;
    TenantMaintenanceController* _c;
    DetailState* _state;
    FollowedDetail* _follow;
    QToolButton* _back;
    PlainLabel* _title;
    QStackedWidget* _stack;
    QWidget* _loading;
    QWidget* _notFound;
    QScrollArea* _scroll;
    WidthFollower* _width = nullptr;
    bool _goingBack = false;
};
