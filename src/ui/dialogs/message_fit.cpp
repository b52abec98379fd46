/*
 * Measures the labels of a message card and gives fixed sizes to the card and to the scroll area
 * inside it. The work is done by an event filter object that is a child of the card; the free
 * functions find it again by its object name and do nothing when the card has none. A fit settles
 * the width first, because the wrapped text's height depends on it, then caps that height and
 * decides whether the text scrolls.
 */
#include "ui/dialogs/message_fit.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>

namespace MessageFit {

namespace {

constexpr int kWindowInset = 16; // each side, as the form dialogs keep
constexpr int kWindowInsetV = 24;

int horizontalMargins(const QLayout* layout)
{
    if (!layout)
        return 0;
    const QMargins m = layout->contentsMargins();
    return m.left() + m.right();
}

// What lies round `w` up to `card`: the margins of every widget and layout between.
int chromeAround(const QWidget* w, const QWidget* card)
{
    int chrome = 0;
    // Starts at the parent because naturalWidth() already counts the label's own margin, and stops
    // once the card's margins are in.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        const QMargins m = p->contentsMargins();
        chrome += m.left() + m.right() + horizontalMargins(p->layout());
        if (auto* frame = qobject_cast<const QFrame*>(p))
            chrome += 2 * frame->frameWidth();
        if (p == card)
            break;
    }
    return chrome;
}

// The widest paragraph of a label, on one line.
int naturalWidth(const QLabel* label)
{
    const QFontMetrics fm(label->font());
    int widest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    // An unset indent reads as -1, which the max turns into 0.
    return widest + 2 * label->margin() + std::max(0, label->indent()) + 2;
}

int itemHeight(QLayoutItem* item, int width)
{
    if (item->isEmpty())
        return 0;
    if (item->hasHeightForWidth())
        return item->heightForWidth(width);
    return item->sizeHint().height();
}

// The height the layout's items other than `skip` take at `width`, with its
// margins and the spacing between them.
int heightBesides(QLayout* layout, QWidget* skip, int width)
{
    const QMargins m = layout->contentsMargins();
    const int inner = width - m.left() - m.right();
    int height = m.top() + m.bottom();
    int shown = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // `skip` adds no height here but counts as shown, so the spacing beside it is kept: title,
        // text and buttons at a spacing of 16 give 32. It must sit directly in this layout; inside
        // a nested one its height would be counted too.
        if (item->widget() == skip) {
            ++shown;
            continue;
        }
        if (item->isEmpty())
            continue;
        height += itemHeight(item, inner);
        ++shown;
    }
    return height + std::max(0, shown - 1) * std::max(0, layout->spacing());
}

int contentHeight(QWidget* inner, int width)
{
    // The layout's totals include its margins. Only a layout with height for width, such as one
    // holding wrapped labels, reacts to `width`.
    if (QLayout* l = inner->layout())
        return l->hasHeightForWidth() ? l->totalHeightForWidth(width) : l->totalSizeHint().height();
    return inner->sizeHint().height();
}

class Fitter : public QObject {
public:
    Fitter(QWidget* card, QScrollArea* text, Limits limits) : QObject(card), _card(card), _text(text), _limits(limits)
    {
        setObjectName(QStringLiteral("messageFit"));
        card->installEventFilter(this);
    }

    void setMaxTextHeight(int height)
    {
        // Zero or less lifts this limit; the share of the window's height still applies.
        _limits.maxTextHeight = height;
        fit();
    }

    void fit()
    {
        QWidget* window = _card ? _card->window() : nullptr;
        // A card that is its own window has nothing to fit into yet; its ParentChange or Show
        // event brings it back here. `_fitting` stops a nested run set off by the size changes
        // below.
        if (!window || window == _card || !_text || !_text->widget() || !_card->layout() || _fitting)
            return;
        _fitting = true;
        watch(window);
        QWidget* inner = _text->widget();
        const int room = std::max(120, window->width() - 2 * kWindowInset);
        const int maxWidth = std::min(_limits.maxWidth, room);
        // Keeps the bounds in order for std::clamp. With the default limits a 300 px wide window
        // leaves room for 268, so both bounds, and the card, become 268.
        const int minWidth = std::min(_limits.minWidth, maxWidth);
        int wanted = minWidth;
        for (QLabel* label : inner->findChildren<QLabel*>()) {
            // isHidden() rather than isVisible(), so the labels of a card not yet on screen still
            // count.
            if (label->isHidden() || label->text().isEmpty())
                continue;
            wanted = std::max(wanted, naturalWidth(label) + chromeAround(label, _card));
        }
        const int width = std::clamp(wanted, minWidth, maxWidth);

        const QMargins cardMargins = _card->contentsMargins();
        const int layoutWidth = width - cardMargins.left() - cardMargins.right();
        const QMargins outer = _card->layout()->contentsMargins();
        const int textWidth = layoutWidth - outer.left() - outer.right() - 2 * _text->frameWidth();
        const int besides = heightBesides(_card->layout(), _text, layoutWidth) + cardMargins.top() + cardMargins.bottom();
        // With the default share, a window 800 high allows 680 (the inset would allow 752); one
        // 300 high allows 252, the inset being the tighter limit below 320. What surrounds the
        // text is then taken off.
        int most = std::min(int(window->height() * _limits.maxHeightShare), window->height() - 2 * kWindowInsetV) - besides;
        if (_limits.maxTextHeight > 0)
            most = std::min(most, _limits.maxTextHeight);
        // Leaves the text at least 48 px to scroll in, even if the card then passes its share of
        // the window.
        most = std::max(most, 48);
        int height = contentHeight(inner, textWidth);
        const bool scrolls = height > most;
        if (scrolls) {
            // The scroll bar takes its width from the text, which may then wrap into more lines,
            // so the height is measured again.
            const int bar = _text->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, _text);
            height = contentHeight(inner, textWidth - bar);
        }
        // Forced on or off, so that the bar's presence matches the width just measured.
        _text->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        const int shown = std::min(height, most) + 2 * _text->frameWidth();
        _text->setFixedHeight(shown);
        _card->setFixedSize(width, besides + shown);
        _fitting = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == _card && (type == QEvent::Show || type == QEvent::ParentChange))
            fit();
        else if (watched == _window && type == QEvent::Resize)
            fit();
        // Only observes: the card and the window still get their events.
        return false;
    }

private:
    void watch(QWidget* window)
    {
        // Every fit calls this, but the filter moves only when the card has come into another
        // window.
        if (_window == window)
            return;
        if (_window)
            _window->removeEventFilter(this);
        _window = window;
        window->installEventFilter(this);
    }

    QPointer<QWidget> _card;
    QPointer<QScrollArea> _text;
    QPointer<QWidget> _window;
    Limits _limits;
    bool _fitting = false;
};

// Direct children only, so the fitter of a card nested inside this one is not taken for its own.
Fitter* fitterOf(QWidget* card) { return card ? card->findChild<Fitter*>(QStringLiteral("messageFit"), Qt::FindDirectChildrenOnly) : nullptr; }

} // namespace

void install(QWidget* card, QScrollArea* text, Limits limits)
{
    // A second call for the same card keeps the first limits. Nothing is sized here; that waits
    // for an event or for fit().
    if (!fitterOf(card))
        new Fitter(card, text, limits);
}

QScrollArea* textArea(QWidget* card, QWidget* text)
{
    // Only a child of the card so far: the caller still adds it to the card's layout. The scroll
    // area takes ownership of `text`.
    auto* scroll = new QScrollArea(card);
    scroll->setObjectName(QStringLiteral("dialogScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(text);
    return scroll;
}

void fit(QWidget* card)
{
    if (Fitter* f = fitterOf(card))
        f->fit();
}

void setMaxTextHeight(QWidget* card, int height)
{
    if (Fitter* f = fitterOf(card))
        f->setMaxTextHeight(height);
}

} // namespace MessageFit
