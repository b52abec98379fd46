/*
 * Turns edits of a line edit into one delayed search: a text change runs through `changed`, which
 * restarts a single-shot timer, and the timeout sends the text as it then stands. `_quiet` is the
 * shared switch that keeps text set by code away from the timer and from the immediate searches.
 */
#include "ui/list/delayed_search_field.h"

#include "foundation/config/durations.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/ui_kit.h"

DelayedSearchField::DelayedSearchField(Options options, QWidget* parent) : QLineEdit(parent), _options(std::move(options))
{
    setObjectName(_options.objectName);
    setPlaceholderText(_options.placeholder);
    setAccessibleName(_options.placeholder);
    setClearButtonEnabled(_options.clearButton);
    addAction(UiKit::icon(QStringLiteral("search"), QStringLiteral("search"), Material::grey600, 16),
              QLineEdit::LeadingPosition);
    setStyleSheet(UiKit::fieldStyle());
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] { Q_EMIT searchRequested(text()); });
    connect(this, &QLineEdit::textChanged, this, &DelayedSearchField::changed);
    if (_options.atOnce)
        connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (!_quiet)
                Q_EMIT searchRequested(text);
        });
    if (_options.cursorRestarts)
        connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
            if (!_quiet && hasFocus())
                _timer.start(pause());
        });
}

void DelayedSearchField::setTextQuietly(const QString& text)
{
    // setText emits its change signals before it returns, so the flag covers their slots. A search
    // already waiting goes on and sends the new text.
    _quiet = true;
    setText(text);
    _quiet = false;
}

std::chrono::milliseconds DelayedSearchField::pause() const
{
    if (_options.delay)
        return _options.delay();
    const Durations::Kit& kit = Durations::current().kit;
    return _options.quickPause ? kit.quickListSearchDebounce : kit.listSearchDebounce;
}

void DelayedSearchField::mirror(DelayedSearchField* a, DelayedSearchField* b)
{
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}})
        connect(from, &QLineEdit::textEdited, to, [to](const QString& text) {
            // textEdited comes from user input only, so the setText made here can't bounce back to
            // the first field.
            to->cancelPending();
            to->setTextQuietly(text);
        });
}

void DelayedSearchField::changed(const QString& text)
{
    if (_quiet)
        return;
    if (_options.clearAtOnce && text.isEmpty()) {
        // Without the stop, a search started by an earlier key press would still follow `cleared`.
        _timer.stop();
        Q_EMIT cleared();
        return;
    }
    _timer.start(pause());
}
