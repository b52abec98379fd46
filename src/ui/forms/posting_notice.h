#pragma once

#include <QString>

class FormDialog;
class QWidget;

// A line in a form dialog's header that shows while its submission runs
// ("Posting payment..."): a form that cannot be left meanwhile says why.
namespace PostingNotice {

QWidget* add(FormDialog* dialog, const QString& text = QStringLiteral("Posting payment..."));

} // namespace PostingNotice
