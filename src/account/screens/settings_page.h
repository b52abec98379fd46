#pragma once

#include "foundation/router/route_table.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class AgentPortalApiService;
class QLabel;
class QVBoxLayout;
class ToggleSwitch;

// The settings page of "/settings" and every location below it: the main
// list at "/settings", a section chosen from the location otherwise. The
// payment channels section is another feature's page, built through `pages`
// (none: its placeholder).
class Settings : public QWidget {
    Q_OBJECT
public:
    explicit Settings(PageContext::Build pages = {}, QWidget* parent = nullptr);
    ~Settings() override;

    bool paymentIntegrationEnabled() const { return _paymentIntegrationEnabled; }
    // The location the page shows now.
    static QString currentLocation();

private:
    // Follows the router: a section is built once per location it shows.
    void showLocation();
    // The main list again (user or theme changed); a section stays as it is.
    void refreshMainList();
    void onUserChanged();
    void setContent(QWidget* content);
    bool showsMainList() const;
    QWidget* buildMainSettings();
    QWidget* buildDetail(const QString& location);
    void showLanguageDialog();

    // Shared with the running load, which may outlive the page.
    PageContext::Build _pages;
    std::shared_ptr<AgentPortalApiService> _portal;
    bool _paymentIntegrationEnabled = false;
    QLabel* _title;
    QVBoxLayout* _body;
    QWidget* _content = nullptr;
    QString _shownLocation;
    // Whether the payment-channel section was built for the primary administrator.
    bool _shownAsPrimaryAdmin = false;
    QPointer<ToggleSwitch> _integrationSwitch;
};
