#pragma once

#include "ui/dialogs/dialog_timings.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"

#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <memory>
#include <optional>

// A shown window that the shared dialogs use as their root, with short timers.
struct DialogWindow {
    std::optional<Durations::TestOverride> durations;
    std::unique_ptr<QWidget> window;
    explicit DialogWindow(QSize size = QSize(1280, 800), DialogTimings::Values timings = shortTimings())
    {
        Durations values = Durations::current();
        values.dialogs = timings;
        durations.emplace(Durations::overrideForTesting(values));
        window = std::make_unique<QWidget>();
        window->resize(size);
        window->show();
        DialogUtils::setRootWindow(window.get());
    }
    ~DialogWindow()
    {
        DialogUtils::hideLoadingDialog();
        DialogUtils::setRootWindow(nullptr);
        durations.reset();
    }
    static DialogTimings::Values shortTimings()
    {
        DialogTimings::Values v;
        v.successAutoClose = std::chrono::milliseconds(150);
        v.loadingAutoHide = std::chrono::milliseconds(150);
        v.observableLoadingAutoHide = std::chrono::milliseconds(300);
        v.countdownTick = std::chrono::milliseconds(40);
        return v;
    }
    ModalHost* top() const { return ModalHost::topDialog(window.get()); }
    template <class T>
    T* content() const
    {
        ModalHost* h = top();
        return h ? qobject_cast<T*>(h->content()) : nullptr;
    }
    // A press on the barrier, outside any card.
    void tapOutside() const
    {
        ModalHost* h = top();
        QTest::mouseClick(h, Qt::LeftButton, {}, QPoint(3, 3));
    }
    QPushButton* button(const QString& objectName) const
    {
        ModalHost* h = top();
        return h ? h->findChild<QPushButton*>(objectName) : nullptr;
    }
};
