#pragma once

#include "records/app_version/app_version_policy.h"
#include "foundation/http/http_helper.h"

#include <qcoro/qcorotask.h>

// Asks the back end whether this installed version may still be used.
class AppVersionService {
public:
    explicit AppVersionService(HttpHelper helper = HttpHelper(HttpHelper::defaultBaseUrl()));
    QCoro::Task<AppVersionPolicy> fetchVersionPolicy();
    // The installed version and build (from the build's project version).
    static CurrentAppVersion installedVersion();
    HttpHelper& http() { return _http; }

private:
    HttpHelper _http;
};
