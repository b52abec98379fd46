#pragma once

#include <QWidget>
#include <memory>

class AgentPortalApiService;
class QCheckBox;
class QLabel;
class QVBoxLayout;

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
    void rebuild();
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
};
