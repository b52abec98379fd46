/*
 * Builds the filter sheets, priority dots and search bars that maintenance lists share. Opening a
 * sheet runs from a declared filter through the text version to the QVariant version, which starts
 * a coroutine and returns; the choice comes back later through the callback. "All" travels as an
 * invalid QVariant and reaches text callers as an empty optional, while a dismissed sheet calls
 * nothing. The dot widget and painted cards use one paint routine, so size and glow agree. The
 * bars are configured in full before they are built, and the narrow field is styled afterwards.
 */
#include "maintenance/screens/maintenance_list_controls.h"

#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/ui_kit.h"

#include <QLineEdit>
#include <QPainter>
#include <QRadialGradient>
#include <QPointer>

namespace MaintenanceListControls {

namespace {
bool isUrgentPriority(const std::optional<QString>& priority)
{
    return priority && priority->toLower() == QLatin1String("urgent");
}

// Fixed-size widget around paintPriorityDot. It keeps its own copies of priority and colour, so a
// changed request needs a new dot.
class PriorityDot : public QWidget {
public:
    PriorityDot(const std::optional<QString>& priority, const QColor& color) : _priority(priority), _color(color)
    {
        setObjectName(QStringLiteral("priorityDot"));
        const bool glow = isUrgentPriority(priority);
        // The properties describe the dot itself, since the widget's size also counts the glow.
        setProperty("diameter", priorityDotDiameter(priority));
        setProperty("glow", glow);
        // Room for the glow's spread of 1 and blur of 8 on both sides: 9 + 2 * 9 = 27 px when
        // urgent, otherwise just 7. It must match the outer radius in paintPriorityDot (13.5), or
        // the halo is clipped.
        const int room = priorityDotDiameter(priority) + (glow ? 2 * (8 + 1) : 0);
        setFixedSize(room, room);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The centre is taken in floating point because QRect::center() rounds to whole pixels,
        // which would shift a dot of odd size off the middle.
        paintPriorityDot(p, QRectF(rect()).center(), _priority, _color);
    }

private:
    std::optional<QString> _priority;
    QColor _color;
};

// Parameters are taken by value because the coroutine outlives the call that starts it; references
// would dangle once it suspends. Whatever `onSelect` captures must likewise still be alive when
// the sheet closes.
QCoro::Task<void> runFilterSheet(QPointer<QWidget> context, QList<SingleChoiceSheet::Option> options, QVariant current,
                                 SingleChoiceSheet::Options sheet, std::function<void(QVariant)> onSelect)
{
    const std::optional<QVariant> chosen = co_await SingleChoiceSheet::pick(context, options, current, sheet);
    // Two kinds of nothing differ here: no value means the sheet was dismissed, while a value
    // holding an invalid QVariant means "All" and is passed on.
    if (chosen && onSelect)
        onSelect(*chosen);
}
} // namespace

void showSingleVendorFilterSheet(QWidget* context, QVariant current, bool dark, QList<SingleChoiceSheet::Option> options,
                                 std::function<void(QVariant)> onSelect, QString title)
{
    SingleChoiceSheet::Options sheet;
    sheet.title = std::move(title);
    sheet.allLabel = trKey(QStringLiteral("all"));
    sheet.dark = dark;
    fireAndForget(runFilterSheet(context, std::move(options), std::move(current), sheet, std::move(onSelect)),
                  QStringLiteral("maintenance"));
}

void showSingleFilterSheet(QWidget* context, std::optional<QString> current, bool dark, QList<SingleChoiceSheet::Option> options,
                           std::function<void(std::optional<QString>)> onSelect, QString title)
{
    // This wrapper is never empty, so the check in runFilterSheet always passes and an empty
    // `onSelect` has to be caught inside. An invalid variant turns back into an empty optional,
    // the reverse of how `current` is passed below.
    std::function<void(QVariant)> select = [onSelect](QVariant v) {
        if (onSelect)
            onSelect(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
    };
    showSingleVendorFilterSheet(context, current ? QVariant(*current) : QVariant(), dark, std::move(options), select,
                                std::move(title));
}

QList<QPair<QString, QString>> optionTexts(const QList<MaintenanceController::Option>& options)
{
    QList<QPair<QString, QString>> out;
    for (const auto& o : options)
        out.append({o.value, trKey(o.label)});
    return out;
}

QList<QPair<QString, QString>> optionTexts(const QStringList& keys)
{
    QList<QPair<QString, QString>> out;
    // Each key serves as both the stored value and the translation key.
    for (const QString& k : keys)
        out.append({k, trKey(k)});
    return out;
}

void showChoiceSheet(QWidget* context, const FilterSet::Choice& choice)
{
    QList<SingleChoiceSheet::Option> options;
    // The options are asked for at each opening, so the sheet lists what the filter offers at that
    // moment.
    for (const auto& [value, text] : choice.options())
        options.append({value, text});
    showSingleFilterSheet(context, choice.current(), ThemeController::currentIsDark(), options, choice.choose, choice.label);
}

int priorityDotDiameter(const std::optional<QString>& priority) { return isUrgentPriority(priority) ? 9 : 7; }

void paintPriorityDot(QPainter& p, const QPointF& centre, const std::optional<QString>& priority, const QColor& color)
{
    // List cards pass in their own painter, so its pen, brush and render hints are put back at the
    // end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal r = priorityDotDiameter(priority) / 2.0;
    if (isUrgentPriority(priority)) {
        // The glow: the colour at 28 %, spread by 1 and blurred over 8.
        QColor halo = color;
        halo.setAlphaF(0.28);
        // The fade ends in the same colour at zero alpha, so the halo thins out without shifting
        // in hue.
        QColor clear = color;
        clear.setAlphaF(0);
        const qreal outer = r + 1 + 8;
        QRadialGradient glow(centre, outer);
        glow.setColorAt(0, halo);
        // The halo stays at full strength up to the spread edge and then fades: for an urgent dot
        // r is 4.5, so this stop lies at 5.5 / 13.5, about 0.41.
        glow.setColorAt((r + 1) / outer, halo);
        glow.setColorAt(1, clear);
        p.setBrush(glow);
        p.drawEllipse(centre, outer, outer);
    }
    // The solid dot is drawn after the glow, which would otherwise tint it.
    p.setBrush(color);
    p.drawEllipse(centre, r, r);
    p.restore();
}

// The dot is created without a parent, so the caller has to place it in a layout or give it one.
QWidget* buildMobilePriorityDot(const std::optional<QString>& priority, const QColor& color)
{
    return new PriorityDot(priority, color);
}

RegisterBars* listBars(ListPageScaffold* page, FilterSet filters, const QString& searchName, const QString& hintKey,
                       QList<QPair<QString, int>> widths, const QString& resetName, const QString& resetText,
                       std::function<void(const FilterSet::Choice&)> openChoice, bool narrowAtOnce)
{
    RegisterBars::Options o;
    o.wideSearch.objectName = searchName;
    o.wideSearch.placeholder = trKey(hintKey);
    o.wideSearch.clearAtOnce = true;
    // The copy carries over the hint and clearAtOnce, so shared search settings belong above this
    // line and those of a single field below it.
    o.narrowSearch = o.wideSearch;
    o.narrowSearch.objectName = searchName + QStringLiteral("Narrow");
    o.narrowSearch.atOnce = narrowAtOnce;
    o.searchCaption = trKey(QStringLiteral("search"));
    o.boxWidths = std::move(widths);
    o.boxHint.clear();
    o.resetName = resetName;
    o.resetText = resetText;
    o.resetChipName = QStringLiteral("resetChip");
    o.resetChipText = trKey(QStringLiteral("reset"));
    o.openChoice = std::move(openChoice);
    auto* bars = new RegisterBars(page, std::move(filters), o);
    // The narrow field is reached through the finished bars, so its look can only be applied after
    // construction.
    buildInputDecoration(bars->narrowSearch(), trKey(hintKey), ThemeController::currentIsDark());
    return bars;
}

// Colours are written into the style sheet as they are now, so a theme change needs another call.
// `dark` picks fill and outline, while the focus colour comes from the current theme.
void buildInputDecoration(QLineEdit* field, const QString& hint, bool dark)
{
    field->setPlaceholderText(hint);
    const QColor primary = ThemeController::current().primary;
    field->setStyleSheet(QStringLiteral("QLineEdit{background:%1;border:1px solid %2;border-radius:8px;padding:12px 14px;"
                                        "font-size:13px;}QLineEdit:focus{border:1.5px solid %3;}")
                             .arg(dark ? "#303030" : "#FAFAFA", dark ? "#505050" : "#E0E0E0", UiKit::css(primary)));
}

} // namespace MaintenanceListControls
