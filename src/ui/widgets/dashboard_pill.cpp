/*
 * Paints a gradient pill that either opens a menu of options or serves as a plain label. The
 * constructor settles which one by hasMenu(), and paintEvent asks it again for the text margin and
 * the arrow. Each click builds a new menu from the stored options, and picking an entry passes its
 * value, not its label, to the stored callback.
 */
#include "ui/widgets/dashboard_pill.h"

#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

DashboardPill::DashboardPill(const QString& label, QList<QPair<QString, QString>> options,
                             std::function<void(const QString&)> choose, QWidget* parent)
    : QPushButton(label, parent), _options(std::move(options)), _choose(std::move(choose))
{
    setObjectName(QStringLiteral("rangePill"));
    setAccessibleName(label);
    setFlat(true);
    setMinimumHeight(30);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    // Measured after setFont, as the width depends on the font. The extra 28 is the 14 pixels of
    // margin on each side of the text; 44 also makes room for the arrow.
    setFixedWidth(fontMetrics().horizontalAdvance(label) + (hasMenu() ? 44 : 28));
    if (!hasMenu()) {
        setFocusPolicy(Qt::NoFocus);
        // A label takes no clicks; they go to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        return;
    }
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, [this] {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("rangeMenu"));
        // Frees the menu once closed, so menus do not pile up under the pill.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const auto& option : _options) {
            QAction* a = menu->addAction(option.second);
            a->setObjectName(option.first);
            const QString value = option.first;
            connect(a, &QAction::triggered, this, [this, value] { _choose(value); });
        }
        // popup() returns at once, so the menu must outlive this handler.
        menu->popup(mapToGlobal(QPoint(0, 36)));
    });
}

void DashboardPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().topRight());
    g.setColorAt(0, QColor(0x11, 0x5E, 0x59));
    g.setColorAt(1, QColor(0x14, 0xB8, 0xA6));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // Half the height as radius makes the ends round.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    if (hasFocus()) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), height() / 2.0 - 2, height() / 2.0 - 2);
    }
    p.setPen(Qt::white);
    QRect text = rect().adjusted(14, 0, hasMenu() ? -28 : -14, 0);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, this->text());
    if (hasMenu()) {
        const QPointF c(width() - 18, height() / 2.0);
        QPainterPath arrow;
        arrow.moveTo(c + QPointF(-4, -2));
        arrow.lineTo(c + QPointF(4, -2));
        arrow.lineTo(c + QPointF(0, 3));
        arrow.closeSubpath();
        p.fillPath(arrow, Qt::white);
    }
}
