/*
 * Puts one event filter on the application object, where it sees an event before the widget it is
 * meant for. At polish time the filter adjusts focus policies and names; later it holds back wheel
 * turns and turns Enter into a click. Beside it, an accessibility factory makes the interfaces of
 * pick-lists and of buttons that carry a mark property. Both interfaces take their names from the
 * same lookup that outside callers use, so the order of name sources is decided in one place. The
 * application object must exist before the filter is installed.
 */
#include "ui/widgets/desktop_input.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The mark is a dynamic property on the button itself, so it goes away with the button and no
// separate list of tabs has to be kept.
constexpr const char* kTabMark = "quorvelTab";

// A control whose value the wheel turns.
bool turnsOnWheel(const QObject* o)
{
    // QScrollBar derives from QAbstractSlider, so it has to be ruled out first; otherwise a scroll
    // bar without focus would stop scrolling on the wheel.
    if (qobject_cast<const QScrollBar*>(o))
        return false;
    // Qt's date and time fields derive from QAbstractSpinBox, so they need no test of their own.
    return qobject_cast<const QComboBox*>(o) || qobject_cast<const QAbstractSpinBox*>(o) ||
           qobject_cast<const QAbstractSlider*>(o);
}

// A closed pick-list, a spin box or a date field: a value chosen once that a
// wheel turn meant for the form must never change, focused or not (the arrow
// keys and the list still do).
bool holdsAChoice(const QObject* o) { return qobject_cast<const QComboBox*>(o) || qobject_cast<const QAbstractSpinBox*>(o); }

bool holdsFocus(const QWidget* w)
{
    const QWidget* focus = QApplication::focusWidget();
    // Focus on a child, such as a line edit inside the control, counts as the control's own. With
    // no focused widget the answer is false.
    return focus && (focus == w || w->isAncestorOf(focus));
}

bool pressesOnEnter(const QAbstractButton* b)
{
    return !qobject_cast<const QCheckBox*>(b) && !qobject_cast<const QRadioButton*>(b);
}

// The text of a label whose buddy `w` is, in its window.
QString buddyText(const QWidget* w)
{
    const QWidget* window = w->window();
    if (!window)
        return {};
    // Searches the labels of the window on each call; if two share the buddy, the first one found
    // gives the name. The mnemonic mark is dropped, so "&Name" becomes "Name".
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() == w)
            return label->text().remove(QLatin1Char('&'));
    return {};
}

// A pick-list's name is its label; its current text is its value.
class NamedComboBox : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            // This cannot loop back into the interface: for a combo box the lookup returns at its
            // placeholder step at the latest, before it would ask an interface for the name.
            return DesktopInput::accessibleName(box());
        case QAccessible::Value:
            // An editable box's value is what stands in its line edit, which need not match an
            // item of the list.
            return box()->isEditable() && box()->lineEdit() ? box()->lineEdit()->text() : box()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = box()->isEditable();
        s.expandable = true;
        return s;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override
    {
        // An assistive tool calls this directly, without the mouse or key events that a disabled
        // widget would refuse, so the enabled state is tested here.
        if (box()->isEnabled() && (action == showMenuAction() || action == pressAction()))
            box()->showPopup();
    }
};

// One of a set of section buttons: a page tab whose press is a click.
class SectionTab : public QAccessibleWidget {
public:
    explicit SectionTab(QAbstractButton* b) : QAccessibleWidget(b, QAccessible::PageTab) {}
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return DesktopInput::accessibleName(button());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        // Selection mirrors the checked state, so a tab button has to be checkable to be announced
        // as selected.
        s.selected = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && button()->isEnabled())
            button()->click();
    }
};

// Null means "not mine": Qt then goes on to other factories and its own interfaces. The class name
// is ignored because the casts also catch subclasses.
QAccessibleInterface* makeAccessible(const QString&, QObject* object)
{
    if (auto* box = qobject_cast<QComboBox*>(object))
        return new NamedComboBox(box);
    if (auto* b = qobject_cast<QAbstractButton*>(object); b && b->property(kTabMark).toBool())
        return new SectionTab(b);
    return nullptr;
}

class InputFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        // Polish reaches a widget before it is first shown, so text, tooltip and name set while a
        // page was built are there to be read.
        case QEvent::Polish:
            polish(watched);
            break;
        case QEvent::Wheel:
            // A focused spin box is stopped here as well as an unfocused one; a slider is stopped
            // only without focus. The static_cast holds because turnsOnWheel accepts nothing but
            // widget classes.
            if (turnsOnWheel(watched) && (holdsAChoice(watched) || !holdsFocus(static_cast<QWidget*>(watched)))) {
                // Ignored, the wheel goes on to the form around the control.
                event->ignore();
                return true;
            }
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            auto* button = qobject_cast<QAbstractButton*>(watched);
            // The keypad's Enter carries KeypadModifier, which is masked out so that both keys act
            // alike. With Ctrl, Shift or Alt held the key goes on to the button untouched.
            if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && button->hasFocus() &&
                button->isEnabled() && pressesOnEnter(button)) {
                // A held key clicks once. Its repeats are still swallowed, so they do not travel
                // on to a dialog's default button.
                if (!key->isAutoRepeat())
                    button->click();
                return true;
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    static void polish(QObject* o)
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w)
            return;
        // StrongFocus keeps Tab and click focus and drops the wheel. A control given another
        // policy on purpose, such as NoFocus, keeps it.
        if (turnsOnWheel(w) && w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        else if (qobject_cast<QScrollArea*>(w))
            w->setFocusPolicy(Qt::NoFocus);
        if (!w->accessibleName().isEmpty())
            return;
        // The tooltip is copied once. From then on the stored name wins over the tooltip, so code
        // that changes the tooltip later has to set the name too.
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text().isEmpty() && !b->toolTip().isEmpty())
            b->setAccessibleName(b->toolTip());
    }
};

} // namespace

namespace DesktopInput {

void install()
{
    static InputFilter* filter = nullptr;
    // Later calls do nothing; a second filter would handle each event twice.
    if (filter)
        return;
    filter = new InputFilter();
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
    QAccessible::installFactory(makeAccessible);
}

void markTab(QAbstractButton* button)
{
    if (!button || button->property(kTabMark).toBool())
        return;
    // The mark is set before an old interface is dropped, because makeAccessible reads it when the
    // next one is asked for.
    button->setProperty(kTabMark, true);
    // A button interface made before the mark (a state change announced while
    // the button was set up) gives way to the tab's.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(button); made && made->role() != QAccessible::PageTab)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// Sources are tried from the most deliberate to the least: explicit name, a button's text or
// tooltip, the buddy label, the placeholder, then the control's own interface.
QString accessibleName(QWidget* control)
{
    if (!control)
        return {};
    if (!control->accessibleName().isEmpty())
        return control->accessibleName();
    if (auto* b = qobject_cast<QAbstractButton*>(control)) {
        if (!b->text().isEmpty())
            return b->text().remove(QLatin1Char('&'));
        if (!b->toolTip().isEmpty())
            return b->toolTip();
    }
    if (const QString buddy = buddyText(control); !buddy.isEmpty())
        return buddy;
    // A line edit ends here even with an empty placeholder, so its content is not taken for its
    // name.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->placeholderText();
    if (auto* box = qobject_cast<QComboBox*>(control))
        return box->placeholderText();
    if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control))
        return a->text(QAccessible::Name);
    return {};
}

} // namespace DesktopInput
