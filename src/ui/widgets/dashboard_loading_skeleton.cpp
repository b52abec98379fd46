/*
 * Paints a dashboard's loading placeholder by hand, with no child widgets. SkeletonGeometry turns
 * sizes into rectangles and points, SkeletonPainter draws them with one palette and one animation
 * phase, and paintEvent lays out the whole page from top to bottom for the variant and the current
 * width. Showing the widget starts or resumes the animation, each animation step asks for a
 * repaint, and hiding it pauses the animation. The card heights in paintEvent are sums of the
 * offsets used inside the cards, so the two must change together.
 */
#include "ui/widgets/dashboard_loading_skeleton.h"

#include "ui/responsive.h"
#include "ui/theme/theme_controller.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

QString toString(DashboardSkeletonVariant variant)
{
    switch (variant) {
    case DashboardSkeletonVariant::agent:
        return QStringLiteral("DashboardSkeletonVariant.agent");
    case DashboardSkeletonVariant::landlord:
        return QStringLiteral("DashboardSkeletonVariant.landlord");
    case DashboardSkeletonVariant::tenant:
        return QStringLiteral("DashboardSkeletonVariant.tenant");
    }
    // Reached only by a value outside the three enumerators; the result is then a null string.
    return {};
}

namespace SkeletonGeometry {

// Runs from -1.2 to 1.2 bone widths as t goes from 0 to 1: for a bone 100 wide the band's left
// edge goes from -120 to 120 and meets the bone's left edge at t = 0.5. Because the travel scales
// with the width, bones of all sizes reach that point together.
qreal bandOffset(qreal t, qreal boneWidth) { return (2.4 * t - 1.2) * boneWidth; }

// The limits belong to the wider layout: 64 already gives Middle and 110 gives Full.
StatCardLayout statCardLayout(qreal width)
{
    if (width < 64)
        return StatCardLayout::Small;
    if (width < 110)
        return StatCardLayout::Middle;
    return StatCardLayout::Full;
}

// Gives the bones relative to the card's top left corner, so the caller must translate them. Only
// the width is used, to choose the layout and the bone lengths; the vertical positions are fixed
// for each layout.
QList<Bone> statCardBones(QSizeF card)
{
    // A card without a positive width is laid out as if it were 300 wide.
    const qreal w = card.width() > 0 ? card.width() : 300;
    QList<Bone> out;
    switch (statCardLayout(w)) {
    case StatCardLayout::Small: {
        const qreal p = 10, inner = w - 2 * p;
        out.append({QRectF(p, p, 22, 22), 8});
        out.append({QRectF(p, p + 22 + 8, inner, 10), 8});
        out.append({QRectF(p, p + 22 + 8 + 10 + 6, std::clamp<qreal>(w, 12, 28), 8), 8});
        break;
    }
    case StatCardLayout::Middle: {
        const qreal p = 12, inner = w - 2 * p;
        out.append({QRectF(p, p, 26, 26), 8});
        out.append({QRectF(p, p + 26 + 10, inner, 10), 8});
        out.append({QRectF(p, p + 26 + 10 + 10 + 8, 0.6 * w, 16), 8});
        break;
    }
    case StatCardLayout::Full: {
        const qreal p = 18, inner = w - 2 * p;
        // The title leaves room for the 34 wide icon and a gap of 12. A card 300 wide has inner =
        // 264, so the title is 218 wide and the icon starts at x = 248.
        out.append({QRectF(p, p + 11, inner - 34 - 12, 12), 8});
        out.append({QRectF(p + inner - 34, p, 34, 34), 10});
        out.append({QRectF(p, p + 34 + 14, 0.52 * w, 22), 10});
        out.append({QRectF(p, p + 34 + 14 + 22 + 10, 0.34 * w, 11), 8});
        break;
    }
    }
    return out;
}

// Returns a reference to a function-local static, so it stays valid after the call and can serve
// as the default argument of bars().
const QList<qreal>& barFractions()
{
    static const QList<qreal> f{0.38, 0.52, 0.44, 0.72, 0.48, 0.62, 0.54};
    return f;
}

// Splits the width into n bars with n + 1 gaps, one before each bar and one after the last. With a
// width of 300 and the seven default fractions, the gap is 12 and each bar is (300 - 96) / 7,
// about 29.1 wide.
BarLayout bars(QSizeF box, const QList<qreal>& fractions)
{
    BarLayout out;
    const qreal w = box.width(), h = box.height();
    const int n = int(fractions.size());
    // Without this an empty list would divide by zero below.
    if (n == 0)
        return out;
    out.gap = 0.04 * w;
    out.barWidth = (w - (n + 1) * out.gap) / n;
    out.radius = out.barWidth > 10 ? 4 : 3;
    for (int i = 0; i < n; ++i) {
        const qreal x = out.gap + i * (out.barWidth + out.gap);
        // y grows downwards, so a bar starts at h minus its height and ends on the box's bottom:
        // 0.72 of a 240 high box starts at 67.2.
        out.bars.append(QRectF(QPointF(x, h - fractions.at(i) * h), QPointF(x + out.barWidth, h)));
    }
    return out;
}

// Shares of the box's width and height, in rising x. A smaller y is higher up, so the point at
// 0.26 is the peak.
const QList<QPointF>& lineFractions()
{
    static const QList<QPointF> f{{0.02, 0.72}, {0.18, 0.55}, {0.34, 0.68}, {0.50, 0.36},
                                  {0.66, 0.48}, {0.82, 0.26}, {0.96, 0.42}};
    return f;
}

QList<QPointF> linePoints(QSizeF box)
{
    QList<QPointF> out;
    for (const QPointF& f : lineFractions())
        out.append(QPointF(f.x() * box.width(), f.y() * box.height()));
    return out;
}

// The lines cut the height into five equal parts, leaving out both edges: 48, 96, 144 and 192 for
// a height of 240.
QList<qreal> gridLines(qreal height) { return {height / 5, 2 * height / 5, 3 * height / 5, 4 * height / 5}; }
}

namespace {

// The colours of one theme. of() fills them by position, so its two lists must follow the order of
// the fields; as all are QColor, a swapped pair would still compile.
struct SkeletonPalette {
    QColor base, highlight, card, statBorder, chip, grid, line, bar;
    static SkeletonPalette of(bool dark)
    {
        if (dark)
            return {QColor(0x37, 0x41, 0x51), QColor(0x6B, 0x72, 0x80), QColor(0x1F, 0x22, 0x28), QColor(0x37, 0x41, 0x51),
                    QColor(0x37, 0x41, 0x51), QColor(0x37, 0x41, 0x51), QColor(0x9C, 0xA3, 0xAF), QColor(0x63, 0x66, 0xF1)};
        return {QColor(0xE2, 0xE8, 0xF0), Qt::white,               Qt::white,               QColor(0xF1, 0xF5, 0xF9),
                QColor(0xF8, 0xFA, 0xFC), QColor(0xE2, 0xE8, 0xF0), QColor(0x1E, 0x29, 0x3B), QColor(0xC7, 0xD2, 0xFE)};
    }
};

// One painting pass: every bone shares the animation's phase.
class SkeletonPainter {
public:
    SkeletonPainter(QPainter& p, qreal t, const SkeletonPalette& pal) : _p(p), _t(t), _pal(pal) {}

    // Draws a rounded bar with the sweeping highlight. The rounded clip cuts off the part of the
    // band outside the bone, and save and restore keep that clip from reaching later drawing.
    // onColor uses translucent white in place of the palette, for bones that lie on a coloured
    // gradient.
    void bone(const QRectF& r, qreal radius = 8, bool onColor = false)
    {
        QColor base = onColor ? QColor(255, 255, 255, 56) : _pal.base;
        QColor high = onColor ? QColor(255, 255, 255, 158) : _pal.highlight;
        QPainterPath clip;
        clip.addRoundedRect(r, radius, radius);
        _p.save();
        _p.setClipPath(clip);
        _p.fillRect(r, base);
        const qreal x = r.left() + SkeletonGeometry::bandOffset(_t, r.width());
        QLinearGradient g(x, 0, x + SkeletonGeometry::bandWidth, 0);
        // The ends of the band use the highlight's own colour at zero alpha, so it fades out
        // without shifting towards another colour.
        QColor clear = high;
        clear.setAlpha(0);
        g.setColorAt(0, clear);
        g.setColorAt(0.5, high);
        g.setColorAt(1, clear);
        _p.fillRect(QRectF(x, r.top(), SkeletonGeometry::bandWidth, r.height()), g);
        _p.restore();
    }

    // Draws a faint shadow 3 pixels lower, then the card over it. An invalid QColor, the default,
    // means the palette's card colour for the fill and no outline for the border.
    void card(const QRectF& r, qreal radius = 18, const QColor& fill = QColor(), const QColor& border = QColor())
    {
        _p.save();
        _p.setPen(Qt::NoPen);
        _p.setBrush(QColor(0, 0, 0, 12));
        _p.drawRoundedRect(r.translated(0, 3), radius, radius);
        _p.setBrush(fill.isValid() ? fill : _pal.card);
        _p.setPen(border.isValid() ? QPen(border, 1) : Qt::NoPen);
        _p.drawRoundedRect(r, radius, radius);
        _p.restore();
    }

    // Lays the row out from the right: the optional 44 wide bone, the 92 wide pill, then the title
    // in what is left. In a row 300 wide with seeAll the title gets 300 - 56 - 92 - 12 = 140.
    void headerRow(const QRectF& r, bool seeAll)
    {
        const qreal pillW = 52 + 12 + 28, right = r.right() - (seeAll ? 44 + 12 : 0);
        // On a narrow row the rest can be negative; the title then shrinks to nothing.
        bone(QRectF(r.left(), r.top() + 6, std::max<qreal>(0, right - pillW - 12 - r.left()), 16));
        QRectF pill(right - pillW, r.top(), pillW, 28);
        QLinearGradient g(pill.topLeft(), pill.topRight());
        g.setColorAt(0, QColor(0x11, 0x5E, 0x59));
        g.setColorAt(1, QColor(0x14, 0xB8, 0xA6));
        _p.save();
        _p.setPen(Qt::NoPen);
        _p.setBrush(g);
        _p.drawRoundedRect(pill, 14, 14);
        _p.restore();
        bone(QRectF(pill.left() + 12, pill.top() + 9, 52, 10), 8, true);
        bone(QRectF(pill.right() - 22, pill.top() + 8, 12, 12), 6, true);
        if (seeAll)
            bone(QRectF(r.right() - 44, r.top() + 8, 44, 12));
    }

    void lineChart(const QRectF& box)
    {
        _p.save();
        // The grid and the points are measured from the box's corner, so the painter is moved
        // there until the restore at the end.
        _p.translate(box.topLeft());
        grid(box.size());
        const QList<QPointF> pts = SkeletonGeometry::linePoints(box.size());
        QPainterPath area;
        // The filled area goes up from the bottom edge, through the points in straight segments,
        // and back down to the bottom edge.
        area.moveTo(pts.first().x(), box.height());
        for (const QPointF& q : pts)
            area.lineTo(q);
        area.lineTo(pts.last().x(), box.height());
        area.closeSubpath();
        QColor fill = _pal.line;
        fill.setAlphaF(0.12);
        _p.fillPath(area, fill);
        QPainterPath line(pts.first());
        for (int i = 1; i < pts.size(); ++i) {
            // Both control points lie halfway between the neighbours in x, each at the height of
            // its own end. The curve is therefore level at every point and stays between the two
            // heights.
            const qreal mid = (pts[i - 1].x() + pts[i].x()) / 2;
            line.cubicTo(QPointF(mid, pts[i - 1].y()), QPointF(mid, pts[i].y()), pts[i]);
        }
        _p.setRenderHint(QPainter::Antialiasing);
        _p.strokePath(line, QPen(_pal.line, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const QPointF& q : pts) {
            _p.setPen(Qt::NoPen);
            _p.setBrush(_pal.line);
            _p.drawEllipse(q, 4, 4);
            _p.setPen(QPen(Qt::white, 2));
            _p.setBrush(Qt::NoBrush);
            _p.drawEllipse(q, 4, 4);
        }
        _p.restore();
    }

    void barChart(const QRectF& box)
    {
        _p.save();
        _p.translate(box.topLeft());
        grid(box.size());
        const SkeletonGeometry::BarLayout b = SkeletonGeometry::bars(box.size());
        _p.setPen(Qt::NoPen);
        for (int i = 0; i < b.bars.size(); ++i) {
            QColor c = _pal.bar;
            // The fifth bar alone is drawn slightly see-through.
            if (i == 4)
                c.setAlphaF(0.95);
            _p.setBrush(c);
            _p.drawRoundedRect(b.bars.at(i), b.radius, b.radius);
        }
        _p.restore();
    }

private:
    // Changes the painter's pen without putting it back; both charts call it between save and
    // restore.
    void grid(QSizeF size)
    {
        QColor c = _pal.grid;
        c.setAlphaF(0.55);
        _p.setPen(QPen(c, 1));
        for (qreal y : SkeletonGeometry::gridLines(size.height()))
            _p.drawLine(QPointF(0, y), QPointF(size.width(), y));
    }

    QPainter& _p;
    qreal _t;
    SkeletonPalette _pal;
};

} // namespace

DashboardLoadingSkeleton::DashboardLoadingSkeleton(DashboardSkeletonVariant variant, QWidget* parent)
    : QWidget(parent), _variant(variant)
{
    setObjectName(QStringLiteral("DashboardLoadingSkeleton"));
    setAccessibleName(QStringLiteral("Loading"));
    _animation.setStartValue(0.0);
    _animation.setEndValue(1.0);
    _animation.setDuration(SkeletonGeometry::cycleMs);
    // Loops until paused. It is not started here but by the first showEvent.
    _animation.setLoopCount(-1);
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void DashboardLoadingSkeleton::setVariant(DashboardSkeletonVariant variant)
{
    _variant = variant;
    update();
}

// A stopped animation counts as phase 0, so painting works before the first start; a paused one
// keeps its last value.
qreal DashboardLoadingSkeleton::phase() const
{
    return _animation.state() == QAbstractAnimation::Stopped ? 0 : _animation.currentValue().toReal();
}

void DashboardLoadingSkeleton::showEvent(QShowEvent*)
{
    // Resuming continues the sweep from where hideEvent paused it, while a start would begin again
    // at 0.
    if (_animation.state() == QAbstractAnimation::Paused)
        _animation.resume();
    else if (_animation.state() == QAbstractAnimation::Stopped)
        _animation.start();
}

void DashboardLoadingSkeleton::hideEvent(QHideEvent*)
{
    if (_animation.state() == QAbstractAnimation::Running)
        _animation.pause();
}

int DashboardLoadingSkeleton::statCardCount() const { return _variant == DashboardSkeletonVariant::landlord ? 6 : 4; }

// The answer depends on the width class and, on a tablet, on the variant. paintEvent compares
// these exact texts and treats whatever is neither "strip" nor "grid" as a row.
QString DashboardLoadingSkeleton::statsArrangement() const
{
    if (Responsive::isMobile(this))
        return QStringLiteral("strip");
    if (Responsive::isTablet(this))
        return _variant == DashboardSkeletonVariant::agent ? QStringLiteral("strip") : QStringLiteral("grid");
    return QStringLiteral("row");
}

void DashboardLoadingSkeleton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ThemeController::currentIsDark();
    const SkeletonPalette pal = SkeletonPalette::of(dark);
    SkeletonPainter s(p, phase(), pal);
    const bool mobile = Responsive::isMobile(this);
    const bool wide = !mobile && !Responsive::isTablet(this);
    const qreal pad = mobile ? 16 : 24;
    const qreal w = width() - 2 * pad;
    qreal y = pad;

    const QString arrangement = statsArrangement();
    const int cards = statCardCount();
    // Places and draws all stat cards from `top` down and returns the lowest edge, which the
    // caller uses to go on below them.
    auto statCards = [&](qreal top, bool inHero) -> qreal {
        QList<QRectF> rects;
        if (arrangement == u"strip") {
            for (int i = 0; i < cards; ++i)
                rects.append(QRectF(pad + 16 + i * 316, top, 300, 160));
        } else if (arrangement == u"grid") {
            // Two columns, each card 1.8 times as wide as high: w = 736 gives cards of 360 by 200,
            // and six cards take three rows.
            const qreal cw = (w - 16) / 2, ch = cw / 1.8;
            for (int i = 0; i < cards; ++i)
                rects.append(QRectF(pad + (i % 2) * (cw + 16), top + (i / 2) * (ch + 16), cw, ch));
        } else {
            const qreal cw = (w - (cards - 1) * 16) / cards;
            for (int i = 0; i < cards; ++i)
                rects.append(QRectF(pad + i * (cw + 16), top, cw, 130));
        }
        qreal bottom = top;
        for (const QRectF& r : rects) {
            if (inHero)
                s.card(r, 18, QColor(255, 255, 255, 230), QColor(255, 255, 255, 89));
            else
                s.card(r, 18, pal.card, pal.statBorder);
            for (const SkeletonGeometry::Bone& b : SkeletonGeometry::statCardBones(r.size()))
                s.bone(b.rect.translated(r.topLeft()), b.radius);
            bottom = std::max(bottom, r.bottom());
        }
        return bottom;
    };
    // Grid cards get their height from the width, so it is not known here and stays 0, which
    // places the grid's top lower in the hero below.
    const qreal cardsHeight = arrangement == u"strip" ? 160 : arrangement == u"row" ? 130 : 0;

    if (_variant != DashboardSkeletonVariant::tenant) {
        const qreal bannerH = mobile ? 180 : 198;
        const QRectF banner(pad, y, w, bannerH);
        QLinearGradient g(banner.topLeft(), banner.bottomRight());
        g.setColorAt(0, QColor(0x4F, 0x46, 0xE5, 230));
        g.setColorAt(1, QColor(0x7C, 0x3A, 0xED, 230));
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(banner, 20, 20);
        p.setClipPath(clip);
        p.fillRect(banner, g);
        p.setPen(Qt::NoPen);
        const qreal big = mobile ? 130 : 160, small = mobile ? 90 : 120;
        p.setBrush(QColor(255, 255, 255, 20));
        // Both circles reach past the banner's right edge, one over the top and one under the
        // bottom; the rounded clip trims them.
        p.drawEllipse(QRectF(banner.right() - big * 0.7, banner.top() - big * 0.3, big, big));
        p.setBrush(QColor(255, 255, 255, 15));
        p.drawEllipse(QRectF(banner.right() - small * 0.8, banner.bottom() - small * 0.6, small, small));
        p.restore();
        s.bone(QRectF(banner.left() + 24, banner.top() + 24, mobile ? 210 : 260, mobile ? 20 : 24), 10, true);
        s.bone(QRectF(banner.left() + 24, banner.top() + 24 + (mobile ? 30 : 34), mobile ? 170 : 230, mobile ? 12 : 14),
               8, true);
        const qreal box = bannerH + (mobile ? 80 : 90);
        const qreal lift = mobile ? 0 : 16;
        const qreal h = cardsHeight > 0 ? cardsHeight : 0;
        // The cards overlap the banner's lower part. In a row, box is 198 + 90 = 288, so they
        // start at 288 - 16 - 130 = 142 below y, 56 above the banner's end. A grid starts at 272
        // and so stands clear of it.
        const qreal bottom = statCards(y + box - lift - h, true);
        // A row ends inside the box, but a grid reaches below it, so the lower of the two edges
        // decides where the page goes on.
        y = std::max(y + box, bottom) + (mobile ? 12 : 24);
    } else {
        y = statCards(y, false);
    }
    y += 24;

    if (_variant == DashboardSkeletonVariant::agent) {
        const qreal chartH = mobile ? 220 : 240;
        // Draws a header, an optional row of three chips, the chart with a bone for each axis
        // label, all inside a margin of 18. `revenue` adds the chips and picks the bar chart over
        // the line chart.
        auto chartCard = [&](const QRectF& r, bool revenue) {
            s.card(r);
            const QRectF in = r.adjusted(18, 18, -18, -18);
            s.headerRow(QRectF(in.left(), in.top(), in.width(), 28), false);
            qreal top = in.top() + 28 + 16;
            if (revenue) {
                for (int i = 0; i < 3; ++i) {
                    const QRectF chip(in.left() + i * 98, top, 88, 46);
                    s.card(chip, 14, pal.chip);
                    s.bone(QRectF(chip.left() + 10, chip.top() + 8, 34, 9));
                    s.bone(QRectF(chip.left() + 10, chip.top() + 24, 58, 12));
                }
                top += 46 + 16;
            }
            // The side label is 160 high and centred on the chart: 40 below its top when chartH is
            // 240.
            s.bone(QRectF(in.left(), top + (chartH - 160) / 2, 10, 160), 5);
            const QRectF chart(in.left() + 20, top, in.width() - 20, chartH);
            revenue ? s.barChart(chart) : s.lineChart(chart);
            s.bone(QRectF(in.center().x() - 35, top + chartH + 12, 70, 10));
        };
        // `kind` picks the row pattern: 0 is a text with a bar under it, 1 a text with a short
        // figure at the right, and 2 a round marker beside two texts.
        auto rowsCard = [&](const QRectF& r, int kind) {
            s.card(r);
            const QRectF in = r.adjusted(18, 18, -18, -18);
            s.headerRow(QRectF(in.left(), in.top(), in.width(), 28), kind == 2 || (kind == 1 && !mobile));
            qreal top = in.top() + 28 + 20;
            const int rows = kind == 0 ? 4 : 5;
            // Stops early once a row would start below the card.
            for (int i = 0; i < rows && top < r.bottom(); ++i) {
                if (kind == 0) {
                    s.bone(QRectF(in.left(), top, in.width() - 56 - 12, 12));
                    s.bone(QRectF(in.right() - 56, top + 1, 56, 10));
                    s.bone(QRectF(in.left(), top + 20, in.width(), 10), 5);
                    top += 30 + 16;
                } else if (kind == 1) {
                    s.bone(QRectF(in.left(), top, in.width() - 80 - 12, 12));
                    s.bone(QRectF(in.right() - 80, top, 80, 12));
                    top += 12 + 12 + 12;
                } else {
                    const qreal marker = mobile ? 44 : 8;
                    s.bone(QRectF(in.left(), top, marker, marker), marker / 2);
                    s.bone(QRectF(in.left() + marker + 12, top, in.width() - marker - 12, 12));
                    s.bone(QRectF(in.left() + marker + 12, top + 18, 90, 10));
                    // The step is 44 + 20 = 64 on mobile and 28 + 12 = 40 otherwise, the same
                    // figures as in the card heights below.
                    top += std::max<qreal>(marker, 28) + (mobile ? 20 : 12);
                }
            }
        };
        // Margin, header, gap, chart, the bottom label with its gap (12 + 10) and margin: 342 for
        // a chart of 240. The revenue card adds 62 for its chips, 46 high with a gap of 16.
        const qreal chartCardH = 18 + 28 + 16 + chartH + 22 + 18;
        const qreal revenueCardH = chartCardH + 62;
        if (wide) {
            // Three cards share the width as 5, 5 and 3 parts after two gaps of 24: w = 1348 gives
            // a unit of 100 and cards of 500, 500 and 300.
            const qreal unit = (w - 48) / 13;
            // The line chart's card takes the taller revenue height so that the pair ends on one
            // line.
            chartCard(QRectF(pad, y, 5 * unit, revenueCardH), false);
            chartCard(QRectF(pad + 5 * unit + 24, y, 5 * unit, revenueCardH), true);
            rowsCard(QRectF(pad + 10 * unit + 48, y, 3 * unit, 18 + 28 + 20 + 4 * 46 + 18), 0);
            y += revenueCardH + 24;
            const qreal third = (w - 24) / 3;
            rowsCard(QRectF(pad, y, 2 * third, 18 + 48 + 5 * 36 + 18), 1);
            rowsCard(QRectF(pad + 2 * third + 24, y, third, 18 + 48 + 5 * 40 + 18), 2);
        } else {
            // One card under another, as height and kind. Negative kinds are charts, -1 the line
            // and -2 the revenue one; the others go to rowsCard.
            const QList<QPair<qreal, int>> stack{{chartCardH, -1}, {revenueCardH, -2}, {18 + 48 + 4 * 46 + 18, 0},
                                                 {18 + 48 + 5 * 36 + 18, 1}, {18 + 48 + 5 * (mobile ? 64 : 40) + 18, 2}};
            for (const auto& [h, kind] : stack) {
                if (kind < 0)
                    chartCard(QRectF(pad, y, w, h), kind == -2);
                else
                    rowsCard(QRectF(pad, y, w, h), kind);
                y += h + 24;
            }
        }
        return;
    }

    // Landlord and tenant: generic section cards of fixed heights.
    auto section = [&](const QRectF& r) {
        s.card(r);
        const QRectF in = r.adjusted(18, 18, -18, -18);
        s.bone(QRectF(in.left(), in.top(), 180, 18));
        s.bone(QRectF(in.left(), in.top() + 26, 110, 12));
        p.save();
        p.setClipRect(r);
        qreal top = in.top() + 26 + 12 + 20;
        for (int i = 0; i < 4; ++i, top += 40 + 16) {
            s.bone(QRectF(in.left(), top, 40, 40), 10);
            s.bone(QRectF(in.left() + 52, top + 4, in.width() - 52, 12));
            s.bone(QRectF(in.left() + 52, top + 24, 120, 10));
        }
        p.restore();
    };
    const bool landlord = _variant == DashboardSkeletonVariant::landlord;
    if (wide) {
        const QList<qreal> left = landlord ? QList<qreal>{210, 240, 210} : QList<qreal>{270, 250};
        const QList<qreal> right = landlord ? QList<qreal>{210, 300} : QList<qreal>{250, 250};
        const qreal third = (w - 24) / 3;
        // Each column keeps its own y, so cards of different heights stack without waiting for the
        // other side.
        qreal ly = y, ry = y;
        for (qreal h : left)
            section(QRectF(pad, ly, 2 * third, h)), ly += h + 24;
        for (qreal h : right)
            section(QRectF(pad + 2 * third + 24, ry, third, h)), ry += h + 24;
    } else {
        const QList<qreal> heights = landlord ? QList<qreal>{210, 210, 240, 210, 260} : QList<qreal>{270, 250, 250, 250};
        for (qreal h : heights)
            section(QRectF(pad, y, w, h)), y += h + 24;
    }
}
