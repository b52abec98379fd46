#include "maintenance/screens/maintenance_list_controls.h"

#include "foundation/async.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/ui_kit.h"

#include <QGraphicsDropShadowEffect>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

namespace MaintenanceListControls {

namespace {
class PriorityDot : public QWidget {
public:
    PriorityDot(int diameter, const QColor& color, bool glow) : _diameter(diameter), _color(color)
    {
        setObjectName(QStringLiteral("priorityDot"));
        const int room = glow ? diameter + 8 : diameter;
        setFixedSize(room, room);
        if (glow) {
            auto* effect = new QGraphicsDropShadowEffect(this);
            QColor halo = color;
            halo.setAlphaF(0.28);
            effect->setColor(halo);
            effect->setBlurRadius(8);
            effect->setOffset(0, 0);
            setGraphicsEffect(effect);
        }
    }
    int diameter() const { return _diameter; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_color);
        const QRectF box((width() - _diameter) / 2.0, (height() - _diameter) / 2.0, _diameter, _diameter);
        p.drawEllipse(box);
    }

private:
    int _diameter;
    QColor _color;
};

QCoro::Task<void> runFilterSheet(QPointer<QWidget> context, QList<SingleChoiceSheet::Option> options, QVariant current,
                                 SingleChoiceSheet::Options sheet, std::function<void(QVariant)> onSelect)
{
    const std::optional<QVariant> chosen = co_await SingleChoiceSheet::pick(context, options, current, sheet);
    if (chosen && onSelect)
        onSelect(*chosen);
}
} // namespace

void showSingleVendorFilterSheet(QWidget* context, QVariant current, bool dark, QList<SingleChoiceSheet::Option> options,
                                 std::function<void(QVariant)> onSelect, QString title)
{
    SingleChoiceSheet::Options sheet;
    sheet.title = std::move(title);
    sheet.dark = dark;
    fireAndForget(runFilterSheet(context, std::move(options), std::move(current), sheet, std::move(onSelect)),
                  QStringLiteral("maintenance"));
}

void showSingleFilterSheet(QWidget* context, std::optional<QString> current, bool dark, QList<SingleChoiceSheet::Option> options,
                           std::function<void(std::optional<QString>)> onSelect, QString title)
{
    std::function<void(QVariant)> select = [onSelect](QVariant v) {
        if (onSelect)
            onSelect(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
    };
    showSingleVendorFilterSheet(context, current ? QVariant(*current) : QVariant(), dark, std::move(options), select,
                                std::move(title));
}

QWidget* buildMobilePriorityDot(const std::optional<QString>& priority, const QColor& color)
{
    const bool urgent = priority && priority->toLower() == QLatin1String("urgent");
    return new PriorityDot(urgent ? 9 : 7, color, urgent);
}

void buildInputDecoration(QLineEdit* field, const QString& hint, bool dark)
{
    field->setPlaceholderText(hint);
    const QColor primary = ThemeController::current().primary;
    field->setStyleSheet(QStringLiteral("QLineEdit{background:%1;border:1px solid %2;border-radius:8px;padding:12px 14px;"
                                        "font-size:13px;}QLineEdit:focus{border:1.5px solid %3;}")
                             .arg(dark ? "#303030" : "#FAFAFA", dark ? "#505050" : "#E0E0E0", UiKit::css(primary)));
}

} // namespace MaintenanceListControls
