/*
 * Slides a sheet in and out along one window edge, with `_progress` (0 hidden, 1 resting) as the
 * one value that places it. open() hands the panel to the dialog layer; the first show event
 * starts the slide, whose ticks update `_progress` and call place(). close() runs the slide back
 * to 0 and only then finishes the ModalHost with the result, which is what open() completes with.
 * Drags and window resizes go through place() too, so they also work in the middle of a slide.
 */
#include "ui/widgets/slide_up_panel.h"

#include "foundation/config/durations.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/ui_kit.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The grab handle of a draggable panel: dragging it changes the panel's height.
class DragHandle : public QWidget {
public:
    explicit DragHandle(SlideUpPanel* panel) : _panel(panel)
    {
        setObjectName(QStringLiteral("panelDragHandle"));
        setFixedHeight(20);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x9E, 0x9E, 0x9E));
        p.drawRoundedRect(QRectF((width() - 60) / 2.0, 8, 60, 4), 2, 2);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Each move is measured from this start and not from the move before, so after dragging
        // past a bound the handle meets the pointer again on the way back.
        _grab = event->globalPosition().y();
        _from = _panel->heightShare().value_or(0);
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (_panel->height() <= 0)
            return;
        // Global positions are used because the handle itself moves as the height changes. Upwards
        // is positive: in a panel 800 high, 80 pixels up adds 0.1, so a share of 0.75 becomes
        // 0.85.
        const qreal moved = (_grab - event->globalPosition().y()) / _panel->height();
        _panel->setHeightShare(_from + moved);
        event->accept();
    }

private:
    SlideUpPanel* _panel;
    qreal _grab = 0;
    qreal _from = 0;
};

} // namespace

int SlideUpPanel::slideMs() { return int(Durations::current().kit.panelSlide.count()); }

SlideUpPanel::SlideUpPanel(QWidget* content, const Options& options)
    : _options(options), _sheet(new QWidget(this)), _content(content), _slide(new QVariantAnimation(this))
{
    setObjectName(options.objectName);
    setAccessibleName(content->accessibleName());
    const AppTheme theme = ThemeController::current();
    _sheet->setObjectName(QStringLiteral("panelSheet"));
    _sheet->setAttribute(Qt::WA_StyledBackground);
    const int r = theme.bottomSheetRadius;
    // Only the corners facing into the window are rounded; those on the panel's own edge stay
    // square.
    const QString corners = options.edge == Edge::Bottom
        ? QStringLiteral("border-top-left-radius: %1px; border-top-right-radius: %1px;").arg(r)
        : options.edge == Edge::Left
        ? QStringLiteral("border-top-right-radius: %1px; border-bottom-right-radius: %1px;").arg(r)
        : QStringLiteral("border-top-left-radius: %1px; border-bottom-left-radius: %1px;").arg(r);
    _sheet->setStyleSheet(QStringLiteral("#panelSheet { background: %1; %2 }")
                              .arg(UiKit::css(theme.bottomSheetBackground), corners));
    auto* col = new QVBoxLayout(_sheet);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (options.dragHeight) {
        _share = options.dragHeight->initial;
        col->addWidget(new DragHandle(this));
    }
    col->addWidget(content);
    setFocusProxy(content);

    _slide->setDuration(slideMs());
    _slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _progress = v.toReal();
        place();
    });
    connect(_slide, &QVariantAnimation::finished, this, [this] {
        // This also runs when the closing slide ends, which must not mark the panel open or emit
        // opened().
        if (_closing)
            return;
        _open = true;
        Q_EMIT opened();
    });
}

// Starts at the widget itself and goes up its parents, so the innermost panel is found.
SlideUpPanel* SlideUpPanel::panelOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* p = qobject_cast<SlideUpPanel*>(const_cast<QWidget*>(w)))
            return p;
    return nullptr;
}

QRect SlideUpPanel::restingGeometry() const
{
    if (_options.edge == Edge::Right || _options.edge == Edge::Left) {
        const int w = std::min(_options.drawerWidth, width());
        return QRect(_options.edge == Edge::Right ? width() - w : 0, 0, w, height());
    }
    if (_options.dragHeight) {
        // In a panel 1000 high a share of 0.75 gives a sheet 750 high, starting at y = 250.
        const int h = int(height() * _share);
        return QRect(0, height() - h, width(), h);
    }
    const int most = int(height() * _options.maxHeightShare);
    // Content that wraps needs its height for the real width, which the plain size hint doesn't
    // account for.
    int h = _sheet->layout()->sizeHint().height();
    if (_sheet->layout()->hasHeightForWidth())
        h = _sheet->layout()->heightForWidth(width());
    // At 1000 high and a share of 0.9, content of 50 gets 120 and content of 2000 gets 900. The
    // inner min keeps the lower bound from passing the upper one in a very low window, as
    // std::clamp requires.
    h = std::clamp(h, std::min(120, most), most);
    return QRect(0, height() - h, width(), h);
}

std::optional<qreal> SlideUpPanel::heightShare() const
{
    return _options.dragHeight ? std::optional<qreal>(_share) : std::nullopt;
}

void SlideUpPanel::setHeightShare(qreal share)
{
    if (!_options.dragHeight)
        return;
    _share = std::clamp(share, _options.dragHeight->min, _options.dragHeight->max);
    place();
}

void SlideUpPanel::place()
{
    const QRect rest = restingGeometry();
    // Off screen at 0, resting at 1.
    const qreal hidden = 1.0 - _progress;
    if (_options.edge == Edge::Right)
        _sheet->setGeometry(rest.translated(int(rest.width() * hidden), 0));
    else if (_options.edge == Edge::Left)
        _sheet->setGeometry(rest.translated(-int(rest.width() * hidden), 0));
    else
        _sheet->setGeometry(rest.translated(0, int(rest.height() * hidden)));
}

void SlideUpPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void SlideUpPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events can come again, for example when a minimized window is restored; the opening
    // slide runs for the first one only.
    if (_started)
        return;
    _started = true;
    // Puts the sheet off screen before the first tick, so it isn't seen at rest first.
    place();
    _slide->setStartValue(0.0);
    _slide->setEndValue(1.0);
    _slide->start();
}

void SlideUpPanel::close(int result)
{
    // The first call decides the result; a second press or Esc during the slide is ignored.
    if (_closing)
        return;
    _closing = true;
    _open = false;
    _slide->stop();
    // Starts from where the sheet is now, so closing during the opening slide doesn't jump.
    _slide->setStartValue(_progress);
    _slide->setEndValue(0.0);
    _slide->setDuration(int(slideMs() * _progress));
    QPointer<SlideUpPanel> self(this);
    connect(_slide, &QVariantAnimation::finished, this, [self, result] {
        if (self)
            if (ModalHost* host = ModalHost::hostOf(self))
                host->finish(result);
    });
    // With no time to slide, the host is finished directly instead of through the animation.
    if (_slide->duration() <= 0) {
        if (ModalHost* host = ModalHost::hostOf(this))
            host->finish(result);
        return;
    }
    _slide->start();
}

void SlideUpPanel::mousePressEvent(QMouseEvent* event)
{
    // Accepted in any case, so the press doesn't travel on to the parent. Presses on the sheet
    // that its children ignore arrive here too, hence the geometry test.
    event->accept();
    if (_options.dismissible && !_sheet->geometry().contains(event->position().toPoint()))
        close(ModalHost::Dismissed);
}

void SlideUpPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Esc is consumed even when the panel is not dismissible, so no parent acts on it.
        event->accept();
        if (_options.dismissible)
            close(ModalHost::Dismissed);
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<int> SlideUpPanel::open(SlideUpPanel* panel, QWidget* context)
{
    ModalHost::Options options;
    options.barrierDismissible = false; // the panel decides about outside clicks and Esc
    // Shares and edges are worked out from the panel's own size, so it has to span the window for
    // them to hold.
    options.fillWindow = true;
    co_return co_await DialogUtils::showDialog(panel, options, context);
}
