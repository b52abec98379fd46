#pragma once

// Fills the registry with the long-lived shared objects, once: each feature's
// module (app/feature_modules.h) declares its registrations and what each
// needs registered before it.
class InitialBinding {
public:
    void dependencies();
};
