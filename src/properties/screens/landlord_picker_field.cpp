/*
 * Shows which landlord is chosen and lets the user change it through a search dialog. The chosen
 * id is the state, and sync() turns it into a name, a placeholder or the disabled no-landlord text
 * when the id, the loaded flag or the controller's landlord list changes. On the desktop list the
 * id also follows the list's query. pick() awaits the dialog, stores the result, refreshes the
 * text through sync() and then emits picked() for the host to act on.
 */
#include "properties/screens/landlord_picker_field.h"

#include "foundation/async.h"
#include "properties/controllers/property_controller.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/theme/theme_controller.h"

#include <QPointer>

LandlordPickerField::LandlordPickerField(Host host, PropertyController* controller, QWidget* parent)
    : QPushButton(parent), _host(host), _controller(controller)
{
    setObjectName(QStringLiteral("landlordField"));
    setAccessibleName(host == Host::desktopList ? QStringLiteral("Landlord") : QStringLiteral("Landlord *"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(40);
    setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: 1px solid #BDBDBD;"
                                 " border-radius: 12px; background: transparent; }"
                                 "QPushButton:focus { border-color: #1976D2; }"));
    connect(this, &QPushButton::clicked, this, [this] { fireAndForget(pick(), QStringLiteral("properties")); });
    connect(controller, &PropertyController::landlordsChanged, this, &LandlordPickerField::sync);
    if (host == Host::desktopList) {
        // The list's filter: shown as the query holds it.
        PropertyList* list = controller->list();
        // Keeps the field in step when the query changes by another route than this field. The
        // signal covers later changes, so the current id is also read once below.
        connect(list, &PagedListBase::queryChanged, this, [this, list] {
            _id = list->query().landlordId;
            sync();
        });
        _id = list->query().landlordId;
    }
    sync();
}

QString LandlordPickerField::placeholder() const
{
    return _host == Host::desktopList ? QStringLiteral("Select") : QStringLiteral("Select landlord");
}

QString LandlordPickerField::noLandlordMessage() const
{
    return isNoLandlordState() ? QStringLiteral("Please create at least one landlord first") : QString();
}

bool LandlordPickerField::isNoLandlordState() const
{
    // Just the two create hosts can enter this state, and not before _loaded is set, so a list
    // that is still empty during loading does not lock the field.
    const bool createForm = _host == Host::createDialog || _host == Host::createPage;
    return createForm && _loaded && _controller->landlords().isEmpty();
}

void LandlordPickerField::setLandlordId(std::optional<qint64> id)
{
    _id = id;
    sync();
}

void LandlordPickerField::setLandlordsLoaded(bool loaded)
{
    _loaded = loaded;
    sync();
}

void LandlordPickerField::sync()
{
    if (isNoLandlordState()) {
        setText(QStringLiteral("No landlords available"));
        setEnabled(false);
        Q_EMIT synced();
        return;
    }
    setEnabled(true);
    QString shown = placeholder();
    bool chosen = false;
    // An id without a matching row keeps the placeholder but stays in _id, so a later
    // landlordsChanged can still fill in the name. A row without an id is skipped because
    // toLongLong() would give 0 and match a landlord id of 0.
    if (_id)
        for (const QVariantMap& row : _controller->landlords())
            if (row.contains(QStringLiteral("id")) && row.value(QStringLiteral("id")).toLongLong() == *_id) {
                shown = row.value(QStringLiteral("business_name")).toString();
                chosen = true;
                break;
            }
    // The sheet's padding and border take 26 of the 28 pixels held back. A field 160 wide gives
    // the name 132, and one narrower than 88 still elides at 60.
    setText(fontMetrics().elidedText(shown, Qt::ElideRight, qMax(60, width() - 28)));
    setProperty("chosen", chosen);
    // The colour goes into the sheet: the window's sheet draws a button's text white, over any palette.
    const QColor text = chosen ? ThemeController::current().textPrimary : QColor(0x616161);
    setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: 1px solid #BDBDBD;"
                                 " border-radius: 12px; background: transparent; color: %1; }"
                                 "QPushButton:focus { border-color: #1976D2; }")
                      .arg(text.name()));
    Q_EMIT synced();
}

QCoro::Task<void> LandlordPickerField::pick()
{
    if (_picking || isNoLandlordState())
        co_return;
    // The field can be destroyed while the dialog is open, so self is tested before a member is
    // touched after the wait.
    QPointer<LandlordPickerField> self(this);
    _picking = true;
    PropertyController* controller = _controller;
    // Results live in the dialog: the shared full list stays for the field's name lookup.
    SearchablePickList::Loader loader = [controller](QString search) -> QCoro::Task<QList<SearchablePickList::Item>> {
        const QList<QVariantMap> rows = co_await controller->searchLandlords(search);
        QList<SearchablePickList::Item> items;
        for (const QVariantMap& row : rows)
            items.append({row.value(QStringLiteral("business_name")).toString(), row.value(QStringLiteral("id"))});
        co_return items;
    };
    SearchablePickList::Options options;
    options.title = QStringLiteral("Select Landlord");
    options.searchHint = QStringLiteral("Search landlords...");
    options.allLabel = _host == Host::desktopList ? QStringLiteral("All Landlords") : QString();
    options.selected = _id ? QVariant(*_id) : QVariant();
    options.width = 420;
    options.listHeight = 300;
    options.objectName = QStringLiteral("landlordSearchDialog");
    const auto chosen = co_await SearchablePickList::pick(this, loader, options);
    if (!self)
        co_return;
    _picking = false;
    // No result leaves the old choice in place and emits nothing. A result with an invalid value
    // is a choice of no landlord: _id is cleared and picked() carries nullopt.
    if (!chosen)
        co_return;
    const std::optional<qint64> id = chosen->value.isValid() ? std::optional<qint64>(chosen->value.toLongLong()) : std::nullopt;
    _id = id;
    sync();
    Q_EMIT picked(id);
}
