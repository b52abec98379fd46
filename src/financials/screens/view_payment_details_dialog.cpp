/*
 * Shows a single payment in a read-only modal dialog: a header, a banner with the amount, and
 * scrolling rows of labels and values grouped under headings. show() creates the dialog and hands
 * it to the modal host; the constructor then has nothing left to load, as it builds every row from
 * its own copy of the payment. Fixed rows print "N/A" for a missing value, while optional rows and
 * whole sections are left out. Both close buttons share one handler that finishes the host.
 */
#include "financials/screens/view_payment_details_dialog.h"

#include "foundation/async.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/formatting/string_format.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString paymentDetailsMoney(const Money& v) { return QStringLiteral("KSh ") + v.plain(); }
// False for an absent and for an empty text alike, so optional rows such as notes do not appear
// with a blank value.
bool paymentDetailsHasText(const std::optional<QString>& v) { return v && !v->isEmpty(); }
} // namespace

// Gives empty text for a missing or invalid date and leaves the wording to the caller; the "Paid
// On" row turns it into "N/A".
QString ViewPaymentDetailsDialog::_formatDateOnly(const std::optional<JsonDateTime>& date)
{
    if (!date || !date->at.isValid())
        return {};
    return DateUtils::shownDay(std::optional<QDateTime>(date->at));
}

QString ViewPaymentDetailsDialog::formatDateTime(const std::optional<JsonDateTime>& date)
{
    if (!date || !date->at.isValid())
        return {};
    return DateUtils::shownDayTime(date->at);
}

// The method must equal "bank" exactly, in lower case, and at least one of the two names must be
// present. A bank payment with only an account number therefore shows no bank section.
bool ViewPaymentDetailsDialog::showsBankDetails(const PaymentListItem& p)
{
    return p.paymentMethod == QStringLiteral("bank") && (p.bankName || p.bankAccountName);
}

// The payment is taken by value and moved into _payment, so the body must read _payment and not
// the emptied parameter. The window size is judged from the context widget, as the dialog itself
// is not on screen yet.
ViewPaymentDetailsDialog::ViewPaymentDetailsDialog(PaymentListItem payment, const QWidget* context)
    : _payment(std::move(payment)), _fillsWindow(Responsive::isMobile(context))
{
    const AppTheme theme = ThemeController::current();
    UiKit::dialogSurface(this, QStringLiteral("ViewPaymentDetailsDialog"), QStringLiteral("Payment Details"),
                         _fillsWindow ? 0 : 20);
    if (!_fillsWindow)
        setFixedWidth(int(std::min<double>(700, Responsive::screenWidth(context) - 32)));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->addWidget(UiKit::iconLabel(QStringLiteral("receipt"), QStringLiteral("info-circle"), Material::blue, 24));
    header->addWidget(PlainLabel::make(QStringLiteral("Payment Details"), 18, 700, theme.textPrimary,
                                       QStringLiteral("detailsTitle")),
                      1);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 20);
    close->setObjectName(QStringLiteral("closeDetailsButton"));
    header->addWidget(close);
    col->addLayout(header);

    auto* banner = new QWidget();
    banner->setObjectName(QStringLiteral("amountBanner"));
    banner->setAttribute(Qt::WA_StyledBackground);
    // The selector keeps the gradient off the labels inside the banner. It has to match the object
    // name set above, or the background is not applied.
    banner->setStyleSheet(QStringLiteral("#amountBanner { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, "
                                         "stop:1 %2); border-radius: 12px; }")
                              .arg(UiKit::css(Material::green), UiKit::css(Material::green600.darker(130))));
    auto* bannerCol = new QVBoxLayout(banner);
    bannerCol->setContentsMargins(20, 16, 20, 16);
    bannerCol->addWidget(PlainLabel::make(QStringLiteral("Amount Paid"), 13, 500, Material::withOpacity(Qt::white, 0.8),
                                          QStringLiteral("amountCaption")));
    bannerCol->addWidget(PlainLabel::make(_payment.amount ? paymentDetailsMoney(*_payment.amount) : QStringLiteral("N/A"),
                                          26, 700, Qt::white, QStringLiteral("amountValue")));
    col->addWidget(banner);

    auto* rows = new QWidget();
    auto* rowsCol = new QVBoxLayout(rows);
    rowsCol->setContentsMargins(0, 0, 0, 0);
    rowsCol->setSpacing(8);
    // Two fallbacks for two kinds of input: this one replaces an absent text only, while dateOrNa
    // takes an already formatted date, where empty means there was none to show.
    const auto orNa = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("N/A")); };
    const auto dateOrNa = [](const QString& v) { return v.isEmpty() ? QStringLiteral("N/A") : v; };
    section(rowsCol, QStringLiteral("Payment Info"), QStringLiteral("paymentInfoSection"));
    row(rowsCol, QStringLiteral("Reference"), orNa(_payment.paymentReference), QStringLiteral("referenceRow"));
    row(rowsCol, QStringLiteral("Tenant"), orNa(_payment.tenantName), QStringLiteral("tenantRow"));
    row(rowsCol, QStringLiteral("Property"), orNa(_payment.propertyName), QStringLiteral("propertyRow"));
    row(rowsCol, QStringLiteral("Payment Method"),
        _payment.paymentMethod ? valueInWords(*_payment.paymentMethod) : QStringLiteral("N/A"), QStringLiteral("methodRow"));
    row(rowsCol, QStringLiteral("Paid On"), dateOrNa(_formatDateOnly(_payment.paidOn)), QStringLiteral("paidOnRow"));
    row(rowsCol, QStringLiteral("Recorded At"), dateOrNa(formatDateTime(_payment.createdAt)), QStringLiteral("recordedAtRow"));
    if (paymentDetailsHasText(_payment.notes))
        row(rowsCol, QStringLiteral("Notes"), *_payment.notes, QStringLiteral("notesRow"));
    // Within this section the bill code has a fixed row that can read "N/A"; the rows after it
    // appear only when their value is there.
    if (showsBillDetails(_payment)) {
        rowsCol->addSpacing(16);
        section(rowsCol, QStringLiteral("Bill Details"), QStringLiteral("billDetailsSection"));
        row(rowsCol, QStringLiteral("Bill Code"), orNa(_payment.billCode), QStringLiteral("billCodeRow"));
        if (_payment.billType)
            row(rowsCol, QStringLiteral("Type"), valueInWords(*_payment.billType), QStringLiteral("billTypeRow"));
        if (paymentDetailsHasText(_payment.billDescription))
            row(rowsCol, QStringLiteral("Description"), *_payment.billDescription, QStringLiteral("billDescriptionRow"));
        if (_payment.billAmount)
            row(rowsCol, QStringLiteral("Bill Amount"), paymentDetailsMoney(*_payment.billAmount),
                QStringLiteral("billAmountRow"));
        if (_payment.billStatus)
            row(rowsCol, QStringLiteral("Status"), valueInWords(*_payment.billStatus), QStringLiteral("billStatusRow"));
        if (_payment.billDueDate)
            row(rowsCol, QStringLiteral("Due Date"), _formatDateOnly(_payment.billDueDate), QStringLiteral("billDueDateRow"));
    }
    // The test guarantees a bank name or an account name, so the heading never stands without a
    // row beneath it.
    if (showsBankDetails(_payment)) {
        rowsCol->addSpacing(16);
        section(rowsCol, QStringLiteral("Bank Details"), QStringLiteral("bankDetailsSection"));
        if (_payment.bankName)
            row(rowsCol, QStringLiteral("Bank"), *_payment.bankName, QStringLiteral("bankRow"));
        if (_payment.bankAccountName)
            row(rowsCol, QStringLiteral("Account Name"), *_payment.bankAccountName, QStringLiteral("accountNameRow"));
        if (_payment.bankAccountNumber)
            row(rowsCol, QStringLiteral("Account Number"), *_payment.bankAccountNumber, QStringLiteral("accountNumberRow"));
    }
    rowsCol->addStretch();
    // The stretch gives the rows all the remaining height, so long details scroll while the
    // header, the banner and the Close button stay in view.
    col->addWidget(UiKit::transparentScroll(rows), 1);

    auto* done = new QPushButton(QStringLiteral("Close"));
    done->setObjectName(QStringLiteral("closeButton"));
    done->setFixedHeight(48);
    UiKit::styleFilledButton(done, QColor(0x0D, 0x47, 0xA1), 10, 15);
    col->addWidget(done);
    // The host is looked up at the time of the click because the dialog is handed to it only after
    // construction. Without a host the click does nothing.
    auto finish = [this] {
        if (ModalHost* host = ModalHost::hostOf(this))
            host->finish(ModalHost::Accepted);
    };
    connect(done, &QPushButton::clicked, this, finish);
    connect(close, &QToolButton::clicked, this, finish);
}

void ViewPaymentDetailsDialog::section(QVBoxLayout* column, const QString& title, const QString& objectName)
{
    column->addWidget(UiKit::detailSection(title, Material::blue, objectName));
}

void ViewPaymentDetailsDialog::row(QVBoxLayout* column, const QString& label, const QString& value,
                                   const QString& objectName)
{
    column->addWidget(UiKit::detailRow(label, value, objectName));
}

// Returns without waiting for the dialog to close. The dialog holds its own copy of the payment,
// so the caller's object may change or go away meanwhile. Both ways of closing finish as Accepted,
// and the result is not used here.
void ViewPaymentDetailsDialog::show(const PaymentListItem& payment, QWidget* context)
{
    auto* dialog = new ViewPaymentDetailsDialog(payment, context);
    ModalHost::Options options;
    // Passes on the choice made in the constructor instead of testing the width again, so the host
    // and the dialog's own sizing agree.
    options.fillWindow = dialog->fillsWindow();
    fireAndForget(DialogUtils::showDialog(dialog, options, context), QStringLiteral("financials"));
}
