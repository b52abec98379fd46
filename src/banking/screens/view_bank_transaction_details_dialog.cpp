/*
 * Builds a read-only view of one bank transaction: a title with a close button, a coloured amount
 * panel, a scrolling list of labelled rows and a Close button. The constructor lays everything out
 * from its own copy of the record, so later changes elsewhere do not reach an open dialog. Whether
 * it fills the window is decided once, from the context widget. The usual way in is show(), which
 * creates the dialog, passes that decision to the host and does not wait for the result.
 */
#include "banking/screens/view_bank_transaction_details_dialog.h"

#include "banking/screens/banking_format.h"
#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

ViewBankTransactionDetailsDialog::ViewBankTransactionDetailsDialog(BankTransactionRecord record, const QWidget* context)
    : _record(std::move(record)), _fillsWindow(Responsive::isMobile(context))
{
    const AppTheme theme = ThemeController::current();
    UiKit::dialogSurface(this, QStringLiteral("ViewBankTransactionDetailsDialog"), QStringLiteral("Transaction Details"),
                         _fillsWindow ? 0 : -1);
    // Otherwise the width is the screen width less 32, capped at 700: 600 gives 568 and 1024 gives
    // 700. A dialog that fills the window gets no fixed width, which would stop it from
    // stretching.
    if (!_fillsWindow)
        setFixedWidth(int(std::min<double>(700, Responsive::screenWidth(context) - 32)));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);

    auto* title = new QHBoxLayout();
    title->addWidget(UiKit::iconLabel(QStringLiteral("info-circle"), QStringLiteral("info-circle"), theme.primary, 24));
    title->addWidget(PlainLabel::make(QStringLiteral("Transaction Details"), 18, 700, theme.textPrimary,
                                      QStringLiteral("detailsTitle")),
                     1);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 20);
    close->setObjectName(QStringLiteral("closeDetailsButton"));
    title->addWidget(close);
    col->addLayout(title);

    // Any record that is not a credit is shown as money out, with the red tone and "Amount
    // Deducted".
    const bool credit = _record.isCredit();
    const QColor tone = credit ? Material::green600 : Material::red600;
    auto* amount = new QWidget();
    amount->setObjectName(QStringLiteral("amountPanel"));
    amount->setAttribute(Qt::WA_StyledBackground);
    // A diagonal gradient from the tone to a darker shade of it. The object name in the selector
    // keeps the panel's background off the labels inside.
    amount->setStyleSheet(QStringLiteral("#amountPanel { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, "
                                         "stop:1 %2); border-radius: 12px; }")
                              .arg(UiKit::css(tone), UiKit::css(tone.darker(130))));
    auto* amountCol = new QVBoxLayout(amount);
    amountCol->setContentsMargins(20, 16, 20, 16);
    amountCol->addWidget(PlainLabel::make(credit ? QStringLiteral("Amount Received") : QStringLiteral("Amount Deducted"),
                                          13, 500, Qt::white, QStringLiteral("amountCaption")));
    // An absent amount prints "N/A" and not a zero, which would read as a real figure.
    amountCol->addWidget(PlainLabel::make(_record.amount ? BankingFormat::plainMoney(*_record.amount) : QStringLiteral("N/A"),
                                          26, 700, Qt::white, QStringLiteral("amountValue")));
    col->addWidget(amount);

    auto* rows = new QWidget();
    auto* rowsCol = new QVBoxLayout(rows);
    rowsCol->setContentsMargins(0, 0, 0, 0);
    rowsCol->setSpacing(8);
    auto orNa = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("N/A")); };
    _buildSectionHeader(rowsCol, QStringLiteral("Basic Info"));
    _buildDetailRow(rowsCol, QStringLiteral("Description"), orNa(_record.description), QStringLiteral("descriptionRow"));
    _buildDetailRow(rowsCol, QStringLiteral("Type"),
                    _record.transactionType ? valueInWords(*_record.transactionType) : QStringLiteral("N/A"),
                    QStringLiteral("typeRow"));
    _buildDetailRow(rowsCol, QStringLiteral("Date"), BankingFormat::dateTime(_record.transactionDate),
                    QStringLiteral("dateRow"));
    _buildSectionHeader(rowsCol, QStringLiteral("Account Details"));
    _buildDetailRow(rowsCol, QStringLiteral("Bank"), orNa(_record.bankName), QStringLiteral("bankRow"));
    _buildDetailRow(rowsCol, QStringLiteral("Account Name"), orNa(_record.accountName), QStringLiteral("accountNameRow"));
    // Without a number the row is left out, unlike the bank and the account name above, which then
    // read "N/A".
    if (_record.accountNumber)
        _buildDetailRow(rowsCol, QStringLiteral("Account Number"), *_record.accountNumber,
                        QStringLiteral("accountNumberRow"));
    // Header and row sit under one test, so no empty "Balance" section appears.
    if (_record.runningBalance) {
        _buildSectionHeader(rowsCol, QStringLiteral("Balance"));
        _buildDetailRow(rowsCol, QStringLiteral("Running Balance"), BankingFormat::plainMoney(*_record.runningBalance),
                        QStringLiteral("runningBalanceRow"));
    }
    _buildSectionHeader(rowsCol, QStringLiteral("System Info"));
    _buildDetailRow(rowsCol, QStringLiteral("Recorded By"), _record.createdByFullName, QStringLiteral("recordedByRow"));
    // Takes up spare height below the rows, so a short record stays packed at the top instead of
    // spreading out.
    rowsCol->addStretch();
    // The factor 1 gives this area the height left over by the title, the amount panel and the
    // Close button, which stay in view while the rows scroll.
    col->addWidget(UiKit::transparentScroll(rows), 1);

    auto* done = new QPushButton(QStringLiteral("Close"));
    done->setObjectName(QStringLiteral("closeButton"));
    done->setFixedHeight(48);
    UiKit::styleFilledButton(done, theme.primary, 10, 15);
    col->addWidget(done);
    // Looks up the host on click, as the dialog is not yet inside one during construction. Both
    // buttons finish with Accepted, and without a host nothing happens.
    auto finish = [this] {
        if (ModalHost* host = ModalHost::hostOf(this))
            host->finish(ModalHost::Accepted);
    };
    connect(done, &QPushButton::clicked, this, finish);
    connect(close, &QToolButton::clicked, this, finish);
}

void ViewBankTransactionDetailsDialog::_buildSectionHeader(QVBoxLayout* column, const QString& title)
{
    // The extra 6 pixels set a section off from the rows above it.
    column->addSpacing(6);
    column->addWidget(UiKit::detailSection(title, ThemeController::current().primary));
}

void ViewBankTransactionDetailsDialog::_buildDetailRow(QVBoxLayout* column, const QString& label, const QString& value,
                                                       const QString& objectName)
{
    column->addWidget(UiKit::detailRow(label, value, objectName));
}

void ViewBankTransactionDetailsDialog::show(const BankTransactionRecord& record, QWidget* context)
{
    auto* dialog = new ViewBankTransactionDetailsDialog(record, context);
    ModalHost::Options options;
    // Read back from the dialog, so the host and the dialog's own layout cannot disagree about
    // filling the window.
    options.fillWindow = dialog->fillsWindow();
    fireAndForget(DialogUtils::showDialog(dialog, options, context), QStringLiteral("banking"));
}
