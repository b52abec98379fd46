#include "ui/list/accent_card_delegate.h"

#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/ui_kit.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int kAccentMargin = 6;
constexpr int kAccentPadding = 14;
constexpr int kAccentBar = 4;
constexpr int kAccentTile = 42;
constexpr int kAccentGap = 8;

int accentHeaderHeight(const QFontMetrics& fm, const AccentCard& c)
{
    const int texts = fm.height() + (c.subtitle.isEmpty() ? 0 : fm.height() + 2);
    return std::max(c.icon.isEmpty() ? 0 : kAccentTile, texts);
}

int accentPanelHeight(const QFontMetrics& fm, const AccentCard& c)
{
    return c.panel.isEmpty() ? 0 : 2 * fm.height() + 20;
}

} // namespace

AccentCardDelegate::AccentCardDelegate(Style style, QObject* parent) : QStyledItemDelegate(parent), _style(std::move(style)) {}

QSize AccentCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AccentCard c = _style(index.row());
    const QFontMetrics fm(option.font);
    int h = 2 * kAccentMargin + 2 * kAccentPadding + accentHeaderHeight(fm, c);
    h += int(c.rows.size()) * (fm.height() + 6);
    if (!c.panel.isEmpty())
        h += kAccentGap + accentPanelHeight(fm, c);
    return QSize(option.rect.width() > 0 ? option.rect.width() : 320, h);
}

void AccentCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppTheme theme = ThemeController::current();
    const AccentCard c = _style(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(kAccentMargin, kAccentMargin, -kAccentMargin, -kAccentMargin);
    QPainterPath path;
    path.addRoundedRect(card, 12, 12);
    painter->fillPath(path, theme.cardColor);
    if (c.accent.isValid()) {
        painter->save();
        painter->setClipPath(path);
        const QRect bar(card.left(), card.top(), kAccentBar, card.height());
        if (c.accentEnd.isValid()) {
            QLinearGradient fade(bar.topLeft(), bar.bottomLeft());
            fade.setColorAt(0, c.accent);
            fade.setColorAt(1, c.accentEnd);
            painter->fillRect(bar, fade);
        } else {
            painter->fillRect(bar, c.accent);
        }
        painter->restore();
    }
    const bool focused = option.state & QStyle::State_HasFocus;
    painter->setPen(QPen(focused ? Material::blue : (theme.dark ? Material::grey800 : Material::grey200), focused ? 2 : 1));
    painter->drawPath(path);

    const QFontMetrics fm(option.font);
    QFont bold = option.font;
    bold.setWeight(QFont::Bold);
    const QFontMetrics bfm(bold);
    QRect inner = card.adjusted(kAccentPadding + (c.accent.isValid() ? kAccentBar : 0), kAccentPadding, -kAccentPadding, -kAccentPadding);
    const int headerH = accentHeaderHeight(fm, c);
    int left = inner.left();
    if (!c.icon.isEmpty()) {
        const QRect tile(left, inner.top() + (headerH - kAccentTile) / 2, kAccentTile, kAccentTile);
        QPainterPath tilePath;
        tilePath.addRoundedRect(tile, 10, 10);
        if (c.tileEnd.isValid()) {
            QLinearGradient g(tile.topLeft(), tile.bottomRight());
            g.setColorAt(0, c.tile);
            g.setColorAt(1, c.tileEnd);
            painter->fillPath(tilePath, g);
            UiKit::icon(c.icon, c.icon, Qt::white, 20).paint(painter, tile.adjusted(11, 11, -11, -11));
        } else {
            painter->fillPath(tilePath, Material::withOpacity(c.tile, 0.12));
            UiKit::icon(c.icon, c.icon, c.tile, 20).paint(painter, tile.adjusted(11, 11, -11, -11));
        }
        left = tile.right() + 1 + 12;
    }
    int right = inner.right();
    if (!c.trailingIcon.isEmpty()) {
        const QRect t(right - 31, inner.top() + (headerH - 32) / 2, 32, 32);
        QPainterPath tp;
        tp.addRoundedRect(t, 8, 8);
        painter->fillPath(tp, Material::withOpacity(theme.primary, 0.1));
        UiKit::icon(c.trailingIcon, c.trailingIcon, theme.primary, 16).paint(painter, t.adjusted(8, 8, -8, -8));
        right = t.left() - 8;
    }
    if (!c.badge.isEmpty()) {
        QFont f = option.font;
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        const QFontMetrics pfm(f);
        const int w = pfm.horizontalAdvance(c.badge) + 18;
        const int h = pfm.height() + 6;
        const QRect pill(right - w + 1, inner.top() + (headerH - h) / 2, w, h);
        QPainterPath pp;
        pp.addRoundedRect(pill, h / 2.0, h / 2.0);
        painter->fillPath(pp, Material::withOpacity(c.badgeColour, theme.dark ? 0.25 : 0.12));
        painter->setFont(f);
        painter->setPen(c.badgeColour);
        painter->drawText(pill, Qt::AlignCenter, c.badge);
        right = pill.left() - 8;
    } else if (!c.trailing.isEmpty()) {
        // A few pixels over the advance: the elider measures a little wider and would cut a fitting amount.
        const int w = std::min(bfm.horizontalAdvance(c.trailing) + 4, (right - left) / 2);
        painter->setFont(bold);
        painter->setPen(c.trailingColour.isValid() ? c.trailingColour : theme.textPrimary);
        painter->drawText(QRect(right - w + 1, inner.top(), w, headerH), Qt::AlignRight | Qt::AlignVCenter,
                          bfm.elidedText(c.trailing, Qt::ElideRight, w));
        right -= w + 8;
    }
    const int textsH = fm.height() + (c.subtitle.isEmpty() ? 0 : fm.height() + 2);
    int y = inner.top() + (headerH - textsH) / 2;
    painter->setFont(bold);
    painter->setPen(theme.textPrimary);
    const int textW = std::max(0, right - left);
    painter->drawText(QRect(left, y, textW, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      bfm.elidedText(c.title, Qt::ElideRight, textW));
    painter->setFont(option.font);
    if (!c.subtitle.isEmpty()) {
        painter->setPen(c.subtitleColour.isValid() ? c.subtitleColour : Material::grey600);
        painter->drawText(QRect(left, y + fm.height() + 2, textW, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(c.subtitle, Qt::ElideRight, textW));
    }
    y = inner.top() + headerH;
    for (int r = 0; r < c.rows.size(); ++r) {
        const auto& [label, value] = c.rows.at(r);
        y += 6;
        const QString head = label + QStringLiteral(": ");
        const int lw = fm.horizontalAdvance(head);
        painter->setPen(Material::grey600);
        painter->drawText(QRect(inner.left(), y, lw, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, head);
        const QColor tint = r < c.rowColours.size() ? c.rowColours.at(r) : QColor();
        painter->setPen(tint.isValid() ? tint : theme.textPrimary);
        if (tint.isValid())
            painter->setFont(bold);
        painter->drawText(QRect(inner.left() + lw, y, inner.width() - lw, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          (tint.isValid() ? bfm : fm).elidedText(value, Qt::ElideRight, inner.width() - lw));
        painter->setFont(option.font);
        y += fm.height();
    }
    if (!c.panel.isEmpty()) {
        y += kAccentGap;
        const QRect panel(inner.left(), y, inner.width(), accentPanelHeight(fm, c));
        QPainterPath pp;
        pp.addRoundedRect(panel, 10, 10);
        painter->fillPath(pp, Material::withOpacity(theme.textPrimary, theme.dark ? 0.08 : 0.04));
        const int parts = int(c.panel.size());
        const int w = panel.width() / parts;
        for (int i = 0; i < parts; ++i) {
            const AccentCard::Part& part = c.panel.at(i);
            const QRect cell(panel.left() + i * w + 12, panel.top() + 8, w - 24, panel.height() - 16);
            if (i > 0) {
                painter->setPen(QPen(theme.divider, 1));
                painter->drawLine(panel.left() + i * w, panel.top() + 8, panel.left() + i * w, panel.bottom() - 8);
            }
            painter->setFont(option.font);
            painter->setPen(Material::grey600);
            painter->drawText(QRect(cell.left(), cell.top(), cell.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              fm.elidedText(part.label, Qt::ElideRight, cell.width()));
            painter->setFont(bold);
            painter->setPen(part.colour.isValid() ? part.colour : theme.textPrimary);
            painter->drawText(QRect(cell.left(), cell.top() + fm.height() + 4, cell.width(), fm.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, bfm.elidedText(part.text, Qt::ElideRight, cell.width()));
        }
    }
    painter->restore();
}
