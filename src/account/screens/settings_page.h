#pragma once

#include "foundation/router/route_table.h"

#include "account/controllers/settings_rules.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class AgentPortalApiService;
class QLabel;
class QVBoxLayout;
class ToggleSwitch;

// The settings page of "/settings" and every location below it: the main
// list at "/settings", the section of the location's hosted route otherwise
// (the routes the modules declare under "/settings"). The payment channels
// section is another feature's page, built through the context's builder
// (none: its placeholder).
class Settings : public QWidget {
    Q_OBJECT
public:
    // `context.route` is the settings route (none: only the main list).
    explicit Settings(const PageContext& context = {}, QWidget* parent = nullptr);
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
    SettingsRules::Section shownSection() const;
    QWidget* buildMainSettings();
    QWidget* buildDetail();
    void showLanguageDialog();

    PageContext::Build _pages;
    // The settings route, whose hosted routes name the sections.
    const RouteEntry* _host = nullptr;
    // The shown location among them.
    RouteMatch _shown;
    // Shared with the running load, which may outlive the page.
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
