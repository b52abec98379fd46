#pragma once

#include <QJsonObject>
#include <QWidget>
#include <optional>

class FormDialog;
class LookupsApiService;
class PaymentChannelsController;

// The create and edit dialog of a payment channel, a layer over `view`: the
// information panel, the channel type (bank only), bank, account, identifier
// and active switch. A saved channel reloads the controller's list. An
// outside click or Esc closes it, asking first when something was changed.
namespace PaymentChannelDialog {
FormDialog* open(QWidget* view, PaymentChannelsController* controller, LookupsApiService* lookups,
                 std::optional<QJsonObject> channel);
}
