/*
 * Builds the two version widgets, a blocking screen and a softer notice, from a card with texts
 * and buttons. The screen makes its widgets once; afterwards refresh() rewrites the texts when the
 * controller's policy changes and restyle() redoes the colours when the theme changes. The notice
 * gets its texts and colours at construction and keeps them. Button clicks start controller tasks
 * without waiting for them, and both widgets hold the controller through a guarded pointer, so it
 * may be destroyed before they are.
 */
#include "app_version/screens/app_version_block_screen.h"

#include "services/app_version/app_version_controller.h"
#include "foundation/async.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The colour is written into the style sheet as a fixed value, so a theme switch does not reach
// the button until this runs again; restyle() does that for the block screen.
void styleVersionTextButton(QPushButton* button)
{
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                         " padding: 8px 12px; font-weight: 600; }")
                              .arg(ThemeController::current().primary.name()));
}

void styleVersionFilledButton(QPushButton* button)
{
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 10px;"
                                         " padding: 10px 18px; font-weight: 600; }")
                              .arg(ThemeController::current().primary.name()));
}

QPushButton* textButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    styleVersionTextButton(button);
    return button;
}

QPushButton* filledButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    styleVersionFilledButton(button);
    return button;
}

} // namespace

AppVersionBlockScreen::AppVersionBlockScreen(AppVersionController* controller, QWidget* parent)
    : QWidget(parent), _controller(controller)
{
    setObjectName(QStringLiteral("AppVersionBlockScreen"));
    // A plain child widget paints no background of its own, so without this whatever lies behind
    // the screen would show around the card.
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    // This stretch and its equal after the card share the spare height, which centres the card
    // vertically.
    outer->addStretch(1);

    auto* card = new Card(this);
    _card = card;
    card->setShadow(Qt::transparent, {}, 0); // flat: no elevation
    // 460 less 24 on each side gives a card at most 412 wide; the column's own margins of 24 then
    // leave up to 364 for the texts.
    card->setMaximumWidth(460 - 2 * 24);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);

    auto* title = new PlainLabel(QStringLiteral("Update Required"), card);
    _title = title;
    title->setObjectName(QStringLiteral("blockTitle"));
    column->addWidget(title);
    column->addSpacing(12);

    // Both this label and the version label start empty; refresh() fills them at the end of the
    // constructor.
    _message = new PlainLabel(QString(), card);
    _message->setWordWrap(true);
    _message->setObjectName(QStringLiteral("blockMessage"));
    column->addWidget(_message);

    _latest = new PlainLabel(QString(), card);
    _latest->setObjectName(QStringLiteral("blockLatestVersion"));
    column->addSpacing(8);
    column->addWidget(_latest);
    column->addSpacing(20);

    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    auto* update = filledButton(QStringLiteral("Update now"), card);
    _update = update;
    update->setObjectName(QStringLiteral("updateNowButton"));
    _retry = textButton(QStringLiteral("Retry check"), card);
    _retry->setObjectName(QStringLiteral("retryCheckButton"));
    row->addWidget(update);
    row->addWidget(_retry);
    row->addStretch(1);
    column->addLayout(row);

    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    // The pointer is tested at the click, not when connecting, because the controller can be gone
    // by then; the click then does nothing.
    connect(update, &QPushButton::clicked, this, [this] {
        if (_controller)
            fireAndForget(_controller->openDownloadPage(), QStringLiteral("AppVersionBlockScreen"));
    });
    connect(_retry, &QPushButton::clicked, this, [this] {
        if (_controller)
            fireAndForget(_controller->refreshPolicy(), QStringLiteral("AppVersionBlockScreen"));
    });
    // Without a controller there is no sender to connect to, and the screen stays on its general
    // message.
    if (_controller) {
        connect(_controller, &AppVersionController::currentPolicyChanged, this, &AppVersionBlockScreen::refresh);
    }
    // Must come after all the widgets are made, since restyle() uses the card, the labels and both
    // buttons without testing them.
    restyle();
    // A theme switch recolours the screen where it stands.
    onThemeChange(this, [this] { restyle(); });
    // The signal reports later changes only, so a policy the controller already holds has to be
    // read once here.
    refresh();
}

void AppVersionBlockScreen::restyle()
{
    const AppTheme theme = ThemeController::current();
    _card->setFill(theme.cardColor);
    _title->styled(24, QFont::Bold, theme.textPrimary);
    _message->styled(14, QFont::Normal, theme.textPrimary);
    _latest->styled(13, QFont::Medium, theme.textPrimary);
    styleVersionFilledButton(_update);
    styleVersionTextButton(_retry);
}

void AppVersionBlockScreen::refresh()
{
    // Null covers both a missing controller and a controller without a policy, so the lines below
    // need a single test. The pointer is used only within this call.
    const auto* policy = _controller && _controller->currentPolicy() ? &*_controller->currentPolicy() : nullptr;
    _message->setText(policy ? _controller->buildUserMessage(*policy)
                             : QStringLiteral("This app version is no longer supported. Please update to continue."));
    // The version is optional inside the policy. With "2.4.0" the label reads "Latest version:
    // 2.4.0"; with none, or an empty one, the label is hidden so the bare prefix never shows.
    const QString latest = policy && policy->latestVersion ? policy->latestVersion->version : QString();
    _latest->setText(QStringLiteral("Latest version: ") + latest);
    _latest->setVisible(!latest.isEmpty());
}

// The dialog does not close itself: "Later" only emits closeRequested, and whoever shows the
// dialog has to act on it. The controller is not kept as a member; the update button's handler
// captures it.
AppVersionNoticeDialog::AppVersionNoticeDialog(AppVersionController* controller, const QString& title,
                                               const QString& message, bool offersUpdate, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AppVersionNoticeDialog"));
    const AppTheme theme = ThemeController::current();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(this);
    card->setFill(theme.dialogBackground);
    card->setRadius(theme.dialogRadius);
    card->setFixedWidth(420);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(12);

    auto* heading = new PlainLabel(title, card);
    heading->styled(20, QFont::DemiBold, theme.textPrimary);
    heading->setObjectName(QStringLiteral("noticeTitle"));
    column->addWidget(heading);
    auto* text = new PlainLabel(message, card);
    text->styled(14, QFont::Normal, theme.textPrimary);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("noticeMessage"));
    column->addWidget(text);

    auto* row = new QHBoxLayout();
    // Takes up the free width on the left, so the buttons sit at the right edge.
    row->addStretch(1);
    auto* later = textButton(QStringLiteral("Later"), card);
    later->setObjectName(QStringLiteral("noticeLaterButton"));
    row->addWidget(later);
    connect(later, &QPushButton::clicked, this, &AppVersionNoticeDialog::closeRequested);
    // Without an update to offer, "Later" is the only button and the controller is not used at
    // all.
    if (offersUpdate) {
        auto* update = filledButton(QStringLiteral("Update"), card);
        update->setObjectName(QStringLiteral("noticeUpdateButton"));
        row->addWidget(update);
        // The notice stays open: the user may come back from the browser.
        connect(update, &QPushButton::clicked, this, [c = QPointer<AppVersionController>(controller)] {
            if (c)
                fireAndForget(c->openDownloadPage(), QStringLiteral("AppVersionNoticeDialog"));
        });
    }
    column->addLayout(row);
}
