/*
 * Decides which control gets keyboard focus when a page appears, is rebuilt or is made anew. Pages
 * store their picks in a PageFocusMark child; first() reads the page's mark, then those of its
 * parts, then falls back to Tab order, and enter() sets focus there. addressOf() turns a focused
 * control into a path that restore() walks down again in the new page. When a target is not ready,
 * a waiter object stays on it and tries again on later events, until the press count kept by one
 * application-wide event filter has changed.
 */
#include "ui/widgets/page_focus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace page_focus_parts {

// Notes whether the user's last press was a key or a mouse button.
class InputTracker : public QObject {
public:
    // Made on the first call and installed on qApp, so the application object must exist by then;
    // presses before that call are not counted.
    static InputTracker& instance()
    {
        static InputTracker* tracker = [] {
            auto* t = new InputTracker();
            qApp->installEventFilter(t);
            return t;
        }();
        return *tracker;
    }
    bool keyboard = false;
    quint64 count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        const bool key = type == QEvent::KeyPress;
        if (!key && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
            return false;
        // The application filter also sees a press on its way through the window object, which is
        // no widget; leaving that out keeps one press from counting twice.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        // A press a widget ignored travels on to its parents: count it once.
        const bool propagated = event == _last && _receiver && widget->isAncestorOf(_receiver);
        _last = event;
        _receiver = widget;
        if (propagated)
            return false;
        keyboard = key;
        ++count;
        return false;
    }

private:
    const QEvent* _last = nullptr;
    QPointer<QWidget> _receiver;
};

// The root counts as inside itself. isAncestorOf stops at window borders, so a dialog that is a
// child of the page is not inside it.
bool isInside(const QWidget* root, const QWidget* w) { return w && (w == root || root->isAncestorOf(w)); }

bool canTakeFocus(const QWidget* w)
{
    return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

// The first pick wins, and the search field stands in when there is no such pick or it answers
// null. The result may be hidden, disabled or outside the page, so callers test it before use.
QWidget* declared(QWidget* page)
{
    PageFocusMark* mark = PageFocusMark::of(page, false);
    if (!mark)
        return nullptr;
    if (mark->first)
        if (QWidget* w = mark->first())
            return w;
    return mark->search ? mark->search() : nullptr;
}

// Moves focus to `control` once it can take it, unless the user acts first.
class FocusWaiter : public QObject {
public:
    // The control is the parent, so the waiter goes with it. The press count is noted now and
    // compared in check().
    FocusWaiter(QWidget* page, QWidget* control)
        : QObject(control), _page(page), _control(control), _count(PageFocus::inputCount())
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter runs before the control handles the event, so the check is put off until the
        // event loop is back and the new state holds.
        if (event->type() == QEvent::Show || event->type() == QEvent::EnabledChange)
            QTimer::singleShot(0, this, [this] { check(); });
        return false;
    }

private:
    void check()
    {
        if (!_page || !_control || PageFocus::inputCount() != _count) {
            deleteLater();
            return;
        }
        if (!canTakeFocus(_control))
            return;
        // Focus that has gone to another part of the window is left alone. Either way the wait is
        // over.
        QWidget* now = _control->window()->focusWidget();
        if (!now || isInside(_page, now))
            _control->setFocus(Qt::OtherFocusReason);
        deleteLater();
    }

    QPointer<QWidget> _page;
    QPointer<QWidget> _control;
    quint64 _count;
};

// Puts a list's row back under focus once its rows have arrived.
class RowWaiter : public QObject {
public:
    // Belongs to the view and dies with it. Unlike FocusWaiter it does not end after its first
    // success, only when the user presses something.
    RowWaiter(QAbstractItemView* view, PageFocus::Address address)
        : QObject(view), _view(view), _address(std::move(address)), _count(PageFocus::inputCount())
    {
        if (QAbstractItemModel* m = view->model()) {
            connect(m, &QAbstractItemModel::modelReset, this, &RowWaiter::later);
            connect(m, &QAbstractItemModel::rowsInserted, this, &RowWaiter::later);
        }
        // The rows may be there already with the view not on show yet.
        view->installEventFilter(this);
        check();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            later();
        return false;
    }

private:
    void later() { QTimer::singleShot(0, this, [this] { check(); }); }
    void check();

    QPointer<QAbstractItemView> _view;
    PageFocus::Address _address;
    quint64 _count;
    bool _placed = false;
};

// The row the address names in `view`: the one with the same first cell, else the same place.
int rowFor(const QAbstractItemView* view, const PageFocus::Address& a)
{
    const QAbstractItemModel* m = view->model();
    if (!m || m->rowCount() == 0)
        return -1;
    // The text comes before the number because a reload may move the row; among equal texts the
    // topmost wins.
    if (!a.rowText.isEmpty())
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == a.rowText)
                return r;
    // A list that has shrunk gives its last row: a saved row 7 with 5 rows left becomes 4.
    return std::clamp(a.row, 0, m->rowCount() - 1);
}

void focusRow(QAbstractItemView* view, int row)
{
    const QModelIndex at = view->model()->index(row, std::max(0, view->currentIndex().column()));
    view->setCurrentIndex(at);
    view->scrollTo(at);
    view->setFocus(Qt::OtherFocusReason);
}

void RowWaiter::check()
{
    if (!_view || PageFocus::inputCount() != _count) {
        deleteLater();
        return;
    }
    const int row = rowFor(_view, _address);
    if (row < 0 || !canTakeFocus(_view))
        return;
    // A reload that follows (a search in force sent again) puts the row back
    // under focus, until the user acts.
    if (!_placed) {
        _placed = true;
        focusRow(_view, row);
    } else if (_view->currentIndex().row() != row) {
        // Only the current row is set again; focus was given once already and is not pulled back.
        _view->setCurrentIndex(_view->model()->index(row, 0));
    }
}

void widgetsInLayout(const QLayout* layout, QList<QWidget*>& out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            out << w;
        else if (const QLayout* inner = item->layout())
            widgetsInLayout(inner, out);
    }
}

// The Tab stops under `w` in the order its layouts show them (a control made
// later than the ones laid out after it still comes in its place); children
// outside any layout (a floating button) come after the laid-out ones.
void collectStops(const QWidget* w, QList<QWidget*>& out)
{
    if (PageFocus::isTabStop(w))
        out << const_cast<QWidget*>(w);
    QList<QWidget*> laidOut;
    if (const QLayout* layout = w->layout())
        widgetsInLayout(layout, laidOut);
    QList<QWidget*> children;
    for (QWidget* c : laidOut)
        if (c->parentWidget() == w && !children.contains(c))
            children << c;
    for (QObject* o : w->children())
        if (auto* c = qobject_cast<QWidget*>(o); c && !children.contains(c))
            children << c;
    // A list is one stop: controls drawn in its rows are for the mouse (the keyboard has Enter and the row menu).
    if (qobject_cast<const QAbstractItemView*>(w))
        return;
    // A hidden child is skipped with all that is under it, and a child window has a Tab order of
    // its own.
    for (const QWidget* c : children)
        if (!c->isWindow() && c->isVisible())
            collectStops(c, out);
}

// Follows the path from addressOf downwards. With QWidget/form 0, then QLineEdit/ 1, it goes to
// the first QWidget named form and to the second unnamed QLineEdit directly in it. The answer is
// null as soon as a step has no match.
QWidget* resolve(QWidget* page, const PageFocus::Address& a)
{
    QWidget* at = page;
    for (const auto& [name, rank] : a.path) {
        QWidget* next = nullptr;
        int seen = 0;
        for (QObject* o : at->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow())
                continue;
            if (QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('/') + w->objectName() != name)
                continue;
            if (seen++ == rank) {
                next = w;
                break;
            }
        }
        if (!next)
            return nullptr;
        at = next;
    }
    return at;
}

} // namespace page_focus_parts

PageFocusMark::PageFocusMark(QWidget* page) : QObject(page) { setObjectName(QStringLiteral("pageFocusMark")); }

// Only direct children are searched, so the mark of a part inside is not taken for the page's own.
// An existing mark is handed back even with create set, which keeps setFirst and setSearchField on
// the same one.
PageFocusMark* PageFocusMark::of(QWidget* page, bool create)
{
    if (!page)
        return nullptr;
    for (QObject* o : page->children())
        if (auto* mark = qobject_cast<PageFocusMark*>(o))
            return mark;
    return create ? new PageFocusMark(page) : nullptr;
}

namespace PageFocus {

void keepAcross(QWidget* root, const std::function<void()>& rebuild, QWidget* fallback)
{
    // The window's focus child, also while another window is active.
    QWidget* focused = root->window()->focusWidget();
    // Read before the rebuild, which may delete the control. Focus outside root and a control with
    // no name both give an empty text; then only the rebuild runs and the fallback is not used
    // either.
    const QString name = focused && root->isAncestorOf(focused) ? focused->objectName() : QString();
    rebuild();
    if (name.isEmpty())
        return;
    // Parts added to a shown root show only later: they show now, so focus can land in them.
    for (QWidget* part : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!part->testAttribute(Qt::WA_WState_ExplicitShowHide))
            part->show();
    // The old parts must have left root by now, or the search could find the old control of that
    // name; LayoutItems::clear takes the parent away at once for this.
    QWidget* again = root->findChild<QWidget*>(name);
    if (!again || !again->isVisibleTo(root))
        again = fallback;
    if (again && again->isVisibleTo(root))
        again->setFocus(Qt::OtherFocusReason);
}

using namespace page_focus_parts;

void setFirst(QWidget* page, QWidget* control)
{
    // Held weakly: once the control is deleted the pick answers null and declared() goes on to the
    // search field.
    QPointer<QWidget> held(control);
    setFirst(page, [held] { return held.data(); });
}

void setFirst(QWidget* page, Pick pick)
{
    if (PageFocusMark* mark = PageFocusMark::of(page, true))
        mark->first = std::move(pick);
}

void setSearchField(QWidget* page, QLineEdit* field)
{
    QPointer<QLineEdit> held(field);
    setSearchField(page, [held]() -> QWidget* { return held.data(); });
}

void setSearchField(QWidget* page, Pick field)
{
    PageFocusMark* mark = PageFocusMark::of(page, true);
    if (!mark)
        return;
    // The shortcut is made with the first pick only. It reads mark->search at each press, so a
    // later pick needs no second shortcut; two on the same keys would be ambiguous and activated
    // would not fire.
    const bool first = !mark->search;
    mark->search = std::move(field);
    if (!first)
        return;
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), page);
    find->setObjectName(QStringLiteral("findShortcut"));
    find->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(find, &QShortcut::activated, page, [mark] {
        QWidget* w = mark->search ? mark->search() : nullptr;
        if (!canTakeFocus(w))
            return;
        w->setFocus(Qt::ShortcutFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->selectAll();
    });
}

QWidget* searchField(QWidget* page)
{
    if (!page)
        return nullptr;
    // The page's own mark first, then its parts'; one on show before a hidden one (a wide and a narrow form).
    QList<PageFocusMark*> marks;
    if (PageFocusMark* own = PageFocusMark::of(page, false))
        marks << own;
    for (PageFocusMark* mark : page->findChildren<PageFocusMark*>())
        if (!marks.contains(mark))
            marks << mark;
    QWidget* hidden = nullptr;
    for (PageFocusMark* mark : marks)
        if (mark->search)
            if (QWidget* w = mark->search(); w && isInside(page, w)) {
                if (w->isVisible())
                    return w;
                if (!hidden)
                    hidden = w;
            }
    return hidden;
}

bool isTabStop(const QWidget* w)
{
    // Policies are bit sets, so the Tab bit is masked out: StrongFocus is 11, and 11 & 1 is 1,
    // which passes; ClickFocus is 2 and gives 0. A control with a focus proxy hands its focus on,
    // so it is no stop itself.
    return w && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible() && w->isEnabled() &&
           !w->focusProxy();
}

QList<QWidget*> tabStops(const QWidget* root)
{
    QList<QWidget*> out;
    if (root && root->isVisible())
        collectStops(root, out);
    // Inside it only: a layer that can hold focus itself is no stop of its own.
    out.removeAll(const_cast<QWidget*>(root));
    return out;
}

QList<QWidget*> focusables(const QWidget* root)
{
    QList<QWidget*> out;
    if (!root)
        return out;
    // The chain is a ring through the whole window, so the walk keeps what is inside root and ends
    // when it is back there. Root itself can be in the result, unlike in tabStops.
    const QWidget* w = root;
    do {
        if (isInside(root, w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy())
            out << const_cast<QWidget*>(w);
        w = w->nextInFocusChain();
    } while (w && w != root);
    return out;
}

void placeAfter(QWidget* anchor, const QList<QWidget*>& controls)
{
    // Each control becomes the anchor of the next: anchor A with B, null, C sets A to B, then B to
    // C. With a null anchor the first control stays where it is.
    QWidget* previous = anchor;
    for (QWidget* c : controls) {
        if (!c)
            continue;
        if (previous && previous != c)
            QWidget::setTabOrder(previous, c);
        previous = c;
    }
}

void placeLast(QWidget* root, const QList<QWidget*>& controls)
{
    QWidget* anchor = nullptr;
    for (QWidget* w : focusables(root))
        if (!controls.contains(w))
            anchor = w;
    if (anchor)
        placeAfter(anchor, controls);
}

QWidget* first(QWidget* page)
{
    if (!page)
        return nullptr;
    if (QWidget* w = declared(page); canTakeFocus(w) && isInside(page, w))
        return w;
    for (PageFocusMark* mark : page->findChildren<PageFocusMark*>()) {
        auto* part = qobject_cast<QWidget*>(mark->parent());
        if (!part || part == page || !part->isVisible())
            continue;
        if (QWidget* w = declared(part); canTakeFocus(w) && isInside(page, w))
            return w;
    }
    const QList<QWidget*> stops = tabStops(page);
    return stops.isEmpty() ? nullptr : stops.first();
}

void enter(QWidget* page)
{
    if (!page)
        return;
    QWidget* w = first(page);
    if (w)
        w->setFocus(Qt::OtherFocusReason);
    QWidget* wanted = declared(page);
    if (wanted && wanted != w && isInside(page, wanted) && !canTakeFocus(wanted))
        new FocusWaiter(page, wanted);
}

static QPointer<QWidget>& shownPageHolder()
{
    static QPointer<QWidget> page;
    return page;
}

void setShownPage(QWidget* page) { shownPageHolder() = page; }

QWidget* shownPage() { return shownPageHolder().data(); }

bool lastInputWasKeyboard() { return InputTracker::instance().keyboard; }

quint64 inputCount() { return InputTracker::instance().count; }

Address addressOf(const QWidget* page, const QWidget* focused)
{
    Address a;
    if (!page || !isInside(page, focused) || focused == page)
        return a;
    for (const QWidget* w = focused; w && w != page; w = w->parentWidget()) {
        const QString name = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('/') + w->objectName();
        // Counts the earlier siblings with the same class and name, as resolve() does, windows
        // left out: the second of two unnamed line edits gets 1.
        int rank = 0;
        if (const QObject* parent = w->parent())
            for (QObject* o : parent->children()) {
                if (o == w)
                    break;
                auto* sibling = qobject_cast<QWidget*>(o);
                if (sibling && !sibling->isWindow() &&
                    QString::fromLatin1(sibling->metaObject()->className()) + QLatin1Char('/') + sibling->objectName() == name)
                    ++rank;
            }
        a.path.prepend({name, rank});
    }
    if (const auto* view = qobject_cast<const QAbstractItemView*>(focused); view && view->currentIndex().isValid()) {
        a.row = view->currentIndex().row();
        a.rowText = view->model()->index(a.row, 0).data().toString();
    }
    return a;
}

bool restore(QWidget* page, const Address& address)
{
    if (!page || address.isEmpty())
        return false;
    QWidget* target = resolve(page, address);
    if (!target)
        return false;
    InputTracker::instance();
    if (auto* view = qobject_cast<QAbstractItemView*>(target); view && address.row >= 0) {
        const int row = rowFor(view, address);
        if (row >= 0 && canTakeFocus(view)) {
            focusRow(view, row);
            return true;
        }
        // The rows are on their way: the page's first control until they come.
        enter(page);
        // Setting focus in enter() is no press, so it does not end this wait. True is returned
        // although the row is still awaited.
        new RowWaiter(view, address);
        return true;
    }
    if (!canTakeFocus(target))
        return false;
    target->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace PageFocus
