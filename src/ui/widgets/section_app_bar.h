#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "ui/widgets/section_drawer.h"

class PlainLabel;
class QHBoxLayout;
class QToolButton;

// A section host's bar below desktop widths: the menu button that opens the
// drawer of the host's sections, the title of the section shown, and room
// for a control at its end. Beside an open side bar (a tablet window whose
// user unfolded it), which offers the sections, it has no menu and shows only
// to carry such a control. From desktop widths it hides.
class SectionAppBar : public QWidget {
    Q_OBJECT
public:
    struct Names {
        QString bar{};
        QString menu{};
        QString title{};
    };
    // `menuText` is the menu button's tooltip and accessible name.
    SectionAppBar(const QString& title, const QString& menuText, const Names& names, QWidget* parent = nullptr);

    QToolButton* menuButton() const { return _menu; }
    PlainLabel* title() const { return _title; }
    // A control at the bar's end; one that stretches takes the room the title had.
    void addAction(QWidget* action, int stretch = 0);

    // The drawer of `sections` with `current` highlighted: the entry pressed
    // reaches `chosen` once the drawer has gone (a dismissal only closes it).
    // Nothing arrives once `context` is gone.
    static void openSectionDrawer(QWidget* context, QList<SectionDrawer::Section> sections, int current,
                                  SectionDrawer::Options options, std::function<void(int)> chosen, const QString& tag);

Q_SIGNALS:
    void menuPressed();

protected:
    bool event(QEvent* event) override;

private:
    void follow();
    bool offersMenu() const;
    bool shows() const;

    QToolButton* _menu;
    PlainLabel* _title;
    QHBoxLayout* _row;
    bool _hasActions = false;
};
