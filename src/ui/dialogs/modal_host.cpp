#include "ui/dialogs/modal_host.h"
#include "foundation/signal_wait.h"

#include "ui/widgets/page_focus.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>

namespace {
int nextOrder()
{
    static int n = 0;
    return ++n;
}

// Keeps keyboard focus inside the topmost layer of a window.
class FocusTrap : public QObject {
public:
    static void ensure()
    {
        static FocusTrap* trap = [] {
            auto* t = new FocusTrap();
            qApp->installEventFilter(t);
            return t;
        }();
        Q_UNUSED(trap);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        const QList<ModalHost*> hosts = ModalHost::openHosts(w->window(), true);
        if (hosts.isEmpty())
            return false;
        ModalHost* top = hosts.last();
        if (top == w || top->isAncestorOf(w))
            return false;
        QMetaObject::invokeMethod(top, [t = QPointer<ModalHost>(top)] {
            if (!t || !t->content())
                return;
            // Focus came back inside meanwhile (a closed layer gave it back).
            if (t->isAncestorOf(t->window()->focusWidget()))
                return;
            if (QWidget* first = PageFocus::first(t->content()))
                first->setFocus(Qt::OtherFocusReason);
            else
                t->content()->setFocus(Qt::OtherFocusReason);
        }, Qt::QueuedConnection);
        return false;
    }
};
}

ModalHost::ModalHost(QWidget* window, QWidget* content, Options options)
    : QWidget(window), _window(window), _content(content), _options(options), _order(nextOrder())
{
    setObjectName(options.isOverlay ? QStringLiteral("LoadingOverlayHost") : QStringLiteral("DialogHost"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    _boxMargins = (new QVBoxLayout(this))->contentsMargins();
    placeContent();
    QWidget* focused = window->focusWidget();
    _openers << QPointer<QWidget>(focused);
    if (ModalHost* below = hostOf(focused))
        _openers << below->_openers;
    window->installEventFilter(this);
    FocusTrap::ensure();
    fitToWindow();
    show();
    raise();
    raiseOverlays();
    // A content that placed focus itself on showing keeps it there.
    if (!isAncestorOf(window->focusWidget()))
        PageFocus::enter(content);
    // A message with no field to fill opens on its default button, so Enter gives its answer.
    if (QPushButton* answer = defaultButton(); answer && qobject_cast<QAbstractButton*>(window->focusWidget()))
        answer->setFocus(Qt::OtherFocusReason);
    if (!isAncestorOf(window->focusWidget()))
        content->setFocus(Qt::OtherFocusReason);
    if (!isAncestorOf(window->focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

ModalHost::~ModalHost()
{
    if (!_closing) {
        _closing = true;
        Q_EMIT finished(Dismissed);
    }
}

void ModalHost::finish(int result)
{
    if (_closing)
        return;
    _closing = true;
    hide();
    giveFocusBack();
    Q_EMIT finished(result);
    deleteLater();
}

QWidget* ModalHost::opener() const
{
    for (const QPointer<QWidget>& w : _openers)
        if (w)
            return w;
    return nullptr;
}

void ModalHost::giveFocusBack()
{
    if (!_window)
        return;
    const QList<ModalHost*> open = openHosts(_window, true);
    for (const QPointer<QWidget>& w : _openers) {
        if (!w || !w->isVisible() || !w->isEnabled())
            continue;
        // A layer still open above takes focus itself; the opener waits under it.
        if (!open.isEmpty() && !open.last()->isAncestorOf(w))
            return;
        w->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The opener went with its page: the page shown now.
    QWidget* page = PageFocus::shownPage();
    if (open.isEmpty() && page && page->window() == _window->window() && page->isVisible())
        PageFocus::enter(page);
}

bool ModalHost::focusNextPrevChild(bool next)
{
    // Tab goes round the layer's own controls, in the order they are laid out.
    const QList<QWidget*> stops = PageFocus::tabStops(this);
    if (stops.isEmpty())
        return true;
    QWidget* from = _window ? _window->focusWidget() : nullptr;
    const qsizetype at = stops.indexOf(from);
    qsizetype to = 0;
    if (at < 0)
        to = next ? 0 : stops.size() - 1;
    else
        to = (at + (next ? 1 : stops.size() - 1)) % stops.size();
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

ModalHost* ModalHost::hostOf(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* h = qobject_cast<ModalHost*>(w))
            return h;
    return nullptr;
}

QList<ModalHost*> ModalHost::openHosts(const QWidget* window, bool includeOverlays)
{
    QList<ModalHost*> out;
    if (!window)
        return out;
    for (ModalHost* h : window->findChildren<ModalHost*>(Qt::FindDirectChildrenOnly))
        if (!h->_closing && (includeOverlays || !h->isOverlay()))
            out << h;
    std::sort(out.begin(), out.end(), [](ModalHost* a, ModalHost* b) {
        if (a->isOverlay() != b->isOverlay())
            return !a->isOverlay();
        return a->_order < b->_order;
    });
    return out;
}

ModalHost* ModalHost::topDialog(const QWidget* window)
{
    const QList<ModalHost*> hosts = openHosts(window);
    return hosts.isEmpty() ? nullptr : hosts.last();
}

void ModalHost::raiseOverlays()
{
    if (_options.isOverlay || !_window)
        return;
    for (ModalHost* h : openHosts(_window, true))
        if (h->isOverlay())
            h->raise();
}

bool ModalHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _window && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fitToWindow();
    return false;
}

void ModalHost::placeContent()
{
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    while (QLayoutItem* item = layout->takeAt(0))
        delete item;
    _topSpace = nullptr;
    if (!_content)
        return;
    if (_options.fillWindow) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(_content);
    } else {
        layout->setContentsMargins(_boxMargins);
        _topSpace = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
        _heldTop = -1;
        layout->addSpacerItem(_topSpace);
        layout->setStretch(0, 1);
        // Centred between stretches of a row of its own, so its height for its width
        // is asked at its own width (wrapped text is then whole), not at the window's.
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        row->addWidget(_content);
        row->addStretch(1);
        layout->addLayout(row);
        layout->addStretch(1);
    }
}

void ModalHost::setFillWindow(bool fill)
{
    if (_options.fillWindow == fill)
        return;
    _options.fillWindow = fill;
    placeContent();
}

void ModalHost::fitToWindow()
{
    if (!_window)
        return;
    // A new window size centres the box again.
    if (_topSpace && _heldTop >= 0 && size() != _window->size()) {
        _heldTop = -1;
        _topSpace->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
        static_cast<QVBoxLayout*>(layout())->setStretch(0, 1);
        layout()->invalidate();
    }
    setGeometry(_window->rect());
}

bool ModalHost::event(QEvent* event)
{
    // A centred box whose content grows or shrinks while it shows keeps its
    // top edge (a note appearing in a form does not make the form jump),
    // moving up only as far as it must to stay inside the window.
    // Until it is first drawn the box settles where the layout centres it.
    if (event->type() == QEvent::LayoutRequest && _topSpace && _drawn && _content && isVisible() && _content->isVisible() &&
        _content->height() > 0) {
        if (_heldTop < 0)
            _heldTop = _content->y();
        QLayout* l = _content->layout();
        int wanted = l && l->hasHeightForWidth() ? l->totalHeightForWidth(_content->width()) : _content->sizeHint().height();
        wanted = std::clamp(wanted, _content->minimumHeight(), _content->maximumHeight());
        const int bottom = height() - _boxMargins.bottom();
        const int top = std::max(_boxMargins.top(), std::min(_heldTop, bottom - wanted));
        _topSpace->changeSize(0, top - _boxMargins.top(), QSizePolicy::Minimum, QSizePolicy::Fixed);
        static_cast<QVBoxLayout*>(layout())->setStretch(0, 0);
        layout()->invalidate();
    }
    return QWidget::event(event);
}

void ModalHost::paintEvent(QPaintEvent*)
{
    _drawn = true;
    QPainter p(this);
    p.fillRect(rect(), _options.barrierColor);
}

void ModalHost::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (_options.barrierDismissible && _content && !_content->geometry().contains(event->position().toPoint()))
        finish(Dismissed);
}

QPushButton* ModalHost::defaultButton() const
{
    if (!_content)
        return nullptr;
    for (QPushButton* b : _content->findChildren<QPushButton*>())
        if (b->isDefault() && b->isVisibleTo(_content) && b->isEnabled())
            return b;
    return nullptr;
}

void ModalHost::keyPressEvent(QKeyEvent* event)
{
    // Enter that no control took (a field, a label) presses the default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (QPushButton* answer = defaultButton()) {
            event->accept();
            if (!event->isAutoRepeat())
                answer->click();
            return;
        }
    }
    if (event->key() == Qt::Key_Escape) {
        if (_options.barrierDismissible)
            finish(Dismissed);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<int> ModalHost::closed(ModalHost* host)
{
    if (!host || host->isClosing())
        co_return Dismissed;
    // Resumes on a later pass of the event loop, not inside the host's emit,
    // with the answer even when the host is deleted at once after giving it.
    auto wait = nextSignal(host, &ModalHost::finished);
    const std::optional<int> code = co_await wait;
    co_return code.value_or(Dismissed);
}
