/*
 * Builds the automation section: three cards that start billing runs by hand and a list of billing
 * schedules with one dialog for creating and editing them. Requests and busy flags live in the
 * controller; its flag signals drive syncBusy, and its schedule list feeds the model behind the
 * cards. Each run asks the user first and each action is a coroutine launched from a click, so the
 * controller is held weakly across the wait for a dialog. The constructor creates the trigger row
 * before buildTriggers fills it, and syncBusy needs the cards in place.
 */
#include "billing/screens/billing_automation_tab.h"

#include "billing/controllers/billing_controller.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/formatting/string_format.h"
#include "foundation/json_readers.h"
#include "foundation/money/money.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_field.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

namespace {
const QString kAutomationTag = QStringLiteral("BillingAutomationTab");

// Each pair is the value stored and sent, then the label shown. Stored values outside these lists
// are still kept by the dialog, through automationHeld.
const QList<BillingOption> kAutomationTypes{{"monthly", "Monthly"}, {"quarterly", "Quarterly"}, {"yearly", "Yearly"}};
const QList<BillingOption> kAutomationStatuses{{"active", "Active"}, {"inactive", "Inactive"}};

QString automationText(const QJsonValue& v)
{
    // Null and missing both become empty text, so callers can test isEmpty for "no value" before
    // choosing a default.
    return v.isUndefined() || v.isNull() ? QString() : json::str(v);
}

// An empty string counts as present here, unlike in the isEmpty tests on automationText.
bool automationPresent(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }

QComboBox* automationBox(const QString& name, const QList<BillingOption>& choices, const QString& current)
{
    auto* box = new QComboBox();
    box->setObjectName(name);
    box->setStyleSheet(UiKit::fieldStyle());
    for (const BillingOption& c : choices)
        box->addItem(c.label, c.value);
    // findData gives -1 for a value the list does not hold, which leaves the box unselected and
    // lets its placeholder show. automationHeld relies on that -1 to know that nothing was picked.
    box->setCurrentIndex(box->findData(current));
    return box;
}

// The box's choice, else the value stored (one the list may not offer), else `none`.
QString automationHeld(QComboBox* box, const QString& stored, const char* none)
{
    // A null box is allowed, for the create dialog that has no status box. With "paused" stored
    // and no such choice offered, the index stays -1 and "paused" is returned; with nothing stored
    // either, the result is the fallback.
    const QString v = box && box->currentIndex() >= 0 ? box->currentData().toString() : stored;
    return v.isEmpty() ? QString::fromLatin1(none) : v;
}

// A run asked for first: nothing while it runs already, and only a yes starts it.
QCoro::Task<void> automationConfirmed(QPointer<BillingController> c, bool running, QString title, QString text,
                                      QCoro::Task<bool> (BillingController::*run)())
{
    // The flag was read by the caller before the question is asked, so it stops a second request
    // while a run is under way, without opening a dialog.
    if (running)
        co_return;
    // The strings and the weak pointer are taken by value because the coroutine outlives the call
    // that started it; references could dangle by the time the user answers.
    const std::optional<bool> yes =
        co_await DialogBridge::showConfirmDialog(QStringLiteral("Trigger"), text, title, QStringLiteral("Cancel"));
    // A dialog closed without an answer gives no value, which does not equal true, so it counts as
    // a no. The controller is tested again because it may have been destroyed during the wait.
    if (yes == true && c)
        co_await (c.data()->*run)();
}

}

QString BillingAutomationTab::_formatDate(const QJsonValue& value)
{
    if (!automationPresent(value))
        return QStringLiteral("-");
    const QString text = json::str(value);
    // Only strings are parsed as dates. A number skips the parser and is shown as its text, as is
    // a string that does not parse.
    const std::optional<JsonDateTime> at = value.isString() ? JsonReaders::parseIsoDateTime(text) : std::nullopt;
    return at ? DateUtils::shownDay(std::optional<QDateTime>(at->at)) : text;
}

QColor BillingAutomationTab::statusColour(const QString& status)
{
    // Lower-casing makes the match independent of how the status was stored; a status outside the
    // named ones gets grey.
    const QString s = status.toLower();
    if (s == QLatin1String("active"))
        return Material::green800;
    if (s == QLatin1String("inactive") || s == QLatin1String("paused"))
        return Material::orange800;
    return s == QLatin1String("cancelled") ? Material::red800 : Material::grey800;
}

QStringList BillingAutomationTab::scheduleLines(const QJsonObject& s)
{
    QStringList lines;
    // A missing or empty type reads as monthly, the same default scheduleCard uses for its title
    // and the dialog for the value it sends.
    const QString type = valueInWords(automationText(s.value("schedule_type")).isEmpty() ? QStringLiteral("monthly")
                                                                                          : automationText(s.value("schedule_type")));
    const std::optional<qint64> day = JsonReaders::_toInt(s.value("day_of_month"));
    lines << (day ? QStringLiteral("Runs on day %1 (%2)").arg(*day).arg(type) : QStringLiteral("Schedule configuration"));
    lines << QStringLiteral("Next run: ") + _formatDate(s.value("next_run_date"));
    lines << QStringLiteral("Last run: ") + _formatDate(s.value("last_run_date"));
    // The bill line and the tenant line are optional, so a schedule has three to five lines. Each
    // line after the first must contain ": ", which scheduleCard splits on.
    if (automationPresent(s.value("last_bill_id")))
        lines << QStringLiteral("Last bill ID: ") + automationText(s.value("last_bill_id"));
    const QJsonValue tenant = s.value("tenant_id");
    const QJsonValue amount = s.value("amount");
    // Either value is enough to show the line, with "-" in place of the other: tenant 12 without
    // an amount gives "Tenant: 12 | Amount: -".
    if (automationPresent(tenant) || automationPresent(amount)) {
        // Only a JSON number is formatted as money; an amount stored as text is shown as it
        // stands.
        const std::optional<Money> number = amount.isDouble() ? Money::read(amount) : std::nullopt;
        const QString amountText = !automationPresent(amount) ? QStringLiteral("-")
                                   : number                   ? number->shown()
                                                              : automationText(amount);
        lines << QStringLiteral("Tenant: ") + (automationPresent(tenant) ? automationText(tenant) : QStringLiteral("-"))
                     + QStringLiteral(" | Amount: ") + amountText;
    }
    return lines;
}

AccentCard BillingAutomationTab::scheduleCard(const QJsonObject& s)
{
    const AppTheme theme = ThemeController::current();
    const QString type = automationText(s.value("schedule_type"));
    // A missing or empty status is shown as active, in the active colour, to agree with the
    // default the dialog sends.
    const QString status = automationText(s.value("status")).isEmpty() ? QStringLiteral("active")
                                                                        : automationText(s.value("status"));
    AccentCard card;
    card.icon = QStringLiteral("calendar");
    card.tile = theme.primary;
    card.title = valueInWords(type.isEmpty() ? QStringLiteral("monthly") : type);
    card.badge = valueInWords(status);
    card.badgeColour = statusColour(status);
    // Lines 2 to 6: the run day under the title, the others as "label: value".
    const QStringList lines = scheduleLines(s);
    card.subtitle = lines.value(0);
    for (const QString& line : lines.mid(1)) {
        // The first ": " splits the line, so "Tenant: 12 | Amount: -" becomes the label "Tenant"
        // and the value "12 | Amount: -". The 2 skips the colon and the space. A line without the
        // separator would give -1 and lose its first character from the value.
        const qsizetype at = line.indexOf(QLatin1String(": "));
        card.rows.append({line.left(at), line.mid(at + 2)});
    }
    card.trailingIcon = QStringLiteral("dots-vertical");
    return card;
}

std::optional<int> BillingAutomationTab::thresholdOf(const QString& text)
{
    bool ok = false;
    // toInt also fails on empty text, on fractions and on numbers too large for an int, so "",
    // "2.5" and "99999999999" all give 5. "0" stays 0 and "-1" gives none, which the dialog's
    // field rule refuses.
    const int days = text.trimmed().toInt(&ok);
    if (!ok)
        return 5;
    if (days < 0)
        return std::nullopt;
    return days;
}

std::optional<int> BillingAutomationTab::dayOf(const QString& text)
{
    bool ok = false;
    // Spaces around the number are accepted: " 31 " gives 31, while "0", "32" and empty text give
    // none. The upper bound is the same for every month.
    const int day = text.trimmed().toInt(&ok);
    if (!ok || day < 1 || day > 31)
        return std::nullopt;
    return day;
}

BillingAutomationTab::BillingAutomationTab(BillingController* c, QWidget* parent) : QWidget(parent), _c(c)
{
    setObjectName(QStringLiteral("BillingAutomationTab"));
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 8, 0, 16);
    col->setSpacing(20);

    QVBoxLayout* triggers = nullptr;
    Card* triggerPanel = UiKit::card(&triggers, 20);
    triggerPanel->setObjectName(QStringLiteral("manualTriggersSection"));
    triggers->setSpacing(8);
    triggers->addWidget(PlainLabel::make(QStringLiteral("Manual Triggers"), 18, 700, theme.textPrimary));
    triggers->addWidget(PlainLabel::make(QStringLiteral("Manually trigger billing processes and arrears monitoring"), 13,
                                         400, Material::grey600));
    // Must exist before buildTriggers, which adds the cards to it. widthCrossed later turns its
    // direction, so the cards are never rebuilt.
    _triggerRow = new QBoxLayout(QBoxLayout::LeftToRight);
    _triggerRow->setSpacing(16);
    triggers->addLayout(_triggerRow);
    col->addWidget(triggerPanel);
    buildTriggers();

    QVBoxLayout* schedules = nullptr;
    Card* schedulePanel = UiKit::card(&schedules, 20);
    schedulePanel->setObjectName(QStringLiteral("billingSchedulesSection"));
    schedules->setContentsMargins(4, 4, 4, 4);
    // The heading with the button beside it, or under it across the width on mobile widths.
    auto* heading = new QWidget();
    auto* head = new QBoxLayout(QBoxLayout::LeftToRight, heading);
    head->setContentsMargins(0, 0, 0, 0);
    // Kept so that widthCrossed can stack the heading and its button without replacing the
    // widgets.
    _scheduleHead = head;
    head->addWidget(PlainLabel::make(QStringLiteral("Billing Schedules"), 18, 700, theme.textPrimary), 1);
    _newSchedule = new QPushButton(QStringLiteral("New Schedule"));
    _newSchedule->setObjectName(QStringLiteral("newScheduleButton"));
    _newSchedule->setIcon(UiKit::icon(QStringLiteral("plus"), QStringLiteral("plus"), Qt::white, 18));
    UiKit::styleFilledButton(_newSchedule, theme.primary, 10, 14);
    connect(_newSchedule, &QPushButton::clicked, this, [this] { fireAndForget(showCreateScheduleDialog(), kAutomationTag); });
    head->addWidget(_newSchedule);

    // The cards paint from scheduleCard; the columns name each card for a screen reader.
    SchedulesModel::Column type{.headerText = "SCHEDULE"};
    // Taking the text from scheduleCard keeps the column and the painted card in agreement,
    // defaults included.
    type.text = [](const QJsonObject& s) { return scheduleCard(s).title; };
    SchedulesModel::Column status{.headerText = "STATUS"};
    status.text = [](const QJsonObject& s) { return scheduleCard(s).badge; };
    // Edit is the sole row action, which is why the handler for rowActionRequested ignores the
    // action's key.
    _model = new SchedulesModel({type, status}, [](const QJsonObject&) { return QList<RowAction>{{"edit", "Edit"}}; },
                                this);
    ListPageScaffold::Options o{.title = "Billing Schedules", .refresh = false, .emptyIcon = "calendar",
                                .emptyTitle = "No billing schedules",
                                .emptyMessage = "Create a billing schedule to automate bill generation",
                                .emptyActionText = "Create Schedule", .pageSizeSelector = false, .cardsOnWide = true};
    _page = new ListPageScaffold(o, _model, c->schedules());
    _page->setObjectName(QStringLiteral("schedulesList"));
    _page->setTitleWidget(heading);
    auto* cards = _page->cards();
    // The delegate looks the row up in the model at the moment it needs a card, so new rows need
    // no work here beyond setRows.
    cards->setItemDelegate(new AccentCardDelegate([this](int row) { return scheduleCard(_model->row(row)); }, cards));
    connect(_page, &ListPageScaffold::emptyActionRequested, this,
            [this] { fireAndForget(showCreateScheduleDialog(), kAutomationTag); });
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) {
        fireAndForget(showEditScheduleDialog(_model->row(row)), kAutomationTag);
    });
    // The model works from the rows handed to it, so each change of the controller's list is
    // passed on. Using the model as context ends the connection when the model goes.
    connect(c->schedules(), &PagedListBase::rowsChanged, _model, [this] { _model->setRows(_c->schedules()->rows()); });
    // The signal reports later changes only; rows loaded before this tab was built have to be
    // handed over once here.
    _model->setRows(c->schedules()->rows());
    schedules->addWidget(_page);
    col->addWidget(schedulePanel);
    col->addStretch();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = UiKit::transparentScroll(content);
    outer->addWidget(scroll);
    // The list sits inside the tab's own scroll area, so it is given that area to follow; the area
    // must be created first.
    _page->followOuterScroll(scroll);

    // The three signals need the same signature to share one list. Whichever flag changes,
    // syncBusy reads all three again.
    for (auto signal : {&BillingController::isRunningBillGenerationChanged, &BillingController::isRunningArrearsScanChanged,
                        &BillingController::isRunningUnpaidSummaryChanged})
        connect(c, signal, this, &BillingAutomationTab::syncBusy);
    // Picks up a run that was already under way when the tab was built, for which no signal will
    // announce the start.
    syncBusy();
    followWidth(this, [this] { widthCrossed(); });
}

void BillingAutomationTab::buildTriggers()
{
    struct Trigger {
        QString key, title, description, icon;
        QColor accent;
        QCoro::Task<void> (BillingAutomationTab::*action)();
    };
    // The order is a contract: syncBusy matches its flags to the cards by position, as does the
    // header's triggerCards. A trigger added or moved here needs the same change there.
    const QList<Trigger> triggers{
        {"generateBillsCard", "Generate Bills", "Trigger bill generation for all active schedules", "receipt", Material::blue,
         &BillingAutomationTab::triggerBillGeneration},
        {"scanArrearsCard", "Scan Arrears", "Scan for overdue bills and update status", "alert-triangle", Material::orange,
         &BillingAutomationTab::triggerArrearsScan},
        {"monthlySummariesCard", "Send Monthly Summaries", "Email tenants their monthly unpaid bills summary", "mail",
         Material::teal, &BillingAutomationTab::triggerMonthlyUnpaidSummaryEmails},
    };
    const AppTheme theme = ThemeController::current();
    for (const Trigger& t : triggers) {
        // The whole card is the button; "Trigger Now" inside it does the same.
        auto* card = new QPushButton();
        card->setObjectName(t.key);
        card->setAccessibleName(t.title);
        card->setCursor(Qt::PointingHandCursor);
        // The selector names the card by its object name, so the border and fill do not spread to
        // the "Trigger Now" button, which is also a QPushButton inside it.
        card->setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                                .arg(t.key, UiKit::css(Material::withOpacity(t.accent, 0.06)),
                                     UiKit::css(Material::withOpacity(t.accent, 0.3))));
        // A push button's size hint comes from its own text and icon, not from a layout placed in
        // it, so without a minimum height the card could be squeezed below its content.
        card->setMinimumHeight(190);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* v = new QVBoxLayout(card);
        v->setContentsMargins(16, 16, 16, 16);
        v->setSpacing(8);
        auto* top = new QHBoxLayout();
        auto* tile = UiKit::iconLabel(t.icon, QStringLiteral("circle"), Qt::white, 22);
        tile->setFixedSize(44, 44);
        tile->setAlignment(Qt::AlignCenter);
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(UiKit::css(t.accent)));
        top->addWidget(tile);
        top->addStretch();
        auto* ring = new DotSpinner(t.accent, 20);
        ring->setObjectName(t.key + QStringLiteral("Ring"));
        ring->setAccessibleName(QStringLiteral("Loading"));
        // Hidden until syncBusy shows it for a running job.
        ring->hide();
        top->addWidget(ring, 0, Qt::AlignTop);
        v->addLayout(top);
        auto* title = PlainLabel::make(t.title, 16, 700, theme.textPrimary);
        auto* description = PlainLabel::make(t.description, 13, 400, Material::grey600);
        description->setWordWrap(true);
        // Clicks on the icon and the texts pass through to the card beneath, so they start the run
        // like a click on its empty area.
        for (QWidget* w : {static_cast<QWidget*>(tile), static_cast<QWidget*>(title), static_cast<QWidget*>(description)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->addWidget(title);
        v->addWidget(description, 1);
        auto* button = new BusyButton(QStringLiteral("Trigger Now"));
        button->setObjectName(t.key + QStringLiteral("Button"));
        button->setSpinner(16, Qt::white);
        UiKit::styleFilledButton(button, t.accent, 10, 14);
        v->addWidget(button);
        // The member pointer is copied into the lambda because the trigger list is local and gone
        // by the time of a click. The inner button takes its own clicks, so one click does not
        // start the action twice.
        auto run = [this, action = t.action] { fireAndForget((this->*action)(), kAutomationTag); };
        connect(card, &QPushButton::clicked, this, run);
        connect(button, &QPushButton::clicked, this, run);
        _triggerRow->addWidget(card, 1);
        // The three lists grow together, so one index reaches the card, button and ring of the
        // same trigger.
        _cards << card;
        _buttons << button;
        _rings << ring;
    }
}

void BillingAutomationTab::syncBusy()
{
    // Generation, arrears, summaries: the order in which buildTriggers adds the cards. Fewer flags
    // than cards would read past the end of this list.
    const QList<bool> busy{_c->isRunningBillGeneration(), _c->isRunningArrearsScan(), _c->isRunningUnpaidSummary()};
    for (int i = 0; i < _cards.size(); ++i) {
        _buttons[i]->setBusy(busy[i]);
        // Disabling the card also disables the widgets inside it, so neither the card nor its
        // button can start a second run.
        _cards[i]->setEnabled(!busy[i]);
        _rings[i]->setVisible(busy[i]);
    }
}

void BillingAutomationTab::widthCrossed()
{
    // The heading and the trigger row ask different width tests, so they can change layout at
    // different widths. Only directions, spacing and size policy change, which makes repeated
    // calls harmless.
    const bool mobile = Responsive::isMobile(this);
    _scheduleHead->setDirection(mobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    _scheduleHead->setSpacing(mobile ? 12 : 6);
    _newSchedule->setSizePolicy(mobile ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    const bool wide = Responsive::isWide(this);
    _triggerRow->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

QCoro::Task<void> BillingAutomationTab::triggerBillGeneration()
{
    // Not a coroutine itself: it reads the busy flag at once and hands back the task of
    // automationConfirmed.
    return automationConfirmed(
        _c, _c->isRunningBillGeneration(), QStringLiteral("Trigger Bill Generation"),
        QStringLiteral("This will manually trigger bill generation for all active billing schedules. Continue?"),
        &BillingController::triggerBillGeneration);
}

QCoro::Task<void> BillingAutomationTab::triggerArrearsScan()
{
    // This run needs a number as well as a yes, so it has its own dialog instead of
    // automationConfirmed, with the same guard at the start and the same weak pointer across the
    // wait.
    if (_c->isRunningArrearsScan())
        co_return;
    QPointer<BillingController> c = _c;
    FormDialog::Options o;
    o.title = QStringLiteral("Trigger Arrears Scan");
    o.submitLabel = QStringLiteral("Scan");
    o.objectName = QStringLiteral("arrearsScanDialog");
    o.boxOnTablet = true;
    o.maxWidth = 440;
    auto* dialog = new FormDialog(o, this);
    auto* text = PlainLabel::make(QStringLiteral("This will scan for overdue bills and update their status. Enter threshold days:"),
                                  14, 400, ThemeController::current().textPrimary);
    text->setWordWrap(true);
    dialog->body()->addWidget(text);
    TextField* field = dialog->addText(QStringLiteral("thresholdDays"), QStringLiteral("Threshold Days"),
                                       {.placeholder = QStringLiteral("5"), .initialText = QStringLiteral("5")});
    field->setText(QStringLiteral("5"));
    field->addRule([field] {
        return thresholdOf(field->text()) ? QString() : QStringLiteral("Enter a whole number of days, 0 or more");
    });
    // Shared between this coroutine and the submit handler, so the number can be read after the
    // dialog closes without touching its field.
    auto chosen = std::make_shared<int>(5);
    // Submitting only records the threshold and reports success; the scan starts after the dialog
    // has closed, so the dialog does not stay open for the request.
    dialog->setReportedSubmit([field, chosen]() -> QCoro::Task<bool> {
        *chosen = thresholdOf(field->text()).value_or(5);
        co_return true;
    });
    const int result = co_await FormDialog::open(dialog, this);
    // Any result other than acceptance starts nothing, and the controller may have gone while the
    // dialog was open.
    if (result == ModalHost::Accepted && c)
        co_await c->triggerArrearsScan(*chosen);
}

QCoro::Task<void> BillingAutomationTab::triggerMonthlyUnpaidSummaryEmails()
{
    return automationConfirmed(_c, _c->isRunningUnpaidSummary(), QStringLiteral("Trigger Monthly Unpaid Summary Emails"),
                               QStringLiteral("This will send monthly unpaid bill summary emails for this agent only. Continue?"),
                               &BillingController::triggerMonthlyUnpaidSummary);
}

QCoro::Task<void> BillingAutomationTab::showScheduleDialog(std::optional<QJsonObject> schedule)
{
    // Held weakly because the submit handler runs later, when the user presses the button, and the
    // controller may be gone by then.
    QPointer<BillingController> c = _c;
    const bool edit = schedule.has_value();
    FormDialog::Options o;
    o.title = edit ? QStringLiteral("Edit Billing Schedule") : QStringLiteral("Create Billing Schedule");
    o.submitLabel = edit ? QStringLiteral("Update") : QStringLiteral("Create");
    o.objectName = edit ? QStringLiteral("editScheduleDialog") : QStringLiteral("createScheduleDialog");
    auto* dialog = new FormDialog(o, this);
    // A choice holds the stored value until another is picked, even one the list does not offer.
    const QJsonObject stored = schedule.value_or(QJsonObject());
    const QString storedType = automationText(stored.value("schedule_type"));
    const QString storedStatus = automationText(stored.value("status"));
    // For a new schedule the stored type is empty, so nothing is selected and the form check asks
    // for a choice. In an edit, a type outside the list also shows the placeholder but is kept on
    // submit.
    QComboBox* type = automationBox(QStringLiteral("scheduleTypeBox"), kAutomationTypes, storedType);
    type->setPlaceholderText(QStringLiteral("Schedule Type"));
    dialog->add(new FormField(QStringLiteral("scheduleTypeBox"), QStringLiteral("Schedule Type"), type));
    TextField* day = dialog->addText(QStringLiteral("scheduleDay"), QStringLiteral("Day of Month (1-31)"),
                                     {.placeholder = edit ? QString() : QStringLiteral("1")});
    const std::optional<qint64> storedDay = JsonReaders::_toInt(stored.value("day_of_month"));
    // A new schedule starts with an empty day; its "1" is only a placeholder, so a day still has
    // to be typed.
    day->setText(storedDay ? QString::number(*storedDay) : QString());
    // Stays null when creating. The submit handler passes it on as it is, and automationHeld then
    // falls back to "active".
    QComboBox* status = nullptr;
    if (edit) {
        status = automationBox(QStringLiteral("scheduleStatusBox"), kAutomationStatuses, storedStatus);
        status->setPlaceholderText(QStringLiteral("Status"));
        dialog->add(new FormField(QStringLiteral("scheduleStatusBox"), QStringLiteral("Status"), status));
    }
    const QString id = automationText(stored.value("id"));
    dialog->setFormCheck([edit, type, day, id] {
        QString refusal;
        // Only creating demands a picked type, since an edit may hold a stored type that the box
        // cannot show. The type is tested before the day, so one message appears at a time.
        if (!edit && type->currentIndex() < 0)
            refusal = QStringLiteral("Please select a schedule type");
        else if (!dayOf(day->text()))
            refusal = QStringLiteral("Please enter a valid day of month (1-31)");
        // An edit also needs the schedule's id, because the update request is addressed by it.
        if (refusal.isEmpty())
            return !edit || !id.isEmpty();
        // The check must answer at once with a bool, so the message is launched on its own and not
        // awaited.
        fireAndForget(DialogBridge::showErrorDialog(refusal, QStringLiteral("Error")), kAutomationTag);
        return false;
    });
    dialog->setReportedSubmit([c, edit, id, type, day, status, storedType, storedStatus]() -> QCoro::Task<bool> {
        // Reading the day without a test relies on the form check having refused anything outside
        // 1 to 31. For a stored type "weekly" left untouched, the body carries "weekly" again, not
        // "monthly".
        const QJsonObject body{{"schedule_type", automationHeld(type, storedType, "monthly")},
                               {"day_of_month", *dayOf(day->text())},
                               {"status", automationHeld(status, storedStatus, "active")}};
        // Reports failure when the controller is gone; otherwise the result of the create or
        // update request becomes the result of the submit.
        if (!c)
            co_return false;
        if (edit)
            co_return co_await c->updateBillingSchedule(id, body);
        co_return co_await c->createBillingSchedule(body);
    });
    co_await FormDialog::open(dialog, this);
}
