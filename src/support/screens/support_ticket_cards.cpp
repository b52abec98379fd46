/*
 * Turns ticket JSON into a seven-column model and paints each of its rows as one card. The column
 * functions settle defaults, upper case and colour names once, and the delegate reads these
 * results through the model instead of the JSON. Measuring and painting share the same font,
 * height and line-breaking helpers and must add the same gaps in the same order, or the content
 * would no longer fit its card. A colour travels as a hue name and becomes actual shades through a
 * single lookup.
 */
#include "support/screens/support_ticket_cards.h"

#include "support/screens/support_screen.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/ui_kit.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QJsonValue>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace supportcards {

constexpr int kInset = 16;     // inside a card
constexpr int kBelow = 16;     // under each card
constexpr int kRadius = 12;
// Used both for the pill itself and for the height of the row that holds it.
constexpr int kBadgePadX = 8;
constexpr int kBadgePadY = 4;
constexpr int kMetaIcon = 14;

// Accepts a string or a number, so a ticket number sent as 1042 reads "1042". A missing key, null,
// a boolean, an array or an object gives an empty text.
QString text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : (v.isDouble() ? QString::number(v.toDouble()) : QString());
}

// Separates a missing or null value from an empty string, which counts as present.
bool present(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

// The default applies to a missing or null status; an empty string stays empty and does not become
// "open". The priority below works the same way with "medium".
QString status(const QJsonObject& t) { return present(t, "status") ? text(t, "status") : QStringLiteral("open"); }
QString priority(const QJsonObject& t) { return present(t, "priority") ? text(t, "priority") : QStringLiteral("medium"); }

// s50 fills the status pill, s700 is the ink on it, and s600 colours the priority's flag and word.
struct Shades {
    QColor s50, s600, s700;
};

// Material shades of the hues the badges use.
Shades shades(const QString& hue)
{
    if (hue == QLatin1String("blue"))
        return {QColor(0xE3F2FD), QColor(0x1E88E5), QColor(0x1976D2)};
    if (hue == QLatin1String("orange"))
        return {QColor(0xFFF3E0), QColor(0xFB8C00), QColor(0xF57C00)};
    if (hue == QLatin1String("green"))
        return {QColor(0xE8F5E9), QColor(0x43A047), QColor(0x388E3C)};
    if (hue == QLatin1String("red"))
        return {QColor(0xFFEBEE), QColor(0xE53935), QColor(0xD32F2F)};
    // Grey is also the fallback for an unknown or empty hue name.
    return {QColor(0xFAFAFA), QColor(0x757575), QColor(0x616161)};
}

// Measuring and painting both take their fonts from these functions, so a size changed here
// changes the row height along with the text.
QFont numberFont() { return AppFonts::font(14, 700); }
QFont badgeFont() { return AppFonts::font(11, 700); }
QFont subjectFont() { return AppFonts::font(16, 700); }
QFont descriptionFont() { return AppFonts::font(14, 400); }
QFont metaFont() { return AppFonts::font(12, 400); }
QFont priorityFont() { return AppFonts::font(12, 600); }

// Reads another column of the same row, so the delegate can be handed an index of one column and
// still draw the whole ticket. The lookup passes no parent, which fits a flat table.
QString cell(const QModelIndex& row, int column, int role = Qt::DisplayRole)
{
    return row.model()->index(row.row(), column).data(role).toString();
}

// The viewport comes first because the option's rectangle may still have no width when a size is
// asked for. 320 is the last resort.
int viewWidth(const QStyleOptionViewItem& option)
{
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        return view->viewport()->width();
    return option.rect.width() > 0 ? option.rect.width() : 320;
}

// An empty subject still takes one line. The height of 100000 is just a bound large enough for the
// wrapped text to be measured in full.
int subjectHeight(const QString& subject, int width)
{
    if (subject.isEmpty())
        return QFontMetrics(subjectFont()).height();
    return QFontMetrics(subjectFont()).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, subject).height();
}

// The taller of the number's line and the pill, whose text has 4 pixels of padding above and
// below.
int headRowHeight()
{
    return std::max(QFontMetrics(numberFont()).height(), QFontMetrics(badgeFont()).height() + 2 * kBadgePadY);
}

// The icon may be taller than the text or the other way round; the row fits both.
int metaRowHeight() { return std::max(kMetaIcon, QFontMetrics(priorityFont()).height()); }

} // namespace supportcards

SupportTickets::Model* SupportTickets::makeModel(QObject* parent)
{
    // One entry for each value of the Column enum, which also serves as the index below. A new
    // column needs a larger count here, or its index falls outside the list.
    QList<Model::Column> columns(7);
    columns[Number].headerText = QStringLiteral("TICKET");
    columns[Number].text = [](const QJsonObject& t) { return supportcards::text(t, "ticket_number"); };
    columns[Status].headerText = QStringLiteral("STATUS");
    columns[Status].badge = true;
    // Upper case is for display; the colour functions below get the status as it was sent.
    columns[Status].text = [](const QJsonObject& t) { return supportcards::status(t).toUpper(); };
    // The hue name that paint() fetches under ValueRole and turns into shades, so the card does
    // not work out the status colour from the displayed text.
    columns[Status].value = [](const QJsonObject& t) { return QVariant(SupportScreen::statusColor(supportcards::status(t))); };
    columns[Status].color = [](const QJsonObject& t) { return supportcards::shades(SupportScreen::statusColor(supportcards::status(t))).s700; };
    columns[Subject].headerText = QStringLiteral("SUBJECT");
    columns[Subject].text = [](const QJsonObject& t) { return supportcards::text(t, "subject"); };
    columns[Description].headerText = QStringLiteral("DESCRIPTION");
    columns[Description].text = [](const QJsonObject& t) { return supportcards::text(t, "description"); };
    columns[Department].headerText = QStringLiteral("DEPARTMENT");
    columns[Department].text = [](const QJsonObject& t) {
        return supportcards::present(t, "department") ? supportcards::text(t, "department") : QString();
    };
    columns[Priority].headerText = QStringLiteral("PRIORITY");
    columns[Priority].text = [](const QJsonObject& t) { return supportcards::priority(t).toUpper(); };
    columns[Priority].value = [](const QJsonObject& t) { return QVariant(SupportScreen::priorityColor(supportcards::priority(t))); };
    columns[Priority].color = [](const QJsonObject& t) { return supportcards::shades(SupportScreen::priorityColor(supportcards::priority(t))).s600; };
    columns[Date].headerText = QStringLiteral("DATE");
    // An unreadable time gives an empty text, and paint() then leaves the date out.
    columns[Date].text = [](const QJsonObject& t) { return SupportScreen::ticketDate(supportcards::text(t, "created_at")); };
    return new Model(columns, {}, parent);
}

// A 320 pixel view leaves 288 for text. The minimum of 1 keeps the width positive in a view
// narrower than the two insets.
int SupportTicketDelegate::textWidth(int viewWidth) { return std::max(1, viewWidth - 2 * supportcards::kInset); }

// Returns no lines, one or two. The first comes from the layout's own line break; the second is
// replaced by an elided one when the text goes on beyond it. An empty text returns no lines and so
// takes no height.
QStringList SupportTicketDelegate::descriptionLines(const QString& text, int width)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    const QFont font = supportcards::descriptionFont();
    QTextLayout layout(text, font);
    layout.beginLayout();
    int secondStart = -1;
    for (int n = 0; n < 2; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the next createLine(), since it decides where that line
        // starts.
        line.setLineWidth(width);
        if (n == 1)
            secondStart = line.textStart();
        // Trimming drops the space at which the line was broken.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    // A third line is requested just to learn whether text is left over; it is not kept. This has
    // to happen before endLayout().
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    // Takes everything from the start of the second line and cuts it to the width. If that line
    // starts at character 40, the text from 40 onwards is elided, so the ellipsis follows as much
    // text as fits. simplified() first turns line breaks into spaces to keep it on one line.
    if (more && secondStart >= 0)
        lines.last() = QFontMetrics(font).elidedText(text.mid(secondStart).simplified(), Qt::ElideRight, width);
    return lines;
}

QSize SupportTicketDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = supportcards::viewWidth(option);
    const int inner = textWidth(width);
    const int descriptionLineCount = int(descriptionLines(supportcards::cell(index, SupportTickets::Description), inner).size());
    // The fixed parts are 16 + 12 + 8 + 12 + 16 + 16 = 80 pixels; the head row, the subject, up to
    // two description lines and the bottom row come on top. Without a description its lines count
    // as zero, but the gaps around it remain, as they do in paint().
    const int h = supportcards::kInset + supportcards::headRowHeight() + 12 + supportcards::subjectHeight(supportcards::cell(index, SupportTickets::Subject), inner) + 8
        + descriptionLineCount * QFontMetrics(supportcards::descriptionFont()).lineSpacing() + 12 + supportcards::metaRowHeight() + supportcards::kInset + supportcards::kBelow;
    return QSize(width, h);
}

void SupportTicketDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppTheme theme = ThemeController::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Takes off the space under the card that sizeHint() added, leaving the gap to the next one.
    const QRect card = option.rect.adjusted(0, 0, 0, -supportcards::kBelow);
    QPainterPath path;
    // Half a pixel inwards, so that a one pixel outline covers whole pixels instead of being
    // smeared over two.
    path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), supportcards::kRadius, supportcards::kRadius);
    painter->fillPath(path, theme.dark ? Material::grey900 : Material::grey50);
    const bool focused = option.state & QStyle::State_HasFocus;
    painter->setPen(QPen(focused ? Material::blue : (theme.dark ? Material::grey800 : Material::grey200), focused ? 2 : 1));
    painter->drawPath(path);

    // In a row as wide as the viewport this area has the width textWidth() gives, so subject and
    // description wrap as they were measured.
    const QRect area = card.adjusted(supportcards::kInset, supportcards::kInset, -supportcards::kInset, -supportcards::kInset);
    int y = area.top();
    // The number and the status pill.
    const int head = supportcards::headRowHeight();
    const QString statusText = supportcards::cell(index, SupportTickets::Status);
    const supportcards::Shades statusShade = supportcards::shades(supportcards::cell(index, SupportTickets::Status, ColumnModelBase::ValueRole));
    const QFontMetrics badgeMetrics(supportcards::badgeFont());
    const QSize badge(badgeMetrics.horizontalAdvance(statusText) + 2 * supportcards::kBadgePadX, badgeMetrics.height() + 2 * supportcards::kBadgePadY);
    // The + 1 makes the pill's last pixel coincide with the area's right edge, as QRect::right()
    // is inclusive.
    const QRect badgeRect(area.right() - badge.width() + 1, y, badge.width(), badge.height());
    QPainterPath pill;
    pill.addRoundedRect(badgeRect, 6, 6);
    painter->fillPath(pill, statusShade.s50);
    painter->setFont(supportcards::badgeFont());
    painter->setPen(statusShade.s700);
    painter->drawText(badgeRect, Qt::AlignCenter, statusText);
    painter->setFont(supportcards::numberFont());
    painter->setPen(Material::blue);
    // Ends 8 pixels before the pill; a longer ticket number is elided rather than drawn under it.
    const QRect numberRect(area.left(), y, area.width() - badge.width() - 8, head);
    painter->drawText(numberRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(supportcards::numberFont()).elidedText(supportcards::cell(index, SupportTickets::Number), Qt::ElideRight,
                                                            numberRect.width()));
    y += head + 12;

    // The subject, wrapped.
    const QString subject = supportcards::cell(index, SupportTickets::Subject);
    const int subjectH = supportcards::subjectHeight(subject, area.width());
    painter->setFont(supportcards::subjectFont());
    painter->setPen(theme.textPrimary);
    painter->drawText(QRect(area.left(), y, area.width(), subjectH), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, subject);
    y += subjectH + 8;

    // Two lines of the description at most.
    painter->setFont(supportcards::descriptionFont());
    painter->setPen(Material::grey600);
    const int lineSpacing = QFontMetrics(supportcards::descriptionFont()).lineSpacing();
    // The same call as in sizeHint(), so the number of lines drawn equals the number reserved.
    for (const QString& line : descriptionLines(supportcards::cell(index, SupportTickets::Description), area.width())) {
        painter->drawText(QRect(area.left(), y, area.width(), lineSpacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineSpacing;
    }
    y += 12;

    // Department, priority and, at the end, the date.
    const int metaH = supportcards::metaRowHeight();
    int x = area.left();
    // Draws at the running `x` and moves it on by the icon and a gap of 4, 18 pixels in all. The
    // captures are references, so the order of the calls below is the order from left to right.
    auto icon = [&](const QString& name, const QString& fallback, const QColor& color) {
        const QPixmap pm = UiKit::icon(name, fallback, color, supportcards::kMetaIcon).pixmap(supportcards::kMetaIcon, supportcards::kMetaIcon);
        painter->drawPixmap(x, y + (metaH - supportcards::kMetaIcon) / 2, pm);
        x += supportcards::kMetaIcon + 4;
    };
    // Draws at `x` and moves it to the end of the text. The rectangle is one pixel wider than
    // measured to give the last letter room.
    auto words = [&](const QString& text, const QFont& font, const QColor& color) {
        painter->setFont(font);
        painter->setPen(color);
        const int w = QFontMetrics(font).horizontalAdvance(text);
        painter->drawText(QRect(x, y, w + 1, metaH), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += w;
    };
    const QString department = supportcards::cell(index, SupportTickets::Department);
    // Without a department the flag starts at the left edge. With one whose text is 60 pixels
    // wide, it starts 18 + 60 + 16 = 94 pixels further in.
    if (!department.isEmpty()) {
        icon(QStringLiteral("building"), QStringLiteral("building"), Material::grey600);
        words(department, supportcards::metaFont(), Material::grey600);
        x += 16;
    }
    const QColor priorityColor = supportcards::shades(supportcards::cell(index, SupportTickets::Priority, ColumnModelBase::ValueRole)).s600;
    icon(QStringLiteral("flag"), QStringLiteral("alert-circle"), priorityColor);
    words(supportcards::cell(index, SupportTickets::Priority), supportcards::priorityFont(), priorityColor);
    const QString date = supportcards::cell(index, SupportTickets::Date);
    if (!date.isEmpty()) {
        painter->setFont(supportcards::metaFont());
        painter->setPen(Material::grey600);
        // Gets what is left of the row after a gap of 8 and is aligned to the right, so the date
        // stays at the card's edge whatever stands before it.
        painter->drawText(QRect(x + 8, y, area.right() - x - 8, metaH), Qt::AlignRight | Qt::AlignVCenter, date);
    }
    // The view uses one painter for many rows, so font, pen and antialiasing are put back here.
    painter->restore();
}
