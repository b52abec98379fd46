/*
 * Builds the small pieces that expense forms share: combo boxes, readers of account rows and a
 * tinted balance panel. The readers take raw JSON objects and cope with fields that are missing,
 * null or of another type. The balance panel compares no amounts itself: the caller passes
 * finished texts, and a non-empty warning alone turns it to its short state. The panel has no fill
 * or border until setState first runs.
 */
#include "expenses/screens/expense_form_parts.h"

#include "ui/dialogs/loading_card.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QVBoxLayout>
#include <cmath>

namespace ExpenseFormParts {

// The row comes back without a parent, so the caller has to place it; its layout takes over both
// the box and the ring. `spinner` must not be null: it receives the ring, which starts hidden and
// is the caller's to show.
QWidget* pickRow(QComboBox* box, DotSpinner** spinner)
{
    auto* row = new QWidget();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(box, 1);
    auto* ring = new DotSpinner(ThemeController::current().primary, 20);
    ring->setAccessibleName(QStringLiteral("Loading"));
    ring->hide();
    h->addWidget(ring);
    *spinner = ring;
    return row;
}

QComboBox* methodBox(const QString& objectName)
{
    auto* box = new QComboBox();
    box->setObjectName(objectName);
    box->setStyleSheet(UiKit::fieldStyle());
    // The item data is the method key that the payment dialog compares with. The prompt is an
    // ordinary item with empty data, so picking it again clears the method.
    box->addItem(QStringLiteral("Please select payment method"), QString());
    box->addItem(QStringLiteral("Bank"), QStringLiteral("bank"));
    box->addItem(QStringLiteral("Cash"), QStringLiteral("cash"));
    return box;
}

std::optional<Money> balanceOf(const QJsonObject& account, bool availableToo)
{
    const auto read = [&account](const char* key) -> std::optional<Money> {
        const QJsonValue v = account.value(QLatin1String(key));
        if (v.isDouble())
            return Money::read(v);
        if (v.isString()) {
            bool ok = false;
            const double d = v.toString().trimmed().toDouble(&ok);
            if (ok)
                return Money::readDouble(d);
        }
        return std::nullopt;
    };
    const QJsonValue current = account.value(QStringLiteral("current_balance"));
    // Only a missing or null current_balance lets available_balance stand in. One that is present
    // but unreadable, such as the text "abc", gives none.
    if (!current.isUndefined() && !current.isNull())
        return read("current_balance");
    return availableToo ? read("available_balance") : std::nullopt;
}

QString accountLabel(const QJsonObject& account)
{
    const auto text = [&account](const char* key) {
        const QJsonValue v = account.value(QLatin1String(key));
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    const QString name = text("account_name").value_or(text("name").value_or(QStringLiteral("Account")));
    const QJsonValue number = account.value(QStringLiteral("account_number"));
    // toInteger keeps every digit of a numeric account number; QString::number on the double
    // itself would turn 1234567890 into "1.23457e+09". With no number the label ends after the
    // dash.
    const QString digits = number.isString() ? number.toString() : number.isDouble() ? QString::number(number.toInteger()) : QString();
    return name + QStringLiteral(" - ") + digits;
}

} // namespace ExpenseFormParts

ExpenseBalanceBox::ExpenseBalanceBox(const QString& objectName, QWidget* parent) : QFrame(parent)
{
    setObjectName(objectName);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* box = new QFrame();
    box->setObjectName(objectName + QStringLiteral("Panel"));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(12, 10, 12, 10);
    _label = PlainLabel::make(QString(), 13, 600, Material::blue, objectName + QStringLiteral("Label"));
    _balance = PlainLabel::make(QString(), 14, 700, Material::blue, objectName + QStringLiteral("Amount"));
    line->addWidget(_label, 1);
    line->addWidget(_balance);
    col->addWidget(box);
    _warningRow = new QWidget();
    auto* warn = new QHBoxLayout(_warningRow);
    warn->setContentsMargins(2, 0, 2, 0);
    warn->setSpacing(6);
    warn->addWidget(UiKit::iconLabel(QStringLiteral("alert-triangle"), QStringLiteral("alert-circle"), Material::orange, 16));
    _warning = PlainLabel::make(QString(), 12, 500, Material::orange, objectName + QStringLiteral("Warning"));
    _warning->setWordWrap(true);
    warn->addWidget(_warning, 1);
    col->addWidget(_warningRow);
    _warningRow->hide();
}

void ExpenseBalanceBox::setState(const QString& label, const QString& balance, const QString& warning)
{
    _short = !warning.isEmpty();
    const QColor ink = _short ? Material::red600 : Material::blue;
    QColor fill = ink;
    fill.setAlphaF(0.08);
    // The panel is found by the name the constructor derived from objectName, so renaming the box
    // later would leave the panel unstyled. The #id selector keeps the border and fill off the
    // labels inside it.
    if (auto* panel = findChild<QFrame*>(objectName() + QStringLiteral("Panel")))
        panel->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                                 .arg(panel->objectName(), UiKit::css(fill), UiKit::css(ink)));
    _label->setText(label);
    _balance->setText(balance);
    for (PlainLabel* l : {_label, _balance})
        l->setStyleSheet(QStringLiteral("color: %1;").arg(UiKit::css(ink)));
    _warning->setText(warning);
    _warningRow->setVisible(_short);
}
