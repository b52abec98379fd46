/*
 * Lays one page's filter controls out in two forms: directly in the wide form, or stacked in a
 * sheet opened from the narrow row. The constructor only hands the base its options; the subclass
 * then calls assemble(), which fills both forms, connects the signals and runs the first sync().
 * From then on signals from the controller, its list state and the form lead to the subclass's
 * sync(), while syncFrame() puts the loading and exporting state on the buttons. In the button
 * arrays index 0 belongs to the wide form and index 1 to the narrow row.
 */
#include "lookups/screens/property_filter_bar.h"

#include "foundation/async.h"
#include "lookups/controllers/property_filtered_list.h"
#include "ui/list/filter_sheet.h"
#include "ui/widgets/filter_widgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Runs while the base is still being constructed, so it only stores the pointer. filterControls()
// is pure virtual, so the group must not be called before the subclass object exists.
FilterSet PropertyFilterBar::controlSet(PropertyFilterBar* bar)
{
    FilterSet set;
    set.add(FilterSet::Group{[bar](QWidget* owner, bool inSheet) {
        QList<QPair<QString, QWidget*>> out;
        if (!inSheet) {
            // In the wide form each control is its own entry; in the sheet one entry holds them
            // all.
            for (QWidget* control : bar->filterControls(owner, false))
                out.append({QString(), control});
            return out;
        }
        // One column of the controls, which it owns: they go with the sheet.
        auto* fields = new QWidget();
        auto* col = new QVBoxLayout(fields);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(12);
        for (QWidget* control : bar->filterControls(fields, true))
            col->addWidget(control);
        out.append({QString(), fields});
        return out;
    }});
    return set;
}

namespace {
FilterBar::Options propertyBarOptions(PropertyFilteredListBase* controller, const QString& prefix, bool wideFromDesktop,
                                      const QColor& clearColor)
{
    FilterSheet sheet;
    sheet.name = prefix + QStringLiteral("FilterSheet");
    sheet.clearText = QStringLiteral("Clear All");
    sheet.clearName = prefix + QStringLiteral("ClearAllButton");
    sheet.clearColor = clearColor;
    sheet.clearDisabledWhenIdle = true;
    // Filters apply as they change: the button only closes the sheet.
    sheet.applyText = QStringLiteral("Close");
    sheet.applyName = prefix + QStringLiteral("SheetCloseButton");
    FilterBar::Options options;
    options.prefix = prefix;
    options.wideFrom = wideFromDesktop ? FilterBar::WideFrom::Desktop : FilterBar::WideFrom::Tablet;
    options.sheet = sheet.options(controller ? controller->pagedList() : nullptr);
    // The closures are kept by the bar and can outlive the controller, so each checks the pointer
    // first: without a controller the bar counts as unfiltered and clearing does nothing.
    QPointer<PropertyFilteredListBase> c(controller);
    options.active = [c] { return c && c->hasFiltersApplied(); };
    options.clearAll = [c] {
        if (c)
            fireAndForget(c->clearFilters(), c->pagedList()->tag());
    };
    return options;
}
} // namespace

// The base is initialised before the members, so the frame's fields are read for the options
// before the frame is moved into _frame.
PropertyFilterBar::PropertyFilterBar(PropertyFilteredListBase* controller, Frame frame, QWidget* parent)
    : FilterBar(controlSet(this), propertyBarOptions(controller, frame.prefix, frame.wideFromDesktop, frame.clearAllColor), parent),
      _list(controller), _frame(std::move(frame))
{
}

void PropertyFilterBar::addTitleBlock(QBoxLayout* row, const QString& title, int stretch)
{
    _count = addTitle(row, title, _frame.prefix + QStringLiteral("BarTitle"), _frame.prefix + QStringLiteral("Count"), stretch);
}

QPushButton* PropertyFilterBar::wideDownload()
{
    _download[0] = FilterWidgets::downloadButton(_frame.prefix + QStringLiteral("DownloadButton"));
    connect(_download[0], &QPushButton::clicked, this, &PropertyFilterBar::downloadRequested);
    return _download[0];
}

// Puts the button and its spinner side by side; syncFrame() then shows exactly one of the two.
void PropertyFilterBar::addRefresh(QBoxLayout* row, int form, const QString& name)
{
    // The spinner comes back through the last argument, so this must run before the row takes it
    // below.
    _refresh[form] = FilterWidgets::refreshButton(name, name + QStringLiteral("Spinner"), &_refreshSpin[form]);
    connect(_refresh[form], &QToolButton::clicked, this, [this] {
        if (_list)
            fireAndForget(_list->refresh(), _list->pagedList()->tag());
    });
    row->addWidget(_refresh[form]);
    row->addWidget(_refreshSpin[form]);
}

void PropertyFilterBar::addWideRefresh(QBoxLayout* row) { addRefresh(row, 0, _frame.prefix + QStringLiteral("RefreshButton")); }

void PropertyFilterBar::assemble()
{
    // A virtual call into the subclass, which is why assemble() belongs in the subclass's
    // constructor and not in this class's own.
    fillWideForm(wideForm());
    QHBoxLayout* row = narrowRow();
    _download[1] = FilterWidgets::downloadButton(_frame.prefix + QStringLiteral("NarrowDownloadButton"));
    connect(_download[1], &QPushButton::clicked, this, &PropertyFilterBar::downloadRequested);
    row->addWidget(_download[1], 1);
    narrowCommands(row);
    if (_frame.narrowRefresh)
        addRefresh(row, 1, _frame.prefix + QStringLiteral("NarrowRefreshButton"));

    connect(this, &FilterBar::formChanged, this, [this] { sync(); });
    if (_list) {
        // One list can hold the three signals only because they share a signature; a signal with
        // other arguments needs its own connect.
        for (auto signal : {&PropertyFilteredListBase::rowsChanged, &PropertyFilteredListBase::filtersChanged,
                            &PropertyFilteredListBase::exportingChanged})
            connect(_list, signal, this, [this] { sync(); });
        connect(_list->pagedList()->state(), &PagedListState::changed, this, [this] { sync(); });
    }
    sync();
}

void PropertyFilterBar::syncFrame()
{
    if (!_list)
        return;
    refresh();
    const bool loading = _list->pagedList()->state()->isBusy();
    // A form may have no refresh button: the narrow one exists only with narrowRefresh, the wide
    // one only if the subclass called addWideRefresh().
    for (int i = 0; i < 2; ++i)
        if (_refresh[i]) {
            _refresh[i]->setVisible(!loading);
            _refreshSpin[i]->setVisible(loading);
        }
    // The wide entry stays null unless the subclass called wideDownload().
    for (QPushButton* download : _download)
        if (download)
            FilterWidgets::setDownloading(download, _list->isExporting());
}
