/*
 * Shows the agency's banks in a list and lets the user create, edit, toggle and delete them. Rows
 * flow one way, from the controller's bank list into the table model, whenever the list reports a
 * change. User actions go the other way: a row action or button leads to a dialog, a confirmation
 * or a direct controller call. Work that outlasts a dialog or a request holds guarded pointers,
 * since the section or controller may be gone when it resumes.
 */
#include "banking/screens/banks_section.h"

#include "banking/controllers/banking_controller.h"
#include "banking/screens/banking_cards.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/theme/material_colors.h"

#include <QJsonObject>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kBanksTag = QStringLiteral("banking");
}

QString BanksSection::_buildStatusChip(bool active) { return active ? QStringLiteral("Active") : QStringLiteral("Inactive"); }

BanksSection::BanksSection(BankingController* c, QWidget* parent) : QWidget(parent), _controller(c)
{
    setObjectName(QStringLiteral("BanksSection"));
    using Column = BanksModel::Column;
    Column name{.headerKey = QStringLiteral("bank_name"), .weight = QFont::DemiBold};
    name.text = [](const Bank& b) { return b.name.value_or(QStringLiteral("N/A")); };
    Column description{.headerKey = QStringLiteral("description")};
    // The table cell says "N/A" for a missing description, while the tooltip and the narrow card
    // receive an empty string instead.
    description.text = [](const Bank& b) { return b.description.value_or(QStringLiteral("N/A")); };
    description.tooltip = [](const Bank& b) { return b.description.value_or(QString()); };
    description.cardText = [](const Bank& b) { return b.description.value_or(QString()); };
    Column status{.headerKey = QStringLiteral("status"), .badge = true};
    status.text = [](const Bank& b) { return _buildStatusChip(b.active()); };
    status.color = [](const Bank& b) { return b.active() ? Material::green600 : Material::grey600; };
    Column accounts{.headerKey = QStringLiteral("accounts")};
    accounts.text = [](const Bank& b) { return QString::number(b.accounts.size()); };
    // The card text names the unit because it does not rely on the column's header, as the bare
    // number in the table does.
    accounts.cardText = [](const Bank& b) { return QString::number(b.accounts.size()) + QStringLiteral(" account(s)"); };
    Column actions = BanksModel::keyedActionsCell(QStringLiteral("actions"));
    // The actions are worked out per bank. The toggle's label names the coming change while its
    // colour shows the present state, so an active bank has a green "Deactivate". The keys must
    // match those tested in the rowActionRequested handler below.
    _model = new BanksModel({name, description, status, accounts, actions},
                            [](const Bank& b) {
                                return QList<RowAction>{
                                    {QStringLiteral("edit"), QStringLiteral("Edit"), Material::blue},
                                    {QStringLiteral("toggle"), b.active() ? QStringLiteral("Deactivate") : QStringLiteral("Activate"),
                                     b.active() ? Material::green600 : Material::grey600},
                                    {QStringLiteral("delete"), QStringLiteral("Delete"), Material::red600}};
                            },
                            this);
    // The controller is used here without a check, so the constructor needs a valid one; only
    // later calls allow for it having gone.
    BankList* list = c->bankList();
    _page = BankingCards::frame(this,
                                {.title = QStringLiteral("Banks"), .primaryText = QStringLiteral("Add Bank"),
                                 .emptyIcon = QStringLiteral("building-bank"), .emptyTitle = QStringLiteral("No banks yet"),
                                 .emptyMessage = QStringLiteral("Add your first bank to start managing\nyour banking accounts and transactions."),
                                 .emptyActionText = QStringLiteral("Add Bank"), .primaryOnWideOnly = true},
                                _model, list);

    // Each change replaces all the model's rows. The direct call after connecting is needed
    // because the list may already hold rows, for which no further signal would come.
    auto sync = [this, list] { _model->setRows(list->rows()); };
    connect(list, &PagedListBase::rowsChanged, this, sync);
    sync();
    auto create = [this] { fireAndForget(openBankDialog(std::nullopt), kBanksTag); };
    connect(_page, &ListPageScaffold::primaryRequested, this, create);
    connect(_page, &ListPageScaffold::emptyActionRequested, this, create);
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString& key) {
        // The bank is copied now, while the row number is still valid; by the time the timer
        // fires, a refresh may have moved or removed that row.
        const Bank bank = _model->row(row);
        // Entries act once their menu has closed.
        QTimer::singleShot(0, this, [this, bank, key] {
            if (!_controller)
                return;
            if (key == QLatin1String("edit"))
                fireAndForget(openBankDialog(bank), kBanksTag);
            else if (key == QLatin1String("toggle"))
                fireAndForget(_controller->toggleBankStatus(bank), kBanksTag);
            else if (key == QLatin1String("delete"))
                fireAndForget(confirmDelete(bank), kBanksTag);
        });
    });
    // The list belongs to the controller's side and may have been asked for before this section
    // existed, so a request goes out only if none was made and none is running.
    if (!list->state()->hasRequested() && !list->state()->isLoading())
        fireAndForget(list->refresh(), kBanksTag);
}

// One form serves both cases: a given bank prefills the fields and changes the labels, and no bank
// starts them empty. The dialog is returned unopened, so the caller must open it.
FormDialog* BanksSection::makeBankDialog(BankingController* c, std::optional<Bank> bank, QWidget* context)
{
    FormDialog::Options o;
    o.title = bank ? QStringLiteral("Edit Bank") : QStringLiteral("Create Bank");
    o.submitLabel = bank ? QStringLiteral("Update Bank") : QStringLiteral("Create Bank");
    o.maxWidth = 500;
    o.objectName = QStringLiteral("BankDialog");
    auto* dialog = new FormDialog(o, context);
    TextField::Options nameOptions;
    nameOptions.requiredMessage = QStringLiteral("Bank name is required");
    nameOptions.maxLength = 150;
    nameOptions.maxLengthMessage = QStringLiteral("Must not exceed 150 characters");
    nameOptions.initialText = bank ? bank->name.value_or(QString()) : QString();
    auto* name = dialog->addText(QStringLiteral("bankNameField"), QStringLiteral("Bank Name *"), nameOptions);
    TextField::Options descriptionOptions;
    descriptionOptions.lines = 3;
    descriptionOptions.initialText = bank ? bank->description.value_or(QString()) : QString();
    auto* description = dialog->addText(QStringLiteral("bankDescriptionField"), QStringLiteral("Description"), descriptionOptions);
    QPointer<BankingController> controller(c);
    // A bank may itself lack an id, so a missing id cannot stand for "create"; the separate
    // editing flag makes that choice.
    const std::optional<qint64> id = bank ? bank->id : std::nullopt;
    const bool editing = bank.has_value();
    // The submit handler reads the fields when it runs, not when the dialog is built. The
    // controller is held by a guarded pointer, and if it has gone the submit reports false.
    dialog->setReportedSubmit([=]() -> QCoro::Task<bool> {
        if (!controller)
            co_return false;
        // A description of spaces alone trims to empty and is sent as JSON null, so clearing the
        // field on an edit sends an explicit null and not an empty string.
        const QString d = description->text().trimmed();
        QJsonObject body{{QStringLiteral("name"), name->text().trimmed()},
                         {QStringLiteral("description"), d.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(d)}};
        if (editing)
            co_return co_await controller->updateBank(id, body);
        co_return co_await controller->createBank(body);
    });
    return dialog;
}

QCoro::Task<void> BanksSection::openBankDialog(std::optional<Bank> bank)
{
    if (!_controller)
        co_return;
    FormDialog* dialog = makeBankDialog(_controller, bank, this);
    co_await FormDialog::open(dialog, this);
}

// The bank is taken by value because the coroutine waits on the user, and a reference to the
// caller's copy might not last that long.
QCoro::Task<void> BanksSection::confirmDelete(Bank bank)
{
    QPointer<BanksSection> self(this);
    const QString message = QStringLiteral("Are you sure you want to delete ") + bank.name.value_or(QStringLiteral("N/A")) +
                            QStringLiteral("? This action cannot be undone.");
    const std::optional<bool> sure =
        co_await DialogBridge::showConfirmDialog(QStringLiteral("Delete"), message, QStringLiteral("Delete Bank"));
    // The section is tested first because _controller is its member and cannot be read once it is
    // destroyed. Comparing with true makes a dialog closed without an answer count as a refusal,
    // like an explicit no.
    if (!self || !_controller || sure != true)
        co_return;
    co_await _controller->deleteBank(bank.id);
}
