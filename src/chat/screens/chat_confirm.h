#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

// The chat's confirmation dialogs, in the two looks they come in: the
// conversation header's dialogs (a glyph before the title, the buttons at
// the end) and the info panels' cards (560 wide, a round badge over the
// centred title and message, Cancel and the confirm button side by side).
// A click outside, Esc and Cancel all answer no.
namespace ChatConfirm {

enum class Look { Dialog, Card };

struct Options {
    QString title{};
    QString message{};
    QString confirmText{};
    QString cancelText = QStringLiteral("Cancel");
    QColor confirmColour{};      // the filled confirm button's colour
    bool confirmAsText = false;  // a text button in confirmColour instead of a filled one
    QString icon{};              // the glyph before the title (or on the badge); empty: none
    QColor iconColour{};
    QString checkLabel{};        // a check box under the message, unticked at first; empty: none
    Look look = Look::Dialog;
    QString objectName = QStringLiteral("chatConfirm");
};

struct Answer {
    bool confirmed = false;
    bool checked = false;
};

QCoro::Task<Answer> show(QWidget* context, Options options);

// "Warning" with the warning message, "Proceed" in orange; only then the
// final step in red. True only when both were confirmed.
struct TwoStep {
    QString warningMessage;
    QString finalTitle;
    QString finalMessage;
    QString confirmText;
    QString finalIcon = QStringLiteral("alert-triangle");
};
QCoro::Task<bool> twoStep(QWidget* context, TwoStep texts, Look look);

// The texts of the two uses.
TwoStep clearChatTexts();
TwoStep deleteGroupTexts();

// The report form: "Category" and "Detailed Reason"; the reason, or none when closed without "Continue".
QCoro::Task<std::optional<QString>> reportForm(QWidget* context);

// A small question with "No" and "Yes"; a dismissal answers no.
QCoro::Task<bool> yesNo(QWidget* context, QString title, QString message);

} // namespace ChatConfirm
