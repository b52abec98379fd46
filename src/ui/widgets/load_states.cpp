/*
 * Builds the three pages of a loading body once and switches between them by index. The page order
 * follows the State values, so setState and state are plain casts. The empty panel and the spinner
 * come from static builders that can be used alone; they return parentless widgets, which the
 * caller must place or delete.
 */
#include "ui/widgets/load_states.h"

#include "ui/dialogs/loading_card.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QWidget* LoadStates::emptyPanel(const Empty& e)
{
    auto* box = new QWidget();
    box->setObjectName(e.name);
    auto* column = new QVBoxLayout(box);
    if (e.margins)
        column->setContentsMargins(*e.margins);
    // Zero is a real spacing here; only a negative value, as the default -1, leaves the layout's
    // own.
    if (e.spacing >= 0)
        column->setSpacing(e.spacing);
    if (e.centred)
        column->addStretch();
    if (!e.icon.isEmpty())
        column->addWidget(UiKit::iconLabel(e.icon, e.fallbackIcon, e.iconColour.value_or(Material::grey400), e.iconSize), 0,
                          Qt::AlignHCenter);
    auto* title = PlainLabel::make(e.title, e.titleSize, e.titleWeight,
                                   e.titleColour.value_or(ThemeController::current().textPrimary), e.titleName);
    title->wrapped(e.wrapTitle);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    if (!e.line.isEmpty()) {
        auto* line = PlainLabel::make(e.line, e.lineSize, 400, Material::grey600, e.lineName)->wrapped();
        line->setAlignment(Qt::AlignCenter);
        column->addWidget(line);
    }
    if (e.centred)
        column->addStretch();
    return box;
}

QWidget* LoadStates::centredSpinner(int size, const QString& objectName, const std::optional<QColor>& colour)
{
    auto* box = new QWidget();
    auto* row = new QHBoxLayout(box);
    auto* spinner = new DotSpinner(colour.value_or(Material::blue), size);
    spinner->setObjectName(objectName);
    row->addStretch();
    row->addWidget(spinner);
    row->addStretch();
    return box;
}

LoadStates::LoadStates(QWidget* content, const Empty& empty, int spinnerSize, const QString& spinnerName, QWidget* parent)
    : QStackedWidget(parent)
{
    // The order must match State: spinner 0, empty panel 1, content 2; emptyWidget also reads
    // index 1. The first page added becomes current, so a new body starts as Loading.
    addWidget(centredSpinner(spinnerSize, spinnerName));
    addWidget(emptyPanel(empty));
    addWidget(content);
}

void LoadStates::setState(State state) { setCurrentIndex(int(state)); }

LoadStates::State LoadStates::state() const { return State(currentIndex()); }
