/*
 * Builds the page for composing a broadcast: recipients, channels, message and a review with the
 * send button. The controller holds the state; user input goes to it, and its signals call
 * syncChannels, syncMessage and syncReview, which repaint from it. The constructor creates the
 * widgets first, then connects the signals, then runs the sync methods and relayout once, since
 * signals report only later changes. relayout owns all that depends on width and also places the
 * channel tiles, which belong to no grid cell before it runs. The _applying flag separates text
 * set by code from text typed by the user.
 */
#include "realtime/screens/broadcast_screen.h"

#include "foundation/async.h"
#include "realtime/controllers/broadcast_controller.h"
#include "realtime/screens/broadcast_confirm_dialog.h"
#include "realtime/screens/broadcast_recipient_pickers.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/growing_text.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace {

// One channel tile: the code exchanged with the controller, the visible label and an icon name.
struct BroadcastChannel {
    const char* code;
    const char* label;
    const char* icon;
};
const BroadcastChannel kBroadcastChannels[] = {{"sms", "SMS Text", "messages"}, {"email", "Email", "mail"}, {"fcm", "Push Notification", "bell"}};

constexpr int kBroadcastMaxContent = 1040;
// Compared with the content width, after the margins are taken off, not with the width of the
// window.
constexpr int kBroadcastSideBySideFrom = 820;

QWidget* broadcastIconTile(const QString& icon, const QColor& color, int size)
{
    auto* tile = new QFrame();
    tile->setObjectName(QStringLiteral("broadcastIconTile"));
    tile->setFixedSize(size, size);
    QColor fill = color;
    // The tile's ground is the icon's own colour at alpha 30 of 255, so one colour argument gives
    // a matching pair.
    fill.setAlpha(30);
    tile->setStyleSheet(QStringLiteral("QFrame#broadcastIconTile { background: %1; border-radius: 8px; }").arg(UiKit::css(fill)));
    auto* l = new QHBoxLayout(tile);
    l->setContentsMargins(0, 0, 0, 0);
    // The icon takes five ninths of the tile in whole pixels: 44 gives 24, 32 gives 17.
    l->addWidget(UiKit::iconLabel(icon, icon, color, size * 5 / 9), 0, Qt::AlignCenter);
    return tile;
}

int broadcastMargin(const QWidget* page) { return Responsive::isMobile(page) ? 12 : 24; }

// The chip of the review: blue when its part is complete, orange when not.
void paintReviewChip(QFrame* chip, bool complete)
{
    const QColor fill = complete ? Material::blue50 : Material::orange50;
    const QColor border = complete ? Material::blue200 : Material::orange200;
    // The object name goes into the style rule, so it must be set before the chip is first
    // painted. The property leaves the state readable on the widget without parsing its colours.
    chip->setProperty("complete", complete);
    chip->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                            .arg(chip->objectName(), UiKit::css(fill), UiKit::css(border)));
}

} // namespace

BroadcastScreen::BroadcastScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BroadcastScreen"));
    BroadcastController::registered();
    _c = Registry::instance().hold<BroadcastController>();
    const AppTheme theme = ThemeController::current();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget();
    auto* pageCol = new QVBoxLayout(page);
    _outerRow = pageCol;
    pageCol->setContentsMargins(24, 24, 24, 24);
    auto* centre = new QHBoxLayout();
    centre->setContentsMargins(0, 0, 0, 0);
    _column = new QWidget();
    _column->setObjectName(QStringLiteral("broadcastContent"));
    // The column takes the width up to this limit; beyond it, the two stretches beside it share
    // the rest and keep it centred.
    _column->setMaximumWidth(kBroadcastMaxContent);
    centre->addStretch(0);
    centre->addWidget(_column, 1);
    centre->addStretch(0);
    pageCol->addLayout(centre);
    pageCol->addStretch(1);
    QScrollArea* scroll = UiKit::transparentScroll(page);
    outer->addWidget(scroll);

    auto* col = new QVBoxLayout(_column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);

    _header = new QWidget();
    _header->setObjectName(QStringLiteral("broadcastHeader"));
    auto* headRow = new QHBoxLayout(_header);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(12);
    headRow->addWidget(broadcastIconTile(QStringLiteral("send"), theme.primary, 44));
    headRow->addWidget(PlainLabel::make(QStringLiteral("Broadcast"), 22, 700, theme.textPrimary), 1);
    col->addWidget(_header);

    // Recipients and channels.
    auto* recipients = new QWidget();
    auto* recCol = new QVBoxLayout(recipients);
    recCol->setContentsMargins(0, 0, 0, 0);
    recCol->setSpacing(8);
    recCol->addWidget(PlainLabel::make(QStringLiteral("Recipient target"), 13, 600, Material::grey700));
    _pickers = new BroadcastRecipientPickers(_c);
    recCol->addWidget(_pickers);
    // The direction is only a start value; relayout turns the same layout to left-to-right when
    // there is room, so the cards need not be rebuilt.
    _cards = new QBoxLayout(QBoxLayout::TopToBottom);
    _cards->setSpacing(16);
    _cards->addWidget(sectionCard(QStringLiteral("users"), QStringLiteral("Recipients"), QStringLiteral("recipientsCard"), recipients), 1);
    _cards->addWidget(sectionCard(QStringLiteral("adjustments"), QStringLiteral("Channels"), QStringLiteral("channelsCard"),
                                  buildChannelTiles()), 1);
    col->addLayout(_cards);

    // The message.
    auto* messageBox = new QWidget();
    auto* msgCol = new QVBoxLayout(messageBox);
    msgCol->setContentsMargins(0, 0, 0, 0);
    msgCol->setSpacing(6);
    _message = new QPlainTextEdit();
    _message->setObjectName(QStringLiteral("broadcastMessage"));
    _message->setAccessibleName(QStringLiteral("Message"));
    _message->setPlaceholderText(QStringLiteral("Write the update you want recipients to receive..."));
    _message->setStyleSheet(UiKit::fieldStyle());
    _message->setTabChangesFocus(true);
    // Filled before contentsChange is connected, so restoring a held message is not taken for an
    // edit. _lastText starts from the same text, as onMessageEdited compares the next length with
    // it.
    _message->setPlainText(_c ? _c->message() : QString());
    _lastText = _message->toPlainText();
    msgCol->addWidget(_message);
    auto* under = new QHBoxLayout();
    _messageError = PlainLabel::fieldMessage(QStringLiteral("messageError"));
    under->addWidget(_messageError, 1);
    _counter = PlainLabel::make(QString(), 12, 400, Material::grey600, QStringLiteral("messageCounter"));
    under->addWidget(_counter, 0, Qt::AlignRight | Qt::AlignTop);
    msgCol->addLayout(under);
    col->addWidget(sectionCard(QStringLiteral("edit"), QStringLiteral("Message"), QStringLiteral("messageCard"), messageBox));

    // Has to come before the connections below, because it creates _send and the review widgets
    // they use.
    col->addWidget(buildReview());

    connect(_message->document(), &QTextDocument::contentsChange, this, &BroadcastScreen::onMessageEdited);
    if (BroadcastController* c = _c.get()) {
        // The message is refreshed along with the tiles because the counter and error are read
        // from the controller again, and its limit may differ for the new channels.
        connect(c, &BroadcastController::selectedChannelsChanged, this, [this] {
            syncChannels();
            syncMessage();
            syncReview();
        });
        connect(c, &BroadcastController::recipientsChanged, this, &BroadcastScreen::syncReview);
        connect(c, &BroadcastController::optionsChanged, this, &BroadcastScreen::syncReview);
        // Typing also ends up here through setMessage. The comparison then finds equal texts and
        // leaves the editor alone, since setPlainText would move the cursor. A text that came from
        // elsewhere is applied under _applying, so onMessageEdited does not send it back.
        connect(c, &BroadcastController::messageChanged, this, [this] {
            if (_c && _message->toPlainText() != _c->message()) {
                _applying = true;
                _message->setPlainText(_c->message());
                _lastText = _c->message();
                _applying = false;
            }
            syncMessage();
            syncReview();
        });
        connect(c, &BroadcastController::messageErrorChanged, this, &BroadcastScreen::syncMessage);
        connect(c, &BroadcastController::isSubmittingChanged, this, [this] {
            if (_c)
                _send->setBusy(_c->isSubmitting());
        });
        // A submission may already be running when the page is created, and no signal would report
        // that.
        _send->setBusy(c->isSubmitting());
    }
    _follower = followWidth(this, [this] { relayout(); });
    connect(_follower, &WidthFollower::resized, this, &BroadcastScreen::relayout);
    PageFocus::setFirst(this, _pickers->targetBox());
    syncChannels();
    syncMessage();
    syncReview();
    relayout();
}

QWidget* BroadcastScreen::sectionCard(const QString& icon, const QString& title, const QString& name, QWidget* content)
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    // UiKit::card hands back the card's inner layout through col, which is what the heading and
    // content are added to.
    Card* card = UiKit::card(&col, 20);
    card->setObjectName(name);
    col->setSpacing(14);
    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    head->addWidget(broadcastIconTile(icon, theme.primary, 32));
    head->addWidget(PlainLabel::make(title, 16, 700, theme.textPrimary), 1);
    col->addLayout(head);
    col->addWidget(content);
    // Takes up spare height at the bottom, so heading and content stay at the top when a taller
    // card stands beside this one.
    col->addStretch(1);
    return card;
}

QWidget* BroadcastScreen::buildChannelTiles()
{
    auto* box = new QWidget();
    _tilesGrid = new QGridLayout(box);
    _tilesGrid->setContentsMargins(0, 0, 0, 0);
    _tilesGrid->setSpacing(10);
    for (const BroadcastChannel& ch : kBroadcastChannels) {
        const QString code = QString::fromLatin1(ch.code);
        auto* tile = new QPushButton(QString::fromLatin1(ch.label));
        // The name carries the channel code: syncChannels cuts the prefix off again to find which
        // channel the tile stands for.
        tile->setObjectName(QStringLiteral("channel_") + code);
        tile->setAccessibleName(QString::fromLatin1(ch.label));
        tile->setCheckable(true);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setMinimumHeight(52);
        tile->setProperty("icon", QString::fromLatin1(ch.icon));
        // The check circle at the tile's end.
        auto* markRow = new QHBoxLayout(tile);
        markRow->setContentsMargins(0, 0, 12, 0);
        markRow->addStretch(1);
        auto* markIcon = new QLabel();
        markIcon->setObjectName(QStringLiteral("channelMark"));
        markIcon->setFixedSize(20, 20);
        // The mark lies on top of the button; without this attribute it would take the clicks made
        // on it.
        markIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
        markRow->addWidget(markIcon, 0, Qt::AlignVCenter);
        // A click on an unchosen "sms" tile first checks the button, is set back to unchecked
        // here, and then asks the controller. The tile is checked again when
        // selectedChannelsChanged reaches syncChannels, so a change the controller does not make
        // leaves no wrong mark behind.
        connect(tile, &QPushButton::clicked, this, [this, tile, code] {
            if (!_c)
                return;
            // The button shows the controller's choice, not its own toggle.
            tile->setChecked(_c->selectedChannels().contains(code));
            _c->toggleChannel(code);
        });
        // Kept in the list in the order of kBroadcastChannels, which relayout turns into rows and
        // columns.
        _tiles.append(tile);
    }
    return box;
}

void BroadcastScreen::syncChannels()
{
    if (!_c)
        return;
    const AppTheme theme = ThemeController::current();
    for (QPushButton* tile : _tiles) {
        // The prefix has 8 characters, so "channel_email" gives "email".
        const QString code = tile->objectName().mid(int(qstrlen("channel_")));
        const bool on = _c->selectedChannels().contains(code);
        // The choice shown by the previous pass; reading it before it is overwritten is what tells
        // a real change from a mere refresh.
        const bool was = tile->property("chosen").toBool();
        tile->setChecked(on);
        tile->setProperty("chosen", on);
        tile->setIcon(UiKit::icon(tile->property("icon").toString(), QStringLiteral("circle"),
                                  on ? theme.primary : Material::grey600, 20));
        const QString mark = on ? QStringLiteral("circle-check") : QStringLiteral("circle");
        tile->setLayoutDirection(Qt::LeftToRight);
        tile->setProperty("mark", mark);
        QColor tint = theme.primary;
        tint.setAlpha(on ? 24 : 0);
        const QColor border = on ? theme.primary : theme.divider;
        const QString sheet = QStringLiteral("QPushButton { text-align: left; padding: 10px 14px; border-radius: 10px;"
                                             " border: 1px solid %1; background: %2; font-weight: %3; color: %4; }")
                                  .arg(UiKit::css(border), UiKit::css(tint), on ? QStringLiteral("600") : QStringLiteral("400"),
                                       UiKit::css(theme.textPrimary));
        // With one channel toggled, the others leave here with their style renewed, so only the
        // changed tile animates. On the first pass "styled" is not set yet, which sends unchosen
        // tiles through the rest as well and gives them their empty circle.
        if (was == on && tile->property("styled").toBool()) {
            tile->setStyleSheet(sheet);
            continue;
        }
        tile->setProperty("styled", true);
        // The choice fades in over 180 ms.
        auto* fade = new QVariantAnimation(tile);
        fade->setDuration(180);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        connect(fade, &QVariantAnimation::valueChanged, tile, [tile, on, theme, border](const QVariant& v) {
            QColor t = theme.primary;
            // The animation always runs from 0 to 1, and the direction is made here. At 0.25 a
            // tile being chosen has alpha 6, one being cleared has 18. Border and font weight take
            // their final look at once; only the fill moves.
            const double share = on ? v.toDouble() : 1.0 - v.toDouble();
            t.setAlpha(int(24 * share));
            tile->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 14px; border-radius: 10px;"
                                               " border: 1px solid %1; background: %2; font-weight: %3; color: %4; }")
                                    .arg(UiKit::css(border), UiKit::css(t), on ? QStringLiteral("600") : QStringLiteral("400"),
                                         UiKit::css(theme.textPrimary)));
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        tile->setStyleSheet(sheet);
        if (auto* markIcon = tile->findChild<QLabel*>(QStringLiteral("channelMark")))
            markIcon->setPixmap(UiKit::icon(mark, QStringLiteral("circle"), on ? theme.primary : Material::grey400, 20).pixmap(20, 20));
    }
}

QWidget* BroadcastScreen::buildReview()
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 20);
    card->setObjectName(QStringLiteral("liveReview"));
    col->setSpacing(14);
    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    head->addWidget(broadcastIconTile(QStringLiteral("eye"), theme.primary, 32));
    head->addWidget(PlainLabel::make(QStringLiteral("Live review"), 16, 700, theme.textPrimary), 1);
    col->addLayout(head);

    auto* chips = new QWidget();
    auto* flow = new FlowLayout(chips, 10, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    // Builds one chip and returns its value label through the last argument, so syncReview can
    // change the text without searching for it. The label's name is the chip's name with "Value"
    // added.
    auto makeChip = [&](const QString& name, const QString& icon, const QString& caption, PlainLabel** value) {
        auto* chip = new QFrame();
        chip->setObjectName(name);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        row->addWidget(UiKit::iconLabel(icon, icon, Material::grey700, 18));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        texts->addWidget(PlainLabel::make(caption, 11, 500, Material::grey600));
        *value = PlainLabel::make(QString(), 13, 600, theme.textPrimary, name + QStringLiteral("Value"));
        texts->addWidget(*value);
        row->addLayout(texts);
        flow->addWidget(chip);
        return chip;
    };
    _recipientChip = makeChip(QStringLiteral("reviewRecipients"), QStringLiteral("users"), QStringLiteral("Recipients"),
                              &_recipientValue);
    _channelChip = makeChip(QStringLiteral("reviewChannels"), QStringLiteral("adjustments"), QStringLiteral("Channels"),
                            &_channelValue);
    col->addWidget(chips);

    _previewBox = new QFrame();
    _previewBox->setObjectName(QStringLiteral("messagePreview"));
    auto* pcol = new QVBoxLayout(_previewBox);
    pcol->setContentsMargins(14, 10, 14, 10);
    pcol->setSpacing(4);
    pcol->addWidget(PlainLabel::make(QStringLiteral("Message preview"), 12, 600, Material::grey600));
    _preview = new ElidedLabel(QString(), 3);
    _preview->setObjectName(QStringLiteral("messagePreviewText"));
    pcol->addWidget(_preview);
    col->addWidget(_previewBox);

    _send = new BusyButton(QStringLiteral("Send Broadcast"));
    _send->setObjectName(QStringLiteral("sendBroadcast"));
    _send->setIcon(UiKit::icon(QStringLiteral("send"), QStringLiteral("send"), Qt::white, 18));
    UiKit::styleFilledButton(_send, theme.primary);
    _send->setSpinner(18, Qt::white);
    _send->setMinimumHeight(46);
    _send->setCursor(Qt::PointingHandCursor);
    connect(_send, &QPushButton::clicked, this, [this] {
        // The submitting state is tested here as well, so a click during a submission opens no
        // second confirmation. The page calls no submit itself; it leaves the next step to the
        // controller.
        if (_c && !_c->isSubmitting())
            _c->showConfirmationDialog();
    });
    _sendRow = new QHBoxLayout();
    // The stretch is item 0 and the button item 1; relayout relies on these positions when it
    // shares out the width.
    _sendRow->addStretch(1);
    _sendRow->addWidget(_send);
    col->addLayout(_sendRow);
    return card;
}

int BroadcastScreen::contentWidth() const
{
    // At a width of 1200 with margins of 24, 1152 is left and the limit of 1040 applies; at 800
    // the result is 752.
    return std::min(kBroadcastMaxContent, width() - 2 * broadcastMargin(this));
}

void BroadcastScreen::relayout()
{
    const bool mobile = Responsive::isMobile(this);
    const bool desktop = !mobile && !Responsive::isTablet(this);
    const int margin = broadcastMargin(this);
    _outerRow->setContentsMargins(margin, margin, margin, margin);
    _header->setVisible(desktop);
    // With margins of 24 the cards stand side by side from a page width of 868, because 868 - 48
    // is exactly 820; at 867 they are stacked.
    _sideBySide = contentWidth() >= kBroadcastSideBySideFrom;
    _cards->setDirection(_sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Tiles: one per row on mobile and tablet, two per row on desktop.
    for (QPushButton* tile : _tiles)
        _tilesGrid->removeWidget(tile);
    // With two per row the three tiles go to cells (0,0), (0,1) and (1,0); with one per row they
    // go down column 0. They were taken out of the grid above, so no tile keeps its old cell.
    const int perRow = desktop ? 2 : 1;
    for (int i = 0; i < _tiles.size(); ++i)
        _tilesGrid->addWidget(_tiles.at(i), i / perRow, i % perRow);
    // The grid remembers column stretches between calls, so column 1 is set back to 0 when it is
    // unused; otherwise it would keep half of the width after a change from desktop.
    for (int c = 0; c < 2; ++c)
        _tilesGrid->setColumnStretch(c, c < perRow ? 1 : 0);
    // The send button: full width on mobile, else 220 at the right.
    if (mobile) {
        // setFixedWidth in the other branch sets both the minimum and the maximum, so both have to
        // be released before the button can fill the row.
        _send->setMinimumWidth(0);
        _send->setMaximumWidth(QWIDGETSIZE_MAX);
        _sendRow->setStretch(0, 0);
        _sendRow->setStretch(1, 1);
    } else {
        _send->setFixedWidth(220);
        _sendRow->setStretch(0, 1);
        _sendRow->setStretch(1, 0);
    }
    // 5 to 7 lines on mobile, 7 to 10 otherwise, growing with the text.
    GrowingText::fit(_message, mobile ? 5 : 7, mobile ? 7 : 10, 24);
}

void BroadcastScreen::onMessageEdited(int position, int removed, int added)
{
    Q_UNUSED(removed);
    // The setPlainText calls in this class raise contentsChange too; under _applying they stop
    // here, which prevents recursion and writing a text back to the controller it came from.
    if (_applying || !_c)
        return;
    QString text = _message->toPlainText();
    const int limit = _c->messageLimit();
    // A text can already be over the limit when the limit drops. Comparing with _lastText lets
    // such a text be shortened step by step: with a limit of 160, going from 200 to 199 characters
    // passes, while typing a character at 200 is undone because no room is left.
    if (added > 0 && text.size() > limit && text.size() > _lastText.size()) {
        // No input past the limit: of what was added, only what still fits stays.
        const int before = int(text.size()) - added;
        // Example with a limit of 160: pasting 5 characters at position 10 into 158 gives 163, so
        // before is 158 and room is 2. The result is the first 10, 2 of the pasted ones and the
        // 148 that followed, 160 in all, with the cursor at 12. Text after the insertion is not
        // cut to make room.
        const int room = std::max(0, limit - before);
        const QString kept = text.left(position) + text.mid(position, room) + text.mid(position + added);
        _applying = true;
        _message->setPlainText(kept);
        QTextCursor cursor = _message->textCursor();
        // setPlainText puts the cursor at the start, so it is set again behind the part that was
        // kept, and held within the new text.
        cursor.setPosition(std::min<int>(position + room, int(kept.size())));
        _message->setTextCursor(cursor);
        _applying = false;
        text = kept;
    }
    // Stored before setMessage, whose signal may come back into this class at once; by then
    // editor, _lastText and controller agree.
    _lastText = text;
    _c->setMessage(text);
    // The editor's height depends on its text, so an edit needs the fit at the end of relayout
    // even though the width is unchanged.
    relayout();
}

void BroadcastScreen::syncMessage()
{
    if (!_c)
        return;
    // size() counts UTF-16 units, as does the limit check in onMessageEdited, so the two agree; an
    // emoji outside the basic plane counts as 2.
    _counter->setText(QStringLiteral("%1/%2").arg(_c->message().size()).arg(_c->messageLimit()));
    _messageError->showMessage(_c->messageError());
}

void BroadcastScreen::syncReview()
{
    if (!_c)
        return;
    const AppTheme theme = ThemeController::current();
    _recipientValue->setText(_c->recipientSummary());
    // A chosen target is enough for the blue chip; the details of the choice show in the summary
    // text beside it.
    paintReviewChip(_recipientChip, !_c->recipientTarget().isEmpty());
    const QString channels = _c->channelsText();
    _channelValue->setText(channels.isEmpty() ? QStringLiteral("No channels selected") : channels);
    paintReviewChip(_channelChip, !channels.isEmpty());
    // Trimmed for the preview alone: a message of spaces shows the hint here, while the counter
    // still counts it. The same test picks the text colour and the border, so hint and real
    // message differ in all three.
    const QString trimmed = _c->message().trimmed();
    _preview->setFullText(trimmed.isEmpty() ? QStringLiteral("Your message will appear here.") : trimmed);
    QPalette p = _preview->palette();
    p.setColor(QPalette::WindowText, trimmed.isEmpty() ? Material::grey500 : theme.textPrimary);
    _preview->setPalette(p);
    _previewBox->setProperty("outlined", !trimmed.isEmpty());
    _previewBox->setStyleSheet(QStringLiteral("QFrame#messagePreview { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                   .arg(UiKit::css(theme.inputFill),
                                        UiKit::css(trimmed.isEmpty() ? theme.divider : theme.primary)));
}
