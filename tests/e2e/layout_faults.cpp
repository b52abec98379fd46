/*
 * Inspects a shown Qt widget tree and returns one readable line for each place where something is
 * cut, covered, off screen, blank or out of line. One walker recurses from a root and compares
 * parents, siblings, texts and table cells; another scans a window's descendants flat for a given
 * width. The dialog check builds on the recursive walk, while the elision check paints the tree
 * once and judges the cuts reported during that painting. Geometry is read as it stands, so
 * widgets must be shown and laid out first. The callbacks in LayoutRules exempt what is meant to
 * look that way, and each may be unset.
 */
#include "e2e/layout_faults.h"

#include "ui/list/column_table_model.h"
#include "ui/list/list_views.h"
#include "ui/widgets/elision_report.h"
#include "ui/responsive.h"
#include "ui/widgets/section_app_bar.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_label.h"

#include <QAbstractItemDelegate>
#include <QStyle>
#include <QSet>
#include <QBoxLayout>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>

#include <optional>

namespace {

// Pixels by which need may exceed room before it counts. With 100 px of room, a need of 101 passes
// and 102 is reported. Some comparisons below allow twice as much.
constexpr int kSlack = 1;

QString nameOf(const QWidget* w)
{
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        out += QLatin1Char('#') + w->objectName();
    return out;
}

// The content of a scroll area's viewport moves under it: it may reach beyond.
bool isScrolledViewport(const QWidget* w)
{
    const auto* area = w ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w;
}

// The pattern matches anywhere in the object name and in any case, so the name given to a label
// decides whether its shortened text is reported as a cut chip.
bool looksLikeChip(const QWidget* w)
{
    static const QRegularExpression chip(QStringLiteral("chip|badge|status|pill|tag"),
                                         QRegularExpression::CaseInsensitiveOption);
    return chip.match(w->objectName()).hasMatch();
}

// A key or enum value as stored ("service_charge", "IN_PROGRESS") where a label belongs.
bool looksRaw(const QString& text)
{
    // The first part holds letters only and each underscore must be followed by a letter or digit.
    // "service_charge" matches, while "A1_b" and "name_" do not, nor does a text with a space
    // inside.
    static const QRegularExpression raw(QStringLiteral("^[A-Za-z]+(_[A-Za-z0-9]+)+$"));
    return raw.match(text.trimmed()).hasMatch();
}

QString rect(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Visits the tree depth first, so the findings of a parent come before those of its children. An
// instance serves for one run, because the fault list is never cleared.
class Walker {
public:
    Walker(QWidget* root, const LayoutRules& rules) : _root(root), _rules(rules) {}

    QStringList run()
    {
        visit(_root);
        return _faults;
    }

private:
    void fault(const QWidget* w, const QString& what) { _faults << describeWidget(w, _root) + QStringLiteral(": ") + what; }

    // Direct children only. visit() recurses through this list, so a child the rules call intended
    // takes its whole subtree out of the recursion, and separate windows such as popups are not
    // measured against their parent.
    QList<QWidget*> shownChildren(QWidget* w) const
    {
        QList<QWidget*> out;
        for (QObject* o : w->children()) {
            auto* c = qobject_cast<QWidget*>(o);
            if (c && !c->isWindow() && c->isVisible() && !(_rules.intended && _rules.intended(c)))
                out << c;
        }
        return out;
    }

    void visit(QWidget* w)
    {
        const QList<QWidget*> children = shownChildren(w);
        // A block folded on purpose holds its rows at no height (a side bar branch).
        // (also while it unfolds or folds: held below what it asks for by a maximum).
        const bool folded = w->maximumHeight() < w->sizeHint().height() || w->maximumWidth() == 0 ||
                            w->objectName().startsWith(QLatin1String("qt_scrollarea_")); // a scroll bar's empty frame
        // Being folded silences just this finding; the children are still compared with each other
        // and visited below.
        if (!children.isEmpty() && !folded && (w->height() <= kSlack || w->width() <= kSlack))
            fault(w, QStringLiteral("has no room (%1) but holds %2").arg(rect(w->geometry()), nameOf(children.first())));
        if (!isScrolledViewport(w)) {
            // A child counts when it sticks out but still touches the parent. In a parent 200 px
            // wide, a child at x 150 and 60 px wide ends at 209 and is reported, whereas one at x
            // 300 touches nothing and is passed over here; dialogFaults has its own test for that
            // case.
            const QRect inside = w->rect().adjusted(-kSlack, -kSlack, kSlack, kSlack);
            for (QWidget* c : children)
                if (!inside.contains(c->geometry()) && inside.intersects(c->geometry()))
                    fault(c, QStringLiteral("reaches beyond its parent (%1 in %2)").arg(rect(c->geometry()), rect(w->rect())));
        }
        // Each pair is looked at once, with the lower sibling first. The overlap rule is asked in
        // both orders, so a caller may name the two widgets either way round.
        for (int i = 0; i < children.size(); ++i)
            for (int j = i + 1; j < children.size(); ++j) {
                const QRect both = children[i]->geometry().intersected(children[j]->geometry());
                if (_rules.overlapIntended &&
                    (_rules.overlapIntended(children[i], children[j]) || _rules.overlapIntended(children[j], children[i]))) {
                    // Meant to lie over the other (later siblings lie above), but never over
                    // its buttons, nor over its words unless it floats over scrolling rows.
                    const bool floats = _rules.floatsOverRows && _rules.floatsOverRows(children[j]);
                    if (const QWidget* under = covered(children[i], children[j]->geometry(), !floats))
                        fault(children[j], QStringLiteral("covers %1").arg(describeWidget(under, children[i])));
                    continue;
                }
                // Both sides of the shared rectangle must exceed the slack, so neighbours that
                // share a one pixel edge are not an overlap.
                if (both.width() > kSlack && both.height() > kSlack)
                    fault(children[i], QStringLiteral("overlaps %1 (%2)").arg(nameOf(children[j]), rect(both)));
            }
        checkOne(w);
        for (QWidget* c : children)
            visit(c);
    }

    // A showing button (and with `words` a label with text) inside `lower`
    // that `upper`, in the parent's coordinates, covers.
    static const QWidget* covered(const QWidget* lower, const QRect& upper, bool words)
    {
        for (const QWidget* w : lower->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<const QLabel*>(w);
            const bool counts = qobject_cast<const QAbstractButton*>(w) || (words && label && !label->text().isEmpty());
            if (!counts || !w->isVisible())
                continue;
            // Brought into the coordinates of the common parent, because `upper` is a sibling's
            // geometry. A button at 10,5 inside a `lower` placed at 100,40 is compared as 110,45.
            const QRect at(w->mapTo(lower->parentWidget(), QPoint(0, 0)), w->size());
            const QRect both = at.intersected(upper);
            if (both.width() > kSlack && both.height() > kSlack)
                return w;
        }
        return nullptr;
    }

    // These are separate tests and not a chain, because one widget can match several: a table view
    // is also a scroll area and gets both checks.
    void checkOne(QWidget* w)
    {
        if (auto* label = qobject_cast<QLabel*>(w))
            checkLabel(label);
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            checkButton(button);
        if (auto* table = qobject_cast<QTableView*>(w))
            checkTable(table);
        // A scroll bar maximum above zero means the content is wider than the viewport by that
        // many pixels.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && _rules.sideScrollIsFault) {
            if (area->horizontalScrollBar()->maximum() > 0)
                fault(w, QStringLiteral("scrolls sideways by %1 px").arg(area->horizontalScrollBar()->maximum()));
        }
    }

    // Runs from the special labels to the general one. Labels that can shorten or shrink their
    // text answer for themselves; the others are measured here with font metrics. The raw value
    // rule takes a column as its second argument, and -1 stands for a widget that has none.
    void checkLabel(QLabel* label)
    {
        if (looksRaw(label->text()) && !(_rules.rawIntended && _rules.rawIntended(label, -1)))
            fault(label, QStringLiteral("shows a raw value: \"%1\"").arg(label->text()));
        if (auto* elided = qobject_cast<ElidedLabel*>(label); elided && elided->isElided() && looksLikeChip(label))
            fault(label, QStringLiteral("chip cut: \"%1\"").arg(elided->fullText()));
        // A text that may be squeezed ends in an ellipsis and shows whole on hover
        // (a chip may not); a figure that shrinks to fit is cut only below its smallest type.
        if (auto* plain = qobject_cast<PlainLabel*>(label); plain && !plain->wordWrap() && !plain->text().contains('\n')) {
            if (plain->isElidedNow() && looksLikeChip(label))
                fault(label, QStringLiteral("chip cut: \"%1\"").arg(label->text()));
            // The label's own isCut() settles it here, and the method returns. The measuring below
            // uses font(), which is not the type on screen when the label has shrunk its text.
            if (plain->elidesWhenSqueezed() || plain->shownFont() != plain->font()) {
                if (plain->isCut())
                    fault(label, QStringLiteral("text cut: \"%1\"").arg(label->text()));
                return;
            }
        }
        const QString text = label->text();
        // Font metrics would count the markup of a rich text as if it were drawn, so such labels
        // are left out, as are empty ones.
        if (text.isEmpty() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            return;
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        const QFontMetrics fm(label->font());
        // Wrapped text has no single line to measure, so the label is asked how tall it needs to
        // be at its present width.
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height() + kSlack)
                fault(label, QStringLiteral("text cut at the bottom: \"%1\"").arg(text));
            return;
        }
        // The widest line decides the width and the number of lines the height. For
        // "Rent\nDeposit" with lines of 30 and 55 px, a room of 50 px gives "50 of 55 px". Height
        // is looked at only when the width fits, so a label gets one of the two findings.
        const QStringList lines = text.split(QLatin1Char('\n'));
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, fm.horizontalAdvance(line));
        if (widest > room.width() + kSlack)
            fault(label, QStringLiteral("text cut (%1 of %2 px): \"%3\"").arg(room.width()).arg(widest).arg(text));
        else if (fm.height() * int(lines.size()) > room.height() + 2 * kSlack)
            fault(label, QStringLiteral("text cut at top and bottom (%1 of %2 px): \"%3\"")
                             .arg(room.height())
                             .arg(fm.height() * int(lines.size()))
                             .arg(text));
    }

    void checkButton(QAbstractButton* button)
    {
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            return;
        auto* tool = qobject_cast<QToolButton*>(button);
        if (tool && tool->arrowType() != Qt::NoArrow)
            return;
        if (looksRaw(button->text()) && !(_rules.rawIntended && _rules.rawIntended(button, -1)))
            fault(button, QStringLiteral("shows a raw value: \"%1\"").arg(button->text()));
        // className() is compared exactly, so a subclass that declares Q_OBJECT reports its own
        // name and is taken as hand-drawn. A qobject_cast would match the subclasses as well.
        const char* cls = button->metaObject()->className();
        // Hand-drawn buttons paint their own face.
        const bool stockFace = qstrcmp(cls, "QPushButton") == 0 || qstrcmp(cls, "QToolButton") == 0;
        // A button made a card of other widgets shows what they show.
        bool holds = false;
        for (QObject* o : button->children())
            if (auto* c = qobject_cast<QWidget*>(o); c && c->isVisible())
                holds = true;
        if (stockFace && !holds && button->text().trimmed().isEmpty() && button->icon().isNull())
            fault(button, QStringLiteral("is blank (no text, no icon)"));
    }

    // Goes column by column through the first rows. A cut text or a blank actions cell ends the
    // column after one finding, since further rows would repeat it; raw values and cut cell
    // widgets are reported row by row.
    void checkTable(QTableView* table)
    {
        QAbstractItemModel* model = table->model();
        if (!model || model->rowCount() == 0)
            return;
        QStyleOptionViewItem option;
        option.initFrom(table->viewport());
        option.font = table->font();
        option.widget = table;
        option.showDecorationSelected = true;
        option.features = QStyleOptionViewItem::HasDisplay;
        // Bounds the cost on long tables: content beyond the first 60 rows is not measured.
        const int rows = std::min(model->rowCount(), 60);
        for (int c = 0; c < model->columnCount(); ++c) {
            if (table->isColumnHidden(c))
                continue;
            const int width = table->columnWidth(c);
            for (int r = 0; r < rows; ++r) {
                const QModelIndex index = model->index(r, c);
                if (looksRaw(index.data(Qt::DisplayRole).toString()) && !(_rules.rawIntended && _rules.rawIntended(table, c)))
                    fault(table, QStringLiteral("column %1 (%2) shows a raw value: \"%3\"")
                                     .arg(c)
                                     .arg(model->headerData(c, Qt::Horizontal).toString())
                                     .arg(index.data(Qt::DisplayRole).toString()));
                // A widget set on the cell is what shows there, so its minimum width is compared
                // with the column and the delegate's measure is skipped.
                if (QWidget* cell = table->indexWidget(index)) {
                    if (cell->minimumSizeHint().width() > width + kSlack)
                        fault(table, QStringLiteral("column %1 (%2) cuts the buttons of row %3 (%4 of %5 px)")
                                         .arg(c)
                                         .arg(model->headerData(c, Qt::Horizontal).toString())
                                         .arg(r)
                                         .arg(width)
                                         .arg(cell->minimumSizeHint().width()));
                    continue;
                }
                // An actions cell has neither text nor icon to show here. That is a fault only if
                // the model does offer actions for the row, so a row without actions may stay
                // empty.
                if (index.data(ColumnModelBase::ActionsCellRole).toBool() && index.data(Qt::DisplayRole).toString().trimmed().isEmpty() &&
                    actionsCellIcon(index).isEmpty()) {
                    const auto* columns = qobject_cast<const ColumnModelBase*>(model);
                    if (columns && !columns->rowActions(r).isEmpty()) {
                        fault(table, QStringLiteral("column %1 (%2): the actions of row %3 are drawn blank")
                                         .arg(c)
                                         .arg(model->headerData(c, Qt::Horizontal).toString())
                                         .arg(r));
                        break;
                    }
                }
                // Columns that may shorten their text are skipped, and so are empty cells. What
                // remains must fit completely.
                const bool whole = keepsContentWhole(table, index);
                if (!whole || index.data(Qt::DisplayRole).toString().isEmpty())
                    continue;
                // The delegate gets a copy of the option with this cell's own rectangle, so
                // nothing carries over between cells. A size hint of 95 px in an 80 px column is
                // reported as "80 of 95 px"; 81 would pass.
                QStyleOptionViewItem o = option;
                o.rect = table->visualRect(index);
                const int wanted = table->itemDelegateForIndex(index)->sizeHint(o, index).width();
                if (wanted > width + kSlack) {
                    fault(table, QStringLiteral("column %1 (%2) cuts \"%3\" (%4 of %5 px)")
                                     .arg(c)
                                     .arg(model->headerData(c, Qt::Horizontal).toString())
                                     .arg(index.data(Qt::DisplayRole).toString())
                                     .arg(width)
                                     .arg(wanted));
                    break;
                }
            }
        }
    }

    QWidget* _root;
    // Held by reference, so the rules must outlive the walk. layoutFaults() creates and runs the
    // walker in one expression, which keeps this true.
    const LayoutRules& _rules;
    QStringList _faults;
};

} // namespace

// Climbs from the widget and prepends, so the outermost name comes first, as in "QFrame#card >
// QPushButton#save". Ancestors without a name, or with Qt's internal "qt_" prefix, are left out
// and do not use up one of the four places. The root is not part of the path, so describing the
// root itself gives an empty string.
QString describeWidget(const QWidget* w, const QWidget* root)
{
    // The widget and its nearest named ancestors: enough to find it, short enough to read.
    QStringList path;
    for (const QWidget* at = w; at && at != root && path.size() < 4; at = at->parentWidget())
        if (at == w || (!at->objectName().isEmpty() && !at->objectName().startsWith(QLatin1String("qt_"))))
            path.prepend(nameOf(at));
    return path.join(QStringLiteral(" > "));
}

// A null or hidden root returns an empty list, which looks the same as a layout without faults. A
// caller has to make sure that the root is showing before it trusts an empty result.
QStringList layoutFaults(QWidget* root, const LayoutRules& rules)
{
    if (!root || !root->isVisible())
        return {};
    return Walker(root, rules).run();
}

namespace {

// The line edit inside an editable combo box is part of that box and does not count as a second
// control.
bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           (qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QComboBox*>(w->parentWidget()));
}

// The search starts at the parent, so a table is not inside itself. Controls in cells and headers
// move with the table's own scrolling.
bool insideTable(const QWidget* w)
{
    for (const QWidget* at = w->parentWidget(); at; at = at->parentWidget())
        if (qobject_cast<const QTableView*>(at) || qobject_cast<const QHeaderView*>(at))
            return true;
    return false;
}

// A frame whose content moves under it sideways: what it cuts is reached by scrolling it.
bool scrollsSideways(const QWidget* w)
{
    // Narrower than isScrolledViewport(): the area must have something to scroll to sideways at
    // this moment. A viewport whose content fits still counts as a frame that can cut.
    const auto* area = w ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w && area->horizontalScrollBar()->maximum() > 0;
}

// The flat scan with findChildren() also reaches widgets below an intended one, so the ancestors
// have to be asked too. The root itself is not asked.
bool intendedUnder(const QWidget* w, const QWidget* root, const LayoutRules& rules)
{
    if (!rules.intended)
        return false;
    for (const QWidget* at = w; at && at != root; at = at->parentWidget())
        if (rules.intended(at))
            return true;
    return false;
}

// Prefers the object name and falls back to the accessible name. The forms differ,
// QPushButton#save against QPushButton"Save", so the two sources cannot be confused. Empty means
// that the control has no usable name, and shownControls() leaves it out.
QString controlName(const QWidget* w)
{
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
        return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
    if (!w->accessibleName().isEmpty())
        return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('"') + w->accessibleName() + QLatin1Char('"');
    return {};
}

// The text a stock button shows does not fit the room its face gives it.
std::optional<QString> clippedText(const QAbstractButton* button)
{
    const QString text = button->text();
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QFontMetrics fm(button->font());
    // The ampersand marks a mnemonic and is not drawn as such, so "&Save" is measured as "Save".
    const int words = fm.horizontalAdvance(QString(text).remove(QLatin1Char('&')));
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        QStyleOptionButton o;
        o.initFrom(push);
        o.text = text;
        o.icon = push->icon();
        o.iconSize = push->iconSize();
        if (push->isFlat())
            o.features |= QStyleOptionButton::Flat;
        // The style knows how much of the button its frame and padding take, so the room comes
        // from it and not from the button's width.
        const QRect room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &o, push);
        // An icon adds its width and 4 px more. Text of 60 px with a 16 px icon wants 80, so a
        // room of 78 passes with the doubled slack and 77 is reported.
        const int wanted = words + (o.icon.isNull() ? 0 : o.iconSize.width() + 4);
        if (room.width() + 2 * kSlack < wanted)
            return QStringLiteral("text clipped (%1 of %2 px): \"%3\"").arg(room.width()).arg(wanted).arg(text);
        return std::nullopt;
    }
    const auto* tool = qobject_cast<const QToolButton*>(button);
    if (tool && tool->toolButtonStyle() != Qt::ToolButtonIconOnly && button->width() + 2 * kSlack < tool->sizeHint().width())
        return QStringLiteral("text clipped (%1 of %2 px): \"%3\"").arg(button->width()).arg(tool->sizeHint().width()).arg(text);
    return std::nullopt;
}

// Looks at what can be reached and read at one window width. `_width` comes from the caller and is
// used for the thresholds and messages; nothing here resizes the window. A widget can pass through
// several checks, as a button is both a control and a possible blank, while the side bar is
// examined once after the scan.
class ReachWalker {
public:
    ReachWalker(QWidget* window, int width, const LayoutRules& rules) : _window(window), _width(width), _rules(rules) {}

    QStringList run()
    {
        for (QWidget* w : _window->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->isWindow() || intendedUnder(w, _window, _rules))
                continue;
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
                checkSideScroll(area);
            if (isControl(w) && !insideTable(w))
                checkWhole(w);
            if (auto* box = qobject_cast<QComboBox*>(w))
                checkPickList(box);
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                checkBlank(button);
        }
        checkSideBar();
        return _faults;
    }

private:
    void fault(const QWidget* w, const QString& what) { _faults << describeWidget(w, _window) + QStringLiteral(": ") + what; }

    void checkSideScroll(QAbstractScrollArea* area)
    {
        // From 1280 px the walk of layoutFaults names every sideways scroll.
        if (_width >= 1280 || area->horizontalScrollBar()->maximum() <= 0)
            return;
        // Tables and their headers may scroll sideways at these narrower widths without being
        // named.
        if (qobject_cast<QTableView*>(area) || qobject_cast<QHeaderView*>(area))
            return;
        fault(area, QStringLiteral("scrolls sideways by %1 px at %2 px").arg(area->horizontalScrollBar()->maximum()).arg(_width));
    }

    // Whole inside the window and inside every frame holding it, sideways.
    void checkWhole(QWidget* control)
    {
        // `seen` shrinks to what each enclosing frame leaves, while `left` and `right` keep the
        // original edges for comparison. A control from x 180 to 259 in a frame that ends at 219
        // keeps 180 to 219, reported as "40 of 80 px shown". Only the horizontal extent is judged.
        QRect seen(control->mapTo(_window, QPoint(0, 0)), control->size());
        const int left = seen.left();
        const int right = seen.right();
        for (QWidget* at = control->parentWidget(); at; at = at->parentWidget()) {
            if (scrollsSideways(at))
                return; // the frame scrolls: named by itself
            const QRect frame = at == _window ? _window->rect() : QRect(at->mapTo(_window, QPoint(0, 0)), at->size());
            seen.setLeft(std::max(seen.left(), frame.left()));
            seen.setRight(std::min(seen.right(), frame.right()));
            if (at == _window)
                break;
        }
        // When frame and control do not meet, the clipped edges cross and the width turns zero or
        // negative. A control from 820 to 899 in a window that ends at 799 gives -20.
        if (seen.width() <= 0)
            fault(control, QStringLiteral("off screen at %1 px (x %2 to %3)").arg(_width).arg(left).arg(right));
        else if (seen.left() > left + kSlack || seen.right() < right - kSlack)
            fault(control, QStringLiteral("cut at the side at %1 px (%2 of %3 px shown)").arg(_width).arg(seen.width()).arg(control->width()));
    }

    // Compares the shown text, or the placeholder when nothing is chosen, with the edit field. The
    // style works out that field, so the arrow and frame are already taken off the width. An
    // editable box is left out.
    void checkPickList(QComboBox* box)
    {
        const QString text = box->currentText().isEmpty() ? box->placeholderText() : box->currentText();
        if (text.isEmpty() || box->isEditable())
            return;
        QStyleOptionComboBox o;
        o.initFrom(box);
        o.editable = false;
        o.frame = box->hasFrame();
        o.currentText = text;
        o.subControls = QStyle::SC_All;
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, box);
        const int wanted = QFontMetrics(box->font()).horizontalAdvance(text);
        if (field.width() + 2 * kSlack < wanted)
            fault(box, QStringLiteral("pick-list too narrow to read \"%1\" (%2 of %3 px)").arg(text).arg(field.width()).arg(wanted));
    }

    void checkBlank(QAbstractButton* button)
    {
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            return;
        const char* cls = button->metaObject()->className();
        if (qstrcmp(cls, "QPushButton") != 0 && qstrcmp(cls, "QToolButton") != 0)
            return; // hand-drawn: paints its own face
        for (QObject* o : button->children())
            if (auto* c = qobject_cast<QWidget*>(o); c && c->isVisible())
                return; // a card of widgets shows what they show
        auto* tool = qobject_cast<QToolButton*>(button);
        if (tool && tool->arrowType() != Qt::NoArrow)
            return;
        // Clipped text ends the check, so such a button gets no further findings about its icon.
        if (const std::optional<QString> clipped = clippedText(button)) {
            fault(button, QStringLiteral("is blank: ") + *clipped);
            return;
        }
        // A button that shows just its icon has to say what it does somewhere else: an accessible
        // name or a tooltip is enough.
        const bool iconOnly = button->text().trimmed().isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly);
        if (iconOnly && !button->icon().isNull() && button->accessibleName().trimmed().isEmpty() &&
            button->toolTip().trimmed().isEmpty())
            fault(button, QStringLiteral("is blank: an icon with no accessible name and no tooltip"));
        // Once per page (at the desktop width): an icon drawn in the colour of its own face does not show.
        if (_width == 1280 && !button->icon().isNull() && button->isEnabled())
            if (const std::optional<QString> hidden = iconOnItsFace(button))
                fault(button, (iconOnly ? QStringLiteral("is blank: ") : QStringLiteral("hides its icon: ")) + *hidden);
    }

    // The icon's own colour against the button's face (its commonest colour
    // as drawn): nearly the same, the icon is not seen.
    static std::optional<QString> iconOnItsFace(QAbstractButton* button)
    {
        // Averages the nearly opaque pixels of the icon into one ink colour. The soft edges are
        // left out, since they would pull the average away from the colour the eye sees.
        const QSize size = button->iconSize();
        const QImage glyph = button->icon().pixmap(size, QIcon::Normal, QIcon::Off).toImage().convertToFormat(QImage::Format_ARGB32);
        qint64 r = 0, g = 0, b = 0, n = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                if (const QColor c = glyph.pixelColor(x, y); c.alpha() > 200) {
                    r += c.red();
                    g += c.green();
                    b += c.blue();
                    ++n;
                }
        // An icon without such pixels has no ink to compare, and the averages below would divide
        // by zero.
        if (n == 0)
            return std::nullopt;
        const QColor ink(int(r / n), int(g / n), int(b / n));
        // Drawn as the window shows it: a button with no face of its own shows what lies under it.
        QWidget* window = button->window();
        const QImage face = window->grab(QRect(button->mapTo(window, QPoint(0, 0)), button->size())).toImage();
        // Every second pixel in both directions is enough to find the main colour. The mask drops
        // the low four bits of each channel so that close shades share one count: 0xFF2A6BD3 is
        // counted as 0xF02060D0.
        QHash<QRgb, int> counts;
        for (int y = 0; y < face.height(); y += 2)
            for (int x = 0; x < face.width(); x += 2)
                ++counts[face.pixel(x, y) & 0xF0F0F0F0];
        QRgb commonest = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                commonest = it.key();
            }
        const QColor back = QColor::fromRgb(commonest);
        // The channel that differs most decides. Ink 40,100,200 on a back of 32,96,208 is 8 apart
        // and reported, while from 48 on the icon counts as visible.
        const int apart = std::max({std::abs(ink.red() - back.red()), std::abs(ink.green() - back.green()),
                                    std::abs(ink.blue() - back.blue())});
        if (apart >= 48)
            return std::nullopt;
        return QStringLiteral("its icon (%1) is drawn on a face of nearly its colour (%2)").arg(ink.name(), back.name());
    }

    void checkSideBar()
    {
        QWidget* side = nullptr;
        // Classes are matched by name through the meta-object. A side bar placed directly in a
        // SideBarDrawer is passed over, and if several match, the last one found is used.
        for (QWidget* w : _window->findChildren<QWidget*>())
            if (w->inherits("SideBar") && w->isVisible() && w->window() == _window && !w->parentWidget()->inherits("SideBarDrawer"))
                side = w;
        if (!side)
            return;
        // Width alone tells open from folded: above 100 px the bar counts as open. A folded bar
        // yields no findings.
        const bool open = side->width() > 100;
        if (open && Responsive::isTablet(_window))
            fault(side, QStringLiteral("stays open at %1 of %2 px on a tablet window").arg(side->width()).arg(_width));
        if (!open)
            return;
        for (SectionAppBar* bar : _window->findChildren<SectionAppBar*>())
            if (bar->isVisible() && bar->menuButton()->isVisible())
                fault(bar->menuButton(), QStringLiteral("a second menu of the sections beside the open side bar"));
    }

    QWidget* _window;
    int _width;
    const LayoutRules& _rules;
    QStringList _faults;
};

} // namespace

// The window is measured as it is, so the caller must already have brought it to `width`. As with
// layoutFaults(), a null or hidden window returns an empty list.
QStringList reachFaults(QWidget* window, int width, const LayoutRules& rules)
{
    if (!window || !window->isVisible())
        return {};
    return ReachWalker(window, width, rules).run();
}

// Lists the enabled controls a user can see outside tables, in the order of the widget tree. Each
// name appears once, so two controls of the same class and name share an entry, and controls
// without a name do not appear.
QStringList shownControls(QWidget* root)
{
    QStringList out;
    if (!root)
        return out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || !isControl(w) || insideTable(w) || !w->isEnabled())
            continue;
        const QString name = controlName(w);
        if (!name.isEmpty() && !out.contains(name))
            out << name;
    }
    return out;
}

namespace {

// Any scroll area between the widget and the root counts, whether or not it has something to
// scroll at the moment. The root itself is not tested.
bool underScrolledView(const QWidget* w, const QWidget* root)
{
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (isScrolledViewport(p))
            return true;
    return false;
}

QRect placeIn(const QWidget* w, const QWidget* root) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); }

// The part of `w` that shows: cut by every widget that holds it, up to `root`.
QRect shownPart(const QWidget* w, const QWidget* root)
{
    // Intersects the widget with each holder in turn, all in root coordinates. A widget at 0,90
    // sized 100x30 in a root of 200x100 leaves 0,90 100x10. Siblings lying over it are not
    // considered; a widget outside one of its holders leaves an empty rectangle.
    QRect shown = placeIn(w, root);
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        shown &= placeIn(p, root);
        if (p == root)
            break;
    }
    return shown;
}

} // namespace

// Adds to the recursive walk two tests against the dialog as a whole. They find widgets that lie
// entirely outside it, which the walk passes over, and buttons clipped by a holder further up.
// With `scrolledButtons` the buttons inside scroll areas must show whole too; otherwise they may
// be scrolled out of view.
QStringList dialogFaults(QWidget* dialog, const LayoutRules& rules, bool scrolledButtons)
{
    if (!dialog || !dialog->isVisible())
        return {};
    QStringList faults = layoutFaults(dialog, rules);
    const QRect room = dialog->rect().adjusted(-kSlack, -kSlack, kSlack, kSlack);
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || (rules.intended && rules.intended(w)))
            continue;
        const bool scrolled = underScrolledView(w, dialog);
        const QRect at = placeIn(w, dialog);
        if (!scrolled && !room.contains(at))
            faults << describeWidget(w, dialog) + QStringLiteral(" lies outside the dialog (%1 in %2)").arg(rect(at), rect(dialog->rect()));
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button || (scrolled && !scrolledButtons))
            continue;
        // The message gives the visible part in the button's own coordinates, so "0,0 80x12 of 0,0
        // 80x30" means that the lower 18 px are missing.
        const QRect shown = shownPart(w, dialog);
        if (shown.width() < at.width() - kSlack || shown.height() < at.height() - kSlack)
            faults << describeWidget(w, dialog) +
                          QStringLiteral(" is not whole: %1 of %2 shows").arg(rect(shown.translated(-at.topLeft())), rect(QRect(QPoint(), at.size())));
    }
    return faults;
}

// Judges the first error message of a dialog, found by an object name ending in "Error".
// isVisible() stays true for a label scrolled out of view, so the part that shows is worked out
// separately. An empty string means there is no such message, no dialog, or the message shows
// whole.
QString errorOutOfSight(QWidget* dialog)
{
    if (!dialog)
        return {};
    QLabel* first = nullptr;
    QPoint firstAt;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().trimmed().isEmpty() || !label->objectName().endsWith(QLatin1String("Error")))
            continue;
        const QPoint at = label->mapTo(dialog, QPoint(0, 0));
        // The topmost label wins, and the leftmost one at equal height. Tree order would not do,
        // as it need not follow the order on screen.
        if (!first || at.y() < firstAt.y() || (at.y() == firstAt.y() && at.x() < firstAt.x())) {
            first = label;
            firstAt = at;
        }
    }
    if (!first)
        return {};
    const QRect at = placeIn(first, dialog);
    const QRect shown = shownPart(first, dialog);
    if (shown.height() >= at.height() - kSlack && shown.width() >= at.width() - kSlack)
        return {};
    return QStringLiteral("\"%1\" (%2) is out of sight: %3 of %4 shows")
        .arg(first->text(), describeWidget(first, dialog), rect(shown), rect(at));
}

namespace {

// Widths are taken from this many leading rows; a wider text further down does not count.
constexpr int kMeasuredRows = 60;
// A text column keeps a few words when room is short, however short its heading.
constexpr int kFewWords = 72;
// Up to this wide a text is a code, a date or a word, not free text that may give up room.
constexpr int kShortText = 110;

// Accepts the root or a visible widget below it, unless the widget or an ancestor short of the
// root is intended. The root itself is not put to the rule.
bool showsUnder(const QWidget* w, const QWidget* root, const LayoutRules& rules)
{
    if (!w || !w->isVisible() || !(w == root || root->isAncestorOf(w)))
        return false;
    for (const QWidget* at = w; at && at != root; at = at->parentWidget())
        if (rules.intended && rules.intended(at))
            return false;
    return true;
}

// A column whose content may be cut when room is short: plain left-aligned text.
bool isTextColumn(const QTableView* table, int column)
{
    // The first row speaks for the whole column. An empty table has no such row, and its columns
    // then do not count as text.
    const QModelIndex first = table->model()->index(0, column);
    if (!first.isValid())
        return false;
    // The kit's own rule of what stays whole.
    return !keepsContentWhole(table, first) && !table->indexWidget(first);
}

// A cell's style option as the table draws it (its type, its icons' size).
QStyleOptionViewItem cellOption(const QTableView* table)
{
    // The delegate measures with the font, metrics and icon size found here, so they have to match
    // what the table paints or the needed widths would be off.
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.font = table->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.widget = table;
    option.features = QStyleOptionViewItem::HasDisplay;
    const int icon = table->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, table);
    option.decorationSize = table->iconSize().isValid() ? table->iconSize() : QSize(icon, icon);
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    return option;
}

// The width a column needs for its heading and the content of its first rows.
int neededWidth(const QTableView* table, int column)
{
    // The largest single need wins. With a heading hint of 70 px and cells of 64, 120 and 95, the
    // column needs 120.
    QAbstractItemModel* model = table->model();
    int needed = table->horizontalHeader()->sectionSizeHint(column);
    const QStyleOptionViewItem option = cellOption(table);
    for (int r = 0; r < std::min(model->rowCount(), kMeasuredRows); ++r) {
        const QModelIndex index = model->index(r, column);
        if (QWidget* cell = table->indexWidget(index)) {
            needed = std::max(needed, cell->minimumSizeHint().width());
            continue;
        }
        QStyleOptionViewItem o = option;
        o.rect = table->visualRect(index);
        needed = std::max(needed, table->itemDelegateForIndex(index)->sizeHint(o, index).width());
    }
    return needed;
}

QString kindName(ElisionReport::Kind kind)
{
    // There is no default branch, so a compiler that checks enum switches can point at a Kind
    // added later. The return after it covers a value outside the listed ones.
    switch (kind) {
    case ElisionReport::Kind::Cell:
        return QStringLiteral("cell");
    case ElisionReport::Kind::Chip:
        return QStringLiteral("chip");
    case ElisionReport::Kind::Heading:
        return QStringLiteral("heading");
    case ElisionReport::Kind::Label:
        return QStringLiteral("label");
    }
    return {};
}

// Why a table's cut is a fault; empty when the table had no room to give.
QString tableCutFault(const QTableView* table, const ElisionReport::Cut& cut)
{
    QAbstractItemModel* model = table->model();
    if (!model || cut.column < 0 || cut.column >= model->columnCount())
        return {};
    // First question: would every visible column fit if widths were shared out by need? Needs of
    // 100, 150 and 200 px in a viewport of 500 make any cut a fault, "450 of 500 px".
    int needed = 0;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!table->isColumnHidden(c))
            needed += neededWidth(table, c);
    const int room = table->viewport()->width();
    if (needed <= room + kSlack)
        return QStringLiteral("the table has room (%1 of %2 px)").arg(needed).arg(room);
    // Without enough room, shortened plain text is accepted. Chips, headings and cells that must
    // stay whole go on to the search for a column that could give way.
    if (cut.kind == ElisionReport::Kind::Cell && isTextColumn(table, cut.column))
        return {};
    for (int c = 0; c < model->columnCount(); ++c) {
        if (c == cut.column || table->isColumnHidden(c) || !isTextColumn(table, c) || neededWidth(table, c) <= kShortText)
            continue;
        // A long text column may shrink to its heading or to kFewWords, whichever is wider. With a
        // heading of 60 px it keeps 72, so at 140 px wide it could give room, and at 73 it is left
        // alone.
        const int keeps = std::max(table->horizontalHeader()->sectionSizeHint(c), kFewWords);
        if (table->columnWidth(c) > keeps + kSlack)
            return QStringLiteral("column %1 (%2) could give it room (%3 px, its heading %4)")
                .arg(c)
                .arg(model->headerData(c, Qt::Horizontal).toString())
                .arg(table->columnWidth(c))
                .arg(keeps);
    }
    return {};
}

// Why a label's cut is a fault: the row (or column) it stands in has room for its whole text.
// The item that holds `w` in `layout` or in the layouts nested in it.
const QLayoutItem* layoutItemOf(const QLayout* layout, const QWidget* w)
{
    // Searches depth first and returns null when no layout holds the widget. The cast is needed
    // because QLayoutItem::layout() is not a const method.
    for (int i = 0; i < layout->count(); ++i) {
        const QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w)
            return item;
        if (const QLayout* inner = const_cast<QLayoutItem*>(item)->layout())
            if (const QLayoutItem* found = layoutItemOf(inner, w))
                return found;
    }
    return nullptr;
}

QString labelCutFault(const QWidget* label, const ElisionReport::Cut& cut)
{
    const QWidget* parent = label->parentWidget();
    if (!parent)
        return {};
    const auto* box = qobject_cast<const QBoxLayout*>(parent->layout());
    if (box && box->indexOf(const_cast<QWidget*>(label)) >= 0) {
        const QMargins m = box->contentsMargins();
        const bool across = box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft;
        int needed = m.left() + m.right();
        // Adds back the part of the label that is not text. A label 100 px wide with 92 px for its
        // text, which wants 130, needs 138 in all.
        const int wanted = cut.wanted + (label->width() - cut.room);
        if (across) {
            int shown = 0;
            // Sums what the row asks for when the label gets its full width. Margins of 8 and 8, a
            // label of 138, a button of 60 and one gap of 6 make 220, a fault in a parent of 240.
            // Hidden widgets take neither width nor a gap; a spacer adds no width of its own but
            // does count towards the gaps.
            for (int i = 0; i < box->count(); ++i) {
                QLayoutItem* item = box->itemAt(i);
                if (QWidget* w = item->widget()) {
                    if (!w->isVisibleTo(parent))
                        continue;
                    needed += w == label ? wanted : w->sizeHint().width();
                } else if (!item->spacerItem()) {
                    needed += item->sizeHint().width();
                }
                ++shown;
            }
            needed += std::max(0, shown - 1) * std::max(0, box->spacing());
        } else {
            needed += wanted;
        }
        if (needed <= parent->width())
            return QStringLiteral("its row has room (%1 of %2 px)").arg(needed).arg(parent->width());
    }
    // A column placed with an alignment keeps its own width, however wide its
    // parent is: the label is cut while there is room beside the column.
    const int shortBy = cut.wanted - cut.room;
    // Climbs from the label's parent because the column that is held narrow may be several levels
    // up. Levels without a horizontal alignment are passed over.
    for (const QWidget* column = parent; column && column->parentWidget() && !column->isWindow(); column = column->parentWidget()) {
        const QWidget* up = column->parentWidget();
        // A scroll area sizes its content itself.
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget()); area && area->viewport() == up)
            break;
        const QLayoutItem* item = up->layout() ? layoutItemOf(up->layout(), column) : nullptr;
        if (!item || !(item->alignment() & Qt::AlignHorizontal_Mask))
            continue;
        // The column could grow to its maximum width or to its parent's contents, whichever is
        // smaller. At 400 px wide, with a maximum of 600 in a parent of 700, 200 px are free,
        // which is a fault for a label that is 30 short.
        const int free = std::min(column->maximumWidth(), up->contentsRect().width()) - column->width();
        if (free >= shortBy)
            return QStringLiteral("%1 is held at its own width by its alignment, %2 px narrower than its room")
                .arg(describeWidget(column, up->window()))
                .arg(free);
    }
    return {};
}

} // namespace

// Not every shortened text is a fault, only one that had room to be whole. The tree is painted
// once to collect the cuts, then each is put to tableCutFault() or labelCutFault(), whose empty
// answer means that the cut is acceptable.
QStringList elisionFaults(QWidget* root, const LayoutRules& rules)
{
    if (!root || !root->isVisible())
        return {};
    QList<ElisionReport::Cut> cuts;
    // The lambda refers to the local list, so the listener is emptied right after the grab and
    // must not outlive this call. grab() paints before it returns, which is why the list can be
    // read straight away.
    ElisionReport::listen([&cuts](const ElisionReport::Cut& cut) { cuts << cut; });
    root->grab();
    ElisionReport::listen({});
    QStringList faults;
    QSet<QString> seen;
    for (const ElisionReport::Cut& cut : cuts) {
        if (!showsUnder(cut.widget, root, rules))
            continue;
        QString why;
        QString what;
        if (const auto* table = qobject_cast<const QTableView*>(cut.widget)) {
            why = tableCutFault(table, cut);
            what = QStringLiteral("column %1 (%2) cuts the %3 \"%4\" (%5 of %6 px)")
                       .arg(cut.column)
                       .arg(table->model()->headerData(cut.column, Qt::Horizontal).toString(), kindName(cut.kind), cut.text)
                       .arg(cut.room)
                       .arg(cut.wanted);
        } else {
            why = labelCutFault(cut.widget, cut);
            what = QStringLiteral("cuts \"%1\" (%2 of %3 px)").arg(cut.text).arg(cut.room).arg(cut.wanted);
        }
        if (why.isEmpty())
            continue;
        const QString line = describeWidget(cut.widget, root) + QStringLiteral(": ") + what + QStringLiteral(" though ") + why;
        // The same cut can be reported more than once while painting. The set drops repeated lines
        // and the list keeps the order in which they first came.
        if (!seen.contains(line)) {
            seen.insert(line);
            faults << line;
        }
    }
    return faults;
}

namespace {

// Where a heading's text is drawn across its section, in viewport x.
QPair<int, int> headingSpan(const QTableView* table, int column)
{
    // The model's alignment for the heading goes before the header's default. For a section at
    // 200, 120 px wide with a margin of 4 and a text of 50, left alignment gives 204 to 254, right
    // 266 to 316 and centre 235 to 285.
    const QHeaderView* header = table->horizontalHeader();
    const QString text = table->model()->headerData(column, Qt::Horizontal).toString();
    const QVariant align = table->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
    const Qt::Alignment a = align.isValid() ? Qt::Alignment(align.toInt()) : header->defaultAlignment();
    const int left = header->sectionViewportPosition(column);
    const int width = header->sectionSize(column);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // A heading longer than its section is limited to the space between the margins, so the span
    // stays inside the section.
    const int textWidth = std::min(header->fontMetrics().horizontalAdvance(text), width - 2 * margin);
    if (a & Qt::AlignRight)
        return {left + width - margin - textWidth, left + width - margin};
    if (a & Qt::AlignHCenter)
        return {left + (width - textWidth) / 2, left + (width + textWidth) / 2};
    return {left + margin, left + margin + textWidth};
}

// Where a cell's content is drawn across its column, in viewport x; empty when it shows nothing.
std::optional<QPair<int, int>> contentSpan(const QTableView* table, const QModelIndex& index)
{
    const QRect cell = table->visualRect(index);
    if (QWidget* w = table->indexWidget(index)) {
        // A cell widget may fill the whole cell while its buttons take a small part, so the span
        // comes from its visible children. QRect::right() is the last pixel inside, hence the
        // added 1 for an end that lies just past the content.
        QRect drawn;
        for (QWidget* child : w->findChildren<QWidget*>())
            if (child->isVisibleTo(w))
                drawn |= QRect(child->mapTo(table->viewport(), QPoint(0, 0)), child->size());
        if (drawn.isEmpty())
            return std::nullopt;
        return QPair<int, int>{drawn.left(), drawn.right() + 1};
    }
    if (index.data(Qt::DisplayRole).toString().isEmpty())
        return std::nullopt;
    QStyleOptionViewItem o = cellOption(table);
    o.rect = cell;
    const int wanted = std::min(table->itemDelegateForIndex(index)->sizeHint(o, index).width(), cell.width());
    // A model without an alignment yields 0 here, which sets no flag and falls through to the
    // left-aligned case at the end.
    const Qt::Alignment a = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    // Chips and delegates of their own draw from the left whatever the alignment says.
    if (table->itemDelegateForColumn(index.column()))
        return QPair<int, int>{cell.left(), cell.left() + wanted};
    if (a & Qt::AlignRight)
        return QPair<int, int>{cell.right() + 1 - wanted, cell.right() + 1};
    if (a & Qt::AlignHCenter)
        return QPair<int, int>{cell.center().x() - wanted / 2, cell.center().x() + wanted / 2};
    return QPair<int, int>{cell.left(), cell.left() + wanted};
}

} // namespace

// Checks two things for each table below the root: that the header is as wide as the rows, and
// that a heading stands over its content. The second needs rows, so an empty table gets just the
// first.
QStringList tableHeadingFaults(QWidget* root, const LayoutRules& rules)
{
    QStringList faults;
    if (!root || !root->isVisible())
        return faults;
    for (QTableView* table : root->findChildren<QTableView*>()) {
        QHeaderView* header = table->horizontalHeader();
        QAbstractItemModel* model = table->model();
        if (!showsUnder(table, root, rules) || !model || header->isHidden() || model->columnCount() == 0)
            continue;
        const int room = table->viewport()->width();
        // With a sideways scroll the header is rightly longer than the viewport, so the two are
        // compared only when there is none.
        if (table->horizontalScrollBar()->maximum() == 0 && std::abs(header->length() - room) > kSlack)
            faults << describeWidget(table, root) +
                          QStringLiteral(": its header band ends at %1 px, its rows at %2 px").arg(header->length()).arg(room);
        if (model->rowCount() == 0)
            continue;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (table->isColumnHidden(c) || model->headerData(c, Qt::Horizontal).toString().isEmpty())
                continue;
            // Both spans are in viewport x and can be subtracted. A heading from 204 to 254 over
            // content from 290 to 316 is 36 px apart. Overlapping spans give a negative number,
            // and `apart` then stays at 0.
            const QPair<int, int> heading = headingSpan(table, c);
            int apart = 0;
            // The row that stands furthest away among the first ten decides, and rows that show
            // nothing are skipped.
            for (int r = 0; r < std::min(model->rowCount(), 10); ++r) {
                const std::optional<QPair<int, int>> content = contentSpan(table, model->index(r, c));
                if (!content)
                    continue;
                // How far apart the heading and the content stand: 0 when they overlap.
                apart = std::max(apart, std::max(content->first - heading.second, heading.first - content->second));
            }
            // Up to 8 px is accepted, which leaves room for the different margins of headings and
            // cells.
            if (apart > 8)
                faults << describeWidget(table, root) +
                              QStringLiteral(": heading \"%1\" stands %2 px away from its column's content")
                                  .arg(model->headerData(c, Qt::Horizontal).toString())
                                  .arg(apart);
        }
    }
    return faults;
}
