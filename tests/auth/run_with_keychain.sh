#!/bin/sh
# Runs the keychain integration test inside a private session bus with an
# unlocked gnome-keyring. Skips (exit 0 with a skip message) when either
# cannot be started here.
BIN="$1"
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    echo "[  SKIPPED ] dbus-run-session or gnome-keyring-daemon not installed"
    exit 0
fi
exec dbus-run-session -- sh -c '
    printf "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
    QUORVEL_REAL_KEYCHAIN=1 QT_QPA_PLATFORM=offscreen "$0" --gtest_filter="KeychainIntegrationTest.*"
' "$BIN"
