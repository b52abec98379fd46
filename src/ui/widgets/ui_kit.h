#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <functional>

class Card;
class PlainLabel;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

// Small builders the account, support and payment pages share so their cards,
// headings and buttons look alike and follow the theme.
namespace UiKit {
// An outline icon by name; `fallback` when the build did not embed `name`.
QIcon icon(const QString& name, const QString& fallback, const QColor& color, int size = 24);
// An icon as a fixed-size label.
QLabel* iconLabel(const QString& name, const QString& fallback, const QColor& color, int size = 24);
// An icon centred on a tile `side` pixels square: `background` is a style
// sheet's background (a colour's css or a gradient), corners of `radius`.
QLabel* iconTile(const QString& name, const QString& fallback, const QColor& color, int size, int side, const QString& background,
                 int radius);
// The property of an icon label that holds its Icons::Tint.
inline constexpr const char* kIconLabelTint = "quorvelIconTint";
// A card with the theme's container decoration and a column inside it.
Card* card(QVBoxLayout** column, int inset = 0, QWidget* parent = nullptr);
// Small, grey, bold.
PlainLabel* sectionHeading(const QString& text);
// A thin horizontal rule in the theme's divider colour.
QWidget* divider();
// A filled button: `fill` background, white bold text.
void styleFilledButton(QPushButton* button, const QColor& fill, int radius = 10, int pixelSize = 14);
// An outlined button, or with `outlined` false a text button: `colour` words
// (and an icon drawn in it) on no face of its own, so the icon shows.
void styleLineButton(QPushButton* button, const QColor& colour, bool outlined = true, int radius = 8);
// A round icon-only button; the tooltip is also its accessible name.
QToolButton* iconButton(const QString& icon, const QString& fallback, const QString& tooltip, const QColor& color,
                        int size = 20);
// The back arrow of a page's top bar (object name "backButton").
QToolButton* backButton(const QColor& color);
// A page's top bar: the back arrow, which runs `back` while `owner` lives,
// and the title at 20 px bold, named `titleName` and taking the room left
// (handed out through `titleLabel`); the page adds what stands at the right.
// Both take the new text colour on a theme switch.
QHBoxLayout* pageBar(QObject* owner, const QString& title, const QString& titleName, std::function<void()> back,
                     PlainLabel** titleLabel = nullptr);
// Goes back in the router's history, or to `fallback` alone when nothing is behind.
void goBackOr(const QString& fallback);
// Shows `incoming` and hides `outgoing` (either may be null), fading the
// incoming one in over `ms`.
void crossFade(QWidget* outgoing, QWidget* incoming, int ms = 300);
// Takes a widget that is built anew out of the tree at once (hidden,
// unparented) and deletes it later: it may hold the control whose click is
// being handled, which must outlive its own event.
void discard(QWidget* widget);
// Empties a layout that is built anew: its widgets leave the tree at once
// (hidden, unparented, deleted later), so the new ones are the only ones
// under their names; inner layouts are emptied the same way.
void clearLayout(QLayout* layout);
// A tile that takes its height from its width (`heightForWidth`) keeps that
// height in a layout that does not ask heights for widths: its minimum height
// follows its width, and what it holds when that asks for more room.
void keepShape(QWidget* tile);
// A scroll area without a frame over a transparent viewport.
QScrollArea* transparentScroll(QWidget* content);
// The themed look of text fields, pick-lists and text areas: fill, text,
// border and the focused border in the primary colour.
QString fieldStyle(int radius = 10, const QString& padding = QStringLiteral("10px"));
// The surface of a dialog layer: its object and accessible names, and the
// theme's dialog background with rounded corners (the theme's radius when
// `radius` is negative).
void dialogSurface(QWidget* layer, const QString& objectName, const QString& title, int radius = -1);
// A details dialog's section heading: a short bar in `accent`, then the title
// in bold ("sectionHeader").
QWidget* detailSection(const QString& title, const QColor& accent, const QString& objectName = {});
// A details dialog's row: the label in grey over two fifths ("rowLabel"), the
// value right-aligned, semi-bold and wrapping over three fifths ("rowValue").
QWidget* detailRow(const QString& label, const QString& value, const QString& objectName = {});
// "#rrggbb" / "#aarrggbb" for style sheets.
QString css(const QColor& c);
}
