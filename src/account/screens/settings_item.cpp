/*
 * Draws a clickable settings row as a button whose content is a layout of icon, label and optional
 * trailing widget. The child widgets paint themselves, and the button adds only a tint behind them
 * for hover, focus or press. Enter and leave events keep the hover flag and ask for a repaint.
 */
#include "account/screens/settings_item.h"

#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

SettingsItem::SettingsItem(const QIcon& icon, const QString& label, QWidget* trailing, QWidget* parent)
    : QAbstractButton(parent), _trailing(trailing)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
    setText(label);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    auto* lead = new QLabel();
    lead->setTextFormat(Qt::PlainText);
    lead->setPixmap(icon.pixmap(22, 22));
    lead->setFixedSize(22, 22);
    row->addWidget(lead);
    _label = new PlainLabel(label);
    _label->styled(15, 500, ThemeController::current().textPrimary);
    row->addWidget(_label, 1);
    if (_trailing)
        row->addWidget(_trailing, 0, Qt::AlignVCenter);
}

// The text lives in three places, the visible label, the button and the accessible name, and they
// must change together.
void SettingsItem::setLabel(const QString& label)
{
    _label->setText(label);
    setText(label);
    setAccessibleName(label);
}

QString SettingsItem::label() const { return _label->text(); }

QWidget* SettingsItem::navigationIcon()
{
    return UiKit::iconLabel(QStringLiteral("chevron-right"), QStringLiteral("chevron-right"), Material::grey500, 16);
}

// The height is at least 52: a layout hint of 180 by 40 becomes 180 by 52.
QSize SettingsItem::sizeHint() const { return layout() ? layout()->sizeHint().expandedTo(QSize(0, 52)) : QSize(200, 52); }

void SettingsItem::paintEvent(QPaintEvent*)
{
    if (!_hover && !isDown() && !hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = ThemeController::current().primary;
    // A press wins over hover and focus, doubling the tint.
    c.setAlphaF(isDown() ? 0.12f : 0.06f);
    p.fillRect(rect(), c);
}

void SettingsItem::enterEvent(QEnterEvent*)
{
    _hover = true;
    update();
}

void SettingsItem::leaveEvent(QEvent*)
{
    _hover = false;
    update();
}
