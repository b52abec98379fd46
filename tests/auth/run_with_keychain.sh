#!/bin/sh
# Runs the keychain integration test against a real Secret Service: a private
# session bus and a gnome-keyring whose "login" collection is created and
# unlocked with a throw-away password, all under a temporary HOME so nobody's
# own keyrings are touched. Skips only when the tools are not installed; once
# they are, a keyring that does not come up is a failure, not a skip.
#
# Usage: run_with_keychain.sh <quorvel_auth_tests>
# (re-enters itself as "run_with_keychain.sh --inside <binary>" on the private bus)

if [ "$1" = "--inside" ]; then
    BIN="$2"
    log="$XDG_RUNTIME_DIR/keyring.log"

    # The password on stdin is what creates the "login" collection (which the
    # daemon makes the default alias libsecret writes to) and unlocks it. With
    # an empty password nothing is created, and the first write then wants a
    # prompt that cannot be shown here.
    printf '%s' 'quorvel-throwaway-test-keyring' |
        gnome-keyring-daemon --foreground --unlock --components=secrets >"$log" 2>&1 &
    daemon=$!

    # Ask the bus until the daemon owns its name, and only then the service: a
    # call to org.freedesktop.secrets before that would D-Bus-activate a
    # second, locked daemon.
    ready=""
    deadline=$(($(date +%s) + 20))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        kill -0 "$daemon" 2>/dev/null || break
        if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
               org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
               grep -q 'boolean true'; then
            default=$(dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
                          org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null |
                      sed -n 's/.*object path "\(.*\)".*/\1/p')
            if [ -n "$default" ] && [ "$default" != "/" ] &&
               dbus-send --session --print-reply --dest=org.freedesktop.secrets "$default" \
                   org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked \
                   2>/dev/null | grep -q 'boolean false'; then
                ready=1
                break
            fi
        fi
        sleep 0.1
    done

    if [ -z "$ready" ]; then
        echo "[  FAILED  ] gnome-keyring did not come up with an unlocked default collection" \
             "(bus: $DBUS_SESSION_BUS_ADDRESS, default alias: ${default:-none})"
        echo "--- gnome-keyring-daemon output ---"
        cat "$log"
        kill "$daemon" 2>/dev/null
        wait "$daemon" 2>/dev/null
        exit 1
    fi
    echo "keyring ready: default collection $default on $DBUS_SESSION_BUS_ADDRESS"

    out="$XDG_RUNTIME_DIR/test.out"
    QUORVEL_REAL_KEYCHAIN=1 QT_QPA_PLATFORM=offscreen "$BIN" \
        --gtest_filter='KeychainIntegrationTest.*' >"$out" 2>&1
    rc=$?
    cat "$out"
    # A filter that matches nothing also exits 0: insist the test really ran and passed.
    if [ "$rc" -eq 0 ] && ! grep -q '^\[       OK \] KeychainIntegrationTest\.' "$out"; then
        echo "[  FAILED  ] no keychain integration test ran to a pass"
        rc=1
    fi
    kill "$daemon" 2>/dev/null
    wait "$daemon" 2>/dev/null
    exit "$rc"
fi

BIN="$1"
if [ -z "$BIN" ] || [ ! -x "$BIN" ]; then
    echo "[  FAILED  ] usage: $0 <quorvel_auth_tests binary>"
    exit 1
fi

missing=""
for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
# QtKeychain loads libsecret at run time; without it it has no Secret Service client.
if ! PATH="$PATH:/sbin:/usr/sbin" ldconfig -p 2>/dev/null | grep -q 'libsecret-1\.so\.0'; then
    missing="$missing libsecret-1"
fi
if [ -n "$missing" ]; then
    # The exact line tests/CMakeLists.txt treats as a skip.
    echo "[  SKIPPED ] keychain tools not installed:$missing (scripts/setup installs them)"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-keychain.XXXXXX") || {
    echo "[  FAILED  ] cannot make a temporary directory"
    exit 1
}
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/home" "$work/run"

# A clean, private session: own HOME and runtime dir (keyrings, control
# socket), no display for a prompter, no desktop hint that would steer
# QtKeychain to KWallet, and no outer bus or keyring to leak into.
export HOME="$work/home"
export XDG_RUNTIME_DIR="$work/run"
export XDG_DATA_HOME="$work/home/.local/share"
export XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache"
unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION \
      KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_DESKTOP_SESSION_ID GNOME_KEYRING_CONTROL \
      DBUS_SESSION_BUS_ADDRESS

dbus-run-session -- sh "$0" --inside "$BIN"
rc=$?
exit "$rc"
