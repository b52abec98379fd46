// Built with the core's flags by the test core_cannot_include_widgets, which
// passes only when this include is not found.
#include <QtWidgets/QWidget>

int widgetIncludeProbe() { return sizeof(QWidget); }
