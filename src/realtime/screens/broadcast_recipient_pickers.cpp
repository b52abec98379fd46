/*
 * Lets the user choose who receives a broadcast and keeps the drop-downs and fields in step with
 * the controller. A choice is written to the controller first; its signals then lead back to
 * rebuild, which replaces the controls below the target, or to sync, which refreshes their values.
 * pickProperty and pickUser open a search dialog whose list comes from broadcastPickLoad, and a
 * chosen row closes it only after the controller has taken the selection. At most one search
 * dialog is open at a time, apart from one that is already closing, which isPicking checks.
 */
#include "realtime/screens/broadcast_recipient_pickers.h"
#include "foundation/signal_wait.h"

#include "foundation/async.h"
#include "realtime/controllers/broadcast_controller.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QJsonObject>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

const QString kPickersTag = QStringLiteral("BroadcastRecipientPickers");

QList<SearchablePickList::Item> pickItemsOf(const QList<QJsonObject>& rows, const QString& fallback)
{
    QList<SearchablePickList::Item> items;
    for (const QJsonObject& row : rows) {
        // The id is parsed once and decides three things: the text of a nameless row, the value
        // and whether the row can be chosen. A row with id 7 and no name becomes "Property 7" with
        // the value 7. If idOf finds no number, the raw id is still shown as text, but the value
        // stays invalid.
        const std::optional<qint64> id = BroadcastController::idOf(row.value(QStringLiteral("id")));
        const QJsonValue name = row.value(QStringLiteral("name"));
        SearchablePickList::Item item;
        const QString idText = id ? QString::number(*id) : row.value(QStringLiteral("id")).toVariant().toString();
        item.label = name.isString() && !name.toString().isEmpty() ? name.toString() : fallback + idText;
        item.value = id ? QVariant(*id) : QVariant();
        // Only an integer id can be sent.
        item.pickable = id.has_value();
        items.append(item);
    }
    return items;
}

QComboBox* pickerDropDown(const QString& name, const QString& hint, const QString& accessible)
{
    auto* box = new QComboBox();
    box->setObjectName(name);
    box->setAccessibleName(accessible);
    box->setPlaceholderText(hint);
    box->setStyleSheet(UiKit::fieldStyle());
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

QWidget* pickerLabelled(const QString& label, QWidget* control)
{
    auto* box = new QWidget();
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(PlainLabel::make(label, 13, 600, Material::grey700));
    col->addWidget(control);
    return box;
}

} // namespace

// The loader of one open dialog: at opening it waits for a load already
// running and shows what the controller holds; every later call is a search.
static QCoro::Task<QList<SearchablePickList::Item>> broadcastPickLoad(Held<BroadcastController> c,
                                                                     std::shared_ptr<bool> opening, bool properties,
                                                                     QString search)
{
    if (!c)
        co_return {};
    // The flag is shared through a pointer, so copies of the loader see the same state and the
    // opening branch runs once per dialog. No request is started in that branch.
    if (*opening) {
        *opening = false;
        if (c->isLoadingOptions()) {
            QPointer<BroadcastController> watched(c.get());
            // The condition is tested again after each signal, since a change of the loading state
            // need not mean that loading has ended. The QPointer turns null if the controller is
            // destroyed during the wait, which ends the loop.
            while (watched && watched->isLoadingOptions()) {
                auto wait = nextSignal(watched.data(), &BroadcastController::isLoadingOptionsChanged);
                co_await wait;
            }
        }
    } else {
        // An empty search is passed on as no text at all, so clearing the search box asks for the
        // unfiltered list.
        std::optional<QString> text;
        if (!search.isEmpty())
            text = search;
        if (properties)
            co_await c->loadProperties(text);
        else
            co_await c->loadSpecificUsers(text);
    }
    // The handle is tested again because the coroutine may have been suspended above. The rows are
    // then read from the controller's own lists, the same ones that sync uses to name the selected
    // property or person.
    if (!c)
        co_return {};
    if (properties)
        co_return pickItemsOf(c->propertyOptions(), QStringLiteral("Property "));
    co_return pickItemsOf(c->userOptions(), QStringLiteral("User "));
}

BroadcastRecipientPickers::BroadcastRecipientPickers(Held<BroadcastController> controller, QWidget* parent)
    : QWidget(parent), _c(std::move(controller))
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    _target = pickerDropDown(QStringLiteral("recipientTarget"), QStringLiteral("Please select a recipient target"),
                       QStringLiteral("Recipient target"));
    for (const BroadcastController::Target& t : BroadcastController::targets())
        _target->addItem(t.label, t.value);
    // Index -1 means no choice, which is when the placeholder text shows; sync sets the real index
    // if the controller already has a target.
    _target->setCurrentIndex(-1);
    col->addWidget(_target);
    _below = new QVBoxLayout();
    _below->setContentsMargins(0, 0, 0, 0);
    col->addLayout(_below);
    // activated comes from the user's choice alone, so the setCurrentIndex in sync does not return
    // here. It also fires when the current entry is picked again, which reopens the search. For
    // "specific" a person can be searched at once only if a role is already known; otherwise the
    // role drop-down opens the dialog later.
    connect(_target, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (!_c || index < 0)
            return;
        const QString value = _target->itemData(index).toString();
        _c->onRecipientTypeChanged(value);
        if (value == QLatin1String("propertyTenants"))
            fireAndForget(pickProperty(), kPickersTag);
        else if (value == QLatin1String("specific") && !_c->specificRole().isEmpty())
            fireAndForget(pickUser(), kPickersTag);
    });
    BroadcastController* c = _c.get();
    // A change of recipients can alter which controls are needed and goes to rebuild; a change of
    // options or loading state touches only names and loading marks, so sync is enough.
    connect(c, &BroadcastController::recipientsChanged, this, &BroadcastRecipientPickers::rebuild);
    connect(c, &BroadcastController::optionsChanged, this, &BroadcastRecipientPickers::sync);
    connect(c, &BroadcastController::isLoadingOptionsChanged, this, &BroadcastRecipientPickers::sync);
    rebuild();
}

QPair<QString, QString> BroadcastRecipientPickers::userDialogTexts(const QString& role)
{
    if (role == QLatin1String("tenant"))
        return {QStringLiteral("Select Tenant"), QStringLiteral("Search tenants...")};
    if (role == QLatin1String("landlord"))
        return {QStringLiteral("Select Landlord"), QStringLiteral("Search landlords...")};
    if (role == QLatin1String("agent_staff"))
        return {QStringLiteral("Select Staff Member"), QStringLiteral("Search staff...")};
    return {QStringLiteral("Select User"), QStringLiteral("Search users...")};
}

void BroadcastRecipientPickers::rebuild()
{
    if (!_c)
        return;
    const QString target = _c->recipientTarget();
    // Target and role together name the layout that stands below, for example "specific|tenant".
    // While the key is the same, the controls are kept and only their values refreshed, so
    // choosing a property or person does not replace the field in use.
    const QString key = target + QLatin1Char('|') + _c->specificRole();
    if (key == _builtFor) {
        sync();
        return;
    }
    _builtFor = key;
    // The old controls may be the source of the signal being handled, as when a new role is chosen
    // in _role, so they are hidden now and deleted later rather than destroyed under their own
    // handler.
    if (_belowBox) {
        _belowBox->hide();
        _belowBox->deleteLater();
    }
    _belowBox = new QWidget();
    auto* col = new QVBoxLayout(_belowBox);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    // These point into the box that is about to go. Clearing them tells sync and the accessors
    // which controls the new target has.
    _property = nullptr;
    _user = nullptr;
    _role = nullptr;
    if (target == QLatin1String("propertyTenants")) {
        SearchablePickList::Options o;
        o.emptyText = QStringLiteral("Choose property");
        _property = new PickField(QStringLiteral("propertyField"), QStringLiteral("Select Property"), {}, o);
        _property->setOpener([this] { fireAndForget(pickProperty(), kPickersTag); });
        col->addWidget(pickerLabelled(QStringLiteral("Select Property"), _property));
    } else if (target == QLatin1String("specific")) {
        _role = pickerDropDown(QStringLiteral("userRole"), QStringLiteral("Please select a user role"), QStringLiteral("User Role"));
        for (const BroadcastController::Target& r : BroadcastController::roles())
            _role->addItem(r.label, r.value);
        // A role that is not among the entries gives -1 from findData, which leaves the drop-down
        // without a choice.
        _role->setCurrentIndex(_role->findData(_c->specificRole()));
        connect(_role, qOverload<int>(&QComboBox::activated), this, [this](int index) {
            if (!_c || index < 0 || !_role)
                return;
            // The role is stored before the dialog opens, because pickUser takes its title and
            // search hint from the controller's role. The item's data is read before the call,
            // which may lead to a rebuild that clears _role.
            _c->onSpecificRoleChanged(_role->itemData(index).toString());
            fireAndForget(pickUser(), kPickersTag);
        });
        col->addWidget(pickerLabelled(QStringLiteral("User Role"), _role));
        SearchablePickList::Options o;
        o.emptyText = QStringLiteral("Choose user");
        _user = new PickField(QStringLiteral("userField"), QStringLiteral("Select User"), {}, o);
        _user->setOpener([this] { fireAndForget(pickUser(), kPickersTag); });
        col->addWidget(pickerLabelled(QStringLiteral("Select User"), _user));
    }
    _below->addWidget(_belowBox);
    // Other targets need no further choice; hiding the empty box keeps it from taking up space in
    // the layout.
    if (target != QLatin1String("propertyTenants") && target != QLatin1String("specific"))
        _belowBox->hide();
    sync();
}

void BroadcastRecipientPickers::sync()
{
    if (!_c)
        return;
    const int index = _target->findData(_c->recipientTarget());
    if (_target->currentIndex() != index)
        _target->setCurrentIndex(index);
    if (_property) {
        // An id of -1 stands for no selection and becomes an invalid QVariant. A selected id
        // missing from the loaded options, for example after a search that narrowed them, is still
        // named by its number, such as "Property 12".
        const qint64 id = _c->selectedPropertyId();
        _property->setValue(id == -1 ? QVariant() : QVariant(id),
                            BroadcastController::nameIn(_c->propertyOptions(), id)
                                .value_or(QStringLiteral("Property ") + QString::number(id)));
        _property->setLoading(_c->isLoadingOptions());
    }
    if (_user) {
        const qint64 id = _c->selectedUserId();
        _user->setValue(id == -1 ? QVariant() : QVariant(id),
                        BroadcastController::nameIn(_c->userOptions(), id).value_or(QStringLiteral("User ") + QString::number(id)));
        _user->setLoading(_c->isLoadingOptions());
    }
}

bool BroadcastRecipientPickers::isPicking() const
{
    // _open turns null by itself when the dialog is destroyed. A dialog without a host yet counts
    // as open, which covers the time between its creation and showDialog; one whose host is
    // closing does not, so the next dialog may already open.
    if (!_open)
        return false;
    ModalHost* host = ModalHost::hostOf(_open);
    return !host || !host->isClosing();
}

QCoro::Task<void> BroadcastRecipientPickers::pickProperty()
{
    if (isPicking() || !_c)
        co_return;
    SearchablePickList::Options o;
    o.title = QStringLiteral("Select Property");
    o.searchHint = QStringLiteral("Search properties...");
    o.noResultsText = QStringLiteral("No properties registered yet");
    o.objectName = QStringLiteral("propertySearchDialog");
    o.loadingMarks = true;
    o.width = 420;
    o.listHeight = 300;
    o.debounce = Durations::current().kit.pickListDebounce;
    const Held<BroadcastController> c = _c;
    auto opening = std::make_shared<bool>(true);
    // The lambda is not a coroutine itself: it passes its captures by value to broadcastPickLoad,
    // whose frame then owns them even if the loader goes away during a load.
    SearchablePickList::Loader loader = [c, opening](QString search) {
        return broadcastPickLoad(c, opening, true, search);
    };
    auto* list = new SearchablePickList(loader, o);
    // The list is the context object, so the connection ends with the dialog. During the list's
    // own load the signal is skipped, as the loader returns the same rows when it finishes.
    connect(c.get(), &BroadcastController::optionsChanged, list, [list, c] {
        if (c && !list->isLoading())
            list->setItems(pickItemsOf(c->propertyOptions(), QStringLiteral("Property ")));
    });
    connect(list, &SearchablePickList::chosen, list, [list, c](const SearchablePickList::Item& item) {
        // The dialog closes only if the row has an integer id and selectProperty returns true;
        // otherwise it stays open for another choice.
        if (c && item.pickable && c->selectProperty(QJsonValue(item.value.toLongLong())))
            if (ModalHost* host = ModalHost::hostOf(list))
                host->finish(ModalHost::Accepted);
    });
    // Set before the load starts, so a second request is turned away by isPicking from here on.
    // This first reload is the call that uses up the opening flag.
    _open = list;
    fireAndForget(list->reload(), kPickersTag);
    co_await DialogUtils::showDialog(list, {}, this);
}

QCoro::Task<void> BroadcastRecipientPickers::pickUser()
{
    if (isPicking() || !_c)
        co_return;
    // The texts are fixed when the dialog is built, from the role at that moment. A role outside
    // the three known ones, or none, gives the general "Select User".
    const QPair<QString, QString> texts = userDialogTexts(_c->specificRole());
    SearchablePickList::Options o;
    o.title = texts.first;
    o.searchHint = texts.second;
    o.objectName = QStringLiteral("userSearchDialog");
    o.loadingMarks = true;
    o.width = 420;
    o.listHeight = 300;
    o.debounce = Durations::current().kit.pickListDebounce;
    const Held<BroadcastController> c = _c;
    auto opening = std::make_shared<bool>(true);
    // The false argument selects the people's list and loadSpecificUsers; the opening flag is a
    // new one for each dialog, so each starts with the options already held.
    SearchablePickList::Loader loader = [c, opening](QString search) {
        return broadcastPickLoad(c, opening, false, search);
    };
    auto* list = new SearchablePickList(loader, o);
    connect(c.get(), &BroadcastController::optionsChanged, list, [list, c] {
        if (c && !list->isLoading())
            list->setItems(pickItemsOf(c->userOptions(), QStringLiteral("User ")));
    });
    connect(list, &SearchablePickList::chosen, list, [list, c](const SearchablePickList::Item& item) {
        if (c && item.pickable && c->selectUser(QJsonValue(item.value.toLongLong())))
            if (ModalHost* host = ModalHost::hostOf(list))
                host->finish(ModalHost::Accepted);
    });
    // As in pickProperty, _open is set before the load and before the dialog is shown, so both
    // kinds of search share one guard.
    _open = list;
    fireAndForget(list->reload(), kPickersTag);
    co_await DialogUtils::showDialog(list, {}, this);
}
