/*
 * Builds the controls for one declared list of filters in three shapes: bar controls, chips and
 * the rows of a slide-up sheet. No filter value is stored here: controls read it through the
 * entry's callbacks and hand a pick back the same way. Later updates find controls by object names
 * made from the entry's key, so building and refreshing must use the same names. The sheet either
 * applies changes in place, or closes with a code that openSheet turns into the action to run once
 * the panel is gone.
 */
#include "ui/list/filter_set.h"

#include "foundation/async.h"
#include "foundation/i18n/app_translations.h"
#include "foundation/i18n/translations.h"
#include "foundation/list/paged_list.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/single_choice_sheet.h"
#include "ui/icons/icons.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {
QString capitalised(const QString& key) { return key.left(1).toUpper() + key.mid(1); }

// Without a name of its own, a choice with the key "status" gets "sheetStatusBox", which differs
// from the bar's "statusBox". addSheetRows sets this name and sheetReshow searches for it, so both
// must go through here.
QString sheetBoxName(const FilterSet::Choice& c)
{
    return c.sheetName.isEmpty() ? QStringLiteral("sheet") + capitalised(c.key) + QStringLiteral("Box") : c.sheetName;
}

QString shownNow(const QString& text) { return FilterSet::shownNow(text); }

// The "All" item, the options, and the current value (added when the options lack it).
void fillChoiceBox(QComboBox* box, const FilterSet::Choice& c, bool inSheet = false)
{
    box->clear();
    // The "All" item carries no data and sits at index 0; valueAt relies on the missing data to
    // report "no filter".
    box->addItem(shownNow(inSheet && !c.sheetAllText.isEmpty() ? c.sheetAllText : c.allText));
    for (const auto& [value, text] : c.options())
        box->addItem(text, value);
    if (const std::optional<QString> now = c.current()) {
        // A current value that the options lack, for instance because they have changed since, is
        // appended so that the box can still show it instead of falling back to "All".
        if (box->findData(*now) < 0)
            box->addItem(c.shown ? c.shown(*now) : *now, *now);
        box->setCurrentIndex(box->findData(*now));
    } else {
        box->setCurrentIndex(0);
    }
}

QComboBox* choiceBox(const FilterSet::Choice& c, const QString& name)
{
    auto* box = new QComboBox();
    box->setObjectName(name);
    box->setStyleSheet(UiKit::fieldStyle());
    fillChoiceBox(box, c);
    return box;
}

QString chipTextOf(const FilterSet::Choice& c)
{
    const std::optional<QString> now = c.current();
    if (!now)
        return shownNow(c.label);
    return c.chipText ? c.chipText(*now) : *now;
}

// An item without data, which is the "All" item, or an index of -1 gives no value; choose then
// receives nullopt and the filter is removed.
std::optional<QString> valueAt(QComboBox* box, int index)
{
    const QVariant v = box->itemData(index);
    return v.isValid() ? std::optional(v.toString()) : std::nullopt;
}

// An opener's button shows what is chosen (in blue on the bar), else its own text.
void showOpener(QPushButton* b, const FilterSet::Opener& o, bool inSheet)
{
    const QString chosen = o.chosenText();
    const QString idle = shownNow(inSheet ? o.sheetText : o.barText);
    // Blue marks a set filter on the bar alone; in the sheet the icon keeps the theme's colour
    // whether or not something is chosen.
    const bool blue = !inSheet && !chosen.isEmpty();
    b->setIcon(Icons::icon(o.icon, blue ? Material::blue : inSheet ? ThemeController::current().iconColor : Material::grey700, 18));
    b->setText(chosen.isEmpty() ? idle : chosen);
    // The empty style sheet matters when a filter is cleared: it takes away the blue that an
    // earlier call put on the same button.
    b->setStyleSheet(blue ? QStringLiteral("QPushButton { color: %1; }").arg(UiKit::css(Material::blue)) : QString());
    if (!o.accessibleName.isEmpty())
        b->setAccessibleName(shownNow(o.accessibleName));
}

// The sheet's drop-down shows the current value, or its "All" text as a hint.
void showSheetChoice(QComboBox* box, const FilterSet::Choice& c)
{
    const QSignalBlocker quiet(box);
    fillChoiceBox(box, c, true);
    box->setPlaceholderText(shownNow(c.sheetAllText.isEmpty() ? c.allText : c.sheetAllText));
    // Filling the box has selected the "All" item at index 0. An index of -1 makes the placeholder
    // appear instead, while "All" stays in the list to be picked.
    if (!c.current())
        box->setCurrentIndex(-1);
}
}

QList<QWidget*> FilterSet::barControls(QWidget* owner) const
{
    QList<QWidget*> out;
    for (const auto& [label, control] : labelledControls(owner))
        out.append(control);
    return out;
}

QList<QPair<QString, QWidget*>> FilterSet::barFields(QWidget* owner) const
{
    QList<QPair<QString, QWidget*>> out = labelledControls(owner);
    for (int i = 0; i < out.size(); ++i)
        if (const Entry& e = _choices.at(i); e.choice && !e.choice->barName.isEmpty())
            out[i].first = shownNow(e.choice->barName);
    return out;
}

// The controls are returned without a parent, for the caller to place in a layout. A group may add
// several pairs, the other kinds add one. An entry that is no group, field or choice must hold an
// opener, which is dereferenced without a check.
QList<QPair<QString, QWidget*>> FilterSet::labelledControls(QWidget* owner) const
{
    QList<QPair<QString, QWidget*>> out;
    for (const Entry& e : _choices) {
        if (e.group) {
            out.append(e.group->make(owner, false));
            continue;
        }
        if (e.field) {
            out.append({e.field->label, e.field->make()});
            continue;
        }
        if (e.choice) {
            // The handler below keeps this copy, so the control goes on working after the set that
            // made it is gone.
            const Choice c = *e.choice;
            QComboBox* box = choiceBox(c, c.key + QStringLiteral("Box"));
            box->setAccessibleName(shownNow(c.barName));
            box->setToolTip(shownNow(c.barName));
            // The activated signal comes from the user's pick and not from a change made in code,
            // so refilling the box never chooses a value again. With `owner` as context the
            // connection ends when the owner is destroyed.
            QObject::connect(box, &QComboBox::activated, owner, [c, box](int i) { c.choose(valueAt(box, i)); });
            out.append({c.label, box});
            continue;
        }
        const Opener o = *e.opener;
        auto* b = new QPushButton();
        b->setObjectName(o.key + QStringLiteral("Button"));
        showOpener(b, o, false);
        QObject::connect(b, &QPushButton::clicked, owner, [o] { fireAndForget(o.open(), QStringLiteral("FilterSet")); });
        out.append({o.label, b});
    }
    return out;
}

// Makes a chip for each choice and leaves out fields, groups and openers. A press goes to `open`
// when the caller gave one; otherwise it shows a single-choice sheet and passes the answer to the
// choice.
QList<QPushButton*> FilterSet::chips(QWidget* owner, std::function<void(const Choice&)> open) const
{
    QList<QPushButton*> out;
    const bool dark = ThemeController::current().dark;
    for (const Entry& e : _choices) {
        if (!e.choice)
            continue;
        const Choice c = *e.choice;
        QPushButton* chip = FilterWidgets::filterChip(dark, chipTextOf(c), true);
        chip->setObjectName(c.key + QStringLiteral("Chip"));
        QPointer<QWidget> context(owner);
        QObject::connect(chip, &QPushButton::clicked, owner, [c, context, open] {
            if (open) {
                open(c);
                return;
            }
            // The choice and the context are passed as parameters, not captured: a coroutine
            // copies its parameters into its frame, whereas captures would live in a closure that
            // is gone after the first suspension.
            fireAndForget([](Choice c, QPointer<QWidget> context) -> QCoro::Task<void> {
                QList<SingleChoiceSheet::Option> options;
                for (const auto& [value, text] : c.options())
                    options.append({value, text});
                SingleChoiceSheet::Options sheet;
                sheet.title = shownNow(c.label);
                sheet.objectName = c.key + QStringLiteral("Sheet");
                const std::optional<QString> now = c.current();
                const QVariant current = now ? QVariant(*now) : QVariant();
                const std::optional<QVariant> chosen = co_await SingleChoiceSheet::pick(context, options, current, sheet);
                // No answer means the sheet was dismissed, and the filter stays as it is. The
                // context is checked again because the page may have been destroyed while the
                // sheet was open.
                if (!chosen || !context)
                    co_return;
                // An answer holding an invalid QVariant differs from no answer: it stands for "no
                // value" and removes the filter.
                c.choose(chosen->isValid() ? std::optional<QString>(chosen->toString()) : std::nullopt);
            }(c, context), QStringLiteral("FilterSet"));
        });
        out.append(chip);
    }
    return out;
}

// Brings the bar's controls and chips below `root` up to date with the current values. For the key
// "status" it looks for "statusBox" and "statusChip"; sheet controls have other names and are
// updated by sheetReshow. A control that isn't found is skipped, so a page may show just some of
// the filters.
void FilterSet::refresh(QWidget* root) const
{
    if (!root)
        return;
    for (const Entry& e : _choices) {
        // A field may appear more than once below the root, so every control with its key as name
        // is synced; for the other kinds the first match is updated.
        if (e.field && e.field->sync)
            for (QWidget* control : root->findChildren<QWidget*>(e.field->key))
                e.field->sync(control);
        if (e.opener) {
            if (auto* b = root->findChild<QPushButton*>(e.opener->key + QStringLiteral("Button")))
                showOpener(b, *e.opener, false);
            continue;
        }
        if (!e.choice)
            continue;
        const Choice& c = *e.choice;
        if (auto* box = root->findChild<QComboBox*>(c.key + QStringLiteral("Box"))) {
            // Refilling moves the current index several times; blocking the signals keeps
            // listeners from seeing those steps as changes.
            const QSignalBlocker quiet(box);
            fillChoiceBox(box, c);
        }
        if (auto* chip = root->findChild<QPushButton*>(c.key + QStringLiteral("Chip")))
            FilterWidgets::setChipLabel(chip, chipTextOf(c));
    }
}

// Options for a sheet where each change takes effect at once, so the "Apply & Close" button has
// nothing left to apply and just closes, running `done` if the caller sets it. A prefix of
// "orders" gives "ordersFilterPanel" and "ordersSheetApply". The clear colour is the theme's at
// the time of the call.
FilterSet::SheetOptions FilterSet::applyAndClose(const QString& prefix)
{
    SheetOptions o;
    o.objectName = prefix + QStringLiteral("FilterPanel");
    o.contentName = prefix + QStringLiteral("FilterSheet");
    o.clearText = QStringLiteral("Clear All");
    o.clearName = prefix + QStringLiteral("SheetClearAll");
    o.clearColor = ThemeController::current().textPrimary;
    o.applyInPlace = true;
    o.doneText = QStringLiteral("Apply & Close");
    o.doneName = prefix + QStringLiteral("SheetApply");
    return o;
}

QCoro::Task<void> FilterSet::openSheet(QWidget* context, QString objectName, bool active, std::function<void()> clearAll) const
{
    SheetOptions options;
    options.objectName = std::move(objectName);
    // This overload is no coroutine itself: it hands on the other one's task, whose frame owns the
    // moved options, so nothing refers to this call's locals.
    return openSheet(context, std::move(options), active, std::move(clearAll));
}

namespace {
// Close codes of the sheet: Accepted after a choice, Clear, Apply, or FirstOpener + the opener's place.
constexpr int Dismissed = 100, Clear = 101, Apply = 102, FirstOpener = 103;

// The heading row: the title, the clear button (in red; following `sheet.list` when set) and the close button.
QPushButton* addSheetHeader(QVBoxLayout* col, QWidget* content, const FilterSet::SheetOptions& sheet, bool active,
                            const std::function<bool()>& isActive, const std::function<void(int)>& close,
                            const std::function<void()>& clearAll)
{
    const AppTheme theme = ThemeController::current();
    const bool inPlace = sheet.applyInPlace;
    auto* head = new QHBoxLayout();
    head->addWidget(PlainLabel::make(shownNow(sheet.title), 18, 700, theme.textPrimary), 1);
    QPushButton* clear = nullptr;
    // An in-place sheet or one with a list gets the button even when no filter is set at opening,
    // as one may be set while it is open. Otherwise the function may return null, which
    // sheetReshow accepts.
    if (active || sheet.clearAlways || inPlace || sheet.list) {
        clear = new QPushButton(shownNow(sheet.clearText));
        clear->setObjectName(sheet.clearName);
        clear->setFlat(true);
        if (sheet.activeNow)
            clear->setEnabled(isActive());
        clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; }"
                                            "QPushButton:disabled { color: %2; }")
                                 .arg(UiKit::css(sheet.clearColor.isValid() ? sheet.clearColor : Material::red),
                                      UiKit::css(Material::grey500)));
        // In place the filters clear at the press, as every change there applies at once.
        const bool keepOpen = inPlace && sheet.clearKeepsOpen;
        // In place the filters are cleared here and the sheet closes as Dismissed, a code
        // openSheet does nothing for, so they aren't cleared twice. Otherwise the Clear code
        // leaves the clearing to openSheet, after the panel has closed.
        QObject::connect(clear, &QPushButton::clicked, content, [close, inPlace, keepOpen, clearAll] {
            if (inPlace && clearAll)
                clearAll();
            if (!keepOpen)
                close(inPlace ? Dismissed : Clear);
        });
        head->addWidget(clear);
        if (sheet.list) {
            QPointer<PagedListBase> list(sheet.list);
            const bool disableOnly = sheet.clearDisabledWhenIdle;
            // The button follows the list's filters by being greyed out or by being hidden,
            // depending on the option. A list that has been destroyed counts as having no filters.
            const std::function<void()> follow = [clear, list, disableOnly] {
                const bool on = list && list->hasFilters();
                if (disableOnly)
                    clear->setEnabled(on);
                else
                    clear->setVisible(on);
            };
            follow();
            // The button is the connection's context, so the list stops calling `follow` once the
            // sheet and its button are destroyed.
            QObject::connect(sheet.list, &PagedListBase::queryChanged, clear, follow);
        }
    }
    // A sheet that isn't in place always has a close button, as it may have no other way out in
    // its rows; an in-place sheet has one when it is given a name.
    if (!inPlace || !sheet.closeName.isEmpty()) {
        auto* x = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.iconColor);
        x->setObjectName(sheet.closeName.isEmpty() ? QStringLiteral("sheetCloseButton") : sheet.closeName);
        QObject::connect(x, &QToolButton::clicked, content, [close] { close(Dismissed); });
        head->addWidget(x);
    }
    col->addLayout(head);
    return clear;
}

// The full-width button at the sheet's foot: "Close" in place, the apply button with `applyText`.
void addSheetFooter(QVBoxLayout* col, QWidget* content, const FilterSet::SheetOptions& sheet,
                    const std::function<void(int)>& close)
{
    const AppTheme theme = ThemeController::current();
    const auto foot = [&](const QString& text, const QString& name, int height, int spacing) {
        auto* b = new QPushButton(shownNow(text));
        b->setObjectName(name);
        b->setMinimumHeight(height);
        UiKit::styleFilledButton(b, theme.primary, 10, 14);
        // Both kinds of foot button close with the same code; openSheet decides from applyInPlace
        // whether that runs `done` or `apply`.
        QObject::connect(b, &QPushButton::clicked, content, [close] { close(Apply); });
        col->addSpacing(spacing);
        col->addWidget(b);
    };
    if (sheet.applyInPlace)
        foot(sheet.doneText, sheet.doneName, 44, 6);
    if (!sheet.applyText.isEmpty())
        foot(sheet.applyText, QStringLiteral("applyButton"), 48, 12);
}
} // namespace

// A page declares its filters once: a redraw after a switch never brings the old language back.
QString FilterSet::shownNow(const QString& text)
{
    // Looks the text up among the texts of the other locales and, at the first match, translates
    // the key found into the current one. Text found in none of them, such as a page's own
    // wording, comes back unchanged. With no current locale every locale is searched.
    const std::optional<QString> now = Translations::currentLocale();
    for (const QString& locale : AppTranslations::keys().keys())
        if (locale != now)
            if (const std::optional<QString> key = Translations::keyOfShownText(locale, text))
                return trKey(*key);
    return text;
}

std::function<void()> FilterSet::sheetReshow(QWidget* content, std::function<bool()> isActive, QPushButton* clear,
                                             bool live) const
{
    // The function returned is called after awaits and from signal handlers, so it holds the
    // widgets weakly and the entries as a copy; it needs neither the sheet nor this set to be
    // alive.
    QPointer<QWidget> shown(content);
    QPointer<QPushButton> clearButton(clear);
    const QList<Entry> entries = _choices;
    return [shown, entries, isActive, clearButton, live] {
        if (!shown)
            return;
        QWidget* content = shown;
        for (const Entry& e : entries) {
            if (e.choice) {
                if (auto* box = content->findChild<QComboBox*>(sheetBoxName(*e.choice)))
                    showSheetChoice(box, *e.choice);
            } else if (e.opener) {
                if (auto* b = content->findChild<QPushButton*>(QStringLiteral("sheet") + capitalised(e.opener->key) + QStringLiteral("Button")))
                    showOpener(b, *e.opener, true);
            }
        }
        // Without a live check isActive answers the value fixed at opening, which would set the
        // button to an outdated state, so the button is then left alone.
        if (clearButton && live)
            clearButton->setEnabled(isActive());
    };
}

// Adds the entries in their declared order. What a pick in a drop-down does depends on the sheet:
// in place it applies and reshows, with an apply text it applies and stays open, otherwise it is
// stored in `picked` and closes the sheet. In place is tested first and wins when both are set.
void FilterSet::addSheetRows(QVBoxLayout* col, QWidget* content, QWidget* context, const SheetOptions& sheet,
                             const std::function<void(int)>& close, const std::function<void()>& reshow,
                             const std::shared_ptr<std::function<void()>>& picked) const
{
    const AppTheme theme = ThemeController::current();
    const bool inPlace = sheet.applyInPlace;
    // With an Apply button each choice goes to its target at once and the sheet stays.
    const bool held = !sheet.applyText.isEmpty();
    // Watches the page behind the sheet, not the sheet itself: the filters belong to the page, so
    // in-place changes stop once it is gone.
    QPointer<QWidget> alive(context);
    for (int at = 0; at < _choices.size(); ++at) {
        const Entry& e = _choices.at(at);
        if (e.group) {
            for (const auto& [heading, control] : e.group->make(content, true)) {
                if (!heading.isEmpty())
                    col->addWidget(PlainLabel::make(shownNow(heading), 13, 600, theme.textPrimary));
                col->addWidget(control);
            }
            continue;
        }
        const QString label = e.field ? e.field->label : e.choice ? e.choice->label : e.opener->label;
        if (!label.isEmpty())
            col->addWidget(PlainLabel::make(shownNow(label), 13, 600, theme.textPrimary));
        if (e.field) {
            col->addWidget(e.field->make());
            continue;
        }
        if (e.choice) {
            const Choice c = *e.choice;
            auto* box = new QComboBox();
            box->setObjectName(sheetBoxName(c));
            box->setStyleSheet(UiKit::fieldStyle());
            box->setAccessibleName(shownNow(c.label));
            showSheetChoice(box, c);
            QObject::connect(box, &QComboBox::activated, content, [c, box, picked, close, held, inPlace, alive, reshow](int i) {
                const std::optional<QString> value = valueAt(box, i);
                if (inPlace) {
                    if (alive)
                        c.choose(value);
                    // One filter's change may alter another's options or text, so the whole sheet
                    // is shown again and not just this box.
                    reshow();
                    return;
                }
                if (held) {
                    c.choose(value);
                    return;
                }
                *picked = [c, value] { c.choose(value); };
                // The pick has to be stored before closing, since openSheet runs it when the close
                // code arrives.
                close(ModalHost::Accepted);
            });
            col->addWidget(box);
            continue;
        }
        const Opener o = *e.opener;
        auto* b = new QPushButton();
        b->setObjectName(QStringLiteral("sheet") + capitalised(o.key) + QStringLiteral("Button"));
        showOpener(b, o, true);
        QObject::connect(b, &QPushButton::clicked, content, [close, at, o, inPlace, alive, reshow] {
            if (!inPlace) {
                // The code carries the entry's place among all entries, not among the openers: an
                // opener in third place has `at` 2 and closes with 105, from which openSheet gets
                // 105 - 103 = 2 again.
                close(FirstOpener + at);
                return;
            }
            // In place the sheet stays open beneath the opener. As in chips, the values are
            // parameters so that they live in the coroutine's frame across the await.
            fireAndForget([](Opener o, QPointer<QWidget> alive, std::function<void()> reshow) -> QCoro::Task<void> {
                if (!alive)
                    co_return;
                const std::function<QCoro::Task<void>()> openIt = o.openInSheet ? o.openInSheet : o.open;
                co_await openIt();
                if (alive)
                    reshow();
            }(o, alive, reshow), QStringLiteral("FilterSet"));
        });
        col->addWidget(b);
    }
}

// Builds the sheet, waits until it has closed and then carries out what its close code says. The
// entries are read again after the wait, so the set must outlive the task; FilterBar::openSheet
// ensures this by keeping a copy in its own frame.
QCoro::Task<void> FilterSet::openSheet(QWidget* context, SheetOptions sheet, bool active, std::function<void()> clearAll) const
{
    auto* content = new QWidget();
    content->setObjectName(sheet.contentName);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(10);
    // A std::function, not a bare closure: the coroutine frame keeps it, and a frame member needs a type with linkage.
    const std::function<void(int)> close = [content](int code) {
        if (SlideUpPanel* panel = SlideUpPanel::panelOf(content))
            panel->close(code);
    };
    // Whether a filter is set, read again after each change made in place.
    const std::function<bool()> isActive = sheet.activeNow ? sheet.activeNow : std::function<bool()>([active] { return active; });
    // The order is fixed by what each step needs: the header yields the clear button, reshow takes
    // that button, and the rows take reshow. It is also the order from top to bottom in the
    // column.
    QPushButton* clear = addSheetHeader(col, content, sheet, active, isActive, close, clearAll);
    // In place: the sheet's controls show the values again after every change.
    const std::function<void()> reshow = sheetReshow(content, isActive, clear, static_cast<bool>(sheet.activeNow));
    // The choice made in the sheet, applied once it has closed.
    auto picked = std::make_shared<std::function<void()>>();
    // `picked` is shared because the handlers in the rows write it while this coroutine, suspended
    // below, reads it afterwards.
    addSheetRows(col, content, context, sheet, close, reshow, picked);
    addSheetFooter(col, content, sheet, close);

    QPointer<QWidget> alive(context);
    SlideUpPanel::Options options;
    options.objectName = sheet.objectName;
    options.maxHeightShare = sheet.maxHeightShare;
    auto* panel = new SlideUpPanel(content, options);
    const int result = co_await SlideUpPanel::open(panel, context);
    // With the page gone nothing is applied, not even a choice already made, since the callbacks
    // may reach into that page.
    if (!alive)
        co_return;
    const bool inPlace = sheet.applyInPlace;
    // Acting after the close means that a reload or a further sheet started here doesn't run
    // beneath the open panel. Dismissed, 100, matches none of the branches, so closing the sheet
    // changes nothing more. The opener branch checks the range and the kind of entry before it
    // uses the place taken from the code.
    if (result == ModalHost::Accepted && *picked)
        (*picked)();
    else if (result == Apply && inPlace && sheet.done)
        sheet.done();
    else if (result == Apply && !inPlace && sheet.apply)
        sheet.apply();
    else if (result == Clear && clearAll)
        clearAll();
    else if (result >= FirstOpener && result - FirstOpener < _choices.size() && _choices.at(result - FirstOpener).opener)
        co_await _choices.at(result - FirstOpener).opener->open();
}

// Describes a page-size box as a field, so that it can stand among the filters. The size is asked
// for through `size` whenever a box is made or synced and never kept, so a box made later starts
// with the size then in force.
FilterSet::Field FilterSet::pageSizeField(const QString& key, const QString& label, QList<int> sizes, std::function<int()> size,
                                          std::function<void(int)> choose)
{
    Field field{.key = key, .label = label};
    field.make = [key, sizes, size, choose]() -> QWidget* { return FilterWidgets::pageSizeBox(key, sizes, size(), choose); };
    // refresh calls this with whatever widget carries the field's key as its name; the cast passes
    // over one that is no drop-down.
    field.sync = [size](QWidget* control) {
        if (auto* box = qobject_cast<QComboBox*>(control))
            FilterWidgets::showPageSize(box, size());
    };
    return field;
}
