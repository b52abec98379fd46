/*
 * Stacks a spinner, a blank page and a line of text and shows one at a time; the stack's current
 * index is itself the state, so no other field keeps it.
 */
#include "ui/list/list_end_marker.h"

#include "ui/theme/material_colors.h"
#include "ui/widgets/load_states.h"
#include "ui/widgets/plain_label.h"

ListEndMarker::ListEndMarker(const Options& options, QWidget* parent) : QStackedWidget(parent)
{
    setObjectName(options.name);
    if (options.height > 0)
        setFixedHeight(options.height);
    // Pages go in the order of State, because setState and state() cast between it and the page
    // index.
    addWidget(LoadStates::centredSpinner(options.spinnerSize, options.spinnerName));
    addWidget(new QWidget());
    auto* done = PlainLabel::make(options.doneText, 12, 400, Material::grey600, options.doneName);
    done->setAlignment(Qt::AlignCenter);
    addWidget(done);
}

void ListEndMarker::follow(bool loadingMore, bool hasMore)
{
    setState(loadingMore ? State::Loading : hasMore ? State::More : State::Done);
}

QString ListEndMarker::stateName() const
{
    switch (state()) {
    case State::Loading:
        return QStringLiteral("spinner");
    case State::Done:
        return QStringLiteral("done");
    default:
        return QStringLiteral("blank");
    }
}
