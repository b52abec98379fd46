#pragma once

#include <QString>

// The installed application's version and build number (from the build).
namespace AppInfo {
QString version();
QString buildNumber();
}
