#pragma once

#include "foundation/registry.h"
#include "ui/forms/searchable_pick_list.h"

#include <QFrame>
#include <QStackedWidget>
#include <QString>

class LookupsApiService;
class PlainLabel;
class QPushButton;
class UnpaidBills;

// What the map and the record payment dialogs share: the registered services
// (made and registered when missing), the tenant search, the read-only
// tenant control and the amber credit card. Each dialog keeps its own texts.
namespace PaymentSelection {

template <class Service>
Service* service()
{
    Registry& registry = Registry::instance();
    if (!registry.isRegistered<Service>())
        registry.put(new Service());
    return &registry.find<Service>();
}

// Light tenants with a whole-number id; the value is the id (qint64), the
// detail the e-mail when `withEmail`.
SearchablePickList::Loader tenantLoader(LookupsApiService* api, bool withEmail);
// "Select Tenant", "Search tenants...", 420 wide, 350 ms, "No tenants found.".
SearchablePickList::Options tenantPickOptions();

// The read-only "Tenant *" box with its arrow; `placeholder` while nothing is chosen.
QPushButton* tenantControl(const QString& placeholder);
void showTenant(QPushButton* control, const QString& placeholder, const std::optional<QString>& name);

} // namespace PaymentSelection

// The amber card that says the payment is kept as tenant credit.
class CreditInfoCard : public QFrame {
    Q_OBJECT
public:
    explicit CreditInfoCard(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    PlainLabel* _text;
};

// The bill step of both dialogs, following its UnpaidBills: a spinner while
// they load, the load's error with "Try Again", the dialog's own bill page
// once there are unpaid bills, else the credit card.
class UnpaidBillsStep : public QStackedWidget {
    Q_OBJECT
public:
    UnpaidBillsStep(UnpaidBills* bills, QWidget* billPage, QWidget* parent = nullptr);

    QWidget* spinner() const { return _spinner; }
    QWidget* errorPanel() const { return _error; }
    QWidget* billPage() const { return _billPage; }
    CreditInfoCard* creditCard() const { return _credit; }
    // Shows the page that fits the bills' state now.
    void sync();

private:
    UnpaidBills* _bills;
    QWidget* _spinner;
    QWidget* _error;
    PlainLabel* _errorText;
    QWidget* _billPage;
    CreditInfoCard* _credit;
};
