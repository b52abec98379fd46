#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "ui/dialogs/modal_host.h"
#include "ui/widgets/busy_button.h"

class QKeyEvent;

class QLabel;
class QVBoxLayout;
class QVariantAnimation;

// The six-digit code entry: one line edit drawn as six boxes. Only digits
// enter it, never more than six; a paste keeps the digits of what was copied.
class CodeDigitsField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int digits = 6;
    explicit CodeDigitsField(QWidget* parent = nullptr);

    void setColors(const QColor& digit, const QColor& fill, const QColor& border, const QColor& focusBorder,
                   const QColor& hint);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Digits of a text, at most six (what a paste keeps).
    static QString digitsOf(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _digit, _fill, _border, _focusBorder, _hint;
};

// A round badge holding one icon: a flat fill or a diagonal gradient, with
// an optional soft glow.
class IconBadge : public QWidget {
    Q_OBJECT
public:
    IconBadge(const QString& icon, int diameter, int iconSize, QWidget* parent = nullptr);
    void setFlat(const QColor& fill, const QColor& iconColor);
    void setGradient(const QColor& from, const QColor& to, const QColor& iconColor, const QColor& glow);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString _icon;
    int _diameter, _iconSize;
    QColor _from, _to, _iconColor = Qt::white, _glow = Qt::transparent;
};

namespace SignInControls {
// Keeps a line edit and a text property of a controller equal both ways.
template <class Obj>
void bindText(QLineEdit* field, Obj* obj, const QString& initial, void (Obj::*setter)(const QString&),
              void (Obj::*changed)(const QString&))
{
    field->setText(initial);
    QObject::connect(field, &QLineEdit::textChanged, obj, [obj, setter](const QString& t) { (obj->*setter)(t); });
    QObject::connect(obj, changed, field, [field](const QString& t) {
        if (field->text() != t)
            field->setText(t);
    });
}

// A labelled field of the forgot and reset dialogs: small label above a
// filled box with a leading icon. The field carries the label as its
// accessible name.
struct LabelledField {
    QWidget* box = nullptr;
    QLabel* label = nullptr;
    QLineEdit* field = nullptr;
};
LabelledField dialogField(const QString& objectName, const QString& label, const QString& icon, QWidget* parent);
// A text button in grey 600 ("Cancel" of the dialogs).
QPushButton* greyTextButton(const QString& objectName, const QString& text, QWidget* parent);
// The full-width primary button of the dialogs.
BusyButton* primaryButton(const QString& objectName, const QString& text, int height, int radius, QWidget* parent);
// The frame of the forgot- and reset-password dialogs, built into `dialog`:
// a card that stays white in both themes (500 wide on desktop widths, as wide
// as the window allows otherwise) whose column scrolls when space runs short,
// starting with the round badge, the title and the subtitle. Returns the
// column for the dialog's own fields and buttons.
QVBoxLayout* passwordCardFrame(QWidget* dialog, QWidget* context, const QString& icon, const QColor& accent,
                               const QString& title, const QString& subtitle);
// A busy button follows its request's flag: spinner on and pressing off
// while it runs.
template <class Obj>
void followBusy(BusyButton* button, Obj* obj, bool running, void (Obj::*changed)(bool))
{
    auto apply = [button](bool busy) {
        button->setBusy(busy);
        button->setEnabled(!busy);
    };
    apply(running);
    QObject::connect(obj, changed, button, apply);
}
// Closes the modal layer holding `content` with the result.
void closeLayer(QWidget* content, int result);
// Esc is this desktop's back request: it closes a sign-in dialog as a step back
// (what was typed stays), but not while its request runs. True when it was Esc.
bool closeOnEscape(QWidget* content, QKeyEvent* event, bool busy);
// Shows `content` as a modal layer of `window` and completes with the result
// it closed with.
QCoro::Task<int> showModal(QWidget* content, ModalHost::Options options, QWidget* window);
// "OR" between two thin lines.
QWidget* orDivider(bool dark, QWidget* parent);
}
