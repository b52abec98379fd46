#pragma once

// Fills the registry with the long-lived shared objects, once, in a fixed
// order: each feature's module (app/feature_modules.h) names its rows.
class InitialBinding {
public:
    void dependencies();
};
