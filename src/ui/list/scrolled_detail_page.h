#pragma once

#include "foundation/list/followed_detail.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/widgets/slide_up_panel.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class DetailState;
class QScrollArea;
class QVBoxLayout;

// A detail page whose record is one scrolled "Details" tab of its
// DetailPageScaffold (no tab bar, a "More Actions" drawer of the page's
// own): the content is built anew for each record shown and when the window
// crosses the desktop width, keeping the scroll position. The page asks for
// loads, answers its record's title and fills the content.
class ScrolledDetailPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString objectName;
        DetailPageScaffold::Options scaffold;
        QString scrollName;
        QString contentName;
        int spacing = 0;
        // Back opens this route (empty: the previous location).
        QString backRoute{};
    };
    // `state` is the page's own (the route's id); `holdsRecord` tells whether
    // the controller holds the route's record now.
    ScrolledDetailPage(Options options, DetailState* state, std::function<bool()> holdsRecord, QWidget* parent);
    ~ScrolledDetailPage() override;

    DetailPageScaffold* scaffold() const { return _scaffold; }
    DetailState* detailState() const { return _state; }
    QWidget* content() const { return _content; }
    SlideUpPanel* actionsDrawer() const { return _drawer; }
    bool isWide() const { return _wide; }

    virtual QCoro::Task<void> reload() = 0;
    virtual QCoro::Task<void> openActions() = 0;

Q_SIGNALS:
    void contentRebuilt();

protected:
    // The record's title, or none while no record of the route is shown.
    virtual std::optional<QString> recordTitle() const = 0;
    // The record's parts, top to bottom.
    virtual void fill(QVBoxLayout* col, bool wide) = 0;
    // Builds the content again (a new record, a new answer).
    void rebuild();
    // The controller's record follows `changed`: the page shows it (or not) again.
    template <class Sender, class Signal>
    void followRecord(Sender* sender, Signal changed)
    {
        connect(sender, changed, this, [this] {
            _follow->sync();
            rebuild();
        });
    }
    // Loads the record through `fetch` (FollowedDetail::reload).
    QCoro::Task<void> reloadWith(std::function<QCoro::Task<void>()> fetch);
    // The page's drawer while it is open (closed with the page).
    QPointer<SlideUpPanel> _drawer;

private:
    Options _options;
    DetailState* _state;
    FollowedDetail* _follow;
    DetailPageScaffold* _scaffold;
    QScrollArea* _scroll;
    QPointer<QWidget> _content;
    bool _wide = true;
};
