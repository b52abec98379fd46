/*
 * Builds a button for each choice and restyles them all whenever the selection changes. A press
 * only emits pressed(); the filled pill moves once the owner calls select(). A pill is recognised
 * by its text, both in pill() and in restyle(), so the texts must differ and stay as they were
 * given.
 */
#include "ui/widgets/pill_strip.h"

#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPushButton>

PillStrip::PillStrip(const QStringList& choices, const QString& namePrefix, QWidget* parent) : QWidget(parent)
{
    setObjectName(namePrefix + QStringLiteral("Strip"));
    // A QWidget subclass paints a style sheet's background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    for (const QString& choice : choices) {
        auto* b = new QPushButton(choice, this);
        b->setObjectName(namePrefix + choice);
        b->setAccessibleName(choice);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, choice] { Q_EMIT pressed(choice); });
        row->addWidget(b);
        _pills << b;
    }
    restyle();
}

QPushButton* PillStrip::pill(const QString& choice) const
{
    for (QPushButton* b : _pills)
        if (b->text() == choice)
            return b;
    return nullptr;
}

// A choice that matches no pill is still stored and leaves every pill unfilled, which is also how
// the strip starts.
void PillStrip::select(const QString& choice)
{
    if (_selected == choice)
        return;
    _selected = choice;
    restyle();
}

void PillStrip::restyle()
{
    const AppTheme theme = ThemeController::current();
    // The #name selector keeps the strip's background off its child buttons, so the object name
    // must be set before this runs, as the constructor does.
    setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 18px; }")
                      .arg(objectName(), UiKit::css(theme.dark ? Material::grey800 : Material::grey200)));
    for (QPushButton* b : _pills) {
        const bool on = b->text() == _selected;
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 14px; padding: 6px 14px; background: %1;"
                                        " color: %2; font-weight: %3; }")
                             .arg(on ? UiKit::css(theme.primary) : QStringLiteral("transparent"),
                                  UiKit::css(on ? QColor(Qt::white) : (theme.dark ? Material::grey400 : Material::grey700)),
                                  on ? QStringLiteral("600") : QStringLiteral("400")));
        // The chosen pill's bolder words are wider: the rows holding the strip measure it anew.
        b->updateGeometry();
    }
}
