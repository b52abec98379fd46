#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

// Where keyboard focus goes when a page or a layer appears, and where it
// goes back to. A page declares its first control (a list's search field, a
// form's first field, a detail page's first action); without a declaration
// focus takes the first control Tab reaches in it.
namespace PageFocus {

using Pick = std::function<QWidget*()>;

// The control focus goes to when `page` is shown by the router or opened as
// a layer. A pick is asked each time (a page with a wide and a narrow form).
void setFirst(QWidget* page, QWidget* control);
void setFirst(QWidget* page, Pick pick);
// A list's search field: its first focus, and Ctrl+F inside `page` puts focus in it.
void setSearchField(QWidget* page, QLineEdit* field);
void setSearchField(QWidget* page, Pick field);
// The declared search field of `page` (or of a part inside it), null when none.
QWidget* searchField(QWidget* page);

// The control that takes focus in `page`: its declared one when that can take
// focus, else the declared one of a part inside it, else the first Tab stop.
QWidget* first(QWidget* page);
// Focus to first(page). A declared control that cannot take focus yet (a
// detail page's actions before the record arrived) takes it once it can,
// unless the user has pressed a key or a mouse button meanwhile.
void enter(QWidget* page);

// A visible, enabled control that Tab stops at.
bool isTabStop(const QWidget* widget);
// The controls Tab reaches inside `root`, in the order its layouts show them
// (a page or a layer moves Tab along this order).
QList<QWidget*> tabStops(const QWidget* root);

// The page the router shows now (a layer whose opener has gone gives focus to it).
void setShownPage(QWidget* page);
QWidget* shownPage();

// The controls of `root` that take Tab focus, shown or not, in the Tab order.
QList<QWidget*> focusables(const QWidget* root);
// Puts `controls` in the Tab order after `anchor`, in the order given (the kit
// uses it where it adds controls later than the ones that stand after them).
void placeAfter(QWidget* anchor, const QList<QWidget*>& controls);
// Puts `controls` after every other control of `root` in the Tab order.
void placeLast(QWidget* root, const QList<QWidget*>& controls);

// Runs `rebuild`, which makes a part of `root` anew; when a control inside
// `root` had focus, the control of its name there takes it again (else
// `fallback`), once the new parts show.
void keepAcross(QWidget* root, const std::function<void()>& rebuild, QWidget* fallback = nullptr);

bool lastInputWasKeyboard();
// Counts the user's key and mouse-button presses (what a waiting focus move checks).
quint64 inputCount();

// Where focus was in a page, to be found again in a page made anew for the
// same location: the chain of controls down to it and, in a list, its row.
struct Address {
    QList<QPair<QString, int>> path; // class/object name and rank among like siblings, page first
    int row = -1;
    QString rowText; // the row's first cell, to find it again after a reload
    bool isEmpty() const { return path.isEmpty(); }
};
Address addressOf(const QWidget* page, const QWidget* focused);
// Focus back on the addressed control when the page still has it. A list's
// row that has not arrived yet gets focus once it does (focus waits on the
// page's first control meanwhile). False when there is no such control.
bool restore(QWidget* page, const Address& address);

} // namespace PageFocus

// The declarations of one page (a child of it).
class PageFocusMark : public QObject {
    Q_OBJECT
public:
    explicit PageFocusMark(QWidget* page);
    static PageFocusMark* of(QWidget* page, bool create);
    PageFocus::Pick first;
    PageFocus::Pick search;
};
