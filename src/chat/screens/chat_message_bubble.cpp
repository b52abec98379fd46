/*
 * Paints message rows as chat bubbles and handles the clicks and keys on them. lookOf() reduces a
 * row to texts, flags and colours, and layoutOf() turns that Look into rectangles; measuring,
 * painting and hit testing all go through this pair, so they agree with each other. PaintedImages
 * holds the pictures: a finished one changes its bubble's height and causes a new layout, while
 * other changes just repaint. ChatBubbleRows stands between the controller's history and the view
 * and takes the spoken text from the same lookOf().
 */
#include "chat/screens/chat_message_bubble.h"

#include "chat/controllers/chat_controller.h"
#include "chat/screens/chat_media_preview_dialog.h"
#include "chat/screens/chat_screen_style.h"
#include "chat/screens/message_info_dialog.h"
#include "foundation/async.h"
#include "foundation/http/storage_network.h"
#include "foundation/list/json_rows_model.h"
#include "foundation/log.h"
#include "ui/icons/icons.h"
#include "ui/list/card_painter.h"
#include "ui/responsive.h"
#include "ui/widgets/painted_images.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int kPadX = 12;
constexpr int kPadY = 8;
constexpr int kGapBelow = 12;
constexpr int kSideMargin = 12;
constexpr int kTextPx = 15;
constexpr int kSmallPx = 11;
constexpr int kNamePx = 13;
constexpr int kMarkSize = 16;
// The largest box a loaded picture is laid out in. kPictureBox is the room held while there is no
// picture to measure.
constexpr QSize kPictureMax(280, 350);
constexpr QSize kPictureBox(250, 200);
constexpr int kTileHeight = 48;
constexpr int kTileWidth = 240;

QFont sized(QFont font, int px, int weight = QFont::Normal)
{
    font.setPixelSize(px);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Replaces the colour's alpha and does not multiply it, so fading twice keeps the last value.
QColor faded(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

QColor nearBlack() { return QColor(0x1F, 0x29, 0x37); }
QColor grey() { return QColor(0x75, 0x75, 0x75); }

// The address for the log: the query holds the storage signature.
QString withoutQuery(const QString& url)
{
    QUrl u(url);
    u.setQuery(QString());
    u.setFragment(QString());
    return u.toString();
}

QString markWord(ChatMessageBubble::Mark mark)
{
    switch (mark) {
    case ChatMessageBubble::Mark::Retry:
        return QStringLiteral("failed to send");
    case ChatMessageBubble::Mark::Sending:
        return QStringLiteral("sending");
    case ChatMessageBubble::Mark::Read:
        return QStringLiteral("read");
    case ChatMessageBubble::Mark::Sent:
        return QStringLiteral("sent");
    case ChatMessageBubble::Mark::None:
        break;
    }
    return {};
}

// The round-cornered bubble: 20 everywhere but the sender's bottom corner, 4.
QPainterPath bubblePath(const QRectF& r, bool own)
{
    const qreal big = 20, small = 4;
    // The small corner sits at the bottom on the side the bubble is aligned to: right for own
    // messages, left for others.
    const qreal bl = own ? big : small, br = own ? small : big;
    QPainterPath p;
    p.moveTo(r.left() + big, r.top());
    p.lineTo(r.right() - big, r.top());
    // Each quadTo() uses the rectangle's true corner as its control point, which rounds the turn
    // between the two straight edges.
    p.quadTo(r.right(), r.top(), r.right(), r.top() + big);
    p.lineTo(r.right(), r.bottom() - br);
    p.quadTo(r.right(), r.bottom(), r.right() - br, r.bottom());
    p.lineTo(r.left() + bl, r.bottom());
    p.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bl);
    p.lineTo(r.left(), r.top() + big);
    p.quadTo(r.left(), r.top(), r.left() + big, r.top());
    p.closeSubpath();
    return p;
}

} // namespace

// --- the rules -------------------------------------------------------------------

ChatMessageBubble::Mark ChatMessageBubble::markOf(const QJsonObject& row)
{
    // A missing or non-string status counts as "sent". "failed" and "sending" are decided before
    // the read test, so such a message never shows a read tick; any other status falls through to
    // it.
    const QJsonValue status = row.value(QStringLiteral("delivery_status"));
    const QString s = status.isString() ? status.toString() : QStringLiteral("sent");
    if (s == QLatin1String("failed"))
        return Mark::Retry;
    if (s == QLatin1String("sending"))
        return Mark::Sending;
    return ChatRows::isReadForSenderTick(row) ? Mark::Read : Mark::Sent;
}

// The share of the window a bubble may take, rounded down. A 1000-pixel window above the mobile
// limit gives 600; a 400-pixel one within it gives 340.
int ChatMessageBubble::maxWidthFor(double windowWidth)
{
    return int(windowWidth * (Responsive::isMobileWidth(windowWidth) ? 0.85 : 0.6));
}

// Works from its arguments and needs neither view nor index, which is how ChatBubbleRows can call
// it for the spoken text. All later steps read the Look and not the row, so a new visible property
// starts here.
ChatMessageBubble::Look ChatMessageBubble::lookOf(const QJsonObject& row, const ChatRows::Me& me, bool groupChat,
                                                  bool dark, const QDateTime& now)
{
    Look l;
    l.own = ChatRows::isMine(row, me);
    l.showSender = groupChat && !l.own;
    const QString senderType = ChatRows::textOf(row.value(QStringLiteral("sender_type")));
    const QJsonValue name = row.value(QStringLiteral("sender_name"));
    // Only a missing or null name becomes "User"; an empty string stays empty.
    l.senderName = name.isNull() || name.isUndefined() ? QStringLiteral("User") : ChatRows::textOf(name);
    if (!senderType.isEmpty())
        l.rolePill = ChatLabels::roleLabel(senderType);
    l.senderEmail = ChatRows::textOf(row.value(QStringLiteral("sender_email")));
    const QJsonValue url = row.value(QStringLiteral("attachment_url"));
    // Presence decides here, not content: an empty string still counts as an attachment and gets
    // its place in the bubble. openPreview() uses the same test.
    l.hasAttachment = !url.isNull() && !url.isUndefined();
    if (l.hasAttachment) {
        l.attachmentUrl = ChatRows::textOf(url);
        l.file = ChatLabels::bubbleFile(l.attachmentUrl, ChatRows::textOf(row.value(QStringLiteral("file_type"))));
    }
    l.text = ChatRows::textOf(row.value(QStringLiteral("message")));
    l.time = ChatLabels::bubbleTime(row.value(QStringLiteral("created_at")), now);
    // Others' messages carry no mark, which removes the retry target and lets layoutOf() put the
    // time at the bubble's right edge.
    l.mark = l.own ? markOf(row) : Mark::None;
    l.bubble = l.own ? ChatStyle::ownBubble(dark) : ChatStyle::otherBubble(dark);
    l.accent = ChatStyle::senderAccent(senderType, dark);
    l.textColour = l.own || dark ? QColor(Qt::white) : nearBlack();
    l.fileNameColour = l.own ? QColor(Qt::white) : ChatStyle::otherFileName(dark);

    // Builds the spoken line in reading order: who, when, the state for own messages, the
    // attachment, then the text. An own picture message reads "You", the time, "read", "picture"
    // with the file name, and the text, joined by commas.
    QStringList parts;
    parts << (l.own ? QStringLiteral("You") : l.senderName) << l.time;
    if (l.own)
        parts << markWord(l.mark);
    if (l.hasAttachment)
        parts << (l.file.kind == ChatLabels::BubbleFile::Kind::Image ? QStringLiteral("picture ")
                                                                       : QStringLiteral("attachment "))
                     + l.file.name;
    if (!l.text.isEmpty())
        parts << l.text;
    l.accessibleText = parts.join(QStringLiteral(", "));
    return l;
}

// --- the delegate ----------------------------------------------------------------

ChatMessageBubble* ChatMessageBubble::install(QListView* view, ChatController& chat)
{
    // Delegate and proxy model are both children of the view and are destroyed with it; the view's
    // setters themselves take no ownership.
    auto* bubble = new ChatMessageBubble(view, chat);
    view->setModel(new ChatBubbleRows(chat, view));
    view->setItemDelegate(bubble);
    // Bubble heights differ from row to row, so the view has to ask sizeHint() for each one.
    view->setUniformItemSizes(false);
    // A resize lays the rows out again, which matters because text wraps at the new width and
    // changes the heights.
    view->setResizeMode(QListView::Adjust);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setMouseTracking(true);
    // Two filters are needed: key presses arrive at the view, while mouse events arrive at its
    // viewport.
    view->installEventFilter(bubble);
    view->viewport()->installEventFilter(bubble);
    return bubble;
}

ChatMessageBubble::ChatMessageBubble(QListView* view, ChatController& chat)
    : QStyledItemDelegate(view), _view(view), _chat(&chat)
{
    _pictures = new PaintedImages(this);
    // A finished picture takes its own size instead of the placeholder's 250x200, so the row
    // heights must be computed again. A repaint alone would draw it over the old geometry.
    connect(_pictures, &PaintedImages::loaded, this, [this] {
        if (_view)
            _view->doItemsLayout();
    });
    connect(_pictures, &PaintedImages::failed, this, [](const QString& url) {
        logLine(QStringLiteral("Failed to load image in chat bubble: ") + withoutQuery(url));
    });
    // Progress and spinner steps keep the size, so a repaint is enough.
    connect(_pictures, &PaintedImages::changed, this, [this] {
        if (_view)
            _view->viewport()->update();
    });
}

int ChatMessageBubble::windowWidth() const
{
    return int(Responsive::screenWidth(_view));
}

// Nothing is cached: the user, the chat type and the theme are read on each call, so a change in
// them shows at the next paint.
ChatMessageBubble::Look ChatMessageBubble::lookAt(const QModelIndex& index) const
{
    const QJsonObject row = index.data(JsonRowsModel::RowRole).toJsonObject();
    const bool group = _chat && _chat->activeChatType() == QLatin1String("group");
    return lookOf(row, ChatController::me(), group, ChatStyle::isDark());
}

ChatMessageBubble::Picture ChatMessageBubble::pictureOf(const QString& url) const
{
    switch (_pictures->state(url)) {
    case PaintedImages::State::Loaded:
        return Picture::Loaded;
    case PaintedImages::State::Failed:
        return Picture::Failed;
    case PaintedImages::State::Loading:
        return Picture::Loading;
    case PaintedImages::State::None:
        break;
    }
    return Picture::None;
}

void ChatMessageBubble::startPicture(const QString& url) const
{
    // Only addresses the storage rule allows are loaded; any other shows the broken picture.
    _pictures->request(url, StorageNetwork::isAllowedUrl(QUrl(url)));
}

// Reads only the row's left, right, width and top, never its height, so sizeHint() can pass a
// height of 0 and take the result from Layout::height. It must stay free of painting, because the
// click handlers call it too.
ChatMessageBubble::Layout ChatMessageBubble::layoutOf(const Look& look, const QRect& row) const
{
    Layout l;
    const int available = std::max(80, row.width() - 2 * kSideMargin);
    // The row's margins and the share of the window both limit the bubble. In a 700-pixel row with
    // maxWidthFor() at 600, 676 pixels are available, the bubble may take 600, and its content
    // 576.
    const int widest = std::min(available, maxWidthFor(windowWidth()));
    const int inner = widest - 2 * kPadX;
    const QFont base = _view ? _view->font() : QFont();
    const QFontMetrics text(sized(base, kTextPx));
    const QFontMetrics small(sized(base, kSmallPx));
    const QFontMetrics nameFont(sized(base, kNamePx, QFont::Bold));

    // Sizes first, then the bubble as narrow as its content allows.
    int contentWidth = 0;
    QSize nameSize, pillSize, emailSize, attachmentSize, textSize;
    if (look.showSender) {
        nameSize = QSize(std::min(inner, nameFont.horizontalAdvance(look.senderName) + 1), nameFont.height());
        if (!look.rolePill.isEmpty())
            pillSize = QSize(small.horizontalAdvance(look.rolePill) + 12, small.height() + 4);
        int line = nameSize.width() + (pillSize.isEmpty() ? 0 : pillSize.width() + 6);
        // Without a pill the line already fits, so this case needs one. The name gives way and the
        // pill keeps its width: with inner 200, a name of 180 and a pill of 50 make 236, and the
        // name shrinks to 144.
        if (line > inner) {
            nameSize.setWidth(std::max(0, inner - pillSize.width() - 6));
            line = inner;
        }
        contentWidth = std::max(contentWidth, line);
        if (!look.senderEmail.isEmpty()) {
            emailSize = QSize(std::min(inner, small.horizontalAdvance(look.senderEmail) + 1), small.height());
            contentWidth = std::max(contentWidth, emailSize.width());
        }
    }
    if (look.hasAttachment) {
        if (look.file.kind == ChatLabels::BubbleFile::Kind::Image) {
            const QImage found = _pictures->image(look.attachmentUrl);
            if (!found.isNull()) {
                // Pictures are never enlarged, and the height follows the width. With inner 300, a
                // 1000x500 picture gets 280x140; a 500x2000 one would be 1120 high, is held to
                // 350, and loses the rest to cropping in paintAttachment().
                const int w = std::min({inner, kPictureMax.width(), found.width()});
                const int h = std::min(kPictureMax.height(), std::max(1, w * found.height() / std::max(1, found.width())));
                attachmentSize = QSize(w, h);
            } else {
                attachmentSize = QSize(std::min(inner, kPictureBox.width()), kPictureBox.height());
            }
        } else {
            attachmentSize = QSize(std::min(inner, kTileWidth), kTileHeight);
        }
        contentWidth = std::max(contentWidth, attachmentSize.width());
    }
    if (!look.text.isEmpty()) {
        // The rectangle is very tall so that the width alone decides where lines break. Font and
        // flags must match the drawing in paint(), or the text would outgrow its measured height.
        const QRect bounds = text.boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap, look.text);
        textSize = QSize(std::min(inner, bounds.width() + 1), bounds.height());
        contentWidth = std::max(contentWidth, textSize.width());
    }
    const int timeWidth = small.horizontalAdvance(look.time) + 1;
    const int bottomWidth = timeWidth + (look.mark == Mark::None ? 0 : kMarkSize + 4);
    // The line with time and mark sets the least width, so a one-word message still has room for
    // it.
    contentWidth = std::max(contentWidth, bottomWidth);
    const int bubbleWidth = std::min(widest, contentWidth + 2 * kPadX);

    // From here y walks down the bubble, and each part adds its own height. The bubble's rectangle
    // comes last because its height is known only then.
    int y = row.top() + kPadY;
    // QRect::right() is the last pixel inside, one less than left plus width, hence the + 1. In a
    // 700-pixel row starting at 0, a 300-pixel bubble starts at 388 and ends at 687, leaving 12
    // pixels free.
    const int left = look.own ? row.right() - kSideMargin - bubbleWidth + 1 : row.left() + kSideMargin;
    const int x = left + kPadX;
    if (look.showSender) {
        l.sender = QRect(QPoint(x, y), nameSize);
        // Again because right() is the last pixel inside, + 7 leaves the 6-pixel gap counted in
        // the line width above. The pill is centred on the name's height.
        if (!pillSize.isEmpty())
            l.pill = QRect(QPoint(l.sender.right() + 7, y + (nameSize.height() - pillSize.height()) / 2), pillSize);
        y += std::max(nameSize.height(), pillSize.height());
        if (!emailSize.isEmpty()) {
            l.email = QRect(QPoint(x, y), emailSize);
            y += emailSize.height();
        }
        y += 4;
    }
    if (look.hasAttachment) {
        l.attachment = QRect(QPoint(x, y), attachmentSize);
        y += attachmentSize.height();
    }
    if (!look.text.isEmpty()) {
        if (look.hasAttachment)
            y += 6;
        // Takes the bubble's full inner width, which is at least the measured text width, so a
        // wider attachment or sender line does not narrow the text.
        l.text = QRect(QPoint(x, y), QSize(bubbleWidth - 2 * kPadX, textSize.height()));
        y += textSize.height();
    }
    y += 4;
    const int right = left + bubbleWidth - kPadX;
    if (look.mark != Mark::None) {
        // The mark sits in the right corner and the time goes to its left, centred on the mark's
        // height.
        l.mark = QRect(right - kMarkSize, y, kMarkSize, kMarkSize);
        l.time = QRect(l.mark.left() - 4 - timeWidth, y + (kMarkSize - small.height()) / 2, timeWidth, small.height());
        y += kMarkSize;
    } else {
        l.time = QRect(right - timeWidth, y, timeWidth, small.height());
        y += small.height();
    }
    y += kPadY;
    l.bubble = QRect(left, row.top(), bubbleWidth, y - row.top());
    // The gap below belongs to the row but not to the bubble, so a double click there does not
    // count as one on the message.
    l.height = l.bubble.height() + kGapBelow;
    return l;
}

QSize ChatMessageBubble::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Each row spans the whole viewport, and layoutOf() aligns the bubble to one side within it.
    // Painting passes the row's actual rectangle, which has to be equally wide for the heights to
    // hold.
    const int width = _view ? _view->viewport()->width() : option.rect.width();
    const Layout l = layoutOf(lookAt(index), QRect(0, 0, width, 0));
    return QSize(width, l.height);
}

void ChatMessageBubble::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Look look = lookAt(index);
    const Layout l = layoutOf(look, option.rect);
    const bool dark = ChatStyle::isDark();
    const QFont base = _view ? _view->font() : option.font;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // A faint shadow, then the bubble.
    const QPainterPath path = bubblePath(QRectF(l.bubble), look.own);
    // Filled first and one pixel lower, so the bubble covers all of it but a thin edge at the
    // bottom.
    painter->fillPath(path.translated(0, 1), faded(Qt::black, dark ? 0.25 : 0.08));
    painter->fillPath(path, look.bubble);
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
        painter->drawPath(path);
    }

    if (look.showSender) {
        painter->setFont(sized(base, kNamePx, QFont::Bold));
        painter->setPen(look.accent);
        // fontMetrics() describes the painter's current font, so the font must be set before the
        // name is elided.
        painter->drawText(l.sender, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(look.senderName, Qt::ElideRight, l.sender.width()));
        if (!l.pill.isEmpty()) {
            CardPainter::badge(painter, l.pill, look.rolePill, sized(base, kSmallPx, QFont::DemiBold),
                               faded(look.accent, dark ? 0.16 : 0.10), look.accent);
        }
        if (!l.email.isEmpty()) {
            painter->setFont(sized(base, kSmallPx));
            painter->setPen(grey());
            painter->drawText(l.email, Qt::AlignLeft | Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(look.senderEmail, Qt::ElideRight, l.email.width()));
        }
    }
    if (look.hasAttachment) {
        // Asked for just before paintAttachment() reads the picture's state. Since this runs from
        // painting, rows that are never painted load nothing.
        if (look.file.kind == ChatLabels::BubbleFile::Kind::Image)
            startPicture(look.attachmentUrl);
        paintAttachment(painter, look, l.attachment);
    }
    if (!look.text.isEmpty()) {
        painter->setFont(sized(base, kTextPx));
        painter->setPen(look.textColour);
        // Same font size and wrapping as the measurement in layoutOf(); change both together.
        painter->drawText(l.text, Qt::AlignLeft | Qt::TextWordWrap, look.text);
    }
    painter->setFont(sized(base, kSmallPx));
    painter->setPen(look.own ? faded(Qt::white, 0.7) : grey());
    painter->drawText(l.time, Qt::AlignRight | Qt::AlignVCenter, look.time);
    if (look.mark != Mark::None)
        paintMark(painter, look.mark, l.mark);
    painter->restore();
}

void ChatMessageBubble::paintAttachment(QPainter* painter, const Look& look, const QRect& rect) const
{
    const bool dark = ChatStyle::isDark();
    const QColor boxColour = dark ? faded(Qt::white, 0.10) : faded(Qt::black, 0.12);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect), 8, 8);
    if (look.file.kind == ChatLabels::BubbleFile::Kind::Image) {
        switch (pictureOf(look.attachmentUrl)) {
        case Picture::Loaded: {
            const QImage image = _pictures->image(look.attachmentUrl);
            // Cropped to fill the box.
            const QSize scaled = image.size().scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
            // Maps the visible part back to the picture's own pixels, so the full-size image is
            // scaled once while drawing. For a 400x200 picture in a 100x100 box the scaled size is
            // 200x100, and the source is the 200x200 square starting at x = 100.
            const QRect source((scaled.width() - rect.width()) / 2 * image.width() / std::max(1, scaled.width()),
                               (scaled.height() - rect.height()) / 2 * image.height() / std::max(1, scaled.height()),
                               rect.width() * image.width() / std::max(1, scaled.width()),
                               rect.height() * image.height() / std::max(1, scaled.height()));
            // The inner pair drops the rounded clip again; otherwise the text and time painted
            // afterwards would be cut to the picture's box.
            painter->save();
            painter->setClipPath(rounded);
            painter->drawImage(rect, image, source);
            painter->restore();
            return;
        }
        case Picture::Failed: {
            painter->fillPath(rounded, boxColour);
            const QPixmap glyph = Icons::pixmap(QStringLiteral("photo-off"), grey(), 32);
            const QPoint centre = rect.center();
            painter->drawPixmap(centre.x() - 16, centre.y() - 26, glyph);
            painter->setFont(sized(painter->font(), kSmallPx + 1));
            painter->setPen(grey());
            painter->drawText(QRect(rect.left(), centre.y() + 10, rect.width(), 20), Qt::AlignCenter,
                              QStringLiteral("Failed to load"));
            return;
        }
        // A picture with no state yet looks the same as one on its way.
        case Picture::Loading:
        case Picture::None: {
            painter->fillPath(rounded, boxColour);
            const QRect ring(rect.center().x() - 14, rect.center().y() - 14, 28, 28);
            painter->setPen(QPen(look.own ? QColor(Qt::white) : ChatStyle::otherFileName(dark), 3));
            painter->setBrush(Qt::NoBrush);
            // The share loaded, clockwise from the top, once the size is known.
            if (const std::optional<double> share = _pictures->fraction(look.attachmentUrl)) {
                // Angles are in sixteenths of a degree: 90 * 16 is the top, and a negative span
                // runs clockwise. A share of 0.25 gives -1440, a quarter turn.
                painter->drawArc(ring, 90 * 16, -int(*share * 360 * 16));
                return;
            }
            const int start = _pictures->spin();
            // With no known share, a three-quarter ring turns with spin() instead.
            painter->drawArc(ring, -start * 16, 270 * 16);
            return;
        }
        }
        return;
    }
    painter->fillPath(rounded, boxColour);
    const QColor iconColour = look.own || dark ? QColor(Qt::white) : nearBlack();
    painter->drawPixmap(rect.left() + 10, rect.center().y() - 12, Icons::pixmap(look.file.iconName(), iconColour, 24));
    QFont nameFont = sized(painter->font(), kNamePx, QFont::Medium);
    nameFont.setUnderline(true);
    painter->setFont(nameFont);
    painter->setPen(look.fileNameColour);
    // 42 is the 10-pixel margin, the 24-pixel icon and a gap of 8; 52 also leaves 10 free at the
    // right. A 240-pixel tile has 188 for the name.
    const QRect nameRect(rect.left() + 42, rect.top(), rect.width() - 52, rect.height());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(look.file.shownName(), Qt::ElideRight, nameRect.width()));
}

void ChatMessageBubble::paintMark(QPainter* painter, Mark mark, const QRect& rect) const
{
    QString icon;
    QColor colour;
    switch (mark) {
    case Mark::Retry:
        icon = QStringLiteral("rotate-clockwise");
        colour = ChatStyle::failedMark();
        break;
    case Mark::Sending:
        icon = QStringLiteral("clock");
        colour = faded(Qt::white, 0.54);
        break;
    case Mark::Read:
        icon = QStringLiteral("checks");
        colour = ChatStyle::readTick();
        break;
    // Sent and read share one icon, so the colour alone tells them apart here; the spoken text
    // names the state in words.
    case Mark::Sent:
        icon = QStringLiteral("checks");
        colour = faded(Qt::white, 0.7);
        break;
    case Mark::None:
        return;
    }
    painter->drawPixmap(rect.topLeft(), Icons::pixmap(icon, colour, rect.width()));
}

// --- the gestures ----------------------------------------------------------------

bool ChatMessageBubble::offersMessageInfo(const QJsonObject& row) const
{
    if (!_chat)
        return false;
    const ChatRows::Me me = ChatController::me();
    // The same test as in openMessageInfo(), so what is offered and what opens agree. An absent
    // user type is passed as an empty string.
    return MessageInfoDialog::forRow(row, *_chat, me.id, me.type.value_or(QString())).has_value();
}

void ChatMessageBubble::openPreview(const QModelIndex& index) const
{
    const QJsonObject row = index.data(JsonRowsModel::RowRole).toJsonObject();
    const QJsonValue url = row.value(QStringLiteral("attachment_url"));
    // A null or missing address opens nothing; an empty one still opens the dialog, which then
    // shows its "No attachment URL" placeholder.
    if (url.isNull() || url.isUndefined())
        return;
    fireAndForget(ChatMediaPreviewDialog::show(_view, row), QStringLiteral("chat bubble preview"));
}

void ChatMessageBubble::openMessageInfo(const QModelIndex& index) const
{
    if (!_chat)
        return;
    const QJsonObject row = index.data(JsonRowsModel::RowRole).toJsonObject();
    const ChatRows::Me me = ChatController::me();
    // Rows not stored yet (sending, failed) and others' messages outside an administered group open nothing.
    std::optional<MessageInfoDialog::Message> message =
        MessageInfoDialog::forRow(row, *_chat, me.id, me.type.value_or(QString()));
    if (!message)
        return;
    fireAndForget(MessageInfoDialog::open(_view, std::move(*message)), QStringLiteral("chat bubble message info"));
}

void ChatMessageBubble::retry(const QModelIndex& index) const
{
    if (!_chat)
        return;
    const QJsonObject row = index.data(JsonRowsModel::RowRole).toJsonObject();
    // Checked again here and not left to the callers, so a row that is not the user's own or is no
    // longer marked failed is not sent a second time.
    if (!ChatRows::isMine(row, ChatController::me()) || markOf(row) != Mark::Retry)
        return;
    fireAndForget(_chat->retryMessage(row), QStringLiteral("chat bubble retry"));
}

bool ChatMessageBubble::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    // Clicks act on release; all other events keep the base behaviour.
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const Look look = lookAt(index);
    // Computed again from the row's current rectangle, in the same coordinates as the mouse
    // position, so the targets lie where they were painted.
    const Layout l = layoutOf(look, option.rect);
    const QPoint at = mouse->position().toPoint();
    if (look.hasAttachment && l.attachment.contains(at)) {
        openPreview(index);
        return true;
    }
    // Four pixels more on each side turn the 16-pixel mark into a 24-pixel target that is easier
    // to hit.
    if (look.mark == Mark::Retry && l.mark.adjusted(-4, -4, 4, 4).contains(at)) {
        retry(index);
        return true;
    }
    return false;
}

bool ChatMessageBubble::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on a bubble, taken before the view treats it as a press.
    // The event's type comes first: while the view is being destroyed its
    // viewport still sends events here, and the view may not be touched then.
    if (event->type() == QEvent::MouseButtonDblClick && _view && watched == _view->viewport()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = _view->indexAt(mouse->position().toPoint());
        // indexAt() matches the whole row, including the empty space beside the bubble, so the
        // bubble's own rectangle is tested as well.
        if (mouse->button() == Qt::LeftButton && index.isValid()
            && layoutOf(lookAt(index), _view->visualRect(index)).bubble.contains(mouse->position().toPoint())) {
            openMessageInfo(index);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched == _view) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = _view->currentIndex();
        // The keyboard's way to the message info. The modifier comparison is exact, so F10 with
        // Shift and Ctrl together does not match.
        const bool menuKey = key->key() == Qt::Key_Menu
                             || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
        if (current.isValid() && menuKey) {
            openMessageInfo(current);
            return true;
        }
        if (current.isValid() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            const Look look = lookAt(current);
            // Enter does one thing: a failed message is retried even when it has an attachment,
            // and otherwise the attachment opens. The key counts as handled even if neither
            // applies, so the view does not act on it.
            if (look.mark == Mark::Retry)
                retry(current);
            else if (look.hasAttachment)
                openPreview(current);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

// --- the rows as the view reads them ----------------------------------------------

ChatBubbleRows::ChatBubbleRows(ChatController& chat, QObject* parent) : QIdentityProxyModel(parent), _chat(&chat)
{
    // An identity proxy keeps the row numbers, so positions in the view and in the history stay
    // equal.
    setSourceModel(chat.currentChatHistory());
}

QVariant ChatBubbleRows::data(const QModelIndex& index, int role) const
{
    // Only the spoken text is made here; other roles, and this one once the controller is gone,
    // come from the source model.
    if (role == Qt::AccessibleTextRole && _chat) {
        const QJsonObject row = QIdentityProxyModel::data(index, JsonRowsModel::RowRole).toJsonObject();
        const bool group = _chat->activeChatType() == QLatin1String("group");
        // The `false` for dark affects colours alone, and just the text is taken from the Look.
        return ChatMessageBubble::lookOf(row, ChatController::me(), group, false).accessibleText;
    }
    return QIdentityProxyModel::data(index, role);
}
