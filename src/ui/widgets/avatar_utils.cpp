/*
 * Draws round avatars from a name, a picture address, or a letter or glyph, as widgets and as
 * icons. Initials and colour are derived from the name, so a name keeps its look unless a
 * background is passed in. AvatarWidget paints itself and may wait for a picture from the shared
 * loader; GradientAvatar and the two icon makers go through paintRound, which draws a disc and
 * then a glyph or, without one, a letter.
 */
#include "ui/widgets/avatar_utils.h"

#include "ui/icons/icons.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/image_loader.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

const QList<QColor>& AvatarUtils::palette()
{
    using namespace Material;
    // Order and count matter: paletteIndex takes a remainder by 10 that is used as a position
    // here, so the list must keep at least ten entries, and reordering it changes the colour each
    // name gets.
    static const QList<QColor> colors{blue, red, green, purple, orange, teal, pink, indigo, amber, cyan};
    return colors;
}

QColor AvatarUtils::grey() { return Material::grey500; }

QString AvatarUtils::getInitials(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Tabs and line breaks also separate words, since runs of white space become one space first.
    // "mary ann smith" gives "MA": the first two words count, not the last. A name of blanks alone
    // has no words and gives "?".
    const QStringList parts = name.trimmed().replace(blanks, QStringLiteral(" ")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() >= 2)
        return (parts[0].left(1) + parts[1].left(1)).toUpper();
    if (parts.size() == 1)
        return parts[0].left(1).toUpper();
    return QStringLiteral("?");
}

int AvatarUtils::paletteIndex(const QString& name)
{
    if (name.isEmpty())
        return -1;
    // Signed 64-bit arithmetic that wraps, done in unsigned to stay defined.
    quint64 hash = 0;
    // "AB" is 65 * 31 + 66 = 2081, whose remainder by 10 is 1, so it gets red.
    for (QChar c : name)
        hash = hash * 31u + c.unicode();
    qint64 h = static_cast<qint64>(hash);
    // The lowest 64-bit value has no positive counterpart, so it skips the negation; its remainder
    // is -8, which the step below lifts to 2.
    if (h != std::numeric_limits<qint64>::min() && h < 0)
        h = -h;
    qint64 r = h % 10;
    if (r < 0)
        r += 10;
    return int(r);
}

QColor AvatarUtils::getColorFromName(const QString& name)
{
    const int i = paletteIndex(name);
    return i < 0 ? grey() : palette().at(i);
}

bool AvatarUtils::hasUsableNetworkAvatar(const std::optional<QString>& address)
{
    if (!address)
        return false;
    const QString t = address->trimmed();
    return !t.isEmpty() && (t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://")));
}

QWidget* AvatarUtils::buildAvatar(const QString& name, qreal fontSize, qreal radius,
                                  const std::optional<QString>& imageUrl, const std::optional<QColor>& backgroundColor,
                                  QWidget* parent)
{
    const QColor background = backgroundColor.value_or(getColorFromName(name));
    // An address that is not http or https is dropped here, so the widget paints initials instead
    // of waiting for a picture.
    auto* w = new AvatarWidget(getInitials(name), fontSize, radius, background,
                               hasUsableNetworkAvatar(imageUrl) ? imageUrl : std::nullopt, parent);
    w->setAccessibleName(name.isEmpty() ? QStringLiteral("Avatar") : name);
    return w;
}

QWidget* AvatarUtils::getTextAvatar(const QString& name, QWidget* parent)
{
    return buildAvatar(name, 14, 24, std::nullopt, std::nullopt, parent);
}

AvatarWidget::AvatarWidget(const QString& initials, qreal fontSize, qreal radius, const QColor& background,
                           const std::optional<QString>& imageUrl, QWidget* parent)
    : QWidget(parent), _initials(initials), _fontSize(fontSize), _radius(radius), _background(background)
{
    setObjectName(QStringLiteral("AvatarWidget"));
    const int d = qCeil(radius * 2);
    setFixedSize(d, d);
    if (imageUrl) {
        _usesPicture = true;
        const QUrl url(*imageUrl); // as given, not trimmed
        auto& loader = ImageLoader::instance();
        // The loader is shared and its signal carries the address, hence the test for this
        // widget's own. Connecting before the load catches a picture announced during that call,
        // and `this` as context ends the connection with the widget.
        connect(&loader, &ImageLoader::loaded, this, [this, url](const QUrl& u, const QImage& image) {
            if (u == url) {
                _image = image;
                update();
            }
        });
        loader.load(url);
    }
}

void AvatarWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, _radius * 2, _radius * 2);
    QPainterPath clip;
    clip.addEllipse(circle);
    if (_usesPicture) {
        // Until a picture has arrived only this pale disc shows, without initials.
        p.fillPath(clip, Material::withOpacity(_background, 0.15));
        if (!_image.isNull()) {
            p.setClipPath(clip);
            // Expanding covers the whole circle and the clip cuts the excess: a 200 by 100 picture
            // in a circle 48 wide is drawn 96 by 48, losing 24 on each side.
            const QSize target = _image.size().scaled(circle.size().toSize(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(circle.center() - QPointF(target.width() / 2.0, target.height() / 2.0), target), _image);
        }
        return;
    }
    p.fillPath(clip, _background);
    p.setPen(Qt::white);
    p.setFont(AppFonts::font(_fontSize, 700));
    p.drawText(circle, Qt::AlignCenter, _initials);
}

void AvatarUtils::paintRound(QPainter* p, const QRectF& box, const QBrush& fill, const QString& letter, const QFont& font,
                             const QColor& ink, const QIcon& glyph, int glyphSize)
{
    // The painter belongs to the caller, so its pen, brush and font are put back at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawEllipse(box);
    if (!glyph.isNull()) {
        const QPointF corner = box.center() - QPointF(glyphSize / 2.0, glyphSize / 2.0);
        p->drawPixmap(corner.toPoint(), glyph.pixmap(glyphSize, glyphSize));
    } else {
        p->setPen(ink);
        p->setFont(font);
        p->drawText(box, Qt::AlignCenter, letter);
    }
    p->restore();
}

QLinearGradient AvatarUtils::diagonal(const QRectF& box, const QColor& from, const QColor& to)
{
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}

namespace {
QPixmap blankSquare(int size)
{
    QPixmap pm(size, size);
    // A new pixmap's pixels are undefined; clearing them keeps the corners outside the disc
    // see-through.
    pm.fill(Qt::transparent);
    return pm;
}
} // namespace

QIcon AvatarUtils::badgeIcon(const QString& name, int size, int textSize, const QIcon& glyph)
{
    // The key carries the inputs that change the drawing; the colour is left out because it
    // follows from the name. The name is appended after the arg calls, so a "%1" inside it is not
    // taken for a placeholder.
    const QString key = QStringLiteral("quorvel-badge:%1:%2:%3:").arg(size).arg(textSize).arg(Icons::keyOf(glyph)) + name;
    return QIcon(Icons::drawnOnce(key, [&] {
        QPixmap pm = blankSquare(size);
        QPainter p(&pm);
        QFont f = p.font();
        // A badge with a glyph draws no letters and is given no text size.
        if (textSize > 0)
            f.setPixelSize(textSize);
        f.setBold(true);
        paintRound(&p, QRectF(0, 0, size, size), getColorFromName(name), getInitials(name), f, Qt::white, glyph, size - 16);
        p.end();
        return pm;
    }));
}

QIcon AvatarUtils::letterIcon(const QString& letter, int size, const QColor& background, const QIcon& glyph)
{
    // Here the background is the caller's choice and does not follow from the letter, so it has to
    // be in the key, alpha included.
    const QString key = QStringLiteral("quorvel-letter:%1:%2:%3:")
                            .arg(size)
                            .arg(background.name(QColor::HexArgb), Icons::keyOf(glyph)) +
                        letter;
    return QIcon(Icons::drawnOnce(key, [&] {
        QPixmap pm = blankSquare(size);
        QPainter p(&pm);
        paintRound(&p, QRectF(0, 0, size, size), background, letter, AppFonts::font(size * 0.45, 700), Qt::white, glyph,
                   size * 3 / 5);
        p.end();
        return pm;
    }));
}

GradientAvatar::GradientAvatar(int size, const QColor& from, const QColor& to, QWidget* parent)
    : QWidget(parent), _from(from), _to(to)
{
    setObjectName(QStringLiteral("GradientAvatar"));
    setFixedSize(size, size);
}

void GradientAvatar::setLetter(const QString& letter)
{
    _letter = letter;
    // Letter and glyph exclude each other, each setter clearing the other's text; a glyph left set
    // would win, because paintRound prefers it.
    _glyph.clear();
    setAccessibleName(letter);
    update();
}

void GradientAvatar::setGlyph(const QString& iconName)
{
    _glyph = iconName;
    _letter.clear();
    update();
}

void GradientAvatar::setColours(const QColor& from, const QColor& to)
{
    _from = from;
    _to = to;
    update();
}

void GradientAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF circle(0, 0, width(), height());
    const int inner = width() / 2;
    // An empty glyph name becomes a null icon, which makes paintRound draw the letter. At a width
    // of 40 the letter is sized 16.8 and a glyph 20.
    AvatarUtils::paintRound(&p, circle, AvatarUtils::diagonal(circle, _from, _to), _letter, AppFonts::font(width() * 0.42, 700),
                            Qt::white, _glyph.isEmpty() ? QIcon() : Icons::icon(_glyph, Qt::white, inner), inner);
}
