/*
 * Shows a form dialog that puts a tenant in a unit under a new lease, or moves a tenant to another
 * one, and hands the result to the property controller. The constructor picks the controls from
 * the input: without a tenant id it builds a tenant picker, with one it builds property and unit
 * drop-downs. The choose methods change the chosen ids first and then redraw the controls, and
 * choosing a property starts an asynchronous load of its units. On submit, checkBeforeSubmit can
 * refuse, requestBody turns the ids and fields into JSON, and _handleSubmit awaits the controller.
 */
#include "properties/screens/allocate_unit_dialog.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/http/api_path.h"
#include "foundation/registry.h"
#include "lookups/bank_picker_source.h"
#include "properties/controllers/property_controller.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_text_field.h"
#include "ui/forms/form_field.h"
#include "ui/forms/form_rules.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace {

const QString kDepositMethodNeeded = QStringLiteral("Select how the deposit was paid, or clear Deposit Paid Now");

const QList<QPair<QString, QString>>& allocationBillingPeriods()
{
    // Built once and kept for the life of the program, so the returned reference stays valid. The
    // first text of a pair is the value put in the request, the second is what the user reads.
    static const QList<QPair<QString, QString>> list{{QStringLiteral("monthly"), QStringLiteral("Monthly")},
                                                     {QStringLiteral("quarterly"), QStringLiteral("Quarterly")},
                                                     {QStringLiteral("semi_annual"), QStringLiteral("Semi-Annual")},
                                                     {QStringLiteral("annual"), QStringLiteral("Annual")}};
    return list;
}

const QList<QPair<QString, QString>>& allocationPaymentMethods()
{
    // "none" is a real choice, distinct from leaving the box empty: it satisfies the deposit
    // method rule, yet requestBody then sends no paid amount and switches automatic processing
    // off.
    static const QList<QPair<QString, QString>> list{{QStringLiteral("none"), QStringLiteral("No Payment (Bill Only)")},
                                                     {QStringLiteral("bank"), QStringLiteral("Bank")},
                                                     {QStringLiteral("paybill"), QStringLiteral("Paybill/Till")},
                                                     {QStringLiteral("cash"), QStringLiteral("Cash (Manual)")}};
    return list;
}

// A value as the text a drop-down keeps: a whole number without its ".0", a text as it is.
QString allocationText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The round trip through an integer detects whole numbers: 25000.0 comes back equal and
        // gives "25000", while 1250.5 becomes 1250, differs, and falls through to give "1250.5".
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, a missing key, an array or an object gives an empty text, which the callers treat as
    // no value.
    return {};
}

// An id as an integer: a number, or a text that holds one.
std::optional<qint64> allocationInt(const QJsonValue& v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return static_cast<qint64>(d);
        // A fraction is no id: 12.5 gives nothing rather than being cut to 12, which could be some
        // other record.
        return std::nullopt;
    }
    if (v.isString())
        return ApiPath::strictInteger(v.toString().trimmed());
    return std::nullopt;
}

// Reads an amount from either JSON form, a number or a text. Any other kind gives nothing, and the
// callers here turn that into a default Money.
std::optional<Money> allocationNumber(const QJsonValue& v)
{
    if (v.isDouble())
        return Money::readDouble(v.toDouble());
    if (v.isString())
        return FormRules::parseAmount(v.toString());
    return std::nullopt;
}

bool allocationHas(const QJsonObject& row, const QString& key)
{
    // QJsonObject::value gives Undefined for a missing key and Null for an explicit null, so both
    // must be tested. A zero counts as present: a unit with rent 0 still locks the rent field.
    const QJsonValue v = row.value(key);
    return !v.isUndefined() && !v.isNull();
}

QComboBox* allocationBox(const QString& name, const QString& hint)
{
    auto* box = new QComboBox();
    box->setObjectName(name);
    box->setPlaceholderText(hint);
    box->setStyleSheet(UiKit::fieldStyle());
    return box;
}

void allocationFillPairs(QComboBox* box, const QList<QPair<QString, QString>>& pairs)
{
    // The value goes into the item's user data, which is where allocationBoxValue and the bank
    // checks read it; the label is only for display.
    for (const auto& [value, label] : pairs)
        box->addItem(label, value);
}

std::optional<QString> allocationBoxValue(const QComboBox* box)
{
    // Index -1 means that nothing is selected. It becomes nullopt, which requestBody sends as
    // null.
    if (box->currentIndex() < 0)
        return std::nullopt;
    const QString v = box->currentData().toString();
    return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

// Returns the message to show, or an empty text when the amount is accepted. Blank is tested
// before parsing, so an optional amount may be left out while "abc" is refused in either case.
QString allocationAmountRule(const QString& text, bool required)
{
    if (text.trimmed().isEmpty())
        return required ? QStringLiteral("Required") : QString();
    const auto value = FormRules::parseAmount(text);
    if (!value)
        return QStringLiteral("Invalid amount");
    if (value->isNegative())
        return QStringLiteral("Can't be negative");
    // The limit is in cents: 99999999999999 cents is 999999999999.99, and that exact amount still
    // passes because only larger ones are refused.
    if (*value > Money::fromCents(99999999999999))
        return QStringLiteral("Must not exceed 999999999999.99");
    return {};
}

PlainLabel* allocationSectionTitle(const QString& text)
{
    return PlainLabel::make(text, 15, 700, ThemeController::current().primary, QStringLiteral("allocationSection"));
}

} // namespace

std::optional<QString> AllocateUnitDialog::optionValue(const QJsonObject& row)
{
    // "value" wins over "id", and an empty "value" counts as absent. A row like {"id": 7}
    // therefore gives "7"; a row with neither gives nothing, and the drop-downs leave it out.
    QString v = allocationText(row.value(QStringLiteral("value")));
    if (v.isEmpty())
        v = allocationText(row.value(QStringLiteral("id")));
    return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

QString AllocateUnitDialog::optionLabel(const QJsonObject& row)
{
    // The first key with a non-empty text wins, so a unit row that has only "unit_label" is still
    // listed under a readable name.
    for (const char* key : {"label", "name", "unit_label"}) {
        const QString t = allocationText(row.value(QLatin1String(key)));
        if (!t.isEmpty())
            return t;
    }
    return QStringLiteral("Unknown");
}

QString AllocateUnitDialog::titleFor(const AllocationDialogInput& input)
{
    if (input.isRelocation)
        return QStringLiteral("Relocating ") + input.tenantName.value_or(QStringLiteral("Tenant"));
    return QStringLiteral("Allocate Unit");
}

QString AllocateUnitDialog::subtitleFor(const AllocationDialogInput& input)
{
    const QString name = input.tenantName.value_or(QStringLiteral("Tenant"));
    if (input.isRelocation)
        return QStringLiteral("Moving ") + name + QStringLiteral(" to a new room");
    // No tenant id means that the unit was fixed first, so the line names the unit and property:
    // unit_label "A1" in "Block C" reads "Allocating A1 in Block C".
    if (!input.tenantId)
        return QStringLiteral("Allocating ") + allocationText(input.unitData.value_or(QJsonObject{}).value(QStringLiteral("unit_label"))) +
               QStringLiteral(" in ") + input.propertyName;
    return QStringLiteral("Allocating unit to ") + name;
}

AllocateUnitDialog::AllocateUnitDialog(PropertyController* controller, AllocationDialogInput input, const QWidget* context)
    : FormDialog(
          [&input] {
              // The options are built here, in the base class initializer, because bases are
              // initialized before members: input is still whole at this point, and only
              // afterwards is it moved into _input. From the move on, the constructor body must
              // read _input.
              FormDialog::Options o;
              o.title = titleFor(input);
              o.submitLabel = input.isRelocation ? QStringLiteral("Confirm Relocation") : QStringLiteral("Confirm Allocation");
              o.maxWidth = 600;
              o.band.shown = true;
              o.band.subtitle = subtitleFor(input);
              o.band.icon = QStringLiteral("building");
              o.band.fallbackIcon = QStringLiteral("building");
              o.outsideClickCloses = false;
              o.stackRowsWhenFullScreen = false;
              o.objectName = QStringLiteral("AllocateUnitDialog");
              return o;
          }(),
          context),
      _controller(controller), _input(std::move(input))
{
    const AppTheme theme = ThemeController::current();
    // The working ids start from the input and then follow the user's choices, while _input itself
    // stays as it was given. They are set before any control is built because syncTenant,
    // fillUnitBox and the drop-downs read them.
    _tenantId = _input.tenantId;
    _propertyId = _input.propertyId;
    const QJsonObject unit = _input.unitData.value_or(QJsonObject{});
    if (_input.unitData) {
        const QString id = allocationText(unit.value(QStringLiteral("id")));
        if (!id.isEmpty())
            _unitId = id;
    }
    // A missing or unreadable deposit counts as a default Money, so requestBody has a figure to
    // send for deposit_amount in every case.
    _requiredDeposit = allocationNumber(unit.value(QStringLiteral("deposit_amount"))).value_or(Money());

    if (_input.isRelocation && _input.fromUnitLabel && !_input.fromUnitLabel->isEmpty())
        body()->addWidget(PlainLabel::make(QStringLiteral("Moving from ") + *_input.fromUnitLabel, 14, 600, Material::blue,
                                           QStringLiteral("movingFrom")));

    // ---- Tenant & Unit Selection ----
    body()->addWidget(allocationSectionTitle(QStringLiteral("Tenant & Unit Selection")));
    // Only one side of this branch is built, and the other side's pointers stay null. That is why
    // syncTenant, fillUnitBox, chooseProperty and chooseUnit test their control before using it.
    if (!_input.tenantId) {
        auto* holder = new QWidget();
        auto* col = new QVBoxLayout(holder);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        _tenantButton = new QPushButton();
        _tenantButton->setObjectName(QStringLiteral("tenantPicker"));
        _tenantButton->setAccessibleName(QStringLiteral("Select Tenant *"));
        _tenantButton->setCursor(Qt::PointingHandCursor);
        col->addWidget(_tenantButton);
        _tenantEmail = PlainLabel::make(QString(), 12, 500, Material::green600, QStringLiteral("tenantEmail"));
        col->addWidget(_tenantEmail);
        _tenantField = add(new FormField(QStringLiteral("tenantPicker"), QStringLiteral("Select Tenant *"), holder));
        connect(_tenantButton, &QPushButton::clicked, this,
                [this] { fireAndForget(_showTenantSearchDialog(), QStringLiteral("AllocateUnitDialog")); });
        syncTenant();
    } else {
        _propertyBox = allocationBox(QStringLiteral("propertyPicker"), QStringLiteral("Select property with available units"));
        for (const QJsonObject& row : _input.propertyOptions.value_or(QList<QJsonObject>{}))
            if (const auto v = optionValue(row))
                _propertyBox->addItem(optionLabel(row), *v);
        // findData gives -1 when the property is not among the options, which leaves the box
        // unselected while _propertyId keeps its value.
        _propertyBox->setCurrentIndex(_propertyId ? _propertyBox->findData(*_propertyId) : -1);
        _propertyField = add(new FormField(QStringLiteral("propertyPicker"), QStringLiteral("Select Property *"), _propertyBox));
        // The rule reads the stored id, not the box, so the id has to be kept up to date through
        // chooseProperty.
        _propertyField->addRule([this] { return _propertyId ? QString() : QStringLiteral("Please select a property"); });
        // activated fires only when the user picks an item. chooseProperty can therefore call
        // setCurrentIndex on this same box without being entered a second time.
        connect(_propertyBox, &QComboBox::activated, this, [this](int index) {
            const QString v = _propertyBox->itemData(index).toString();
            chooseProperty(v.isEmpty() ? std::nullopt : std::optional<QString>(v));
        });

        auto* unitHolder = new QWidget();
        auto* unitCol = new QVBoxLayout(unitHolder);
        unitCol->setContentsMargins(0, 0, 0, 0);
        _unitBox = allocationBox(QStringLiteral("unitPicker"), QStringLiteral("Select unoccupied unit"));
        unitCol->addWidget(_unitBox);
        _unitsLoading = new DotSpinner(Material::blue, 24);
        _unitsLoading->setObjectName(QStringLiteral("unitsLoading"));
        unitCol->addWidget(_unitsLoading, 0, Qt::AlignLeft);
        _unitField = add(new FormField(QStringLiteral("unitPicker"), QStringLiteral("Select Unit *"), unitHolder));
        _unitField->addRule([this] { return _unitId ? QString() : QStringLiteral("Please select a unit"); });
        // As with the property box, activated keeps the rebuilding in fillUnitBox from calling
        // chooseUnit.
        connect(_unitBox, &QComboBox::activated, this, [this](int index) {
            const QString v = _unitBox->itemData(index).toString();
            chooseUnit(v.isEmpty() ? std::nullopt : std::optional<QString>(v));
        });
        // Brings the unit controls to their first state: the field is hidden while no property is
        // chosen, and the spinner is hidden because nothing is loading.
        fillUnitBox();
    }

    // ---- Lease & Financials ----
    body()->addWidget(allocationSectionTitle(QStringLiteral("Lease & Financials")));
    TextField::Options rentOptions;
    rentOptions.prefix = QStringLiteral("KSh ");
    rentOptions.initialText = allocationText(unit.value(QStringLiteral("rent_amount")));
    _rent = new TextField(QStringLiteral("rentAmount"), QStringLiteral("Monthly Rent *"), rentOptions);
    // Read-only while the unit supplies its rent.
    _rent->lineEdit()->setReadOnly(allocationHas(unit, QStringLiteral("rent_amount")));
    _rent->addRule([this] { return allocationAmountRule(_rent->text(), true); });
    TextField::Options depositOptions;
    depositOptions.prefix = QStringLiteral("KSh ");
    depositOptions.initialText = allocationText(unit.value(QStringLiteral("deposit_amount")));
    _deposit = new TextField(QStringLiteral("depositPaid"), QStringLiteral("Deposit Paid Now"), depositOptions);
    // The deposit is optional, so a blank text passes here; a text that is filled in must still be
    // a valid amount within the limit.
    _deposit->addRule([this] { return allocationAmountRule(_deposit->text(), false); });
    addRow({_rent, _deposit});
    _requiredLine = PlainLabel::make(QString(), 12, 500, Material::grey600, QStringLiteral("requiredDeposit"));
    body()->addWidget(_requiredLine);
    _billingBox = allocationBox(QStringLiteral("billingPeriod"), QStringLiteral("Select Period"));
    allocationFillPairs(_billingBox, allocationBillingPeriods());
    // Starts on "monthly", so billing_frequency has a value even if the user never touches the
    // box.
    _billingBox->setCurrentIndex(0);
    auto* billing = new FormField(QStringLiteral("billingPeriod"), QStringLiteral("Billing Period"), _billingBox);
    TextField::Options dueOptions;
    dueOptions.initialText = QStringLiteral("1");
    _dueDay = new TextField(QStringLiteral("dueDay"), QStringLiteral("Due Day (1-31)"), dueOptions);
    _dueDay->addRule([this] {
        const auto day = ApiPath::strictInteger(_dueDay->text().trimmed());
        // An empty or non-numeric text gives no day and is refused just like 0 or 32.
        return day && *day >= 1 && *day <= 31 ? QString() : QStringLiteral("1-31");
    });
    addRow({billing, _dueDay});

    // ---- Payment Integration ----
    body()->addWidget(allocationSectionTitle(QStringLiteral("Payment Integration")));
    auto* api = &LookupsApiService::registered();
    BankAccountPickers::Options pickerOptions;
    pickerOptions.accountLabel = [](const QJsonObject& row) {
        return allocationText(row.value(QStringLiteral("account_name"))) + QStringLiteral(" - ") +
               allocationText(row.value(QStringLiteral("account_number")));
    };
    // Builds one payment group, a method box with a bank and an account picker, and is called once
    // for rent and once for deposit. The reference parameters let it fill the dialog's own
    // members, and the key prefixes the object names: "rent" gives "rentMethod", "rentBank" and
    // "rentAccount".
    auto side = [&](const QString& key, const QString& label, QComboBox*& method, BankAccountPickers*& pickers,
                    QWidget*& row, FormField*& bankField, FormField*& accountField) {
        method = allocationBox(key + QStringLiteral("Method"), QStringLiteral("Select Method"));
        allocationFillPairs(method, allocationPaymentMethods());
        // Starts without a choice so that the placeholder shows and an untouched method goes out
        // as null, not as the first item.
        method->setCurrentIndex(-1);
        FormField* methodField = add(new FormField(key + QStringLiteral("Method"), label, method));
        pickers = new BankAccountPickers(bankPickerSource(api), pickerOptions, this);
        pickers->banks()->setObjectName(key + QStringLiteral("Bank"));
        pickers->accounts()->setObjectName(key + QStringLiteral("Account"));
        pickers->banks()->setPlaceholderText(QStringLiteral("Select Bank"));
        pickers->accounts()->setPlaceholderText(QStringLiteral("Select Account"));
        bankField = new FormField(key + QStringLiteral("Bank"), QStringLiteral("Select Bank"), pickers->banks());
        accountField = new FormField(key + QStringLiteral("Account"), QStringLiteral("Select Account"), pickers->accounts());
        // The rules and the handler below outlive this call, so they capture copies of the two
        // pointers and not the reference parameters.
        QComboBox* m = method;
        BankAccountPickers* p = pickers;
        // The bank is demanded only while the method is "bank". The rule tests the method itself,
        // so a field hidden for cash or paybill gives no error.
        bankField->addRule([m, p] {
            return m->currentData().toString() == QLatin1String("bank") && !p->bank() ? QStringLiteral("Required") : QString();
        });
        accountField->addRule([m, p] {
            return m->currentData().toString() == QLatin1String("bank") && !p->account() ? QStringLiteral("Required")
                                                                                           : QString();
        });
        addRow({bankField, accountField});
        row = bankField;
        pickers->startWithBanks(_input.banks);
        // Connected only after the box is filled and reset. syncMethods reads the boxes and fields
        // of both groups, and while the rent group is being built the deposit group's pointers are
        // still null.
        connect(method, &QComboBox::currentIndexChanged, this, [this, p, m] {
            // Leaving "bank" drops the bank and account, so returning to it later starts with a
            // fresh choice instead of silently keeping the old account.
            if (m->currentData().toString() != QLatin1String("bank"))
                p->clearChoice();
            syncMethods();
        });
        return methodField;
    };
    side(QStringLiteral("rent"), QStringLiteral("Rent Payment Method"), _rentMethod, _rentBank, _rentBankRow,
         _rentBankField, _rentAccountField);
    FormField* depositMethodField = side(QStringLiteral("deposit"), QStringLiteral("Deposit Payment Method"), _depositMethod,
                                         _depositBank, _depositBankRow, _depositBankField, _depositAccountField);
    // Without a method the amount paid is not sent: refused here rather than dropped on the way.
    depositMethodField->addRule([this] {
        // Only a positive amount needs a method. With 5000 typed and no method the field refuses;
        // a blank or zero deposit passes, and so does 5000 with "none" selected.
        const auto paid = FormRules::parseAmount(_deposit->text());
        return paid && paid->isPositive() && !allocationBoxValue(_depositMethod) ? kDepositMethodNeeded : QString();
    });

    // ---- Dates & Agreement ----
    body()->addWidget(allocationSectionTitle(QStringLiteral("Dates & Agreement")));
    DateTextField::Options startOptions;
    startOptions.firstDate = QDate(2000, 1, 1);
    startOptions.lastDate = QDate(2101, 1, 1);
    startOptions.format = QStringLiteral("dd/MM/yyyy");
    // The test for _start covers the time before the member is assigned. After that the calendar
    // opens on the date in the field, or on today when the field has none.
    startOptions.openingDate = [this] { return _start && _start->date() ? *_start->date() : QDate::currentDate(); };
    _start = new DateTextField(QStringLiteral("startDate"), QStringLiteral("Start Date *"), startOptions);
    _start->setDate(QDate::currentDate());
    _start->addRule([this] { return _start->text().isEmpty() ? QStringLiteral("Required") : QString(); });
    // Copied from the start options, so the display format and the last date stay the same for
    // both fields; the opening date and the first date are then replaced.
    DateTextField::Options endOptions = startOptions;
    endOptions.openingDate = [this] {
        return _end && _end->date() ? *_end->date() : QDate::currentDate().addDays(365);
    };
    endOptions.firstDate = QDate::currentDate();
    _end = new DateTextField(QStringLiteral("endDate"), QStringLiteral("End Date (Optional)"), endOptions);
    // A lease never ends before it starts.
    _end->setBounds(*_start->date(), QDate(2101, 1, 1));
    // Moves the lower bound of the end date along with the start. An end date that now lies before
    // the start is cleared, not shifted: with a start of 10 March an end of 5 March goes, while an
    // end of 10 March stays.
    connect(_start, &DateTextField::dateEdited, this, [this](QDate start) {
        _end->setBounds(start, QDate(2101, 1, 1));
        if (_end->date() && *_end->date() < start)
            _end->setDate(std::nullopt);
    });
    addRow({_start, _end});
    body()->addStretch();

    // Nothing here asks before closing.
    for (FormField* f : fields())
        f->setSnapshot({});
    // Must come after both payment groups exist, since it uses all of their fields. It hides the
    // bank and account fields until a method asks for them.
    syncMethods();
    if (_tenantField)
        syncTenant();
    _requiredLine->setText(QStringLiteral("Required deposit for this unit: Ksh ") + _requiredDeposit.plain());

    setFormCheck([this] { return checkBeforeSubmit(); });
    setReportedSubmit([this]() -> QCoro::Task<bool> { return _handleSubmit(); });
    Q_UNUSED(theme);
}

AllocateUnitDialog::~AllocateUnitDialog() = default;

QCoro::Task<bool> AllocateUnitDialog::open(AllocationDialogInput input, QWidget* context)
{
    // The input is moved into the dialog, which keeps its own copy, so nothing here depends on the
    // caller's object while the dialog is open.
    auto* dialog = new AllocateUnitDialog(&Registry::instance().find<PropertyController>(), std::move(input), context);
    const int result = co_await FormDialog::open(dialog, context);
    co_return result == ModalHost::Accepted;
}

void AllocateUnitDialog::syncTenant()
{
    if (!_tenantButton)
        return;
    const QList<QJsonObject> options = _input.tenantOptions.value_or(QList<QJsonObject>{});
    QString name;
    QString email;
    bool found = false;
    if (_tenantId) {
        // The name is matched by number, so an id of 7 and an id of "7" name the same tenant. An
        // id text that is not an integer leaves this empty, and then no name is found.
        const auto chosen = ApiPath::strictInteger(*_tenantId);
        for (const QJsonObject& row : options) {
            if (!found && chosen && allocationInt(row.value(QStringLiteral("id"))) == chosen) {
                found = true;
                name = allocationText(row.value(QStringLiteral("name")));
                if (name.isEmpty())
                    name = QStringLiteral("Tenant");
            }
            if (allocationText(row.value(QStringLiteral("id"))) == *_tenantId)
                email = allocationText(row.value(QStringLiteral("email")));
        }
    }
    _tenantButton->setText(found ? name : QStringLiteral("Select Tenant"));
    // Reuses the shared field style by renaming its selector so that it applies to a push button.
    // The searched text must match the selector list in UiKit::fieldStyle exactly, or the
    // replacement changes nothing.
    _tenantButton->setStyleSheet(
        UiKit::fieldStyle().replace(QStringLiteral("QLineEdit, QComboBox, QPlainTextEdit"), QStringLiteral("QPushButton")) +
        QStringLiteral(" QPushButton { text-align: left; color: %1; }")
            .arg(found ? ThemeController::current().textPrimary.name() : Material::grey500.name()));
    _tenantEmail->setText(email);
    _tenantEmail->setVisible(_tenantId.has_value() && !email.isEmpty());
    // Shown from the start while nobody is chosen.
    _tenantField->setMessage(_tenantId ? QString() : QStringLiteral("Please select a tenant"));
}

void AllocateUnitDialog::chooseTenant(std::optional<QString> id)
{
    _tenantId = std::move(id);
    syncTenant();
}

QCoro::Task<void> AllocateUnitDialog::_showTenantSearchDialog()
{
    // The dialog may be destroyed while the picker is awaited. The QPointer then turns null, and
    // the code after the wait returns before it touches a member.
    QPointer<AllocateUnitDialog> self(this);
    PropertyController* controller = _controller;
    const std::function<QList<SearchablePickList::Item>(const QList<QJsonObject>&)> itemsOf = [](const QList<QJsonObject>& rows) {
        QList<SearchablePickList::Item> items;
        for (const QJsonObject& row : rows) {
            // Rows without an integer id are left out, because the picked value is carried as a
            // qint64 and turned back into text afterwards.
            const auto id = allocationInt(row.value(QStringLiteral("id")));
            if (!id)
                continue;
            QString name = allocationText(row.value(QStringLiteral("name")));
            items.append({name.isEmpty() ? QStringLiteral("Tenant") : name, QVariant::fromValue<qint64>(*id)});
        }
        return items;
    };
    // Captures the controller and the converter instead of the dialog, so a search that is still
    // running does not reach through this dialog's members.
    SearchablePickList::Loader loader = [controller, itemsOf](QString search) -> QCoro::Task<QList<SearchablePickList::Item>> {
        // A blank search is passed as no text at all, not as an empty one; other searches are
        // trimmed first.
        std::optional<QString> text;
        if (!search.trimmed().isEmpty())
            text = search.trimmed();
        const QList<QJsonObject> rows = co_await controller->fetchTenantsForDropdown(text);
        co_return itemsOf(rows);
    };
    SearchablePickList::Options options;
    options.title = QStringLiteral("Select Tenant");
    options.searchHint = QStringLiteral("Search tenants...");
    options.allLabel = QStringLiteral("All Tenants");
    options.width = 420;
    options.listHeight = 300;
    options.objectName = QStringLiteral("tenantSearchDialog");
    // The options that came with the input fill the list at first, through the same conversion
    // that the search results go through.
    options.initialItems = itemsOf(_input.tenantOptions.value_or(QList<QJsonObject>{}));
    if (_tenantId)
        if (const auto id = ApiPath::strictInteger(*_tenantId))
            options.selected = QVariant::fromValue<qint64>(*id);
    const std::optional<SearchablePickList::Item> item = co_await SearchablePickList::pick(this, loader, options);
    if (!self || !item)
        co_return;
    // No item at all means that the picker was left without a choice, and the tenant stays. An
    // item without a valid value is a choice of nobody and clears the tenant.
    if (!item->value.isValid())
        chooseTenant(std::nullopt);
    else
        chooseTenant(QString::number(item->value.toLongLong()));
}

void AllocateUnitDialog::chooseProperty(std::optional<QString> id)
{
    _propertyId = std::move(id);
    // The old unit belongs to the old property, so the id and the list are dropped before loading.
    // Until a new unit is chosen, the unit rule refuses the form instead of letting a mismatched
    // pair go out.
    _unitId.reset();
    _units.clear();
    fillUnitBox();
    if (_propertyBox)
        _propertyBox->setCurrentIndex(_propertyId ? _propertyBox->findData(*_propertyId) : -1);
    if (_propertyId)
        fireAndForget(_fetchUnits(*_propertyId), QStringLiteral("AllocateUnitDialog"));
}

// Takes the id by value, because it is compared with the current choice after the wait, when the
// caller's text may have changed.
QCoro::Task<void> AllocateUnitDialog::_fetchUnits(QString propertyId)
{
    QPointer<AllocateUnitDialog> self(this);
    // Set before the wait and followed by a redraw, so the spinner takes the place of the unit box
    // while the answer is on its way.
    _loadingUnits = true;
    fillUnitBox();
    const QList<QJsonObject> answer = co_await _controller->getUnoccupiedUnits(propertyId);
    // An answer for a property no longer chosen is dropped.
    if (!self || _propertyId != propertyId)
        co_return;
    QList<QJsonObject> units;
    for (const QJsonObject& u : answer) {
        // When relocating, the units that the tenant already has are left out: with current ids
        // {4}, an answer of 4, 5 and 6 lists 5 and 6. A row whose id is not an integer cannot be
        // compared and is kept.
        const auto id = allocationInt(u.value(QStringLiteral("id")));
        if (_input.isRelocation && _input.currentUnitIds && id && _input.currentUnitIds->contains(*id))
            continue;
        units.append(u);
    }
    _units = units;
    _loadingUnits = false;
    // A unit id set during the wait survives only if the new list contains it; otherwise it is
    // reset, so that the box and the stored id agree.
    bool listed = false;
    for (const QJsonObject& u : _units)
        listed = listed || (_unitId && allocationText(u.value(QStringLiteral("id"))) == *_unitId);
    if (!listed)
        _unitId.reset();
    fillUnitBox();
}

void AllocateUnitDialog::fillUnitBox()
{
    if (!_unitBox)
        return;
    // Rebuilds the box from _units and then selects the stored id again, since clear() also drops
    // the selection. Call it after any change to _units, _unitId, _propertyId or _loadingUnits.
    _unitBox->clear();
    for (const QJsonObject& row : _units)
        if (const auto v = optionValue(row))
            _unitBox->addItem(optionLabel(row), *v);
    _unitBox->setCurrentIndex(_unitId ? _unitBox->findData(*_unitId) : -1);
    _unitField->setVisible(_propertyId.has_value());
    _unitBox->setVisible(!_loadingUnits);
    _unitsLoading->setVisible(_loadingUnits);
}

void AllocateUnitDialog::chooseUnit(std::optional<QString> id)
{
    _unitId = std::move(id);
    if (_unitBox)
        _unitBox->setCurrentIndex(_unitId ? _unitBox->findData(*_unitId) : -1);
    // Clearing the unit ends here and leaves the rent and deposit texts as they are.
    if (!_unitId)
        return;
    for (const QJsonObject& row : _units) {
        // Figures are copied only from the row whose id, as text, equals the chosen one, so a
        // numeric 7 matches "7".
        if (allocationText(row.value(QStringLiteral("id"))) != *_unitId)
            continue;
        // A unit without a rent leaves the rent to be typed: the last unit's rent must not go with this lease.
        if (allocationHas(row, QStringLiteral("rent_amount"))) {
            _rent->setText(allocationText(row.value(QStringLiteral("rent_amount"))));
            _rent->lineEdit()->setReadOnly(true);
        } else {
            _rent->setText(QString());
            _rent->lineEdit()->setReadOnly(false);
        }
        // One figure feeds two things: the required deposit, which goes out as deposit_amount, and
        // the starting text of the amount paid now, which the user may change. For 15000 both
        // begin equal; typing 5000 changes only the paid amount.
        if (allocationHas(row, QStringLiteral("deposit_amount"))) {
            _requiredDeposit = allocationNumber(row.value(QStringLiteral("deposit_amount"))).value_or(Money());
            _deposit->setText(allocationText(row.value(QStringLiteral("deposit_amount"))));
        } else {
            _requiredDeposit = Money();
            _deposit->setText(QString());
        }
        _requiredLine->setText(QStringLiteral("Required deposit for this unit: Ksh ") + _requiredDeposit.plain());
        break;
    }
}

void AllocateUnitDialog::syncMethods()
{
    const bool rentBank = _rentMethod->currentData().toString() == QLatin1String("bank");
    const bool depositBank = _depositMethod->currentData().toString() == QLatin1String("bank");
    _rentBankField->setVisible(rentBank);
    _rentAccountField->setVisible(rentBank);
    _depositBankField->setVisible(depositBank);
    _depositAccountField->setVisible(depositBank);
}

// Returns false to stop the submit. The error dialogs are started without waiting for them, so the
// refusal comes back at once. The tenant is tested here because its field has only a message and
// no rule.
bool AllocateUnitDialog::checkBeforeSubmit()
{
    if (!_tenantId) {
        fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Please select a tenant"), QStringLiteral("Error")),
                      QStringLiteral("AllocateUnitDialog"));
        return false;
    }
    // _fetchUnits already leaves these units out of the list, but the unit id can also come from
    // the input's unit data or from a direct chooseUnit call, so it is tested again.
    if (_input.isRelocation && _input.currentUnitIds && _unitId) {
        const auto unit = ApiPath::strictInteger(*_unitId);
        if (unit && _input.currentUnitIds->contains(*unit)) {
            fireAndForget(DialogBridge::showErrorDialog(
                              QStringLiteral("Tenant is already in this unit. Please select a different unit for relocation."),
                              QStringLiteral("Invalid Selection")),
                          QStringLiteral("AllocateUnitDialog"));
            return false;
        }
    }
    return true;
}

QJsonObject AllocateUnitDialog::requestBody() const
{
    // Turns an absent choice into an explicit null, so its key stays in the object instead of
    // being dropped.
    auto text = [](const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); };
    const auto rentMethod = allocationBoxValue(_rentMethod);
    const auto depositMethod = allocationBoxValue(_depositMethod);
    // True only for a method other than "none". It decides both whether the amount is sent and
    // whether the deposit is processed: 5000 with "cash" sends 5000 and true, 5000 with "none"
    // sends null and false.
    const bool depositPaid = depositMethod && *depositMethod != QLatin1String("none");
    QJsonValue paid(QJsonValue::Null);
    if (depositPaid)
        if (const auto amount = FormRules::parseAmount(_deposit->text()))
            paid = amount->toJson();
    const auto rent = FormRules::parseAmount(_rent->text());
    const auto dueDay = ApiPath::strictInteger(_dueDay->text().trimmed());
    // An account id is sent only under the "bank" method, and as text like the other ids.
    std::optional<QString> rentAccount;
    if (rentMethod == QStringLiteral("bank") && _rentBank->account())
        rentAccount = QString::number(*_rentBank->account());
    std::optional<QString> depositAccount;
    if (depositMethod == QStringLiteral("bank") && _depositBank->account())
        depositAccount = QString::number(*_depositBank->account());
    // Dates go out as yyyy-MM-dd, whatever format the fields display. A due day that cannot be
    // read falls back to 1, and an unset rent method gives null together with auto_process_rent
    // false.
    return QJsonObject{
        {"property_id", text(_propertyId)},
        {"unit_id", text(_unitId)},
        {"lease_start_date", _start->date() ? QJsonValue(_start->date()->toString(QStringLiteral("yyyy-MM-dd"))) : QJsonValue(QJsonValue::Null)},
        {"lease_end_date", _end->date() ? QJsonValue(_end->date()->toString(QStringLiteral("yyyy-MM-dd"))) : QJsonValue(QJsonValue::Null)},
        {"rent_amount", rent ? rent->toJson() : QJsonValue(QJsonValue::Null)},
        {"deposit_amount", _requiredDeposit.toJson()},
        {"deposit_paid_amount", paid},
        {"billing_frequency", text(allocationBoxValue(_billingBox))},
        {"payment_due_day", dueDay ? static_cast<double>(*dueDay) : 1.0},
        {"from_unit_id", text(_input.fromUnitId)},
        {"rent_payment_method", text(rentMethod)},
        {"deposit_payment_method", text(depositMethod)},
        {"rent_bank_account_id", text(rentAccount)},
        {"deposit_bank_account_id", text(depositAccount)},
        {"auto_process_rent", rentMethod.has_value() && *rentMethod != QLatin1String("none")},
        {"auto_process_deposit", depositPaid},
    };
}

QCoro::Task<bool> AllocateUnitDialog::_handleSubmit()
{
    // A tenant fixed by the input wins over a picked one. The empty fallback is for the case of
    // neither, which checkBeforeSubmit refuses.
    const QString tenant = _input.tenantId.value_or(_tenantId.value_or(QString()));
    // The body is built before the wait, so edits made while the request runs do not alter what is
    // sent. The controller's answer becomes the result of the submit.
    const QJsonObject sent = requestBody();
    if (_input.isRelocation)
        co_return co_await _controller->relocateUnit(tenant, sent);
    co_return co_await _controller->allocateUnit(tenant, sent);
}
