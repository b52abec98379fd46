/*
 * Draws the sign-in page in one of two layouts, chosen by width, and plays its opening animation.
 * _build() throws the widgets of the old layout away and makes new ones on a width, theme or
 * language change; what has to outlive that, such as typed text, error messages and animation
 * flags, sits in page members and is put back by _wireFields() and the _sync methods. Typed input
 * flows into the AuthController, whose signals come back to set the buttons and open the
 * verification dialog. One sequence of three timed animations feeds _applyAnimationValues(), which
 * sets the logo, the welcome card and the narrow form from the present values.
 */
#include "auth/screens/login_page.h"

#include "services/app_version/app_version_controller.h"
#include "auth/controllers/auth_controller.h"
#include "auth/screens/animated_mesh_background.h"
#include "auth/screens/forgot_password_dialog.h"
#include "auth/screens/mfa_verification_dialog.h"
#include "auth/screens/modern_welcome_animation.h"
#include "auth/screens/sign_in_controls.h"
#include "auth/screens/sign_in_style.h"
#include "foundation/async.h"
#include "foundation/first_frame.h"
#include "foundation/i18n/language_controller.h"
#include "foundation/i18n/translations.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/icons/icons.h"
#include "ui/responsive.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/corner_pin.h"
#include "ui/widgets/image_loader.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPauseAnimation>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QSequentialAnimationGroup>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Material;
using SignInStyle::interval;

namespace {

const QString kTag = QStringLiteral("LoginPage");

// The address the Google mark is fetched from. explicitlySet records a call of setGoogleLogoUrl(),
// which makes the constructor fetch the mark even on the offscreen platform.
struct GoogleLogoSetting {
    QUrl url = QUrl(QStringLiteral("https://developers.google.com/identity/images/g-logo.png"));
    bool explicitlySet = false;
};

// The setting is made on first use, so setGoogleLogoUrl() can be called before a page exists and
// without regard to the order in which globals are set up.
GoogleLogoSetting& googleLogoSetting()
{
    static GoogleLogoSetting s;
    return s;
}

// Opacity alone decides how opaque the result is: setAlphaF() overwrites the alpha taken from the
// top byte of v. So tone(0xFF121212) is solid because opacity defaults to 1, not because of the
// leading FF.
QColor tone(QRgb v, double opacity = 1)
{
    QColor c = QColor::fromRgba(v);
    c.setAlphaF(float(opacity));
    return c;
}

QString css(const QColor& c) { return SignInStyle::css(c); }

// A text field of either form; the hint colour is the form's.
QLineEdit* signInField(const QString& name, const QString& accessibleName, const QString& hint, const QString& style,
                       const QColor& hintColor, QWidget* parent)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(name);
    // Name and hint are separate because the forms differ: the narrow one passes its caption for
    // both, while the desktop one shows an example address or dots as the hint and still needs the
    // caption as the accessible name.
    f->setAccessibleName(accessibleName);
    f->setPlaceholderText(hint);
    f->setFont(AppFonts::font(14));
    f->setStyleSheet(style);
    QPalette p = f->palette();
    // The style sheets made for these fields give no placeholder colour, so the hint colour goes
    // in through the palette.
    p.setColor(QPalette::PlaceholderText, hintColor);
    f->setPalette(p);
    // Suggestions and automatic capitals would alter a typed address or password. Callers add
    // further hints to these with a bitwise or; assigning new ones outright would lose them.
    f->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    return f;
}

// The rule's message under its field, and the field's error outline.
void showFieldError(QLineEdit* field, QLabel* label, const QString& message)
{
    // An empty message hides the label and clears the error property, so the same call serves to
    // show an error and to take it away.
    label->setText(message);
    label->setVisible(!message.isEmpty());
    field->setProperty("error", !message.isEmpty());
    // Qt does not match style rules again when a dynamic property changes. Without the unpolish
    // and polish the field would keep its old outline, whatever the error property says.
    field->style()->unpolish(field);
    field->style()->polish(field);
}

// The kit's transparent scroll area over `body`, under `parent`, never
// scrolling sideways. No style sheet of its own: with one, every widget of the
// form put into it took a style of its own, polished anew, before the first frame.
QScrollArea* transparentScroll(QWidget* body, QWidget* parent)
{
    QScrollArea* scroll = UiKit::transparentScroll(body);
    scroll->setParent(parent);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// A card with its own painted shadow (no graphics effect, so nothing is
// re-rendered off screen when the background under it moves).
class FormCard : public QWidget {
public:
    // What tells one card from another. A borderWidth of 0 draws no outline, whatever the border
    // colour. The padding is counted from the painted card, not from the edge of the widget, which
    // lies further out by the shadow's margin.
    struct Look {
        QColor fill;
        QColor border = Qt::transparent;
        qreal borderWidth = 0;
        qreal radius = 16;
        QColor shadow;
        QPointF shadowOffset;
        qreal shadowBlur = 0;
        int padding = 40;
    };
    // Room kept inside the widget, at the sides of the painted card, for its shadow. The widget is
    // therefore wider than the card, and a fixed width must add the margin twice: the 450-pixel
    // desktop card needs 450 + 2 * 24 = 498.
    static constexpr int shadowMargin = 24;

    FormCard(const Look& look, QWidget* parent) : QWidget(parent), _look(look)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        _column = new QVBoxLayout(this);
        // These margins go with the rectangle that paintEvent() gives the card, so change both
        // together. With a padding of 40, m is 64, which is 40 inside the card's sides at 24. The
        // top margin is 64 - 8 = 56, again 40 inside the card's upper edge at 24 - 8 = 16.
        const int m = shadowMargin + look.padding;
        _column->setContentsMargins(m, m - 8, m, m + 8);
        _column->setSpacing(0);
    }
    QVBoxLayout* column() const { return _column; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The shadow's layers and the card are drawn once, at the smallest
        // size that holds their corners, and stretched along the straight edges.
        const int r = int(std::ceil(_look.radius));
        // The corner margins mark off what may not be stretched: the shadow's room, the rounded
        // corner and one pixel more. The top also takes in the downward shadow offset, because the
        // shadow's own upper corners begin that much lower. For the glass card, with radius 24 and
        // offset 15, the sides are 24 + 24 + 1 = 49, the top 16 + 15 + 24 + 1 = 56 and the bottom
        // 16 + 24 + 1 = 41.
        const int below = int(std::ceil(std::max<qreal>(0, _look.shadowOffset.y())));
        const QMargins corners(shadowMargin + r + 1, shadowMargin - 8 + below + r + 1, shadowMargin + r + 1,
                               shadowMargin - 8 + r + 1);
        _picture.drawStretched(p, rect(), corners, devicePixelRatioF(), [this](QPainter& q, const QRectF& area) {
            q.setRenderHint(QPainter::Antialiasing);
            // Measured from the area handed in, not from rect(): the picture is made smaller than
            // the widget and stretched afterwards.
            const QRectF card = area.adjusted(shadowMargin, shadowMargin - 8, -shadowMargin, -shadowMargin + 8);
            SignInStyle::paintSoftShadow(q, card, _look.radius, _look.shadow, _look.shadowOffset, _look.shadowBlur);
            QPainterPath path;
            path.addRoundedRect(card, _look.radius, _look.radius);
            q.fillPath(path, _look.fill);
            if (_look.borderWidth > 0) {
                q.setPen(QPen(_look.border, _look.borderWidth));
                // A pen lies half on each side of the line it follows. Moving the outline in by
                // half its width, 0.75 for a 1.5-pixel border, keeps it within the filled card.
                const qreal in = _look.borderWidth / 2;
                q.drawRoundedRect(card.adjusted(in, in, -in, -in), _look.radius, _look.radius);
            }
        });
    }

private:
    Look _look;
    SignInStyle::CachedPicture _picture;
    QVBoxLayout* _column;
};

// The desktop layout's ground: plain fill, the light theme's 40-pixel grid,
// and the purple header band with its curved lower edge.
class DesktopBackdrop : public QWidget {
public:
    DesktopBackdrop(bool dark, QWidget* parent) : QWidget(parent), _dark(dark)
    {
        setObjectName(QStringLiteral("loginDesktopLayout"));
        // Tells Qt that paintEvent() covers the whole widget, so nothing is cleared underneath
        // beforehand. The fill of the full rectangle has to stay for that to hold.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), _dark ? tone(0xFF121212) : QColor(Qt::white));
        if (!_dark) {
            p.setPen(QPen(withOpacity(grey500, 0.1), 1));
            // The added 0.5 puts a one-pixel line on the middle of its pixel column or row instead
            // of on the border between two.
            for (int x = 0; x < width(); x += 40)
                p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, height()));
            for (int y = 0; y < height(); y += 40)
                p.drawLine(QPointF(0, y + 0.5), QPointF(width(), y + 0.5));
        }
        // The band: a plain gradient down to where its curved edge begins,
        // and that edge, the costly antialiased part, drawn once per size.
        const qreal w = width(), h = height() * 0.55;
        // The same gradient, running from 0 to h, fills both the plain part and the curved strip,
        // so the colours meet without a seam at edgeTop.
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, SignInStyle::brandPurpleLight);
        g.setColorAt(1, SignInStyle::brandPurple);
        const int edgeTop = std::max(0, int(std::floor(h - 60)));
        p.fillRect(QRectF(0, 0, w, edgeTop), g);
        // The curve leaves both sides at h - 60. Its control point at h + 40 pulls the middle down
        // halfway, to h - 10, and two pixels are added for the soft edge. At a height of 800, h is
        // 440, the strip starts at 380, the curve reaches 430 and the strip is 430 + 2 - 380 = 52
        // pixels high.
        const QRect edge(0, edgeTop, width(), int(std::ceil(h - 10)) + 2 - edgeTop);
        _edge.draw(p, edge, devicePixelRatioF(), [w, h, edgeTop, g](QPainter& q, const QRectF&) {
            QPainterPath band;
            band.moveTo(0, 0);
            band.lineTo(0, h - 60);
            band.quadTo(w / 2, h + 40, w, h - 60);
            band.lineTo(w, 0);
            band.closeSubpath();
            // The path and the gradient are in the widget's coordinates, while the picture holds
            // just the strip from edgeTop down, so the drawing is moved up by that much.
            q.translate(0, -edgeTop);
            q.setRenderHint(QPainter::Antialiasing);
            q.fillPath(band, g);
        });
    }

private:
    bool _dark;
    SignInStyle::CachedPicture _edge;
};

// Holds the narrow form and the welcome card in one cell, the card on top.
QWidget* stackOf(QWidget* bottom, QWidget* top, QWidget* parent)
{
    auto* stack = new QWidget(parent);
    auto* grid = new QGridLayout(stack);
    grid->setContentsMargins(0, 0, 0, 0);
    // Both widgets share one grid cell, which is as tall as the taller of them needs. As the
    // hidden form keeps its size, the page holds its height while the welcome card plays over it.
    grid->addWidget(bottom, 0, 0);
    grid->addWidget(top, 0, 0, Qt::AlignTop);
    top->raise();
    return stack;
}

const QRegularExpression& emailPattern()
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
        R"((([^<>()\[\]\\.,;:\s@"]+(\.[^<>()\[\]\\.,;:\s@"]+)*)|(".+"))@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\])|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,})))")),
        // Unicode blanks (a non-breaking space pasted from a mail) are blanks too.
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

} // namespace

namespace loginpage {

// The round application icon over the brand name and the full name; nothing
// until the logo step of the sequence starts, then it fades and pops in.
class AnimatedLogo : public QWidget {
public:
    AnimatedLogo(bool whiteText, bool dark, QWidget* parent) : QWidget(parent), _white(whiteText), _dark(dark)
    {
        setObjectName(QStringLiteral("loginLogo"));
        setAccessibleName(QStringLiteral("Quorvel"));
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The application's own mark, drawn from its SVG large enough for a sharp circle.
        _icon = AppIcon::image(256);
        // The height follows sizeHint(), which is zero until the logo step begins, so the layout
        // gives the logo no room before then.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setValues(bool shown, double fade, double scale)
    {
        // This runs on each tick of the animations. The layout is asked to measure again just when
        // shown flips, because that is the one value sizeHint() depends on; fade and scale need no
        // more than a repaint.
        const bool changed = shown != _shown;
        _shown = shown;
        _fade = fade;
        _scale = scale;
        if (changed)
            updateGeometry();
        update();
    }
    // The sum follows paintEvent() from top to bottom: margin, the 80-pixel circle, 15 of space,
    // the brand line, 2 of space, the name line and the margin again. Change both together. The
    // line heights come from the full-size fonts, so the height stays the same when a narrow width
    // shrinks the text.
    QSize sizeHint() const override
    {
        if (!_shown)
            return QSize(0, 0);
        return QSize(240, int(std::ceil(kMargin * 2 + 80 + 15 + brandMetrics().height() + 2 + nameMetrics().height())));
    }
    // The logo may be squeezed down to a width of 120; paintEvent() then picks smaller fonts to
    // suit.
    QSize minimumSizeHint() const override { return _shown ? QSize(120, sizeHint().height()) : QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!_shown || _fade <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The opacity is held between 0 and 1, but the scale is left as it comes, since the
        // elastic curve is meant to run past 1 before it settles.
        p.setOpacity(std::clamp(_fade, 0.0, 1.0));
        const QPointF centre(width() / 2.0, height() / 2.0);
        // Moving the origin to the centre and back around the scaling makes the logo grow from its
        // middle; scaling alone would make it grow from the top left corner.
        p.translate(centre);
        p.scale(_scale, _scale);
        p.translate(-centre);

        const QRectF circle(width() / 2.0 - 40, kMargin, 80, 80);
        SignInStyle::paintSoftShadow(p, circle, 40, withOpacity(grey500, 0.15), QPointF(0, 0), 20, 5);
        QLinearGradient g(circle.topLeft(), circle.bottomRight());
        g.setColorAt(0, grey100);
        g.setColorAt(1, grey50);
        p.setBrush(g);
        p.setPen(QPen(grey300, 1.5));
        p.drawEllipse(circle);
        const QRectF inner = circle.adjusted(8, 8, -8, -8);
        // The clip, pen and font set for the icon are undone by the matching restore(). Without it
        // the two lines of text below would be cut off by the circle.
        p.save();
        QPainterPath clip;
        clip.addEllipse(inner);
        p.setClipPath(clip);
        if (!_icon.isNull()) {
            // Cropped to fill the circle.
            const QSizeF img = _icon.size();
            // The larger of the two ratios makes the image cover the circle on both axes. The
            // inner square is 64 wide, so an image of 256 by 128 gives max(0.25, 0.5) = 0.5 and is
            // drawn 128 by 64; the clip then hides 32 pixels at the left and right.
            const qreal s = std::max(inner.width() / img.width(), inner.height() / img.height());
            const QSizeF drawn = img * s;
            p.drawImage(QRectF(inner.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), _icon);
        } else {
            // No icon file in this build: the brand's initial on its gradient.
            QLinearGradient b(inner.topLeft(), inner.bottomRight());
            b.setColorAt(0, tone(0xFF2563EB));
            b.setColorAt(1, tone(0xFF7C3AED));
            p.fillRect(inner, b);
            p.setPen(Qt::white);
            p.setFont(AppFonts::font(26, 800));
            p.drawText(inner, Qt::AlignCenter, QStringLiteral("Q"));
        }
        p.restore();

        qreal y = circle.bottom() + 15;
        const QFont brand = brandFont(width());
        p.setFont(brand);
        p.setPen(_white ? QColor(Qt::white) : (_dark ? QColor(Qt::white) : black87));
        const qreal brandHeight = QFontMetricsF(brand).height();
        p.drawText(QRectF(0, y, width(), brandHeight), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Quorvel"));
        y += brandHeight + 2;
        const QFont name = nameFont(width());
        p.setFont(name);
        p.setPen(_white ? withOpacity(white, 0.9) : grey600);
        p.drawText(QRectF(0, y, width(), QFontMetricsF(name).height()), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("Zandrell Quorvel"));
    }

private:
    static constexpr qreal kMargin = 12; // room for the pop's overshoot and the glow
    static QFont spaced(qreal size, int weight, qreal spacing)
    {
        QFont f = AppFonts::font(size, weight);
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        return f;
    }
    // Shrunk to fit a narrow width.
    static QFont fitted(QFont f, const QString& text, qreal width)
    {
        // Takes a pixel off at a time and stops at 6, so in a very narrow space the text can still
        // be too wide. It works for fonts sized in pixels; one sized in points reports -1 here and
        // would come back unchanged. The letter spacing is absolute and does not shrink along.
        while (f.pixelSize() > 6 && QFontMetricsF(f).horizontalAdvance(text) > width)
            f.setPixelSize(f.pixelSize() - 1);
        return f;
    }
    static QFont brandFont(qreal width) { return fitted(spaced(26, 900, 2.4), QStringLiteral("Quorvel"), width); }
    static QFont nameFont(qreal width) { return fitted(spaced(11, 600, 0.4), QStringLiteral("Zandrell Quorvel"), width); }
    static QFontMetricsF brandMetrics() { return QFontMetricsF(spaced(26, 900, 2.4)); }
    static QFontMetricsF nameMetrics() { return QFontMetricsF(spaced(11, 600, 0.4)); }

    bool _white, _dark;
    bool _shown = false;
    double _fade = 0, _scale = 0;
    QImage _icon;
};

// The glass card of the narrow form: translucent over the soft background.
class GlassCard : public FormCard {
public:
    // look() has to be static: it runs to make the base class's argument, before there is a card
    // to call it on.
    GlassCard(bool dark, QWidget* parent) : FormCard(look(dark), parent) {}
    static Look look(bool dark)
    {
        Look l;
        l.fill = dark ? withOpacity(SignInStyle::darkSurface, 0.35) : withOpacity(white, 0.65);
        l.border = withOpacity(white, dark ? 0.1 : 0.4);
        l.borderWidth = 1.5;
        l.radius = 24;
        l.shadow = withOpacity(black, dark ? 0.2 : 0.05);
        l.shadowOffset = QPointF(0, 15);
        l.shadowBlur = 30;
        l.padding = 35;
        return l;
    }
};

// The version notice of the narrow form: key colour at 8 % inside, 22 % edge.
class NoticeBox : public QWidget {
public:
    explicit NoticeBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }
    void setKey(const QColor& key)
    {
        _key = key;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withOpacity(_key, 0.22), 1));
        p.setBrush(withOpacity(_key, 0.08));
        // The half-pixel inset keeps the one-pixel edge inside the widget, where it would
        // otherwise be cut in half.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    QColor _key = SignInStyle::blue700;
};

// A notice under the form's heading: a tinted box with an icon and a text.
struct NoticeBanner {
    // The widget to show and hide. The 14 pixels above the box belong to its layout, so a hidden
    // notice leaves no gap in the form. The struct owns nothing; the widgets belong to their Qt
    // parents.
    QWidget* holder;
    NoticeBox* box;
    QLabel* icon;
    PlainLabel* text;
};

NoticeBanner noticeBanner(QWidget* parent, const QString& name, const QString& textName)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(name);
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(0, 14, 0, 0);
    auto* box = new NoticeBox(holder);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto* icon = new QLabel(box);
    icon->setTextFormat(Qt::PlainText);
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new PlainLabel(QString(), box);
    text->setObjectName(textName);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    outer->addWidget(box);
    return {holder, box, icon, text};
}

} // namespace loginpage

using loginpage::AnimatedLogo;
using loginpage::GlassCard;
using loginpage::NoticeBanner;
using loginpage::NoticeBox;
using loginpage::noticeBanner;

// ---- validation -----------------------------------------------------------------

bool LoginPage::isValidEmail(const QString& email) { return emailPattern().match(email).hasMatch(); }

// Gives the message to show, or an empty string when the address passes; _submit() takes any
// message as a reason to stop. An empty field gets its own message instead of being called
// invalid.
QString LoginPage::validateEmail(const QString& email)
{
    if (email.isEmpty())
        return trKey(QStringLiteral("please_enter_your_email"));
    if (!isValidEmail(email))
        return trKey(QStringLiteral("please_enter_a_valid_email"));
    return {};
}

// Follows the same convention as validateEmail(). The length is counted in UTF-16 units, so five
// letters fail and six pass, and an emoji outside the basic plane counts as two.
QString LoginPage::validatePassword(const QString& password)
{
    if (password.isEmpty())
        return trKey(QStringLiteral("please_enter_your_password"));
    if (password.size() < 6)
        return trKey(QStringLiteral("password_must_be_at_least_6_characters"));
    return {};
}

// Meant to be called before the page is made, since the constructor starts the fetch. A page that
// is already open does not fetch again, and from then on it passes over results for the earlier
// address.
void LoginPage::setGoogleLogoUrl(const QUrl& url)
{
    googleLogoSetting().url = url;
    googleLogoSetting().explicitlySet = true;
}

// ---- construction -----------------------------------------------------------------

LoginPage::LoginPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoginPage"));
    auto& registry = Registry::instance();
    // The page treats these four as optional: it can still be built and shown without them, and
    // the pointers are tested before use.
    _auth = registry.tryFind<AuthController>();
    _version = registry.tryFind<AppVersionController>();
    _theme = registry.tryFind<ThemeController>();
    _language = registry.tryFind<LanguageController>();
    // A page made anew (a language or theme change rebuilds the window)
    // shows what was typed before; sign-out empties these.
    if (_auth) {
        _emailText = _auth->email();
        _passwordText = _auth->password();
    }

    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, _dark() ? tone(0xFF121212) : tone(0xFFF5F7FA));
    setPalette(pal);

    _logoAnimationController = new QVariantAnimation(this);
    _welcomeAnimationController = new QVariantAnimation(this);
    _formAnimationController = new QVariantAnimation(this);
    // The three run evenly from 0 to 1 and act as clocks. Which part of a run moves what, and
    // along which curve, is settled in _applyAnimationValues().
    const QList<QPair<QVariantAnimation*, int>> drivers = {
        {_logoAnimationController, 1200}, {_welcomeAnimationController, 1500}, {_formAnimationController, 800}};
    for (const auto& [a, ms] : drivers) {
        a->setStartValue(0.0);
        a->setEndValue(1.0);
        a->setDuration(SignInStyle::duration(ms));
        connect(a, &QVariantAnimation::valueChanged, this, [this] { _applyAnimationValues(); });
    }

    if (_auth) {
        connect(_auth, &AuthController::isLoadingChanged, this, &LoginPage::_syncButtons);
        connect(_auth, &AuthController::mfaVerificationRequested, this, &LoginPage::_openVerification);
    }
    if (_version) {
        // A new policy can block signing in, bring a notice or take one away, so both the buttons
        // and the banner are brought up to date.
        connect(_version, &AppVersionController::currentPolicyChanged, this, [this] {
            _syncButtons();
            _syncBanner();
        });
    }
    // A switch keeps the page and what was typed; its parts are made again in
    // the new language and colours.
    onThemeOrLanguageChange(this, [this] {
        // The mesh and the page's palette outlive _build(), so they are recoloured here. The parts
        // made anew pick up their colours as they are built.
        if (_mesh)
            _mesh->setDark(_dark());
        QPalette p = palette();
        p.setColor(QPalette::Window, _dark() ? tone(0xFF121212) : tone(0xFFF5F7FA));
        setPalette(p);
        _build();
    });
    // The loader is shared, so results for other images arrive here as well; the address tells
    // them apart.
    connect(&ImageLoader::instance(), &ImageLoader::loaded, this, [this](const QUrl& url, const QImage& image) {
        if (url != googleLogoSetting().url)
            return;
        _googleLogo = image;
        _syncGoogleIcon();
    });
    connect(&ImageLoader::instance(), &ImageLoader::failed, this, [this](const QUrl& url) {
        if (url != googleLogoSetting().url)
            return;
        _googleLogoFailed = true;
        _syncGoogleIcon();
    });
    const GoogleLogoSetting& logo = googleLogoSetting();
    // On the offscreen platform the default address is not fetched. One that was set through
    // setGoogleLogoUrl() is fetched there too.
    const bool realDisplay = QGuiApplication::platformName() != QLatin1String("offscreen");
    if (logo.url.isValid() && (logo.explicitlySet || realDisplay)) {
        // The fallback icon shows meanwhile; the fetch need not hold up the first frame.
        FirstFrame::afterPainted(this, [url = logo.url] { ImageLoader::instance().load(url); });
    } else {
        _googleLogoFailed = true;
    }

    // _build() picks the layout from _wide, so this has to be set first. Changes of width are
    // followed once there is a layout to replace.
    _wide = Responsive::isWide(this);
    _build();
    followWidth(this, [this] { widthCrossed(); });
}

LoginPage::~LoginPage()
{
    // The sequence must not reach a page that is going away.
    _logoShown = _welcomeShown = _welcomeFinished = _formShown = false;
    if (_sequence)
        _sequence->stop();
}

bool LoginPage::_dark() const { return _theme ? _theme->isDarkOnScreen() : ThemeController::currentIsDark(); }

// The desktop header shows this greeting as two labels of different weight. Joined here from the
// same pieces, it gives a screen reader one whole phrase.
QString LoginPage::greetingText() const
{
    return trKey(QStringLiteral("hello")) + QLatin1Char(' ') + QStringLiteral("👋 ") + trKey(QStringLiteral("welcome"))
           + QLatin1Char('!');
}

// ---- layouts ------------------------------------------------------------------------

void LoginPage::_build()
{
    // Read before the old fields go, so that the new ones can take the focus at the end. Without
    // this a resize or a change of language in mid-typing would lose the cursor.
    const bool hadFocusOnPassword = _passwordField && _passwordField->hasFocus();
    const bool hadFocusOnEmail = _emailField && _emailField->hasFocus();
    // The old parts are deleted later, not at once, because a rebuild can be set off from inside
    // them: a language button may still be in its click handler. Until the event loop deletes them
    // they are hidden, so they don't show beside the new ones.
    if (_content)
        _content->deleteLater();
    if (_cornerToggle)
        _cornerToggle->deleteLater();
    if (_content)
        _content->hide();
    if (_cornerToggle)
        _cornerToggle->hide();
    // These point into the content just discarded. Not every layout makes all of them: the desktop
    // one has no welcome card and no version banner. A null pointer is what tells
    // _applyAnimationValues() and _syncBanner() to leave that part out.
    _logo = nullptr;
    _welcome = nullptr;
    _banner = nullptr;
    _bannerText = nullptr;
    _bannerIcon = nullptr;

    _content = _wide ? _buildDesktopLayout() : _buildMobileLayout();
    _content->setParent(this);
    CornerPin::cover(_content, this);
    _content->show();
    // The desktop ground is opaque: the moving background would only cost
    // there, so it is made when a narrow layout first needs it.
    if (!_wide && !_mesh) {
        _mesh = new AnimatedMeshBackground(_dark(), this);
        CornerPin::cover(_mesh, this);
    }
    // Once made, the mesh is kept and merely hidden in the wide layout. A newly made child lies
    // above its siblings, so without lower() the first mesh would cover the form.
    if (_mesh) {
        _mesh->setVisible(!_wide);
        _mesh->lower();
    }
    // The wide layout has its language switch in the page's corner, above the content that covers
    // the whole page. The narrow layout carries its own inside the form.
    if (_wide) {
        _cornerToggle = _buildLanguageToggle(true);
        _cornerToggle->setParent(this);
        CornerPin::pinTopRight(_cornerToggle, this, 16, 16);
        _cornerToggle->show();
        _cornerToggle->raise();
    }
    // The new widgets know nothing yet. _wireFields() refills the fields and connects them; the
    // calls after it apply the present animation values, busy state, policy and logo. That is why
    // a rebuild after the opening shows the finished page at once and does not play it again.
    _wireFields();
    _applyAnimationValues();
    _syncButtons();
    _syncBanner();
    _syncGoogleIcon();
    if (hadFocusOnPassword && _passwordField)
        _passwordField->setFocus();
    else if (hadFocusOnEmail && _emailField)
        _emailField->setFocus();
    _built = true;
}

QWidget* LoginPage::_buildDesktopLayout()
{
    const bool dark = _dark();
    auto* area = new DesktopBackdrop(dark, this);

    // The logo and the greeting sit on the header.
    auto* header = new QWidget(area);
    header->setObjectName(QStringLiteral("loginHeader"));
    auto* headerColumn = new QVBoxLayout(header);
    // The logo widget leaves 12 blank pixels above and below what it draws. Taking them off here
    // and in the spacing after it gives a true 16 pixels above the circle and 20 between the name
    // and the greeting.
    headerColumn->setContentsMargins(0, 16 - 12, 0, 0);
    headerColumn->setSpacing(0);
    headerColumn->addWidget(_buildAnimatedLogo(true), 0, Qt::AlignHCenter);
    headerColumn->addSpacing(20 - 12);
    auto* greeting = new QWidget(header);
    greeting->setObjectName(QStringLiteral("loginGreeting"));
    greeting->setAccessibleName(greetingText());
    auto* greetingRow = new QHBoxLayout(greeting);
    greetingRow->setContentsMargins(0, 0, 0, 0);
    greetingRow->setSpacing(0);
    greetingRow->addWidget(PlainLabel::make(trKey(QStringLiteral("hello")) + QLatin1Char(' '), 28, 400, white, {}, greeting));
    greetingRow->addWidget(PlainLabel::make(QStringLiteral("👋 ") + trKey(QStringLiteral("welcome")) + QLatin1Char('!'), 28, 600,
                                 white, {}, greeting));
    headerColumn->addWidget(greeting, 0, Qt::AlignHCenter);

    // The card scrolls, centred below an extra 20 % of the window's height.
    auto* body = new QWidget();
    // Made after the header, the scroll area lies above it, so the card passes over the greeting
    // when it is scrolled.
    auto* scroll = transparentScroll(body, area);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, int(Responsive::screenHeight(this) * 0.2), 0, 0);
    bodyColumn->addStretch(1);
    bodyColumn->addWidget(_buildDesktopLoginForm(), 0, Qt::AlignHCenter);
    bodyColumn->addStretch(1);

    // Header and scroll view cover the whole area; the resize keeps them so.
    class Placer : public QObject {
    public:
        Placer(QWidget* area, QWidget* header, QScrollArea* scroll, QWidget* page)
            : QObject(area), _area(area), _header(header), _scroll(scroll), _page(page)
        {
            area->installEventFilter(this);
        }
        bool eventFilter(QObject*, QEvent* e) override
        {
            // The header and the scroll view overlap, which a box layout cannot do, so they are
            // placed by hand. The 20 % gap above the card is worked out again as well, since it
            // depends on the screen height: 180 pixels for a height of 900.
            if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
                _header->setGeometry(0, 0, _area->width(), _header->sizeHint().height());
                _scroll->setGeometry(_area->rect());
                if (auto* column = qobject_cast<QVBoxLayout*>(_scroll->widget()->layout()))
                    column->setContentsMargins(0, int(Responsive::screenHeight(_page) * 0.2), 0, 0);
            }
            // The events are merely watched; returning true would keep the area from handling its
            // own resize and show.
            return false;
        }

    private:
        QWidget *_area, *_header;
        QScrollArea* _scroll;
        QWidget* _page;
    };
    // The area owns the filter, so no pointer is kept, and it goes away with the area at the next
    // rebuild.
    new Placer(area, header, scroll, this);
    // The area has no proper size yet, because _build() stretches it over the page after this
    // returns. The page's own size stands in until the first resize.
    header->setGeometry(0, 0, width(), header->sizeHint().height());
    scroll->setGeometry(0, 0, width(), height());
    return area;
}

QWidget* LoginPage::_buildMobileLayout()
{
    auto* body = new QWidget();
    auto* scroll = transparentScroll(body, this);
    scroll->setObjectName(QStringLiteral("loginNarrowLayout"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    // This stretch and its twin at the end centre the column in a tall window. In a low one both
    // shrink to nothing and the page scrolls.
    column->addStretch(1);
    column->addSpacing(20);
    column->addWidget(_buildAnimatedLogo(false), 0, Qt::AlignHCenter);
    column->addSpacing(30);
    QWidget* form = _buildLoginForm();
    QWidget* welcome = _buildAnimatedWelcome();
    column->addWidget(stackOf(form, welcome, body));
    column->addSpacing(20);
    column->addStretch(1);
    return scroll;
}

QWidget* LoginPage::_buildAnimatedLogo(bool isWhiteText)
{
    // The page is the parent just until a layout takes the widget in and puts it under the widget
    // it lays out. From then on it is deleted along with the old content. The other parts made
    // with the page as parent and added to a column go the same way.
    auto* logo = new AnimatedLogo(isWhiteText, _dark(), this);
    _logo = logo;
    return logo;
}

QWidget* LoginPage::_buildAnimatedWelcome()
{
    auto* welcome = new ModernWelcomeAnimation(_dark(), this);
    _welcome = welcome;
    return welcome;
}

// _passwordVisible belongs to the page, so a field made by a rebuild starts in the state chosen
// last. The icon and text name what a press will do, not what is the case: a password in plain
// sight has eye-off and "Hide password".
void LoginPage::_addPasswordToggle(QLineEdit* field, const QColor& color)
{
    auto* toggle = field->addAction(Icons::icon(_passwordVisible ? QStringLiteral("eye-off") : QStringLiteral("eye"), color, 20),
                                    QLineEdit::TrailingPosition);
    toggle->setObjectName(QStringLiteral("passwordVisibilityToggle"));
    const QString text = _passwordVisible ? QStringLiteral("Hide password") : QStringLiteral("Show password");
    toggle->setText(text);
    toggle->setToolTip(text);
    field->setEchoMode(_passwordVisible ? QLineEdit::Normal : QLineEdit::Password);
    // The captured field and action go together: the action is a child of the field, so when a
    // rebuild deletes them this connection ends too.
    connect(toggle, &QAction::triggered, this, [this, field, toggle, color] {
        _passwordVisible = !_passwordVisible;
        field->setEchoMode(_passwordVisible ? QLineEdit::Normal : QLineEdit::Password);
        toggle->setIcon(Icons::icon(_passwordVisible ? QStringLiteral("eye-off") : QStringLiteral("eye"), color, 20));
        const QString t = _passwordVisible ? QStringLiteral("Hide password") : QStringLiteral("Show password");
        toggle->setText(t);
        toggle->setToolTip(t);
    });
}

// Builds the narrow card from top to bottom and records the fields, error labels and buttons in
// the page's members for the other methods. Neither the text nor the sign-in handler is set here;
// _wireFields() does that for both layouts.
QWidget* LoginPage::_buildLoginForm()
{
    const bool dark = _dark();
    auto* card = new GlassCard(dark, this);
    card->setObjectName(QStringLiteral("loginForm"));
    _form = card;
    QVBoxLayout* column = card->column();

    auto* title = PlainLabel::make(trKey(QStringLiteral("user_login")), 22, 700, dark ? white : grey800, {}, card);
    title->setObjectName(QStringLiteral("loginTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(5);
    auto* subtitle = PlainLabel::make(trKey(QStringLiteral("enter_your_credentials_to_access_your_account")), 14, 400, grey600, {}, card);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    column->addWidget(_buildSignOutNotice());
    column->addSpacing(25);

    // The application's filled input look, with the hint naming the field.
    const InputDecoration deco = _theme ? _theme->defaultInputDecoration() : ThemeController().defaultInputDecoration();
    // The order of the rules matters. Focus and error weigh the same in a style sheet, so the
    // later one wins and a faulty field keeps its error outline while it has the focus. The order
    // of the arg() calls matters as well: each fills the lowest-numbered markers that are left.
    const QString fieldStyle =
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid transparent; border-radius: %3px;"
                       " padding: %4px %5px; }"
                       " QLineEdit:focus { border: 1px solid %6; }"
                       " QLineEdit[error=\"true\"] { border: 1px solid %7; }")
            .arg(css(deco.fillColor), css(dark ? white : black87))
            .arg(int(deco.radius))
            .arg(deco.contentPadding.top() - 2)
            .arg(deco.contentPadding.left())
            .arg(css(deco.focusedBorder), css(deco.errorBorder));
    const QColor hint = dark ? grey400 : grey500;
    auto makeField = [&](const QString& name, const QString& hintText, const QString& icon) {
        auto* f = signInField(name, hintText, hintText, fieldStyle, hint, card);
        f->addAction(Icons::icon(icon, grey600, 20), QLineEdit::LeadingPosition);
        return f;
    };
    // A rule's message under its field, empty until a submission.
    auto makeError = [&](const QString& name) {
        // The label starts out empty but is not hidden here; _wireFields() passes it to
        // showFieldError(), which hides it unless an earlier submission left a message.
        auto* e = PlainLabel::make(QString(), 12, 500, deco.errorBorder, name, card)->wrapped();
        e->setContentsMargins(12, 4, 0, 0);
        return e;
    };
    _emailField = makeField(QStringLiteral("emailField"), trKey(QStringLiteral("email")), QStringLiteral("mail"));
    _emailField->setInputMethodHints(_emailField->inputMethodHints() | Qt::ImhEmailCharactersOnly);
    column->addWidget(_emailField);
    _emailErrorLabel = makeError(QStringLiteral("emailError"));
    column->addWidget(_emailErrorLabel);
    column->addSpacing(15);
    _passwordField = makeField(QStringLiteral("passwordField"), trKey(QStringLiteral("password")), QStringLiteral("lock"));
    _passwordField->setInputMethodHints(_passwordField->inputMethodHints() | Qt::ImhHiddenText | Qt::ImhSensitiveData);
    _addPasswordToggle(_passwordField, grey600);
    column->addWidget(_passwordField);
    _passwordErrorLabel = makeError(QStringLiteral("passwordError"));
    column->addWidget(_passwordErrorLabel);
    column->addSpacing(20);

    auto* signIn = new BusyButton(trKey(QStringLiteral("login")), card);
    signIn->setObjectName(QStringLiteral("signInButton"));
    signIn->setCursor(Qt::PointingHandCursor);
    signIn->setFixedHeight(55);
    QFont signInFont = AppFonts::font(16, 700);
    signInFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    signIn->setFont(signInFont);
    signIn->setSpinner(20, white, 2);
    // _syncButtons() disables the button while a sign-in runs or an update blocks it. The disabled
    // rule keeps the same gradient at 55 % opacity, so it still reads as the same button.
    signIn->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; border-radius: 12px;"
                       " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }"
                       " QPushButton:disabled { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %3, stop:1 %4); }"
                       " QPushButton:focus { border: 2px solid %5; }")
            .arg(SignInStyle::blue600.name(), SignInStyle::indigo600.name(),
                 css(withOpacity(SignInStyle::blue600, 0.55)), css(withOpacity(SignInStyle::indigo600, 0.55)),
                 css(withOpacity(white, 0.8))));
    _signInButton = signIn;
    column->addWidget(signIn);

    column->addWidget(_buildVersionBanner());
    column->addSpacing(20);
    column->addWidget(SignInControls::orDivider(dark, card));
    column->addSpacing(20);
    column->addWidget(_buildGoogleButton(false));
    column->addSpacing(20);
    column->addWidget(SignInControls::orDivider(dark, card));
    column->addSpacing(20);
    column->addWidget(_buildGuestButton(false));
    column->addSpacing(12);

    auto* forgot = new QPushButton(trKey(QStringLiteral("forgot_password")), card);
    forgot->setObjectName(QStringLiteral("forgotPasswordButton"));
    forgot->setAccessibleName(forgot->text());
    forgot->setCursor(Qt::PointingHandCursor);
    forgot->setFont(AppFonts::font(14, 600));
    forgot->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: %1; padding: 8px 12px; }"
                                         " QPushButton:focus { text-decoration: underline; }")
                              .arg(SignInStyle::blue700.name()));
    connect(forgot, &QPushButton::clicked, this, &LoginPage::_openForgotPassword);
    column->addWidget(forgot, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    column->addWidget(_buildLanguageToggle(false), 0, Qt::AlignHCenter);

    // Laid out from the start, but neither drawn nor reachable until the
    // sequence has shown it.
    QSizePolicy policy = card->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    card->setSizePolicy(policy);
    return card;
}

// Fills the same members and uses the same object names as the narrow form, so the wiring and sync
// methods serve both. It differs in having captions above the fields and a remember-me box, and it
// has no version banner and no language switch of its own. The opening sequence does not hide this
// card: _applyAnimationValues() sets the visibility of the narrow form alone.
QWidget* LoginPage::_buildDesktopLoginForm()
{
    const bool dark = _dark();
    FormCard::Look look;
    look.fill = dark ? SignInStyle::darkSurface : white;
    look.radius = 16;
    look.shadow = withOpacity(black, 0.08);
    look.shadowOffset = QPointF(0, 15);
    look.shadowBlur = 30;
    look.padding = 40;
    auto* card = new FormCard(look, this);
    card->setObjectName(QStringLiteral("loginForm"));
    card->setFixedWidth(450 + 2 * FormCard::shadowMargin);
    _form = card;
    QVBoxLayout* column = card->column();

    auto* title = PlainLabel::make(trKey(QStringLiteral("user_login")), 28, 700, dark ? white : black87, {}, card);
    title->setObjectName(QStringLiteral("loginTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(8);
    auto* subtitle = PlainLabel::make(trKey(QStringLiteral("enter_your_credentials_to_access_your_account")), 14, 400,
                           dark ? grey400 : grey600, {}, card);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    column->addWidget(_buildSignOutNotice());
    column->addSpacing(30);

    const QColor captionColor = dark ? grey400 : grey700;
    const QColor errorColor = ThemeController::current().inputErrorBorder;
    const QString fieldStyle =
        QStringLiteral("QLineEdit { background: transparent; color: %1; border: 1px solid %2; border-radius: 8px;"
                       " padding: 14px 16px; }"
                       " QLineEdit:focus { border: 1px solid %3; }"
                       " QLineEdit[error=\"true\"] { border: 1px solid %4; }")
            .arg(css(dark ? white : black87), css(grey300), css(SignInStyle::brandPurple), css(errorColor));
    // Unlike its namesake in the narrow form, this adds the caption and the field to the column
    // itself, so the order of the calls is the order on screen. The same goes for makeError below.
    auto makeField = [&](const QString& name, const QString& caption, const QString& hint) {
        auto* c = PlainLabel::make(caption, 12, 600, captionColor, {}, card);
        column->addWidget(c);
        column->addSpacing(8);
        auto* f = signInField(name, caption, hint, fieldStyle, grey400, card);
        c->setBuddy(f);
        column->addWidget(f);
        return f;
    };
    auto makeError = [&](const QString& name) {
        auto* e = PlainLabel::make(QString(), 12, 500, errorColor, name, card)->wrapped();
        e->setContentsMargins(12, 4, 0, 0);
        column->addWidget(e);
        return e;
    };
    _emailField = makeField(QStringLiteral("emailField"), trKey(QStringLiteral("email")), QStringLiteral("you@agency.co.ke"));
    _emailField->setInputMethodHints(_emailField->inputMethodHints() | Qt::ImhEmailCharactersOnly);
    _emailErrorLabel = makeError(QStringLiteral("emailError"));
    column->addSpacing(20);
    _passwordField = makeField(QStringLiteral("passwordField"), trKey(QStringLiteral("password")),
                               QStringLiteral("••••••••••••"));
    _passwordField->setInputMethodHints(_passwordField->inputMethodHints() | Qt::ImhHiddenText | Qt::ImhSensitiveData);
    _addPasswordToggle(_passwordField, grey400);
    _passwordErrorLabel = makeError(QStringLiteral("passwordError"));
    column->addSpacing(16);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    auto* remember = new QCheckBox(trKey(QStringLiteral("remember_me")), card);
    remember->setObjectName(QStringLiteral("rememberMeCheckBox"));
    remember->setAccessibleName(remember->text());
    remember->setFont(AppFonts::font(12));
    remember->setStyleSheet(QStringLiteral("QCheckBox { color: %1; spacing: 8px; }"
                                           " QCheckBox::indicator { width: 22px; height: 22px; border: 1px solid %2;"
                                           " border-radius: 4px; background: transparent; }")
                                .arg(css(dark ? grey300 : grey700), css(grey400)));
    // The session is always kept; the box never turns on.
    connect(remember, &QCheckBox::toggled, remember, [remember](bool on) {
        // Clearing the box emits toggled again, this time with false. The test stops it there;
        // without it the handler would call itself once more for nothing.
        if (on)
            remember->setChecked(false);
    });
    row->addWidget(remember);
    row->addStretch(1);
    auto* forgot = new QPushButton(trKey(QStringLiteral("forgot_password")), card);
    forgot->setObjectName(QStringLiteral("forgotPasswordButton"));
    forgot->setAccessibleName(forgot->text());
    forgot->setCursor(Qt::PointingHandCursor);
    forgot->setFont(AppFonts::font(12, 600));
    forgot->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: %1; padding: 0;"
                                         " min-height: 0; }"
                                         " QPushButton:focus { text-decoration: underline; }")
                              .arg(SignInStyle::brandPurple.name()));
    connect(forgot, &QPushButton::clicked, this, &LoginPage::_openForgotPassword);
    row->addWidget(forgot);
    column->addLayout(row);
    column->addSpacing(24);

    auto* signIn = new BusyButton(trKey(QStringLiteral("login")), card);
    signIn->setObjectName(QStringLiteral("signInButton"));
    signIn->setCursor(Qt::PointingHandCursor);
    signIn->setFixedHeight(48);
    signIn->setFont(AppFonts::font(15, 700));
    signIn->setSpinner(20, white, 2);
    signIn->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; }"
                                         " QPushButton:disabled { background: %2; }"
                                         " QPushButton:focus { border: 2px solid %3; }")
                              .arg(SignInStyle::brandPurple.name(), css(withOpacity(SignInStyle::brandPurple, 0.55)),
                                   SignInStyle::brandPurpleLight.name()));
    _signInButton = signIn;
    column->addWidget(signIn);
    column->addSpacing(20);
    column->addWidget(SignInControls::orDivider(dark, card));
    column->addSpacing(20);
    column->addWidget(_buildGoogleButton(true));
    column->addSpacing(20);
    column->addWidget(SignInControls::orDivider(dark, card));
    column->addSpacing(20);
    column->addWidget(_buildGuestButton(true));
    return card;
}

QPushButton* LoginPage::_buildGoogleButton(bool desktop)
{
    const bool dark = _dark();
    auto* google = new QPushButton(QStringLiteral("Continue with Google"), this);
    google->setObjectName(QStringLiteral("googleSignInButton"));
    google->setAccessibleName(google->text());
    // There is no Google account flow on this desktop build: pressing it
    // reports so in the error dialog.
    google->setToolTip(QStringLiteral("Google sign-in is not available on this desktop build."));
    google->setCursor(Qt::PointingHandCursor);
    google->setFixedHeight(desktop ? 48 : 55);
    QFont f = AppFonts::font(desktop ? 14 : 16, 600);
    if (!desktop)
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    google->setFont(f);
    google->setIconSize(QSize(desktop ? 24 : 28, desktop ? 24 : 28));
    google->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px; }"
                                         " QPushButton:disabled { color: %5; }"
                                         " QPushButton:focus { border: 2px solid %6; }")
                              .arg(css(dark ? tone(0xFF2C2C2C) : white), css(dark ? white : black87),
                                   css(dark ? withOpacity(white, 0.24) : grey300))
                              .arg(desktop ? 8 : 12)
                              .arg(css(grey500), css(SignInStyle::blue700)));
    // Kept on the button so that _syncGoogleIcon(), which also runs long after the build when the
    // loader reports back, can pick the matching size.
    google->setProperty("desktopVariant", desktop);
    connect(google, &QPushButton::clicked, this, [this] {
        if (_auth)
            fireAndForget(_auth->signInWithGoogle(), kTag);
    });
    _googleButton = google;
    return google;
}

// Runs after each build and again when the loader succeeds or fails. A loaded mark is kept in the
// page, so a rebuilt button gets it at once without another fetch.
void LoginPage::_syncGoogleIcon()
{
    if (!_googleButton)
        return;
    const bool desktop = _googleButton->property("desktopVariant").toBool();
    const int logo = desktop ? 20 : 24;
    // Two pixels are left free on each side of the mark. The pixmap is made in device pixels and
    // told its ratio, so the painting below can use logical units: in the narrow layout the box is
    // 24 + 4 = 28, which on a display with a ratio of 2 gives a sharp pixmap of 56 by 56.
    const int box = logo + 4;
    const qreal dpr = devicePixelRatioF();
    QPixmap pm(QSize(box, box) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!_googleLogo.isNull()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The same radii as the button's own corners, 8 and 12, so the white tile matches the
        // button around it.
        const qreal r = desktop ? 8 : 12;
        p.drawRoundedRect(QRectF(0, 0, box, box), std::min<qreal>(r, box / 2.0), std::min<qreal>(r, box / 2.0));
        p.drawImage(QRectF(2, 2, logo, logo), _googleLogo);
        _googleButton->setProperty("logoShown", QStringLiteral("image"));
    } else {
        // Still loading or unavailable: the blue account circle.
        p.drawPixmap(QPointF(2, 2), Icons::pixmap(QStringLiteral("user-circle"), blue, logo, dpr));
        _googleButton->setProperty("logoShown", QStringLiteral("fallback"));
    }
    // The painter has to let go of the pixmap before it is copied into the icon.
    p.end();
    _googleButton->setIcon(QIcon(pm));
    _googleButton->setIconSize(QSize(box, box));
}

QPushButton* LoginPage::_buildGuestButton(bool desktop)
{
    const bool dark = _dark();
    auto* guest = new QPushButton(trKey(QStringLiteral("continue_as_guest")), this);
    guest->setObjectName(QStringLiteral("continueAsGuestButton"));
    guest->setAccessibleName(guest->text());
    guest->setCursor(Qt::PointingHandCursor);
    guest->setFixedHeight(desktop ? 48 : 50);
    guest->setFont(AppFonts::font(desktop ? 14 : 15, 600));
    const QColor content = dark ? grey300 : grey800;
    guest->setIcon(Icons::icon(QStringLiteral("compass"), content, desktop ? 20 : 22));
    guest->setIconSize(QSize(desktop ? 20 : 22, desktop ? 20 : 22));
    guest->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                        " border-radius: %3px; }"
                                        " QPushButton:focus { border: 2px solid %4; }")
                             .arg(css(content), css(dark ? grey700 : grey300))
                             .arg(desktop ? 8 : 12)
                             .arg(css(SignInStyle::blue700)));
    // _syncButtons() does not touch this button, so browsing as a guest stays possible while a
    // sign-in runs or an update blocks it.
    connect(guest, &QPushButton::clicked, this, &LoginPage::_continueAsGuest);
    return guest;
}

// A notice that looks after itself: unlike the version banner it has no sync method in the page,
// because everything it needs is captured by the function below.
QWidget* LoginPage::_buildSignOutNotice()
{
    const NoticeBanner notice =
        noticeBanner(this, QStringLiteral("signOutNoticeBanner"), QStringLiteral("signOutNotice"));
    notice.box->setKey(SignInStyle::orange700);
    notice.icon->setPixmap(Icons::pixmap(QStringLiteral("clock"), SignInStyle::orange700, 20, devicePixelRatioF()));
    notice.text->styled(13, 600, SignInStyle::orange700);
    QWidget* holder = notice.holder;
    PlainLabel* text = notice.text;
    const auto sync = [holder, text](const QString& notice) {
        text->setText(notice);
        holder->setVisible(!notice.isEmpty());
    };
    sync(_auth ? _auth->signOutNotice() : QString());
    // The holder is the receiver, not the page. When a rebuild deletes the holder the connection
    // ends with it; tied to the page, it would go on calling with pointers to deleted widgets.
    if (_auth)
        connect(_auth, &AuthController::signOutNoticeChanged, holder, sync);
    return holder;
}

QWidget* LoginPage::_buildVersionBanner()
{
    const NoticeBanner notice =
        noticeBanner(this, QStringLiteral("versionNoticeBanner"), QStringLiteral("versionNoticeText"));
    _banner = notice.holder;
    _bannerText = notice.text;
    _bannerIcon = notice.icon;
    // Hidden until _syncBanner() finds something to say, which _build() asks it at its end. The
    // desktop layout does not call this method, so the banner pointers stay null there.
    notice.holder->hide();
    return notice.holder;
}

void LoginPage::_syncBanner()
{
    if (!_banner)
        return;
    // All three must hold: a version controller, a policy it has received, and a soft notice in
    // it. A blocking update is a separate matter, which _syncButtons() reads for itself.
    const bool show = _version && _version->currentPolicy() && _version->hasSoftNotice();
    if (!show) {
        _banner->hide();
        return;
    }
    const VersionPolicy& policy = _version->currentPolicy()->policy;
    const QColor key = policy.status == QLatin1String("warning") ? SignInStyle::orange700 : SignInStyle::blue700;
    if (auto* box = _banner->findChild<NoticeBox*>())
        box->setKey(key);
    _bannerIcon->setPixmap(Icons::pixmap(QStringLiteral("info-circle"), key, 20, devicePixelRatioF()));
    _bannerText->setText(policy.message);
    // styled() belongs to PlainLabel. The cast relies on _bannerText being set from
    // noticeBanner(), which makes its text label as a PlainLabel.
    static_cast<PlainLabel*>(_bannerText.data())->styled(13, 600, key);
    _banner->setProperty("keyColor", key.name(QColor::HexArgb));
    _banner->show();
}

// Makes the pill with the two languages: large for the corner of the wide layout, small for the
// foot of the narrow form. Its look is fixed when it is made, so a change of language shows
// through the rebuild, not by altering these buttons.
QWidget* LoginPage::_buildLanguageToggle(bool large)
{
    const bool dark = _dark();
    class Pill : public QWidget {
    public:
        Pill(bool dark, QWidget* parent) : QWidget(parent), _dark(dark) { setAttribute(Qt::WA_TranslucentBackground); }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            _picture.draw(p, rect(), devicePixelRatioF(), [this](QPainter& q, const QRectF& area) {
                q.setRenderHint(QPainter::Antialiasing);
                // The shadow falls downwards, so the pill leaves 2 pixels above itself and 6
                // below. The row margins further down repeat these insets and add 4 of padding: 8
                // at the sides, 6 at the top and 10 at the bottom.
                const QRectF r = area.adjusted(4, 2, -4, -6);
                SignInStyle::paintSoftShadow(q, r, 25, withOpacity(black, 0.05), QPointF(0, 2), 10);
                q.setPen(Qt::NoPen);
                q.setBrush(_dark ? withOpacity(white, 0.05) : grey100);
                // Capping the radius at half the height gives round ends on a low pill: at a
                // height of 40 it is 20, not 25.
                q.drawRoundedRect(r, std::min<qreal>(25, r.height() / 2), std::min<qreal>(25, r.height() / 2));
            });
        }

    private:
        bool _dark;
        SignInStyle::CachedPicture _picture;
    };
    auto* pill = new Pill(dark, this);
    pill->setObjectName(large ? QStringLiteral("languageToggleLarge") : QStringLiteral("languageToggle"));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(4 + 4, 4 + 2, 4 + 4, 4 + 6);
    row->setSpacing(4);
    // The code must be spelled as in the list below to mark a button. If neither source names a
    // language, both buttons stay unmarked.
    const QString current = _language ? _language->getCurrentLanguageCode() : Translations::currentLocale().value_or(QString());
    const QColor primary = ThemeController::current().primary;
    struct Choice {
        QString label, flag, code, name;
    };
    const QList<Choice> choices = {{QStringLiteral("English"), QStringLiteral("🇬🇧"), QStringLiteral("en_US"),
                                    QStringLiteral("languageEnglishButton")},
                                   {QStringLiteral("Swahili"), QStringLiteral("🇰🇪"), QStringLiteral("sw_KE"),
                                    QStringLiteral("languageSwahiliButton")}};
    for (const Choice& c : choices) {
        const bool selected = c.code == current;
        auto* b = new QPushButton(c.flag + QStringLiteral("  ") + c.label, pill);
        b->setObjectName(c.name);
        b->setAccessibleName(c.label);
        b->setCheckable(true);
        b->setChecked(selected);
        b->setCursor(Qt::PointingHandCursor);
        b->setFont(AppFonts::font(large ? 14 : 12, selected ? 700 : 600));
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 20px;"
                                        " padding: %3px %4px; min-height: 0; }"
                                        " QPushButton:focus { border: 1px solid %5; }")
                             .arg(selected ? css(primary) : QStringLiteral("transparent"),
                                  selected ? QStringLiteral("white") : css(dark ? grey300 : grey700))
                             .arg(large ? 8 : 6)
                             .arg(large ? 16 : 12)
                             .arg(css(SignInStyle::blue700)));
        // Copied because c refers into a list that is gone by the time the button is pressed.
        const QString code = c.code;
        connect(b, &QPushButton::clicked, this, [this, b, selected, code] {
            b->setChecked(selected); // the language decides, not the press
            // The controller and the code are passed as parameters, not captured. A coroutine
            // copies its parameters into its own frame, while the captures would die with the
            // temporary lambda at the end of this statement, before a suspended coroutine resumes.
            if (_language)
                fireAndForget([](QPointer<LanguageController> language, QString c) -> QCoro::Task<void> {
                    if (language)
                        co_await language->changeLanguage(c);
                }(_language, code),
                              kTag);
        });
        row->addWidget(b);
    }
    return pill;
}

// ---- fields and buttons ---------------------------------------------------------------

void LoginPage::_wireFields()
{
    if (!_emailField || !_passwordField)
        return;
    // Filled before the signals are connected, so that putting the old text back is not reported
    // to the controller as fresh typing.
    _emailField->setText(_emailText);
    _passwordField->setText(_passwordText);
    // Each edit is kept in two places: in the page, for the next rebuild of its widgets, and in
    // the controller, for a page made anew after this one is gone.
    connect(_emailField, &QLineEdit::textChanged, this, [this](const QString& text) {
        _emailText = text;
        if (_auth)
            _auth->setEmail(text);
    });
    connect(_passwordField, &QLineEdit::textChanged, this, [this](const QString& text) {
        _passwordText = text;
        if (_auth)
            _auth->setPassword(text);
    });
    // The labels are new after a rebuild, so the messages of the last submission are put back from
    // the page. Before a first submission both are empty, which hides the labels.
    showFieldError(_emailField, _emailErrorLabel, _emailError);
    showFieldError(_passwordField, _passwordErrorLabel, _passwordError);
    connect(_signInButton, &QPushButton::clicked, this, &LoginPage::_submit);
    // Enter in the last field signs in, as the button does (not while it rests).
    connect(_passwordField, &QLineEdit::returnPressed, this, [this] {
        if (_signInButton && _signInButton->isEnabled())
            _signInButton->click();
    });
}

void LoginPage::_syncButtons()
{
    // Both states are read afresh here instead of being passed in, so it does not matter which
    // signal calls this or in what order they come. A missing controller counts as not loading, a
    // missing version controller as not blocked.
    const bool loading = _auth && _auth->isLoading();
    const bool blocked = _version && _version->hasBlockingUpdate();
    if (_signInButton) {
        // Busy and disabled are not the same thing: the button is marked busy just while a sign-in
        // runs, whereas an update that blocks it leaves it disabled without that mark.
        _signInButton->setBusy(loading);
        _signInButton->setEnabled(!loading && !blocked);
    }
    if (_googleButton)
        _googleButton->setEnabled(!loading && !blocked);
}

void LoginPage::_submit()
{
    if (!_emailField || !_passwordField)
        return;
    // Each rule runs on what was typed; the messages stay until the next press.
    _emailError = validateEmail(_emailField->text());
    // Both rules run before anything returns, so two faulty fields show their messages after a
    // single press.
    _passwordError = validatePassword(_passwordField->text());
    showFieldError(_emailField, _emailErrorLabel, _emailError);
    showFieldError(_passwordField, _passwordErrorLabel, _passwordError);
    // This comes after the messages are shown, so wrong input is still pointed out when there is
    // no controller to sign in with.
    if (!_emailError.isEmpty() || !_passwordError.isEmpty() || !_auth)
        return;
    _auth->setEmail(_emailField->text().trimmed());
    _auth->setPassword(_passwordField->text()); // never trimmed
    // login() takes no arguments, so the address and the password have to be in the controller
    // before this call.
    fireAndForget(_auth->login(), kTag);
}

void LoginPage::_openForgotPassword()
{
    if (_auth)
        fireAndForget(ForgotPasswordDialog::open(_auth, this), kTag);
}

void LoginPage::_openVerification()
{
    // The request can be signalled again while the dialog is still up; the flag keeps a second one
    // from opening over it.
    if (!_auth || _mfaDialogOpen)
        return;
    _mfaDialogOpen = true;
    // The page may be gone by the time the dialog closes, for instance after a successful sign-in,
    // so it is held weakly and the flag is reset just if it still exists. The pointers are
    // parameters for the same reason as in the language buttons: captures would not outlast this
    // statement.
    fireAndForget([](QPointer<LoginPage> self, QPointer<AuthController> auth, QPointer<QWidget> window) -> QCoro::Task<void> {
        co_await MfaVerificationDialog::open(auth, window);
        if (self)
            self->_mfaDialogOpen = false;
    }(this, _auth, window()),
                  kTag);
}

void LoginPage::_continueAsGuest()
{
    // Goes through the router alone; the AuthController is not told, and typed text is left as it
    // is. Without a root router the press does nothing.
    if (auto* router = RouterDelegate::root())
        router->toNamed(QStringLiteral("/guest/listings"));
}

// ---- animation sequence ------------------------------------------------------------

void LoginPage::_startAnimationSequence()
{
    // The opening plays once in the life of a page. Rebuilds and later shows come back to the
    // sequence that is already there.
    if (_sequenceStarted)
        return;
    _sequenceStarted = true;
    // The steps add up to 1200 + 400 + 1500 + 1500 + 800 = 5400 ms, as long as
    // SignInStyle::duration() leaves the numbers alone. The page owns the group, and
    // addAnimation() hands the three animations over to the group, so the page's pointers to them
    // stay valid for as long as the group lives.
    _sequence = new QSequentialAnimationGroup(this);
    _sequence->addAnimation(_logoAnimationController);
    _sequence->addPause(SignInStyle::duration(400));
    _sequence->addAnimation(_welcomeAnimationController);
    _sequence->addPause(SignInStyle::duration(1500));
    // No value of this animation is read anywhere here. It serves as a last stretch of 800 ms
    // before finished is emitted and the narrow form appears.
    _sequence->addAnimation(_formAnimationController);
    QPointer<LoginPage> self(this);
    // This also fires for the other animations and the pauses. The welcome card becomes visible
    // when its own turn comes, 1600 ms into the sequence with the durations above.
    connect(_sequence, &QSequentialAnimationGroup::currentAnimationChanged, this, [this](QAbstractAnimation* current) {
        if (current != _welcomeAnimationController)
            return;
        try {
            _welcomeShown = true;
            _applyAnimationValues();
        } catch (const std::exception& e) {
            logLine(QStringLiteral("Welcome animation error: ") + QString::fromUtf8(e.what()));
        }
    });
    // The narrow form needs both flags. They are set together before the values are applied, so
    // the welcome card is told to leave in the same step in which the form appears.
    connect(_sequence, &QAbstractAnimation::finished, this, [this] {
        try {
            _welcomeFinished = true;
            _formShown = true;
            _applyAnimationValues();
        } catch (const std::exception& e) {
            logLine(QStringLiteral("Form animation error: ") + QString::fromUtf8(e.what()));
        }
    });
    try {
        // The flag comes before the start, so the logo has its room in the layout when the first
        // tick arrives.
        _logoShown = true;
        _applyAnimationValues();
        _sequence->start();
    } catch (const std::exception& e) {
        logLine(QStringLiteral("Logo animation error: ") + QString::fromUtf8(e.what()));
    }
}

// Works everything out from the present animation values and flags and remembers nothing itself.
// That lets it serve both the ticks of the animations and _build(), which calls it to bring new
// widgets to the current point of the opening.
void LoginPage::_applyAnimationValues()
{
    const double logo = _logoAnimationController->currentValue().toDouble();
    const double welcome = _welcomeAnimationController->currentValue().toDouble();
    if (_logo)
        _logo->setValues(_logoShown, interval(logo, 0.0, 0.8, SignInStyle::easeIn()),
                         interval(logo, 0.0, 1.0, SignInStyle::elasticOut()));
    if (_welcome) {
        // The welcome card's 1500 ms fall into three parts: it fades in and grows from 80 % to
        // full size up to 0.5, or 750 ms, rests until 0.6, or 900 ms, and fades out over the
        // remaining 600 ms.
        _welcome->setFadeIn(interval(welcome, 0.0, 0.5, SignInStyle::easeOut()));
        _welcome->setScaleIn(SignInStyle::lerp(0.8, 1.0, interval(welcome, 0.0, 0.5, SignInStyle::easeOutCubic())));
        _welcome->setFadeOut(SignInStyle::lerp(1.0, 0.0, interval(welcome, 0.6, 1.0, SignInStyle::easeIn())));
        // The card keeps counting as shown after the sequence has ended; the leaving flag set next
        // is what tells the two stages apart.
        _welcome->setShown(_welcomeShown || _welcomeFinished);
        _welcome->setLeaving(_welcomeFinished);
    }
    // The narrow form appears, and takes input, only once the sequence is done.
    if (_form && !_wide)
        _form->setVisible(_formShown && _welcomeFinished);
}

// ---- events ------------------------------------------------------------------------------

void LoginPage::widthCrossed()
{
    // A rebuild discards all the widgets of the layout, so it is done when the answer has really
    // changed and not on each call.
    const bool wide = Responsive::isWide(this);
    if (wide != _wide) {
        _wide = wide;
        _build();
    }
}

void LoginPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first show starts the opening. Later ones let the existing sequence run on from where
    // hideEvent() halted it, instead of starting it over.
    if (!_sequenceStarted)
        _startAnimationSequence();
    else if (_sequence)
        SignInStyle::setRunning(_sequence, true, false);
}

void LoginPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Halts the opening while the page is out of sight, so that it is not spent unseen. Before the
    // first show there is no sequence to halt.
    if (_sequence)
        SignInStyle::setRunning(_sequence, false);
}
