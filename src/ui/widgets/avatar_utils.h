#pragma once

#include <QColor>
#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QLinearGradient>
#include <QString>
#include <QWidget>
#include <optional>

class QPainter;

// Round avatars from a person's name (initials on a colour from the name)
// or from a picture address.
class AvatarUtils {
public:
    static const QList<QColor>& palette();
    static QColor grey();

    static QString getInitials(const QString& name);
    // The same name gets the same colour on every run and machine; empty is grey.
    static QColor getColorFromName(const QString& name);
    static int paletteIndex(const QString& name); // -1 for an empty name
    static bool hasUsableNetworkAvatar(const std::optional<QString>& address);

    static QWidget* buildAvatar(const QString& name, qreal fontSize, qreal radius,
                                const std::optional<QString>& imageUrl = std::nullopt,
                                const std::optional<QColor>& backgroundColor = std::nullopt, QWidget* parent = nullptr);
    static QWidget* getTextAvatar(const QString& name, QWidget* parent = nullptr);
    // A round `size` icon on the name's colour for table cells: the initials
    // in white at `textSize`, or `glyph` in white when one is given.
    static QIcon badgeIcon(const QString& name, int size, int textSize, const QIcon& glyph = QIcon());
    // A round `size` icon of `letter` in white (or `glyph`) on `background`.
    static QIcon letterIcon(const QString& letter, int size, const QColor& background, const QIcon& glyph = QIcon());
    // Paints a round avatar in `box`: `fill` (a colour or a gradient), then `glyph` centred at
    // `glyphSize` or else `letter` in `font` and `ink`. The painter is left as it was.
    static void paintRound(QPainter* painter, const QRectF& box, const QBrush& fill, const QString& letter,
                           const QFont& font, const QColor& ink = Qt::white, const QIcon& glyph = QIcon(), int glyphSize = 0);
    // The avatars' diagonal gradient over `box`.
    static QLinearGradient diagonal(const QRectF& box, const QColor& from, const QColor& to);
};

// A round avatar of one letter, or of a glyph, in white on a diagonal
// gradient; the letter and the glyph can change in place.
class GradientAvatar : public QWidget {
    Q_OBJECT
public:
    GradientAvatar(int size, const QColor& from, const QColor& to, QWidget* parent = nullptr);
    // Shows the letter (the glyph goes).
    void setLetter(const QString& letter);
    // Shows an icon of the icon set instead of a letter.
    void setGlyph(const QString& iconName);
    void setColours(const QColor& from, const QColor& to);
    QString letter() const { return _letter; }
    QString glyph() const { return _glyph; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor _from, _to;
    QString _letter;
    QString _glyph;
};

// The round avatar control buildAvatar makes.
class AvatarWidget : public QWidget {
    Q_OBJECT
public:
    AvatarWidget(const QString& initials, qreal fontSize, qreal radius, const QColor& background,
                 const std::optional<QString>& imageUrl, QWidget* parent = nullptr);
    QString initials() const { return _initials; }
    bool showsPicture() const { return _usesPicture; }
    QColor background() const { return _background; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString _initials;
    qreal _fontSize, _radius;
    QColor _background;
    bool _usesPicture = false;
    QImage _image;
};
