#include "maintenance/screens/maintenance_screen.h"

#include "foundation/async.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/add_maintenance_request_dialog.h"
#include "maintenance/screens/maintenance_display.h"
#include "maintenance/screens/maintenance_list_controls.h"
#include "ui/widgets/page_focus.h"
#include "ui/dialogs/loading_card.h"
#include "ui/forms/single_choice_sheet.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kMaintenanceListTag = QStringLiteral("MaintenanceScreen");
constexpr int kRequestCardHeight = 132;

QString orNAText(const std::optional<QString>& v) { return v && !v->isEmpty() ? *v : QStringLiteral("N/A"); }

QWidget* maintenanceCaptioned(const QString& caption, QWidget* control, int width)
{
    FilterWidgets::fitBarField(control, width);
    return FilterWidgets::labelledField(caption, control);
}

// The label of the option whose value is `value`, translated; the value itself when none matches.
QString maintenanceOptionText(const QList<MaintenanceController::Option>& options, const std::optional<QString>& value,
                              const QString& unset)
{
    if (!value)
        return unset;
    for (const auto& o : options)
        if (o.value == *value)
            return trKey(o.label);
    return *value;
}

QString propertyNameOf(const QJsonObject& row)
{
    const QJsonValue name = row.value(QStringLiteral("name"));
    return name.isString() ? name.toString() : MaintenanceDisplay::textOf(name);
}

// Searches once the kit's pause after the last change ends; emptied, at once.
DelayedSearchField* maintenanceSearchField(const QString& name)
{
    DelayedSearchField::Options o;
    o.objectName = name;
    o.placeholder = trKey(QStringLiteral("search"));
    o.clearAtOnce = true;
    return new DelayedSearchField(o);
}

} // namespace

// ---- columns and cards ----

QList<MaintenanceTableModel::Column> MaintenanceScreen::columns()
{
    using Col = MaintenanceTableModel::Column;
    Col title{.headerKey = QStringLiteral("title"), .width = 200};
    title.text = [](const MaintenanceListItem& r) { return orNAText(r.title); };
    title.tooltip = [](const MaintenanceListItem& r) { return r.title.value_or(QString()); };
    title.value = [](const MaintenanceListItem& r) { return QVariant(cardValues(r)); };
    Col property{.headerKey = QStringLiteral("property")};
    property.text = [](const MaintenanceListItem& r) { return orNAText(r.propertyName); };
    Col priority{.headerKey = QStringLiteral("priority"), .badge = true};
    priority.text = [](const MaintenanceListItem& r) { return r.priority ? r.priority->toUpper() : QStringLiteral("N/A"); };
    priority.color = [](const MaintenanceListItem& r) {
        return MaintenanceDisplay::priorityChipTones(r.priority.value_or(QString())).text;
    };
    Col status{.headerKey = QStringLiteral("status"), .badge = true};
    status.text = [](const MaintenanceListItem& r) { return MaintenanceDisplay::chipLabel(r.status); };
    status.color = [](const MaintenanceListItem& r) { return MaintenanceDisplay::statusChipTones(r.status).text; };
    Col vendor{.headerKey = QStringLiteral("vendor")};
    vendor.text = [](const MaintenanceListItem& r) { return orNAText(r.vendorName); };
    Col cost{.headerKey = QStringLiteral("cost")};
    cost.text = [](const MaintenanceListItem& r) { return MaintenanceDisplay::listCostText(r.actualCost, r.costEstimate); };
    Col requested{.headerKey = QStringLiteral("requested")};
    requested.text = [](const MaintenanceListItem& r) {
        return r.requestedAt ? MaintenanceDisplay::formatDate(*r.requestedAt) : QStringLiteral("N/A");
    };
    return {title, property, priority, status, vendor, cost, requested,
            MaintenanceTableModel::actionsCell(trKey(QStringLiteral("actions")).toUpper())};
}

QVariantMap MaintenanceScreen::cardValues(const MaintenanceListItem& r)
{
    QVariantMap m;
    m.insert(QStringLiteral("title"), orNAText(r.title));
    m.insert(QStringLiteral("statusText"), MaintenanceDisplay::cardStatusText(r.status));
    m.insert(QStringLiteral("statusColor"), MaintenanceDisplay::cardStatusColor(r.status));
    m.insert(QStringLiteral("property"), r.propertyName && !r.propertyName->isEmpty() ? *r.propertyName
                                                                                      : QStringLiteral("Unassigned property"));
    m.insert(QStringLiteral("date"), r.requestedAt ? MaintenanceDisplay::formatDate(*r.requestedAt) : QStringLiteral("No date"));
    m.insert(QStringLiteral("cost"), MaintenanceDisplay::cardCostText(r.actualCost, r.costEstimate));
    m.insert(QStringLiteral("priorityText"), r.priority ? MaintenanceDisplay::capitalize(*r.priority) : QStringLiteral("No priority"));
    m.insert(QStringLiteral("priority"), r.priority ? QVariant(*r.priority) : QVariant());
    m.insert(QStringLiteral("priorityColor"), MaintenanceDisplay::priorityColor(r.priority));
    const QString vendor = r.vendorName.value_or(QString()).trimmed();
    m.insert(QStringLiteral("vendor"), vendor.isEmpty() ? QString() : *r.vendorName);
    return m;
}

QSize MaintenanceRequestCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), kRequestCardHeight};
}

void MaintenanceRequestCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariantMap v = index.siblingAtColumn(0).data(ColumnModelBase::ValueRole).toMap();
    const AppTheme theme = ThemeController::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(12, 6, -12, -6);
    QPainterPath path;
    path.addRoundedRect(card, 14, 14);
    painter->fillPath(path, theme.cardColor);
    painter->setPen(option.state & QStyle::State_HasFocus ? theme.primary : theme.divider);
    painter->drawPath(path);

    QFont f = option.font;
    const int x = card.left() + 14;
    const int right = card.right() - 14;
    // Status pill.
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    painter->setFont(f);
    const QFontMetrics pillMetrics(f);
    const QString pillText = v.value(QStringLiteral("statusText")).toString();
    const QColor accent = v.value(QStringLiteral("statusColor")).value<QColor>();
    const int pillW = pillMetrics.horizontalAdvance(pillText) + 16;
    const QRect pill(right - pillW, card.top() + 12, pillW, 20);
    QColor tint = accent;
    tint.setAlphaF(0.14);
    QPainterPath pillPath;
    pillPath.addRoundedRect(pill, 10, 10);
    painter->fillPath(pillPath, tint);
    painter->setPen(accent);
    painter->drawText(pill, Qt::AlignCenter, pillText);
    // Title, at most two lines.
    f.setPixelSize(14);
    f.setWeight(QFont::Bold);
    painter->setFont(f);
    const QFontMetrics bold(f);
    const int titleW = pill.left() - 8 - x;
    const QRect titleBox(x, card.top() + 10, titleW, bold.height() * 2);
    QString title = v.value(QStringLiteral("title")).toString();
    if (bold.horizontalAdvance(title) > titleW * 2 - 8)
        title = bold.elidedText(title, Qt::ElideRight, titleW * 2 - 8);
    painter->setPen(theme.textPrimary);
    painter->drawText(titleBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title);
    // Property, date and cost.
    f.setPixelSize(12);
    f.setWeight(QFont::Normal);
    painter->setFont(f);
    const QFontMetrics normal(f);
    int y = titleBox.bottom() + 6;
    painter->setPen(Material::grey600);
    painter->drawText(QRect(x, y, right - x - 16, normal.height()), Qt::AlignLeft,
                      normal.elidedText(v.value(QStringLiteral("property")).toString(), Qt::ElideRight, right - x - 16));
    painter->drawText(QRect(right - 12, y, 12, normal.height()), Qt::AlignRight, QStringLiteral("\u203A"));
    y += normal.height() + 6;
    const QString cost = v.value(QStringLiteral("cost")).toString();
    const int costW = normal.horizontalAdvance(cost);
    painter->drawText(QRect(x, y, right - x - costW - 8, normal.height()), Qt::AlignLeft, v.value(QStringLiteral("date")).toString());
    painter->setPen(theme.textPrimary);
    painter->drawText(QRect(right - costW, y, costW, normal.height()), Qt::AlignRight, cost);
    y += normal.height() + 8;
    // Priority dot, priority and vendor.
    const std::optional<QString> priority = v.value(QStringLiteral("priority")).isValid()
                                                ? std::optional<QString>(v.value(QStringLiteral("priority")).toString())
                                                : std::nullopt;
    MaintenanceListControls::paintPriorityDot(*painter, QPointF(x + 5, y + normal.height() / 2.0), priority,
                                              v.value(QStringLiteral("priorityColor")).value<QColor>());
    int tx = x + 16;
    const QString priorityText = v.value(QStringLiteral("priorityText")).toString();
    painter->setPen(theme.textPrimary);
    painter->drawText(QRect(tx, y, right - tx, normal.height()), Qt::AlignLeft, priorityText);
    tx += normal.horizontalAdvance(priorityText) + 8;
    const QString vendor = v.value(QStringLiteral("vendor")).toString();
    if (!vendor.isEmpty()) {
        painter->setPen(Material::grey500);
        painter->drawText(QRect(tx, y, 10, normal.height()), Qt::AlignLeft, QStringLiteral("\u2022"));
        tx += 12;
        painter->setPen(Material::grey600);
        painter->drawText(QRect(tx, y, right - tx, normal.height()), Qt::AlignLeft,
                          normal.elidedText(vendor, Qt::ElideRight, right - tx));
    }
    painter->restore();
}

// ---- page ----

MaintenanceScreen::MaintenanceScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MaintenanceScreen"));
    Registry::instance().lazyPut<MaintenanceController>(); // kept when one is registered already
    _c = &Registry::instance().find<MaintenanceController>();

    _model = new MaintenanceTableModel(
        columns(), [](const MaintenanceListItem&) { return QList<RowAction>{{QStringLiteral("open"), QStringLiteral("Open")}}; },
        this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget();
    _stack->addWidget(buildWide());
    _stack->addWidget(buildNarrow());
    outer->addWidget(_stack);

    _fab = UiKit::iconButton(QStringLiteral("plus"), QStringLiteral("plus"), trKey(QStringLiteral("add_request")), Qt::white, 24);
    _fab->setObjectName(QStringLiteral("addRequestFab"));
    _fab->setParent(this);
    _fab->setFixedSize(56, 56);
    _fab->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 16px; }")
                            .arg(UiKit::css(ThemeController::current().primary)));
    connect(_fab, &QToolButton::clicked, this, [this] { fireAndForget(openAddDialog(), kMaintenanceListTag); });

    // Both layouts' fields show the term the controller still holds, and one
    // term: only the one typed in searches, once the kit's pause after the last
    // change ends; emptied, the list without a term loads at once.
    for (DelayedSearchField* field : {_wideSearch, _narrowSearch}) {
        field->setTextQuietly(_c->searchQuery());
        DelayedSearchField* other = field == _wideSearch ? _narrowSearch : _wideSearch;
        connect(field, &QLineEdit::textChanged, this, [this, other](const QString& text) {
            if (other->text() != text)
                other->setTextQuietly(text);
            syncFilters();
        });
        connect(field, &DelayedSearchField::searchRequested, this,
                [this](const QString& text) { fireAndForget(_c->searchMaintenance(text), kMaintenanceListTag); });
        connect(field, &DelayedSearchField::cleared, this,
                [this] { fireAndForget(_c->clearSearch(), kMaintenanceListTag); });
    }

    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) { openRequest(row); });
    connect(_c, &MaintenanceController::requestsChanged, this, &MaintenanceScreen::sync);
    connect(_c, &MaintenanceController::isLoadingChanged, this, &MaintenanceScreen::sync);
    connect(_c, &MaintenanceController::pickListsChanged, this, &MaintenanceScreen::syncFilters);
    sync();

    QTimer::singleShot(0, this, [this] { fireAndForget(_c->fetchMaintenance(), kMaintenanceListTag); });
}

MaintenanceScreen::~MaintenanceScreen() = default;

QWidget* MaintenanceScreen::buildWide()
{
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("maintenanceWide"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget();
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);

    QVBoxLayout* cardCol = nullptr;
    Card* card = UiKit::card(&cardCol, 0);
    card->setObjectName(QStringLiteral("maintenanceCard"));
    auto* barBox = new QWidget();
    auto* bar = new QHBoxLayout(barBox);
    bar->setContentsMargins(20, 20, 20, 16);
    bar->setSpacing(12);
    _wideSearch = maintenanceSearchField(QStringLiteral("maintenanceSearch"));
    PageFocus::setSearchField(this, [this]() -> QWidget* { return searchField(); });
    bar->addWidget(maintenanceCaptioned(trKey(QStringLiteral("search")), _wideSearch, 220), 0, Qt::AlignBottom);

    auto combo = [](const QString& name, const QString& caption, const QString& first,
                    const QList<MaintenanceController::Option>& options) {
        auto* box = new QComboBox();
        box->setObjectName(name);
        box->setAccessibleName(caption);
        box->setPlaceholderText(first);
        box->addItem(first, QVariant());
        for (const auto& o : options)
            box->addItem(trKey(o.label), o.value);
        return box;
    };
    _statusBox = combo(QStringLiteral("statusFilter"), trKey(QStringLiteral("status")), trKey(QStringLiteral("all_statuses")),
                       MaintenanceController::statusOptions());
    bar->addWidget(maintenanceCaptioned(trKey(QStringLiteral("status")), _statusBox, 155), 0, Qt::AlignBottom);
    _priorityBox = combo(QStringLiteral("priorityFilter"), trKey(QStringLiteral("priority")),
                         trKey(QStringLiteral("all_priorities")), MaintenanceController::priorityOptions());
    bar->addWidget(maintenanceCaptioned(trKey(QStringLiteral("priority")), _priorityBox, 155), 0, Qt::AlignBottom);
    _propertyBox = combo(QStringLiteral("propertyFilter"), trKey(QStringLiteral("property")),
                         trKey(QStringLiteral("all_properties")), {});
    bar->addWidget(maintenanceCaptioned(trKey(QStringLiteral("property")), _propertyBox, 175), 0, Qt::AlignBottom);
    bar->addStretch(1);
    auto* add = new QPushButton(UiKit::icon(QStringLiteral("plus"), QStringLiteral("plus"), Qt::white, 18),
                                trKey(QStringLiteral("add_request")));
    add->setObjectName(QStringLiteral("addRequestButton"));
    add->setFixedHeight(40);
    UiKit::styleFilledButton(add, ThemeController::current().primary, 10, 14);
    bar->addWidget(add, 0, Qt::AlignBottom);
    _reset = new QPushButton(trKey(QStringLiteral("reset")));
    _reset->setObjectName(QStringLiteral("resetButton"));
    _reset->setFlat(true);
    _reset->setFixedHeight(40);
    bar->addWidget(_reset, 0, Qt::AlignBottom);
    cardCol->addWidget(barBox);
    cardCol->addWidget(UiKit::divider());

    _table = new ListTableView();
    _table->setObjectName(QStringLiteral("maintenanceTable"));
    _table->setModel(_model);
    _table->horizontalHeader()->setStretchLastSection(false);
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _table->setMinimumHeight(52 * 6);
    cardCol->addWidget(_table);
    _loadingRow = new QWidget();
    _loadingRow->setObjectName(QStringLiteral("loadingRow"));
    _loadingRow->setFixedHeight(52);
    auto* ring = new QHBoxLayout(_loadingRow);
    ring->setContentsMargins(20, 0, 0, 0);
    ring->addWidget(new DotSpinner(Material::blue, 16));
    ring->addStretch();
    cardCol->addWidget(_loadingRow);
    col->addWidget(card);

    _pager = new UnifiedTablePagination();
    _pager->setObjectName(QStringLiteral("maintenancePager"));
    col->addWidget(_pager);
    col->addStretch(1);
    scroll->setWidget(page);

    connect(add, &QPushButton::clicked, this, [this] { fireAndForget(openAddDialog(), kMaintenanceListTag); });
    connect(_reset, &QPushButton::clicked, this, &MaintenanceScreen::resetAll);
    auto chosen = [this](QComboBox* box, void (MaintenanceController::*set)(std::optional<QString>)) {
        connect(box, &QComboBox::activated, this, [this, box, set](int index) {
            const QVariant v = box->itemData(index);
            (_c->*set)(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
            fireAndForget(_c->applyFilters(), kMaintenanceListTag);
        });
    };
    chosen(_statusBox, &MaintenanceController::setSelectedStatus);
    chosen(_priorityBox, &MaintenanceController::setSelectedPriority);
    chosen(_propertyBox, &MaintenanceController::setSelectedPropertyId);
    return scroll;
}

QWidget* MaintenanceScreen::buildNarrow()
{
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("maintenanceNarrow"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(12, 12, 12, 0);
    col->setSpacing(10);
    _narrowSearch = maintenanceSearchField(QStringLiteral("maintenanceSearchNarrow"));
    MaintenanceListControls::buildInputDecoration(_narrowSearch, trKey(QStringLiteral("search")),
                                                  ThemeController::currentIsDark());
    col->addWidget(_narrowSearch);

    auto* chipsBox = new QWidget();
    auto* chips = new QHBoxLayout(chipsBox);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    const bool dark = ThemeController::currentIsDark();
    auto* resetChip = FilterWidgets::filterChip(dark, trKey(QStringLiteral("reset")), false, QStringLiteral("refresh"));
    resetChip->setObjectName(QStringLiteral("resetChip"));
    chips->addWidget(resetChip);
    _statusChip = FilterWidgets::filterChip(dark, trKey(QStringLiteral("status")), true);
    _statusChip->setObjectName(QStringLiteral("statusChip"));
    _priorityChip = FilterWidgets::filterChip(dark, trKey(QStringLiteral("priority")), true);
    _priorityChip->setObjectName(QStringLiteral("priorityChip"));
    _propertyChip = FilterWidgets::filterChip(dark, trKey(QStringLiteral("property")), true);
    _propertyChip->setObjectName(QStringLiteral("propertyChip"));
    chips->addWidget(_statusChip);
    chips->addWidget(_priorityChip);
    chips->addWidget(_propertyChip);
    chips->addStretch(1);
    auto* chipScroll = UiKit::transparentScroll(chipsBox);
    chipScroll->setFixedHeight(40);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidgetResizable(true);
    col->addWidget(chipScroll);

    _cards = new ListCardView();
    _cards->setObjectName(QStringLiteral("maintenanceCards"));
    _cards->setModel(_model);
    _cards->setItemDelegate(new MaintenanceRequestCardDelegate(_cards));
    col->addWidget(_cards, 1);
    _narrowLoading = new QWidget();
    _narrowLoading->setObjectName(QStringLiteral("narrowLoading"));
    auto* spin = new QHBoxLayout(_narrowLoading);
    spin->addStretch();
    spin->addWidget(new DotSpinner(Material::blue, 20));
    spin->addStretch();
    col->addWidget(_narrowLoading);

    _empty = new QWidget();
    _empty->setObjectName(QStringLiteral("maintenanceEmpty"));
    auto* emptyCol = new QVBoxLayout(_empty);
    emptyCol->addStretch();
    _emptyIcon = UiKit::iconLabel(QStringLiteral("tool"), QStringLiteral("tool"), Material::grey500, 56);
    emptyCol->addWidget(_emptyIcon, 0, Qt::AlignHCenter);
    emptyCol->addWidget(PlainLabel::make(trKey(QStringLiteral("no_maintenance_found")), 16, 700,
                                         ThemeController::current().textPrimary, QStringLiteral("emptyTitle")),
                        0, Qt::AlignHCenter);
    _emptyHint = PlainLabel::make(trKey(QStringLiteral("try_adding_a_new_request")), 13, 400, Material::grey600,
                                  QStringLiteral("emptyHint"));
    emptyCol->addWidget(_emptyHint, 0, Qt::AlignHCenter);
    _emptyAdd = new QPushButton(UiKit::icon(QStringLiteral("plus"), QStringLiteral("plus"), Qt::white, 18),
                                trKey(QStringLiteral("add_request")));
    _emptyAdd->setObjectName(QStringLiteral("emptyAddButton"));
    UiKit::styleFilledButton(_emptyAdd, ThemeController::current().primary, 10, 14);
    emptyCol->addWidget(_emptyAdd, 0, Qt::AlignHCenter);
    emptyCol->addStretch();
    col->addWidget(_empty, 1);

    connect(_cards, &ListCardView::nearEnd, this, [this] { fireAndForget(_c->loadNextRequestsPage(), kMaintenanceListTag); });
    connect(resetChip, &QPushButton::clicked, this, &MaintenanceScreen::resetAll);
    connect(_emptyAdd, &QPushButton::clicked, this, [this] { fireAndForget(openAddDialog(), kMaintenanceListTag); });
    connect(_statusChip, &QPushButton::clicked, this, [this] { fireAndForget(openChipSheet(QStringLiteral("status")), kMaintenanceListTag); });
    connect(_priorityChip, &QPushButton::clicked, this, [this] { fireAndForget(openChipSheet(QStringLiteral("priority")), kMaintenanceListTag); });
    connect(_propertyChip, &QPushButton::clicked, this, [this] { fireAndForget(openChipSheet(QStringLiteral("property")), kMaintenanceListTag); });
    return page;
}

bool MaintenanceScreen::isWide() const { return _wide; }

QLineEdit* MaintenanceScreen::searchField() const { return _wide ? _wideSearch : _narrowSearch; }

QPushButton* MaintenanceScreen::chip(const QString& name) const { return findChild<QPushButton*>(name); }

void MaintenanceScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

void MaintenanceScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateLayout();
}

void MaintenanceScreen::updateLayout()
{
    _wide = Responsive::isDesktop(this) || Responsive::isLargeDesktop(this);
    _stack->setCurrentIndex(_wide ? 0 : 1);
    _fab->setVisible(!_wide);
    _fab->move(width() - _fab->width() - 20, height() - _fab->height() - 20);
    _fab->raise();
    if (_wide)
        requestPropertiesOnce();
}

void MaintenanceScreen::requestPropertiesOnce()
{
    // One pick-list load per visit, whatever it answers: an empty or failed answer never loops.
    if (_propertiesAsked || !_c->propertiesForDropdown().isEmpty() || _c->isLoadingProperties())
        return;
    _propertiesAsked = true;
    fireAndForget(_c->fetchPropertiesForDropdown(), kMaintenanceListTag);
}

void MaintenanceScreen::sync()
{
    const QList<MaintenanceListItem>& rows = _c->filteredRequests();
    _model->setRows(rows);
    const bool empty = rows.isEmpty();
    const bool loading = _c->isLoading();
    _loadingRow->setVisible(empty && loading);
    _pager->setVisible(!empty);
    PagerState s;
    s.currentPage = _c->currentPage();
    s.totalPages = _c->totalPages();
    s.totalItems = _c->total();
    s.pageSize = _c->limit();
    s.isLoading = loading;
    MaintenanceController* c = _c;
    s.onPrevious = [c] { fireAndForget(c->goToPage(c->currentPage() - 1), kMaintenanceListTag); };
    s.onNext = [c] { fireAndForget(c->goToPage(c->currentPage() + 1), kMaintenanceListTag); };
    s.onPageChanged = [c](int page) { fireAndForget(c->goToPage(page), kMaintenanceListTag); };
    s.onPageSizeChanged = [c](int size) { c->changePageSize(size); };
    _pager->setState(s);

    // The narrow body follows the rows shown, so a search that finds nothing shows the empty state.
    const bool showEmpty = empty && !loading;
    _cards->setVisible(!showEmpty);
    _empty->setVisible(showEmpty);
    _narrowLoading->setVisible(loading);
    const bool searching = !_narrowSearch->text().isEmpty();
    _emptyIcon->setPixmap(UiKit::icon(searching ? QStringLiteral("search") : QStringLiteral("tool"),
                                      searching ? QStringLiteral("search") : QStringLiteral("tool"), Material::grey500, 56)
                              .pixmap(56, 56));
    _emptyHint->setVisible(!searching);
    _emptyAdd->setVisible(!searching);
    syncFilters();
}

void MaintenanceScreen::syncFilters()
{
    auto select = [](QComboBox* box, const std::optional<QString>& value) {
        const int at = value ? box->findData(*value) : 0;
        box->setCurrentIndex(at);
    };
    select(_statusBox, _c->selectedStatus());
    select(_priorityBox, _c->selectedPriority());
    // The property list follows the pick-list.
    _propertyBox->clear();
    _propertyBox->addItem(trKey(QStringLiteral("all_properties")), QVariant());
    for (const QJsonObject& row : _c->propertiesForDropdown())
        _propertyBox->addItem(propertyNameOf(row), MaintenanceDisplay::textOf(row.value(QStringLiteral("id"))));
    select(_propertyBox, _c->selectedPropertyId());

    const bool filtered = _c->selectedStatus() || _c->selectedPriority() || _c->selectedPropertyId();
    _reset->setVisible(filtered || !_wideSearch->text().isEmpty());
    FilterWidgets::setChipLabel(_statusChip, statusChipText());
    FilterWidgets::setChipLabel(_priorityChip, priorityChipText());
    FilterWidgets::setChipLabel(_propertyChip, propertyChipText());
}

QString MaintenanceScreen::statusChipText() const
{
    return maintenanceOptionText(MaintenanceController::statusOptions(), _c->selectedStatus(), trKey(QStringLiteral("status")));
}

QString MaintenanceScreen::priorityChipText() const
{
    return maintenanceOptionText(MaintenanceController::priorityOptions(), _c->selectedPriority(),
                                 trKey(QStringLiteral("priority")));
}

QString MaintenanceScreen::propertyChipText() const
{
    if (const auto id = _c->selectedPropertyId())
        for (const QJsonObject& row : _c->propertiesForDropdown())
            if (MaintenanceDisplay::textOf(row.value(QStringLiteral("id"))) == *id)
                return propertyNameOf(row);
    return trKey(QStringLiteral("property"));
}

void MaintenanceScreen::resetAll()
{
    for (DelayedSearchField* field : {_wideSearch, _narrowSearch}) {
        field->cancelPending();
        field->setTextQuietly(QString());
    }
    fireAndForget(_c->resetFiltersAndSearch(), kMaintenanceListTag);
}

void MaintenanceScreen::openRequest(int row)
{
    if (row < 0 || row >= _model->rowCount())
        return;
    const auto id = _model->row(row).id;
    if (!id)
        return;
    if (auto* router = RouterDelegate::root())
        router->toNamed(Routes::agentMaintenanceDetailPath(QString::number(*id)));
}

QCoro::Task<void> MaintenanceScreen::openAddDialog()
{
    QPointer<MaintenanceScreen> self(this);
    co_await agent::AddMaintenanceRequestDialog::open(this);
    if (!self)
        co_return;
    // Every close reloads page 1 with the filters and the term.
    MaintenanceController::FetchOptions forced;
    forced.forceFetch = true;
    co_await _c->fetchMaintenance(forced);
}

QCoro::Task<void> MaintenanceScreen::openChipSheet(QString which)
{
    QPointer<MaintenanceScreen> self(this);
    QList<SingleChoiceSheet::Option> options;
    std::optional<QString> current;
    QString title;
    if (which == QLatin1String("property")) {
        if (!_propertiesAsked && _c->propertiesForDropdown().isEmpty()) {
            _propertiesAsked = true;
            const std::optional<QString> noSearch;
            co_await _c->fetchPropertiesForDropdown(false, noSearch);
            if (!self)
                co_return;
        }
        for (const QJsonObject& row : _c->propertiesForDropdown())
            options.append({MaintenanceDisplay::textOf(row.value(QStringLiteral("id"))), propertyNameOf(row)});
        current = _c->selectedPropertyId();
        title = trKey(QStringLiteral("property"));
    } else {
        const bool status = which == QLatin1String("status");
        for (const auto& o : status ? MaintenanceController::statusOptions() : MaintenanceController::priorityOptions())
            options.append({o.value, trKey(o.label)});
        current = status ? _c->selectedStatus() : _c->selectedPriority();
        title = trKey(status ? QStringLiteral("status") : QStringLiteral("priority"));
    }
    MaintenanceController* c = _c;
    MaintenanceListControls::showSingleFilterSheet(
        this, current, ThemeController::currentIsDark(), options,
        [c, which](std::optional<QString> value) {
            if (which == QLatin1String("property"))
                c->setSelectedPropertyId(value);
            else if (which == QLatin1String("status"))
                c->setSelectedStatus(value);
            else
                c->setSelectedPriority(value);
            fireAndForget(c->applyFilters(), kMaintenanceListTag);
        },
        title);
}
