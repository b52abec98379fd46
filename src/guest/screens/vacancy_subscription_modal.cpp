/*
 * Builds the vacancy-alert form, fills its location pickers from a background lookup, checks what
 * was typed and sends one subscription request. Choices are copied from the pickers into optional
 * members, and rebuildLocation redraws the location pickers from those members, so the members and
 * not the widgets hold the truth for the place. Two coroutines run while the form may be
 * destroyed: _fetchLookupData, started at the end of the constructor, and _submit, started by the
 * subscribe button. Both look at a QPointer after their wait before they touch the form again. A
 * successful submit closes the panel first and then shows the success dialog.
 */
#include "guest/screens/vacancy_subscription_modal.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/i18n/translations.h"
#include "guest/api/public_api_service.h"
#include "guest/controllers/guest_binding.h"
#include "guest/models/listing_record.h"
#include "properties/models/kenya_locations.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The accessible name is set here because the visible label is a separate widget, which a screen
// reader would not connect with the field. The field has no parent yet; the layout the caller adds
// it to provides one.
QLineEdit* vacancyField(const QString& objectName, const QString& accessibleName)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setAccessibleName(accessibleName);
    edit->setStyleSheet(UiKit::fieldStyle(8));
    return edit;
}

} // namespace

// Returns at once, without waiting for the panel to close. The panel's result is not read, so
// cancelling and subscribing look the same to the caller.
void VacancySubscriptionModal::open(QWidget* context)
{
    auto* form = new VacancySubscriptionModal;
    SlideUpPanel::Options options;
    options.objectName = QStringLiteral("vacancySubscriptionPanel");
    auto* panel = new SlideUpPanel(form, options);
    fireAndForget(SlideUpPanel::open(panel, context), QStringLiteral("guest: vacancy form"));
}

// The order at the end matters: setChannel, rebuildLocation and the lookup use the buttons, boxes
// and pickers built above them, so a new widget they touch must be created before those calls.
VacancySubscriptionModal::VacancySubscriptionModal(QWidget* parent) : QWidget(parent), _api(&GuestBinding::service())
{
    setObjectName(QStringLiteral("VacancySubscriptionModal"));
    const AppTheme theme = ThemeController::current();
    setAccessibleName(trKey(QStringLiteral("vacancy_notification")));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(PlainLabel::make(trKey(QStringLiteral("vacancy_notification")), 20, QFont::Bold, theme.textPrimary,
                                       QStringLiteral("formTitle")), 1);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), trKey(QStringLiteral("cancel")), theme.textPrimary, 20);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QToolButton::clicked, this, &VacancySubscriptionModal::closePanel);
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(PlainLabel::make(trKey(QStringLiteral("vacancy_notification_description")), 14, QFont::Normal,
                                       Material::grey600, QStringLiteral("formDescription"))->wrapped());

    // The location block, replaced by a spinner while the lookup runs.
    _location = new QStackedWidget;
    _location->setObjectName(QStringLiteral("locationBlock"));
    auto* spinner = new QWidget;
    spinner->setObjectName(QStringLiteral("lookupSpinner"));
    auto* spinnerColumn = new QVBoxLayout(spinner);
    spinnerColumn->addWidget(new DotSpinner(theme.primary, 28), 0, Qt::AlignCenter);
    auto* block = new QWidget;
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(10);
    _countyPick = picker(QStringLiteral("countyPicker"), QStringLiteral("county_optional"), blockColumn);
    // _townBox receives the holder around label and combo, so rebuildLocation can hide both
    // together. The unit picker does the same with _unitBox.
    _townPick = picker(QStringLiteral("townPicker"), QStringLiteral("city_optional"), blockColumn, &_townBox);
    _propertyPick = picker(QStringLiteral("propertyPicker"), QStringLiteral("specific_property_optional"), blockColumn);
    _unitPick = picker(QStringLiteral("unitPicker"), QStringLiteral("specific_unit_optional"), blockColumn, &_unitBox);
    _location->addWidget(spinner);
    _location->addWidget(block);
    column->addWidget(_location);

    // The first entry carries no data. Its itemData is an invalid QVariant, which reads as an
    // empty string, and the handler below turns that into an unset county.
    _countyPick->addItem(trKey(QStringLiteral("any")));
    for (const QString& c : KenyaLocations::counties())
        _countyPick->addItem(c, c);
    // activated fires only when the user picks an entry, not when code changes the index. With
    // currentIndexChanged, the clear and setCurrentIndex calls in rebuildLocation would run these
    // handlers again and wipe the choices being restored.
    connect(_countyPick, &QComboBox::activated, this, [this](int i) {
        const QString county = _countyPick->itemData(i).toString();
        _county = county.isEmpty() ? std::nullopt : std::optional<QString>(county);
        // A wider choice drops the narrower ones: a new county unsets town, property and unit, a
        // new town unsets property and unit, a new property unsets the unit. Otherwise a request
        // could name a unit outside the chosen county.
        _city.reset();
        _propertyId.reset();
        _unitId.reset();
        rebuildLocation();
    });
    connect(_townPick, &QComboBox::activated, this, [this](int i) {
        const QString town = _townPick->itemData(i).toString();
        _city = town.isEmpty() ? std::nullopt : std::optional<QString>(town);
        _propertyId.reset();
        _unitId.reset();
        rebuildLocation();
    });
    connect(_propertyPick, &QComboBox::activated, this, [this](int i) {
        const QVariant id = _propertyPick->itemData(i);
        // Validity is tested, not the number, since an entry without data would also convert to 0
        // and pass for an identifier.
        _propertyId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
        _unitId.reset();
        rebuildLocation();
    });
    // No other picker depends on the unit, so this handler stores the choice without a rebuild.
    connect(_unitPick, &QComboBox::activated, this, [this](int i) {
        const QVariant id = _unitPick->itemData(i);
        _unitId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
    });

    _typePick = picker(QStringLiteral("unitTypePicker"), QStringLiteral("unit_type_optional"), column);
    _typePick->addItem(trKey(QStringLiteral("any")));
    // The untranslated key is kept as item data and is what reaches _unitType; the translated text
    // is only shown. The stored value therefore stays the same in each language.
    for (const char* key : {"apartment", "house", "shop", "office"})
        _typePick->addItem(trKey(QLatin1String(key)), QLatin1String(key));
    connect(_typePick, &QComboBox::activated, this, [this](int i) {
        const QString type = _typePick->itemData(i).toString();
        _unitType = type.isEmpty() ? std::nullopt : std::optional<QString>(type);
    });

    const auto label = [&](const QString& key) {
        column->addWidget(PlainLabel::make(trKey(key), 13, QFont::Medium, theme.textPrimary));
    };
    label(QStringLiteral("minimum_bedrooms_optional"));
    _minBedrooms = vacancyField(QStringLiteral("minBedroomsField"), trKey(QStringLiteral("minimum_bedrooms_optional")));
    // The hint only steers on-screen keyboards and does not stop other text from being typed or
    // pasted, which is why _submit parses the value itself.
    _minBedrooms->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(_minBedrooms);
    _minBedroomsError = PlainLabel::fieldMessage(QStringLiteral("minBedroomsError"));
    column->addWidget(_minBedroomsError);

    column->addWidget(PlainLabel::make(trKey(QStringLiteral("contact_details")), 16, QFont::Bold, theme.textPrimary));
    label(QStringLiteral("your_name_optional"));
    _name = vacancyField(QStringLiteral("nameField"), trKey(QStringLiteral("your_name_optional")));
    column->addWidget(_name);

    label(QStringLiteral("how_should_we_notify_you"));
    auto* parts = new QHBoxLayout;
    parts->setSpacing(0);
    for (const char* key : {"email", "sms", "both"}) {
        auto* part = new QPushButton(trKey(QLatin1String(key)));
        part->setObjectName(QStringLiteral("channel_") + QLatin1String(key));
        part->setCheckable(true);
        part->setAccessibleName(trKey(QLatin1String(key)));
        // The key travels with the button: the click handler reads it to learn the choice, and
        // setChannel compares it to decide which button is checked.
        part->setProperty("channel", QLatin1String(key));
        part->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; padding: 8px; }"
                                           "QPushButton:checked { background: %1; color: white; }")
                                .arg(UiKit::css(theme.primary)));
        // A click has already toggled the button when this runs. Calling setChannel checks it
        // again, so pressing the selected channel a second time cannot leave the row without a
        // selection.
        connect(part, &QPushButton::clicked, this, [this, part] { setChannel(part->property("channel").toString()); });
        _channelParts.append(part);
        parts->addWidget(part, 1);
    }
    column->addLayout(parts);

    _emailBox = new QWidget;
    auto* emailColumn = new QVBoxLayout(_emailBox);
    emailColumn->setContentsMargins(0, 0, 0, 0);
    emailColumn->setSpacing(4);
    emailColumn->addWidget(PlainLabel::make(trKey(QStringLiteral("email_address")), 13, QFont::Medium, theme.textPrimary));
    _email = vacancyField(QStringLiteral("emailField"), trKey(QStringLiteral("email_address")));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    emailColumn->addWidget(_email);
    _emailError = PlainLabel::fieldMessage(QStringLiteral("emailError"));
    emailColumn->addWidget(_emailError);
    column->addWidget(_emailBox);

    _phoneBox = new QWidget;
    auto* phoneColumn = new QVBoxLayout(_phoneBox);
    phoneColumn->setContentsMargins(0, 0, 0, 0);
    phoneColumn->setSpacing(4);
    phoneColumn->addWidget(PlainLabel::make(trKey(QStringLiteral("phone_number_example")), 13, QFont::Medium, theme.textPrimary));
    _phone = vacancyField(QStringLiteral("phoneField"), trKey(QStringLiteral("phone_number_example")));
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phoneColumn->addWidget(_phone);
    _phoneError = PlainLabel::fieldMessage(QStringLiteral("phoneError"));
    phoneColumn->addWidget(_phoneError);
    column->addWidget(_phoneBox);

    _subscribe = new BusyButton(trKey(QStringLiteral("subscribe")));
    _subscribe->setObjectName(QStringLiteral("subscribeButton"));
    _subscribe->setFixedHeight(44);
    UiKit::styleFilledButton(_subscribe, theme.primary, 10);
    _subscribe->setSpinner(18, Qt::white);
    connect(_subscribe, &QPushButton::clicked, this, [this] { fireAndForget(_submit(), QStringLiteral("guest: subscribe")); });
    column->addWidget(_subscribe);
    auto* cancel = new QPushButton(trKey(QStringLiteral("cancel")));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, &VacancySubscriptionModal::closePanel);
    column->addWidget(cancel);

    auto* scroll = UiKit::transparentScroll(content);
    scroll->setWidgetResizable(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // On a phone the form takes the screen height less 56. Elsewhere it takes its content's
    // height, capped at 85 % of the screen: with a screen of 800, content of 900 gives 680 and
    // content of 600 stays 600. Taller content scrolls.
    if (Responsive::isMobile(this))
        setMinimumHeight(int(Responsive::screenHeight(this)) - 56);
    else
        setMinimumHeight(std::min(content->sizeHint().height(), int(Responsive::screenHeight(this) * 0.85)));

    // Passing the member to its own setter brings the widgets in line with the initial "email":
    // that button is checked, the e-mail box shows and the phone box hides.
    setChannel(_channel);
    rebuildLocation();
    // A QCoro task starts running immediately, up to its first suspension, so this call comes
    // after the widgets exist and after the spinner has been selected.
    fireAndForget(_fetchLookupData(), QStringLiteral("guest: vacancy lookup"));
}

// Wraps label and combo in one holder, which is added to `into`. Pass `box` when the pair must be
// shown and hidden later; it receives the holder, while the return value is the combo alone.
QComboBox* VacancySubscriptionModal::picker(const QString& objectName, const QString& labelKey, QVBoxLayout* into, QWidget** box)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const QString label = trKey(labelKey);
    column->addWidget(PlainLabel::make(label, 13, QFont::Medium, ThemeController::current().textPrimary));
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setAccessibleName(label);
    combo->setStyleSheet(UiKit::fieldStyle(8, QStringLiteral("6px 10px")));
    column->addWidget(combo);
    into->addWidget(holder);
    if (box)
        *box = holder;
    return combo;
}

// Expects "email", "sms" or "both". Another value would uncheck all the buttons and hide both
// contact boxes.
void VacancySubscriptionModal::setChannel(const QString& channel)
{
    _channel = channel;
    for (QPushButton* part : _channelParts)
        part->setChecked(part->property("channel").toString() == channel);
    showContactFields();
}

// "both" satisfies each line, so the two boxes show together. Hiding a box does not clear its
// field, so text typed there is still present when the guest switches back.
void VacancySubscriptionModal::showContactFields()
{
    _emailBox->setVisible(_channel == QLatin1String("email") || _channel == QLatin1String("both"));
    _phoneBox->setVisible(_channel == QLatin1String("sms") || _channel == QLatin1String("both"));
}

// An unset county or town filters nothing, and set ones must both match. With a county and no
// town, the properties of that whole county remain, in the order the lookup gave them.
QList<QVariantMap> VacancySubscriptionModal::offeredProperties() const
{
    QList<QVariantMap> out;
    for (const QVariantMap& p : _properties) {
        // Exact comparison: a record spelling its place otherwise is hidden once one is chosen.
        if (_county && p.value(QStringLiteral("county")).toString() != *_county)
            continue;
        if (_city && p.value(QStringLiteral("city")).toString() != *_city)
            continue;
        out.append(p);
    }
    return out;
}

// Redraws the location block from the members and the two lookup lists. It reads no widget, so it
// can be called after any change to them: a choice, or the arrival of the lookup.
void VacancySubscriptionModal::rebuildLocation()
{
    _location->setCurrentIndex(_lookupLoading ? 0 : 1);
    // _county is only ever set from this combo's own item data, so findData finds it. Index 0 is
    // the "any" entry.
    _countyPick->setCurrentIndex(_county ? _countyPick->findData(*_county) : 0);
    _townBox->setVisible(_county.has_value());
    _townPick->clear();
    _townPick->addItem(trKey(QStringLiteral("any")));
    for (const QString& t : KenyaLocations::citiesForCounty(_county))
        _townPick->addItem(t, t);
    // findData answers -1 for a value not in the list, and index -1 would leave the combo blank.
    // The lower bound of 0 shows "any" instead; the property and unit pickers below do likewise.
    _townPick->setCurrentIndex(_city ? std::max(0, _townPick->findData(*_city)) : 0);
    _propertyPick->clear();
    _propertyPick->addItem(trKey(QStringLiteral("any")));
    for (const QVariantMap& p : offeredProperties()) {
        // A missing or null name gets a placeholder text. The id is stored as a 64-bit number, the
        // type of _propertyId, so that findData can match the two.
        const QVariant name = p.value(QStringLiteral("name"));
        _propertyPick->addItem(name.isNull() || !name.isValid() ? trKey(QStringLiteral("unnamed")) : name.toString(),
                               p.value(QStringLiteral("id")).toLongLong());
    }
    _propertyPick->setCurrentIndex(_propertyId ? std::max(0, _propertyPick->findData(*_propertyId)) : 0);
    _unitBox->setVisible(_propertyId.has_value());
    _unitPick->clear();
    _unitPick->addItem(trKey(QStringLiteral("any_unit_in_property")));
    // The units of all properties arrive in the one lookup, so choosing a property only filters
    // the list here and needs no further request.
    if (_propertyId)
        for (const QVariantMap& u : _units)
            if (u.value(QStringLiteral("property_id")).toLongLong() == *_propertyId) {
                const QVariant label = u.value(QStringLiteral("label"));
                _unitPick->addItem(label.isNull() || !label.isValid() ? trKey(QStringLiteral("unnamed_unit")) : label.toString(),
                                   u.value(QStringLiteral("id")).toLongLong());
            }
    _unitPick->setCurrentIndex(_unitId ? std::max(0, _unitPick->findData(*_unitId)) : 0);
}

// The panel can be closed while the request runs, so after the wait no member is touched until
// `self` has been checked. On failure `data` stays unset and both lists stay empty; counties and
// towns still work because they come from KenyaLocations.
QCoro::Task<void> VacancySubscriptionModal::_fetchLookupData()
{
    QPointer<VacancySubscriptionModal> self(this);
    std::optional<QVariantMap> data;
    try {
        data = co_await _api->getPropertiesLookup();
    } catch (...) {
        // A failed lookup is silent: the form works without the pickers' lists.
    }
    if (!self)
        co_return;
    if (data) {
        _properties = ListingRecord::objects(data->value(QStringLiteral("properties")));
        _units = ListingRecord::objects(data->value(QStringLiteral("units")));
    }
    // Cleared after a failure too, and before the rebuild, because rebuildLocation reads this flag
    // to swap the spinner for the pickers.
    _lookupLoading = false;
    rebuildLocation();
}

// Runs all the checks before giving up, so the guest sees each wrong field at once. Only input
// that passes them sets the busy state and goes out.
QCoro::Task<void> VacancySubscriptionModal::_submit()
{
    // Stops a second click, or a direct call, from sending the same subscription again while the
    // first is pending.
    if (_submitting)
        co_return;
    bool ok = true;
    // Each test excludes the opposite channel, so "both" makes the two flags true and both
    // contacts are required.
    const bool byEmail = _channel != QLatin1String("sms");
    const bool bySms = _channel != QLatin1String("email");
    // Messages from an earlier attempt are cleared first, or a corrected field would keep its old
    // error.
    _emailError->showMessage(QString());
    _phoneError->showMessage(QString());
    _minBedroomsError->showMessage(QString());
    if (byEmail) {
        const QString email = _email->text().trimmed();
        if (email.isEmpty()) {
            _emailError->showMessage(trKey(QStringLiteral("email_required")));
            ok = false;
        } else if (!email.contains(QLatin1Char('@'))) {
            _emailError->showMessage(trKey(QStringLiteral("invalid_email_address")));
            ok = false;
        }
    }
    if (bySms && _phone->text().trimmed().isEmpty()) {
        _phoneError->showMessage(trKey(QStringLiteral("phone_number_required")));
        ok = false;
    }
    // A typed minimum that is not a whole number would be sent as "any size".
    std::optional<int> minBedrooms;
    const QString bedrooms = _minBedrooms->text().trimmed();
    if (!bedrooms.isEmpty()) {
        // Pattern and conversion each catch what the other lets through. toInt would accept "-2"
        // or "+3", which the pattern refuses; the pattern accepts "99999999999", which overflows
        // int and fails in toInt. "2" passes both and is sent as 2.
        static const QRegularExpression whole(QStringLiteral("^\\d+$"));
        bool parsed = false;
        const int n = bedrooms.toInt(&parsed);
        if (!whole.match(bedrooms).hasMatch() || !parsed) {
            _minBedroomsError->showMessage(QStringLiteral("Enter a whole number"));
            ok = false;
        } else {
            minBedrooms = n;
        }
    }
    if (!ok)
        co_return;
    QPointer<VacancySubscriptionModal> self(this);
    _submitting = true;
    _subscribe->setBusy(true);
    VacancySubscriptionRequest request;
    request.propertyId = _propertyId;
    request.unitId = _unitId;
    request.county = _county;
    request.city = _city;
    request.unitType = _unitType;
    request.minBedrooms = minBedrooms;
    request.subscriberName = _name->text();
    request.email = _email->text();
    request.phone = _phone->text();
    request.notificationChannel = _channel;
    const FormBody::Body body = PublicApiService::subscriptionBody(request);
    // The exception is kept rather than handled in the catch block, so that success and failure
    // alike pass the check for a destroyed form first.
    std::exception_ptr failure;
    try {
        co_await _api->subscribeToVacancy(body);
    } catch (...) {
        failure = std::current_exception();
    }
    // An answer after the panel closed changes nothing and shows nothing.
    if (!self)
        co_return;
    // The busy state is lifted before the outcome is looked at. After a failure the panel stays
    // open with its fields filled, and the guest can try again.
    _submitting = false;
    _subscribe->setBusy(false);
    if (failure) {
        fireAndForget(ErrorUtils::showError(failure), QStringLiteral("guest: subscribe failed"));
        co_return;
    }
    closePanel();
    fireAndForget(DialogBridge::showSuccessDialog(trKey(QStringLiteral("vacancy_subscription_success_message")),
                                                 trKey(QStringLiteral("success"))),
                  QStringLiteral("guest: subscribed"));
}

// Also the way out after a successful submit, with the same Rejected result, which open does not
// read. When the form is not inside a panel, this does nothing.
void VacancySubscriptionModal::closePanel()
{
    if (SlideUpPanel* panel = SlideUpPanel::panelOf(this))
        panel->close(ModalHost::Rejected);
}
