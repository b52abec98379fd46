/*
 * Shows a reload's failure in a strip and passes a press on its button on as a signal. The strip
 * neither reloads nor hides itself on that press: its owner does the load and calls showFailure
 * again, with an empty text once it succeeds.
 */
#include "ui/widgets/refresh_failed_notice.h"

#include "ui/theme/material_colors.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPushButton>

RefreshFailedNotice::RefreshFailedNotice(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("refreshFailedNotice"));
    setAttribute(Qt::WA_StyledBackground);
    // The object name selector keeps the border and background off the label and button inside.
    setStyleSheet(QStringLiteral("#refreshFailedNotice { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(UiKit::css(Material::withOpacity(Material::orange, 0.10)),
                           UiKit::css(Material::withOpacity(Material::orange, 0.45))));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->addWidget(UiKit::iconLabel(QStringLiteral("alert-triangle"), QStringLiteral("info-circle"), Material::orange, 18),
                   0, Qt::AlignTop);
    _text = PlainLabel::make(QString(), 13, 500, Material::grey800, QStringLiteral("refreshFailedText"))->wrapped();
    row->addWidget(_text, 1);
    _retry = new QPushButton(QStringLiteral("Try Again"));
    _retry->setObjectName(QStringLiteral("refreshFailedRetry"));
    connect(_retry, &QPushButton::clicked, this, &RefreshFailedNotice::retryRequested);
    row->addWidget(_retry, 0, Qt::AlignVCenter);
    hide();
}

void RefreshFailedNotice::showFailure(const QString& failure)
{
    if (failure.isEmpty()) {
        hide();
        return;
    }
    _text->setText(QStringLiteral("The figures shown could not be refreshed: ") + failure);
    show();
}

// Hiding leaves the old message in the label, so the hidden state is checked first. isHidden,
// unlike isVisible, still gives the text while only a parent is not shown.
QString RefreshFailedNotice::text() const { return isHidden() ? QString() : _text->text(); }
