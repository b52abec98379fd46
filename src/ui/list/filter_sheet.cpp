#include "ui/list/filter_sheet.h"

#include "foundation/async.h"
#include "foundation/list/paged_list.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

QCoro::Task<void> FilterSheet::open(QWidget* context, PagedListBase* list) const
{
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(name);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 24);
    col->setSpacing(10);
    auto* header = new QHBoxLayout();
    header->addWidget(PlainLabel::make(QStringLiteral("Filters"), 18, 700, theme.textPrimary), 1);
    auto* clear = new QPushButton(clearText);
    clear->setObjectName(clearName);
    clear->setFlat(true);
    clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; }"
                                        "QPushButton:disabled { color: %2; }")
                             .arg(UiKit::css(clearColor.isValid() ? clearColor : Material::red), UiKit::css(Material::grey500)));
    header->addWidget(clear);
    QToolButton* close = nullptr;
    if (!closeName.isEmpty()) {
        close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 20);
        close->setObjectName(closeName);
        header->addWidget(close);
    }
    col->addLayout(header);
    for (const auto& [label, field] : fields) {
        if (!label.isEmpty())
            col->addWidget(PlainLabel::make(label, 13, 600, theme.textPrimary));
        col->addWidget(field);
    }
    auto* applyButton = new QPushButton(applyText);
    applyButton->setObjectName(applyName);
    UiKit::styleFilledButton(applyButton, theme.primary, 10, 14);
    applyButton->setMinimumHeight(44);
    col->addSpacing(8);
    col->addWidget(applyButton);

    QPointer<PagedListBase> l(list);
    const bool disableOnly = clearDisabledWhenIdle;
    const std::function<void()> follow = [clear, l, disableOnly] {
        const bool active = l && l->hasFilters();
        if (disableOnly)
            clear->setEnabled(active);
        else
            clear->setVisible(active);
    };
    follow();
    if (list)
        QObject::connect(list, &PagedListBase::queryChanged, clear, follow);

    SlideUpPanel::Options options;
    options.objectName = name + QStringLiteral("Panel");
    auto* panel = new SlideUpPanel(content, options);
    QPointer<SlideUpPanel> guard(panel);
    const std::function<void()> clearAllNow = clearAll;
    const std::function<void()> applyNow = apply;
    QObject::connect(clear, &QPushButton::clicked, panel, [guard, l, clearAllNow] {
        if (clearAllNow)
            clearAllNow();
        else if (l)
            fireAndForget(l->clearFilters(), l->tag());
        if (guard)
            guard->close(ModalHost::Accepted);
    });
    QObject::connect(applyButton, &QPushButton::clicked, panel, [guard, applyNow] {
        if (applyNow)
            applyNow();
        if (guard)
            guard->close(ModalHost::Accepted);
    });
    if (close)
        QObject::connect(close, &QToolButton::clicked, panel, [guard] {
            if (guard)
                guard->close(ModalHost::Rejected);
        });
    co_await SlideUpPanel::open(panel, context);
}
