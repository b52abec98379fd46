/*
 * Stands in for the user interface in tests: it installs itself as the current bridge, and what it
 * is asked to show is appended to one list in call order, which the test reads back by kind.
 * Details that do not fit the common record go to side lists filled in the same call. The answers
 * to a confirmation and to the save dialog come from public fields, so a test sets them before it
 * runs the code that asks.
 */
#pragma once

#include "foundation/dialogs/ui_bridge.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

// Records what controllers would have shown. Dialogs complete at once; a
// confirmation answers `confirmAnswer`.
class RecordingUiBridge : public UiBridge {
public:
    struct Shown {
        // The kinds "loadingText" (a changed loading text) and "save" (the message is the
        // suggested file name) are recorded too.
        QString kind; // "error", "success", "loading", "hideLoading", "confirm", "sessionExpiry", "notification", "snackBar"
        QString title;
        QString message;
    };

    // The destructor installs null rather than the bridge that was there before, so two of these
    // must not overlap: the first to go would uninstall the other.
    RecordingUiBridge() { UiBridge::install(this); }
    ~RecordingUiBridge() override { UiBridge::install(nullptr); }

    QList<Shown> shown;
    // The warning of each success dialog, in order.
    QList<std::optional<QString>> successWarnings;
    // Whether each success dialog closes by itself, in order.
    QList<bool> successAutoClose;
    // Returned exactly as set, so an empty optional reaches the caller as neither yes nor no.
    std::optional<bool> confirmAnswer = true;
    Callback lastLogout, lastStay;

    int count(const QString& kind) const
    {
        int n = 0;
        // The comparison adds 1 or 0; kinds must match in full, so "loading" does not count
        // "loadingText".
        for (const auto& s : shown)
            n += s.kind == kind;
        return n;
    }
    QStringList messages(const QString& kind) const
    {
        QStringList out;
        for (const auto& s : shown)
            if (s.kind == kind)
                out << s.message;
        return out;
    }

    QCoro::Task<void> showErrorDialog(QString message, QString title, Callback onPressed) override
    {
        // A QCoro task runs at once up to its first suspension, and there is none here, so the
        // record exists before the caller awaits. onPressed is not called.
        shown.append({QStringLiteral("error"), title, message});
        co_return;
    }
    QCoro::Task<void> showSuccessDialog(QString message, QString title, bool autoClose, Callback onPressed,
                                        std::optional<QString> warning) override
    {
        shown.append({QStringLiteral("success"), title, message});
        successWarnings.append(warning);
        successAutoClose.append(autoClose);
        co_return;
    }
    void loadingDialog(QString text) override { shown.append({QStringLiteral("loading"), {}, text}); }
    void showObservableLoadingDialog(QString text) override { shown.append({QStringLiteral("loading"), {}, text}); }
    void setLoadingText(QString text) override { shown.append({QStringLiteral("loadingText"), {}, text}); }
    void hideLoadingDialog() override { shown.append({QStringLiteral("hideLoading"), {}, {}}); }
    QCoro::Task<std::optional<bool>> showConfirmDialog(QString confirmText, QString message, QString title,
                                                       QString) override
    {
        shown.append({QStringLiteral("confirm"), title, message});
        co_return confirmAnswer;
    }
    QCoro::Task<void> showSessionExpiryDialog(std::chrono::milliseconds remaining, Callback logout,
                                              Callback stay) override
    {
        // The remaining time is stored as milliseconds in decimal, so 30 seconds reads "30000".
        shown.append({QStringLiteral("sessionExpiry"), {}, QString::number(remaining.count())});
        // Kept so that the test can play the user's choice later by calling one of them; a second
        // expiry dialog replaces both.
        lastLogout = logout;
        lastStay = stay;
        co_return;
    }
    bool isDialogOpen() const override { return dialogOpen; }
    void closeTopDialog() override {}
    // Each pop-up notice with its looks and its click action.
    struct Notice {
        QString title;
        QString message;
        QStringList gradient;
        QString icon;
        Callback onTap;
    };
    QList<Notice> notices;
    void showCustomNotification(QString title, QString message, Callback onTap, QStringList gradient,
                                QString icon) override
    {
        shown.append({QStringLiteral("notification"), title, message});
        notices.append({title, message, gradient, icon, onTap});
    }
    // Each snack bar: kind "snackBar", the text as the message.
    struct Snack {
        QString text;
        SnackKind kind = SnackKind::Info;
        std::optional<std::chrono::milliseconds> duration;
        bool leadingDot = false;
    };
    QList<Snack> snacks;
    void showSnackBar(QString text, SnackKind kind, std::optional<std::chrono::milliseconds> duration,
                      bool leadingDot) override
    {
        shown.append({QStringLiteral("snackBar"), {}, text});
        snacks.append({text, kind, duration, leadingDot});
    }
    // Set by the test alone: showing or closing dialogs here leaves it unchanged.
    bool dialogOpen = false;
    // The save dialog's answer: a folder the suggested name is saved in; none cancels.
    std::optional<QString> saveFolder;
    QCoro::Task<std::optional<QString>> getSaveFileName(QString, QString suggestedName, QString) override
    {
        // Recorded before the answer is chosen, so a cancelled save shows up as well.
        shown.append({QStringLiteral("save"), {}, suggestedName});
        if (!saveFolder)
            co_return std::nullopt;
        co_return *saveFolder + QLatin1Char('/') + suggestedName;
    }
};
