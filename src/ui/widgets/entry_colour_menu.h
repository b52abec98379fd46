#pragma once

#include <QAction>
#include <QColor>
#include <QMenu>
#include <QPalette>
#include <QStyleOptionMenuItem>
#include <QVariant>

// A menu whose entries may draw their text in a colour of their own (a red
// "Archive" or "Sign Out"). The colour goes through the palette, so a style
// sheet's text colour must not be set on the menu: it would win.
class EntryColourMenu : public QMenu {
public:
    using QMenu::QMenu;
    static constexpr QPalette::ColorRole textRoles[] = {QPalette::Text, QPalette::ButtonText, QPalette::WindowText,
                                                        QPalette::HighlightedText};

    static void setEntryColour(QAction* action, const QColor& colour) { action->setProperty("entryColor", colour); }

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override
    {
        QMenu::initStyleOption(option, action);
        const QVariant colour = action ? action->property("entryColor") : QVariant();
        if (!colour.isValid())
            return;
        for (QPalette::ColorRole role : textRoles)
            option->palette.setColor(role, colour.value<QColor>());
    }
};
