/*
 * Assembles a landlord dialog from top to bottom as header, scrolling form and submit area, in a
 * full screen or a boxed variant. The caller supplies the form and the submit button and connects
 * the button itself; only the controls created here are wired, all to the same dismiss callback.
 * Nothing is kept after the call, as the widgets and layouts belong to the dialog.
 */
#include "landlords/screens/landlord_form_frame.h"

#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

void LandlordFormFrame::build(QWidget* dialog, bool fullScreen, const QString& title, const QString& titleName,
                              QWidget* form, BusyButton* submit, const std::function<void()>& dismiss)
{
    const AppTheme theme = ThemeController::current();
    // The dialog must not have a layout yet, because Qt refuses to install a second one on a
    // widget.
    auto* col = new QVBoxLayout(dialog);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(fullScreen ? 8 : 24, 16, 16, 12);
    if (fullScreen) {
        auto* back = UiKit::backButton(theme.textPrimary);
        QObject::connect(back, &QToolButton::clicked, dialog, dismiss);
        header->addWidget(back);
    }
    header->addWidget(PlainLabel::make(title, 20, 700, theme.textPrimary, titleName), 1);
    if (!fullScreen) {
        auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary);
        close->setObjectName(QStringLiteral("closeButton"));
        QObject::connect(close, &QToolButton::clicked, dialog, dismiss);
        header->addWidget(close);
    }
    col->addLayout(header);
    if (!fullScreen)
        col->addWidget(UiKit::divider());

    auto* inner = new QWidget();
    auto* innerCol = new QVBoxLayout(inner);
    innerCol->setContentsMargins(24, 16, 24, 16);
    innerCol->addWidget(form);
    // The stretch takes up spare height below a short form, so its fields stay together at the
    // top.
    innerCol->addStretch();
    // With the only stretch in the column, the scroll area absorbs height changes, and the header
    // and submit button stay in view while a long form scrolls.
    col->addWidget(UiKit::transparentScroll(inner), 1);

    UiKit::styleFilledButton(submit, theme.primary);
    if (fullScreen) {
        auto* bottom = new QVBoxLayout();
        bottom->setContentsMargins(16, 8, 16, 16);
        submit->setMinimumHeight(44);
        bottom->addWidget(submit);
        col->addLayout(bottom);
    } else {
        col->addWidget(UiKit::divider());
        auto* footer = new QHBoxLayout();
        footer->setContentsMargins(24, 12, 24, 16);
        footer->addStretch();
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setFlat(true);
        QObject::connect(cancel, &QPushButton::clicked, dialog, dismiss);
        footer->addWidget(cancel);
        footer->addWidget(submit);
        col->addLayout(footer);
    }
}
