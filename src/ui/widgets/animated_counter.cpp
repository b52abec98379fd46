/*
 * Shows a number that runs up from zero inside a label. A new figure is parsed to an integer and
 * restarts the animation, and each frame rounds the animated value and rewrites the text with
 * prefix, commas and suffix. The size hints are measured from the target, so the layout holds
 * still during the count.
 */
#include "ui/widgets/animated_counter.h"

#include "ui/theme/app_fonts.h"

#include <QRegularExpression>
#include <cmath>

AnimatedCounter::AnimatedCounter(const QString& value, std::chrono::milliseconds duration, QString prefix,
                                 QString suffix, QWidget* parent)
    : QLabel(parent), _duration(duration)
{
    setObjectName(QStringLiteral("AnimatedCounter"));
    setTextFormat(Qt::PlainText);
    setFont(AppFonts::font(20, 700));
    _animation.setEasingCurve(QEasingCurve::Linear);
    connect(&_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { show(std::llround(v.toDouble())); });
    connect(&_animation, &QVariantAnimation::finished, this, [this] { show(_target); });
    // Comes last because it starts the animation, whose handlers must already be connected.
    setValue(value, std::move(prefix), std::move(suffix));
}

qint64 AnimatedCounter::parseTarget(const QString& value)
{
    // "1,234.5 kg" loses its comma, matches 1234.5 and gives 1235; "-2.5" gives -3.
    static const QRegularExpression number(QStringLiteral("-?\\d+(\\.\\d+)?"));
    QString cleaned = value;
    cleaned.remove(QLatin1Char(','));
    const QRegularExpressionMatch m = number.match(cleaned);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const double parsed = m.captured(0).toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return 0;
    return std::llround(parsed); // halves away from zero
}

QString AnimatedCounter::formatGrouped(qint64 value)
{
    QString digits = QString::number(value < 0 ? -value : value);
    // Works from the right so that the remaining positions stay valid: 1234567 becomes 1234,567
    // and then 1,234,567. The sign is added afterwards, so it is not counted as a digit.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

void AnimatedCounter::setValue(const QString& value, QString prefix, QString suffix)
{
    const qint64 target = parseTarget(value);
    // Built from the parsed target, so "1,250" and "1250.4" count as the same figure. Even with
    // nothing given the key is "||0", which differs from the initial empty one, so the first call
    // always starts a count.
    const QString key = prefix + QLatin1Char('|') + suffix + QLatin1Char('|') + QString::number(target);
    if (key == _key)
        return;
    _key = key;
    _prefix = std::move(prefix);
    _suffix = std::move(suffix);
    _target = target;
    // start() does nothing on a running animation, so without the stop a new figure would not
    // restart from zero.
    _animation.stop();
    _animation.setStartValue(0.0);
    _animation.setEndValue(double(target));
    _animation.setDuration(int(_duration.count()));
    show(0);
    _animation.start();
}

void AnimatedCounter::setTextStyle(const QFont& font, const QColor& color)
{
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

QSize AnimatedCounter::widened(QSize shown) const
{
    // Every figure on the way has no more digits than the target, each no
    // wider than the font's widest digit.
    const QFontMetrics metrics = fontMetrics();
    QChar widest = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d)
        if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(d);
    QString bound = formatGrouped(_target);
    for (QChar& ch : bound)
        if (ch.isDigit())
            ch = widest;
    // Measured as the label measures its text, so the hint holds still once the count ends.
    const auto measure = [&](const QString& t) { return metrics.boundingRect(0, 0, 4000, 400, int(alignment()), t).width(); };
    // Adding only the difference keeps the margins QLabel put in the hint. A target of 1250 is
    // measured as 8,888 when 8 is the widest digit.
    const int extra = measure(_prefix + bound + _suffix) - measure(text());
    return extra > 0 ? QSize(shown.width() + extra, shown.height()) : shown;
}

QSize AnimatedCounter::sizeHint() const { return widened(QLabel::sizeHint()); }

QSize AnimatedCounter::minimumSizeHint() const { return widened(QLabel::minimumSizeHint()); }

void AnimatedCounter::show(qint64 current)
{
    setText(_prefix + formatGrouped(current) + _suffix);
}
