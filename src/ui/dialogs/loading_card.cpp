/*
 * Paints a ring of dots that fade behind a moving head, and builds the card that sets this ring
 * above a text. A repeating timer advances one step counter and asks for a repaint; painting works
 * out each dot's opacity from that counter and keeps no state per dot. The card picks its colours
 * from the theme once, while it is built.
 */
#include "ui/dialogs/loading_card.h"

#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kDots = 12;
}

DotSpinner::DotSpinner(const QColor& color, int size, QWidget* parent) : QWidget(parent), _color(color)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Loading"));
    connect(&_timer, &QTimer::timeout, this, [this] {
        _step = (_step + 1) % kDots;
        update();
    });
    // 1200 / 12 gives a step every 100 ms. The timer runs from construction on, even while the
    // spinner is hidden.
    _timer.start(1200 / kDots);
}

QWidget* DotSpinner::besideField(QWidget* field, QWidget** mark)
{
    auto* row = new QWidget();
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    // Moves `field` into the row, which has no parent yet, so the caller has to place it. With the
    // mark hidden the field fills the whole row.
    line->addWidget(field, 1);
    auto* spin = new DotSpinner(Material::grey600, 16);
    spin->setAccessibleName(QStringLiteral("Loading"));
    spin->hide();
    line->addWidget(spin);
    *mark = spin;
    return row;
}

void DotSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    // The 4 px inset leaves room for a dot's radius of 3.5: a size of 16 gives a ring radius of 4.
    const qreal r = width() / 2.0 - 4;
    for (int i = 0; i < kDots; ++i) {
        // Steps since the head passed dot i; adding kDots keeps the remainder from going negative.
        // At step 2, dot 5 has age 9 and an alpha of about 0.36, while the head itself is opaque.
        const int age = (_step - i + kDots) % kDots;
        QColor c = _color;
        c.setAlphaF(float(1.0 - double(age) / kDots * 0.85));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Each angle is counted from the top, so the rotation is undone before the next dot.
        p.save();
        p.rotate(360.0 / kDots * i);
        p.drawEllipse(QPointF(0, -r), 3.5, 3.5);
        p.restore();
    }
}

LoadingCard::LoadingCard(const QString& text, bool observable, QWidget* parent) : Card(parent)
{
    const bool dark = ThemeController::currentIsDark();
    setObjectName(QStringLiteral("LoadingCard"));
    setFixedWidth(observable ? 320 : 300);
    setRadius(20);
    setFill(dark ? Material::argb(0xFF1E1E1E) : Material::white);
    setShadow(Material::withOpacity(Material::black, 0.15), QPointF(0, 8), 24);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);
    column->addWidget(new DotSpinner(Material::blue, 44, this), 0, Qt::AlignHCenter);
    _text = new PlainLabel(text, this);
    _text->setObjectName(QStringLiteral("loadingText"));
    _text->styled(15, 500, dark ? Material::white : Material::black87);
    _text->setAlignment(Qt::AlignCenter);
    _text->setWordWrap(true);
    column->addWidget(_text);
}

void LoadingCard::setText(const QString& text) { _text->setText(text); }
QString LoadingCard::text() const { return _text->text(); }
