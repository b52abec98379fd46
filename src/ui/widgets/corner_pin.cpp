#include "ui/widgets/corner_pin.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

class Pin : public QObject {
public:
    Pin(QWidget* button, QWidget* page, int right, std::function<int()> bottom)
        : QObject(button), _button(button), _page(page), _right(right), _bottom(std::move(bottom))
    {
        setObjectName(QStringLiteral("cornerPin"));
        page->installEventFilter(this);
    }
    void place()
    {
        if (!_button || !_page)
            return;
        _button->adjustSize();
        const int bottom = _bottom ? _bottom() : 0;
        _button->move(_page->width() - _button->width() - _right, _page->height() - _button->height() - bottom);
        _button->raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == _page && event->type() == QEvent::Resize)
            place();
        return false;
    }

private:
    QWidget* _button;
    QPointer<QWidget> _page;
    int _right;
    std::function<int()> _bottom;
};

} // namespace

namespace CornerPin {

void pin(QWidget* button, QWidget* page, int right, std::function<int()> bottom)
{
    auto* p = new Pin(button, page, right, std::move(bottom));
    p->place();
}

void place(QWidget* button)
{
    if (auto* p = button->findChild<Pin*>(QStringLiteral("cornerPin"), Qt::FindDirectChildrenOnly))
        p->place();
}

} // namespace CornerPin
