/*
 * Shows the audit trail as a page with a search field, filters, removable chips and a list of
 * entries, all in one scroll area. The filters in force live in the list's query, not in the page:
 * controls change the query, and its change signal redraws the chips and the filter bar. New rows
 * and totals come back through the list's other signals and refresh the cards and the count. The
 * constructor makes the list, scaffold, chips and search field before it first builds the bar,
 * because building the bar uses them. Entries are painted by a delegate that reads the model's
 * cells by column number.
 */
#include "system_logs/screens/system_logs_page.h"

#include "foundation/async.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/registry.h"
#include "ui/forms/date_range_picker.h"
#include "ui/icons/icons.h"
#include "ui/list/card_painter.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

using systemlog::SystemLog;

namespace SystemLogDisplay {
namespace {
// One look shared by several severity names. The names must be in capitals, because the lookup
// raises its input to capitals before comparing.
struct Severity {
    QStringList names;
    QColor color;
    const char* icon;
};

// Finds the look for a severity in any letter case: "Critical" becomes "CRITICAL" and gets the red
// one. A name in no row, such as "debug", gives null, and the two callers then use grey and the
// list icon.
const Severity* severityOf(const QString& severity)
{
    // Static and constant, so the pointers handed out stay valid after the call.
    static const QList<Severity> all{{{"INFO", "INFORMATION"}, Material::blue, "info-circle"},
                                     {{"WARNING"}, Material::orange, "alert-triangle"},
                                     {{"ERROR", "CRITICAL"}, Material::red, "alert-circle"},
                                     {{"SUCCESS"}, Material::green, "circle-check"}};
    for (const Severity& s : all)
        if (s.names.contains(severity.toUpper()))
            return &s;
    return nullptr;
}
} // namespace

QColor severityColor(const QString& severity)
{
    const Severity* s = severityOf(severity);
    return s ? s->color : Material::grey600;
}

QString severityIcon(const QString& severity)
{
    const Severity* s = severityOf(severity);
    return s ? QString::fromLatin1(s->icon) : QStringLiteral("list-details");
}

// Works on a copy, since replace changes the text in place: "user-role" is shown as "user role"
// while the filter keeps the raw value.
QString entityTypeShown(const QString& entityType) { return QString(entityType).replace(u'-', u' '); }

// In the user's time zone, as every page shows a moment.
QString dateTimeShown(const QDateTime& at) { return DateUtils::shownDayTime(at); }

QString dayShown(const QDate& day) { return DateUtils::formatDate(std::optional<QDate>(day)); }
}

using namespace SystemLogDisplay;

namespace {

// The order must match the list logColumns() returns. The delegate fetches cells by these numbers,
// so moving a column in one place alone would paint the wrong text.
enum LogColumn { EntityColumn, SeverityColumn, ActionColumn, WhenColumn, UserColumn };

// Headed by their translated keys in capitals; an untranslated key shows as itself in capitals.
QList<SystemLogs::Model::Column> logColumns()
{
    using Column = SystemLogs::Model::Column;
    Column entity{.headerKey = QStringLiteral("entity")};
    entity.text = [](const SystemLog& l) { return entityTypeShown(l.entityType); };
    entity.worded = true;
    Column severity{.headerKey = QStringLiteral("severity")};
    severity.text = [](const SystemLog& l) { return l.severityName; };
    severity.worded = true;
    severity.color = [](const SystemLog& l) { return severityColor(l.severityName); };
    Column action{.headerKey = QStringLiteral("action")};
    action.text = [](const SystemLog& l) { return l.action; };
    Column when{.headerKey = QStringLiteral("date")};
    when.text = [](const SystemLog& l) { return dateTimeShown(l.createdAt); };
    Column user{.headerKey = QStringLiteral("user")};
    user.text = [](const SystemLog& l) { return l.userName; };
    return {entity, severity, action, when, user};
}

// Paints an entry as a row of the framed list (desktop widths) or as a card
// with a severity strip (narrower), each ending in a "More" mark that does
// nothing. Every text is drawn as plain text.
class SystemLogEntryDelegate : public QStyledItemDelegate {
public:
    explicit SystemLogEntryDelegate(QWidget* view) : QStyledItemDelegate(view), _view(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // A view not yet laid out may offer no width, so 320 stands in. A card is 24 taller than a
        // row, and 12 of that goes to the gaps above and below it.
        return QSize(option.rect.width() > 0 ? option.rect.width() : 320, card() ? 104 : 80);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        // The mark is drawn rather than being a widget, so its tooltip is found by testing the
        // pointer against the same rectangle paint() uses.
        if (event->type() == QEvent::ToolTip && moreRect(option.rect).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("More"), view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QAbstractItemModel* m = index.model();
        // Reads any column of the painted row, whichever column the index itself names.
        auto cell = [&](int column) { return m->index(index.row(), column).data().toString(); };
        const QString severity = cell(SeverityColumn);
        const QColor color = severityColor(severity);
        const AppTheme theme = ThemeController::current();
        const bool asCard = card();
        // The view hands the same painter on to the next entry, so font, pen, brush and clip must
        // be put back by the restore at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setFont(option.font);
        QRect r = option.rect;
        int left = r.left() + 16;
        if (asCard) {
            // Six pixels off the top and bottom leave a gap of 12 between neighbouring cards.
            r.adjust(0, 6, 0, -6);
            CardPainter::frame(p, r, false, 12);
            QPainterPath path;
            path.addRoundedRect(r, 12, 12);
            // The clip gives the square-cornered strip the card's rounded corners. It is drawn
            // after the frame, which would otherwise cover it, and the clip is lifted before the
            // texts.
            p->setClipPath(path);
            p->fillRect(QRect(r.left(), r.top(), 5, r.height()), color);
            p->setClipping(false);
            left = r.left() + 18;
        } else {
            // In a row 80 high the square starts 22 below the top, which centres it. Its icon
            // loses 8 on each side, so 36 becomes the 20 the pixmap is made for.
            const QRect square(left, r.top() + (r.height() - 36) / 2, 36, 36);
            p->setPen(Qt::NoPen);
            p->setBrush(Material::withOpacity(color, 0.12));
            p->drawRoundedRect(square, 8, 8);
            p->drawPixmap(square.adjusted(8, 8, -8, -8), Icons::pixmap(severityIcon(severity), color, 20));
            left = square.right() + 14;
            // The last row has no divider, as nothing follows it.
            if (index.row() + 1 < m->rowCount()) {
                p->setPen(QPen(theme.divider, 1));
                p->drawLine(QPointF(r.left() + 12, r.bottom()), QPointF(r.right() - 12, r.bottom()));
            }
        }
        // Taken from the full entry, not the shrunken card, so it agrees with the tooltip test.
        // The card shrinks evenly, so the mark is still centred in it.
        const QRect more = moreRect(option.rect);
        p->drawPixmap(more.adjusted(6, 6, -6, -6), Icons::pixmap(QStringLiteral("dots-vertical"), Material::grey600, 20));
        // Texts stop 8 before the mark. A card 400 wide at x 0 has its mark at 355 and its text
        // from 18, which leaves a width of 329.
        const int width = more.left() - 8 - left;
        // In a card the three lines start at 20, 40 and 64 from the entry's top and end at 80; in
        // a row they start at 10, 30 and 54 and end at 70.
        const int top = r.top() + (asCard ? 14 : 10);
        const QString head = cell(EntityColumn) + (asCard ? QStringLiteral(" • ") : QStringLiteral("  ·  ")) + severity;
        CardPainter::text(p, QRect(left, top, width, 16), head, 11, QFont::DemiBold, color);
        CardPainter::text(p, QRect(left, top + 20, width, 20), cell(ActionColumn), 14, QFont::Bold, theme.textPrimary);
        // The date and the user side by side, each after its icon.
        const int y = top + 44;
        // For a width of 329 each part is 144. Two icons with their gaps (18 each), the 12 between
        // and both texts make 336, so the user text may run 7 into the gap before the mark but not
        // under it.
        const int part = std::min(160, (width - 40) / 2);
        int x = left;
        for (const auto& [icon, column] : {std::pair{"calendar", WhenColumn}, std::pair{"user", UserColumn}}) {
            p->drawPixmap(QRect(x, y + 1, 14, 14), Icons::pixmap(QString::fromLatin1(icon), Material::grey600, 14));
            CardPainter::text(p, QRect(x + 18, y, part, 16), cell(column), 12, QFont::Normal, Material::grey600);
            x += 18 + part + 12;
        }
        p->restore();
    }

    // The "More" mark of a row drawn in `row`.
    static QRect moreRect(const QRect& row) { return QRect(row.right() - 44, row.center().y() - 16, 32, 32); }

private:
    // Asked anew for each size and each painting, so a resize across the wide limit changes the
    // look without any stored mode.
    bool card() const { return !Responsive::isWide(_view); }
    QWidget* _view;
};
} // namespace

SystemLogs::SystemLogs(QWidget* parent) : QWidget(parent)
{
    Registry& registry = Registry::instance();
    // A controller registered earlier is taken over with its rows, query and entity types, so the
    // page can open on what is already loaded.
    _controller = registry.tryFind<SystemLogController>();
    if (!_controller)
        _controller = registry.put(new SystemLogController());
    _list = _controller->logs();

    _model = new Model(logColumns(), {}, this);
    ListPageScaffold::Options o{.title = QStringLiteral("System Logs"), .emptyIcon = QStringLiteral("list-details"),
                                .emptyTitle = QStringLiteral("No system logs found matching your criteria"),
                                .emptyActionText = QStringLiteral("Refresh"), .pageSizeSelector = false,
                                .titleOnWideOnly = true, .errorsReportedElsewhere = true, .cardsOnWide = true,
                                .emptyOnWideOnly = true};
    _scaffold = new ListPageScaffold(o, _model, _list);
    _scaffold->cards()->setObjectName(QStringLiteral("logCards"));
    _scaffold->cards()->setItemDelegate(new SystemLogEntryDelegate(_scaffold->cards()));
    _scaffold->cards()->setAccessibleName(QStringLiteral("System Logs"));
    _scaffold->pager()->setObjectName(QStringLiteral("logsPager"));
    // The button is looked up by name inside the scaffold and may not exist, hence the test.
    if (auto* again = _scaffold->findChild<QPushButton*>(QStringLiteral("emptyActionButton")))
        again->setIcon(UiKit::icon(QStringLiteral("refresh"), QStringLiteral("refresh"), Qt::white, 18));
    // The closure holds only the list, which is also the connection's context, so the connection
    // ends with the list.
    connect(_scaffold, &ListPageScaffold::emptyActionRequested, _list,
            [l = _list] { fireAndForget(l->refresh(), QStringLiteral("SystemLogs")); });
    PlainLabel* count = _scaffold->setCountedTitle(QStringLiteral("System Logs"), 20, QStringLiteral("logsTitle"),
                                                   QStringLiteral("entriesCount"), -1);

    // One scroll from the filters down to the last entry.
    auto* content = new QWidget();
    auto* contentCol = new QVBoxLayout(content);
    contentCol->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget();
    _panel = new QVBoxLayout(panel);
    _panel->setContentsMargins(16, 16, 16, 0);
    _panel->setSpacing(12);
    // The chips enter the panel first and the filter bar is appended later, so the chips sit above
    // it.
    _chips = new QWidget();
    _chips->setObjectName(QStringLiteral("activeFilterChips"));
    _chipRow = new QHBoxLayout(_chips);
    _chipRow->setContentsMargins(0, 0, 0, 0);
    _chipRow->setSpacing(8);
    _panel->addWidget(_chips);
    contentCol->addWidget(panel);
    contentCol->addWidget(_scaffold, 1);
    _scroll = UiKit::transparentScroll(content);
    _scroll->setObjectName(QStringLiteral("systemLogScroll"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_scroll);
    _scaffold->followOuterScroll(_scroll);

    // Made once and moved from bar to bar, so the typed text survives each rebuild. It gets its
    // place in the layout from buildFilterBar().
    _search = new DelayedSearchField({.placeholder = QStringLiteral("Search logs (name or action)..."),
                                      .objectName = QStringLiteral("systemLogSearch"),
                                      .quickPause = true});
    // As high as the filters beside it, with the padding that leaves its text room.
    FilterWidgets::fitBarField(_search, -1);
    PageFocus::setSearchField(this, _search);
    // The text as typed against the search in force; blanks around it search again.
    followListSearch(_search, _list, [l = _list](QString text) {
        // " ann " searches for "ann", and a text of blanks alone clears the search.
        const QString trimmed = text.trimmed();
        return trimmed.isEmpty() ? l->clearSearch() : l->search(trimmed);
    });

    auto syncCount = [this, count] {
        const PagedListState* s = _list->state();
        // Once the server has answered, the count is its total, such as 37 with five rows loaded.
        // Before that only the loaded rows can be counted.
        count->setText(QString::number(s->hasAnswer() ? s->total() : int(_list->rows().size())) + QStringLiteral(" entries"));
    };
    auto syncRows = [this, syncCount] {
        // A next page is appended so the cards keep their place.
        _model->showRows(_list->rows());
        syncCount();
    };
    connect(_list, &PagedListBase::rowsChanged, this, syncRows);
    // The totals can change while the rows stay the same, so the count also follows the state.
    connect(_list->state(), &PagedListState::changed, this, syncCount);
    connect(_list, &PagedListBase::queryChanged, this, [this] {
        syncChips();
        buildFilterBar();
    });
    // The entity types usually arrive after the page is built, and the bar must be made again to
    // offer them.
    connect(_controller, &SystemLogController::entityTypesChanged, this, &SystemLogs::buildFilterBar);
    onThemeChange(this, [this] { buildFilterBar(); update(); });

    FilterSet::Choice type{.key = QStringLiteral("entityType"), .label = QStringLiteral("Entity Type"),
                           .barName = QStringLiteral("Filter by Entity Type"), .allText = QStringLiteral("All Types")};
    // Read from the controller at each call rather than copied here. Each pair holds the raw type
    // beside its shown text.
    type.options = [this] {
        QList<QPair<QString, QString>> out;
        for (const QString& t : _controller->entityTypes())
            out.append({t, entityTypeShown(t)});
        return out;
    };
    type.shown = entityTypeShown;
    _filters.add(FilterSet::ofQuery(_list, &SystemLogQuery::entityType, type));
    // The dates take two values at once, so they open a picker instead of offering a list of
    // choices.
    _filters.add(FilterSet::Opener{.key = QStringLiteral("dateRange"), .label = QStringLiteral("Date Range"),
                                   .barText = QStringLiteral("Date Range"), .sheetText = QStringLiteral("Select Date Range"),
                                   .icon = QStringLiteral("calendar"), .chosenText = [this] { return rangeText(); },
                                   .open = [this] { return showDateRangePicker(); }});

    buildFilterBar();
    followWidth(this, [this] {
        // Resizing within the same width class changes nothing; only crossing the mobile limit
        // rebuilds the bar.
        if ((Responsive::isMobile(this) ? 0 : 1) != _barClass)
            buildFilterBar();
    });
    // The signals report later changes only, so what the list already holds is shown by hand once.
    syncChips();
    syncRows();
}

QLineEdit* SystemLogs::searchField() const { return _search; }

// The query keeps the days as ISO text, and they are read back from there each time, so the page
// has no second copy that could disagree.
std::optional<QDate> SystemLogs::startDay() const { return DateUtils::isoDay(_list->query().startDate); }
std::optional<QDate> SystemLogs::endDay() const { return DateUtils::isoDay(_list->query().endDate); }

QString SystemLogs::rangeText() const
{
    const std::optional<QDate> start = startDay(), end = endDay();
    // A range counts only with both ends; otherwise the text is empty.
    if (!start || !end)
        return {};
    return dayShown(*start) + QStringLiteral(" - ") + dayShown(*end);
}

void SystemLogs::buildFilterBar()
{
    // Recorded before the controls are made, because both the branch below and the width check
    // compare against it.
    _barClass = Responsive::isMobile(this) ? 0 : 1;
    // The bar is made anew: the control that had focus in it takes it again.
    PageFocus::keepAcross(_panel->parentWidget(), [this] {
        // The search field must leave the old bar first, since a widget is deleted along with its
        // parent.
        _search->setParent(nullptr);
        // Rebuilt from inside its own controls' signals: the old bar goes once they return.
        if (_bar) {
            // Removing the parent takes the old bar out of the panel's layout at once, while the
            // object itself lives on until the event loop deletes it.
            _bar->setParent(nullptr);
            _bar->deleteLater();
        }
        _bar = new QWidget();
        _bar->setObjectName(QStringLiteral("filterBar"));
        auto* row = new QHBoxLayout(_bar);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(_search, 3);
        const bool active = _list->hasFilters();
        if (_barClass == 0) {
            // The narrow bar keeps the search and one button that opens the filters in a sheet;
            // the dot shows that some are in force while the sheet is closed.
            QWidget* dot = nullptr;
            QToolButton* filters = FilterWidgets::filtersButton(QStringLiteral("filtersButton"), &dot);
            FilterWidgets::setFiltersActive(filters, dot, active);
            filters->setProperty("active", active);
            dot->setObjectName(QStringLiteral("filtersDot"));
            connect(filters, &QToolButton::clicked, this,
                    [this] { fireAndForget(showMobileFilterSheet(), QStringLiteral("SystemLogs")); });
            row->addWidget(filters);
        } else {
            // The stretches share out the width: with two controls the search gets three sevenths
            // and each control two sevenths.
            for (QWidget* control : _filters.barControls(this))
                row->addWidget(control, 2);
        }
        _panel->addWidget(_bar);
    }, _search);
}

void SystemLogs::syncChips()
{
    // The chips are made anew from the query each time, so none can outlast its filter.
    UiKit::clearLayout(_chipRow);
    const std::optional<QString> type = _list->query().entityType;
    // One chip stands for the whole range, and removing it clears both ends.
    if (startDay() && endDay())
        _chipRow->addWidget(FilterWidgets::removableChip(QStringLiteral("dateChip"), rangeText(), Material::blue, QStringLiteral("calendar"),
                                       [this] { applyDates(std::nullopt, std::nullopt); }));
    if (type)
        _chipRow->addWidget(FilterWidgets::removableChip(QStringLiteral("entityChip"), entityTypeShown(*type), Material::purple, {},
                                       [this] { changeQuery([](SystemLogQuery& q) { q.entityType.reset(); }); }));
    _chipRow->addStretch(1);
    // A hidden widget takes neither height nor spacing in a Qt layout, so without filters the bar
    // moves up to the top of the panel.
    _chips->setVisible(_list->hasFilters());
}

// Changes a copy of the current query and applies it, so fields the change does not touch survive:
// dropping the entity type keeps the search and the dates. The change runs before this returns, so
// it may capture locals by reference.
void SystemLogs::changeQuery(const std::function<void(SystemLogQuery&)>& change)
{
    SystemLogQuery q = _list->query();
    change(q);
    fireAndForget(_list->applyFilters(q), QStringLiteral("SystemLogs"));
}

void SystemLogs::applyDates(std::optional<QDate> start, std::optional<QDate> end)
{
    // Both ends go into one change, so the list is asked once and never with a new start beside an
    // old end.
    changeQuery([&](SystemLogQuery& q) {
        q.startDate = DateUtils::isoText(start);
        q.endDate = DateUtils::isoText(end);
    });
}

QCoro::Task<void> SystemLogs::showDateRangePicker()
{
    // The page can be closed while the picker is open, so it is checked before a member is used
    // after the wait.
    QPointer<SystemLogs> self(this);
    DateRangePicker::Options options;
    const QDate today = QDate::currentDate();
    // Today and the 365 days before it can be picked: on 1 March 2025 the first day is 1 March
    // 2024.
    options.firstDate = today.addDays(-365);
    options.lastDate = today;
    options.title = QStringLiteral("Select Date Range");
    options.dateFormat = QStringLiteral("d/M/yyyy");
    options.notSelectedText = QStringLiteral("Not selected");
    options.requireBoth = true;
    options.objectName = QStringLiteral("systemLogDateRange");
    const DateRangePicker::Range current{startDay(), endDay()};
    const std::optional<DateRangePicker::Range> chosen = co_await DateRangePicker::pickRange(this, options, current);
    // No result means the picker was left without a choice, and the query stays as it is. That
    // differs from a range with both ends empty, which clears the dates below.
    if (!self || !chosen)
        co_return;
    // Both ends empty clears the filter and both set applies it; a range with a single end changes
    // nothing.
    if (!chosen->start && !chosen->end)
        applyDates(std::nullopt, std::nullopt);
    else if (chosen->start && chosen->end)
        applyDates(chosen->start, chosen->end);
}

QCoro::Task<void> SystemLogs::showMobileFilterSheet()
{
    // The closure needs the list alone, so it guards the list and not the page.
    QPointer<SystemLogList> list(_list);
    // Named, not made inside the co_await: GCC 12 would destroy that closure (and its guard) twice.
    std::function<void()> clearAll = [list] {
        if (list)
            fireAndForget(list->clearFilters(), QStringLiteral("SystemLogs"));
    };
    const QString name = QStringLiteral("systemLogFilterSheet");
    co_await _filters.openSheet(this, name, _list->hasFilters(), clearAll);
}
