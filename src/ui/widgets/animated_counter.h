#pragma once

#include <QFont>
#include <QLabel>
#include <QVariantAnimation>
#include <chrono>

// A summary figure that counts up from zero to its value. A new target (or
// prefix or suffix) starts a fresh count; the same figure again does not.
class AnimatedCounter : public QLabel {
    Q_OBJECT
public:
    explicit AnimatedCounter(const QString& value = QStringLiteral("0"),
                             std::chrono::milliseconds duration = std::chrono::seconds(2),
                             QString prefix = {}, QString suffix = {}, QWidget* parent = nullptr);

    // Redraw with a (possibly new) figure.
    void setValue(const QString& value, QString prefix, QString suffix);
    void setValue(const QString& value) { setValue(value, _prefix, _suffix); }
    // Style of the shown figure (default Poppins 20, weight 700).
    void setTextStyle(const QFont& font, const QColor& color);

    // The integer the text counts to: commas dropped, the first number found,
    // rounded half away from zero; 0 without one.
    static qint64 parseTarget(const QString& value);
    // Digits grouped in threes by commas ("#,###").
    static QString formatGrouped(qint64 value);

    qint64 target() const { return _target; }
    QString key() const { return _key; }
    bool isRunning() const { return _animation.state() == QAbstractAnimation::Running; }

    // As wide as the widest text the count shows on its way to the target, so
    // the layout round it stays put while it counts.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize widened(QSize shown) const;
    void show(qint64 current);

    QVariantAnimation _animation;
    std::chrono::milliseconds _duration;
    QString _prefix, _suffix, _key;
    qint64 _target = 0;
};
