#include "tenants/screens/tenants_screen.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "properties/controllers/property_controller.h"
#include "tenants/controllers/tenant_controller.h"
#include "tenants/models/tenant.h"
#include "tenants/screens/add_tenant_dialog.h"
#include "tenants/screens/edit_tenant_dialog.h"
#include "tenants/screens/vacate_tenant_dialog.h"
#include "ui/widgets/current_page_stack.h"
#include "ui/widgets/page_focus.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/forms/single_choice_sheet.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_views.h"
#include "ui/list/status_chip_delegate.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/card.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

using TenantTableModel = ColumnTableModel<TenantTableRow>;

namespace {

constexpr int kTenantCardHeight = 76;
const char* const kTenantsTag = "TenantsScreen";

QString tnOr(const std::optional<QString>& v) { return v ? *v : QStringLiteral("N/A"); }

QIcon tenantBadgeIcon(const QString& name)
{
    QPixmap pm(36, 36);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AvatarUtils::getColorFromName(name));
    p.drawEllipse(0, 0, 36, 36);
    p.drawPixmap(8, 8, UiKit::icon(QStringLiteral("user"), QStringLiteral("user"), Qt::white, 20).pixmap(20, 20));
    return QIcon(pm);
}

QList<TenantTableModel::Column> tenantColumns()
{
    TenantTableModel::Column tenant{.headerText = QStringLiteral("TENANT"), .width = 150};
    tenant.text = [](const TenantTableRow& r) {
        if (r.loading)
            return QString();
        const QString email = r.item.email.value_or(QString());
        return email.isEmpty() ? r.item.displayName() : r.item.displayName() + QLatin1Char('\n') + email;
    };
    tenant.decoration = [](const TenantTableRow& r) -> QVariant {
        return r.loading ? QVariant() : QVariant(tenantBadgeIcon(r.item.displayName()));
    };
    tenant.weight = QFont::DemiBold;
    auto plain = [](const char* header, std::optional<QString> TenantListItem::*field, int width = 0) {
        TenantTableModel::Column c{.headerText = QString::fromLatin1(header), .width = width};
        c.text = [field](const TenantTableRow& r) { return r.loading ? QString() : tnOr(r.item.*field); };
        return c;
    };
    TenantTableModel::Column status{.headerText = QStringLiteral("STATUS"), .badge = true};
    status.text = [](const TenantTableRow& r) {
        return r.loading ? QString() : FilterWidgets::statusChipText(r.item.status);
    };
    status.color = [](const TenantTableRow& r) {
        return r.loading ? QColor() : TenantListText::statusChip(r.item.status).text;
    };
    status.value = [](const TenantTableRow& r) {
        if (r.loading)
            return QVariant();
        const TenantListText::ChipColors c = TenantListText::statusChip(r.item.status);
        return StatusChipDelegate::colours(c.fill, c.dot);
    };
    auto actions = TenantTableModel::actionsCell(QStringLiteral("ACTIONS"));
    actions.tooltip = [](const TenantTableRow& r) { return r.loading ? QString() : QStringLiteral("Actions"); };
    return {tenant,
            plain("CODE", &TenantListItem::tenantCode),
            plain("PHONE", &TenantListItem::phone),
            plain("EMAIL", &TenantListItem::email, 170),
            plain("OCCUPATION", &TenantListItem::occupation),
            status,
            actions};
}

QWidget* tenantEmptyState(QPointer<PlainLabel>& title, QPointer<QWidget>& addBox, TenantsScreen* screen)
{
    const AppTheme theme = ThemeController::current();
    auto* empty = new QWidget();
    empty->setObjectName(QStringLiteral("tenantEmptyState"));
    auto* col = new QVBoxLayout(empty);
    QVBoxLayout* cardCol = nullptr;
    Card* card = UiKit::card(&cardCol, 24);
    card->setMaximumWidth(560);
    cardCol->addWidget(UiKit::iconLabel(QStringLiteral("users"), QStringLiteral("users"), Material::grey400, 64), 0,
                       Qt::AlignHCenter);
    title = PlainLabel::make(QString(), 16, 600, theme.textPrimary, QStringLiteral("tenantEmptyTitle"));
    title->setAlignment(Qt::AlignCenter);
    cardCol->addWidget(title);
    addBox = new QWidget();
    auto* addCol = new QVBoxLayout(addBox);
    addCol->setContentsMargins(0, 0, 0, 0);
    auto* hint = PlainLabel::make(QStringLiteral("Try adding a new tenant"), 13, 400, Material::grey600,
                                  QStringLiteral("tenantEmptyHint"));
    hint->setAlignment(Qt::AlignCenter);
    addCol->addWidget(hint);
    auto* add = new QPushButton(QStringLiteral("Add Tenant"));
    add->setObjectName(QStringLiteral("emptyAddTenantButton"));
    UiKit::styleFilledButton(add, theme.primary);
    QObject::connect(add, &QPushButton::clicked, screen, [screen] { screen->addTenant(); });
    addCol->addWidget(add, 0, Qt::AlignHCenter);
    cardCol->addWidget(addBox);
    col->addStretch();
    col->addWidget(card, 0, Qt::AlignHCenter);
    col->addStretch();
    return empty;
}

void tenantNavigate(const QString& path)
{
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(path);
}

QLineEdit* tenantSearchField(const QString& objectName, bool wide, TenantsScreen* screen)
{
    auto* field = new QLineEdit();
    field->setObjectName(objectName);
    field->setPlaceholderText(QStringLiteral("Search tenants..."));
    field->setAccessibleName(QStringLiteral("Search tenants..."));
    field->addAction(UiKit::icon(QStringLiteral("search"), QStringLiteral("search"), Material::grey600, 16),
                     QLineEdit::LeadingPosition);
    field->setStyleSheet(wide ? FilterWidgets::desktopInputStyle(ThemeController::current().dark) : UiKit::fieldStyle());
    // The clear icon is not an edit: it clears filters (wide) or the search (narrow).
    FilterWidgets::clearIcon(field, [screen, field] { screen->searchCleared(field); });
    return field;
}

} // namespace

// ---------------------------------------------------------------- texts

namespace TenantListText {

ChipColors statusChip(const std::optional<QString>& status)
{
    const QString s = status.value_or(QString()).toLower();
    if (s == QLatin1String("active"))
        return {Material::green50, Material::green, Material::green800};
    if (s == QLatin1String("prospect"))
        return {Material::blue50, Material::blue, Material::blue800};
    return {Material::red50, Material::red, Material::red800};
}

QList<RowAction> rowActions(const TenantListItem& item)
{
    const QString status = item.status.value_or(QString());
    auto entry = [](const char* key, const char* text, const char* icon, const QColor& colour, bool divider) {
        RowAction a;
        a.key = QString::fromLatin1(key);
        a.text = QString::fromLatin1(text);
        a.icon = QString::fromLatin1(icon);
        a.color = colour;
        a.dividerBefore = divider;
        return a;
    };
    QList<RowAction> out;
    out.append(entry("view", "View Details", "eye", Material::blue, false));
    out.append(entry("edit", "Edit", "edit", Material::orange, true));
    if (status != QLatin1String("archived"))
        out.append(entry("allocate", "Allocate Unit", "home-plus", Material::green, true));
    if (status == QLatin1String("active"))
        out.append(entry("vacate", "Vacate Unit", "door-exit", Material::orange, true));
    if (status == QLatin1String("active") || status == QLatin1String("vacated"))
        out.append(entry("reallocate", "Relocate (Move)", "arrows-exchange", Material::blue, false));
    RowAction archive = entry("archive", "Archive", "archive", Material::red, true);
    archive.colorText = true;
    out.append(archive);
    return out;
}

QString occupationOf(const TenantListItem& item)
{
    const QString o = item.occupation.value_or(QString()).trimmed();
    return o.isEmpty() ? QStringLiteral("Tenant") : o;
}

} // namespace TenantListText

// ---------------------------------------------------------------- group model

void TenantGroupModel::setRows(const QList<TenantListItem>& rows, bool loading)
{
    beginResetModel();
    _rows = rows;
    QStringList names;
    for (const auto& r : rows)
        names << r.displayName();
    _entries = AlphabeticalGroups::build(names);
    _loading = loading;
    endResetModel();
}

int TenantGroupModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_entries.size()) + (_loading ? 1 : 0);
}

std::optional<TenantListItem> TenantGroupModel::itemAt(int row) const
{
    if (row < 0 || row >= _entries.size() || _entries[row].isHeader())
        return std::nullopt;
    return _rows.at(_entries[row].row);
}

QVariant TenantGroupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = index.row();
    if (r >= _entries.size()) {
        if (role == LoadingRole)
            return true;
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("Loading...");
        return {};
    }
    const AlphabeticalEntry& e = _entries[r];
    if (e.isHeader()) {
        if (role == HeaderRole)
            return true;
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return e.header;
        return {};
    }
    const TenantListItem& item = _rows.at(e.row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case NameRole:
        return item.displayName();
    case OccupationRole:
        return TenantListText::occupationOf(item);
    default:
        return {};
    }
}

QRect TenantCardDelegate::menuRect(const QRect& item)
{
    const QRect card = item.adjusted(12, 4, -4, -4);
    return QRect(card.right() - 40, card.center().y() - 16, 32, 32);
}

bool TenantCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    // The painted menu button names itself like a real one.
    const bool card = index.isValid() && !index.data(TenantGroupModel::HeaderRole).toBool()
                      && !index.data(TenantGroupModel::LoadingRole).toBool();
    if (event->type() == QEvent::ToolTip && card && menuRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("More actions"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QSize TenantCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.data(TenantGroupModel::HeaderRole).toBool())
        return {option.rect.width(), 36};
    if (index.data(TenantGroupModel::LoadingRole).toBool())
        return {option.rect.width(), 48};
    return {option.rect.width(), kTenantCardHeight};
}

void TenantCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppTheme theme = ThemeController::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QFont f = option.font;
    if (index.data(TenantGroupModel::HeaderRole).toBool() || index.data(TenantGroupModel::LoadingRole).toBool()) {
        const bool header = index.data(TenantGroupModel::HeaderRole).toBool();
        f.setPixelSize(header ? 15 : 13);
        f.setWeight(header ? QFont::Bold : QFont::Normal);
        painter->setFont(f);
        painter->setPen(header ? theme.textPrimary : Material::grey600);
        painter->drawText(header ? option.rect.adjusted(16, 0, 0, 0) : option.rect,
                          (header ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, index.data().toString());
        painter->restore();
        return;
    }
    const QRect card = option.rect.adjusted(12, 4, -4, -4);
    QPainterPath path;
    path.addRoundedRect(card, 14, 14);
    painter->fillPath(path, theme.cardColor);
    painter->setPen(option.state & QStyle::State_HasFocus ? theme.primary : theme.divider);
    painter->drawPath(path);
    const QString name = index.data(TenantGroupModel::NameRole).toString();
    const QRect avatar(card.left() + 12, card.center().y() - 24, 48, 48);
    painter->setPen(Qt::NoPen);
    painter->setBrush(AvatarUtils::getColorFromName(name));
    painter->drawEllipse(avatar);
    f.setPixelSize(14);
    f.setWeight(QFont::Bold);
    painter->setFont(f);
    painter->setPen(Qt::white);
    painter->drawText(avatar, Qt::AlignCenter, AvatarUtils::getInitials(name));
    const int x = avatar.right() + 12;
    const QRect menu = menuRect(option.rect);
    const int w = menu.left() - 8 - x;
    const QFontMetrics bold(f);
    painter->setPen(theme.textPrimary);
    const int y = card.top() + 16;
    painter->drawText(QRect(x, y, w, bold.height()), Qt::AlignLeft, bold.elidedText(name, Qt::ElideRight, w));
    f.setPixelSize(12);
    f.setWeight(QFont::Normal);
    painter->setFont(f);
    const QFontMetrics normal(f);
    painter->setPen(Material::grey600);
    painter->drawText(QRect(x, y + bold.height() + 4, w, normal.height()), Qt::AlignLeft,
                      normal.elidedText(index.data(TenantGroupModel::OccupationRole).toString(), Qt::ElideRight, w));
    painter->drawPixmap(menu.adjusted(6, 6, -6, -6),
                        UiKit::icon(QStringLiteral("dots-vertical"), QStringLiteral("dots"), theme.textPrimary, 20)
                            .pixmap(20, 20));
    painter->restore();
}

// ---------------------------------------------------------------- wide

TenantsDesktopScreen::TenantsDesktopScreen(TenantsScreen* screen) : _screen(screen), _c(screen->controller())
{
    const AppTheme theme = ThemeController::current();
    setObjectName(QStringLiteral("TenantsDesktopScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    _body = new QStackedWidget();
    auto* listPage = new QWidget();
    auto* listCol = new QVBoxLayout(listPage);
    listCol->setContentsMargins(0, 0, 0, 0);
    listCol->setSpacing(16);
    QVBoxLayout* cardCol = nullptr;
    Card* card = UiKit::card(&cardCol, 16);
    card->setRadius(16);

    auto* bar = new QHBoxLayout();
    bar->setSpacing(12);
    _search = tenantSearchField(QStringLiteral("tenantSearchField"), true, screen);
    PageFocus::setSearchField(this, _search);
    FilterWidgets::fitBarField(_search, 240);
    bar->addWidget(FilterWidgets::labelledField(QStringLiteral("Search"), _search), 0, Qt::AlignBottom);
    _status = new QComboBox();
    _status->setObjectName(QStringLiteral("tenantStatusFilter"));
    _status->setAccessibleName(QStringLiteral("Status"));
    _status->setFixedWidth(150);
    _status->addItem(QStringLiteral("All Statuses"));
    for (const auto& o : TenantController::statusOptions())
        _status->addItem(o.label, o.value);
    _status->setStyleSheet(FilterWidgets::desktopInputStyle(theme.dark));
    connect(_status, &QComboBox::activated, this, [this](int i) {
        const QVariant v = _status->itemData(i);
        _c->setSelectedStatus(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
        fireAndForget(_c->applyFilters(), kTenantsTag);
    });
    bar->addWidget(FilterWidgets::labelledField(QStringLiteral("Status"), _status), 0, Qt::AlignBottom);
    bar->addStretch(1);
    _reset = new QPushButton(QStringLiteral("Reset"));
    _reset->setObjectName(QStringLiteral("tenantResetButton"));
    _reset->setFlat(true);
    connect(_reset, &QPushButton::clicked, this, [this] {
        _search->clear();
        fireAndForget(_c->clearFilters(), kTenantsTag);
    });
    bar->addWidget(_reset, 0, Qt::AlignBottom);
    auto* add = new QPushButton(QStringLiteral("Add Tenant"));
    add->setObjectName(QStringLiteral("addTenantButton"));
    add->setIcon(UiKit::icon(QStringLiteral("plus"), QStringLiteral("plus"), Qt::white, 18));
    UiKit::styleFilledButton(add, theme.primary);
    connect(add, &QPushButton::clicked, screen, [screen] { screen->addTenant(); });
    bar->addWidget(add, 0, Qt::AlignBottom);
    cardCol->addLayout(bar);
    cardCol->addWidget(UiKit::divider());

    _model = new TenantTableModel(tenantColumns(), [](const TenantTableRow& r) {
        return r.loading ? QList<RowAction>{} : TenantListText::rowActions(r.item);
    }, this);
    _table = new ListTableView();
    _table->setObjectName(QStringLiteral("tenantTable"));
    _table->setAccessibleName(QStringLiteral("Tenants"));
    _table->setModel(_model);
    // The status column: the chip with its dot.
    for (int i = 0; i < _model->columns().size(); ++i)
        if (_model->columns().at(i).headerText == QLatin1String("STATUS"))
            _table->setItemDelegateForColumn(i, new StatusChipDelegate(_table));
    _table->setIconSize(QSize(36, 36));
    _table->setMinimumHeight(320);
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString& key) {
        if (row >= 0 && row < _model->rows().size() && !_model->row(row).loading)
            _screen->runAction(key, _model->row(row).item);
    });
    cardCol->addWidget(_table, 1);
    listCol->addWidget(card, 1);
    _pager = new UnifiedTablePagination();
    _pager->setObjectName(QStringLiteral("tenantPager"));
    listCol->addWidget(_pager);
    _body->addWidget(listPage);
    QPointer<PlainLabel> title;
    QPointer<QWidget> addBox;
    _empty = tenantEmptyState(title, addBox, screen);
    _emptyTitle = title;
    _emptyAdd = addBox;
    _body->addWidget(_empty);
    col->addWidget(_body, 1);

    connect(_search, &QLineEdit::textEdited, this, [this](const QString& text) { _screen->searchEdited(_search, text); });
    connect(_search, &QLineEdit::textChanged, this, [this] { _reset->setVisible(!_search->text().isEmpty() || _c->selectedStatus()); });
    connect(_search, &QLineEdit::cursorPositionChanged, this, [this] {
        if (_search->hasFocus())
            _screen->restartSearchTimer(_search);
    });
}

void TenantsDesktopScreen::sync()
{
    const bool loading = _c->isLoading();
    const QList<TenantListItem>& shown = _c->filteredTenants();
    QList<TenantTableRow> rows;
    for (const auto& item : shown)
        rows.append({item, false});
    if (loading)
        rows.append({TenantListItem{}, true});
    _model->setRows(rows);
    if (loading) {
        auto* spinner = new QProgressBar();
        spinner->setObjectName(QStringLiteral("tenantTableLoading"));
        spinner->setRange(0, 0);
        spinner->setMaximumSize(60, 6);
        _table->setIndexWidget(_model->index(int(rows.size()) - 1, 0), spinner);
    }
    PagerState state;
    state.currentPage = _c->currentPage();
    state.totalPages = _c->totalPages();
    state.totalItems = _c->totalTenants();
    state.pageSize = _c->pageSize();
    state.isLoading = loading;
    TenantController* c = _c;
    state.onPrevious = [c] { c->loadPreviousPage(); };
    state.onNext = [c] { c->loadNextPage(); };
    state.onPageChanged = [c](int page) { fireAndForget(c->goToPage(page), kTenantsTag); };
    state.onPageSizeChanged = [c](int size) { fireAndForget(c->changePageSize(size), kTenantsTag); };
    _pager->setState(state);
    _pager->setVisible(!shown.isEmpty());
    {
        const QSignalBlocker block(_status);
        _status->setCurrentIndex(_c->selectedStatus() ? std::max(0, _status->findData(*_c->selectedStatus())) : 0);
    }
    _reset->setVisible(!_search->text().isEmpty() || _c->selectedStatus());
    // A search without hits keeps the table (fetched rows are still held).
    _body->setCurrentIndex(_c->tenants().isEmpty() && shown.isEmpty() && !loading ? 1 : 0);
    const bool searching = !_search->text().isEmpty();
    _emptyTitle->setText(searching ? QStringLiteral("No tenants match search") : QStringLiteral("No tenants found"));
    _emptyAdd->setVisible(!searching);
}

// ---------------------------------------------------------------- narrow

TenantsMobileScreen::TenantsMobileScreen(TenantsScreen* screen) : _screen(screen), _c(screen->controller())
{
    const AppTheme theme = ThemeController::current();
    setObjectName(QStringLiteral("TenantsMobileScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 8, 0);
    col->setSpacing(10);
    _search = tenantSearchField(QStringLiteral("tenantMobileSearchField"), false, screen);
    PageFocus::setSearchField(this, _search);
    col->addWidget(_search);
    connect(_search, &QLineEdit::textEdited, this, [this](const QString& text) { _screen->searchEdited(_search, text); });
    connect(_search, &QLineEdit::cursorPositionChanged, this, [this] {
        if (_search->hasFocus())
            _screen->restartSearchTimer(_search);
    });

    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    auto* reset = FilterWidgets::filterChip(theme.dark, QStringLiteral("Reset"), false, QStringLiteral("refresh"));
    reset->setObjectName(QStringLiteral("tenantResetChip"));
    connect(reset, &QPushButton::clicked, this, [this] {
        _search->clear();
        fireAndForget(_c->clearFilters(), kTenantsTag);
    });
    chips->addWidget(reset);
    _statusChip = FilterWidgets::filterChip(theme.dark, QStringLiteral("Status"), true);
    _statusChip->setObjectName(QStringLiteral("tenantStatusChip"));
    connect(_statusChip, &QPushButton::clicked, this, [this] { fireAndForget(openStatusSheet(), kTenantsTag); });
    chips->addWidget(_statusChip);
    chips->addStretch();
    col->addLayout(chips);

    _body = new QStackedWidget();
    auto* listBox = new QWidget();
    auto* listRow = new QHBoxLayout(listBox);
    listRow->setContentsMargins(0, 0, 0, 0);
    listRow->setSpacing(0);
    _groups = new TenantGroupModel(this);
    _list = new QListView();
    _list->setObjectName(QStringLiteral("tenantCardList"));
    _list->setAccessibleName(QStringLiteral("Tenants"));
    _list->setModel(_groups);
    _list->setItemDelegate(new TenantCardDelegate(_list));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    _list->viewport()->installEventFilter(this);
    connect(_list, &QListView::activated, this, [this](const QModelIndex& index) {
        if (const auto item = _groups->itemAt(index.row()))
            TenantsScreen::openTenant(*item);
    });
    // The row menu from the keyboard (menu key, Shift+F10) or a right click.
    _list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QModelIndex index = _list->indexAt(pos);
        QPoint at = pos;
        if (!index.isValid()) {
            index = _list->currentIndex();
            at = _list->visualRect(index).center();
        }
        if (const auto item = _groups->itemAt(index.row()))
            openMenu(*item, _list->viewport()->mapToGlobal(at));
    });
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &TenantsMobileScreen::checkNearEnd);
    connect(_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &TenantsMobileScreen::checkNearEnd);
    listRow->addWidget(_list, 1);
    _index = new QWidget();
    _index->setObjectName(QStringLiteral("tenantIndexBar"));
    _index->setFixedWidth(32);
    _indexColumn = new QVBoxLayout(_index);
    _indexColumn->setContentsMargins(0, 0, 0, 72);
    _indexColumn->setSpacing(0);
    listRow->addWidget(_index);
    _body->addWidget(listBox);
    auto* progress = new QProgressBar();
    progress->setObjectName(QStringLiteral("tenantListProgress"));
    progress->setRange(0, 0);
    progress->setMaximumSize(120, 6);
    auto* progressBox = new QWidget();
    (new QVBoxLayout(progressBox))->addWidget(progress, 0, Qt::AlignCenter);
    _body->addWidget(progressBox);
    QPointer<PlainLabel> title;
    QPointer<QWidget> addBox;
    _empty = tenantEmptyState(title, addBox, screen);
    _emptyTitle = title;
    _emptyAdd = addBox;
    _body->addWidget(_empty);
    col->addWidget(_body, 1);

    _fab = new QPushButton(QStringLiteral("+"), this);
    _fab->setObjectName(QStringLiteral("addTenantFab"));
    _fab->setToolTip(QStringLiteral("Add Tenant"));
    _fab->setAccessibleName(QStringLiteral("Add Tenant"));
    _fab->setFixedSize(56, 56);
    _fab->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:28px;font-size:26px;font-weight:600;}")
                            .arg(UiKit::css(theme.primary)));
    connect(_fab, &QPushButton::clicked, this, [] { tenantNavigate(QStringLiteral("/agent/tenants/create")); });
    installEventFilter(this);
}

bool TenantsMobileScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::Resize) {
        _fab->move(width() - _fab->width() - 20, height() - _fab->height() - 20);
        _fab->raise();
    }
    if (watched == _list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        const QModelIndex index = _list->indexAt(e->pos());
        if (const auto item = _groups->itemAt(index.row())) {
            if (TenantCardDelegate::menuRect(_list->visualRect(index)).contains(e->pos()))
                openMenu(*item, _list->viewport()->mapToGlobal(e->pos()));
            else
                TenantsScreen::openTenant(*item);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TenantsMobileScreen::openMenu(const TenantListItem& item, const QPoint& globalPos)
{
    QPointer<TenantsScreen> screen(_screen);
    QMenu* menu = rowActionsMenu(this, TenantListText::rowActions(item), [screen, item](const QString& key) {
        if (screen)
            screen->runAction(key, item);
    });
    menu->setAccessibleName(QStringLiteral("More actions"));
    menu->setToolTip(QStringLiteral("More actions"));
    menu->popup(globalPos);
}

QCoro::Task<void> TenantsMobileScreen::openStatusSheet()
{
    QList<SingleChoiceSheet::Option> options;
    for (const auto& o : TenantController::statusOptions())
        options.append({o.value, o.label});
    SingleChoiceSheet::Options sheet;
    sheet.title = QStringLiteral("Status");
    sheet.objectName = QStringLiteral("tenantStatusSheet");
    const QVariant current = _c->selectedStatus() ? QVariant(*_c->selectedStatus()) : QVariant();
    QPointer<TenantController> c = _c;
    const std::optional<QVariant> chosen = co_await SingleChoiceSheet::pick(this, options, current, sheet);
    if (!chosen || !c)
        co_return;
    c->setSelectedStatus(chosen->isValid() ? std::optional<QString>(chosen->toString()) : std::nullopt);
    fireAndForget(c->fetchTenants(), kTenantsTag);
}

void TenantsMobileScreen::checkNearEnd()
{
    if (!isVisible() || _c->isLoading() || _c->currentPage() >= _c->totalPages() || _c->filteredTenants().isEmpty())
        return;
    // Within one card of the end, checked again after each page lands.
    QScrollBar* bar = _list->verticalScrollBar();
    if (bar->value() >= bar->maximum() - kTenantCardHeight)
        _c->loadNextPage(true);
}

void TenantsMobileScreen::sync()
{
    const bool loading = _c->isLoading();
    const QList<TenantListItem>& shown = _c->filteredTenants();
    FilterWidgets::setChipLabel(_statusChip, _c->selectedStatus().value_or(QStringLiteral("Status")));
    const int scroll = _list->verticalScrollBar()->value();
    _groups->setRows(shown, loading);
    _list->verticalScrollBar()->setValue(scroll);
    _body->setCurrentIndex(shown.isEmpty() ? (loading ? 1 : 2) : 0);
    const bool searching = !_search->text().isEmpty();
    _emptyTitle->setText(searching ? QStringLiteral("No tenants match search") : QStringLiteral("No tenants found"));
    _emptyAdd->setVisible(!searching);

    while (QLayoutItem* item = _indexColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& letter : AlphabeticalGroups::indexLetters()) {
        auto* b = new QToolButton();
        b->setObjectName(QStringLiteral("indexLetter_") + letter);
        b->setText(letter);
        b->setAccessibleName(QStringLiteral("Jump to ") + letter);
        b->setAutoRaise(true);
        b->setStyleSheet(QStringLiteral("font-size:10px;font-weight:700;"));
        // A letter without a group has nowhere to go.
        b->setEnabled(_groups->headerRow(letter) >= 0);
        connect(b, &QToolButton::clicked, this, [this, letter] {
            const int row = _groups->headerRow(letter);
            if (row >= 0)
                _list->scrollTo(_groups->index(row), QAbstractItemView::PositionAtTop);
        });
        _indexColumn->addWidget(b, 1);
    }
    QTimer::singleShot(0, this, &TenantsMobileScreen::checkNearEnd);
}

// ---------------------------------------------------------------- screen

TenantsScreen::TenantsScreen(QWidget* parent) : QWidget(parent), _c(&TenantController::registered())
{
    followTheme(this);
    setObjectName(QStringLiteral("TenantsScreen"));
    Registry& r = Registry::instance();
    if (!r.isRegistered<PropertyController>())
        r.lazyPut<PropertyController>();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _stack = new CurrentPageStack();
    _desktop = new TenantsDesktopScreen(this);
    _mobile = new TenantsMobileScreen(this);
    _stack->addWidget(_desktop);
    _stack->addWidget(_mobile);
    outer->addWidget(_stack);
    // The search in force shows in both fields.
    _desktop->searchField()->setText(_c->searchQuery());
    _mobile->searchField()->setText(_c->searchQuery());

    _searchTimer.setSingleShot(true);
    connect(&_searchTimer, &QTimer::timeout, this, [this] {
        // Only a text that differs from the search in force reloads.
        const QString text = searchField()->text();
        if (text != _c->searchQuery())
            fireAndForget(_c->searchTenants(text), kTenantsTag);
    });
    connect(_c, &TenantController::filteredTenantsChanged, this, &TenantsScreen::sync);
    connect(_c, &TenantController::tenantsChanged, this, &TenantsScreen::sync);
    connect(_c, &TenantController::isLoadingChanged, this, &TenantsScreen::sync);
    connect(_c, &TenantController::pagingChanged, this, &TenantsScreen::sync);
    connect(_c, &TenantController::selectedStatusChanged, this, &TenantsScreen::sync);
    updateWidthClass();
    sync();
    // One request after the first frame, whichever layout shows.
    QTimer::singleShot(0, this, [this] { fireAndForget(_c->fetchTenants(1, true, true), kTenantsTag); });
    followWidth(this, [this] { updateWidthClass(); });
}

QLineEdit* TenantsScreen::searchField() const { return _wide ? _desktop->searchField() : _mobile->searchField(); }

void TenantsScreen::updateWidthClass()
{
    const bool wide = Responsive::isDesktop(this) || Responsive::isLargeDesktop(this);
    if (wide == _wide && _stack->currentIndex() == (wide ? 0 : 1))
        return;
    _wide = wide;
    // The new layout's field shows the search in force.
    searchField()->setText(_c->searchQuery());
    _stack->setCurrentIndex(wide ? 0 : 1);
    sync();
}

void TenantsScreen::sync()
{
    _desktop->sync();
    _mobile->sync();
}

void TenantsScreen::searchEdited(QLineEdit* field, const QString& text)
{
    if (field != searchField())
        return;
    restartSearchTimer(field);
    // Deleting the text by hand is a search for nothing: the status stays.
    fireAndForget(_c->searchTenants(text), kTenantsTag);
}

void TenantsScreen::searchCleared(QLineEdit* field)
{
    if (field != searchField())
        return;
    _searchTimer.stop();
    // The wide layout drops the status too, the narrow one keeps it.
    fireAndForget(_wide ? _c->clearFilters() : _c->clearSearch(), kTenantsTag);
}

void TenantsScreen::restartSearchTimer(QLineEdit* field)
{
    if (field == searchField())
        _searchTimer.start(Durations::current().kit.listSearchDebounce);
}

void TenantsScreen::openTenant(const TenantListItem& item)
{
    if (item.id)
        tenantNavigate(Routes::agentTenantDetailPath(QString::number(*item.id)));
}

void TenantsScreen::addTenant()
{
    if (Responsive::isDesktop(this) || Responsive::isLargeDesktop(this))
        fireAndForget(AddTenantDialog::show(this), kTenantsTag);
    else
        tenantNavigate(QStringLiteral("/agent/tenants/create"));
}

void TenantsScreen::runAction(const QString& key, const TenantListItem& item)
{
    if (!item.id)
        return;
    const QString id = QString::number(*item.id);
    if (key == QLatin1String("view"))
        openTenant(item);
    else if (key == QLatin1String("edit"))
        fireAndForget(editTenant(item), kTenantsTag);
    else if (key == QLatin1String("allocate") || key == QLatin1String("reallocate"))
        fireAndForget(Registry::instance().find<PropertyController>().showAllocateTenantDialog(
                          id, item.displayName(), key == QLatin1String("reallocate")),
                      kTenantsTag);
    else if (key == QLatin1String("vacate"))
        fireAndForget(vacateTenant(item), kTenantsTag);
    else if (key == QLatin1String("archive"))
        fireAndForget(archiveTenant(item), kTenantsTag);
}

QCoro::Task<void> TenantsScreen::editTenant(TenantListItem item)
{
    if (_editing || !item.id)
        co_return;
    QPointer<TenantsScreen> self(this);
    const QString id = QString::number(*item.id);
    _editing = true;
    TenantController* c = _c;
    co_await c->fetchTenantDetails(id);
    // Only the tenant of this row: never another load's record.
    const std::optional<Tenant> tenant = c->selectedTenantFor(id);
    bool saved = false;
    if (self && tenant)
        saved = co_await EditTenantDialog::open(*tenant, self);
    if (!self)
        co_return;
    _editing = false;
    if (saved)
        co_await c->fetchTenants(c->currentPage(), false, true);
}

QCoro::Task<void> TenantsScreen::archiveTenant(TenantListItem item)
{
    if (!item.id || _c->isArchiving())
        co_return;
    const QString id = QString::number(*item.id);
    TenantController* c = _c;
    const std::optional<bool> confirmed = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Archive"),
        QStringLiteral("Are you sure you want to archive ") + item.displayName() + QStringLiteral("? This action cannot be undone."),
        QStringLiteral("Archive Tenant"));
    if (confirmed.value_or(false))
        co_await c->archiveTenant(id);
}

QCoro::Task<void> TenantsScreen::vacateTenant(TenantListItem item)
{
    if (!item.id)
        co_return;
    QPointer<TenantsScreen> self(this);
    TenantController* c = _c;
    VacateTenantDialog::Input input;
    input.tenantId = QString::number(*item.id);
    input.tenantName = item.displayName();
    const bool done = co_await VacateTenantDialog::open(std::move(input), this);
    if (self && done)
        co_await c->fetchTenants(c->currentPage(), false, true);
}
