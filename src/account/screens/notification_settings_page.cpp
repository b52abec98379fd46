#include "account/screens/notification_settings_page.h"

#include "account/controllers/notification_preferences_controller.h"
#include "auth/controllers/auth_controller.h"
#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "realtime/api/notification_api_service.h"
#include "ui/widgets/plain_label.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

NotificationSettingsPage::NotificationSettingsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NotificationSettingsPage"));
    std::optional<QString> userType;
    if (auto* auth = Registry::instance().tryFind<AuthController>(); auth && auth->currentUser())
        userType = auth->currentUser()->userType;
    _controller = new NotificationPreferencesController(&Registry::instance().find<NotificationApiService>(), userType, this);
    auto* outer = new QVBoxLayout(this);
    _grid = new QGridLayout();
    outer->addLayout(_grid);
    outer->addStretch();
    connect(_controller, &NotificationPreferencesController::changed, this, &NotificationSettingsPage::rebuild);
    rebuild();
    fireAndForget(_controller->loadPreferences(), QStringLiteral("NotificationSettingsPage"));
}

void NotificationSettingsPage::rebuild()
{
    while (QLayoutItem* item = _grid->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (_controller->loading()) {
        _grid->addWidget(new PlainLabel(QStringLiteral("Loading...")), 0, 0);
        return;
    }
    const QStringList channels = NotificationPreferencesController::channels();
    _grid->addWidget(new PlainLabel(trKey(QStringLiteral("notification_category"))), 0, 0);
    for (int c = 0; c < channels.size(); ++c) {
        const QString channel = channels.at(c);
        auto* heading = new PlainLabel(trKey(NotificationPreferencesController::channelShortKey(channel)));
        heading->setAlignment(Qt::AlignCenter);
        _grid->addWidget(heading, 0, c + 1);
        if (_controller->channelFailed(channel)) {
            auto* retry = new QPushButton(QStringLiteral("Retry"));
            retry->setObjectName(QStringLiteral("retry_") + channel);
            retry->setAccessibleName(QStringLiteral("Retry ") + trKey(NotificationPreferencesController::channelNameKey(channel)));
            retry->setToolTip(QStringLiteral("Could not load these preferences"));
            connect(retry, &QPushButton::clicked, this, [this, channel] {
                fireAndForget(_controller->retryChannel(channel), QStringLiteral("NotificationSettingsPage"));
            });
            _grid->addWidget(retry, 1, c + 1);
        }
    }
    int row = 2;
    for (const auto& option : _controller->options()) {
        auto* title = new PlainLabel(trKey(option.titleKey) + QLatin1Char('\n') + trKey(option.subtitleKey));
        title->setWordWrap(true);
        _grid->addWidget(title, row, 0);
        for (int c = 0; c < channels.size(); ++c) {
            const QString channel = channels.at(c);
            if (_controller->channelFailed(channel))
                continue;
            auto* box = new QCheckBox();
            box->setObjectName(channel + QLatin1Char(':') + option.key);
            box->setAccessibleName(trKey(NotificationPreferencesController::channelNameKey(channel)) + QStringLiteral(" – ")
                                   + trKey(option.titleKey));
            box->setChecked(_controller->value(channel, option.key));
            const bool saving = _controller->isSaving(channel, option.key);
            box->setEnabled(!saving);
            if (saving)
                box->setText(QStringLiteral("…"));
            const QString key = option.key;
            connect(box, &QCheckBox::clicked, this, [this, box, key, channel](bool on) {
                // The shown value changes only when the server answers.
                box->setChecked(!on);
                _controller->togglePreference(key, channel, on);
            });
            _grid->addWidget(box, row, c + 1, Qt::AlignCenter);
        }
        ++row;
    }
    _grid->setColumnStretch(0, 5);
    for (int c = 1; c <= channels.size(); ++c)
        _grid->setColumnStretch(c, 2);
}
