/*
 * Shows a ticket's messages as painted bubbles and turns a click or Enter on a failed one into a
 * retry signal. Messages go into the row model as JSON objects, and the delegate reads them back
 * from there to measure and paint. Static helpers decide side, name, tag and mark from the message
 * and the perspective, and the view calls the same helpers for hit testing, so what is clickable
 * matches what is drawn. Measuring and painting must add up the same fonts, paddings and gaps. In
 * fitted mode the view's own height is the sum of its rows, so it is recomputed when the messages
 * or the width change.
 */
#include "support/screens/support_thread_view.h"

#include "foundation/list/json_rows_model.h"
#include "support/controllers/support_thread.h"
#include "support/screens/support_ticket_cells.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/theme_controller.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <cmath>

namespace {
// Empty space under a bubble. It is part of the row: sizeHint() adds it and bubbleRect() takes it
// off again.
constexpr int kThreadGap = 12;
constexpr int kThreadPad = 12;
// Width kept free beside a bubble in a narrow view, so that left and right stay distinguishable.
constexpr int kThreadSide = 48;

// An invalid index yields an empty object, which lets keyPressEvent() read the current row before
// it checks the index.
QJsonObject supportMessageAt(const QModelIndex& index) { return index.data(JsonRowsModel::RowRole).toJsonObject(); }

// Joins name and tag with a dot, as in "Ann  ·  Tenant". When one is missing the other stands
// alone without the dot, and when both are missing the result is empty and the header takes no
// height.
QString supportHeader(const QJsonObject& m, SupportPerspective p)
{
    const QString tag = SupportBubbleDelegate::roleTag(m, p);
    const QString name = SupportBubbleDelegate::nameOf(m, p);
    return name.isEmpty() ? tag : tag.isEmpty() ? name : name + QStringLiteral("  ·  ") + tag;
}

// Empty without a `created_at`; sizeHint() and paint() then both leave the footer line out.
QString supportFooter(const QJsonObject& m)
{
    const std::optional<QString> at = SupportCells::text(m, "created_at");
    return at ? SupportCells::dayAndTime(at) : QString();
}

// The 1280 stands in when there is no widget to ask, so that a bubble width can still be computed.
int supportWindowWidth(const QWidget* w) { return w && w->window() ? w->window()->width() : 1280; }
} // namespace

SupportThreadView::SupportThreadView(QWidget* parent, SupportPerspective perspective)
    : QListView(parent), _rows(new JsonRowsModel(this)), _perspective(perspective)
{
    setObjectName(QStringLiteral("supportThread"));
    setModel(_rows);
    // The view does not take ownership of a delegate, so the parent passed here is what deletes
    // it. It gets the same perspective as the view, otherwise clicks would be tested against the
    // wrong side.
    setItemDelegate(new SupportBubbleDelegate(this, perspective));
    // Bubbles differ in height, so one row's size must not be reused for the others.
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setSpacing(0);
    setAccessibleName(QStringLiteral("Conversation Thread"));
}

void SupportThreadView::setMessages(const QList<QJsonObject>& messages)
{
    // An equal list does not touch the model, so a refresh that brings nothing new causes no
    // reset. The height is still checked afterwards.
    if (messages != _rows->rows())
        _rows->setRows(messages);
    refit();
}

void SupportThreadView::setFitsContent(bool fits)
{
    _fits = fits;
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    refit();
}

// Adds up the row hints, which already contain the gap under each bubble. This is exact because
// the view's spacing is 0; with another spacing the fitted height would come out too small.
int SupportThreadView::contentHeight() const
{
    int h = 0;
    for (int i = 0; i < _rows->rowCount(); ++i)
        h += sizeHintForRow(i);
    return h + 2 * frameWidth();
}

void SupportThreadView::refit()
{
    // An empty thread still gets a height of 1.
    if (_fits)
        setFixedHeight(std::max(1, contentHeight()));
}

void SupportThreadView::scrollToEnd()
{
    QPointer<SupportThreadView> self(this);
    // Waiting for the next turn of the event loop lets rows added just before be laid out, so the
    // maximum read below includes them. With no start value set, the animation begins at the bar's
    // current position.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        QScrollBar* bar = self->verticalScrollBar();
        auto* animation = new QPropertyAnimation(bar, "value", self);
        animation->setDuration(250);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setEndValue(bar->maximum());
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void SupportThreadView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        const QJsonObject m = supportMessageAt(index);
        // Rebuilds the bubble from the row with the functions paint() uses, so the mark is looked
        // for exactly where it was drawn.
        const QRect bubble = SupportBubbleDelegate::bubbleRect(visualRect(index), m, viewport()->width(), supportWindowWidth(this), _perspective);
        // The mark is 16 by 14 pixels; 6 more on each side make a target of 28 by 26. A hit ends
        // here, without the list's own release handling.
        if (SupportBubbleDelegate::markOf(m, _perspective) == QLatin1String("failed") &&
            SupportBubbleDelegate::markRect(bubble).adjusted(-6, -6, 6, 6).contains(event->position().toPoint())) {
            Q_EMIT retryRequested(m);
            return;
        }
    }
    QListView::mouseReleaseEvent(event);
}

void SupportThreadView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QJsonObject m = supportMessageAt(currentIndex());
        if (currentIndex().isValid() && SupportBubbleDelegate::markOf(m, _perspective) == QLatin1String("failed")) {
            Q_EMIT retryRequested(m);
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void SupportThreadView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Bubble heights follow the width.
    scheduleDelayedItemsLayout();
    // Fitting changes the height, which causes another resize, so only a change of width may start
    // it or the two would keep triggering each other. It is deferred to run after this resize has
    // been handled.
    if (_fits && event->size().width() != event->oldSize().width())
        QTimer::singleShot(0, this, [this] { refit(); });
}

bool SupportBubbleDelegate::onRight(const QJsonObject& m, SupportPerspective p)
{
    // Agent and Tenant share one layout with the agency on the right. For the landlord the test is
    // on the landlord's own types, so an unknown sender type lands on the left.
    if (p != SupportPerspective::Landlord)
        return SupportThread::isAgencySide(m);
    const QString type = m.value(QStringLiteral("sender_type")).toString().toLower();
    return type == QLatin1String("landlord") || type == QLatin1String("user");
}

QString SupportBubbleDelegate::nameOf(const QJsonObject& m, SupportPerspective p)
{
    if (p == SupportPerspective::Landlord && onRight(m, p))
        return QStringLiteral("You");
    return SupportCells::text(m, "sender_name").value_or(QString());
}

QString SupportBubbleDelegate::roleTag(const QJsonObject& m, SupportPerspective p)
{
    const QString type = m.value(QStringLiteral("sender_type")).toString().toLower();
    // Must come before the type tests below, or the landlord's own messages would be tagged
    // "Landlord" next to "You".
    if (p == SupportPerspective::Landlord && onRight(m, p))
        return {};
    if (type == QLatin1String("tenant"))
        return QStringLiteral("Tenant");
    if (type == QLatin1String("landlord"))
        return QStringLiteral("Landlord");
    if (type == QLatin1String("staff") || type == QLatin1String("agent"))
        return QStringLiteral("Agent Staff");
    return {};
}

QString SupportBubbleDelegate::markOf(const QJsonObject& m, SupportPerspective p)
{
    // The marked side is the right one except for the tenant, whose own messages stand on the left
    // and are marked there.
    bool marked = onRight(m, p);
    if (p == SupportPerspective::Tenant) {
        const QString type = m.value(QStringLiteral("sender_type")).toString().toLower();
        marked = type == QLatin1String("tenant") || type == QLatin1String("user");
    }
    // A message without a time gets no mark, so it cannot be retried by click or Enter either.
    if (!marked || !SupportCells::text(m, "created_at"))
        return {};
    const QString status = SupportThread::deliveryOf(m);
    // A status other than "failed" or "sending" counts as "sent".
    return status == QLatin1String("failed") || status == QLatin1String("sending") ? status : QStringLiteral("sent");
}

namespace {
// 65% of the window, but at most the view less 56 pixels and at least 120. A 400 pixel view in a
// 1280 pixel window gives min(344, 832) = 344; a 1000 pixel view in a window of the same width
// gives min(944, 650) = 650.
int supportBubbleWidth(int viewWidth, int windowWidth)
{
    return std::max(120, std::min(viewWidth - kThreadSide - 8, int(windowWidth * 0.65)));
}

// Lets a text document wrap the plain text at `width` and rounds the height up, so that no
// fraction of the last line is lost. The document's default margin is part of the result.
int supportTextHeight(const QString& text, int width, const QFont& font)
{
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setPlainText(text);
    doc.setTextWidth(width);
    return int(std::ceil(doc.size().height()));
}
} // namespace

QRect SupportBubbleDelegate::bubbleRect(const QRect& row, const QJsonObject& m, int viewWidth, int windowWidth, SupportPerspective p)
{
    const int width = supportBubbleWidth(viewWidth, windowWidth);
    const QRect body = row.adjusted(0, 0, 0, -kThreadGap);
    // QRect::right() is the last pixel inside, hence the + 1: in a row from 0 to 399 a bubble 344
    // wide starts at 56 and ends at 399.
    if (onRight(m, p))
        return QRect(body.right() - width + 1, body.top(), width, body.height());
    return QRect(body.left(), body.top(), width, body.height());
}

// Sits in the lower right corner inside the padding, within the 24 pixels that the footer text
// leaves free.
QRect SupportBubbleDelegate::markRect(const QRect& bubble)
{
    return QRect(bubble.right() - kThreadPad - 16, bubble.bottom() - kThreadPad - 14, 16, 14);
}

QSize SupportBubbleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QJsonObject m = supportMessageAt(index);
    const int viewWidth = option.widget ? qobject_cast<const QAbstractItemView*>(option.widget)->viewport()->width() : 400;
    // The width left for text: a bubble of 344 gives 320. paint() arrives at the same number by
    // insetting the bubble.
    const int width = supportBubbleWidth(viewWidth, supportWindowWidth(option.widget)) - 2 * kThreadPad;
    // The fonts and the 4 pixel gaps here mirror those in paint(). Changing one side alone cuts
    // text off or leaves a hole in the bubble.
    int h = kThreadPad * 2 + supportTextHeight(SupportThread::textOf(m), width, AppFonts::font(14, 400));
    if (!supportHeader(m, _perspective).isEmpty())
        h += QFontMetrics(AppFonts::font(12, 600)).height() + 4;
    if (!supportFooter(m).isEmpty())
        h += QFontMetrics(AppFonts::font(11, 400)).height() + 4;
    return QSize(viewWidth, h + kThreadGap);
}

void SupportBubbleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QJsonObject m = supportMessageAt(index);
    const AppTheme theme = ThemeController::current();
    // Means the right-hand side, not the reader's own message: in the Tenant perspective the
    // agency's bubbles get the primary colour.
    const bool own = onRight(m, _perspective);
    const int viewWidth = qobject_cast<const QAbstractItemView*>(option.widget) ? qobject_cast<const QAbstractItemView*>(option.widget)->viewport()->width()
                                                                             : option.rect.width();
    const QRect bubble = bubbleRect(option.rect, m, viewWidth, supportWindowWidth(option.widget), _perspective);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(bubble), 14, 14);
    const QColor fill = own ? theme.primary : (ThemeController::currentIsDark() ? QColor(0x37, 0x41, 0x51) : QColor(Qt::white));
    painter->fillPath(path, fill);
    if (!own) {
        painter->setPen(QColor(0, 0, 0, 30));
        painter->drawPath(path);
    }
    // The ring shows which message Enter would act on.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(theme.primary.darker(140), 2));
        painter->drawPath(path);
    }
    const QColor ink = own ? QColor(Qt::white) : theme.textPrimary;
    const QRect inner = bubble.adjusted(kThreadPad, kThreadPad, -kThreadPad, -kThreadPad);
    int y = inner.top();
    const QString header = supportHeader(m, _perspective);
    if (!header.isEmpty()) {
        painter->setFont(AppFonts::font(12, 600));
        QColor tagInk = ink;
        tagInk.setAlphaF(own ? 0.85 : 0.7);
        painter->setPen(tagInk);
        const int lineH = QFontMetrics(painter->font()).height();
        // Cut to one line with an ellipsis, because sizeHint() reserves a single line for the
        // header.
        painter->drawText(QRect(inner.left(), y, inner.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(painter->font()).elidedText(header, Qt::ElideRight, inner.width()));
        y += lineH + 4;
    }
    const QString body = SupportThread::textOf(m);
    const int textH = supportTextHeight(body, inner.width(), AppFonts::font(14, 400));
    painter->setFont(AppFonts::font(14, 400));
    painter->setPen(ink);
    // Plain text: what the sender wrote is never read as markup.
    painter->drawText(QRect(inner.left(), y, inner.width(), textH), Qt::AlignLeft | Qt::TextWordWrap, body);
    y += textH + 4;
    const QString footer = supportFooter(m);
    if (!footer.isEmpty()) {
        painter->setFont(AppFonts::font(11, 400));
        QColor faint = ink;
        faint.setAlphaF(0.7);
        painter->setPen(faint);
        // 24 pixels narrower than the text so the time does not run under the mark. The height is
        // whatever remains down to the inner edge.
        painter->drawText(QRect(inner.left(), y, inner.width() - 24, inner.bottom() - y + 1), Qt::AlignLeft | Qt::AlignVCenter, footer);
        const QString mark = markOf(m, _perspective);
        const QRect markAt = markRect(bubble);
        if (mark == QLatin1String("failed")) {
            painter->setBrush(QColor(0xDC, 0x26, 0x26));
            painter->setPen(Qt::NoPen);
            // One pixel off the left and right turns the 16 by 14 mark into a circle of 14.
            painter->drawEllipse(markAt.adjusted(1, 0, -1, 0));
            painter->setPen(Qt::white);
            painter->setFont(AppFonts::font(10, 700));
            painter->drawText(markAt, Qt::AlignCenter, QStringLiteral("!"));
        } else if (!mark.isEmpty()) {
            painter->setPen(QPen(faint, 1.6));
            // Draws a short stroke down and a long one up, 9 pixels wide in all. The second tick
            // is shifted by 5 and ends 14 pixels in, still inside the mark's 16.
            const auto tick = [painter, &markAt](int dx) {
                const QPointF a(markAt.left() + dx, markAt.center().y()), b(markAt.left() + dx + 3, markAt.bottom() - 3),
                    c(markAt.left() + dx + 9, markAt.top() + 3);
                painter->drawLine(a, b);
                painter->drawLine(b, c);
            };
            tick(0);
            if (mark == QLatin1String("sent"))
                tick(5);
        }
    }
    painter->restore();
}

namespace {
// Has no parent yet; the composer it is handed to takes it in. The object name is also the key by
// which SupportComposer finds it again.
QPushButton* supportSendButton()
{
    auto* send = new QPushButton(QStringLiteral("Send"));
    send->setObjectName(QStringLiteral("supportSendButton"));
    send->setAccessibleName(QStringLiteral("Send reply"));
    return send;
}
} // namespace

// The base is built first with the button, so the button can then be looked up by name among the
// children. The name here and in supportSendButton() must stay the same.
SupportComposer::SupportComposer(QWidget* parent, int maxLines)
    : MessageComposer({.name = QStringLiteral("supportComposer"), .fieldName = QStringLiteral("supportReplyField"),
                       .fieldAccessibleName = QStringLiteral("Reply"), .placeholder = QStringLiteral("Type your message..."),
                       .maxLines = maxLines},
                      supportSendButton(), nullptr, parent),
      _send(findChild<QPushButton*>(QStringLiteral("supportSendButton")))
{
}
