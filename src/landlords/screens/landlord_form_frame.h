#pragma once

#include <QString>
#include <functional>

class BusyButton;
class QWidget;

// The frame the add and edit landlord dialogs share: a header with the title
// and a back arrow (full screen) or a close button, the form scrolling in the
// middle, and the submit button alone at the bottom (full screen) or after a
// flat Cancel in a footer. Back, close and Cancel run `dismiss`.
namespace LandlordFormFrame {
void build(QWidget* dialog, bool fullScreen, const QString& title, const QString& titleName, QWidget* form,
           BusyButton* submit, const std::function<void()>& dismiss);
}
