/*
 * Builds the list of a property's units in one of three layouts and carries out what the user
 * picks from a unit's menu. The constructor filters the units out of its own copy of the property,
 * then shows an empty panel, a table inside a card, or one card per unit. Table rows and card
 * menus take their entries from the same PT::unitActions, and both end in runAction, which
 * navigates or starts a controller dialog without waiting for it. The widgets are built once from
 * that copy, so a changed property needs a new section.
 */
#include "properties/screens/property_units_section.h"

#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "properties/controllers/property_controller.h"
#include "properties/screens/property_details_text.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_views.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantMap>

namespace PT = PropertyDetailsText;
using UnitRowModel = ColumnTableModel<QJsonObject>;

namespace {

// Without a root router this does nothing, so a menu entry picked at that moment has no effect.
void unitsNavigate(const QString& path, const QVariant& args = {})
{
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(path, args);
}

// Sets just the header and the text source. Callers add weight, badge and colours to the returned
// value before the list goes to the model.
UnitRowModel::Column unitsColumn(const QString& header, std::function<QString(const QJsonObject&)> text)
{
    UnitRowModel::Column c{.headerText = header};
    c.text = std::move(text);
    return c;
}

// The list order is the order on screen, with the actions cell last. The lambdas work on the raw
// JSON of a row, so each cell is worked out from the unit itself and no extra row type is needed.
QList<UnitRowModel::Column> unitsColumns()
{
    auto label = unitsColumn(QStringLiteral("Unit Label"), [](const QJsonObject& u) { return PT::unitLabel(u); });
    label.weight = QFont::Medium;
    auto type = unitsColumn(QStringLiteral("Type"), [](const QJsonObject& u) { return PT::unitTypeText(u); });
    auto status = unitsColumn(QStringLiteral("Status"), [](const QJsonObject& u) { return PT::unitStatusText(u); });
    status.badge = true;
    status.color = [](const QJsonObject& u) { return PT::unitStatusColors(u.value(QStringLiteral("status"))).text; };
    // The key is captured as a bare pointer and the lambda lives on in the model's columns, so
    // callers have to pass a string literal or other text that outlives the model.
    auto count = [](const char* key, QColor colour, const QString& header) {
        auto c = unitsColumn(header, [key](const QJsonObject& u) {
            const QJsonValue v = u.value(QLatin1String(key));
            // A missing key and a null both read "N/A", while a count of 0 is a real value and
            // goes through valueText.
            return v.isUndefined() || v.isNull() ? QStringLiteral("N/A") : PT::valueText(v);
        });
        c.badge = true;
        c.alignment = Qt::AlignCenter;
        c.weight = QFont::Medium;
        c.color = [colour](const QJsonObject&) { return colour; };
        return c;
    };
    auto rent = unitsColumn(QStringLiteral("Rent"), [](const QJsonObject& u) { return PT::moneyText(u.value(QStringLiteral("rent_amount"))); });
    rent.weight = QFont::Bold;
    // QColor built from a plain number ignores the alpha byte, so this six-digit value is opaque.
    rent.color = [](const QJsonObject&) { return QColor(0x1E88E5); };
    auto commission = unitsColumn(QStringLiteral("Commission"),
                                  [](const QJsonObject& u) { return PT::percentText(u.value(QStringLiteral("agent_commission_rate"))); });
    commission.weight = QFont::Medium;
    commission.color = [](const QJsonObject&) { return QColor(0x8E24AA); };
    auto occupant = unitsColumn(QStringLiteral("Occupant"), [](const QJsonObject& u) { return PT::occupantCell(u).text; });
    // Text and colour both come from occupantCell, which keeps them in step: blue for a named
    // occupant, grey for whatever else the cell says.
    occupant.color = [](const QJsonObject& u) { return PT::occupantCell(u).named ? QColor(0x1976D2) : Material::grey600; };
    auto deposit = unitsColumn(QStringLiteral("Deposit"),
                               [](const QJsonObject& u) { return PT::moneyText(u.value(QStringLiteral("deposit_amount"))); });
    deposit.weight = QFont::Medium;
    return {label, type, status, count("bedrooms", QColor(0x303F9F), QStringLiteral("Bedrooms")),
            count("bathrooms", QColor(0x00796B), QStringLiteral("Bathrooms")), rent, commission, occupant, deposit,
            UnitRowModel::actionsCell(QStringLiteral("Actions"))};
}

PlainLabel* unitsHeading(int n)
{
    auto* h = PlainLabel::make(QStringLiteral("Property Units (%1)").arg(n), 16, 700, ThemeController::current().textPrimary,
                               QStringLiteral("unitsHeading"));
    return h;
}

// The click is not connected here; each caller hooks it up. The button has no parent until the
// caller puts it in a layout.
QPushButton* unitsAddButton(const QString& text, const QString& name)
{
    auto* b = new QPushButton(UiKit::icon(QStringLiteral("plus"), QStringLiteral("plus"), Qt::white, 16), text);
    b->setObjectName(name);
    UiKit::styleFilledButton(b, ThemeController::current().primary, 8, 13);
    return b;
}

// The value passes through PT::infoValue together with its label instead of being shown as given.
// The object name is built from the label, so rewording a label also renames the widget.
QWidget* unitsInfoRow(const QString& label, const QString& value)
{
    auto* w = new QWidget();
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(4);
    col->addWidget(PlainLabel::make(label, 12, 500, Material::grey600));
    auto* v = PlainLabel::make(PT::infoValue(label, value), 13, 600, ThemeController::current().textPrimary);
    v->setObjectName(QStringLiteral("unitFact_") + label);
    col->addWidget(v);
    return w;
}

} // namespace

PropertyUnitsSection::PropertyUnitsSection(PropertyController* controller, Property property, QString routeId, bool wide,
                                           QWidget* parent)
    : QWidget(parent), _c(controller), _property(std::move(property)), _routeId(std::move(routeId))
{
    setObjectName(QStringLiteral("propertyUnitsSection"));
    QList<QJsonObject> units;
    // Entries that are not JSON objects are dropped before anything is counted: four entries with
    // one null among them give "Property Units (3)" and three rows or cards. A property without a
    // list ends up like one with an empty list.
    if (_property.units)
        for (const QJsonValue& v : *_property.units)
            if (v.isObject())
                units.append(v.toObject());
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    const QColor primary = ThemeController::current().primary;
    // The narrow layout keeps its heading, with a count of 0, above the panel; the wide one shows
    // the panel alone. Returning here leaves _model null.
    if (units.isEmpty()) {
        if (!wide) {
            auto* head = new QHBoxLayout();
            head->addWidget(UiKit::iconLabel(QStringLiteral("building"), QStringLiteral("home"), primary, 20));
            head->addWidget(unitsHeading(0), 1);
            col->addLayout(head);
        }
        col->addWidget(emptyPanel());
        return;
    }
    if (wide) {
        QVBoxLayout* inner = nullptr;
        Card* card = UiKit::card(&inner, 0);
        card->setRadius(16);
        auto* head = new QHBoxLayout();
        // These margins belong to the heading row alone, so the table added below it is not inset
        // by them.
        head->setContentsMargins(20, 20, 20, 20);
        head->addWidget(UiKit::iconLabel(QStringLiteral("building"), QStringLiteral("home"), primary, 20));
        head->addWidget(unitsHeading(units.size()), 1);
        auto* add = unitsAddButton(QStringLiteral("Add Unit"), QStringLiteral("addUnitButton"));
        // A click handler cannot await, so the dialog's task is detached. Passing `this` as the
        // context ends the connection when the section is destroyed.
        connect(add, &QPushButton::clicked, this, [this] { fireAndForget(_c->showAddUnitDialog(_property), "properties"); });
        head->addWidget(add);
        inner->addLayout(head);
        inner->addWidget(buildTable(units));
        col->addWidget(card);
        return;
    }
    auto* head = new QHBoxLayout();
    head->addWidget(UiKit::iconLabel(QStringLiteral("building"), QStringLiteral("home"), primary, 20));
    head->addWidget(unitsHeading(units.size()), 1);
    col->addLayout(head);
    for (const QJsonObject& u : units)
        col->addWidget(buildCard(u));
}

// Brings its own add button, because the heading shown for an empty list has none.
QWidget* PropertyUnitsSection::emptyPanel()
{
    QVBoxLayout* inner = nullptr;
    Card* card = UiKit::card(&inner, 40);
    card->setObjectName(QStringLiteral("unitsEmptyPanel"));
    inner->addWidget(UiKit::iconLabel(QStringLiteral("building"), QStringLiteral("home"), Material::grey400, 56), 0, Qt::AlignHCenter);
    auto* text = PlainLabel::make(QStringLiteral("No units found"), 16, 500, Material::grey600, QStringLiteral("noUnitsText"));
    text->setAlignment(Qt::AlignCenter);
    inner->addWidget(text);
    inner->addSpacing(24);
    auto* add = unitsAddButton(QStringLiteral("Add First Unit"), QStringLiteral("addFirstUnitButton"));
    connect(add, &QPushButton::clicked, this, [this] { fireAndForget(_c->showAddUnitDialog(_property), "properties"); });
    inner->addWidget(add, 0, Qt::AlignHCenter);
    return card;
}

QWidget* PropertyUnitsSection::buildTable(const QList<QJsonObject>& units)
{
    // The model is a child of the section, since a Qt view does not take ownership of the model it
    // is given.
    auto* model = new UnitRowModel(unitsColumns(), [](const QJsonObject& u) { return PT::unitActions(u); }, this);
    model->setRows(units);
    _model = model;
    // The signal carries a row number, not the unit, so the unit is looked up in the model when
    // the action arrives.
    connect(model, &ColumnModelBase::rowActionRequested, this, [this, model](int row, const QString& key) {
        runAction(model->row(row), key);
    });
    auto* table = new ListTableView();
    table->setObjectName(QStringLiteral("unitsTable"));
    table->setAccessibleName(QStringLiteral("Property Units"));
    table->setModel(model);
    // The scroll bar is switched off below, so the table has to be tall enough for its whole
    // content: 52 for each unit and once more on top, plus 6. Three units give 52 * 4 + 6 = 214.
    table->setFixedHeight(52 * (units.size() + 1) + 6);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return table;
}

// The title row and the divider are there for each unit; the facts grid and the occupant box are
// left out when they would be empty.
QWidget* PropertyUnitsSection::buildCard(const QJsonObject& unit)
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 16);
    card->setObjectName(QStringLiteral("unitCard_") + PT::unitIdText(unit));
    card->setRadius(16);
    card->setBorder(Material::grey300);
    auto* top = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(UiKit::iconLabel(QStringLiteral("building"), QStringLiteral("home"), theme.primary, 18));
    titleRow->addWidget(PlainLabel::make(PT::unitLabel(unit), 15, 700, theme.textPrimary, QStringLiteral("unitCardLabel")), 1);
    left->addLayout(titleRow);
    const auto colours = PT::unitStatusColors(unit.value(QStringLiteral("status")));
    auto* badge = PlainLabel::make(PT::unitStatusText(unit), 11, 600, colours.text, QStringLiteral("unitStatusBadge"));
    // setStyleSheet replaces the whole sheet, so the new rules are appended to those the label
    // already has.
    badge->setStyleSheet(badge->styleSheet() + QStringLiteral("background: %1; border-radius: 6px; padding: 4px 10px;")
                                                   .arg(UiKit::css(colours.background)));
    left->addSpacing(8);
    left->addWidget(badge, 0, Qt::AlignLeft);
    top->addLayout(left, 1);
    auto* menuButton = UiKit::iconButton(QStringLiteral("dots-vertical"), QStringLiteral("menu-2"), QStringLiteral("Unit actions"),
                                         Material::grey600, 20);
    menuButton->setObjectName(QStringLiteral("unitMenuButton"));
    menuButton->setFixedHeight(32);
    // The unit is captured by value because the handler outlives the caller's list. The menu is
    // built afresh on each click.
    connect(menuButton, &QToolButton::clicked, this, [this, unit, menuButton] {
        auto* menu = new QMenu(menuButton);
        menu->setObjectName(QStringLiteral("unitCardMenu"));
        // popup returns at once, so the menu must live on the heap and delete itself on closing.
        // Without this each click would leave one more menu behind as a child of the button.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // QMenu hides the tooltips of its actions by default; the ones set below would not appear
        // without this.
        menu->setToolTipsVisible(true);
        menu->setMinimumWidth(150);
        for (const RowAction& a : PT::unitActions(unit)) {
            if (a.dividerBefore)
                menu->addSeparator();
            QAction* act = menu->addAction(a.text);
            act->setObjectName(a.key);
            act->setEnabled(a.enabled);
            act->setToolTip(a.tooltip);
            // The key is copied out of the entry because `a` is gone when the loop ends, before
            // the user chooses.
            connect(act, &QAction::triggered, this, [this, unit, key = a.key] { runAction(unit, key); });
        }
        menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
    });
    top->addWidget(menuButton, 0, Qt::AlignTop);
    col->addLayout(top);
    col->addSpacing(16);
    col->addWidget(UiKit::divider());
    col->addSpacing(16);

    const QList<PT::InfoRow> facts = PT::unitFacts(unit);
    if (!facts.isEmpty()) {
        auto* grid = new QGridLayout();
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(12);
        for (int i = 0; i < facts.size(); ++i) {
            // A last fact at an even index has no neighbour and spans both columns. With five
            // facts, index 4 fills row 2 alone; with four, index 3 is odd and nothing spans.
            const bool alone = i == facts.size() - 1 && i % 2 == 0;
            grid->addWidget(unitsInfoRow(facts[i].label, facts[i].value), i / 2, i % 2, 1, alone ? 2 : 1);
        }
        col->addLayout(grid);
    }
    // Only when the status says occupied (any case) or a creator is named.
    const bool occupied = PT::isOccupied(unit.value(QStringLiteral("status")));
    const QJsonValue creator = unit.value(QStringLiteral("creator_name"));
    const bool hasCreator = !creator.isUndefined() && !creator.isNull();
    if (occupied || hasCreator) {
        col->addSpacing(16);
        auto* box = new QWidget();
        box->setObjectName(QStringLiteral("unitOccupantBox"));
        box->setAttribute(Qt::WA_StyledBackground);
        QColor tint = theme.primary;
        tint.setAlphaF(0.05);
        // The rule names the box by its object name, so the tint and the rounded corners do not
        // spread to the labels inside it.
        box->setStyleSheet(QStringLiteral("#unitOccupantBox { background: %1; border-radius: 8px; }").arg(UiKit::css(tint)));
        auto* bcol = new QVBoxLayout(box);
        bcol->setContentsMargins(12, 12, 12, 12);
        if (occupied) {
            // An occupied unit without an occupant name still gets its row, reading "Occupied".
            const QJsonValue name = unit.value(QStringLiteral("occupant_name"));
            const bool named = !name.isUndefined() && !name.isNull();
            bcol->addWidget(unitsInfoRow(QStringLiteral("Occupant"), named ? PT::valueText(name) : QStringLiteral("Occupied")));
        }
        if (hasCreator)
            bcol->addWidget(unitsInfoRow(QStringLiteral("Created By"), PT::valueText(creator)));
        col->addWidget(box);
    }
    return card;
}

// Reached from the table's signal and from the card menus. A key that matches no branch is
// ignored.
void PropertyUnitsSection::runAction(const QJsonObject& unit, const QString& key)
{
    const QString unitId = PT::unitIdText(unit);
    const QString propertyName = _property.propertyName.value_or(QStringLiteral("Property"));
    if (key == QLatin1String("view")) {
        unitsNavigate(Routes::agentPropertyUnitDetailPath(_routeId, unitId));
    } else if (key == QLatin1String("files")) {
        QVariantMap args;
        // Passes the id as its JSON value turned into a variant, not the text form used in paths.
        args.insert(QStringLiteral("initialUnitId"), unit.value(QStringLiteral("id")).toVariant());
        unitsNavigate(Routes::agentPropertyFilesPath(_routeId), args);
    } else if (key == QLatin1String("edit")) {
        fireAndForget(_c->showUpdateUnitDialog(_routeId, propertyName, unit), "properties");
    } else if (key == QLatin1String("allocate")) {
        // Checked here as well as in the menu, since runAction is public and can be called without
        // going through a menu entry.
        if (PT::isOccupied(unit.value(QStringLiteral("status"))))
            return;
        fireAndForget(_c->showAllocateUnitDialog(_routeId, propertyName, unit), "properties");
    } else if (key == QLatin1String("delete")) {
        if (PT::isOccupied(unit.value(QStringLiteral("status"))))
            return;
        const QJsonValue label = unit.value(QStringLiteral("unit_label"));
        const QString name = label.isUndefined() || label.isNull() ? QStringLiteral("Unit") : PT::valueText(label);
        // The lambda captures nothing on purpose: a coroutine's captures die with the lambda
        // object, while its parameters are copied into the coroutine frame and stay valid across
        // the wait.
        fireAndForget([](PropertyController* c, QString p, QString u, QString n) -> QCoro::Task<void> {
            co_await c->archiveUnit(p, u, n);
        }(_c, _routeId, unitId, name), "properties");
    }
}
