/*
 * Lets a visitor end property alerts by proving they own an e-mail address or phone number. The
 * flow is a small state machine: _step 1 asks for the contact, step 2 for the code sent to it,
 * step 3 lists the subscriptions found, and _finished shows the success view. Three coroutines
 * move it forward, one per request, sharing _busy as a lock against overlapping requests. They
 * change the fields and then call refresh(), which derives the visible view, texts and enabled
 * buttons from those fields. The contact and code stay in their inputs because the last request
 * sends them again.
 */
#include "guest/screens/unsubscribe_screen.h"

#include "auth/controllers/auth_controller.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "guest/api/public_api_service.h"
#include "guest/controllers/guest_binding.h"
#include "guest/guest_timings.h"
#include "ui/dialogs/modal_host.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The same text serves as placeholder and accessible name, so the field still has a name for
// screen readers once typing hides the placeholder.
QLineEdit* unsubscribeField(const QString& objectName, const QString& accessibleName, const QString& icon)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setAccessibleName(accessibleName);
    edit->setPlaceholderText(accessibleName);
    edit->setStyleSheet(UiKit::fieldStyle(8));
    edit->addAction(UiKit::icon(icon, QStringLiteral("user"), Material::grey600, 18), QLineEdit::LeadingPosition);
    return edit;
}

// Tells a missing or null reply value, which gives nullopt, from one that is there. An empty
// string counts as there and is returned as such.
std::optional<QString> codeReplyText(const QVariantMap& reply, const char* key)
{
    const QVariant v = reply.value(QLatin1String(key));
    return v.isValid() && !v.isNull() ? std::optional<QString>(v.toString()) : std::nullopt;
}

} // namespace

void UnsubscribeScreen::open(QWidget* context)
{
    // The screen is created without a parent and handed to the panel that shows it. closeScreen()
    // later finds that panel again from the screen.
    auto* screen = new UnsubscribeScreen;
    SlideUpPanel::Options options;
    options.objectName = QStringLiteral("unsubscribePanel");
    auto* panel = new SlideUpPanel(screen, options);
    fireAndForget(SlideUpPanel::open(panel, context), QStringLiteral("guest: unsubscribe"));
}

// _api points to a service owned elsewhere, which has to outlive the screen. The constructor
// builds all three views at once and ends with refresh(), so widgets whose text or visibility
// depends on the step can be created blank here.
UnsubscribeScreen::UnsubscribeScreen(QWidget* parent) : QWidget(parent), _api(&GuestBinding::service())
{
    setObjectName(QStringLiteral("UnsubscribeScreen"));
    const AppTheme theme = ThemeController::current();
    setAccessibleName(trKey(QStringLiteral("unsubscribe_from_alerts")));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(PlainLabel::make(trKey(QStringLiteral("unsubscribe_from_alerts")), 20, QFont::Bold, theme.textPrimary,
                                       QStringLiteral("screenTitle")), 1);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), trKey(QStringLiteral("cancel")), theme.textPrimary, 20);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QToolButton::clicked, this, &UnsubscribeScreen::closeScreen);
    header->addWidget(close);
    column->addLayout(header);
    // The order in which the views are added below fixes their indexes: 0 for the form, 1 for the
    // list, 2 for success. refresh() uses these numbers, so a new view must be added at the end or
    // the numbers changed there too.
    _views = new QStackedWidget;
    column->addWidget(_views);

    // The form view: steps 1 and 2.
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("formView"));
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(10);
    _explanation = PlainLabel::make(QString(), 14, QFont::Normal, Material::grey600, QStringLiteral("explanation"));
    _explanation->wrapped();
    formColumn->addWidget(_explanation);
    _contact = unsubscribeField(QStringLiteral("contactField"), trKey(QStringLiteral("email_or_phone_number")), QStringLiteral("user"));
    formColumn->addWidget(_contact);
    _contactError = PlainLabel::fieldMessage(QStringLiteral("contactError"));
    formColumn->addWidget(_contactError);
    // The code field, countdown and resend button share one container so that refresh() can show
    // or hide them together.
    _codeBox = new QWidget;
    auto* codeColumn = new QVBoxLayout(_codeBox);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    codeColumn->setSpacing(6);
    _code = unsubscribeField(QStringLiteral("codeField"), trKey(QStringLiteral("verification_code_otp")), QStringLiteral("lock"));
    // Longer input, typed or pasted, is cut at six characters. The digits hint only picks the
    // on-screen keyboard; letters from a normal keyboard are still accepted.
    _code->setMaxLength(6);
    _code->setInputMethodHints(Qt::ImhDigitsOnly);
    codeColumn->addWidget(_code);
    auto* countdownRow = new QHBoxLayout;
    _countdownLabel = PlainLabel::make(QString(), 13, QFont::Medium, Material::grey600, QStringLiteral("countdownText"));
    countdownRow->addWidget(_countdownLabel, 1);
    _resend = new QPushButton(trKey(QStringLiteral("resend_code")));
    _resend->setObjectName(QStringLiteral("resendButton"));
    _resend->setFlat(true);
    connect(_resend, &QPushButton::clicked, this, [this] { fireAndForget(_requestOtp(true), QStringLiteral("guest: resend code")); });
    countdownRow->addWidget(_resend);
    codeColumn->addLayout(countdownRow);
    formColumn->addWidget(_codeBox);
    _main = new BusyButton(QString());
    _main->setObjectName(QStringLiteral("mainButton"));
    _main->setFixedHeight(44);
    UiKit::styleFilledButton(_main, theme.primary, 10);
    _main->setSpinner(18, Qt::white);
    // One button serves both form steps. The step is read at the click: in step 1 it asks for a
    // code, afterwards it checks the code entered.
    connect(_main, &QPushButton::clicked, this, [this] {
        fireAndForget(_step == 1 ? _requestOtp(false) : _verifyOtp(), QStringLiteral("guest: unsubscribe step"));
    });
    formColumn->addWidget(_main);
    auto* cancel = new QPushButton(trKey(QStringLiteral("cancel")));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, &UnsubscribeScreen::closeScreen);
    formColumn->addWidget(cancel);
    _change = new QPushButton(trKey(QStringLiteral("change_email_phone")));
    _change->setObjectName(QStringLiteral("changeContactButton"));
    _change->setFlat(true);
    // Goes back to step 1 but leaves the contact in its field for editing. The timer stops and the
    // old code is cleared, as both belong to the code sent before.
    connect(_change, &QPushButton::clicked, this, [this] {
        _timer.stop();
        _step = 1;
        _code->clear();
        refresh();
    });
    formColumn->addWidget(_change, 0, Qt::AlignHCenter);
    _views->addWidget(form);

    // The list view: step 3.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("listView"));
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(10);
    listColumn->addWidget(PlainLabel::make(trKey(QStringLiteral("select_properties_to_unsubscribe")), 14, QFont::Bold,
                                           Material::grey700, QStringLiteral("listHeading"))->wrapped());
    _noSubscriptions = PlainLabel::make(trKey(QStringLiteral("no_active_subscriptions_found")), 14, QFont::Normal,
                                        Material::grey600, QStringLiteral("noSubscriptions"));
    _noSubscriptions->setAlignment(Qt::AlignCenter);
    listColumn->addWidget(_noSubscriptions);
    // Stays empty until rebuildList() fills it with the rows that a confirmed code returns.
    _rows = new QVBoxLayout;
    _rows->setSpacing(6);
    listColumn->addLayout(_rows);
    _unsubscribe = new BusyButton(trKey(QStringLiteral("unsubscribe_selected")));
    _unsubscribe->setObjectName(QStringLiteral("unsubscribeSelectedButton"));
    _unsubscribe->setFixedHeight(44);
    UiKit::styleFilledButton(_unsubscribe, theme.primary, 10);
    _unsubscribe->setSpinner(18, Qt::white);
    connect(_unsubscribe, &QPushButton::clicked, this, [this] {
        fireAndForget(_executeUnsubscribe(), QStringLiteral("guest: unsubscribe selected"));
    });
    listColumn->addWidget(_unsubscribe);
    auto* listCancel = new QPushButton(trKey(QStringLiteral("cancel")));
    listCancel->setObjectName(QStringLiteral("listCancelButton"));
    listCancel->setFlat(true);
    connect(listCancel, &QPushButton::clicked, this, &UnsubscribeScreen::closeScreen);
    listColumn->addWidget(listCancel);
    _views->addWidget(list);

    // The success view.
    auto* success = new QWidget;
    success->setObjectName(QStringLiteral("successView"));
    auto* successColumn = new QVBoxLayout(success);
    successColumn->setSpacing(10);
    successColumn->addWidget(UiKit::iconLabel(QStringLiteral("circle-check"), QStringLiteral("check"), Material::green, 64), 0,
                             Qt::AlignCenter);
    auto* doneTitle = PlainLabel::make(trKey(QStringLiteral("successfully_unsubscribed")), 18, QFont::Bold, theme.textPrimary,
                                       QStringLiteral("successTitle"));
    doneTitle->setAlignment(Qt::AlignCenter);
    successColumn->addWidget(doneTitle);
    auto* doneText = PlainLabel::make(trKey(QStringLiteral("successfully_unsubscribed_message")), 14, QFont::Normal,
                                      Material::grey600, QStringLiteral("successMessage"));
    doneText->setAlignment(Qt::AlignCenter);
    doneText->wrapped();
    successColumn->addWidget(doneText);
    auto* done = new QPushButton(trKey(QStringLiteral("done")));
    done->setObjectName(QStringLiteral("doneButton"));
    done->setFixedHeight(44);
    UiKit::styleFilledButton(done, theme.primary, 10);
    connect(done, &QPushButton::clicked, this, &UnsubscribeScreen::closeScreen);
    successColumn->addWidget(done);
    _views->addWidget(success);
    column->addStretch(1);

    auto* scroll = UiKit::transparentScroll(content);
    scroll->setWidgetResizable(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // On a mobile layout the screen fills the height except for 56: 800 gives 744. Elsewhere it
    // asks for its content plus 40, but at most 85 percent of the screen: content of 500 on a
    // screen of 900 gives min(540, 765), so 540.
    if (Responsive::isMobile(this))
        setMinimumHeight(int(Responsive::screenHeight(this)) - 56);
    else
        setMinimumHeight(std::min(content->sizeHint().height() + 40, int(Responsive::screenHeight(this) * 0.85)));

    // Each timeout takes one off _countdown, whatever the interval, so the text shows real seconds
    // only while the interval is one second.
    _timer.setInterval(GuestTimings::current().unsubscribeCountdownTick);
    connect(&_timer, &QTimer::timeout, this, [this] {
        // The tick that goes from 1 to 0 still calls refresh(), which is what enables the resend
        // button. The timer itself stops one tick later.
        if (_countdown > 0) {
            --_countdown;
            refresh();
        } else {
            _timer.stop();
        }
    });
    refresh();
}

// Minutes are unpadded and seconds padded to two digits: 125 gives 2:05 and 59 gives 0:59.
QString UnsubscribeScreen::countdownText() const
{
    return trKey(QStringLiteral("expires_in")) + QLatin1Char(' ') + QString::number(_countdown / 60) + QLatin1Char(':')
        + QStringLiteral("%1").arg(_countdown % 60, 2, 10, QLatin1Char('0'));
}

// Builds "unit at property" from the most exact unit type on record, then the general one, then
// the wording for any unit. A subscription without a property name gets the wording for any
// property, so neither side of the title is left blank by missing data.
QString UnsubscribeScreen::rowTitle(const QVariantMap& s)
{
    const auto text = [&s](const char* key) {
        const QVariant v = s.value(QLatin1String(key));
        return v.isValid() && !v.isNull() ? v.toString() : QString();
    };
    QString unit = text("exact_unit_type");
    if (unit.isEmpty())
        unit = text("unit_type");
    if (unit.isEmpty())
        unit = trKey(QStringLiteral("any_unit"));
    QString property = text("property_name");
    if (property.isEmpty())
        property = trKey(QStringLiteral("any_property"));
    return unit + QStringLiteral(" at ") + property;
}

QString UnsubscribeScreen::rowPlace(const QVariantMap& s)
{
    // Empty parts are skipped before joining, so a record with just a county gives that county
    // without a stray comma. With neither part the result is empty, and rebuildList() then adds no
    // place line.
    QStringList parts;
    for (const char* key : {"city", "county"}) {
        const QVariant v = s.value(QLatin1String(key));
        if (v.isValid() && !v.isNull() && !v.toString().isEmpty())
            parts << v.toString();
    }
    return parts.join(QStringLiteral(", "));
}

// Changes to _busy that need no other update go through here, so the spinners and buttons follow
// at once.
void UnsubscribeScreen::setBusy(bool busy)
{
    _busy = busy;
    refresh();
}

// The one place that turns state into what is shown. It can be called at any time and as often as
// needed, since it sets each property from the fields and keeps nothing of its own. Code that
// changes _step, _busy, _countdown, _selected, _subscriptions or _finished has to call it
// afterwards, directly or through setBusy() or _startCountdown().
void UnsubscribeScreen::refresh()
{
    // _finished is tested first because _step is still 3 after a successful request; without that
    // order the list would stay in view.
    _views->setCurrentIndex(_finished ? 2 : (_step == 3 ? 1 : 0));
    if (_step == 1)
        _explanation->setText(trKey(QStringLiteral("enter_email_or_phone_used_to_subscribe")));
    else
        _explanation->setText(trParams(QStringLiteral("verification_code_sent_target"),
                                       {{QStringLiteral("target"), _target.value_or(trKey(QStringLiteral("your_device")))}}));
    // The contact is locked once a code has been sent, so the code is checked against the contact
    // it was requested for. The change button unlocks it by returning to step 1.
    _contact->setEnabled(_step == 1);
    _codeBox->setVisible(_step == 2);
    _change->setVisible(_step == 2);
    // Disabled during a request, because a reply arriving after a return to step 1 would set the
    // step again and undo the change.
    _change->setEnabled(!_busy);
    _countdownLabel->setText(countdownText());
    // The last minute is red: 60 is still grey, 59 is the first red value.
    _countdownLabel->setStyleSheet(QStringLiteral("color: %1;").arg(UiKit::css(_countdown < 60 ? Material::red : Material::grey600)));
    // A new code can be asked for only after the countdown has run out and while no request is
    // under way.
    _resend->setEnabled(_countdown == 0 && !_busy);
    _main->setLabel(trKey(_step == 1 ? QStringLiteral("unsubscribe_property_notification") : QStringLiteral("verify_code")));
    // _busy is one flag for all requests; the step decides which of the two buttons shows the
    // spinner.
    _main->setBusy(_busy && _step != 3);
    _unsubscribe->setBusy(_busy && _step == 3);
    _unsubscribe->setEnabled(!_busy && !_selected.isEmpty());
    _noSubscriptions->setVisible(_subscriptions.isEmpty());
}

// Also used after a resend, so it starts from the full lifetime again. The lifetime's count is
// divided by 1000 and the remainder dropped: 90500 gives 90. The refresh comes before the timer
// starts, so the full time shows at once and not one tick later.
void UnsubscribeScreen::_startCountdown()
{
    _timer.stop();
    _countdown = int(GuestTimings::current().unsubscribeCodeLifetime.count() / 1000);
    refresh();
    _timer.start();
}

// Handles both the first request and a resend; they differ only in the flag put into the body. A
// failure leaves _step as it was, so a failed first request stays on the contact and a failed
// resend stays on the code, each ready for another try.
QCoro::Task<void> UnsubscribeScreen::_requestOtp(bool isResend)
{
    // Clicks and the resend button can both reach this coroutine; the flag keeps a second request
    // from starting before the first has ended.
    if (_busy)
        co_return;
    const QString contact = _contact->text().trimmed();
    // The call is made in both cases, so an empty message replaces an earlier error once a contact
    // has been entered. The check comes before setBusy(true), so the early return doesn't leave
    // the screen locked.
    _contactError->showMessage(contact.isEmpty() ? trKey(QStringLiteral("please_enter_email_or_phone")) : QString());
    if (contact.isEmpty())
        co_return;
    // The visitor may close the screen while the request is running, which can destroy this
    // object. The guarded pointer lives in the coroutine's own frame and turns null in that case.
    QPointer<UnsubscribeScreen> self(this);
    setBusy(true);
    const FormBody::Body body = PublicApiService::requestUnsubscribeBody(contact, isResend);
    std::exception_ptr failure;
    QVariantMap reply;
    try {
        reply = co_await _api->requestUnsubscribe(body);
    } catch (...) {
        // The exception is stored rather than handled here, so the single check of `self` below
        // covers success and failure before any member is touched.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setBusy(false);
        fireAndForget(ErrorUtils::showError(failure), QStringLiteral("guest: code request failed"));
        co_return;
    }
    _step = 2;
    _target = codeReplyText(reply, "target");
    _channel = codeReplyText(reply, "channel");
    // Set directly instead of through setBusy(), since _startCountdown() refreshes straight away.
    _busy = false;
    _startCountdown();
    // Only a channel of exactly "sms" picks the phone wording; another value or a missing channel
    // picks the e-mail wording.
    fireAndForget(DialogBridge::showSuccessDialog(trKey(_channel == QStringLiteral("sms") ? QStringLiteral("verification_code_sent_phone")
                                                                                          : QStringLiteral("verification_code_sent_email")),
                                                 trKey(QStringLiteral("verification_sent"))),
                  QStringLiteral("guest: code sent"));
}

// Exchanges the contact and code for the list of subscriptions and moves on to step 3. A refused
// code leaves step 2, the typed code and the running countdown untouched, so the visitor can
// correct it. The countdown is not consulted here: reaching zero enables the resend button but
// doesn't block this request.
QCoro::Task<void> UnsubscribeScreen::_verifyOtp()
{
    if (_busy)
        co_return;
    const QString contact = _contact->text().trimmed();
    if (contact.isEmpty()) {
        _contactError->showMessage(trKey(QStringLiteral("please_enter_email_or_phone")));
        co_return;
    }
    const QString code = _code->text().trimmed();
    if (code.isEmpty()) {
        // showError() takes an exception pointer, so the missing code is wrapped in an exception
        // and shown in the same way as a failed request. Nothing has been sent and _busy is still
        // false.
        fireAndForget(ErrorUtils::showError(std::make_exception_ptr(AppException(trKey(QStringLiteral("please_enter_verification_code"))))),
                      QStringLiteral("guest: no code"));
        co_return;
    }
    QPointer<UnsubscribeScreen> self(this);
    setBusy(true);
    const FormBody::Body body = PublicApiService::confirmUnsubscribeBody(contact, code);
    std::exception_ptr failure;
    QList<QVariantMap> rows;
    try {
        rows = co_await _api->confirmUnsubscribe(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setBusy(false);
        fireAndForget(ErrorUtils::showError(failure), QStringLiteral("guest: code refused"));
        co_return;
    }
    // The countdown is of no use once the code has been accepted.
    _timer.stop();
    _subscriptions = rows;
    // The new rows start unticked, so ids left from an earlier list must go, or they would be sent
    // without being visible as chosen.
    _selected.clear();
    _step = 3;
    _busy = false;
    // The rows are rebuilt before refresh() switches to the list view, so the list is complete
    // when it appears.
    rebuildList();
    refresh();
}

void UnsubscribeScreen::rebuildList()
{
    qDeleteAll(_ticks);
    _ticks.clear();
    // Taking an item out of a layout doesn't delete its widget, and deleting the item doesn't
    // either, so both are deleted here. The row widget takes its tick box and labels with it.
    while (QLayoutItem* item = _rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QVariantMap& s : _subscriptions) {
        const qint64 id = s.value(QStringLiteral("id")).toLongLong();
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("subscriptionRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        auto* tick = new QCheckBox;
        tick->setObjectName(QStringLiteral("subscriptionTick"));
        tick->setAccessibleName(rowTitle(s));
        line->addWidget(tick, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(PlainLabel::make(rowTitle(s), 14, QFont::DemiBold, ThemeController::current().textPrimary,
                                          QStringLiteral("subscriptionTitle"))->wrapped());
        const QString place = rowPlace(s);
        if (!place.isEmpty())
            texts->addWidget(PlainLabel::make(place, 12, QFont::Normal, Material::grey600, QStringLiteral("subscriptionPlace")));
        line->addLayout(texts, 1);
        // The id is captured by value because `s` refers to the loop's current entry and is gone
        // when the box is toggled later.
        connect(tick, &QCheckBox::toggled, this, [this, id](bool on) {
            // Removing before adding keeps an id in the list once at most. Ticking 7, then 9, then
            // unticking 7 leaves just 9, and the refresh then keeps the button enabled; unticking
            // 9 as well disables it.
            _selected.removeAll(id);
            if (on)
                _selected.append(id);
            refresh();
        });
        _rows->addWidget(row);
    }
}

// Sends the ticked ids together with the contact and code, which are read from the form's inputs
// again even though that view is hidden by now. A failure keeps the list and its ticks, so the
// same choice can be sent once more.
QCoro::Task<void> UnsubscribeScreen::_executeUnsubscribe()
{
    // The button is disabled in these cases too; the check also covers a call that doesn't come
    // from the button.
    if (_busy || _selected.isEmpty())
        co_return;
    QPointer<UnsubscribeScreen> self(this);
    setBusy(true);
    const FormBody::Body body = PublicApiService::executeUnsubscribeBody(_contact->text(), _code->text(), _selected);
    std::exception_ptr failure;
    try {
        co_await _api->executeUnsubscribe(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setBusy(false);
        fireAndForget(ErrorUtils::showError(failure), QStringLiteral("guest: unsubscribe failed"));
        co_return;
    }
    // Set before setBusy(false), whose refresh then moves to the success view in the same step
    // that ends the spinner.
    _finished = true;
    setBusy(false);
}

// Shared by the close, cancel and done buttons, and works whether the screen sits in a panel or is
// shown as a page. Every one of them closes the panel with the same Rejected result, so whoever
// opened it can't tell from that whether anything was unsubscribed.
void UnsubscribeScreen::closeScreen()
{
    _timer.stop();
    if (SlideUpPanel* panel = SlideUpPanel::panelOf(this)) {
        panel->close(ModalHost::Rejected);
        return;
    }
    // As a page: back, or the signed-in user's home when nothing is behind.
    QString home = QStringLiteral("/");
    // The controller may not be registered, in which case the root route stays as the fallback.
    if (auto* auth = Registry::instance().tryFind<AuthController>())
        home = auth->homeRoute();
    UiKit::goBackOr(home);
}
