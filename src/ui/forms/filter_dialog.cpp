/*
 * Holds the filter choices in _pending while the user edits them, and gives them back only when
 * Apply is pressed. The caller constructs the dialog, adds controls with the add helpers and then
 * awaits open(). Each helper shows what _pending holds for its key and writes the user's changes
 * back through setPending. The dialog's own buttons end in finish(), which reports the map and
 * closes the layer with a code; open() turns that code into an outcome.
 */
#include "ui/forms/filter_dialog.h"

#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_range_picker.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Box or panel is decided here once, from the width at this moment; open() relies on the same
// answer, so a later resize does not switch between them.
FilterDialog::FilterDialog(const QVariantMap& applied, const Options& options, const QWidget* context)
    : _options(options), _pending(applied), _asPanel(Responsive::isMobile(context))
{
    setObjectName(options.objectName);
    setAccessibleName(options.title);
    const AppTheme theme = ThemeController::current();
    if (!_asPanel) {
        UiKit::dialogSurface(this, options.objectName, options.title);
        // Leaves 32 pixels of the screen width free: a width of 900 on a screen 800 wide becomes
        // 768.
        setFixedWidth(int(std::min<double>(options.width, Responsive::screenWidth(context) - 32)));
    }
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(0);
    auto* header = new QHBoxLayout();
    header->addWidget(PlainLabel::make(options.title, 18, 700, theme.textPrimary, QStringLiteral("filterTitle")), 1);
    _clear = new QPushButton(options.clearLabel);
    _clear->setObjectName(QStringLiteral("clearFiltersButton"));
    _clear->setFlat(true);
    _clear->setCursor(Qt::PointingHandCursor);
    _clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 10px; font-weight: 600; }")
                              .arg(UiKit::css(Material::red)));
    header->addWidget(_clear);
    auto* close = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.textPrimary, 20);
    close->setObjectName(QStringLiteral("closeFiltersButton"));
    header->addWidget(close);
    col->addLayout(header);
    col->addSpacing(16);
    // Sections are added to this inner layout, so they stay between the header and the Apply
    // button however late they come.
    _body = new QVBoxLayout();
    _body->setSpacing(12);
    col->addLayout(_body);
    col->addSpacing(24);
    _apply = new QPushButton(options.applyLabel);
    _apply->setObjectName(QStringLiteral("applyFiltersButton"));
    _apply->setFixedHeight(48);
    _apply->setDefault(true);
    UiKit::styleFilledButton(_apply, theme.primary, 10, 15);
    col->addWidget(_apply);

    connect(_apply, &QPushButton::clicked, this, [this] { finish(ModalHost::Accepted); });
    connect(_clear, &QPushButton::clicked, this, [this] { finish(clearedCode); });
    connect(close, &QToolButton::clicked, this, [this] { finish(ModalHost::Rejected); });
    // The first filter, past the header's clear and close buttons.
    PageFocus::setFirst(this, [this, close]() -> QWidget* {
        // Looked up when asked for, not now, because the filters are added after the constructor
        // has run.
        for (QWidget* w : PageFocus::tabStops(this))
            if (w != _clear && w != close)
                return w;
        return _apply;
    });
}

void FilterDialog::setPending(const QString& key, const QVariant& value)
{
    // Only an invalid value or an empty string means "all"; false and 0 are real choices. The type
    // is tested first because other types, a list for example, can also turn into an empty string.
    const bool none = !value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
    // Setting what is already there ends here, so pendingChanged is emitted for real changes only.
    if (none ? !_pending.contains(key) : _pending.value(key) == value)
        return;
    if (none)
        _pending.remove(key);
    else
        _pending.insert(key, value);
    // An empty string goes out as an invalid value, so listeners have one form of "no value" to
    // handle.
    Q_EMIT pendingChanged(key, none ? QVariant() : value);
}

QString FilterDialog::fieldName(const QString& key) const { return key + QStringLiteral("Filter"); }

void FilterDialog::addSection(const QString& label, QWidget* control)
{
    auto* box = new QVBoxLayout();
    box->setSpacing(6);
    if (!label.isEmpty())
        box->addWidget(PlainLabel::make(label, 13, 600, ThemeController::current().textPrimary));
    box->addWidget(control);
    // A control that already names itself keeps its name.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label);
    _body->addLayout(box);
}

QComboBox* FilterDialog::addChoice(const QString& key, const QString& label, const QString& allLabel,
                                   const QList<Choice>& choices)
{
    auto* combo = new QComboBox();
    combo->setObjectName(fieldName(key));
    combo->setAccessibleName(label);
    combo->setStyleSheet(UiKit::fieldStyle());
    combo->addItem(allLabel, QVariant());
    for (const Choice& c : choices)
        combo->addItem(c.label, c.value);
    // findData answers -1 for a value that is not among the choices; the max below turns that into
    // 0, the entry for "all".
    const int at = _pending.contains(key) ? combo->findData(_pending.value(key)) : 0;
    combo->setCurrentIndex(std::max(0, at));
    // activated is sent for the user's choice only, so the setCurrentIndex above writes nothing
    // back. The first entry has no data, so choosing it removes the key.
    connect(combo, &QComboBox::activated, this, [this, key, combo](int index) { setPending(key, combo->itemData(index)); });
    addSection(label, combo);
    return combo;
}

PickField* FilterDialog::addPick(const QString& key, const QString& labelKey, const QString& label,
                                 SearchablePickList::Loader loader, SearchablePickList::Options options)
{
    auto* field = new PickField(fieldName(key), label, std::move(loader), std::move(options));
    field->setValue(_pending.value(key), labelKey.isEmpty() ? QString() : _pending.value(labelKey).toString());
    connect(field, &PickField::picked, this, [this, key, labelKey](const QVariant& value, const QString& text) {
        setPending(key, value);
        // The text goes when the value goes, so no label is left behind for a filter that is no
        // longer set.
        if (!labelKey.isEmpty())
            setPending(labelKey, value.isValid() ? QVariant(text) : QVariant());
    });
    addSection(label, field);
    return field;
}

void FilterDialog::addDateRange(const QString& startKey, const QString& endKey, const QString& label,
                                QDate firstDate, QDate lastDate)
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* start = new DateField(fieldName(startKey), QStringLiteral("Start Date"));
    auto* end = new DateField(fieldName(endKey), QStringLiteral("End Date"));
    layout->addWidget(start, 1);
    layout->addWidget(end, 1);
    // A missing key or a text that is no ISO date reads as no date.
    auto read = [this](const QString& key) -> std::optional<QDate> {
        const QDate d = QDate::fromString(_pending.value(key).toString(), Qt::ISODate);
        return d.isValid() ? std::optional(d) : std::nullopt;
    };
    // Each picker stops at the other date, so the start never passes the end.
    auto bound = [=] {
        // With an end of 2025-03-10 the start can be picked up to that day; without an end it can
        // go up to lastDate. The lambda holds copies of the pointers, so the handlers below can
        // keep using it after this method returns.
        start->setBounds(firstDate, end->date().value_or(lastDate));
        end->setBounds(start->date().value_or(firstDate), lastDate);
    };
    start->setDate(read(startKey));
    end->setDate(read(endKey));
    // Comes after both dates are set, since each picker's limit is read from the other one.
    bound();
    connect(start, &DateField::dateEdited, this, [=, this](std::optional<QDate> d) {
        setPending(startKey, d ? QVariant(d->toString(Qt::ISODate)) : QVariant());
        bound();
    });
    connect(end, &DateField::dateEdited, this, [=, this](std::optional<QDate> d) {
        setPending(endKey, d ? QVariant(d->toString(Qt::ISODate)) : QVariant());
        bound();
    });
    addSection(label, row);
}

void FilterDialog::finish(int code)
{
    // Must come before the close: open() takes the values from this signal and reads them as soon
    // as the layer has closed.
    Q_EMIT decided(code, _pending);
    if (SlideUpPanel* panel = SlideUpPanel::panelOf(this))
        panel->close(code);
    else if (ModalHost* host = ModalHost::hostOf(this))
        host->finish(code);
}

QCoro::Task<FilterDialog::Result> FilterDialog::open(FilterDialog* dialog, QWidget* context)
{
    // The filters were added after the Apply button was made: Tab reaches them first.
    PageFocus::placeLast(dialog, {dialog->_apply});
    // Shared between the handler and this coroutine, so the answer can be read after the wait
    // without touching the dialog.
    auto values = std::make_shared<QVariantMap>();
    connect(dialog, &FilterDialog::decided, dialog, [values](int, const QVariantMap& pending) { *values = pending; });
    int code;
    if (dialog->_asPanel) {
        SlideUpPanel::Options options;
        options.objectName = QStringLiteral("FilterPanel");
        code = co_await SlideUpPanel::open(new SlideUpPanel(dialog, options), context);
    } else {
        code = co_await DialogUtils::showDialog(dialog, {}, context);
    }
    // Starts as Dismissed with no values and stays so for any code other than the two below, as
    // when the close button was pressed. Cleared carries no values either, although the signal
    // delivered the pending ones.
    Result result;
    if (code == ModalHost::Accepted) {
        result.outcome = Outcome::Applied;
        result.values = *values;
    } else if (code == clearedCode) {
        result.outcome = Outcome::Cleared;
    }
    co_return result;
}
