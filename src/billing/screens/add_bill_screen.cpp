/*
 * Builds the form that creates a bill by hand and drives its chain of choices: tenant, then
 * property, then unit, which settles the lease. Choosing a tenant loads that tenant's properties
 * with their units nested inside, so the later choices need no further request. Each choice drops
 * whatever hung on the previous one, and syncBusy() then sets which controls can be used. On
 * submit, the form check has to pass before body() is turned into the request. The form object
 * lives as long as its dialog, so the coroutines test the dialog before they touch the form again.
 */
#include "billing/screens/add_bill_screen.h"

#include "billing/controllers/billing_controller.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/json_readers.h"
#include "ui/forms/date_range_picker.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/forms/form_rules.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/dialogs/loading_card.h"
#include "ui/responsive.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/ui_kit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

namespace {
const QString kAddBillTag = QStringLiteral("billing");

QString addBillText(const QJsonObject& o, const char* key) { return json::str(o.value(QLatin1String(key))); }

// The first name that is not empty wins, and a plain word stands in so the entry is never blank.
QString addBillPropertyLabel(const QJsonObject& p)
{
    for (const char* key : {"property_name", "name"})
        if (const QString t = addBillText(p, key); !t.isEmpty())
            return t;
    return QStringLiteral("Property");
}

QString addBillUnitLabel(const QJsonObject& u)
{
    for (const char* key : {"unit_label", "unit_code"})
        if (const QString t = addBillText(u, key); !t.isEmpty())
            return t;
    return QStringLiteral("Unit");
}

// A click on the read-only due-date text opens the picker, as its calendar button does.
class AddBillClickOpens : public QObject {
public:
    // The parent is the watched line edit, so the filter goes when the edit does.
    AddBillClickOpens(QAbstractButton* target, QObject* parent) : QObject(parent), _target(target) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Acts on the release of the left button and consumes it; every other event, or a click
        // while the button is disabled, goes on to the default handling.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            _target && _target->isEnabled()) {
            _target->click();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Guarded because the button and the edit are separate widgets and either may be destroyed
    // first.
    QPointer<QAbstractButton> _target;
};

SearchablePickList::Item addBillTenantItem(const QJsonObject& row, qint64 id) { return {AddBillScreen::tenantName(row), QString::number(id)}; }

// Ids are compared as texts, since the combo boxes hold them that way. With no match the result is
// an empty object, in which the callers find no units and no lease.
QJsonObject addBillRowWithId(const QList<QJsonObject>& rows, const QString& id)
{
    for (const QJsonObject& r : rows)
        if (addBillText(r, "id") == id)
            return r;
    return {};
}
}

// Joins first and last name and trims, so a row with just one of them shows no stray space. With
// neither, the joining space trims away to nothing and the single-name keys are tried.
QString AddBillScreen::tenantName(const QJsonObject& row)
{
    const QString joined = (addBillText(row, "first_name") + QLatin1Char(' ') + addBillText(row, "last_name")).trimmed();
    if (!joined.isEmpty())
        return joined;
    for (const char* key : {"name", "tenant_name"})
        if (const QString t = addBillText(row, key); !t.isEmpty())
            return t;
    return QStringLiteral("Tenant");
}

// Order matters here: the fields are made first, the checks and signals refer to them, and
// syncBusy() and loadOptions() come last because they use nearly all of these widgets.
AddBillScreen::AddBillScreen(BillingController* c, QWidget* context, bool isFullScreen) : _c(c)
{
    FormDialog::Options o;
    o.title = QStringLiteral("Add Manual Bill");
    o.submitLabel = QStringLiteral("Create Bill");
    o.objectName = QStringLiteral("AddBillScreen");
    o.maxWidth = isFullScreen ? 560 : 640 + 48;
    o.outsideClickCloses = false;
    // Below the desktop width the form is a page of its own with a back arrow.
    o.pageWhenFullScreen = true;
    _dialog = new FormDialog(o, context);

    // The pick list may call the loader after the controller has gone, so it holds a guarded
    // pointer and then returns no items.
    QPointer<BillingController> ctl = c;
    SearchablePickList::Loader loader = [ctl](QString search) -> QCoro::Task<QList<SearchablePickList::Item>> {
        QList<SearchablePickList::Item> items;
        if (!ctl)
            co_return items;
        // Named first: GCC 12 mishandles a conditional's temporary inside a co_await.
        const std::optional<QString> term = search.isEmpty() ? std::nullopt : std::optional<QString>(search);
        const QList<QJsonObject> rows = co_await ctl->getLightTenants(term);
        co_return tenantItems(rows);
    };
    _tenant = new PickField(QStringLiteral("addBillTenant"), QStringLiteral("Tenant *"), loader,
                            {.title = QStringLiteral("Select Tenant"), .searchHint = QStringLiteral("Search tenants..."),
                             .allLabel = QStringLiteral("All Tenants"), .emptyText = QStringLiteral("Select Tenant"),
                             .objectName = QStringLiteral("addBillTenantPicker")});
    // Over the first field while the tenants or the chosen tenant's leases load.
    _loadBar = new DotSpinner(ThemeController::current().primary, 20);
    _loadBar->setObjectName(QStringLiteral("addBillLoading"));
    _loadBar->setAccessibleName(QStringLiteral("Loading"));
    _loadBar->hide();
    _dialog->body()->addWidget(_loadBar, 0, Qt::AlignHCenter);
    _tenantRow = new FormField(QStringLiteral("addBillTenantField"), QStringLiteral("Tenant *"), _tenant);
    // Tests the stored id and not the shown text, because the id is what body() sends.
    _tenantRow->addRule([this] { return _tenantId.isEmpty() ? QStringLiteral("Please select a tenant") : QString(); });
    _tenantRow->setMessage(QStringLiteral("Please select a tenant"));
    _dialog->add(_tenantRow);
    // An invalid value is the "All Tenants" entry, which here means no tenant is chosen.
    QObject::connect(_tenant, &PickField::picked, _dialog, [this](const QVariant& value, const QString& label) {
        if (!value.isValid())
            clearTenant();
        else
            chooseTenant(value.toString(), label);
    });

    _property = new QComboBox();
    _property->setObjectName(QStringLiteral("addBillProperty"));
    auto* propertyRow = _dialog->add(new FormField(QStringLiteral("addBillProperty"), QStringLiteral("Property *"), _property));
    propertyRow->addRule([this] { return _property->currentData().toString().isEmpty() ? QStringLiteral("Property is required") : QString(); });
    // The activated signal comes from the user's choice alone, so clearing, filling or setting the
    // index in code does not run chooseProperty() again.
    QObject::connect(_property, qOverload<int>(&QComboBox::activated), _dialog,
                     [this](int i) { chooseProperty(_property->itemData(i).toString()); });

    _unit = new QComboBox();
    _unit->setObjectName(QStringLiteral("addBillUnit"));
    auto* unitRow = _dialog->add(new FormField(QStringLiteral("addBillUnit"), QStringLiteral("Unit *"), _unit));
    unitRow->addRule([this] { return _unit->currentData().toString().isEmpty() ? QStringLiteral("Unit is required") : QString(); });
    QObject::connect(_unit, qOverload<int>(&QComboBox::activated), _dialog,
                     [this](int i) { chooseUnit(_unit->itemData(i).toString()); });

    _type = new QComboBox();
    _type->setObjectName(QStringLiteral("addBillType"));
    // The label is what the user sees; the value kept as item data is what goes out as
    // "bill_type".
    for (const BillingOption& opt : BillingController::createBillTypeOptions())
        _type->addItem(opt.label, opt.value);
    _type->setCurrentIndex(0);
    _dialog->add(new FormField(QStringLiteral("addBillType"), QStringLiteral("Bill Type *"), _type));

    FormRules::AmountRules amountRules;
    amountRules.requiredMessage = QStringLiteral("Amount is required");
    amountRules.invalidMessage = QStringLiteral("Enter a valid amount");
    _amount = _dialog->addAmount(QStringLiteral("addBillAmount"), QStringLiteral("Amount (KES) *"), amountRules,
                                 {.placeholder = QStringLiteral("Amount (KES) *")});

    _due = _dialog->addText(QStringLiteral("addBillDueDate"), QStringLiteral("Due Date *"),
                            {.placeholder = QStringLiteral("Due Date *"), .requiredMessage = QStringLiteral("Due date is required")});
    // An empty date passes this rule because the required message above already covers it, so just
    // one message applies at a time.
    _due->addRule([this] {
        const QString t = _due->text().trimmed();
        return !t.isEmpty() && !QDate::fromString(t, QStringLiteral("yyyy-MM-dd")).isValid() ? QStringLiteral("Invalid due date")
                                                                                            : QString();
    });
    // Starts at today, in the same yyyy-MM-dd form that the rule, the picker and the request use.
    _due->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    if (QLineEdit* edit = _due->lineEdit()) {
        // Typing is off, so the date changes through the picker and keeps its format.
        edit->setReadOnly(true);
        auto* pick = new QToolButton(_due);
        pick->setObjectName(QStringLiteral("addBillPickDueDate"));
        pick->setToolTip(QStringLiteral("Pick due date"));
        pick->setIcon(UiKit::icon(QStringLiteral("calendar"), QStringLiteral("calendar"), QColor(0x61, 0x61, 0x61), 18));
        // The button sits beside the text when the edit's parent has a box layout, and otherwise
        // goes on a line of its own in the dialog body.
        if (auto* row = qobject_cast<QBoxLayout*>(edit->parentWidget()->layout()))
            row->addWidget(pick);
        else
            _dialog->body()->addWidget(pick);
        edit->installEventFilter(new AddBillClickOpens(pick, edit));
        edit->setCursor(Qt::PointingHandCursor);
        QObject::connect(pick, &QToolButton::clicked, _dialog, [this] {
            // The coroutine takes what it needs as parameters, which are copied into its frame;
            // captures would be lost with the temporary lambda once it first suspends.
            fireAndForget([](QPointer<FormDialog> d, TextField* due) -> QCoro::Task<void> {
                const QDate current = QDate::fromString(due->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
                const auto picked = co_await DateRangePicker::pickDate(d, QDate(2000, 1, 1), QDate(2100, 1, 1),
                                                                       current.isValid() ? current : QDate::currentDate());
                // The dialog may have closed while the picker was open, and the field goes with
                // it, so the guard is tested before the field is written. No pick leaves the old
                // date.
                if (d && picked)
                    due->setText(picked->toString(QStringLiteral("yyyy-MM-dd")));
            }(_dialog, _due), kAddBillTag);
        });
    }
    _description = _dialog->addText(QStringLiteral("addBillDescription"), QStringLiteral("Description (Optional)"),
                                    {.placeholder = QStringLiteral("Description (Optional)"), .lines = 3});

    _dialog->setFormCheck([this] {
        // As its disabled button says: nothing goes while the tenants or the leases load.
        if (_loadingOptions || _loadingUnits)
            return false;
        // body() only asks that the amount can be parsed, so an amount of 0 would get through it;
        // this check is what stops zero and negative amounts.
        const auto amount = FormRules::parseAmount(_amount->text().trimmed());
        if (!amount || !amount->isPositive()) {
            fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Please enter a valid amount greater than 0."),
                                                        QStringLiteral("Invalid Amount")),
                          kAddBillTag);
            return false;
        }
        return body().has_value();
    });
    // Builds the body afresh and holds it in locals. After the await nothing reads the form, so
    // the answer may arrive when the dialog has already closed. The result tells the dialog
    // whether the bill was created.
    _dialog->setReportedSubmit([this]() -> QCoro::Task<bool> {
        const auto b = body();
        QPointer<BillingController> c = _c;
        if (!b || !c)
            co_return false;
        const QJsonObject sent = *b;
        const bool created = co_await c->createBill(sent);
        if (created)
            fireAndForget(DialogBridge::showSuccessDialog(QStringLiteral("Bill created successfully."), QStringLiteral("Success")),
                          kAddBillTag);
        co_return created;
    });
    if (c)
        QObject::connect(c, &BillingController::isCreatingBillChanged, _dialog, [this] { syncBusy(); });
    // Ties this plain object's life to the dialog's: no one else may delete it, and a dialog that
    // is still there means the form is too.
    QObject::connect(_dialog, &QObject::destroyed, [this] { delete this; });
    syncBusy();
    loadOptions();
}

// Shared by the search loader and the first load, so both give the same entries. A row whose id
// cannot be read is left out, as it could not be billed.
QList<SearchablePickList::Item> AddBillScreen::tenantItems(const QList<QJsonObject>& rows)
{
    QList<SearchablePickList::Item> items;
    for (const QJsonObject& r : rows)
        if (const auto id = JsonReaders::_toInt(r.value(QStringLiteral("id"))))
            items.append(addBillTenantItem(r, *id));
    return items;
}

// Loads the tenants without a search term. A second call while one is running does nothing, and
// without a controller the busy flag is never raised.
void AddBillScreen::loadOptions()
{
    if (_loadingOptions || !_c)
        return;
    _loadingOptions = true;
    syncBusy();
    fireAndForget([](AddBillScreen* self, QPointer<FormDialog> dialog, QPointer<BillingController> c) -> QCoro::Task<void> {
        QList<QJsonObject> rows;
        bool loaded = false;
        try {
            rows = co_await c->getLightTenants(std::nullopt);
            loaded = true;
        } catch (...) {
            // Nothing shown: the tenant dialog then offers "All Tenants" and its search.
        }
        // Tested before any use of self, which is deleted along with the dialog.
        if (!dialog)
            co_return;
        self->_loadingOptions = false;
        // After a failed load the earlier rows stay, which on the first load means an empty list.
        if (loaded)
            self->_tenants = rows;
        // The tenant dialog opens on these rows; a search asks the back end again.
        self->_tenant->setInitialItems(tenantItems(self->_tenants));
        self->syncBusy();
    }(this, _dialog, _c), kAddBillTag);
}

// Gives the request, or nothing while the tenant, property, unit or a readable amount is missing.
// The form check and the submit both call it, so what is checked and what is sent follow the same
// rules.
std::optional<QJsonObject> AddBillScreen::body() const
{
    const QString property = _property->currentData().toString();
    const QString unit = _unit->currentData().toString();
    const auto amount = FormRules::parseAmount(_amount->text().trimmed());
    if (_tenantId.isEmpty() || property.isEmpty() || unit.isEmpty() || !amount)
        return std::nullopt;
    // The ids go out as texts. A unit without a lease still sends "lease_id", as an explicit null
    // and not as an empty text.
    QJsonObject b{{"tenant_id", _tenantId},
                  {"property_id", property},
                  {"unit_id", unit},
                  {"lease_id", _hasLease ? QJsonValue(_leaseId) : QJsonValue(QJsonValue::Null)},
                  {"bill_type", _type->currentData().toString()},
                  {"amount", amount->toJson()},
                  {"due_date", _due->text().trimmed()},
                  {"status", "issued"}};
    const QString description = _description->text().trimmed();
    // An empty description is left out of the request altogether.
    if (!description.isEmpty())
        b.insert(QStringLiteral("description"), description);
    return b;
}

// Invalidating the ticket comes first, so that an answer still on its way for the old tenant
// cannot refill the lists cleared here.
void AddBillScreen::clearTenant()
{
    // "All Tenants" leaves nothing of the previous tenant behind.
    _unitsLatest.invalidate();
    _tenantId.clear();
    _tenant->setValue(QVariant(), QString());
    _properties.clear();
    _units.clear();
    _leaseId.clear();
    _hasLease = false;
    _property->clear();
    _unit->clear();
    // The outdated request returns before it lowers this flag, so it has to be lowered here or the
    // form would stay busy.
    _loadingUnits = false;
    _tenantRow->setMessage(QStringLiteral("Please select a tenant"));
    syncBusy();
}

// The id is stored before loadUnits() runs, because syncBusy() enables the property box by it.
void AddBillScreen::chooseTenant(const QString& id, const QString& name)
{
    _tenantId = id;
    _tenant->setValue(id, name);
    _tenantRow->setMessage(QString());
    loadUnits(id);
}

// Fetches the tenant's properties with their units. The old lists and lease are dropped before the
// request starts, so body() cannot pair the new tenant with the previous one's property.
void AddBillScreen::loadUnits(QString tenantId)
{
    // Only the latest tenant's answer applies.
    const LatestRequest::Ticket ticket = _unitsLatest.begin();
    _loadingUnits = true;
    _properties.clear();
    _units.clear();
    _leaseId.clear();
    _hasLease = false;
    _property->clear();
    _unit->clear();
    syncBusy();
    QPointer<FormDialog> dialog = _dialog;
    fireAndForget([](AddBillScreen* self, QPointer<FormDialog> dialog, QPointer<BillingController> c, QString id,
                     LatestRequest::Ticket ticket) -> QCoro::Task<void> {
        if (!c)
            co_return;
        QList<QJsonObject> rows;
        // The error is kept for later because co_await is not allowed inside a catch block, and
        // showing the message needs one.
        std::exception_ptr failure;
        try {
            rows = co_await c->getTenantPropertiesAndUnits(id);
        } catch (...) {
            failure = std::current_exception();
        }
        // An outdated answer leaves the busy flag alone: by now it belongs to the newer request,
        // or clearTenant() has lowered it.
        if (!dialog || !ticket.isCurrent())
            co_return;
        self->_loadingUnits = false;
        if (failure) {
            self->syncBusy();
            co_await DialogBridge::showErrorDialog(
                QStringLiteral("Failed to load tenant leases: ") + ErrorUtils::getErrorMessage(failure), QStringLiteral("Error"));
            co_return;
        }
        self->_properties = rows;
        // The blank first entry becomes the current one, so no property counts as chosen until the
        // user picks, and the required rule catches it if they don't.
        self->_property->addItem(QString(), QString());
        for (const QJsonObject& p : rows)
            self->_property->addItem(addBillPropertyLabel(p), addBillText(p, "id"));
        self->syncBusy();
    }(this, dialog, _c, tenantId, ticket), kAddBillTag);
}

// Takes the units from the rows already loaded, without asking the back end. An unknown or blank
// id normally leaves just the blank unit entry.
void AddBillScreen::chooseProperty(const QString& id)
{
    const int at = _property->findData(id);
    if (at >= 0)
        _property->setCurrentIndex(at);
    const QJsonObject row = addBillRowWithId(_properties, id);
    _units.clear();
    // Entries that are not objects are skipped, and an absent "units" reads as an empty array.
    for (const QJsonValue& u : row.value(QStringLiteral("units")).toArray())
        if (u.isObject())
            _units.append(u.toObject());
    _unit->clear();
    _unit->addItem(QString(), QString());
    for (const QJsonObject& u : _units)
        _unit->addItem(addBillUnitLabel(u), addBillText(u, "id"));
    // The lease belongs to a unit, so it cannot outlive a change of property.
    _leaseId.clear();
    _hasLease = false;
    syncBusy();
}

// Takes the lease from the chosen unit's row. No syncBusy() is needed, as nothing it looks at
// changes here.
void AddBillScreen::chooseUnit(const QString& id)
{
    const int at = _unit->findData(id);
    if (at >= 0)
        _unit->setCurrentIndex(at);
    const QJsonObject row = addBillRowWithId(_units, id);
    QJsonValue lease = row.value(QStringLiteral("lease_id"));
    // The second spelling is tried when the first is absent or null: a null "lease_id" beside a
    // "leaseId" of 7 gives lease 7.
    if (lease.isUndefined() || lease.isNull())
        lease = row.value(QStringLiteral("leaseId"));
    _hasLease = !lease.isUndefined() && !lease.isNull();
    _leaseId = _hasLease ? json::str(lease) : QString();
}

// Works out every control's state from the current fields, so it can be called at any time and
// must be called after a change to the loading flags, the tenant or the property.
void AddBillScreen::syncBusy()
{
    const bool loading = _loadingOptions || _loadingUnits;
    _loadBar->setVisible(loading);
    _tenant->setEnabled(!_loadingOptions);
    _property->setEnabled(!_tenantId.isEmpty() && !loading);
    // An emptied box has no current data and the blank entry holds an empty text; both keep the
    // unit box off.
    _unit->setEnabled(_property->currentData().isValid() && !_property->currentData().toString().isEmpty() && !loading);
    // Only loading turns the button off; missing fields are left to the rules, which can then say
    // what is wrong.
    _dialog->submitButton()->setEnabled(!loading);
}

// Returns without waiting for the dialog's outcome. The form belongs to its dialog, so the caller
// must not delete the pointer or use it after the dialog is destroyed.
AddBillScreen* AddBillScreen::open(QWidget* context, BillingController* controller, bool isFullScreen)
{
    auto* form = new AddBillScreen(controller, context, isFullScreen);
    fireAndForget([](FormDialog* d, QPointer<QWidget> ctx) -> QCoro::Task<void> { co_await FormDialog::open(d, ctx); }(
                      form->dialog(), context),
                  kAddBillTag);
    return form;
}
