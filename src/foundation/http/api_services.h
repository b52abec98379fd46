#pragma once

#include "foundation/http/http_helper.h"
#include "foundation/registry.h"

#include <functional>

// A back-end API service of the initial binding: registered as a factory, so
// it is made by its first lookup (the first controller or page that calls the
// back end through it) instead of at start, and kept from then on.
template <class Service>
void putApiService(Registry& r)
{
    r.lazyPut<Service>(std::function<Service*()>([] { return new Service(HttpHelper(HttpHelper::defaultBaseUrl())); }),
                       true);
}
