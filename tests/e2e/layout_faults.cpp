#include "e2e/layout_faults.h"

#include "ui/list/column_table_model.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_label.h"

#include <QAbstractItemDelegate>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>

namespace {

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

bool looksLikeChip(const QWidget* w)
{
    static const QRegularExpression chip(QStringLiteral("chip|badge|status|pill|tag"),
                                         QRegularExpression::CaseInsensitiveOption);
    return chip.match(w->objectName()).hasMatch();
}

// A key or enum value as stored ("service_charge", "IN_PROGRESS") where a label belongs.
bool looksRaw(const QString& text)
{
    static const QRegularExpression raw(QStringLiteral("^[A-Za-z]+(_[A-Za-z0-9]+)+$"));
    return raw.match(text.trimmed()).hasMatch();
}

QString rect(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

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
        if (!children.isEmpty() && !folded && (w->height() <= kSlack || w->width() <= kSlack))
            fault(w, QStringLiteral("has no room (%1) but holds %2").arg(rect(w->geometry()), nameOf(children.first())));
        if (!isScrolledViewport(w)) {
            const QRect inside = w->rect().adjusted(-kSlack, -kSlack, kSlack, kSlack);
            for (QWidget* c : children)
                if (!inside.contains(c->geometry()) && inside.intersects(c->geometry()))
                    fault(c, QStringLiteral("reaches beyond its parent (%1 in %2)").arg(rect(c->geometry()), rect(w->rect())));
        }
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
            const QRect at(w->mapTo(lower->parentWidget(), QPoint(0, 0)), w->size());
            const QRect both = at.intersected(upper);
            if (both.width() > kSlack && both.height() > kSlack)
                return w;
        }
        return nullptr;
    }

    void checkOne(QWidget* w)
    {
        if (auto* label = qobject_cast<QLabel*>(w))
            checkLabel(label);
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            checkButton(button);
        if (auto* table = qobject_cast<QTableView*>(w))
            checkTable(table);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && _rules.sideScrollIsFault) {
            if (area->horizontalScrollBar()->maximum() > 0)
                fault(w, QStringLiteral("scrolls sideways by %1 px").arg(area->horizontalScrollBar()->maximum()));
        }
    }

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
            if (plain->elidesWhenSqueezed() || plain->shownFont() != plain->font()) {
                if (plain->isCut())
                    fault(label, QStringLiteral("text cut: \"%1\"").arg(label->text()));
                return;
            }
        }
        const QString text = label->text();
        if (text.isEmpty() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            return;
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        const QFontMetrics fm(label->font());
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height() + kSlack)
                fault(label, QStringLiteral("text cut at the bottom: \"%1\"").arg(text));
            return;
        }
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
                const bool whole = index.data(ColumnModelBase::BadgeRole).toBool() ||
                                   index.data(ColumnModelBase::ActionsCellRole).toBool() ||
                                   table->itemDelegateForColumn(c) != nullptr ||
                                   (Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
                if (!whole || index.data(Qt::DisplayRole).toString().isEmpty())
                    continue;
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
    const LayoutRules& _rules;
    QStringList _faults;
};

} // namespace

QString describeWidget(const QWidget* w, const QWidget* root)
{
    // The widget and its nearest named ancestors: enough to find it, short enough to read.
    QStringList path;
    for (const QWidget* at = w; at && at != root && path.size() < 4; at = at->parentWidget())
        if (at == w || (!at->objectName().isEmpty() && !at->objectName().startsWith(QLatin1String("qt_"))))
            path.prepend(nameOf(at));
    return path.join(QStringLiteral(" > "));
}

QStringList layoutFaults(QWidget* root, const LayoutRules& rules)
{
    if (!root || !root->isVisible())
        return {};
    return Walker(root, rules).run();
}

namespace {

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
    QRect shown = placeIn(w, root);
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        shown &= placeIn(p, root);
        if (p == root)
            break;
    }
    return shown;
}

} // namespace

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
        const QRect shown = shownPart(w, dialog);
        if (shown.width() < at.width() - kSlack || shown.height() < at.height() - kSlack)
            faults << describeWidget(w, dialog) +
                          QStringLiteral(" is not whole: %1 of %2 shows").arg(rect(shown.translated(-at.topLeft())), rect(QRect(QPoint(), at.size())));
    }
    return faults;
}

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
