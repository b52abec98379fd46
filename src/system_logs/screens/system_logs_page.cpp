#include "system_logs/screens/system_logs_page.h"

#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "system_logs/controllers/system_log_controller.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/date_range_picker.h"
#include "ui/icons/icons.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/icon_spin.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

using systemlog::SystemLog;

namespace SystemLogDisplay {

QColor severityColor(const QString& severity)
{
    const QString s = severity.toUpper();
    if (s == u"INFO" || s == u"INFORMATION")
        return Material::blue;
    if (s == u"WARNING")
        return Material::orange;
    if (s == u"ERROR" || s == u"CRITICAL")
        return Material::red;
    if (s == u"SUCCESS")
        return Material::green;
    return Material::grey600;
}

QString severityIcon(const QString& severity)
{
    const QString s = severity.toUpper();
    if (s == u"INFO" || s == u"INFORMATION")
        return QStringLiteral("info-circle");
    if (s == u"WARNING")
        return QStringLiteral("alert-triangle");
    if (s == u"ERROR" || s == u"CRITICAL")
        return QStringLiteral("alert-circle");
    if (s == u"SUCCESS")
        return QStringLiteral("circle-check");
    return QStringLiteral("list-details");
}

QString entityTypeShown(const QString& entityType) { return QString(entityType).replace(u'-', u' '); }

QString dateTimeShown(const QDateTime& at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(d.day())
        .arg(d.month())
        .arg(d.year())
        .arg(t.hour())
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString dayShown(const QDate& day) { return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year()); }
}

using namespace SystemLogDisplay;

namespace {

enum LogColumn { EntityColumn, SeverityColumn, ActionColumn, WhenColumn, UserColumn };

QList<SystemLogs::Model::Column> logColumns()
{
    using Column = SystemLogs::Model::Column;
    Column entity{.headerText = QStringLiteral("ENTITY")};
    entity.text = [](const SystemLog& l) { return entityTypeShown(l.entityType).toUpper(); };
    Column severity{.headerText = QStringLiteral("SEVERITY")};
    severity.text = [](const SystemLog& l) { return l.severityName.toUpper(); };
    severity.color = [](const SystemLog& l) { return severityColor(l.severityName); };
    Column action{.headerText = QStringLiteral("ACTION")};
    action.text = [](const SystemLog& l) { return l.action; };
    Column when{.headerText = QStringLiteral("DATE")};
    when.text = [](const SystemLog& l) { return dateTimeShown(l.createdAt); };
    Column user{.headerText = QStringLiteral("USER")};
    user.text = [](const SystemLog& l) { return l.userName; };
    return {entity, severity, action, when, user};
}

// Paints an entry as a row of the framed list (wide) or as a card with a
// severity strip (narrow). Every text is drawn as plain text.
class SystemLogEntryDelegate : public QStyledItemDelegate {
public:
    SystemLogEntryDelegate(bool card, QObject* parent) : QStyledItemDelegate(parent), _card(card) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width() > 0 ? option.rect.width() : 320, _card ? 104 : 80);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QAbstractItemModel* m = index.model();
        auto cell = [&](int column) { return m->index(index.row(), column).data().toString(); };
        const QString severity = cell(SeverityColumn);
        const QColor color = severityColor(severity);
        const AppTheme theme = ThemeController::current();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QRectF r = option.rect;
        qreal left = r.left() + 16;
        if (_card) {
            r.adjust(0, 6, 0, -6);
            QPainterPath card;
            card.addRoundedRect(r, 12, 12);
            p->fillPath(card, theme.dark ? QColor(0x1F, 0x22, 0x28) : QColor(Qt::white));
            p->setClipPath(card);
            p->fillRect(QRectF(r.left(), r.top(), 5, r.height()), color);
            p->setClipping(false);
            left = r.left() + 18;
        } else {
            QColor tint = color;
            tint.setAlphaF(0.12);
            const QRectF square(left, r.top() + (r.height() - 36) / 2, 36, 36);
            p->setPen(Qt::NoPen);
            p->setBrush(tint);
            p->drawRoundedRect(square, 8, 8);
            p->drawPixmap(square.adjusted(8, 8, -8, -8).toRect(), Icons::pixmap(severityIcon(severity), color, 20));
            left = square.right() + 14;
            if (index.row() + 1 < m->rowCount()) {
                p->setPen(QPen(theme.divider, 1));
                p->drawLine(QPointF(r.left() + 12, r.bottom()), QPointF(r.right() - 12, r.bottom()));
            }
        }
        const qreal width = r.right() - 16 - left;
        QFont small = option.font;
        small.setPixelSize(11);
        small.setWeight(QFont::DemiBold);
        QFont bold = option.font;
        bold.setPixelSize(14);
        bold.setWeight(QFont::Bold);
        QFont meta = option.font;
        meta.setPixelSize(12);
        const qreal top = r.top() + (_card ? 14 : 10);
        p->setPen(color);
        p->setFont(small);
        const QString head = _card ? cell(EntityColumn) + QStringLiteral(" • ") + severity
                                   : cell(EntityColumn) + QStringLiteral("  ·  ") + severity;
        p->drawText(QRectF(left, top, width, 16), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(small).elidedText(head, Qt::ElideRight, int(width)));
        p->setPen(theme.textPrimary);
        p->setFont(bold);
        p->drawText(QRectF(left, top + 20, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(bold).elidedText(cell(ActionColumn), Qt::ElideRight, int(width)));
        p->setFont(meta);
        p->setPen(Material::grey600);
        const qreal y = top + 44;
        p->drawPixmap(QRectF(left, y + 1, 14, 14).toRect(), Icons::pixmap(QStringLiteral("calendar"), Material::grey600, 14));
        const QFontMetrics fm(meta);
        const int part = int(std::min<qreal>(160, (width - 40) / 2));
        p->drawText(QRectF(left + 18, y, part, 16), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(cell(WhenColumn), Qt::ElideRight, part));
        const qreal second = left + 18 + part + 12;
        p->drawPixmap(QRectF(second, y + 1, 14, 14).toRect(), Icons::pixmap(QStringLiteral("user"), Material::grey600, 14));
        p->drawText(QRectF(second + 18, y, part, 16), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(cell(UserColumn), Qt::ElideRight, part));
        p->restore();
    }

private:
    bool _card;
};

ListCardView* entryView(SystemLogs::Model* model, bool card, const QString& name)
{
    auto* view = new ListCardView();
    view->setObjectName(name);
    view->setModel(model);
    view->setItemDelegate(new SystemLogEntryDelegate(card, view));
    view->setAccessibleName(QStringLiteral("System Logs"));
    return view;
}

QProgressBar* busyBar(const QString& name)
{
    auto* bar = new QProgressBar();
    bar->setObjectName(name);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->setVisible(false);
    return bar;
}

QWidget* filterChip(const QString& name, const QString& text, const QColor& color, const QString& icon,
                    std::function<void()> remove)
{
    auto* chip = new QWidget();
    chip->setObjectName(name);
    QColor tint = color;
    tint.setAlphaF(0.12);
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
    QObject::connect(x, &QToolButton::clicked, chip, [remove = std::move(remove)] { remove(); });
    row->addWidget(x);
    return chip;
}

std::optional<QDate> dayOf(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QDate d = QDate::fromString(*text, Qt::ISODate);
    return d.isValid() ? std::optional(d) : std::nullopt;
}

} // namespace

SystemLogs::SystemLogs(QWidget* parent) : QWidget(parent)
{
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    setObjectName(QStringLiteral("SystemLogs"));
    Registry& registry = Registry::instance();
    _controller = registry.tryFind<SystemLogController>();
    if (!_controller)
        _controller = registry.put(new SystemLogController());
    // A controller kept from an earlier visit: its filters are shown.
    _start = dayOf(_controller->startDateFilter());
    _end = dayOf(_controller->endDateFilter());
    _entityType = _controller->entityTypeFilter();

    const AppTheme theme = ThemeController::current();
    _model = new Model(logColumns(), {}, this);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(16, 16, 16, 16);
    _column->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->addStretch(1);
    auto* refresh = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"),
                                      theme.iconColor);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    // Turns while the refresh runs, as the pull-to-refresh indicator would.
    auto* spin = new IconSpin(refresh);
    connect(refresh, &QToolButton::clicked, this, [this, spin] {
        if (_controller)
            fireAndForget(spin->during(_controller->refreshLogs()), QStringLiteral("SystemLogs"));
    });
    header->addWidget(refresh);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, refresh, &QToolButton::click);
    _column->addLayout(header);

    _chips = new QWidget();
    _chips->setObjectName(QStringLiteral("activeFilterChips"));
    _chipRow = new QHBoxLayout(_chips);
    _chipRow->setContentsMargins(0, 0, 0, 0);
    _chipRow->setSpacing(8);
    _column->addWidget(_chips);

    _search = new QLineEdit();
    _search->setObjectName(QStringLiteral("systemLogSearch"));
    _search->setPlaceholderText(QStringLiteral("Search logs (name or action)..."));
    _search->setAccessibleName(QStringLiteral("Search logs (name or action)..."));
    _search->setClearButtonEnabled(true);
    _search->addAction(Icons::icon(QStringLiteral("search"), Material::grey600, 18), QLineEdit::LeadingPosition);
    _search->setStyleSheet(UiKit::fieldStyle());
    _search->setText(_controller->usernameFilter());

    // Wide: the header, the framed list and the pager.
    _wide = new QWidget();
    _wide->setObjectName(QStringLiteral("wideEntries"));
    auto* wideCol = new QVBoxLayout(_wide);
    wideCol->setContentsMargins(0, 0, 0, 0);
    wideCol->setSpacing(8);
    wideCol->addWidget(PlainLabel::make(QStringLiteral("System Logs"), 20, 700, theme.textPrimary, QStringLiteral("logsTitle")));
    _count = PlainLabel::make(QString(), 13, 400, Material::grey600, QStringLiteral("entriesCount"));
    wideCol->addWidget(_count);
    _wideBusy = busyBar(QStringLiteral("wideBusy"));
    wideCol->addWidget(_wideBusy);
    _empty = new QWidget();
    _empty->setObjectName(QStringLiteral("emptyState"));
    auto* emptyCol = new QVBoxLayout(_empty);
    emptyCol->addStretch(1);
    emptyCol->addWidget(UiKit::iconLabel(QStringLiteral("list-details"), QStringLiteral("list-details"), Material::grey500, 48),
                        0, Qt::AlignHCenter);
    emptyCol->addWidget(PlainLabel::make(QStringLiteral("No system logs found matching your criteria"), 14, 500,
                                         Material::grey600, QStringLiteral("emptyText")),
                        0, Qt::AlignHCenter);
    auto* retry = new QPushButton(QStringLiteral("Refresh"));
    retry->setObjectName(QStringLiteral("emptyRefreshButton"));
    connect(retry, &QPushButton::clicked, refresh, &QToolButton::click);
    emptyCol->addWidget(retry, 0, Qt::AlignHCenter);
    emptyCol->addStretch(1);
    wideCol->addWidget(_empty, 1);
    auto* frame = new Card();
    frame->setObjectName(QStringLiteral("logsFrame"));
    frame->applyDecoration(theme.dark ? ThemeController::darkContainerDecoration() : ThemeController::lightContainerDecoration());
    frame->setBorder(theme.divider);
    auto* frameCol = new QVBoxLayout(frame);
    frameCol->setContentsMargins(4, 4, 4, 4);
    _rows = entryView(_model, false, QStringLiteral("logRows"));
    frameCol->addWidget(_rows);
    _list = frame;
    wideCol->addWidget(_list, 1);
    _pager = new UnifiedTablePagination();
    _pager->setObjectName(QStringLiteral("logsPager"));
    wideCol->addWidget(_pager);
    _column->addWidget(_wide, 1);

    // Narrow: cards that append the next page near their end.
    _narrow = new QWidget();
    _narrow->setObjectName(QStringLiteral("narrowEntries"));
    auto* narrowCol = new QVBoxLayout(_narrow);
    narrowCol->setContentsMargins(0, 0, 0, 0);
    _cards = entryView(_model, true, QStringLiteral("logCards"));
    narrowCol->addWidget(_cards, 1);
    _narrowBusy = busyBar(QStringLiteral("narrowBusy"));
    narrowCol->addWidget(_narrowBusy);
    _column->addWidget(_narrow, 1);
    connect(_cards, &ListCardView::nearEnd, this, [this] {
        const auto& p = _controller ? _controller->pagination() : std::nullopt;
        if (_controller && !_controller->isLoading() && p && p->page < p->totalPages)
            _controller->loadNextPage(true);
    });

    _searchTimer.setSingleShot(true);
    connect(&_searchTimer, &QTimer::timeout, this, &SystemLogs::runSearchCheck);
    connect(_search, &QLineEdit::textChanged, this, &SystemLogs::onSearchChanged);

    connect(_controller, &SystemLogController::logsChanged, this, &SystemLogs::syncEntries);
    connect(_controller, &SystemLogController::paginationChanged, this, &SystemLogs::syncEntries);
    connect(_controller, &SystemLogController::isLoadingChanged, this, &SystemLogs::syncEntries);
    connect(_controller, &SystemLogController::entityTypesChanged, this, &SystemLogs::buildFilterBar);
    onThemeChange(this, [this] { buildFilterBar(); update(); });

    buildFilterBar();
    syncChips();
    syncEntries();
}

bool SystemLogs::compactBar() const { return Responsive::isMobile(this); }
bool SystemLogs::wideEntries() const { return !Responsive::isMobile(this) && !Responsive::isTablet(this); }

void SystemLogs::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cls = compactBar() ? 0 : 1;
    if (cls != _barClass)
        buildFilterBar();
    syncEntries();
}

QString SystemLogs::rangeText() const
{
    if (!_start || !_end)
        return {};
    return dayShown(*_start) + QStringLiteral(" - ") + dayShown(*_end);
}

void SystemLogs::buildFilterBar()
{
    _barClass = compactBar() ? 0 : 1;
    _search->setParent(nullptr);
    delete _bar;
    _entityBox = nullptr;
    _rangeButton = nullptr;
    _filtersButton = nullptr;
    _bar = new QWidget();
    _bar->setObjectName(QStringLiteral("filterBar"));
    auto* row = new QHBoxLayout(_bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(_search, 3);
    const bool active = _start.has_value() || _entityType.has_value();
    if (_barClass == 0) {
        _filtersButton = UiKit::iconButton(QStringLiteral("filter"), QStringLiteral("filter"), QStringLiteral("Filters"),
                                           active ? Material::blue : Material::grey700, 22);
        _filtersButton->setObjectName(QStringLiteral("filtersButton"));
        _filtersButton->setProperty("active", active);
        if (active) {
            auto* dot = new QWidget(_filtersButton);
            dot->setObjectName(QStringLiteral("filtersDot"));
            dot->setGeometry(22, 2, 8, 8);
            dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(UiKit::css(Material::orange)));
        }
        connect(_filtersButton, &QToolButton::clicked, this,
                [this] { fireAndForget(showMobileFilterSheet(), QStringLiteral("SystemLogs")); });
        row->addWidget(_filtersButton);
    } else {
        _entityBox = new QComboBox();
        _entityBox->setObjectName(QStringLiteral("entityTypeBox"));
        _entityBox->setAccessibleName(QStringLiteral("Filter by Entity Type"));
        _entityBox->setToolTip(QStringLiteral("Filter by Entity Type"));
        _entityBox->setStyleSheet(UiKit::fieldStyle());
        _entityBox->addItem(QStringLiteral("All Types"));
        for (const QString& t : _controller->entityTypes())
            _entityBox->addItem(entityTypeShown(t), t);
        if (_entityType) {
            const int at = _entityBox->findData(*_entityType);
            if (at < 0)
                _entityBox->addItem(entityTypeShown(*_entityType), *_entityType);
            _entityBox->setCurrentIndex(_entityBox->findData(*_entityType));
        }
        connect(_entityBox, &QComboBox::activated, this, [this](int index) {
            const QVariant v = _entityBox->itemData(index);
            chooseEntityType(v.isValid() ? std::optional(v.toString()) : std::nullopt);
        });
        row->addWidget(_entityBox, 2);
        const QString range = rangeText();
        _rangeButton = new QPushButton(Icons::icon(QStringLiteral("calendar"), range.isEmpty() ? Material::grey700 : Material::blue, 18),
                                       range.isEmpty() ? QStringLiteral("Date Range") : range);
        _rangeButton->setObjectName(QStringLiteral("dateRangeButton"));
        _rangeButton->setStyleSheet(range.isEmpty() ? QString()
                                                    : QStringLiteral("QPushButton { color: %1; }").arg(UiKit::css(Material::blue)));
        connect(_rangeButton, &QPushButton::clicked, this,
                [this] { fireAndForget(showDateRangePicker(), QStringLiteral("SystemLogs")); });
        row->addWidget(_rangeButton, 2);
    }
    _column->insertWidget(2, _bar);
}

void SystemLogs::syncChips()
{
    while (QLayoutItem* item = _chipRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (_start && _end)
        _chipRow->addWidget(filterChip(QStringLiteral("dateChip"), rangeText(), Material::blue, QStringLiteral("calendar"),
                                       [this] { applyDates(std::nullopt, std::nullopt); }));
    if (_entityType)
        _chipRow->addWidget(filterChip(QStringLiteral("entityChip"), entityTypeShown(*_entityType), Material::purple, {},
                                       [this] { chooseEntityType(std::nullopt); }));
    _chipRow->addStretch(1);
    _chips->setVisible(_start.has_value() || _entityType.has_value());
}

void SystemLogs::syncEntries()
{
    if (!_controller)
        return;
    const QList<SystemLog>& logs = _controller->logs();
    const QList<SystemLog>& shown = _model->rows();
    // A next page on narrow windows is appended so the cards keep their place.
    if (logs.size() > shown.size() && logs.mid(0, shown.size()) == shown && !shown.isEmpty())
        _model->appendRows(logs.mid(shown.size()));
    else if (logs != shown)
        _model->setRows(logs);

    const bool wide = wideEntries();
    const bool loading = _controller->isLoading();
    const auto& pagination = _controller->pagination();
    _wide->setVisible(wide);
    _narrow->setVisible(!wide);
    _count->setText(QString::number(pagination ? pagination->total : logs.size()) + QStringLiteral(" entries"));
    _wideBusy->setVisible(loading && logs.isEmpty());
    _empty->setVisible(!loading && logs.isEmpty());
    _list->setVisible(!logs.isEmpty());
    PagerState state;
    if (pagination) {
        state.currentPage = int(pagination->page);
        state.totalPages = int(pagination->totalPages);
        state.totalItems = int(pagination->total);
        state.pageSize = int(pagination->limit);
    }
    state.isLoading = loading;
    state.showPageSizeSelector = false;
    QPointer<SystemLogController> c(_controller);
    state.onPrevious = [c] { if (c) c->loadPreviousPage(); };
    state.onNext = [c] { if (c) c->loadNextPage(false); };
    state.onPageChanged = [c](int page) { if (c) c->goToPage(page); };
    _pager->setState(state);
    _pager->setVisible(pagination.has_value());
    _narrowBusy->setVisible(loading);
    if (!loading && !wide)
        QTimer::singleShot(0, _cards, &ListCardView::checkNearEnd);
}

void SystemLogs::onSearchChanged()
{
    // One check, 500 ms after the last change of the text.
    _searchTimer.start(Durations::current().systemLogSearchDelay);
}

void SystemLogs::runSearchCheck()
{
    if (!_controller)
        return;
    const QString text = _search->text();
    if (text == _controller->usernameFilter())
        return;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        _controller->setUsernameFilter(trimmed);
    else
        _controller->clearUsernameFilter();
}

void SystemLogs::chooseEntityType(std::optional<QString> type)
{
    _entityType = type;
    syncChips();
    buildFilterBar();
    _controller->setEntityTypeFilter(type);
}

void SystemLogs::applyDates(std::optional<QDate> start, std::optional<QDate> end)
{
    _start = start;
    _end = end;
    syncChips();
    buildFilterBar();
    auto iso = [](const std::optional<QDate>& d) {
        return d ? std::optional(d->toString(QStringLiteral("yyyy-MM-dd"))) : std::nullopt;
    };
    _controller->setDateFilter(iso(start), iso(end));
}

void SystemLogs::clearAll()
{
    _start.reset();
    _end.reset();
    _entityType.reset();
    syncChips();
    buildFilterBar();
    _controller->storeEntityTypeFilter(std::nullopt);
    _controller->setDateFilter(std::nullopt, std::nullopt);
}

QCoro::Task<void> SystemLogs::showDateRangePicker()
{
    QPointer<SystemLogs> self(this);
    DateRangePicker::Options options;
    const QDate today = QDate::currentDate();
    options.firstDate = today.addDays(-365);
    options.lastDate = today;
    options.title = QStringLiteral("Select Date Range");
    options.dateFormat = QStringLiteral("d/M/yyyy");
    options.notSelectedText = QStringLiteral("Not selected");
    options.requireBoth = true;
    options.objectName = QStringLiteral("systemLogDateRange");
    const DateRangePicker::Range current{_start, _end};
    const std::optional<DateRangePicker::Range> chosen = co_await DateRangePicker::pickRange(this, options, current);
    if (!self || !chosen)
        co_return;
    if (!chosen->start && !chosen->end)
        applyDates(std::nullopt, std::nullopt);
    else if (chosen->start && chosen->end)
        applyDates(chosen->start, chosen->end);
}

QCoro::Task<void> SystemLogs::showMobileFilterSheet()
{
    QPointer<SystemLogs> self(this);
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("filterSheet"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(10);
    auto* head = new QHBoxLayout();
    head->addWidget(PlainLabel::make(QStringLiteral("Filters"), 18, 700, theme.textPrimary), 1);
    enum Choice { None = 100, Clear, Dates };
    auto close = [content](int code) {
        if (SlideUpPanel* panel = SlideUpPanel::panelOf(content))
            panel->close(code);
    };
    if (_start || _entityType) {
        auto* clear = new QPushButton(QStringLiteral("Clear all"));
        clear->setObjectName(QStringLiteral("clearAllButton"));
        clear->setFlat(true);
        clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(UiKit::css(Material::red)));
        connect(clear, &QPushButton::clicked, content, [close] { close(Clear); });
        head->addWidget(clear);
    }
    auto* x = UiKit::iconButton(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Close"), theme.iconColor);
    connect(x, &QToolButton::clicked, content, [close] { close(None); });
    head->addWidget(x);
    col->addLayout(head);
    col->addWidget(PlainLabel::make(QStringLiteral("Entity Type"), 13, 600, theme.textPrimary));
    auto* box = new QComboBox();
    box->setObjectName(QStringLiteral("sheetEntityTypeBox"));
    box->setAccessibleName(QStringLiteral("Entity Type"));
    box->setPlaceholderText(QStringLiteral("All Types"));
    box->setStyleSheet(UiKit::fieldStyle());
    box->addItem(QStringLiteral("All Types"));
    for (const QString& t : _controller->entityTypes())
        box->addItem(entityTypeShown(t), t);
    box->setCurrentIndex(_entityType ? box->findData(*_entityType) : -1);
    auto picked = std::make_shared<std::optional<QString>>();
    connect(box, &QComboBox::activated, content, [box, picked, close](int index) {
        const QVariant v = box->itemData(index);
        *picked = v.isValid() ? std::optional(v.toString()) : std::nullopt;
        close(ModalHost::Accepted);
    });
    col->addWidget(box);
    col->addWidget(PlainLabel::make(QStringLiteral("Date Range"), 13, 600, theme.textPrimary));
    const QString range = rangeText();
    auto* dates = new QPushButton(Icons::icon(QStringLiteral("calendar"), theme.iconColor, 18),
                                  range.isEmpty() ? QStringLiteral("Select Date Range") : range);
    dates->setObjectName(QStringLiteral("sheetDateRangeButton"));
    connect(dates, &QPushButton::clicked, content, [close] { close(Dates); });
    col->addWidget(dates);

    auto* panel = new SlideUpPanel(content, {.objectName = QStringLiteral("systemLogFilterSheet")});
    const int result = co_await SlideUpPanel::open(panel, this);
    if (!self)
        co_return;
    if (result == ModalHost::Accepted)
        chooseEntityType(*picked);
    else if (result == Clear)
        clearAll();
    else if (result == Dates)
        co_await showDateRangePicker();
}
