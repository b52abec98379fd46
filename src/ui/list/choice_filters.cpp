/*
 * Keeps two sets of controls, the strip's and the sheet's, in step with one ChoiceRegister. A pick
 * in the drop-down goes to the register's choose(), while typed text is only stored through
 * setSearchQuery(). Changes come back through filtersChanged, which runs sync() on the strip's
 * drop-down. The register is held weakly throughout, so the controls do nothing once it is gone.
 */
#include "ui/list/choice_filters.h"

#include "foundation/async.h"
#include "foundation/list/choice_register.h"
#include "ui/list/delayed_search_field.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/slide_up_panel.h"

#include <QComboBox>
#include <QPushButton>

ChoiceFilters::ChoiceFilters(ChoiceRegister* c, Options options, QWidget* page)
    : QObject(page), _c(c), _options(std::move(options)), _page(page)
{
    QPointer<ChoiceRegister> reg(c);
    FilterSet::Choice choice;
    choice.key = _options.prefix + _options.choiceLabel;
    choice.label = _options.choiceLabel;
    choice.barName = _options.choiceLabel;
    choice.allText = QStringLiteral("Select");
    choice.sheetName = _options.prefix + QStringLiteral("Sheet") + _options.choiceLabel;
    // The list is copied into the callback, which then needs neither this object nor its options.
    const QList<ChoiceOption> choices = _options.choices;
    choice.options = [choices] {
        QList<QPair<QString, QString>> out;
        for (const ChoiceOption& o : choices)
            out.append({o.value, o.label});
        return out;
    };
    choice.current = [reg] { return reg ? reg->selectedChoice() : std::optional<QString>(); };
    choice.choose = [reg](std::optional<QString> value) {
        if (reg)
            fireAndForget(reg->choose(std::move(value)), reg->list()->tag());
    };

    FilterSet bar;
    // The same `choice` goes into this short-lived set and into _set, so the strip's drop-down and
    // the sheet's share their options and callbacks. Of this set only the drop-down is kept.
    bar.add(choice);
    _choice = qobject_cast<QComboBox*>(bar.barControls(page).value(0));
    _choice->setObjectName(_options.prefix + _options.choiceLabel);

    // The sheet's text is the strip's: what is typed in either is the list's search.
    _set.add(FilterSet::Field{.key = _options.prefix + QStringLiteral("SheetSearch"), .label = QStringLiteral("Search"),
                              .make = [this] {
                                  DelayedSearchField* field = searchField(_options.prefix + QStringLiteral("SheetSearch"));
                                  // The sheet's field starts from the strip's text, so a search
                                  // typed before opening is still there.
                                  field->setTextQuietly(_search->text());
                                  connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
                                      if (_search->text() != text)
                                          _search->setTextQuietly(text);
                                      if (_c)
                                          _c->setSearchQuery(text);
                                  });
                                  _sheetSearch = field;
                                  return static_cast<QWidget*>(field);
                              }});
    _set.add(choice);

    _search = searchField(_options.prefix + QStringLiteral("Search"));
    FilterWidgets::fitBarField(_search); // the strip's height, its text whole
    // Typing is kept for the next request; it sends nothing itself.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (_c)
            _c->setSearchQuery(text);
    });
    // Shows a query the register already holds, so the field and the next request agree from the
    // start.
    _search->setTextQuietly(c->searchQuery());
    connect(c, &ChoiceRegister::filtersChanged, this, &ChoiceFilters::sync);
    sync();
}

DelayedSearchField* ChoiceFilters::searchField(const QString& name) const
{
    DelayedSearchField::Options so;
    so.placeholder = QStringLiteral("Search...");
    so.objectName = name;
    auto* field = new DelayedSearchField(so);
    field->setAccessibleName(QStringLiteral("Search"));
    return field;
}

// The sheet's search field stands for the whole sheet: its weak pointer turns null when the field
// is destroyed, which is how a closed sheet is told from an open one.
QWidget* ChoiceFilters::sheet() const { return _sheetSearch ? SlideUpPanel::panelOf(_sheetSearch) : nullptr; }

QWidget* ChoiceFilters::strip(const QList<QWidget*>& trailing) const
{
    return FilterWidgets::labelledStrip(_options.prefix + QStringLiteral("FilterStrip"),
                                        {{QStringLiteral("Search"), _search}, {_options.choiceLabel, _choice}}, trailing,
                                        _options.stripSpacing);
}

void ChoiceFilters::resetWith(QPushButton* reset)
{
    connect(reset, &QPushButton::clicked, this, [this] { clearAll(); });
}

void ChoiceFilters::clearAll()
{
    if (!_c)
        return;
    // The register clears both filters in one go. Emptying the field afterwards only stores an
    // empty query through textChanged, so it adds no second load.
    fireAndForget(_c->clearFilters(), _c->list()->tag());
    _search->clear();
}

void ChoiceFilters::sync()
{
    // The sheet's drop-down shows each change made in it itself (FilterSet's).
    if (!_c)
        return;
    // Without the blocker, setting the index here would look like a user's pick and send the
    // choice back to the register.
    const QSignalBlocker quiet(_choice);
    // No choice shows entry 0, "Select". A value that is not among the entries makes findData()
    // answer -1, which falls back to entry 0 too.
    const int index = _c->selectedChoice() ? _choice->findData(*_c->selectedChoice()) : 0;
    _choice->setCurrentIndex(index < 0 ? 0 : index);
}

QCoro::Task<void> ChoiceFilters::openSheet()
{
    // A second call while the sheet is open returns at once, so _sheetSearch keeps pointing into
    // the one sheet.
    if (sheet() || !_c)
        co_return;
    FilterSet::SheetOptions o = FilterSet::applyAndClose(_options.prefix);
    o.maxHeightShare = 1.0;
    // The sheet may call this back long after this function was suspended, so the callback checks
    // that the object still exists.
    QPointer<ChoiceFilters> self(this);
    const std::function<void()> clearAll = [self] {
        if (self)
            self->clearAll();
    };
    co_await _set.openSheet(_page, o, _c->hasActiveFilters(), clearAll);
}
