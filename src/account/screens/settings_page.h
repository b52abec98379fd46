#pragma once

#include <QWidget>
#include <memory>

#include <QPointer>

class AgentPortalApiService;
class QLabel;
class QVBoxLayout;
class ToggleSwitch;

// The settings page of "/settings" and every location below it: the main
// list at "/settings", a section chosen from the location otherwise.
class Settings : public QWidget {
    Q_OBJECT
public:
    explicit Settings(QWidget* parent = nullptr);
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
