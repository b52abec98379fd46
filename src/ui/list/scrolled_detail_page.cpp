/*
 * Shows one record in a scroll area and replaces the whole content widget whenever the record or
 * the layout changes. A change of the DetailState, of a followed controller or of the wide flag
 * leads to rebuild(), which asks the subclass for a title and lets it fill a fresh column. Loads
 * run the other way: the scaffold's request starts the subclass's reload(), which can pass its
 * fetch through reloadWith().
 */
#include "ui/list/scrolled_detail_page.h"

#include "foundation/async.h"
#include "foundation/list/detail_state.h"
#include "foundation/list/followed_detail.h"
#include "foundation/router/router_delegate.h"
#include "ui/dialogs/modal_host.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/scroll_content.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
bool detailPageWide(const QWidget* w) { return Responsive::isWide(w); }
}

ScrolledDetailPage::ScrolledDetailPage(Options options, DetailState* state, std::function<bool()> holdsRecord, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _state(state), _follow(new FollowedDetail(state, std::move(holdsRecord), this))
{
    // The page takes over the state here, so it lives as long as the page and the caller must not
    // delete it.
    _state->setParent(this);
    setObjectName(_options.objectName);
    followTheme(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    DetailPageScaffold::Options o = _options.scaffold;
    o.hideSingleTab = true;
    _scaffold = new DetailPageScaffold(o, _state);
    outer->addWidget(_scaffold);
    _scroll = new QScrollArea();
    _scroll->setObjectName(_options.scrollName);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scaffold->addTab(QStringLiteral("Details"), _scroll);
    _scaffold->tabs()->setTabBarAutoHide(true);
    _scaffold->setActionsHandler([this] { fireAndForget(openActions(), _options.objectName); }, QStringLiteral("More Actions"));
    // Set before followWidth() below, whose callback compares against it.
    _wide = detailPageWide(parent);

    connect(_scaffold, &DetailPageScaffold::loadRequested, this, [this] { fireAndForget(reload(), _options.objectName); });
    connect(_scaffold, &DetailPageScaffold::backRequested, this, [route = _options.backRoute] {
        RouterDelegate* router = RouterDelegate::root();
        // The route is captured by value; an empty one goes back in the history, and without a
        // root router nothing happens.
        if (router && route.isEmpty())
            router->back();
        else if (router)
            router->backTo(route);
    });
    connect(_state, &DetailState::changed, this, &ScrolledDetailPage::rebuild);
    followWidth(this, [this] {
        const bool wide = detailPageWide(this);
        if (wide != _wide) {
            _wide = wide;
            rebuild();
        }
    });
}

ScrolledDetailPage::~ScrolledDetailPage()
{
    // The guarded pointer is null if the drawer has already been deleted.
    if (_drawer)
        _drawer->close(ModalHost::Dismissed);
}

QCoro::Task<void> ScrolledDetailPage::reloadWith(std::function<QCoro::Task<void>()> fetch)
{
    co_await _follow->reload(std::move(fetch));
}

void ScrolledDetailPage::rebuild()
{
    const std::optional<QString> title = recordTitle();
    // Without a record only the title falls back; the previous content stays in the scroll area
    // and contentRebuilt is not emitted.
    if (!title) {
        _scaffold->setTitle(_options.scaffold.title);
        return;
    }
    _scaffold->setTitle(*title);
    auto* content = new QWidget();
    content->setObjectName(_options.contentName);
    auto* col = new QVBoxLayout(content);
    const int margin = _wide ? 24 : 16;
    col->setContentsMargins(margin, margin, margin, margin);
    col->setSpacing(_options.spacing);
    fill(col, _wide);
    // Takes up the spare height, so a short record stays at the top.
    col->addStretch(1);
    ScrollContent::replace(_scroll, content);
    // Stored before the signal, so its handlers get the new widget from content().
    _content = content;
    Q_EMIT contentRebuilt();
}
