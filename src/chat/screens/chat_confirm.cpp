/*
 * Builds the chat's confirmation boxes and the report form, and turns the way they close into a
 * value the caller can await. show() is the base: twoStep() and yesNo() fill in Options and call
 * it, so button wiring and dismissal are handled in one place. reportForm() uses FormDialog
 * instead, because it has fields to read. Values entered in a dialog are copied into shared
 * storage while its widgets exist and read after the wait, since the widgets may be gone by then.
 */
#include "chat/screens/chat_confirm.h"

#include "chat/models/chat_labels.h"
#include "chat/screens/chat_screen_style.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>
#include <memory>

namespace ChatConfirm {

namespace {

// The second colour is for the disabled state only, where the button turns grey whatever its fill.
QString confirmFilledStyle(const QColor& fill)
{
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 9px 18px;"
                          " font-weight: 600; } QPushButton:disabled { background: %2; }")
        .arg(UiKit::css(fill), UiKit::css(Material::grey400));
}

// The outlined form is the card's Cancel button. The plain form serves the dialog's Cancel, and
// also the confirm button when confirmAsText is set, with the confirm colour as its text colour.
QString cancelStyle(const QColor& text, bool outlined)
{
    if (outlined)
        return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 8px;"
                              " padding: 9px 18px; }")
            .arg(UiKit::css(text), UiKit::css(Material::grey400));
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: 9px 14px; }")
        .arg(UiKit::css(text));
}

} // namespace

// Builds the box for the requested look, shows it and waits. The options are taken by value, so
// they live in the coroutine's frame and a caller's temporary may end during the wait.
QCoro::Task<Answer> show(QWidget* context, Options options)
{
    const bool dark = ChatStyle::isDark();
    const AppTheme theme = ThemeController::current();
    const bool card = options.look == Look::Card;
    auto* box = new Card();
    box->setObjectName(options.objectName);
    box->setAccessibleName(options.title);
    box->setFill(dark ? ChatStyle::darkSurface() : QColor(Qt::white));
    box->setRadius(16);
    box->setShadow(Material::withOpacity(Material::black, 0.2), QPointF(0, 4), 12);
    // The card has one width whatever its text; the dialog grows with its content between 320 and
    // 480.
    if (card)
        box->setFixedWidth(560);
    else {
        box->setMinimumWidth(320);
        box->setMaximumWidth(480);
    }
    const QColor text = dark ? QColor(Qt::white) : theme.textPrimary;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 18);
    column->setSpacing(14);
    if (card) {
        if (!options.icon.isEmpty()) {
            auto* badge = UiKit::iconLabel(options.icon, QStringLiteral("alert-triangle"), options.iconColour, 30);
            badge->setObjectName(QStringLiteral("confirmBadge"));
            // The radius of 30 used below is half of this side, which makes the badge a circle.
            // Changing the size means changing the radius too.
            badge->setFixedSize(60, 60);
            badge->setAlignment(Qt::AlignCenter);
            badge->setAttribute(Qt::WA_StyledBackground);
            badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 30px;")
                                     .arg(UiKit::css(Material::withOpacity(options.iconColour, 0.15))));
            column->addWidget(badge, 0, Qt::AlignHCenter);
        }
        auto* title = PlainLabel::make(options.title, 19, 700, text, QStringLiteral("dialogTitle"))->wrapped();
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
    } else {
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        if (!options.icon.isEmpty())
            row->addWidget(UiKit::iconLabel(options.icon, QStringLiteral("alert-triangle"), options.iconColour, 24));
        // The stretch of 1 gives the title all the width the icon leaves, so a long title wraps
        // inside the row.
        row->addWidget(PlainLabel::make(options.title, 19, 700, text, QStringLiteral("dialogTitle"))->wrapped(), 1);
        column->addLayout(row);
    }
    auto* message = PlainLabel::make(options.message, 15, 400, dark ? Material::grey400 : Material::grey800,
                                     QStringLiteral("dialogMessage"))
                        ->wrapped();
    if (card)
        message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    // Stays null when no label is given; the connection further down tests for that.
    QCheckBox* check = nullptr;
    if (!options.checkLabel.isEmpty()) {
        check = new QCheckBox(options.checkLabel);
        check->setObjectName(QStringLiteral("confirmCheck"));
        check->setAccessibleName(options.checkLabel);
        column->addWidget(check, 0, card ? Qt::AlignHCenter : Qt::AlignLeft);
    }
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    auto* cancel = new QPushButton(options.cancelText);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setCursor(Qt::PointingHandCursor);
    // The card pairs an outlined Cancel in the text colour with the confirm button; the dialog
    // uses a plain one in the theme's primary colour.
    cancel->setStyleSheet(cancelStyle(card ? text : theme.primary, card));
    auto* confirm = new QPushButton(options.confirmText);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setCursor(Qt::PointingHandCursor);
    // A default QColor is invalid, so options without a colour get a red button.
    const QColor colour = options.confirmColour.isValid() ? options.confirmColour : QColor(Material::red);
    confirm->setStyleSheet(options.confirmAsText ? cancelStyle(colour, false) : confirmFilledStyle(colour));
    // Equal stretches make the card's two buttons share the row half and half. In the dialog the
    // leading stretch takes the free space and pushes both to the right.
    if (card) {
        buttons->addWidget(cancel, 1);
        buttons->addWidget(confirm, 1);
    } else {
        buttons->addStretch(1);
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
    }
    column->addLayout(buttons);
    // The host is looked up at the click, because the box is not inside one yet when this is
    // connected. Passing box as the context ends the connection together with the box.
    QObject::connect(cancel, &QPushButton::clicked, box, [box] {
        if (ModalHost* h = ModalHost::hostOf(box))
            h->finish(ModalHost::Rejected);
    });
    QObject::connect(confirm, &QPushButton::clicked, box, [box] {
        if (ModalHost* h = ModalHost::hostOf(box))
            h->finish(ModalHost::Accepted);
    });
    // The box's state is read when it closes: it is gone after the wait.
    auto ticked = std::make_shared<bool>(false);
    // The shared value starts false, like the box itself, and follows every toggle: ticking and
    // then unticking leaves false.
    if (check)
        QObject::connect(check, &QCheckBox::toggled, box, [ticked](bool on) { *ticked = on; });
    const int result = co_await DialogUtils::showDialog(box, {}, context);
    // The tick is reported even when the dialog was dismissed, so callers must test confirmed
    // before acting on checked.
    co_return Answer{result == ModalHost::Accepted, *ticked};
}

// Shows the warning and then the final question in the same look. The second is built only after
// the first is confirmed, and its answer is the result.
QCoro::Task<bool> twoStep(QWidget* context, TwoStep texts, Look look)
{
    QPointer<QWidget> where(context);
    Options first;
    first.title = QStringLiteral("Warning");
    first.message = texts.warningMessage;
    first.confirmText = QStringLiteral("Proceed");
    first.confirmColour = Material::orange;
    first.icon = QStringLiteral("alert-triangle");
    first.iconColour = Material::orange;
    first.look = look;
    first.objectName = QStringLiteral("chatWarning");
    const Answer proceed = co_await show(context, first);
    // The widget under the dialogs may have been destroyed during the first one. That counts as a
    // no, so the caller does not act on a half-finished confirmation.
    if (!proceed.confirmed || !where)
        co_return false;
    Options last;
    last.title = texts.finalTitle;
    last.message = texts.finalMessage;
    last.confirmText = texts.confirmText;
    last.confirmColour = Material::red;
    last.icon = texts.finalIcon;
    last.iconColour = Material::red;
    last.look = look;
    last.objectName = QStringLiteral("chatFinalConfirm");
    const Answer final = co_await show(where, last);
    co_return final.confirmed;
}

// The strings are matched by position to TwoStep's fields: warning, final title, final message,
// button text, icon. Reordering those fields would silently mix up the texts here and in
// deleteGroupTexts.
TwoStep clearChatTexts()
{
    return {QStringLiteral("Clearing this chat will permanently remove all messages and attachments between you and this user. "
                           "This action cannot be undone.\n\nDo you wish to proceed?"),
            QStringLiteral("Confirm Clear Chat"),
            QStringLiteral("Are you absolutely sure you want to permanently clear this chat?"), QStringLiteral("Clear"),
            QStringLiteral("eraser")};
}

TwoStep deleteGroupTexts()
{
    return {QStringLiteral("Deleting this group will permanently remove all messages, attachments, and members for everyone. "
                           "This action cannot be undone.\n\nDo you wish to proceed?"),
            QStringLiteral("Confirm Deletion"),
            QStringLiteral("Are you absolutely sure you want to permanently delete this group?"), QStringLiteral("Delete"),
            QStringLiteral("trash-x")};
}

// Collects a category and an optional detail and returns them as one reason text. Nothing is sent
// from here; the caller decides what to do with it.
QCoro::Task<std::optional<QString>> reportForm(QWidget* context)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Report User");
    o.submitLabel = QStringLiteral("Continue");
    o.maxWidth = 560;
    o.objectName = QStringLiteral("reportUserForm");
    auto* form = new FormDialog(o, context);
    const bool dark = ChatStyle::isDark();
    form->body()->addWidget(PlainLabel::make(QStringLiteral("Tell us why you are reporting this user. Your report will be sent for review."),
                                             14, 400, dark ? Material::grey400 : Material::grey700,
                                             QStringLiteral("reportIntro"))
                                ->wrapped());
    // The same text is used as a choice's value and as its label, so rewording an entry also
    // changes what goes into the reason.
    static const QStringList kCategories{QStringLiteral("Vulgar Language"), QStringLiteral("Spam/Scam"),
                                         QStringLiteral("Harassment/Abuse"), QStringLiteral("Inappropriate Content"),
                                         QStringLiteral("Other")};
    QList<ChoiceField::Choice> choices;
    for (const QString& c : kCategories)
        choices.append({c, c});
    auto* category = form->add(new ChoiceField(QStringLiteral("reportCategory"), QStringLiteral("Category"), choices));
    // The form opens with a category already chosen, so a user can continue without touching the
    // list.
    category->setValue(kCategories.first());
    TextField::Options detailOptions;
    detailOptions.placeholder = QStringLiteral("Describe the issue (optional)");
    detailOptions.lines = 3;
    detailOptions.trim = false;
    auto* detail = form->add(new TextField(QStringLiteral("reportDetail"), QStringLiteral("Detailed Reason"), detailOptions));
    // Counts QString's UTF-16 units, so a character such as an emoji that needs two of them uses
    // up two of the 500.
    constexpr int kMaxDetail = 500;
    auto* counter = PlainLabel::make(QStringLiteral("0/%1").arg(kMaxDetail), 12, 400, Material::grey600,
                                     QStringLiteral("reportCounter"));
    counter->setAlignment(Qt::AlignRight);
    form->body()->addWidget(counter);
    if (QPlainTextEdit* area = detail->textEdit()) {
        // About five lines plus 24 px: with a line spacing of 20 that is 124 px, after which the
        // text scrolls.
        area->setMaximumHeight(area->fontMetrics().lineSpacing() * 5 + 24);
        QObject::connect(area, &QPlainTextEdit::textChanged, counter, [area, counter] {
            QString t = area->toPlainText();
            if (t.size() > kMaxDetail) {
                t.truncate(kMaxDetail);
                // setPlainText would emit textChanged again and re-enter this handler; the blocker
                // prevents that until the block ends. Replacing the text also puts the cursor at
                // the start, so it is moved to the end for typing to go on. Pasting up to 620
                // characters leaves the first 500.
                QSignalBlocker quiet(area);
                area->setPlainText(t);
                QTextCursor end = area->textCursor();
                end.movePosition(QTextCursor::End);
                area->setTextCursor(end);
            }
            // Uses the text after any cut, so the counter stops at "500/500".
            counter->setText(QStringLiteral("%1/%2").arg(t.size()).arg(kMaxDetail));
        });
    }
    // The outer pointer is shared with the submit callback; the inner optional stays empty until
    // that callback has read both fields.
    auto reason = std::make_shared<std::optional<QString>>();
    QPointer<ChoiceField> categoryField(category);
    QPointer<TextField> detailField(detail);
    form->setReportedSubmit([reason, categoryField, detailField]() -> QCoro::Task<bool> {
        // Both fields must still exist for a reason to be built; otherwise it stays empty and the
        // caller sees the same result as for a closed form.
        if (categoryField && detailField)
            *reason = ChatLabels::reportReason(categoryField->value().toString(), detailField->text());
        co_return true;
    });
    const int result = co_await FormDialog::open(form, context);
    // Tested separately from the reason, so that anything other than an accepted close gives none.
    if (result != ModalHost::Accepted)
        co_return std::nullopt;
    co_return *reason;
}

// Keeps the default Dialog look and shows no icon. The check state is dropped, as no check box is
// asked for.
QCoro::Task<bool> yesNo(QWidget* context, QString title, QString message)
{
    Options o;
    o.title = title;
    o.message = message;
    o.confirmText = QStringLiteral("Yes");
    o.cancelText = QStringLiteral("No");
    o.confirmColour = Material::red;
    o.objectName = QStringLiteral("chatDiscard");
    const Answer a = co_await show(context, o);
    co_return a.confirmed;
}

} // namespace ChatConfirm
