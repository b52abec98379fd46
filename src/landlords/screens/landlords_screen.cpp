#include "landlords/screens/landlords_screen.h"
#include "ui/widgets/current_page_stack.h"
#include "ui/widgets/page_focus.h"
#include "ui/theme/appearance_notifier.h"

#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "landlords/controllers/landlord_controller.h"
#include "landlords/screens/add_landlord_dialog.h"
#include "ui/forms/single_choice_sheet.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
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
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using LandlordTableModel = ColumnTableModel<LandlordTableRow>;

namespace {

constexpr int kLlCardHeight = 84;

QString llOr(const std::optional<QString>& v, const QString& fallback = QStringLiteral("N/A"))
{
    return v ? *v : fallback;
}

QIcon llBadgeIcon(const QString& name)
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

QList<LandlordTableModel::Column> llColumns()
{
    LandlordTableModel::Column landlord{.headerText = QStringLiteral("LANDLORD"), .width = 190};
    landlord.text = [](const LandlordTableRow& r) {
        if (r.loading)
            return QString();
        const LandlordListItem& i = r.item;
        const QString second = i.companyName ? *i.companyName : i.email.value_or(QString());
        return second.isEmpty() ? i.displayName() : i.displayName() + QLatin1Char('\n') + second;
    };
    landlord.decoration = [](const LandlordTableRow& r) -> QVariant {
        return r.loading ? QVariant() : QVariant(llBadgeIcon(r.item.displayName()));
    };
    landlord.weight = QFont::DemiBold;
    LandlordTableModel::Column code{.headerText = QStringLiteral("CODE")};
    code.text = [](const LandlordTableRow& r) { return r.loading ? QString() : llOr(r.item.landlordCode); };
    LandlordTableModel::Column contact{.headerText = QStringLiteral("CONTACT")};
    contact.text = [](const LandlordTableRow& r) { return r.loading ? QString() : llOr(r.item.contactName); };
    LandlordTableModel::Column phone{.headerText = QStringLiteral("PHONE")};
    phone.text = [](const LandlordTableRow& r) { return r.loading ? QString() : llOr(r.item.phone); };
    LandlordTableModel::Column email{.headerText = QStringLiteral("EMAIL"), .width = 170};
    email.text = [](const LandlordTableRow& r) { return r.loading ? QString() : llOr(r.item.email); };
    LandlordTableModel::Column properties{.headerText = QStringLiteral("PROPERTIES"), .alignment = Qt::AlignCenter};
    properties.text = [](const LandlordTableRow& r) {
        return r.loading ? QString() : QString::number(r.item.propertiesCount.value_or(0));
    };
    LandlordTableModel::Column status{.headerText = QStringLiteral("STATUS"), .badge = true};
    status.text = [](const LandlordTableRow& r) {
        return r.loading ? QString() : FilterWidgets::statusChipText(r.item.status);
    };
    status.color = [](const LandlordTableRow& r) {
        return r.loading ? QColor() : LandlordsScreen::statusChipColor(r.item.status);
    };
    return {landlord, code, contact, phone, email, properties, status, LandlordTableModel::actionsCell(QStringLiteral("ACTIONS"))};
}

void llNavigate(const QString& path)
{
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(path);
}

} // namespace

// ---------------------------------------------------------------- group model

void LandlordGroupModel::setRows(const QList<LandlordListItem>& rows, bool loading)
{
    beginResetModel();
    _rows = rows;
    _entries = LandlordGroups::build(rows);
    _loading = loading;
    endResetModel();
}

int LandlordGroupModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_entries.size()) + (_loading ? 1 : 0);
}

std::optional<LandlordListItem> LandlordGroupModel::itemAt(int row) const
{
    if (row < 0 || row >= _entries.size() || _entries[row].isHeader())
        return std::nullopt;
    return _rows.at(_entries[row].row);
}

int LandlordGroupModel::headerRow(const QString& letter) const
{
    for (int i = 0; i < _entries.size(); ++i)
        if (_entries[i].isHeader() && _entries[i].header == letter)
            return i;
    return -1;
}

QVariant LandlordGroupModel::data(const QModelIndex& index, int role) const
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
    const LandlordGroupEntry& e = _entries[r];
    if (e.isHeader()) {
        if (role == HeaderRole)
            return true;
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return e.header;
        return {};
    }
    const LandlordListItem& item = _rows.at(e.row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case NameRole:
        return item.displayName().trimmed();
    case ContactRole:
        return item.contactName && !item.contactName->trimmed().isEmpty() ? *item.contactName : QString();
    case PhoneRole:
        return item.phone ? *item.phone : QStringLiteral("No phone");
    default:
        return {};
    }
}

QSize LandlordCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.data(LandlordGroupModel::HeaderRole).toBool())
        return {option.rect.width(), 36};
    if (index.data(LandlordGroupModel::LoadingRole).toBool())
        return {option.rect.width(), 48};
    return {option.rect.width(), kLlCardHeight};
}

void LandlordCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppTheme theme = ThemeController::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QFont f = option.font;
    if (index.data(LandlordGroupModel::HeaderRole).toBool()) {
        f.setPixelSize(15);
        f.setWeight(QFont::Bold);
        painter->setFont(f);
        painter->setPen(theme.textPrimary);
        painter->drawText(option.rect.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        painter->restore();
        return;
    }
    if (index.data(LandlordGroupModel::LoadingRole).toBool()) {
        painter->setPen(Material::grey600);
        painter->drawText(option.rect, Qt::AlignCenter, index.data().toString());
        painter->restore();
        return;
    }
    const QRect card = option.rect.adjusted(12, 4, -4, -4);
    QPainterPath path;
    path.addRoundedRect(card, 14, 14);
    painter->fillPath(path, theme.cardColor);
    painter->setPen(option.state & QStyle::State_HasFocus ? theme.primary : theme.divider);
    painter->drawPath(path);
    const QString name = index.data(LandlordGroupModel::NameRole).toString();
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
    const int w = card.right() - 12 - x;
    const QFontMetrics bold(f);
    painter->setPen(theme.textPrimary);
    int y = card.top() + 12;
    painter->drawText(QRect(x, y, w, bold.height()), Qt::AlignLeft, bold.elidedText(name, Qt::ElideRight, w));
    y += bold.height() + 2;
    f.setPixelSize(12);
    f.setWeight(QFont::Normal);
    painter->setFont(f);
    const QFontMetrics normal(f);
    painter->setPen(Material::grey600);
    const QString contact = index.data(LandlordGroupModel::ContactRole).toString();
    if (!contact.isEmpty()) {
        painter->drawText(QRect(x, y, w, normal.height()), Qt::AlignLeft, normal.elidedText(contact, Qt::ElideRight, w));
        y += normal.height() + 2;
    }
    painter->drawText(QRect(x, y, w, normal.height()), Qt::AlignLeft,
                      normal.elidedText(index.data(LandlordGroupModel::PhoneRole).toString(), Qt::ElideRight, w));
    painter->restore();
}

// ---------------------------------------------------------------- screen

LandlordsScreen::LandlordsScreen(QWidget* parent)
    : QWidget(parent), _c(&LandlordController::registered())
{
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    setObjectName(QStringLiteral("LandlordsScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _stack = new CurrentPageStack();
    _stack->addWidget(buildWide());
    _stack->addWidget(buildNarrow());
    outer->addWidget(_stack);

    _searchTimer.setSingleShot(true);
    connect(&_searchTimer, &QTimer::timeout, this, [this] {
        fireAndForget(_c->searchLandlords(searchField()->text()), "LandlordsScreen");
    });
    for (auto signal : {&LandlordController::listChanged, &LandlordController::isLoadingChanged,
                        &LandlordController::pagingChanged, &LandlordController::selectedStatusChanged,
                        &LandlordController::searchQueryChanged})
        connect(_c, signal, this, &LandlordsScreen::sync);
    updateWidthClass();
    sync();
    // After the first frame; skipped while the controller's own first load runs.
    QTimer::singleShot(0, this, [this] { fireAndForget(_c->fetchLandlords(), "LandlordsScreen"); });
}

QLineEdit* LandlordsScreen::searchField() const { return _wide ? _wideSearch : _narrowSearch; }

QColor LandlordsScreen::statusChipColor(const std::optional<QString>& status)
{
    return FilterWidgets::statusChipColor(status);
}

void LandlordsScreen::openLandlord(const LandlordListItem& item)
{
    if (!item.id)
        return;
    llNavigate(Routes::agentLandlordDetailPath(QString::number(*item.id)));
}

QWidget* LandlordsScreen::buildWide()
{
    const AppTheme theme = ThemeController::current();
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("landlordsWide"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    QVBoxLayout* cardCol = nullptr;
    Card* card = UiKit::card(&cardCol, 16);
    card->setRadius(16);

    auto* bar = new QHBoxLayout();
    bar->setSpacing(12);
    _wideSearch = new QLineEdit();
    _wideSearch->setObjectName(QStringLiteral("landlordSearchField"));
    PageFocus::setSearchField(this, [this]() -> QWidget* { return searchField(); });
    _wideSearch->setPlaceholderText(QStringLiteral("Search..."));
    _wideSearch->setClearButtonEnabled(true);
    _wideSearch->setFixedSize(220, 40);
    _wideSearch->addAction(UiKit::icon(QStringLiteral("search"), QStringLiteral("search"), Material::grey600, 16),
                           QLineEdit::LeadingPosition);
    _wideSearch->setStyleSheet(FilterWidgets::desktopInputStyle(theme.dark));
    bar->addWidget(FilterWidgets::labelledField(QStringLiteral("Search"), _wideSearch), 0, Qt::AlignBottom);
    _status = new QComboBox();
    _status->setObjectName(QStringLiteral("landlordStatusFilter"));
    _status->setFixedWidth(140);
    _status->setPlaceholderText(QStringLiteral("Select"));
    _status->addItem(QStringLiteral("All Statuses"));
    for (const LandlordOption& o : LandlordController::statusOptions())
        _status->addItem(o.label, o.value);
    _status->setStyleSheet(FilterWidgets::desktopInputStyle(theme.dark));
    connect(_status, &QComboBox::activated, this, [this](int i) {
        const QVariant v = _status->itemData(i);
        _c->setSelectedStatus(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
        fireAndForget(_c->applyFilters(), "LandlordsScreen");
    });
    bar->addWidget(FilterWidgets::labelledField(QStringLiteral("Status"), _status), 0, Qt::AlignBottom);
    auto* reset = new QPushButton(QStringLiteral("Reset"));
    reset->setObjectName(QStringLiteral("landlordResetButton"));
    reset->setFlat(true);
    connect(reset, &QPushButton::clicked, this, [this] {
        _wideSearch->setText(QString());
        _narrowSearch->setText(QString());
        fireAndForget(_c->clearFilters(), "LandlordsScreen");
    });
    bar->addWidget(reset, 0, Qt::AlignBottom);
    bar->addStretch(1);
    auto* add = new QPushButton(QStringLiteral("Add Landlord"));
    add->setObjectName(QStringLiteral("addLandlordButton"));
    add->setIcon(UiKit::icon(QStringLiteral("plus"), QStringLiteral("plus"), Qt::white, 18));
    UiKit::styleFilledButton(add, theme.primary);
    connect(add, &QPushButton::clicked, this, [this] { fireAndForget(AddLandlordDialog::open(this), "LandlordsScreen"); });
    bar->addWidget(add, 0, Qt::AlignBottom);
    cardCol->addLayout(bar);
    cardCol->addWidget(UiKit::divider());

    _model = new LandlordTableModel(llColumns(), [](const LandlordTableRow& r) {
        return r.loading ? QList<RowAction>{} : QList<RowAction>{{QStringLiteral("view"), QStringLiteral("View More")}};
    }, this);
    _table = new ListTableView();
    _table->setModel(_model);
    _table->setIconSize(QSize(36, 36));
    _table->setMinimumHeight(320);
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) {
        if (row >= 0 && row < _model->rows().size() && !_model->row(row).loading)
            openLandlord(_model->row(row).item);
    });
    cardCol->addWidget(_table, 1);
    col->addWidget(card, 1);
    _pager = new UnifiedTablePagination();
    _pager->setObjectName(QStringLiteral("landlordPager"));
    col->addWidget(_pager);
    return page;
}

QWidget* LandlordsScreen::buildNarrow()
{
    const AppTheme theme = ThemeController::current();
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("landlordsNarrow"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 8, 0);
    col->setSpacing(10);
    _narrowSearch = new QLineEdit();
    _narrowSearch->setObjectName(QStringLiteral("landlordMobileSearchField"));
    _narrowSearch->setPlaceholderText(QStringLiteral("Search landlords..."));
    _narrowSearch->setAccessibleName(QStringLiteral("Search landlords..."));
    _narrowSearch->setClearButtonEnabled(true);
    _narrowSearch->addAction(UiKit::icon(QStringLiteral("search"), QStringLiteral("search"), Material::grey600, 16),
                             QLineEdit::LeadingPosition);
    _narrowSearch->setStyleSheet(UiKit::fieldStyle());
    col->addWidget(_narrowSearch);
    for (QLineEdit* field : {_wideSearch, _narrowSearch}) {
        connect(field, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            QLineEdit* other = field == _wideSearch ? _narrowSearch : _wideSearch;
            other->setText(text);
            searchEdited(text);
        });
        connect(field, &QLineEdit::textChanged, this, [this, field] {
            if (field == searchField())
                _searchTimer.start(Durations::current().kit.listSearchDebounce);
        });
        connect(field, &QLineEdit::cursorPositionChanged, this, [this, field] {
            if (field == searchField() && field->hasFocus())
                _searchTimer.start(Durations::current().kit.listSearchDebounce);
        });
    }

    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    auto* reset = FilterWidgets::filterChip(theme.dark, QStringLiteral("Reset"), false, QStringLiteral("refresh"));
    reset->setObjectName(QStringLiteral("landlordResetChip"));
    connect(reset, &QPushButton::clicked, this, [this] { fireAndForget(_c->clearFilters(), "LandlordsScreen"); });
    chips->addWidget(reset);
    _statusChip = FilterWidgets::filterChip(theme.dark, QStringLiteral("Status"), true);
    _statusChip->setObjectName(QStringLiteral("landlordStatusChip"));
    connect(_statusChip, &QPushButton::clicked, this, [this] { fireAndForget(openStatusSheet(), "LandlordsScreen"); });
    chips->addWidget(_statusChip);
    chips->addStretch();
    col->addLayout(chips);

    _narrowBody = new QStackedWidget();
    auto* listBox = new QWidget();
    auto* listRow = new QHBoxLayout(listBox);
    listRow->setContentsMargins(0, 0, 0, 0);
    listRow->setSpacing(0);
    _groups = new LandlordGroupModel(this);
    _list = new QListView();
    _list->setObjectName(QStringLiteral("landlordCardList"));
    _list->setModel(_groups);
    _list->setItemDelegate(new LandlordCardDelegate(_list));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setSpacing(0);
    _list->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    auto open = [this](const QModelIndex& index) {
        if (const auto item = _groups->itemAt(index.row()))
            openLandlord(*item);
    };
    connect(_list, &QListView::clicked, this, open);
    connect(_list, &QListView::activated, this, open);
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &LandlordsScreen::checkNearEnd);
    connect(_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &LandlordsScreen::checkNearEnd);
    listRow->addWidget(_list, 1);
    _index = new QWidget();
    _index->setObjectName(QStringLiteral("landlordIndexBar"));
    _index->setFixedWidth(32);
    _indexColumn = new QVBoxLayout(_index);
    _indexColumn->setContentsMargins(0, 0, 0, 0);
    _indexColumn->setSpacing(0);
    listRow->addWidget(_index);
    _narrowBody->addWidget(listBox);

    _empty = new QWidget();
    _empty->setObjectName(QStringLiteral("landlordEmptyState"));
    auto* emptyCol = new QVBoxLayout(_empty);
    QVBoxLayout* emptyCard = nullptr;
    Card* card = UiKit::card(&emptyCard, 24);
    card->setMaximumWidth(560);
    emptyCard->addWidget(UiKit::iconLabel(QStringLiteral("users"), QStringLiteral("users"), Material::grey400, 64), 0,
                         Qt::AlignHCenter);
    _emptyTitle = PlainLabel::make(QString(), 16, 600, theme.textPrimary, QStringLiteral("landlordEmptyTitle"));
    _emptyTitle->setAlignment(Qt::AlignCenter);
    emptyCard->addWidget(_emptyTitle);
    _emptyAdd = new QWidget();
    auto* addCol = new QVBoxLayout(_emptyAdd);
    addCol->setContentsMargins(0, 0, 0, 0);
    auto* hint = PlainLabel::make(QStringLiteral("Try adding a new landlord"), 13, 400, Material::grey600);
    hint->setAlignment(Qt::AlignCenter);
    addCol->addWidget(hint);
    auto* emptyAddButton = new QPushButton(QStringLiteral("Add Landlord"));
    emptyAddButton->setObjectName(QStringLiteral("emptyAddLandlordButton"));
    UiKit::styleFilledButton(emptyAddButton, theme.primary);
    connect(emptyAddButton, &QPushButton::clicked, this, [] { llNavigate(QStringLiteral("/agent/landlords/create")); });
    addCol->addWidget(emptyAddButton, 0, Qt::AlignHCenter);
    emptyCard->addWidget(_emptyAdd);
    emptyCol->addStretch();
    emptyCol->addWidget(card, 0, Qt::AlignHCenter);
    emptyCol->addStretch();
    _narrowBody->addWidget(_empty);
    col->addWidget(_narrowBody, 1);

    auto* fab = new QPushButton(QStringLiteral("+"), page);
    fab->setObjectName(QStringLiteral("addLandlordFab"));
    fab->setToolTip(QStringLiteral("Add Landlord"));
    fab->setAccessibleName(QStringLiteral("Add Landlord"));
    fab->setFixedSize(56, 56);
    fab->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:28px;font-size:26px;font-weight:600;}")
                           .arg(UiKit::css(theme.primary)));
    connect(fab, &QPushButton::clicked, this, [] { llNavigate(QStringLiteral("/agent/landlords/create")); });
    page->installEventFilter(this);
    fab->raise();
    return page;
}

void LandlordsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateWidthClass();
}

bool LandlordsScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        if (auto* fab = findChild<QPushButton*>(QStringLiteral("addLandlordFab")); fab && fab->parentWidget() == watched) {
            QWidget* page = fab->parentWidget();
            fab->move(page->width() - fab->width() - 20, page->height() - fab->height() - 20);
            fab->raise();
        }
    return QWidget::eventFilter(watched, event);
}

void LandlordsScreen::updateWidthClass()
{
    const bool wide = Responsive::isDesktop(this) || Responsive::isLargeDesktop(this);
    if (wide == _wide && _stack->currentIndex() == (wide ? 0 : 1))
        return;
    _wide = wide;
    _stack->setCurrentIndex(wide ? 0 : 1);
    sync();
}

void LandlordsScreen::searchEdited(const QString& text)
{
    if (text.isEmpty())
        fireAndForget(_c->clearSearch(), "LandlordsScreen");
    else
        fireAndForget(_c->searchLandlords(text), "LandlordsScreen");
}

QCoro::Task<void> LandlordsScreen::openStatusSheet()
{
    QList<SingleChoiceSheet::Option> options;
    for (const LandlordOption& o : LandlordController::statusOptions())
        options.append({o.value, o.label});
    SingleChoiceSheet::Options sheet;
    sheet.title = QStringLiteral("Status");
    sheet.objectName = QStringLiteral("landlordStatusSheet");
    const QVariant current = _c->selectedStatus() ? QVariant(*_c->selectedStatus()) : QVariant();
    QPointer<LandlordController> c = _c;
    const std::optional<QVariant> chosen = co_await SingleChoiceSheet::pick(this, options, current, sheet);
    if (!chosen || !c)
        co_return;
    c->setSelectedStatus(chosen->isValid() ? std::optional<QString>(chosen->toString()) : std::nullopt);
    fireAndForget(c->applyFilters(), "LandlordsScreen");
}

void LandlordsScreen::checkNearEnd()
{
    if (_wide || !_list || _c->isLoading() || _c->currentPage() >= _c->totalPages())
        return;
    if (_c->filteredLandlords().isEmpty())
        return;
    QScrollBar* bar = _list->verticalScrollBar();
    if (bar->value() >= bar->maximum() - kLlCardHeight)
        _c->loadNextPage(true);
}

void LandlordsScreen::sync()
{
    const bool loading = _c->isLoading();
    const QList<LandlordListItem>& shown = _c->filteredLandlords();

    // Wide: the rows, the loading row, the pager.
    QList<LandlordTableRow> rows;
    for (const auto& item : shown)
        rows.append({item, false});
    if (loading)
        rows.append({LandlordListItem{}, true});
    _model->setRows(rows);
    if (loading) {
        auto* spinner = new QProgressBar();
        spinner->setObjectName(QStringLiteral("landlordTableLoading"));
        spinner->setRange(0, 0);
        spinner->setMaximumSize(60, 6);
        _table->setIndexWidget(_model->index(int(rows.size()) - 1, 0), spinner);
    }
    PagerState state;
    state.currentPage = _c->currentPage();
    state.totalPages = _c->totalPages();
    state.totalItems = _c->totalLandlords();
    state.pageSize = _c->pageSize();
    state.isLoading = loading;
    state.onPrevious = [this] { _c->loadPreviousPage(); };
    state.onNext = [this] { _c->loadNextPage(); };
    state.onPageChanged = [this](int page) { fireAndForget(_c->goToPage(page), "LandlordsScreen"); };
    state.onPageSizeChanged = [this](int size) { fireAndForget(_c->changePageSize(size), "LandlordsScreen"); };
    _pager->setState(state);
    _pager->setVisible(!shown.isEmpty());
    {
        const QSignalBlocker block(_status);
        _status->setCurrentIndex(_c->selectedStatus() ? std::max(0, _status->findData(*_c->selectedStatus())) : 0);
    }

    // Narrow: chips, the grouped list or the empty state, the index bar.
    FilterWidgets::setChipLabel(_statusChip, _c->selectedStatus().value_or(QStringLiteral("Status")));
    const bool empty = shown.isEmpty() && !loading;
    const int scroll = _list->verticalScrollBar()->value();
    _groups->setRows(shown, loading);
    _list->verticalScrollBar()->setValue(scroll);
    _narrowBody->setCurrentIndex(empty ? 1 : 0);
    const bool searching = !_c->searchQuery().isEmpty();
    _emptyTitle->setText(searching ? QStringLiteral("No landlords match search") : QStringLiteral("No landlords found"));
    _emptyAdd->setVisible(!searching);

    while (QLayoutItem* item = _indexColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& letter : LandlordGroups::indexLetters()) {
        const int header = _groups->headerRow(letter);
        if (header < 0) {
            auto* l = PlainLabel::make(letter, 10, 500, Material::grey400);
            l->setAlignment(Qt::AlignCenter);
            _indexColumn->addWidget(l, 1);
            continue;
        }
        auto* b = new QToolButton();
        b->setObjectName(QStringLiteral("indexLetter_") + letter);
        b->setText(letter);
        b->setToolTip(letter);
        b->setAutoRaise(true);
        b->setStyleSheet(QStringLiteral("font-size:10px;font-weight:700;"));
        connect(b, &QToolButton::clicked, this, [this, letter] {
            const int row = _groups->headerRow(letter);
            if (row >= 0)
                _list->scrollTo(_groups->index(row), QAbstractItemView::PositionAtTop);
        });
        _indexColumn->addWidget(b, 1);
    }
    QTimer::singleShot(0, this, &LandlordsScreen::checkNearEnd);
}
