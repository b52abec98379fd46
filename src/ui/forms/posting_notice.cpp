/*
 * Adds a label to a form dialog's header and ties its visibility to busyChanged, starting from
 * isBusy() so an already busy dialog shows it.
 */
#include "ui/forms/posting_notice.h"

#include "ui/forms/form_dialog.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/plain_label.h"

QWidget* PostingNotice::add(FormDialog* dialog, const QString& text)
{
    auto* notice = PlainLabel::make(text, 13, 600, Material::blue, QStringLiteral("postingNotice"));
    notice->setVisible(dialog->isBusy());
    QObject::connect(dialog, &FormDialog::busyChanged, notice, &QWidget::setVisible);
    dialog->addHeaderWidget(notice);
    return notice;
}
