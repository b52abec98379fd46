/*
 * Draws one switch per notification category and delivery channel from the state of a preferences
 * controller. The controller's changed signal, a theme or language switch and a crossing of the
 * mobile width all end in rebuild, which drops the old content and builds a spinner, a table or a
 * list of cards. The widgets hold no preferences of their own: a click goes to the controller, and
 * the new state comes back through changed. Since content is replaced as a whole, no code may keep
 * a plain pointer to a switch across a rebuild.
 */
#include "account/screens/notification_settings_page.h"

#include "account/controllers/notification_preferences_controller.h"
#include "auth/controllers/auth_controller.h"
#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "realtime/api/notification_api_service.h"
#include "ui/dialogs/loading_card.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/toggle_switch.h"
#include "ui/widgets/ui_kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

NotificationSettingsPage::NotificationSettingsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NotificationSettingsPage"));
    // Stays empty when no AuthController is registered or nobody is signed in; the controller is
    // then created without a user type.
    std::optional<QString> userType;
    if (auto* auth = Registry::instance().tryFind<AuthController>(); auth && auth->currentUser())
        userType = auth->currentUser()->userType;
    _controller = new NotificationPreferencesController(&Registry::instance().find<NotificationApiService>(), userType, this);
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    // Must be set before the first rebuild, which picks cards or table from it, and before
    // followWidth, whose callback compares against it.
    _mobile = Responsive::isMobile(this);
    connect(_controller, &NotificationPreferencesController::changed, this, &NotificationSettingsPage::rebuild);
    // A switch redraws the preferences from what was loaded, at the same scroll.
    onThemeOrLanguageChange(this, [this] {
        // The old content is only scheduled for deletion by rebuild, so its scroll position can
        // still be read afterwards; the QPointer turns null should it be gone. The cast gives null
        // when the content is the loading box, which is no scroll area.
        QPointer<QAbstractScrollArea> before = qobject_cast<QAbstractScrollArea*>(_content);
        rebuild();
        carryScroll(before, qobject_cast<QAbstractScrollArea*>(_content));
    });
    // Puts content on the page before the load starts; what the load brings arrives later through
    // changed.
    rebuild();
    fireAndForget(_controller->loadPreferences(), QStringLiteral("NotificationSettingsPage"));
    followWidth(this, [this] { widthCrossed(); });
}

void NotificationSettingsPage::widthCrossed()
{
    // Rebuilds only when the layout kind flips. A width change that stays on the same side of the
    // limit leaves the widgets, and with them focus and scroll position, alone.
    if (Responsive::isMobile(this) != _mobile) {
        _mobile = !_mobile;
        rebuild();
    }
}

void NotificationSettingsPage::rebuild()
{
    // A rebuild can be set off by a click on a switch inside this very content, so deleting it at
    // once could destroy the sender while its signal is still being handled. deleteLater waits for
    // the event loop, and hiding takes the old widget out of the layout's space until then. On the
    // first call there is nothing to remove.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    if (_controller->loading()) {
        auto* box = new QWidget();
        auto* col = new QVBoxLayout(box);
        auto* spinner = new DotSpinner(ThemeController::current().primary, 36);
        spinner->setObjectName(QStringLiteral("preferencesLoading"));
        spinner->setAccessibleName(trKey(QStringLiteral("loading")));
        col->addStretch();
        col->addWidget(spinner, 0, Qt::AlignCenter);
        col->addStretch();
        _content = box;
    } else {
        // The flag is read here and not the width itself, so the builder and the margins below
        // agree within one rebuild.
        QWidget* inner = _mobile ? buildCards() : buildTable();
        auto* holder = new QWidget();
        auto* col = new QVBoxLayout(holder);
        col->setContentsMargins(_mobile ? 0 : 16, _mobile ? 0 : 8, _mobile ? 0 : 16, _mobile ? 0 : 16);
        col->addWidget(inner);
        // The stretch takes the spare height, which keeps a short list at the top of the scroll
        // area.
        col->addStretch();
        _content = UiKit::transparentScroll(holder);
    }
    _outer->addWidget(_content);
}

QWidget* NotificationSettingsPage::channelControl(const QString& channel, const QString& category)
{
    const QString channelName = trKey(NotificationPreferencesController::channelNameKey(channel));
    // While a save runs the spinner stands in for the switch, so the same preference cannot be
    // clicked again until a rebuild finds the save finished.
    if (_controller->isSaving(channel, category)) {
        auto* spinner = new DotSpinner(ThemeController::current().primary, 20);
        spinner->setObjectName(channel + QLatin1Char(':') + category + QStringLiteral(":saving"));
        spinner->setAccessibleName(trKey(QStringLiteral("saving")));
        return spinner;
    }
    auto* toggle = new ToggleSwitch();
    // Channel "a" and category "b" give the name "a:b", and the spinner in the same place is
    // called "a:b:saving".
    toggle->setObjectName(channel + QLatin1Char(':') + category);
    toggle->setAccessibleName(channelName + QStringLiteral(" – ") + _controller->labelForCategory(category));
    toggle->setChecked(_controller->value(channel, category));
    // The button has already flipped itself when clicked arrives, so the handler sets it back to
    // the old value and passes the wanted one on. clicked comes from user action and not from
    // setChecked, so setting it back does not start the handler again. Channel and category are
    // captured by value because the references end with this call.
    connect(toggle, &QAbstractButton::clicked, this, [this, toggle, category, channel](bool on) {
        // The shown value changes only when the server answers.
        toggle->setChecked(!on);
        _controller->togglePreference(category, channel, on);
    });
    return toggle;
}

namespace {
// What stands in a failed channel's place: the failure and a retry.
QWidget* failedChannel(NotificationPreferencesController* controller, const QString& channel, QWidget* owner, bool compact)
{
    auto* box = new QWidget();
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The compact form leaves the message out because the table prints one message for the whole
    // row; in a card this is the only place that tells of the failure.
    if (!compact)
        row->addWidget(PlainLabel::make(trKey(QStringLiteral("could_not_load")), 12, 500, Material::red600));
    auto* retry = new QPushButton(trKey(QStringLiteral("retry")));
    retry->setObjectName(QStringLiteral("retry_") + channel);
    // The visible text is the same on each retry button, so the accessible name carries the
    // channel to tell them apart.
    retry->setAccessibleName(
        trParams(QStringLiteral("retry_channel"), {{QStringLiteral("channel"), trKey(NotificationPreferencesController::channelNameKey(channel))}}));
    retry->setToolTip(trKey(QStringLiteral("could_not_load_preferences")));
    retry->setIcon(UiKit::icon(QStringLiteral("refresh"), QStringLiteral("refresh"), Material::red600, 16));
    retry->setCursor(Qt::PointingHandCursor);
    // The page is the connection's context and also the controller's parent, so the connection
    // ends with the page and the plain controller pointer is not used after it.
    QObject::connect(retry, &QPushButton::clicked, owner, [controller, channel] {
        fireAndForget(controller->retryChannel(channel), QStringLiteral("NotificationSettingsPage"));
    });
    row->addWidget(retry);
    return box;
}
} // namespace

// Lays out a grid with the categories in column 0 and channel c in column c + 1. A running row
// number places a divider and then a content row for each category, below the headings and an
// optional row for failed channels.
QWidget* NotificationSettingsPage::buildTable()
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 20);
    card->setObjectName(QStringLiteral("preferencesTable"));
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    col->addLayout(grid);
    const QStringList channels = NotificationPreferencesController::channels();
    auto* category = PlainLabel::make(trKey(QStringLiteral("notification_category")), 13, 700, theme.textPrimary);
    grid->addWidget(category, 0, 0);
    for (int c = 0; c < channels.size(); ++c) {
        auto* heading = PlainLabel::make(trKey(NotificationPreferencesController::channelShortKey(channels.at(c))), 13, 700,
                             theme.textPrimary);
        heading->setAlignment(Qt::AlignCenter);
        grid->addWidget(heading, 0, c + 1, Qt::AlignCenter);
    }
    grid->setRowMinimumHeight(0, 40);
    // Row 0 holds the headings. Without a failure the first category has its divider in row 1 and
    // its switches in row 2; with one, rows 1 and 2 go to the failure divider and message, and the
    // first category moves to rows 3 and 4.
    int row = 1;
    bool anyFailed = false;
    for (const QString& channel : channels)
        anyFailed = anyFailed || _controller->channelFailed(channel);
    if (anyFailed) {
        grid->addWidget(UiKit::divider(), row++, 0, 1, channels.size() + 1);
        grid->addWidget(PlainLabel::make(trKey(QStringLiteral("some_preferences_not_loaded")), 12, 400,
                             Material::red600)->wrapped(), row, 0);
        // One retry per failed channel stands in that channel's own column, above the cells it
        // left empty.
        for (int c = 0; c < channels.size(); ++c)
            if (_controller->channelFailed(channels.at(c)))
                grid->addWidget(failedChannel(_controller, channels.at(c), this, true), row, c + 1, Qt::AlignCenter);
        grid->setRowMinimumHeight(row++, 48);
    }
    for (const auto& option : _controller->options()) {
        grid->addWidget(UiKit::divider(), row++, 0, 1, channels.size() + 1);
        auto* cell = new QWidget();
        auto* texts = new QVBoxLayout(cell);
        texts->setContentsMargins(0, 12, 0, 12);
        texts->setSpacing(2);
        texts->addWidget(PlainLabel::make(trKey(option.titleKey), 14, 700, theme.textPrimary)->wrapped());
        texts->addWidget(PlainLabel::make(trKey(option.subtitleKey), 12, 400, Material::grey600)->wrapped());
        grid->addWidget(cell, row, 0);
        for (int c = 0; c < channels.size(); ++c) {
            const QString channel = channels.at(c);
            // The cell stays empty, since the retry in the failure row already covers the whole
            // column.
            if (_controller->channelFailed(channel))
                continue;
            grid->addWidget(channelControl(channel, option.key), row, c + 1, Qt::AlignCenter);
        }
        ++row;
    }
    // Spare width is shared 5 to 2 between the category column and each channel column; with three
    // channels the categories would get 5 of 11 parts.
    grid->setColumnStretch(0, 5);
    for (int c = 1; c <= channels.size(); ++c)
        grid->setColumnStretch(c, 2);
    return card;
}

// Builds one card per category, each listing the channels below one another. A failed channel
// therefore shows its message and retry in each card, not once as in the table.
QWidget* NotificationSettingsPage::buildCards()
{
    const AppTheme theme = ThemeController::current();
    auto* list = new QWidget();
    list->setObjectName(QStringLiteral("preferencesCards"));
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    for (const auto& option : _controller->options()) {
        QVBoxLayout* c = nullptr;
        Card* card = UiKit::card(&c, 16);
        card->setObjectName(QStringLiteral("card:") + option.key);
        c->setSpacing(10);
        auto* inner = new QWidget();
        inner->setAttribute(Qt::WA_StyledBackground);
        inner->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;")
                                 .arg(UiKit::css(theme.dark ? QColor(0x2A, 0x2A, 0x2A) : Material::grey50)));
        auto* texts = new QVBoxLayout(inner);
        texts->setContentsMargins(12, 10, 12, 10);
        texts->addWidget(PlainLabel::make(trKey(option.titleKey), 15, 700, theme.textPrimary)->wrapped());
        texts->addWidget(PlainLabel::make(trKey(option.subtitleKey), 12, 400, Material::grey600)->wrapped());
        c->addWidget(inner);
        c->addWidget(PlainLabel::make(trKey(QStringLiteral("delivery_channels")), 12, 700, Material::grey600));
        for (const QString& channel : NotificationPreferencesController::channels()) {
            auto* row = new QHBoxLayout();
            auto* names = new QVBoxLayout();
            names->setSpacing(0);
            names->addWidget(PlainLabel::make(trKey(NotificationPreferencesController::channelNameKey(channel)), 14, 600, theme.textPrimary)->wrapped());
            names->addWidget(PlainLabel::make(trKey(NotificationPreferencesController::channelHintKey(channel)), 12, 400, Material::grey600)->wrapped());
            // The stretch gives the names the free width, which pushes the switch, spinner or
            // retry to the right edge.
            row->addLayout(names, 1);
            row->addWidget(_controller->channelFailed(channel) ? failedChannel(_controller, channel, this, false)
                                                               : channelControl(channel, option.key));
            c->addLayout(row);
        }
        col->addWidget(card);
    }
    return list;
}
