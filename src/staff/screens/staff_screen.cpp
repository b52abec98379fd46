#include "staff/screens/staff_screen.h"

#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "staff/controllers/staff_controller.h"
#include "staff/screens/add_staff_dialog.h"
#include "staff/screens/update_staff_dialog.h"
#include "ui/widgets/current_page_stack.h"
#include "ui/widgets/page_focus.h"
#include "ui/forms/single_choice_sheet.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_views.h"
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

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using StaffTableModel = ColumnTableModel<StaffTableRow>;

namespace {

const QString kStaffScreenTag = QStringLiteral("StaffScreen");
constexpr int kStaffCardHeight = 72;
constexpr int kStaffHeaderHeight = 28;

QString staffOrNa(const std::optional<QString>& v) { return v ? *v : QStringLiteral("N/A"); }

void staffNavigate(const QString& path)
{
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(path);
}

void staffOpenDetails(const StaffListItem& item)
{
    if (item.id)
        staffNavigate(Routes::agentStaffDetailPath(QString::number(*item.id)));
}

QIcon staffAvatarIcon(const StaffListItem& item)
{
    QPixmap pm(36, 36);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QString name = item.displayName();
    p.setBrush(AvatarUtils::getColorFromName(name));
    p.drawEllipse(0, 0, 36, 36);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 36, 36), Qt::AlignCenter, AvatarUtils::getInitials(name));
    return QIcon(pm);
}

QList<StaffTableModel::Column> staffColumns()
{
    StaffTableModel::Column staff{.headerText = QStringLiteral("STAFF"), .width = 200};
    staff.text = [](const StaffTableRow& r) {
        if (r.loading)
            return QString();
        const QString name = r.item.displayName();
        return r.item.jobTitle ? name + QLatin1Char('\n') + *r.item.jobTitle : name;
    };
    staff.decoration = [](const StaffTableRow& r) -> QVariant {
        return r.loading ? QVariant() : QVariant(staffAvatarIcon(r.item));
    };
    staff.weight = QFont::DemiBold;
    auto plain = [](const char* header, std::optional<QString> StaffListItem::*member, int width = 0) {
        StaffTableModel::Column c{.headerText = QLatin1String(header), .width = width};
        c.text = [member](const StaffTableRow& r) { return r.loading ? QString() : staffOrNa(r.item.*member); };
        return c;
    };
    StaffTableModel::Column status{.headerText = QStringLiteral("STATUS"), .badge = true};
    status.text = [](const StaffTableRow& r) { return r.loading ? QString() : FilterWidgets::statusChipText(r.item.status); };
    status.color = [](const StaffTableRow& r) { return r.loading ? QColor() : FilterWidgets::statusChipColor(r.item.status); };
    StaffTableModel::Column actions{.headerText = QStringLiteral("ACTIONS"), .width = 120};
    actions.text = [](const StaffTableRow&) { return QString(); };
    return {staff,
            plain("EMAIL", &StaffListItem::email, 180),
            plain("PHONE", &StaffListItem::phone),
            plain("ROLE", &StaffListItem::roles),
            plain("DEPARTMENT", &StaffListItem::department),
            status,
            actions};
}

QComboBox* staffFilterBox(const QString& name, int width, bool dark)
{
    auto* box = new QComboBox();
    box->setObjectName(name);
    box->setFixedSize(width, 40);
    box->setPlaceholderText(QStringLiteral("Select"));
    box->setStyleSheet(FilterWidgets::desktopInputStyle(dark));
    return box;
}

} // namespace

// ---------------------------------------------------------------- search

namespace {
// Both layouts search once the kit's pause after the last change ends; the
// field starts with the term the controller still holds.
DelayedSearchField* staffSearchField(const QString& name, const QString& placeholder, StaffController* c, QObject* context)
{
    DelayedSearchField::Options o;
    o.objectName = name;
    o.placeholder = placeholder;
    auto* field = new DelayedSearchField(o);
    field->setTextQuietly(c->searchQuery());
    QObject::connect(field, &DelayedSearchField::searchRequested, context, [c](const QString& text) {
        if (text == c->searchQuery())
            return; // the reset or the clear has already loaded this
        fireAndForget(text.isEmpty() ? c->clearSearch() : c->searchStaff(text), kStaffScreenTag);
    });
    return field;
}
} // namespace

// ---------------------------------------------------------------- desktop

StaffDesktopScreen::StaffDesktopScreen(QWidget* parent) : QWidget(parent), _c(&StaffController::registered())
{
    setObjectName(QStringLiteral("StaffDesktopScreen"));
    const AppTheme theme = ThemeController::current();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    QVBoxLayout* cardCol = nullptr;
    Card* card = UiKit::card(&cardCol, 16);
    card->setRadius(12);

    auto* bar = new QHBoxLayout();
    bar->setSpacing(12);
    _search = staffSearchField(QStringLiteral("staffSearchField"), QStringLiteral("Search..."), _c, this);
    PageFocus::setSearchField(this, _search);
    _search->setFixedSize(220, 40);
    _search->setStyleSheet(FilterWidgets::desktopInputStyle(theme.dark));
    bar->addWidget(FilterWidgets::labelledField(QStringLiteral("Search"), _search), 0, Qt::AlignBottom);

    _status = staffFilterBox(QStringLiteral("staffStatusFilter"), 140, theme.dark);
    _status->addItem(QStringLiteral("All Statuses"));
    for (const StaffOption& o : StaffController::statusOptions())
        _status->addItem(o.label, o.value);
    connect(_status, &QComboBox::activated, this, [this](int i) {
        const QVariant v = _status->itemData(i);
        _c->setSelectedStatus(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
        fireAndForget(_c->applyFilters(), kStaffScreenTag);
    });
    bar->addWidget(FilterWidgets::labelledField(QStringLiteral("Status"), _status), 0, Qt::AlignBottom);

    _role = staffFilterBox(QStringLiteral("staffRoleFilter"), 160, theme.dark);
    connect(_role, &QComboBox::activated, this, [this](int i) {
        const QVariant v = _role->itemData(i);
        _c->setSelectedRole(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
        fireAndForget(_c->applyFilters(), kStaffScreenTag);
    });
    bar->addWidget(FilterWidgets::labelledField(QStringLiteral("Role"), _role), 0, Qt::AlignBottom);

    auto* reset = new QPushButton(QStringLiteral("Reset"));
    reset->setObjectName(QStringLiteral("staffResetButton"));
    reset->setFlat(true);
    reset->setFixedHeight(40);
    connect(reset, &QPushButton::clicked, this, [this] {
        // One load without search or filters; the emptied field loads nothing more.
        fireAndForget(_c->resetAll(), kStaffScreenTag);
        _search->setText(QString());
        _search->cancelPending();
    });
    bar->addWidget(reset, 0, Qt::AlignBottom);
    bar->addStretch(1);
    auto* add = new QPushButton(QStringLiteral("Add Staff"));
    add->setObjectName(QStringLiteral("addStaffButton"));
    add->setIcon(UiKit::icon(QStringLiteral("plus"), QStringLiteral("plus"), Qt::white, 18));
    add->setFixedHeight(40);
    UiKit::styleFilledButton(add, theme.primary);
    connect(add, &QPushButton::clicked, this, [this] { fireAndForget(AddStaffDialog::open(this), kStaffScreenTag); });
    bar->addWidget(add, 0, Qt::AlignBottom);
    cardCol->addLayout(bar);
    cardCol->addWidget(UiKit::divider());

    _model = new StaffTableModel(staffColumns(), {}, this);
    _table = new ListTableView();
    _table->setObjectName(QStringLiteral("staffTable"));
    _table->setModel(_model);
    _table->setIconSize(QSize(36, 36));
    _table->setMinimumHeight(320);
    cardCol->addWidget(_table, 1);
    col->addWidget(card, 1);
    _pager = new UnifiedTablePagination();
    _pager->setObjectName(QStringLiteral("staffPager"));
    col->addWidget(_pager);

    connect(_c, &StaffController::listChanged, this, &StaffDesktopScreen::sync);
    connect(_c, &StaffController::isLoadingChanged, this, &StaffDesktopScreen::sync);
    connect(_c, &StaffController::pagingChanged, this, &StaffDesktopScreen::sync);
    connect(_c, &StaffController::filtersChanged, this, &StaffDesktopScreen::sync);
    connect(_c, &StaffController::rolesChanged, this, &StaffDesktopScreen::syncRoles);
    syncRoles();
    sync();
}

void StaffDesktopScreen::syncRoles()
{
    const QSignalBlocker block(_role);
    _role->clear();
    _role->addItem(QStringLiteral("All Roles"));
    for (const QJsonValue& v : _c->roles()) {
        const QJsonObject role = v.toObject();
        const QJsonValue id = role.value(QStringLiteral("id"));
        const QString idText = id.isDouble() ? QString::number(id.toInteger()) : id.toString();
        _role->addItem(StaffController::roleName(role), idText);
    }
    _role->setCurrentIndex(_c->selectedRole() ? std::max(0, _role->findData(*_c->selectedRole())) : 0);
}

void StaffDesktopScreen::rowAction(int row, const QString& key)
{
    if (row < 0 || row >= _model->rows().size() || _model->row(row).loading)
        return;
    const StaffListItem item = _model->row(row).item;
    if (key == QLatin1String("edit")) {
        fireAndForget([](QPointer<StaffDesktopScreen> self, StaffListItem item) -> QCoro::Task<void> {
            const int result = co_await UpdateStaffDialog::open(StaffFormSource::of(item), self);
            if (self && result == 1)
                co_await self->_c->fetchStaff(self->_c->currentPage(), false, true);
        }(this, item), kStaffScreenTag);
    } else if (key == QLatin1String("archive")) {
        if (item.id)
            fireAndForget([](StaffController* c, QString id, QString name) -> QCoro::Task<void> {
                co_await c->archiveStaff(id, name);
            }(_c, QString::number(*item.id), item.displayName()), kStaffScreenTag);
    } else {
        staffOpenDetails(item);
    }
}

void StaffDesktopScreen::sync()
{
    const bool loading = _c->isLoading();
    QList<StaffTableRow> rows;
    for (const auto& item : _c->staffList())
        rows.append({item, false});
    if (loading)
        rows.append({StaffListItem{}, true});
    _model->setRows(rows);
    const int actionsColumn = int(_model->columns().size()) - 1;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].loading) {
            auto* spinner = new QProgressBar();
            spinner->setObjectName(QStringLiteral("staffTableLoading"));
            spinner->setRange(0, 0);
            spinner->setMaximumSize(60, 6);
            _table->setIndexWidget(_model->index(i, 0), spinner);
            continue;
        }
        auto* cell = new QWidget();
        auto* buttons = new QHBoxLayout(cell);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(2);
        const struct {
            const char* key;
            const char* text;
            const char* icon;
            QColor color;
        } actions[] = {{"edit", "Edit", "pencil", Material::blue},
                       {"archive", "Archive", "trash", Material::red600},
                       {"view", "View details", "eye", Material::grey600}};
        for (const auto& a : actions) {
            auto* b = UiKit::iconButton(QLatin1String(a.icon), QLatin1String(a.icon), QLatin1String(a.text), a.color, 18);
            b->setObjectName(QStringLiteral("staffRow%1_%2").arg(i).arg(QLatin1String(a.key)));
            const QString key = QLatin1String(a.key);
            connect(b, &QToolButton::clicked, this, [this, i, key] { rowAction(i, key); });
            buttons->addWidget(b);
        }
        buttons->addStretch();
        _table->setIndexWidget(_model->index(i, actionsColumn), cell);
    }
    PagerState state;
    state.currentPage = _c->currentPage();
    state.totalPages = _c->totalPages();
    state.totalItems = _c->totalItems();
    state.pageSize = _c->pageSize();
    state.isLoading = loading;
    state.onPrevious = [this] { _c->loadPreviousPage(); };
    state.onNext = [this] { _c->loadNextPage(); };
    state.onPageChanged = [this](int page) { fireAndForget(_c->goToPage(page), kStaffScreenTag); };
    state.onPageSizeChanged = [this](int size) { fireAndForget(_c->changePageSize(size), kStaffScreenTag); };
    _pager->setState(state);
    _pager->setVisible(!_c->staffList().isEmpty());
    const QSignalBlocker block(_status);
    _status->setCurrentIndex(_c->selectedStatus() ? std::max(0, _status->findData(*_c->selectedStatus())) : 0);
    const QSignalBlocker blockRole(_role);
    _role->setCurrentIndex(_c->selectedRole() ? std::max(0, _role->findData(*_c->selectedRole())) : 0);
}

// ---------------------------------------------------------------- narrow list

void StaffGroupModel::setRows(const QList<StaffListItem>& rows, bool loading)
{
    beginResetModel();
    _rows = rows;
    _entries = StaffGroups::build(rows);
    _loading = loading;
    endResetModel();
}

int StaffGroupModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_entries.size()) + (_loading ? 1 : 0);
}

std::optional<StaffListItem> StaffGroupModel::itemAt(int row) const
{
    if (row < 0 || row >= _entries.size() || _entries[row].isHeader())
        return std::nullopt;
    return _rows[_entries[row].row];
}

QVariant StaffGroupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    if (row >= _entries.size())
        return role == LoadingRole ? QVariant(true) : QVariant();
    const StaffGroupEntry& e = _entries[row];
    switch (role) {
    case HeaderRole:
        return e.isHeader() ? QVariant(e.header) : QVariant();
    case LoadingRole:
        return false;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case NameRole:
        return e.isHeader() ? e.header : _rows[e.row].displayName();
    case SubtitleRole:
        return e.isHeader() ? QVariant() : QVariant(StaffGroups::subtitleOf(_rows[e.row]));
    default:
        return {};
    }
}

QSize StaffCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool header = index.data(StaffGroupModel::HeaderRole).isValid();
    return {option.rect.width(), header ? kStaffHeaderHeight : kStaffCardHeight};
}

void StaffCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppTheme theme = ThemeController::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (index.data(StaffGroupModel::LoadingRole).toBool()) {
        painter->setPen(Material::grey600);
        painter->drawText(r, Qt::AlignCenter, QStringLiteral("Loading..."));
    } else if (const QVariant header = index.data(StaffGroupModel::HeaderRole); header.isValid()) {
        QFont f = option.font;
        f.setBold(true);
        painter->setFont(f);
        painter->setPen(theme.primary);
        painter->drawText(r.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, header.toString());
    } else {
        const QRect card = r.adjusted(4, 4, -4, -4);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.dark ? Material::grey800 : QColor(Qt::white));
        painter->drawRoundedRect(card, 12, 12);
        const QString name = index.data(StaffGroupModel::NameRole).toString();
        const QRect avatar(card.left() + 12, card.center().y() - 24, 48, 48);
        painter->setBrush(AvatarUtils::getColorFromName(name));
        painter->drawEllipse(avatar);
        QFont f = option.font;
        f.setPixelSize(14);
        f.setBold(true);
        painter->setFont(f);
        painter->setPen(Qt::white);
        painter->drawText(avatar, Qt::AlignCenter, AvatarUtils::getInitials(name));
        const QRect text = card.adjusted(72, 10, -8, -10);
        painter->setPen(theme.textPrimary);
        painter->drawText(text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignLeft | Qt::AlignBottom,
                          painter->fontMetrics().elidedText(name, Qt::ElideRight, text.width()));
        f.setBold(false);
        f.setPixelSize(12);
        painter->setFont(f);
        painter->setPen(Material::grey600);
        painter->drawText(text.adjusted(0, text.height() / 2 + 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          painter->fontMetrics().elidedText(index.data(StaffGroupModel::SubtitleRole).toString(),
                                                            Qt::ElideRight, text.width()));
    }
    painter->restore();
}

StaffMobileScreen::StaffMobileScreen(QWidget* parent) : QWidget(parent), _c(&StaffController::registered())
{
    setObjectName(QStringLiteral("StaffMobileScreen"));
    const AppTheme theme = ThemeController::current();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 8, 0);
    col->setSpacing(10);
    _search = staffSearchField(QStringLiteral("staffMobileSearchField"), QStringLiteral("Search staff..."), _c, this);
    PageFocus::setSearchField(this, _search);
    col->addWidget(_search);

    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    auto* reset = FilterWidgets::filterChip(theme.dark, QStringLiteral("Reset"), false, QStringLiteral("refresh"));
    reset->setObjectName(QStringLiteral("staffResetChip"));
    connect(reset, &QPushButton::clicked, this, [this] { fireAndForget(_c->clearFilters(), kStaffScreenTag); });
    chips->addWidget(reset);
    _roleChip = FilterWidgets::filterChip(theme.dark, QStringLiteral("Role"), true);
    _roleChip->setObjectName(QStringLiteral("staffRoleChip"));
    connect(_roleChip, &QPushButton::clicked, this, [this] { fireAndForget(openSheet(true), kStaffScreenTag); });
    chips->addWidget(_roleChip);
    _statusChip = FilterWidgets::filterChip(theme.dark, QStringLiteral("Status"), true);
    _statusChip->setObjectName(QStringLiteral("staffStatusChip"));
    connect(_statusChip, &QPushButton::clicked, this, [this] { fireAndForget(openSheet(false), kStaffScreenTag); });
    chips->addWidget(_statusChip);
    chips->addStretch();
    col->addLayout(chips);

    _body = new QStackedWidget();
    auto* listBox = new QWidget();
    auto* listRow = new QHBoxLayout(listBox);
    listRow->setContentsMargins(0, 0, 0, 100);
    listRow->setSpacing(0);
    _groups = new StaffGroupModel(this);
    _list = new QListView();
    _list->setObjectName(QStringLiteral("staffCardList"));
    _list->setModel(_groups);
    _list->setItemDelegate(new StaffCardDelegate(_list));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    auto open = [this](const QModelIndex& index) {
        if (const auto item = _groups->itemAt(index.row()))
            staffOpenDetails(*item);
    };
    connect(_list, &QListView::clicked, this, open);
    connect(_list, &QListView::activated, this, open);
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &StaffMobileScreen::checkNearEnd);
    connect(_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &StaffMobileScreen::checkNearEnd);
    listRow->addWidget(_list, 1);
    // A visual guide only: tapping a letter does nothing.
    auto* index = new QWidget();
    index->setObjectName(QStringLiteral("staffIndexColumn"));
    index->setFixedWidth(32);
    auto* indexCol = new QVBoxLayout(index);
    indexCol->setContentsMargins(0, 0, 0, 0);
    indexCol->setSpacing(0);
    for (const QChar c : QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ#")) {
        auto* l = PlainLabel::make(QString(c), 10, 600, Material::grey600);
        l->setAlignment(Qt::AlignCenter);
        indexCol->addWidget(l, 1);
    }
    listRow->addWidget(index);
    _body->addWidget(listBox);

    auto* spinnerBox = new QWidget();
    auto* spinnerCol = new QVBoxLayout(spinnerBox);
    auto* spinner = new QProgressBar();
    spinner->setObjectName(QStringLiteral("staffMobileLoading"));
    spinner->setRange(0, 0);
    spinner->setMaximumSize(120, 6);
    spinnerCol->addWidget(spinner, 0, Qt::AlignCenter);
    _body->addWidget(spinnerBox);

    auto* empty = new QWidget();
    empty->setObjectName(QStringLiteral("staffEmptyState"));
    auto* emptyCol = new QVBoxLayout(empty);
    emptyCol->addStretch();
    emptyCol->addWidget(UiKit::iconLabel(QStringLiteral("users"), QStringLiteral("users"), Material::grey400, 64), 0,
                        Qt::AlignHCenter);
    _emptyTitle = PlainLabel::make(QString(), 16, 600, theme.textPrimary, QStringLiteral("staffEmptyTitle"));
    _emptyTitle->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(_emptyTitle);
    _emptyHint = PlainLabel::make(QStringLiteral("Try adding a new staff member"), 13, 400, Material::grey600,
                                  QStringLiteral("staffEmptyHint"));
    _emptyHint->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(_emptyHint);
    emptyCol->addStretch();
    _body->addWidget(empty);
    col->addWidget(_body, 1);

    _fab = new QPushButton(QStringLiteral("+"), this);
    _fab->setObjectName(QStringLiteral("addStaffFab"));
    _fab->setToolTip(QStringLiteral("Add Staff"));
    _fab->setAccessibleName(QStringLiteral("Add Staff"));
    _fab->setFixedSize(56, 56);
    _fab->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:28px;font-size:26px;font-weight:600;}")
                            .arg(UiKit::css(theme.primary)));
    connect(_fab, &QPushButton::clicked, this, [] { staffNavigate(QStringLiteral("/agent/staff/create")); });
    installEventFilter(this);

    connect(_c, &StaffController::listChanged, this, &StaffMobileScreen::sync);
    connect(_c, &StaffController::isLoadingChanged, this, &StaffMobileScreen::sync);
    connect(_c, &StaffController::filtersChanged, this, &StaffMobileScreen::sync);
    connect(_c, &StaffController::rolesChanged, this, &StaffMobileScreen::sync);
    connect(_search, &QLineEdit::textChanged, this, &StaffMobileScreen::sync);
    sync();
}

bool StaffMobileScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::Resize) {
        _fab->move(width() - _fab->width() - 20, height() - _fab->height() - 20);
        _fab->raise();
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> StaffMobileScreen::openSheet(bool role)
{
    QList<SingleChoiceSheet::Option> options;
    if (role) {
        for (const QJsonValue& v : _c->roles()) {
            const QJsonObject r = v.toObject();
            const QJsonValue id = r.value(QStringLiteral("id"));
            options.append({id.isDouble() ? QString::number(id.toInteger()) : id.toString(), StaffController::roleName(r)});
        }
    } else {
        for (const StaffOption& o : StaffController::statusOptions())
            options.append({o.value, o.label});
    }
    SingleChoiceSheet::Options sheet;
    sheet.title = role ? QStringLiteral("Role") : QStringLiteral("Status");
    sheet.objectName = role ? QStringLiteral("staffRoleSheet") : QStringLiteral("staffStatusSheet");
    const std::optional<QString> selected = role ? _c->selectedRole() : _c->selectedStatus();
    const QVariant current = selected ? QVariant(*selected) : QVariant();
    QPointer<StaffController> c = _c;
    const std::optional<QVariant> chosen = co_await SingleChoiceSheet::pick(this, options, current, sheet);
    if (!chosen || !c)
        co_return;
    std::optional<QString> value = chosen->isValid() ? std::optional<QString>(chosen->toString()) : std::nullopt;
    if (role)
        c->setSelectedRole(std::move(value));
    else
        c->setSelectedStatus(std::move(value));
    fireAndForget(c->applyFilters(), kStaffScreenTag);
}

void StaffMobileScreen::checkNearEnd()
{
    if (!isVisible() || _c->isLoading() || _c->currentPage() >= _c->totalPages() || _c->staffList().isEmpty())
        return;
    QScrollBar* bar = _list->verticalScrollBar();
    if (bar->value() >= bar->maximum() - kStaffCardHeight)
        _c->loadNextPage(true);
}

void StaffMobileScreen::sync()
{
    const bool loading = _c->isLoading();
    const QList<StaffListItem>& rows = _c->staffList();
    const std::optional<QString> role = _c->selectedRole();
    FilterWidgets::setChipLabel(_roleChip, role ? _c->roleNameOf(*role).value_or(*role) : QStringLiteral("Role"));
    FilterWidgets::setChipLabel(_statusChip, _c->selectedStatus().value_or(QStringLiteral("Status")));
    const int scroll = _list->verticalScrollBar()->value();
    _groups->setRows(rows, loading && !rows.isEmpty());
    _list->verticalScrollBar()->setValue(scroll);
    if (rows.isEmpty())
        _body->setCurrentIndex(loading ? 1 : 2);
    else
        _body->setCurrentIndex(0);
    const bool searching = !_search->text().isEmpty();
    _emptyTitle->setText(searching ? QStringLiteral("No staff match search") : QStringLiteral("No staff found"));
    _emptyHint->setVisible(!searching);
    QTimer::singleShot(0, this, &StaffMobileScreen::checkNearEnd);
}

// ---------------------------------------------------------------- page

StaffScreen::StaffScreen(QWidget* parent) : QWidget(parent), _c(&StaffController::registered())
{
    setObjectName(QStringLiteral("StaffScreen"));
    followTheme(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    _stack = new CurrentPageStack();
    _desktop = new StaffDesktopScreen();
    _mobile = new StaffMobileScreen();
    _stack->addWidget(_desktop);
    _stack->addWidget(_mobile);
    col->addWidget(_stack);
    // After the first frame: nothing while the controller's own first load runs.
    QTimer::singleShot(0, this, [c = QPointer<StaffController>(_c)] {
        if (c)
            fireAndForget(c->fetchStaff(), kStaffScreenTag);
    });
}

void StaffScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = Responsive::isDesktop(this) || Responsive::isLargeDesktop(this);
    _wide = wide;
    _stack->setCurrentIndex(wide ? 0 : 1);
}
