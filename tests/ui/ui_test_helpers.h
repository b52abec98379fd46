#pragma once

#include "ui/dialogs/dialog_timings.h"
#include "ui/dialogs/dialog_utils.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"

#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <optional>

// The row of the kit's single-choice sheet that reads `text`, once a sheet is open.
inline QPushButton* sheetEntry(QWidget* root, const QString& text)
{
    for (QPushButton* b : root->findChildren<QPushButton*>(QStringLiteral("sheetEntry")))
        if (b->accessibleName() == text)
            return b;
    return nullptr;
}

// The colour of an icon's first solid pixel.
inline QColor solidInkOf(const QIcon& icon)
{
    const QImage image = icon.pixmap(18, 18).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                return QColor(image.pixel(x, y));
    return {};
}

// The kit's row menu under `owner` once it shows, or null.
inline QMenu* shownRowMenu(QWidget* owner)
{
    QMenu* found = nullptr;
    spinUntil([&] {
        for (QMenu* m : owner->findChildren<QMenu*>(QStringLiteral("rowActionsMenu")))
            if (m->isVisible())
                found = m;
        return found != nullptr;
    });
    return found;
}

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

// A shown window for a page test: the page goes into a column filling it, the
// shared dialogs use it as their root and the router stands at `route`.
struct PageWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    RouterDelegate router;
    // `flush`: the page fills the window edge to edge, so its width is the window's.
    PageWindow(const QString& route, int width, int height = 900, bool flush = false) : router(route)
    {
        window->resize(width, height);
        new QVBoxLayout(window.get());
        if (flush)
            window->layout()->setContentsMargins(0, 0, 0, 0);
        window->show();
        DialogUtils::setRootWindow(window.get());
        RouterDelegate::setRoot(&router);
    }
    ~PageWindow()
    {
        RouterDelegate::setRoot(nullptr);
        DialogUtils::setRootWindow(nullptr);
    }
    template <class Page>
    Page* put(Page* page)
    {
        window->layout()->addWidget(page);
        spinFor(10);
        return page;
    }
    template <class T>
    T* top() const
    {
        ModalHost* h = ModalHost::topDialog(window.get());
        return h ? qobject_cast<T*>(h->content()) : nullptr;
    }
    // The open "discard changes?" question, or null.
    QWidget* discardDialog() const
    {
        for (ModalHost* layer : ModalHost::openHosts(window.get()))
            if (layer->content() && layer->content()->objectName() == QLatin1String("DiscardChangesDialog"))
                return layer->content();
        return nullptr;
    }
};
