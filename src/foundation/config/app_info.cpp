/*
 * Hands out the version and build number compiled into build_config.h as QStrings.
 */
#include "foundation/config/app_info.h"

#include "build_config.h"

namespace AppInfo {
QString version() { return QString::fromUtf8(buildconfig::appVersion); }
QString buildNumber() { return QString::fromUtf8(buildconfig::buildNumber); }
}
