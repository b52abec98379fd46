#pragma once

#include "foundation/formatting/string_format.h"
#include "foundation/i18n/translations.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

// One entry of a row's actions menu ("view", "View Details").
struct RowAction {
    QString key{};
    QString text{};
    QColor color{};             // the icon's colour (the text's too with colorText); invalid: the default
    bool dividerBefore = false;
    bool enabled = true;        // shown but not chosen when false
    QString tooltip{};          // none: no tooltip
    QString accessibleName{};   // what a screen reader says for the cell; none: the text
    QString icon{};             // an outline icon in the menu, drawn in `color`; none: text only
    bool colorText = false;     // the menu entry's text in `color` as well
};

// The widget-facing half of ColumnTableModel: roles, the actions column
// and the row-action signal that the views raise (click on the actions cell,
// Enter, the context-menu key, a click on a card).
class ColumnModelBase : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles {
        BadgeRole = Qt::UserRole + 1, // true: the cell is drawn as a tinted pill
        ActionsCellRole,              // true: the cell opens the row's actions
        CardLabelRole,                // the column's label on a card
        OnCardRole,                   // the column is shown on cards
        ValueRole,                    // the column's raw value (a delegate of its own reads it)
        CardTextRole,                 // the cell's text on a card (its table text unless the column has its own)
        CardColorRole,                // the cell's colour on a card (its table colour unless the column has its own)
        SubTextRole,                  // a second, smaller grey line under the table text; empty: none
    };
    explicit ColumnModelBase(QObject* parent = nullptr);

    // The column that holds the row actions, -1 when there is none.
    virtual int actionsColumn() const = 0;
    virtual QList<RowAction> rowActions(int row) const = 0;
    // The column whose text heads a card.
    virtual int cardTitleColumn() const { return 0; }

    void requestRowAction(int row, const QString& key) { Q_EMIT rowActionRequested(row, key); }

Q_SIGNALS:
    void rowActionRequested(int row, const QString& action);
};

// A table model declared as a list of column specs over rows of any type.
// Every cell is plain text (the views never interpret markup).
template <class Row>
class ColumnTableModel : public ColumnModelBase {
public:
    struct Column {
        QString headerKey{};  // translated and shown in capitals; the key itself when untranslated
        bool headerUpper = true; // false: the translated header as the table writes it
        QString headerText{};  // shown as written when there is no key
        std::function<QString(const Row&)> text{};
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        std::function<QColor(const Row&)> color{};     // text colour; invalid: the default
        std::function<QString(const Row&)> tooltip{};  // none: no tooltip
        std::function<QVariant(const Row&)> decoration{}; // an icon before the text; none: no icon
        int weight = QFont::Normal;
        bool badge = false;   // drawn as a pill tinted with the text colour
        // The text is a server value (a status, type, method): shown in words.
        // A badge's text always is.
        bool worded = false;
        bool onCard = true;   // shown as a label/value pair on narrow cards
        bool actions = false; // the row's actions cell
        int width = 0;        // preferred width, 0: fit the text
        std::function<int(const Row&)> weightOf{}; // the text's weight per row; none: `weight`
        QString cardLabel{};  // card label; the header's text when empty
        std::function<QVariant(const Row&)> value{}; // ValueRole; none: no value
        std::function<QString(const Row&)> cardText{}; // the text on cards; none: the table's text
        std::function<QColor(const Row&)> cardColor{}; // the colour on cards; none: the table's colour
        std::function<QString(const Row&)> subText{};  // the table cell's second line; none: one line
        std::function<bool()> onCardWhile{};            // with onCard: shown on cards only while this holds
        // What a screen reader says for the cell; none: its text (an actions cell: its single action's name).
        std::function<QString(const Row&)> accessible{};
    };
    using Actions = std::function<QList<RowAction>(const Row&)>;

    // A cell text of one optional text member: the text, else `fallback`.
    // (A template, so a model of rows that are no class is still a model.)
    template <class R = Row>
    static std::function<QString(const Row&)> textOf(std::optional<QString> R::*member, QString fallback = QStringLiteral("N/A"))
    {
        return [member, fallback](const Row& row) { return (row.*member).value_or(fallback); };
    }

    // The actions column: header "ACTION", showing the first action's text.
    static Column actionsCell(QString header = QStringLiteral("ACTION"))
    {
        Column c;
        c.headerText = std::move(header);
        c.actions = true;
        c.onCard = false;
        c.alignment = Qt::AlignCenter;
        return c;
    }

    // The actions column headed by a translation key, shown in capitals.
    static Column keyedActionsCell(QString headerKey)
    {
        Column c = actionsCell(QString());
        c.headerKey = std::move(headerKey);
        return c;
    }

    // `c` with `text` as its cell text and as its tooltip (a cut cell read whole on hover).
    static Column withText(Column c, std::function<QString(const Row&)> text)
    {
        c.tooltip = text;
        c.text = std::move(text);
        return c;
    }

    explicit ColumnTableModel(QList<Column> columns, Actions actions = {}, QObject* parent = nullptr)
        : ColumnModelBase(parent), _columns(std::move(columns)), _actions(std::move(actions))
    {
    }

    void setRows(QList<Row> rows)
    {
        beginResetModel();
        _rows = std::move(rows);
        endResetModel();
    }
    // Adds rows at the end (a next page on narrow windows) without a reset,
    // so the view keeps its scroll position.
    void appendRows(const QList<Row>& rows)
    {
        if (rows.isEmpty())
            return;
        beginInsertRows({}, int(_rows.size()), int(_rows.size() + rows.size()) - 1);
        _rows.append(rows);
        endInsertRows();
    }
    // A list's rows as they now are: appended when they extend the rows shown
    // (a next page keeps the cards' scroll), else replaced when they differ.
    void showRows(const QList<Row>& rows)
    {
        if (!_rows.isEmpty() && rows.size() > _rows.size() && rows.mid(0, _rows.size()) == _rows)
            appendRows(rows.mid(_rows.size()));
        else if (rows != _rows)
            setRows(rows);
    }
    const QList<Row>& rows() const { return _rows; }
    const Row& row(int i) const { return _rows.at(i); }
    // Each row's accessible description (a card's name, "cash-row-3"); none: no description.
    void setRowName(std::function<QString(int row)> name) { _rowName = std::move(name); }
    const QList<Column>& columns() const { return _columns; }
    // Each row's background across its cells (an unread row's tint); invalid: none.
    void setRowBackground(std::function<QColor(const Row&)> background) { _background = std::move(background); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_columns.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= _rows.size() || index.column() >= _columns.size())
            return {};
        const Column& c = _columns.at(index.column());
        const Row& r = _rows.at(index.row());
        switch (role) {
        case Qt::AccessibleDescriptionRole:
            return _rowName ? QVariant(_rowName(index.row())) : QVariant();
        case Qt::AccessibleTextRole:
            if (c.accessible)
                return c.accessible(r);
            if (!c.actions && c.subText) {
                const QString sub = c.subText(r);
                const QString text = c.text ? c.text(r) : QString();
                return sub.isEmpty() ? text : text + QStringLiteral(", ") + sub;
            }
            [[fallthrough]];
        case Qt::DisplayRole:
            // An actions cell with a text of its own shows it (a "⋮" mark) whatever the actions.
            if (c.actions && c.text && role == Qt::DisplayRole)
                return c.text(r);
            if (c.actions) {
                const QList<RowAction> a = rowActions(index.row());
                if (role == Qt::AccessibleTextRole && a.size() == 1 && !a.first().accessibleName.isEmpty())
                    return a.first().accessibleName;
                return a.size() == 1 ? a.first().text : (a.isEmpty() ? QString() : QStringLiteral("Actions"));
            }
            if (!c.text)
                return QString();
            return c.badge || c.worded ? valueInWords(c.text(r)) : c.text(r);
        case Qt::TextAlignmentRole:
            return int(c.alignment);
        case Qt::ForegroundRole: {
            const QColor color = c.color ? c.color(r) : QColor();
            return color.isValid() ? QVariant(color) : QVariant();
        }
        case Qt::DecorationRole:
            return c.decoration ? c.decoration(r) : QVariant();
        case Qt::ToolTipRole:
            if (c.actions) {
                if (c.tooltip)
                    return c.tooltip(r);
                // A cell with no words (an icon) names its single action.
                const QString shown = data(index, Qt::DisplayRole).toString();
                const QList<RowAction> a = shown.isEmpty() ? rowActions(index.row()) : QList<RowAction>();
                if (a.size() == 1)
                    return a.first().tooltip.isEmpty() ? a.first().text : a.first().tooltip;
                return shown;
            }
            return c.tooltip ? QVariant(c.tooltip(r)) : QVariant();
        case Qt::FontRole: {
            const int weight = c.weightOf ? c.weightOf(r) : c.weight;
            if (weight != QFont::Normal) {
                QFont f;
                f.setWeight(QFont::Weight(weight));
                return f;
            }
            return {};
        }
        case Qt::BackgroundRole: {
            const QColor background = _background ? _background(r) : QColor();
            return background.isValid() ? QVariant(background) : QVariant();
        }
        case BadgeRole:
            return c.badge;
        case ActionsCellRole:
            return c.actions;
        case OnCardRole:
            return c.onCard && (!c.onCardWhile || c.onCardWhile());
        case ValueRole:
            return c.value ? c.value(r) : QVariant();
        case CardTextRole:
            if (!c.cardText)
                return data(index, Qt::DisplayRole);
            return c.badge || c.worded ? valueInWords(c.cardText(r)) : c.cardText(r);
        case SubTextRole:
            return c.subText ? c.subText(r) : QString();
        case CardColorRole:
            return c.cardColor ? QVariant(c.cardColor(r)) : data(index, Qt::ForegroundRole);
        case CardLabelRole:
            return c.cardLabel.isEmpty() ? headerData(index.column(), Qt::Horizontal, Qt::DisplayRole) : c.cardLabel;
        case Qt::SizeHintRole:
            return c.width > 0 ? QVariant(QSize(c.width, 52)) : QVariant();
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= _columns.size())
            return {};
        const Column& c = _columns.at(section);
        if (role == Qt::DisplayRole)
            return c.headerKey.isEmpty() ? c.headerText : c.headerUpper ? trKey(c.headerKey).toUpper() : trKey(c.headerKey);
        if (role == Qt::TextAlignmentRole)
            return int(c.alignment);
        return {};
    }

    int actionsColumn() const override
    {
        for (int i = 0; i < _columns.size(); ++i)
            if (_columns.at(i).actions)
                return i;
        return -1;
    }
    QList<RowAction> rowActions(int row) const override
    {
        return _actions && row >= 0 && row < _rows.size() ? _actions(_rows.at(row)) : QList<RowAction>();
    }

private:
    QList<Column> _columns;
    Actions _actions;
    QList<Row> _rows;
    std::function<QString(int)> _rowName;
    std::function<QColor(const Row&)> _background;
};
