#pragma once

#include <QString>
#include <functional>

class QWidget;

// The forms behind the guest menu's "modal:" entries. The guest area installs
// the opener at start (its module cannot reach the side bar's screens); the
// side bar calls it with the modal route and the row that was tapped.
namespace GuestFormOpener {
using Opener = std::function<void(const QString& modalRoute, QWidget* context)>;
void install(Opener opener);
const Opener& installed();
}
