#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <typeindex>

// The durations the client waits for, with their defaults, so a test shortens
// them through one override: the session checks, the shared dialogs, uploads
// and the kit here, and each feature's own timers in a struct of that feature
// (default-made until a test sets it: `of<PropertyTimings>()`). Read the
// current values on every use (a test may have changed them).
struct Durations {
    using ms = std::chrono::milliseconds;

    // The session-expiry check.
    struct Session {
        ms sessionCheckFrequency{10000};
        ms sessionWarningThreshold{60000};
        ms sessionActivityCheckWindow{300000};
    } session;

    // The shared dialogs.
    struct Dialogs {
        ms successAutoClose{3000};
        ms loadingAutoHide{30000};
        ms observableLoadingAutoHide{120000};
        ms countdownTick{1000};
    } dialogs;

    // Uploads to pre-signed storage addresses: the limit grows with the size.
    struct Uploads {
        ms base{30000};
        ms perStartedMiB{10000};
    } uploads;

    // Reads from signed storage addresses end when no byte arrived for this long.
    struct StorageReads {
        ms inactivity{30000};
    } storageReads;

    // The business kit's own waits.
    struct Kit {
        // Typing pauses this long before a pick-list searches.
        ms pickListDebounce{350};
        // A server-searched list searches its text again this long after the last change of the field.
        ms listSearchDebounce{1000};
        // The same for the lists that search sooner (the system log, the deposits ledger).
        ms quickListSearchDebounce{500};
        ms snackBar{4000};
        ms panelSlide{250};
        // The memory a page let go is handed back this long after the last page change.
        ms freedMemoryHandBack{2000};
    } kit;

    // A feature's own timers, as a test or the defaults set them.
    template <class T>
    const T& of() const
    {
        const auto it = _features.find(std::type_index(typeid(T)));
        if (it == _features.end()) {
            static const T defaults{};
            return defaults;
        }
        return *static_cast<const T*>(it->second.get());
    }
    // A feature's timers to change in this copy (a test's, before it overrides).
    template <class T>
    T& of()
    {
        std::shared_ptr<void>& held = _features[std::type_index(typeid(T))];
        // Copies share what they hold: a change makes this copy its own.
        if (!held || held.use_count() > 1)
            held = std::make_shared<T>(held ? *static_cast<const T*>(held.get()) : T{});
        return *static_cast<T*>(held.get());
    }

    static const Durations& current();

    // Restores the values it replaced when it goes.
    class [[nodiscard]] TestOverride {
    public:
        TestOverride(TestOverride&& other) noexcept;
        TestOverride& operator=(TestOverride&&) = delete;
        TestOverride(const TestOverride&) = delete;
        ~TestOverride();

    private:
        friend struct Durations;
        explicit TestOverride(const Durations& previous);
        Durations* _previous;
    };
    // Tests: these values until the returned guard goes.
    static TestOverride overrideForTesting(const Durations& values);

private:
    std::map<std::type_index, std::shared_ptr<void>> _features;
};
