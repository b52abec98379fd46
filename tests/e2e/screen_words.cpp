#include "e2e/screen_words.h"

#include "foundation/formatting/string_format.h"
#include "ui/list/column_table_model.h"
#include "ui/list/status_chip_delegate.h"
#include "ui/widgets/elided_label.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextDocumentFragment>

namespace {

enum class Place { Text, Chip };

struct Painted {
    QString text;
    const QWidget* widget;
    Place place;
    QString where; // a table cell's column, for the message
};

QString plainOf(const QLabel* label)
{
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
}

bool chipNamed(const QWidget* w)
{
    static const QRegularExpression chip(QStringLiteral("chip|badge|status|pill|priority|method|channel"),
                                         QRegularExpression::CaseInsensitiveOption);
    // A detail row's value for a status, a type or a method ("row_Status", accessible name "Request Type").
    static const QRegularExpression row(QStringLiteral("(^|[_:])(\\w+ )?(status|type|priority|method|source|category|frequency)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    return chip.match(w->objectName()).hasMatch() || row.match(w->accessibleName()).hasMatch();
}

// A column whose cells hold one value of a set (a status, a type, a method).
bool valueColumn(const QAbstractItemView* view, int column)
{
    static const QRegularExpression heading(
        QStringLiteral("^(status|type|.* type|type of .*|priority|method|.* method|channel|source|category|entry|"
                       "frequency|schedule|role|hali|aina|njia)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString title = view->model()->headerData(column, Qt::Horizontal).toString().trimmed();
    return heading.match(title).hasMatch() ||
           qobject_cast<const StatusChipDelegate*>(view->itemDelegateForColumn(column)) != nullptr;
}

QList<Painted> paintedTexts(QWidget* window)
{
    QList<Painted> out;
    auto add = [&out](const QString& text, const QWidget* w, Place place, const QString& where = {}) {
        if (!text.trimmed().isEmpty())
            out.append({text.trimmed(), w, place, where});
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        const Place place = chipNamed(w) ? Place::Chip : Place::Text;
        if (const auto* elided = qobject_cast<const ElidedLabel*>(w))
            add(elided->fullText(), w, place);
        else if (const auto* label = qobject_cast<const QLabel*>(w))
            add(plainOf(label), w, place);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            add(button->text(), w, place);
        else if (const auto* box = qobject_cast<const QComboBox*>(w))
            add(box->currentText(), w, place);
        else if (const auto* group = qobject_cast<const QGroupBox*>(w))
            add(group->title(), w, place);
        else if (const auto* bar = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i))
                    add(bar->tabText(i), w, place);
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(w)) {
            const QAbstractItemModel* model = view->model();
            if (!model || qobject_cast<const QHeaderView*>(w))
                continue;
            const auto* table = qobject_cast<const QTableView*>(w);
            const int rows = std::min(model->rowCount(), 60);
            for (int c = 0; c < model->columnCount(); ++c) {
                if (table && table->isColumnHidden(c))
                    continue;
                const QString heading = model->headerData(c, Qt::Horizontal).toString();
                const bool values = table && valueColumn(view, c);
                for (int r = 0; r < rows; ++r) {
                    const QModelIndex index = model->index(r, c);
                    const bool chip = values || index.data(ColumnModelBase::BadgeRole).toBool();
                    add(index.data(Qt::DisplayRole).toString(), w, chip ? Place::Chip : Place::Text, heading);
                    // A painted card says what it shows to a screen reader.
                    if (!table)
                        add(index.data(Qt::AccessibleTextRole).toString(), w, Place::Text, heading);
                }
            }
        }
    }
    return out;
}

// The pieces a text joins ("warehouse • vacant", "Type: MONTHLY").
QStringList piecesOf(const QString& text)
{
    static const QRegularExpression joints(QStringLiteral("\\s+[•·|]\\s+|\\n|:\\s+|,\\s+|\\s+-\\s+|[()]"));
    // A chip's mark before its word ("● URGENT") is no part of it.
    static const QRegularExpression marks(QStringLiteral("^[^\\w]+|[^\\w…]+$"));
    QStringList out;
    for (QString piece : text.split(joints, Qt::SkipEmptyParts)) {
        piece = piece.trimmed().remove(marks);
        if (!piece.isEmpty())
            out << piece;
    }
    return out;
}

bool keyLike(const QString& piece)
{
    static const QRegularExpression key(QStringLiteral("^(?:[a-z][a-z0-9]*(?:_[a-z0-9]+)+|[A-Z][A-Z0-9]*(?:_[A-Z0-9]*)+)…?$"));
    return key.match(piece).hasMatch();
}

// "pending", "CUSTOM": a value as sent, unless its words are these letters ("SMS").
bool loneValueWord(const QString& piece)
{
    static const QRegularExpression word(QStringLiteral("^(?:[a-z]{2,}|[A-Z]{2,})$"));
    return word.match(piece).hasMatch() && valueInWords(piece) != piece;
}

// Dates in another display than "dd/MM/yyyy" and "dd/MM/yyyy HH:mm".
QString foreignDate(const QString& text)
{
    static const QString month = QStringLiteral("(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]*\\.?");
    static const QList<QRegularExpression> shapes{
        QRegularExpression(QStringLiteral("\\b\\d{4}-\\d{2}-\\d{2}(?:[T ]\\d{2}:\\d{2}(?::\\d{2})?\\S*)?")),
        QRegularExpression(QStringLiteral("\\b\\d{1,2}(?:st|nd|rd|th)? ") + month + QStringLiteral(",? \\d{4}\\b")),
        QRegularExpression(QStringLiteral("\\b") + month + QStringLiteral(" \\d{1,2}(?:st|nd|rd|th)?,? \\d{4}\\b")),
        QRegularExpression(QStringLiteral("\\b\\d{1,2}:\\d{2}(?::\\d{2})? ?(?:AM|PM|am|pm)\\b")),
        QRegularExpression(QStringLiteral("\\b\\d{1,2}/\\d{1,2}/\\d{2}\\b(?!\\d)")),
        QRegularExpression(QStringLiteral("\\b\\d{2}/\\d{2}/\\d{4}, \\d{1,2}:\\d{2}")),
    };
    for (const QRegularExpression& shape : shapes)
        if (const auto m = shape.match(text); m.hasMatch())
            return m.captured(0);
    return {};
}

// Amounts in another display than "KSh 1,234.56".
QString foreignAmount(const QString& text)
{
    static const QRegularExpression labelled(
        QStringLiteral("(?:-\\s?)?\\b(?:KSh|KES|Ksh|KSH|Kshs|Kes)\\.?\\s*-?[\\d,]*\\d(?:\\.\\d+)?[KMB]?"));
    // Two decimals; a summary card's figure in whole shillings.
    static const QRegularExpression display(QStringLiteral("^-?KSh -?\\d{1,3}(?:,\\d{3})*(?:\\.\\d{2})?$"));
    for (auto it = labelled.globalMatch(text); it.hasNext();) {
        const QString amount = it.next().captured(0);
        if (!display.match(amount).hasMatch())
            return amount;
    }
    // Digits of an amount without its label or grouping ("1494715.00").
    static const QRegularExpression bare(QStringLiteral("(?<![\\d.,])\\d{4,}\\.\\d{1,2}(?![\\d.])"));
    if (const auto m = bare.match(text); m.hasMatch())
        return m.captured(0);
    return {};
}

// A record's number from the agency's books named on a landlord's or tenant's
// page ("Agent ID", "Unit ID"); the request's or ticket's own number is theirs.
bool internalId(const Painted& p)
{
    static const QRegularExpression id(QStringLiteral("^(?!Request ID$|Ticket ID$)[A-Z][A-Za-z ]* (ID|Id)$"));
    return qobject_cast<const QLabel*>(p.widget) && id.match(p.text).hasMatch();
}

QString widgetName(const QWidget* w)
{
    QStringList path;
    for (const QWidget* at = w; at && path.size() < 3; at = at->parentWidget())
        if (at == w || (!at->objectName().isEmpty() && !at->objectName().startsWith(QLatin1String("qt_"))))
            path.prepend(QString::fromLatin1(at->metaObject()->className()) +
                         (at->objectName().isEmpty() ? QString() : QLatin1Char('#') + at->objectName()));
    return path.join(QStringLiteral(" > "));
}

bool insideName(const QWidget* w, const QString& objectName)
{
    for (const QWidget* at = w; at; at = at->parentWidget())
        if (at->objectName() == objectName)
            return true;
    return false;
}

// What a page shows as it is on purpose.
bool meantAsShown(const Painted& p, const QString& kind, const QString& location)
{
    Q_UNUSED(location);
    // A chat's presence line keeps its own English wording of the day and time.
    if (kind == QLatin1String("date") && p.text.contains(QLatin1String("last seen ")))
        return true;
    // Codes a user types or reads back as they are: references, account and
    // unit numbers, e-mail addresses, user names and file names.
    if (kind == QLatin1String("key") && (p.text.contains(QLatin1Char('@')) || p.text.contains(QLatin1Char('.'))))
        return true;
    // Prose as its author wrote it (a ticket's subject and description, a
    // notification's message, a log entry's action): its amounts and dates are theirs.
    static const QStringList prose{QStringLiteral("supportDescription"), QStringLiteral("messageText"),
                                   QStringLiteral("bubbleText")};
    static const QStringList proseColumns{QStringLiteral("MESSAGE"), QStringLiteral("ACTION"), QStringLiteral("DESCRIPTION"), QStringLiteral("SUBJECT"),
                                          QStringLiteral("MAELEZO"), QStringLiteral("KITENDO"), QStringLiteral("UJUMBE")};
    if (kind != QLatin1String("key") && kind != QLatin1String("value") &&
        (prose.contains(p.widget->objectName()) || proseColumns.contains(p.where.toUpper())))
        return true;
    // The dashboard's revenue chips show money in the charts' compact form ("KSh 12K").
    if (kind == QLatin1String("amount") && p.widget->objectName() == QLatin1String("chipValue") &&
        insideName(p.widget, QStringLiteral("revenueCard")))
        return true;
    // What the user is typing into a pick list is theirs.
    if (qobject_cast<const QComboBox*>(p.widget) && static_cast<const QComboBox*>(p.widget)->isEditable())
        return true;
    return false;
}

} // namespace

QStringList screenWordFaults(QWidget* window, const QString& location)
{
    QStringList faults;
    if (!window || !window->isVisible())
        return faults;
    auto fault = [&](const Painted& p, const QString& kind, const QString& found) {
        if (meantAsShown(p, kind, location))
            return;
        QString line = QStringLiteral("%1 \"%2\"").arg(kind, found);
        if (found != p.text)
            line += QStringLiteral(" in \"%1\"").arg(p.text.left(80));
        line += QStringLiteral(" @ ") + widgetName(p.widget);
        if (!p.where.isEmpty())
            line += QStringLiteral(" [") + p.where + QLatin1Char(']');
        if (!faults.contains(line))
            faults << line;
    };
    const bool portal = location.startsWith(QLatin1String("/tenant")) || location.startsWith(QLatin1String("/landlord"));
    for (const Painted& p : paintedTexts(window)) {
        // Values joined in one line ("warehouse • vacant") read as chips do.
        static const QRegularExpression bullets(QStringLiteral("\\s[•·]\\s"));
        const bool joined = bullets.match(p.text).hasMatch();
        for (const QString& piece : piecesOf(p.text)) {
            if (keyLike(piece)) {
                fault(p, QStringLiteral("key"), piece);
                break;
            }
            if ((p.place == Place::Chip || joined) && loneValueWord(piece)) {
                fault(p, QStringLiteral("value"), piece);
                break;
            }
        }
        if (portal && internalId(p))
            fault(p, QStringLiteral("internal id"), p.text);
        if (const QString date = foreignDate(p.text); !date.isEmpty())
            fault(p, QStringLiteral("date"), date);
        if (const QString amount = foreignAmount(p.text); !amount.isEmpty())
            fault(p, QStringLiteral("amount"), amount);
    }
    return faults;
}
