/*
 * Lays out the reply row and turns a button click or an Enter press into sendRequested with the
 * field's whole text. Key presses reach it through an event filter on the field, ahead of the
 * field's own handling. Nothing here clears the field after a send, so that is left to the
 * receiver.
 */
#include "ui/widgets/message_composer.h"

#include "ui/theme/material_colors.h"
#include "ui/widgets/growing_text.h"
#include "ui/widgets/plain_label.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>

MessageComposer::MessageComposer(const Options& options, QAbstractButton* send, QWidget* leading, QWidget* parent)
    : QWidget(parent), _field(new QPlainTextEdit()), _enterSends(options.enterSends)
{
    setObjectName(options.name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(options.margins);
    row->setSpacing(8);
    if (leading)
        row->addWidget(leading, 0, Qt::AlignBottom);
    auto* fieldBox = new QWidget();
    auto* fieldRow = new QHBoxLayout(fieldBox);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->setSpacing(6);
    _field->setObjectName(options.fieldName);
    _field->setAccessibleName(options.fieldAccessibleName);
    _field->setPlaceholderText(options.placeholder);
    // Tab would otherwise be typed into the text instead of moving on to the next control.
    _field->setTabChangesFocus(true);
    if (!options.fieldStyle.isEmpty())
        _field->setStyleSheet(options.fieldStyle);
    _field->installEventFilter(this);
    fieldRow->addWidget(_field, 1);
    if (!options.counterName.isEmpty()) {
        _counter = PlainLabel::make(QString(), 12, 500, Material::grey600, options.counterName);
        fieldRow->addWidget(_counter, 0, Qt::AlignBottom);
    }
    row->addWidget(fieldBox, 1);
    row->addWidget(send, 0, Qt::AlignBottom);
    // A click does not ask canSend; a disabled button is what holds it back, since it emits no
    // clicked.
    connect(send, &QAbstractButton::clicked, this, [this] { Q_EMIT sendRequested(_field->toPlainText()); });
    // One line up to the most, growing with the text.
    GrowingText::follow(_field, 1, options.maxLines, 2 * int(_field->document()->documentMargin()) + options.frame);
}

bool MessageComposer::eventFilter(QObject* watched, QEvent* event)
{
    if (_enterSends && watched == _field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !(key->modifiers() & Qt::ShiftModifier) && _canSend()) {
            Q_EMIT sendRequested(_field->toPlainText());
            // True keeps the Enter from the field, which would add a new line. When canSend says
            // no, the event goes on and does add one.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
