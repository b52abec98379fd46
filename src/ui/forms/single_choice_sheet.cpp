/*
 * Builds a list of buttons for a set of values, shows it in a sliding panel and waits for the
 * user's answer. pick() assembles the widgets, marks the entry that isCurrent() matches and then
 * awaits the panel. The click handlers and the coroutine share one result slot: a row handler
 * fills it and then finishes the modal host, the close button only finishes the host, and pick()
 * returns whatever the slot holds.
 */
#include "ui/forms/single_choice_sheet.h"

#include "ui/dialogs/modal_host.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace SingleChoiceSheet {

bool isCurrent(const QVariant& value, const QVariant& current)
{
    // Invalid matches only invalid. Without this test an invalid value, whose text is empty, would
    // match a valid empty string, and two rows could be ticked.
    if (!value.isValid() || !current.isValid())
        return !value.isValid() && !current.isValid();
    // The text comparison catches ids of different types, such as the number 5 against the string
    // "5".
    return value == current || value.toString() == current.toString();
}

QCoro::Task<std::optional<QVariant>> pick(QWidget* context, QList<Option> options, QVariant current, Options sheet)
{
    auto* content = new QWidget();
    content->setObjectName(sheet.objectName);
    content->setAccessibleName(sheet.title);
    const bool fixedColours = sheet.dark.has_value();
    const bool dark = sheet.dark.value_or(false);
    if (fixedColours) {
        // A plain widget paints its palette's window colour only with auto-fill on.
        content->setAutoFillBackground(true);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x21, 0x21, 0x21) : QColor(Qt::white));
        content->setPalette(palette);
    }
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 16);
    auto* head = new QHBoxLayout();
    head->addWidget(PlainLabel::make(sheet.title, 18, 700,
                                     !fixedColours ? ThemeController::current().textPrimary
                                     : dark        ? QColor(Qt::white)
                                                   : QColor(0x33, 0x41, 0x55),
                                     QStringLiteral("filterSheetTitle")),
                    1);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), Material::grey700, 20);
    close->setObjectName(QStringLiteral("filterSheetClose"));
    head->addWidget(close);
    col->addLayout(head);
    auto* listBox = new QWidget();
    auto* list = new QVBoxLayout(listBox);
    list->setContentsMargins(0, 0, 0, 0);
    auto* scroll = UiKit::transparentScroll(listBox);
    scroll->setWidgetResizable(true);
    col->addWidget(scroll, 1);

    // Shared between the handlers and this coroutine, so the answer can still be read after the
    // widgets are gone.
    auto chosen = std::make_shared<std::optional<QVariant>>(); // set: a row was tapped (invalid: "All")
    // "All" first, then each option.
    QList<std::pair<QString, QVariant>> entries{{sheet.allLabel, QVariant()}};
    for (const Option& o : options)
        entries.append({o.name, o.id});
    for (const auto& [text, value] : entries) {
        const bool on = isCurrent(value, current);
        auto* b = new QPushButton((on ? QStringLiteral("\u2713  ") : QStringLiteral("    ")) + text);
        b->setObjectName(QStringLiteral("sheetEntry"));
        b->setAccessibleName(text);
        b->setCheckable(true); // screen readers hear which row is the current one
        b->setChecked(on);
        b->setFlat(true);
        if (fixedColours)
            b->setStyleSheet(QStringLiteral("text-align: left; padding: 10px; color: %1;")
                                 .arg(on ? QStringLiteral("#2196F3") : (dark ? QStringLiteral("#FFFFFF") : QStringLiteral("#212121"))));
        else
            b->setStyleSheet(QStringLiteral("text-align: left; padding: 10px;"));
        list->addWidget(b);
        // The value is stored before finish(), so the answer is in place when the wait ends.
        // `value = value` gives the handler its own copy, since the loop's binding ends with each
        // pass.
        QObject::connect(b, &QPushButton::clicked, content, [chosen, value = value, content] {
            *chosen = value;
            if (ModalHost* host = ModalHost::hostOf(content))
                host->finish(ModalHost::Accepted);
        });
    }
    list->addStretch();
    // The slot stays untouched here, so pick() returns std::nullopt.
    QObject::connect(close, &QToolButton::clicked, content, [content] {
        if (ModalHost* host = ModalHost::hostOf(content))
            host->finish(ModalHost::Rejected);
    });

    SlideUpPanel::Options panelOptions;
    panelOptions.maxHeightShare = 0.5;
    panelOptions.objectName = QStringLiteral("filterSheetPanel");
    auto* panel = new SlideUpPanel(content, panelOptions);
    co_await SlideUpPanel::open(panel, context);
    co_return *chosen;
}

} // namespace SingleChoiceSheet
