/*
 * Builds the controls of a list page's filter bar and keeps their look in step with its state.
 * Most builders return a widget without a parent for the caller to place, and some hand back a
 * second widget or layout through a pointer. The matching setters take those widgets again later
 * to show a page size, an active filter, a new label or a running download. Accessible names are
 * set together with the texts, so the two have to be changed together.
 */
#include "ui/widgets/filter_widgets.h"

#include "foundation/i18n/translations.h"
#include "foundation/list/export_flow.h"
#include "ui/dialogs/loading_card.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace FilterWidgets {

QComboBox* pageSizeBox(const QString& objectName, const QList<int>& sizes, int current, std::function<void(int)> choose)
{
    auto* box = new QComboBox();
    box->setObjectName(objectName);
    box->setAccessibleName(QStringLiteral("Rows"));
    // The number is stored as item data as well; selecting and reporting a size both use the data,
    // not the text.
    for (const int n : sizes)
        box->addItem(QString::number(n), n);
    showPageSize(box, current);
    // activated comes from a user's choice, not from setCurrentIndex, so showPageSize can update
    // the box without calling back. The callback must not be empty.
    QObject::connect(box, &QComboBox::activated, box, [box, choose](int index) { choose(box->itemData(index).toInt()); });
    return box;
}

// A size that is not offered gives -1 from findData and falls back to the first entry: with 10, 25
// and 50, asking for 30 shows 10.
void showPageSize(QComboBox* box, int size) { box->setCurrentIndex(std::max(0, box->findData(size))); }

QWidget* labelledField(const QString& label, QWidget* field)
{
    auto* box = new QWidget();
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(PlainLabel::make(label, 12, 700, Material::grey600));
    col->addWidget(field);
    // Replaces a name the field had before, so set a different one after this call.
    field->setAccessibleName(label);
    return box;
}

namespace {
// Labelled fields in one row without margins, aligned at their bottoms.
QWidget* labelledLine(const QString& name, const QList<QPair<QString, QWidget*>>& fields, int stretch, int spacing,
                      QHBoxLayout** row)
{
    auto* bar = new QWidget();
    bar->setObjectName(name);
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    // Bottom alignment keeps the fields on one line even where a label is taller.
    for (const auto& [label, field] : fields)
        line->addWidget(labelledField(label, field), stretch, Qt::AlignBottom);
    if (row)
        *row = line;
    return bar;
}
} // namespace

QWidget* labelledStrip(const QString& name, const QList<QPair<QString, QWidget*>>& fields, const QList<QWidget*>& trailing,
                       int spacing)
{
    QHBoxLayout* row = nullptr;
    QWidget* strip = labelledLine(name, fields, 1, spacing, &row);
    // Trailing controls get stretch 0 and keep their own width, while the fields share what is
    // left.
    for (QWidget* control : trailing)
        row->addWidget(control, 0, Qt::AlignBottom);
    return strip;
}

// Fields keep their natural width here. A caller that wants to add more controls passes `row` and
// gets the layout back; null is fine otherwise.
QWidget* labelledRow(const QString& objectName, const QList<QPair<QString, QWidget*>>& fields, QHBoxLayout** row)
{
    return labelledLine(objectName, fields, 0, 12, row);
}

void restWhileExporting(QWidget* control, ExportFlow* flow)
{
    // The signal tells of changes only, so an export already running has to be read here first.
    control->setEnabled(!flow->isBusy());
    // The end of an export enables the control whatever its state was before, so it should have no
    // other reason to be disabled. The connection goes away with the control.
    QObject::connect(flow, &ExportFlow::busyChanged, control, [control](bool busy) { control->setEnabled(!busy); });
}

// A negative width leaves the width to the layout. A field whose own style sheet already mentions
// barField is not extended, so repeated calls do not pile up rules.
void fitBarField(QWidget* field, int width)
{
    const AppTheme theme = ThemeController::current();
    field->setProperty("barField", true);
    if (width >= 0)
        field->setFixedWidth(width);
    field->setFixedHeight(theme.fieldHeight);
    // A field with a style sheet of its own (the kit's search field) would
    // keep its roomy padding over the window's rule: it takes the rule too.
    if (const QString own = field->styleSheet(); !own.isEmpty() && !own.contains(QLatin1String("barField")))
        field->setStyleSheet(own + QLatin1Char(' ') + theme.barFieldStyle());
    // The property only takes effect once the style sheet is applied again.
    field->style()->unpolish(field);
    field->style()->polish(field);
}

// Dark and light differ in colours alone; sizes and corners are shared.
QString desktopInputStyle(bool dark)
{
    return QStringLiteral("QLineEdit, QComboBox { background:%1; border:1px solid %2; border-radius:12px; padding:8px 12px;"
                          " font-size:12px; } QLineEdit:focus, QComboBox:focus { border-color:%3; }")
        .arg(dark ? UiKit::css(Material::grey800) : QStringLiteral("#FFFFFF"),
             dark ? UiKit::css(Material::grey700) : UiKit::css(Material::grey300),
             dark ? UiKit::css(Material::grey600) : UiKit::css(Material::grey400));
}

// A missing status and any text other than "active" get the second colour. Case does not matter,
// but surrounding spaces do.
QColor statusChipColor(const std::optional<QString>& status)
{
    return status && status->compare(QLatin1String("active"), Qt::CaseInsensitive) == 0 ? QColor(0x2E7D32)
                                                                                        : QColor(0xC62828);
}

QString statusChipText(const std::optional<QString>& status)
{
    // An empty but present status stays empty; "N/A" stands just for a missing one.
    return status ? status->toUpper() : QStringLiteral("N/A");
}

QPushButton* filterChip(bool dark, const QString& label, bool dropDown, const QString& icon)
{
    const QColor ink = dark ? QColor(Qt::white) : ThemeController::current().textPrimary;
    auto* chip = new QPushButton(label);
    chip->setAccessibleName(label);
    chip->setStyleSheet(QStringLiteral("QPushButton { background:transparent; border:1px solid %1; border-radius:16px;"
                                       " padding:6px 12px; color:%2; }")
                            .arg(UiKit::css(dark ? Material::grey700 : Material::grey300), UiKit::css(ink)));
    // The arrow takes the button's single icon place, so `icon` has no effect on a drop-down chip.
    if (dropDown) {
        // The arrow follows the label.
        chip->setIcon(UiKit::icon(QStringLiteral("chevron-down"), QStringLiteral("chevron-down"), ink, 16));
        chip->setLayoutDirection(Qt::RightToLeft);
    } else if (!icon.isEmpty()) {
        chip->setIcon(UiKit::icon(icon, icon, ink, 16));
    }
    return chip;
}

// The explicit accessible name hides the button's text from assistive tools, so changing the text
// alone would leave the old label being read out.
void setChipLabel(QPushButton* chip, const QString& label)
{
    chip->setText(label);
    chip->setAccessibleName(label);
}

QAction* clearIcon(QLineEdit* field, std::function<void()> cleared)
{
    // Qt's own clear button would stand beside this one.
    field->setClearButtonEnabled(false);
    auto* clear = field->addAction(UiKit::icon(QStringLiteral("x"), QStringLiteral("x"), Material::grey600, 16),
                                   QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("searchClearAction"));
    clear->setText(QStringLiteral("Clear"));
    clear->setToolTip(QStringLiteral("Clear"));
    clear->setVisible(!field->text().isEmpty());
    // Follows changes made by code as well as typing, so the icon is right after a filter reset
    // too.
    QObject::connect(field, &QLineEdit::textChanged, clear, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    // clear() emits textChanged first, so `cleared` runs after the field's other listeners have
    // seen the empty text. An empty callback is allowed.
    QObject::connect(clear, &QAction::triggered, field, [field, cleared = std::move(cleared)] {
        field->clear();
        if (cleared)
            cleared();
    });
    return clear;
}


QWidget* removableChip(const QString& name, const QString& text, const QColor& color, const QString& icon,
                       std::function<void()> remove)
{
    auto* chip = new QWidget();
    chip->setObjectName(name);
    QColor tint = color;
    tint.setAlphaF(0.12);
    // The name becomes a style sheet selector, so it has to be a valid identifier; the selector
    // keeps the fill off the chip's children.
    chip->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 14px; }").arg(name, UiKit::css(tint)));
    chip->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 4, 4);
    row->setSpacing(6);
    if (!icon.isEmpty())
        row->addWidget(UiKit::iconLabel(icon, icon, color, 14));
    row->addWidget(PlainLabel::make(text, 12, 600, color, name + QStringLiteral("Text")));
    auto* x = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Remove ") + text, color, 14);
    x->setObjectName(name + QStringLiteral("Remove"));
    // A click just calls `remove`, which must not be empty. The chip does not take itself away;
    // that is up to the callback.
    QObject::connect(x, &QToolButton::clicked, chip, [remove = std::move(remove)] { remove(); });
    row->addWidget(x);
    return chip;
}

QToolButton* filtersButton(const QString& name, QWidget** dot, const FiltersButtonLook& look)
{
    const AppTheme theme = ThemeController::current();
    auto* button = UiKit::iconButton(QStringLiteral("adjustments"), QStringLiteral("filter"), QStringLiteral("Filters"),
                                     theme.textPrimary, look.icon);
    button->setObjectName(name);
    button->setAccessibleName(QStringLiteral("Filters"));
    button->setFixedSize(look.size, look.size);
    // Kept on the button so that setFiltersActive can draw the same corners when it rewrites the
    // style sheet.
    button->setProperty("filtersRadius", look.radius);
    button->setAttribute(Qt::WA_StyledBackground);
    // The dot is a child placed by hand, outside any layout. It is not hidden here, so call
    // setFiltersActive once to settle the first look.
    auto* mark = new QWidget(button);
    mark->setObjectName(look.dotName.isEmpty() ? name + QStringLiteral("Dot") : look.dotName);
    // A fifth of the button, 3 px in from its top right corner.
    const int side = (look.size + 2) / 5;
    // For a button of 40 the side is 42 / 5 = 8, so the dot starts at x = 40 - 8 - 3 = 29. Adding
    // 2 before dividing rounds to the nearest pixel.
    mark->setGeometry(look.size - side - 3, 3, side, side);
    mark->setAttribute(Qt::WA_StyledBackground);
    mark->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(UiKit::css(Material::orange)).arg(side / 2));
    *dot = mark;
    return button;
}

void setFiltersActive(QToolButton* button, QWidget* dot, bool active)
{
    const AppTheme theme = ThemeController::current();
    const QVariant radius = button->property("filtersRadius");
    // 8 serves buttons that did not come from filtersButton and carry no radius.
    const QString corner = QString::number(radius.isValid() ? radius.toInt() : 8);
    dot->setVisible(active);
    button->setProperty("marked", active);
    // An icon has its colour baked in, so it is made again for each state, at the size the button
    // already uses.
    button->setIcon(UiKit::icon(QStringLiteral("adjustments"), QStringLiteral("filter"), active ? QColor(Qt::white) : theme.textPrimary,
                                button->iconSize().width()));
    button->setStyleSheet(active ? QStringLiteral("QToolButton { background: %1; border: 1px solid %1; border-radius: %2px; }")
                                       .arg(UiKit::css(theme.primary), corner)
                                 : QStringLiteral("QToolButton { background: transparent; border: 1px solid %1; border-radius: %2px; }")
                                       .arg(UiKit::css(theme.divider), corner));
}

QToolButton* refreshButton(const QString& name, const QString& spinnerName, QWidget** spinner)
{
    const AppTheme theme = ThemeController::current();
    auto* refresh = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"),
                                      theme.textPrimary, 20);
    refresh->setObjectName(name);
    refresh->setAccessibleName(QStringLiteral("Refresh"));
    refresh->setFixedSize(40, 40);
    auto* spin = new DotSpinner(theme.primary, 28);
    spin->setObjectName(spinnerName);
    spin->setAccessibleName(QStringLiteral("Loading"));
    // The same 40 x 40 as the button, so swapping one for the other does not move the bar.
    spin->setFixedSize(40, 40);
    // Hidden explicitly, so showing its parent later does not reveal it.
    spin->hide();
    *spinner = spin;
    return refresh;
}

QPushButton* downloadButton(const QString& name)
{
    QPushButton* b = commandButton(name, trKey(QStringLiteral("download")), QStringLiteral("download"));
    // The tooltip repeats the translated text that commandButton was given.
    b->setToolTip(b->text());
    return b;
}

QPushButton* commandButton(const QString& name, const QString& text, const QString& icon)
{
    auto* b = new QPushButton(text);
    if (!icon.isEmpty())
        b->setIcon(UiKit::icon(icon, icon, Qt::white, 18));
    b->setObjectName(name);
    b->setAccessibleName(text);
    UiKit::styleFilledButton(b, ThemeController::current().primary, 10, 14);
    b->setFixedHeight(40);
    return b;
}

QPushButton* linkButton(const QString& name, const QString& text, const QColor& colour, const QString& icon, int padding)
{
    auto* b = new QPushButton(text);
    if (!icon.isEmpty())
        b->setIcon(UiKit::icon(icon, icon, colour, 16));
    b->setObjectName(name);
    b->setAccessibleName(text);
    b->setFlat(true);
    b->setFixedHeight(40);
    // A padding of 8 adds " padding: 0 8px;" to the rule; 0 or less adds nothing and leaves the
    // style's default.
    const QString sides = padding > 0 ? QStringLiteral(" padding: 0 %1px;").arg(padding) : QString();
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none;%2 }").arg(UiKit::css(colour), sides));
    return b;
}

void setDownloading(QPushButton* button, bool busy)
{
    // The icon is the one downloadButton starts with, so the end of a download restores the same
    // look.
    setBusy(button, busy, QStringLiteral("download"), QStringLiteral("Downloading"));
}

void setBusy(QPushButton* button, bool busy, const QString& icon, const QString& busyName)
{
    // Disabled while busy, so a second click cannot start the work again.
    button->setEnabled(!busy);
    // The icon makes room for the spinner and comes back white at 18 px, as commandButton draws
    // it.
    button->setIcon(busy ? QIcon() : UiKit::icon(icon, icon, Qt::white, 18));
    // The spinner is made on the first call, even with busy false, and reused later. `busyName` is
    // therefore taken from that first call alone.
    auto* spin = button->findChild<DotSpinner*>(QString(), Qt::FindDirectChildrenOnly);
    if (!spin) {
        spin = new DotSpinner(Qt::white, 16, button);
        spin->setAccessibleName(busyName);
        // Placed for a button 40 px high: 12 above, 16 of spinner and 12 below.
        spin->move(10, 12);
    }
    spin->setVisible(busy);
}

} // namespace FilterWidgets
