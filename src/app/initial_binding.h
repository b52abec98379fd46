#pragma once

// Fills the registry with the long-lived shared objects, once, in a fixed order.
class InitialBinding {
public:
    void dependencies();
};
