#include "ui/forms/error_sight.h"

#include "ui/forms/form_field.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/page_focus.h"

#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace ErrorSight {

namespace {

// A field's message, or a form's own red line named "...Error".
bool isShownMessage(const QLabel* label, const QWidget* form)
{
    if (!label->isVisibleTo(const_cast<QWidget*>(form)) || label->text().trimmed().isEmpty())
        return false;
    for (const QWidget* p = label->parentWidget(); p && p != form; p = p->parentWidget())
        if (auto* field = qobject_cast<const FormField*>(p))
            return field->messageLabel() == label;
    return label->objectName().endsWith(QLatin1String("Error"));
}

QPoint placeIn(const QWidget* w, const QWidget* form) { return w->mapTo(form, QPoint(0, 0)); }

// The field a message belongs to, or the message itself.
QWidget* holderOf(QWidget* message, QWidget* form)
{
    for (QWidget* p = message->parentWidget(); p && p != form; p = p->parentWidget())
        if (qobject_cast<FormField*>(p))
            return p;
    return message;
}

QWidget* focusTarget(QWidget* holder)
{
    if (auto* field = qobject_cast<FormField*>(holder)) {
        QWidget* control = field->control();
        if (control && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
            return control;
        if (QWidget* first = control ? PageFocus::first(control) : nullptr)
            return first;
    }
    return nullptr;
}

} // namespace

QWidget* firstShownError(QWidget* form)
{
    if (!form)
        return nullptr;
    // Laid out with the messages just shown, so places are where they will be drawn.
    for (QWidget* w = form; w; w = w->parentWidget())
        if (QLayout* l = w->layout())
            l->activate();
    for (QLayout* l : form->findChildren<QLayout*>())
        l->activate();
    QList<QLabel*> shown;
    for (QLabel* label : form->findChildren<QLabel*>())
        if (isShownMessage(label, form))
            shown << label;
    if (shown.isEmpty())
        return nullptr;
    const auto before = [form](const QWidget* a, const QWidget* b) {
        const QPoint pa = placeIn(a, form), pb = placeIn(b, form);
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    };
    return *std::min_element(shown.begin(), shown.end(), before);
}

namespace {

void scrollToSight(QWidget* form, QWidget* holder, QWidget* message)
{
    // Every scroll area round it, innermost first, brings the field with its message into view.
    for (QWidget* p = holder->parentWidget(); p && p != form->parentWidget(); p = p->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(p);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(holder))
            continue;
        const int room = area->viewport()->height();
        const int top = holder->mapTo(area->widget(), QPoint(0, 0)).y();
        const int bottom = message->mapTo(area->widget(), QPoint(0, message->height())).y();
        QScrollBar* bar = area->verticalScrollBar();
        const int from = bar->value();
        int to = from;
        if (bottom - top + 16 > room || top < from)
            to = top - 8; // the field's top in sight; a field taller than the view shows its start
        else if (bottom > from + room)
            to = bottom + 8 - room;
        bar->setValue(std::clamp(to, bar->minimum(), bar->maximum()));
    }
}

} // namespace

QWidget* reveal(QWidget* form)
{
    QWidget* message = firstShownError(form);
    if (!message)
        return nullptr;
    QWidget* holder = holderOf(message, form);
    scrollToSight(form, holder, message);
    // Again once the messages just shown have been laid out: the scroll range grows with them.
    QTimer::singleShot(0, form, [form = QPointer<QWidget>(form), holder = QPointer<QWidget>(holder),
                                 message = QPointer<QWidget>(message)] {
        if (form && holder && message && message->isVisible())
            scrollToSight(form, holder, message);
    });
    if (QWidget* target = focusTarget(holder))
        target->setFocus(Qt::OtherFocusReason);
    return holder;
}

} // namespace ErrorSight
