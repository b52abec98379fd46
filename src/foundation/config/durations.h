#pragma once

#include <chrono>

// Every duration the client waits for, with its default, in one place, so a
// test shortens them through one override. Read the current values on every
// use (a test may have changed them).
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

    // One "second" of the countdowns that gate asking for a new e-mailed code:
    // the sign-in verification and the password-change verification.
    ms signInResendTick{1000};
    ms passwordChangeResendTick{1000};

    // The real-time connection.
    struct Socket {
        ms heartbeatInterval{30000};
        ms connectTimeout{20000};
        ms disconnectGrace{300};
        // One "second" of the back-off (2, 4, 8, 16, 32 of them).
        ms backoffUnit{1000};
        // The client's own reconnection within its options.
        ms clientReconnectionDelay{2000};
        ms clientReconnectionDelayMax{60000};
        ms clientConnectTimeout{20000};
    } socket;

    // The notification inbox.
    struct Notifications {
        ms pollBase{30000};
        // The poll adds a random 0..15 of these.
        ms pollSpreadUnit{1000};
        ms riseReset{4000};
    } notifications;

    // The pop-up notices of the window.
    struct Popups {
        // From the notice's entrance to its leaving.
        ms stay{4000};
        ms transition{1000};
        ms cardEntrance{400};
    } popups;

    // Uploads to pre-signed storage addresses: the limit grows with the size.
    struct Uploads {
        ms base{30000};
        ms perStartedMiB{10000};
    } uploads;

    // The business kit's own waits.
    struct Kit {
        // Typing pauses this long before a pick-list searches.
        ms pickListDebounce{350};
        // A server-searched list searches its text again this long after the last change of the field.
        ms listSearchDebounce{1000};
        ms snackBar{4000};
        ms panelSlide{250};
    } kit;

    // The system log's search waits this long after the last keystroke.
    ms systemLogSearchDelay{500};

    // The property catalogue.
    struct Properties {
        // Before a change's re-fetch, so the back end's lists include it.
        ms refreshWait{300};
        // After the last change of a list's search field.
        ms listSearchDelay{1000};
        // A details drawer entry acts this long after the drawer closes.
        ms drawerActionWait{100};
    } properties;

    // The maintenance request page.
    struct Maintenance {
        // A drawer tile's dialog opens this long after the drawer closed.
        ms drawerActionWait{100};
        // The job rating follows this long after a resolved request's success message closed.
        ms ratingAfterResolve{500};
    } maintenance;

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
};
