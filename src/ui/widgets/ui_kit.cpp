/*
 * Builds small themed widgets and style sheets, and holds helpers that swap, empty or size what a
 * page shows. The builders stack on each other: a tile starts as an icon label, and a page bar
 * takes its arrow from the back button, which is an icon button. Theme colours are read when a
 * widget is built or styled and written into it as fixed values; here only the page bar also
 * registers its parts to follow a theme switch. Builders that take no parent return a widget or
 * layout the caller must place, which gives it an owner.
 */
#include "ui/widgets/ui_kit.h"

#include "foundation/router/router_delegate.h"
#include "ui/icons/icons.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVariantAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace UiKit {

// Alpha comes first, as Qt reads it and unlike CSS on the web: red with alpha 128 becomes
// #80ff0000.
QString css(const QColor& c) { return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb); }

QString fieldStyle(int radius, const QString& padding)
{
    const AppTheme t = ThemeController::current();
    // The markers are filled by number, not by their place in the text: the four colours take %1
    // to %4, then radius takes %5 and padding %6. A new marker must keep that order in step with
    // the arg calls.
    return QStringLiteral("QLineEdit, QComboBox, QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                          " border-radius: %5px; padding: %6; font-size: 14px; }"
                          " QLineEdit:focus, QComboBox:focus, QPlainTextEdit:focus { border: 1.5px solid %4; }"
                          // Room for the pick-list's arrow, which the application's sheet draws in the padding.
                          " QComboBox { padding-right: 30px; }")
        .arg(css(t.inputFill), css(t.textPrimary), css(t.inputEnabledBorder), css(t.primary))
        .arg(radius)
        .arg(padding);
}

QIcon icon(const QString& name, const QString& fallback, const QColor& color, int size)
{
    return Icons::icon(Icons::resolve(name, fallback), color, size);
}

QLabel* iconLabel(const QString& name, const QString& fallback, const QColor& color, int size)
{
    auto* l = new QLabel();
    // The resolved name is used for the pixmap and also stored in the tint, so drawing the icon
    // again does not need the fallback.
    const QString shown = Icons::resolve(name, fallback);
    l->setPixmap(Icons::pixmap(shown, color, size, l->devicePixelRatioF()));
    l->setFixedSize(size, size);
    // What a theme follower needs to draw it again in the new theme's colour.
    l->setProperty(kIconLabelTint, QVariant::fromValue(Icons::Tint{shown, color, size}));
    return l;
}

// The theme controller is looked up without requiring it: when none is registered the card takes
// the light decoration. The column is the card's own layout, so it lives and dies with the card;
// pass null for `column` when it is not needed.
Card* card(QVBoxLayout** column, int inset, QWidget* parent)
{
    auto* c = new Card(parent);
    if (auto* theme = Registry::instance().tryFind<ThemeController>())
        c->applyDecoration(theme->getContainerDecoration());
    else
        c->applyDecoration(ThemeController::lightContainerDecoration());
    auto* col = new QVBoxLayout(c);
    col->setContentsMargins(inset, inset, inset, inset);
    col->setSpacing(0);
    if (column)
        *column = col;
    return c;
}

PlainLabel* sectionHeading(const QString& text)
{
    auto* l = new PlainLabel(text);
    l->styled(12, 700, Material::grey600);
    l->setContentsMargins(4, 16, 4, 8);
    return l;
}

QWidget* divider()
{
    auto* line = new QWidget();
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(css(ThemeController::current().divider)));
    return line;
}

void styleFilledButton(QPushButton* button, const QColor& fill, int radius, int pixelSize)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px;"
                                         " padding: 10px 18px; font-weight: 700; font-size: %3px; }"
                                         "QPushButton:disabled { background: %4; color: white; }")
                              .arg(css(fill))
                              .arg(radius)
                              .arg(pixelSize)
                              .arg(css(Material::grey400)));
}

void styleLineButton(QPushButton* button, const QColor& colour, bool outlined, int radius)
{
    button->setCursor(Qt::PointingHandCursor);
    // The face is transparent until the pointer is over it, then takes 8 % of the button's own
    // colour. Without an outline the border is none, while padding and radius stay the same.
    button->setStyleSheet(QStringLiteral("QPushButton { border: %1; border-radius: %2px; padding: 7px 14px; color: %3;"
                                         " background: transparent; }"
                                         "QPushButton:hover { background: %4; }")
                              .arg(outlined ? QStringLiteral("1px solid ") + css(colour) : QStringLiteral("none"))
                              .arg(radius)
                              .arg(css(colour), css(Material::withOpacity(colour, 0.08))));
}

QToolButton* iconButton(const QString& icon, const QString& fallback, const QString& tooltip, const QColor& color,
                        int size)
{
    auto* b = new QToolButton();
    // The qualified name is needed because the parameter `icon` hides the function of the same
    // name.
    b->setIcon(UiKit::icon(icon, fallback, color, size));
    b->setIconSize(QSize(size, size));
    // Without a drawable icon the button says what it does rather than stand blank.
    if (b->icon().isNull()) {
        b->setText(tooltip);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* iconTile(const QString& name, const QString& fallback, const QColor& color, int size, int side, const QString& background,
                 int radius)
{
    QLabel* tile = iconLabel(name, fallback, color, size);
    // This replaces the fixed size iconLabel set, while the pixmap keeps `size`: a 24 px icon on a
    // 48 px tile has 12 px free on each side.
    tile->setFixedSize(side, side);
    tile->setAlignment(Qt::AlignCenter);
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(background).arg(radius));
    return tile;
}

QHBoxLayout* pageBar(QObject* owner, const QString& title, const QString& titleName, std::function<void()> back,
                     PlainLabel** titleLabel)
{
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(8, 8, 16, 8);
    QToolButton* arrow = backButton(ThemeController::current().textPrimary);
    // With `owner` as the context object, the connection ends when the owner is destroyed, so
    // `back` may use the owner even if the arrow outlives it.
    QObject::connect(arrow, &QToolButton::clicked, owner, std::move(back));
    bar->addWidget(arrow);
    PlainLabel* label = PlainLabel::make(title, 20, 700, ThemeController::current().textPrimary, titleName);
    bar->addWidget(label, 1);
    // A theme switch recolours the bar where it stands (once, also on a page that follows the theme as a whole).
    followTheme(arrow);
    followTheme(label);
    if (titleLabel)
        *titleLabel = label;
    return bar;
}

QToolButton* backButton(const QColor& color)
{
    auto* b = iconButton(QStringLiteral("arrow-left"), QStringLiteral("chevron-left"), QStringLiteral("Back"), color, 22);
    b->setObjectName(QStringLiteral("backButton"));
    return b;
}

// The fallback replaces the whole stack only when back() reports that it went nowhere. Without a
// root router the call does nothing.
void goBackOr(const QString& fallback)
{
    auto* router = RouterDelegate::root();
    if (router && !router->back())
        router->offAllNamed(fallback);
}

// Only the incoming widget is animated; the outgoing one disappears at once, so the two are not
// seen blending.
void crossFade(QWidget* outgoing, QWidget* incoming, int ms)
{
    if (outgoing)
        outgoing->setVisible(false);
    // A widget that is already shown and has no effect is left alone, so repeated calls do not
    // make it flicker. If it still carries an effect, as in the middle of a fade, the fade starts
    // again from zero. Visibility is asked relative to the parent, so a hidden ancestor does not
    // make the widget count as hidden.
    if (!incoming || (incoming->isVisibleTo(incoming->parentWidget()) && !incoming->graphicsEffect()))
        return;
    incoming->setVisible(true);
    auto* effect = new QGraphicsOpacityEffect(incoming);
    effect->setOpacity(0);
    incoming->setGraphicsEffect(effect);
    // The animation is a child of the effect. Setting a new effect on the widget deletes the old
    // one and its animation with it, so two fades never drive the same widget.
    auto* fade = new QVariantAnimation(effect);
    fade->setDuration(ms);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QObject::connect(fade, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant& v) { effect->setOpacity(v.toReal()); });
    // The effect goes once the fade is over: it would only cost painting from then on.
    QPointer<QWidget> target(incoming);
    QObject::connect(fade, &QVariantAnimation::finished, effect, [target, effect] {
        if (target && target->graphicsEffect() == effect)
            target->setGraphicsEffect(nullptr);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Null is accepted. The deletion waits for the event loop, and until then the widget has no
// parent, so the caller must not keep using it.
void discard(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void clearLayout(QLayout* layout)
{
    // takeAt hands the item over, so it has to be deleted here. Deleting a widget's item leaves
    // the widget alone, which is why that goes through discard; an inner layout is its own item,
    // so it is emptied first and then deleted by the same line. The outer layout itself stays and
    // can be filled again.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            discard(w);
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

namespace {
// Watches one tile and turns its height for the current width into a minimum height. It is a child
// of the tile, so it goes when the tile goes.
class ShapeKeeper : public QObject {
public:
    explicit ShapeKeeper(QWidget* tile) : QObject(tile) { tile->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A resize brings a new width, and a layout request says the contents may need another
        // height; both can change the result.
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
            auto* tile = static_cast<QWidget*>(watched);
            // The minimum is written only when it differs, so a tile that has settled causes no
            // further layout work. A tile whose height does not depend on its width is left as it
            // is.
            if (tile->hasHeightForWidth())
                if (const int h = tile->heightForWidth(tile->width()); tile->minimumHeight() != h)
                    tile->setMinimumHeight(h);
        }
        // The event is only observed: returning false lets the tile handle it as usual.
        return false;
    }
};
} // namespace

void keepShape(QWidget* tile)
{
    if (tile && !tile->findChild<ShapeKeeper*>(QString(), Qt::FindDirectChildrenOnly))
        new ShapeKeeper(tile);
}

// `content` must not be null, and the scroll area takes ownership of it. Since the area is
// resizable, the content follows the viewport's width instead of staying at its own size.
QScrollArea* transparentScroll(QWidget* content)
{
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

void dialogSurface(QWidget* layer, const QString& objectName, const QString& title, int radius)
{
    const AppTheme theme = ThemeController::current();
    layer->setObjectName(objectName);
    layer->setAccessibleName(title);
    layer->setAttribute(Qt::WA_StyledBackground);
    // The rule selects by object name, so it reaches the layer and not the widgets inside it.
    // Renaming the layer later would drop the look. A radius of 0 is kept and gives square
    // corners; only a negative one takes the theme's.
    layer->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                             .arg(objectName, css(theme.dialogBackground))
                             .arg(radius < 0 ? theme.dialogRadius : radius));
}

QWidget* detailSection(const QString& title, const QColor& accent, const QString& objectName)
{
    auto* holder = new QWidget();
    if (!objectName.isEmpty())
        holder->setObjectName(objectName);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget();
    bar->setFixedSize(4, 18);
    bar->setAttribute(Qt::WA_StyledBackground);
    // A radius of half the 4 px width rounds the ends of the bar completely.
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(css(accent)));
    line->addWidget(bar);
    line->addWidget(PlainLabel::make(title, 15, 700, ThemeController::current().textPrimary, QStringLiteral("sectionHeader")), 1);
    return holder;
}

QWidget* detailRow(const QString& label, const QString& value, const QString& objectName)
{
    auto* holder = new QWidget();
    if (!objectName.isEmpty())
        holder->setObjectName(objectName);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    // The stretch factors 2 here and 3 for the value divide the row: of 500 px left after spacing,
    // the label gets 200 and the value 300, unless a minimum width asks for more.
    line->addWidget(PlainLabel::make(label, 13, 500, Material::grey600, QStringLiteral("rowLabel")), 2);
    auto* v = PlainLabel::make(value, 13, 600, ThemeController::current().textPrimary, QStringLiteral("rowValue"));
    v->setWordWrap(true);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(v, 3);
    return holder;
}

}
