#include "maintenance/screens/maintenance_vendors_screen.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/maintenance_list_controls.h"
#include "maintenance/screens/vendor_form_dialog.h"
#include "ui/widgets/page_focus.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/loading_card.h"
#include "ui/forms/single_choice_sheet.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/card.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/icon_spin.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/rating_stars.h"
#include "ui/widgets/ui_kit.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kVendorsTag = QStringLiteral("MaintenanceVendorsScreen");
constexpr int kVendorCardHeight = 88;
constexpr int kVendorHeadingHeight = 32;

QString vendorNameOrNA(const MaintenanceVendor& v)
{
    return v.name && !v.name->isEmpty() ? *v.name : trKey(QStringLiteral("not_available"));
}

// The initials avatar: a circle in the name's colour ("Vendor" stands in for a missing name).
QPixmap vendorAvatar(const std::optional<QString>& name, int radius)
{
    const QString shown = name ? name->trimmed() : QStringLiteral("Vendor");
    QPixmap pm(radius * 2, radius * 2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AvatarUtils::getColorFromName(shown));
    p.drawEllipse(QRectF(0, 0, radius * 2, radius * 2));
    QFont f;
    f.setPixelSize(std::max(1, int(radius * 0.52 * 1.3)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, radius * 2, radius * 2), Qt::AlignCenter, AvatarUtils::getInitials(shown));
    return pm;
}

QWidget* vendorCaptioned(const QString& caption, QWidget* control, int width)
{
    FilterWidgets::fitBarField(control, width);
    return FilterWidgets::labelledField(caption, control);
}

// The index bar's letters, one a line.
QString lettersIndexText()
{
    QStringList letters;
    for (char ch = 'A'; ch <= 'Z'; ++ch)
        letters << QString(QLatin1Char(ch));
    letters << QStringLiteral("#");
    return letters.join(QLatin1Char('\n'));
}

QString ratingLabel(const std::optional<double>& rating)
{
    if (!rating)
        return trKey(QStringLiteral("rating"));
    return *rating == 4.5 ? trKey(QStringLiteral("4_5_plus_stars")) : trKey(QStringLiteral("4_plus_stars"));
}

// Searches once the kit's pause after the last change ends; emptied, at once.
DelayedSearchField* vendorSearchField(const QString& name)
{
    DelayedSearchField::Options o;
    o.objectName = name;
    o.placeholder = trKey(QStringLiteral("search_vendors"));
    o.clearAtOnce = true;
    return new DelayedSearchField(o);
}

} // namespace

// ---- pure parts ----

namespace VendorDirectory {

QList<VendorDirectoryEntry> lettered(QList<MaintenanceVendor> vendors)
{
    std::stable_sort(vendors.begin(), vendors.end(), [](const MaintenanceVendor& a, const MaintenanceVendor& b) {
        return a.name.value_or(QString()).toLower() < b.name.value_or(QString()).toLower();
    });
    QList<VendorDirectoryEntry> out;
    QString previous;
    bool first = true;
    for (const MaintenanceVendor& v : vendors) {
        const QString trimmed = v.name.value_or(QString()).trimmed();
        const QString letter = trimmed.isEmpty() ? QStringLiteral("#") : trimmed.left(1).toUpper();
        if (first || letter != previous) {
            out.append({letter, std::nullopt});
            previous = letter;
            first = false;
        }
        out.append({QString(), v});
    }
    return out;
}

QString jobsText(const MaintenanceVendor& v)
{
    const qint64 done = v.completedJobsTotal ? *v.completedJobsTotal : v.completedJobs.value_or(0);
    return QStringLiteral("%1 open / %2 done").arg(v.openJobsCount.value_or(0)).arg(done);
}

QString cardSummary(const MaintenanceVendor& v)
{
    const QString trade = v.services && !v.services->isEmpty() ? v.services->first() : QStringLiteral("General");
    const QString status = v.status && !v.status->isEmpty() ? v.status->left(1).toUpper() + v.status->mid(1).toLower()
                                                            : QStringLiteral("Unknown");
    return trade + QStringLiteral(" \u2022 ") + status + QStringLiteral(" \u2022 ") + RatingStars::valueText(v.rating.value_or(0))
           + QStringLiteral(" stars");
}

QString cardContact(const MaintenanceVendor& v)
{
    if (v.contactName && !v.contactName->isEmpty())
        return *v.contactName;
    return v.contactPhone.value_or(QStringLiteral("No contact"));
}

} // namespace VendorDirectory

QList<MaintenanceVendorTableModel::Column> MaintenanceVendorsScreen::columns()
{
    using Col = MaintenanceVendorTableModel::Column;
    Col name{.headerKey = QStringLiteral("vendor_name"), .weight = QFont::DemiBold, .width = 220};
    name.text = [](const MaintenanceVendor& v) {
        return vendorNameOrNA(v) + QLatin1Char('\n')
               + (v.supportsEmergencyJobs ? QStringLiteral("Emergency vendor") : QStringLiteral("Standard vendor"));
    };
    name.decoration = [](const MaintenanceVendor& v) { return QVariant(vendorAvatar(v.name, 18)); };
    Col contact{.headerKey = QStringLiteral("contact")};
    contact.text = [](const MaintenanceVendor& v) { return v.contactName.value_or(QStringLiteral("N/A")); };
    Col phone{.headerKey = QStringLiteral("phone")};
    phone.text = [](const MaintenanceVendor& v) {
        QString text = v.contactPhone.value_or(QStringLiteral("N/A"));
        if (v.contactEmail && !v.contactEmail->isEmpty())
            text += QLatin1Char('\n') + *v.contactEmail;
        return text;
    };
    Col trade{.headerKey = QStringLiteral("trade")};
    trade.text = [](const MaintenanceVendor& v) {
        const QStringList services = v.services.value_or(QStringList());
        if (services.isEmpty())
            return QStringLiteral("-");
        QStringList shown;
        for (const QString& s : services.mid(0, 3))
            shown << trKey(s);
        return shown.join(QStringLiteral(" \u00B7 "));
    };
    trade.color = [](const MaintenanceVendor&) { return Material::blue; };
    Col jobs{.headerKey = QStringLiteral("jobs")};
    jobs.text = [](const MaintenanceVendor& v) { return VendorDirectory::jobsText(v); };
    Col rating{.headerKey = QStringLiteral("rating"), .weight = QFont::Bold};
    rating.text = [](const MaintenanceVendor& v) { return RatingStars::valueText(v.rating.value_or(0)); };
    rating.decoration = [](const MaintenanceVendor& v) { return QVariant(RatingStars::pixmap(v.rating.value_or(0), 14)); };
    rating.value = [](const MaintenanceVendor& v) { return QVariant(v.rating.value_or(0)); };
    Col status{.headerKey = QStringLiteral("status"), .badge = true};
    status.text = [](const MaintenanceVendor& v) {
        return v.status ? v.status->toUpper() : trKey(QStringLiteral("not_available")).toUpper();
    };
    status.color = [](const MaintenanceVendor& v) { return FilterWidgets::statusChipColor(v.status); };
    return {name, contact, phone, trade, jobs, rating, status,
            MaintenanceVendorTableModel::actionsCell(trKey(QStringLiteral("actions")).toUpper())};
}

// ---- narrow cards ----

QSize VendorDirectoryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool heading = !index.siblingAtColumn(0).data(ColumnModelBase::ValueRole).toMap().contains(QStringLiteral("name"));
    return {option.rect.width(), heading ? kVendorHeadingHeight : kVendorCardHeight};
}

QString VendorDirectoryDelegate::actionAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos) const
{
    if (!index.siblingAtColumn(0).data(ColumnModelBase::ValueRole).toMap().contains(QStringLiteral("name")))
        return {};
    const QRect card = option.rect.adjusted(12, 4, -36, -4);
    const QRect menu(card.right() - 36, card.center().y() - 16, 32, 32);
    return menu.contains(pos) ? QStringLiteral("menu") : QString();
}

void VendorDirectoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariantMap v = index.siblingAtColumn(0).data(ColumnModelBase::ValueRole).toMap();
    const AppTheme theme = ThemeController::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QFont f = option.font;
    if (!v.contains(QStringLiteral("name"))) {
        f.setPixelSize(14);
        f.setWeight(QFont::Bold);
        painter->setFont(f);
        painter->setPen(theme.primary);
        painter->drawText(option.rect.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, v.value(QStringLiteral("header")).toString());
        painter->restore();
        return;
    }
    // Room on the right stays for the letter index.
    const QRect card = option.rect.adjusted(12, 4, -36, -4);
    QPainterPath path;
    path.addRoundedRect(card, 14, 14);
    painter->fillPath(path, theme.cardColor);
    painter->setPen(option.state & QStyle::State_HasFocus ? theme.primary : theme.divider);
    painter->drawPath(path);
    const QPixmap avatar = v.value(QStringLiteral("avatar")).value<QPixmap>();
    painter->drawPixmap(card.left() + 12, card.center().y() - 24, avatar);
    const int x = card.left() + 12 + 48 + 12;
    const int w = card.right() - 48 - x;
    f.setPixelSize(14);
    f.setWeight(QFont::Bold);
    painter->setFont(f);
    const QFontMetrics bold(f);
    int y = card.top() + 12;
    painter->setPen(theme.textPrimary);
    painter->drawText(QRect(x, y, w, bold.height()), Qt::AlignLeft, bold.elidedText(v.value(QStringLiteral("name")).toString(), Qt::ElideRight, w));
    y += bold.height() + 2;
    f.setPixelSize(12);
    f.setWeight(QFont::Normal);
    painter->setFont(f);
    const QFontMetrics normal(f);
    painter->setPen(Material::grey600);
    painter->drawText(QRect(x, y, w, normal.height()), Qt::AlignLeft,
                      normal.elidedText(v.value(QStringLiteral("contact")).toString(), Qt::ElideRight, w));
    y += normal.height() + 2;
    const QString summary = normal.elidedText(v.value(QStringLiteral("summary")).toString(), Qt::ElideRight, w - 16);
    painter->drawText(QRect(x, y, w, normal.height()), Qt::AlignLeft, summary);
    if (v.value(QStringLiteral("emergency")).toBool()) {
        const QIcon bolt = UiKit::icon(QStringLiteral("alert-triangle"), QStringLiteral("alert-triangle"), Material::orange, 14);
        bolt.paint(painter, QRect(x + normal.horizontalAdvance(summary) + 4, y, 14, 14));
    }
    // The menu button.
    const QRect menu(card.right() - 36, card.center().y() - 16, 32, 32);
    painter->setPen(Material::grey700);
    f.setPixelSize(18);
    f.setWeight(QFont::Bold);
    painter->setFont(f);
    painter->drawText(menu, Qt::AlignCenter, QStringLiteral("\u22EE"));
    painter->restore();
}

// ---- page ----

MaintenanceVendorsScreen::MaintenanceVendorsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MaintenanceVendorsScreen"));
    Registry::instance().lazyPut<MaintenanceController>();
    _c = &Registry::instance().find<MaintenanceController>();
    _model = new MaintenanceVendorTableModel(
        columns(), [](const MaintenanceVendor&) { return QList<RowAction>{{QStringLiteral("view"), trKey(QStringLiteral("view"))}}; },
        this);
    using DirCol = VendorDirectoryModel::Column;
    DirCol entry{.headerText = QStringLiteral("VENDOR")};
    entry.text = [](const VendorDirectoryEntry& e) { return e.vendor ? vendorNameOrNA(*e.vendor) : e.header; };
    entry.value = [](const VendorDirectoryEntry& e) {
        QVariantMap m;
        if (!e.vendor) {
            m.insert(QStringLiteral("header"), e.header);
            return QVariant(m);
        }
        m.insert(QStringLiteral("name"), vendorNameOrNA(*e.vendor));
        m.insert(QStringLiteral("contact"), VendorDirectory::cardContact(*e.vendor));
        m.insert(QStringLiteral("summary"), VendorDirectory::cardSummary(*e.vendor));
        m.insert(QStringLiteral("emergency"), e.vendor->supportsEmergencyJobs);
        m.insert(QStringLiteral("avatar"), vendorAvatar(e.vendor->name, 24));
        return QVariant(m);
    };
    _directory = new VendorDirectoryModel({entry}, [](const VendorDirectoryEntry& e) {
        if (!e.vendor)
            return QList<RowAction>{};
        return QList<RowAction>{{QStringLiteral("open"), trKey(QStringLiteral("view"))},
                                {QStringLiteral("edit"), trKey(QStringLiteral("edit"))},
                                {QStringLiteral("archive"), trKey(QStringLiteral("archive")), Material::red600}};
    }, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget();
    _stack->addWidget(buildWide());
    _stack->addWidget(buildNarrow());
    outer->addWidget(_stack);

    _fab = UiKit::iconButton(QStringLiteral("plus"), QStringLiteral("plus"), trKey(QStringLiteral("add_vendor")), Qt::white, 24);
    _fab->setObjectName(QStringLiteral("addVendorFab"));
    _fab->setParent(this);
    _fab->setFixedSize(56, 56);
    _fab->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 16px; }")
                            .arg(UiKit::css(ThemeController::current().primary)));
    connect(_fab, &QToolButton::clicked, this, [this] { fireAndForget(openForm(std::nullopt), kVendorsTag); });
    // The desktop's pull-to-refresh: the button (turning while it runs) and F5 in both layouts.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] {
        if (QToolButton* shown = _stack->currentIndex() == 0 ? _wideRefresh : _narrowRefresh)
            shown->click();
    });

    // The two layouts' fields show one term; only the one typed in searches.
    for (DelayedSearchField* field : {_wideSearch, _narrowSearch}) {
        DelayedSearchField* other = field == _wideSearch ? _narrowSearch : _wideSearch;
        connect(field, &QLineEdit::textChanged, this, [other](const QString& text) {
            if (other->text() != text)
                other->setTextQuietly(text);
        });
        connect(field, &DelayedSearchField::searchRequested, this,
                [this](const QString& text) { _c->vendorsSearch(text.trimmed()); });
        // The clear button (or the last character gone): the list without a term at once.
        connect(field, &DelayedSearchField::cleared, this, [this] { _c->vendorsSearch(QString()); });
    }

    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) {
        if (row >= 0 && row < _model->rowCount())
            openVendor(_model->row(row));
    });
    connect(_directory, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString& key) {
        if (row < 0 || row >= _directory->rowCount() || !_directory->row(row).vendor)
            return;
        const MaintenanceVendor v = *_directory->row(row).vendor;
        if (key == QLatin1String("menu"))
            openCardMenu(row);
        else if (key == QLatin1String("edit"))
            fireAndForget(openForm(v), kVendorsTag);
        else if (key == QLatin1String("archive"))
            fireAndForget(archiveFromCard(v), kVendorsTag);
        else
            openVendor(v);
    });
    connect(_c, &MaintenanceController::vendorsChanged, this, &MaintenanceVendorsScreen::sync);
    connect(_c, &MaintenanceController::isLoadingVendorsChanged, this, &MaintenanceVendorsScreen::sync);
    sync();

    // Each visit starts on page 1 of five without a term; the filters held stay and show.
    QTimer::singleShot(0, this, [this] {
        MaintenanceController::VendorFetchOptions first;
        first.forceFetch = true;
        first.resetToDefault = true;
        fireAndForget(_c->fetchVendors(first), kVendorsTag);
    });
}

MaintenanceVendorsScreen::~MaintenanceVendorsScreen() = default;

QToolButton* MaintenanceVendorsScreen::refreshButton(const QString& name)
{
    auto* b = UiKit::iconButton(QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("Refresh"),
                                ThemeController::current().iconColor);
    b->setObjectName(name);
    auto* spin = new IconSpin(b);
    connect(b, &QToolButton::clicked, this, [this, spin] {
        // The refresh drops the term too: the fields follow.
        clearSearchFields();
        fireAndForget(spin->during(_c->refreshVendors()), kVendorsTag);
    });
    return b;
}

QWidget* MaintenanceVendorsScreen::buildWide()
{
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("vendorsWide"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget();
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    QVBoxLayout* cardCol = nullptr;
    Card* card = UiKit::card(&cardCol, 0);
    auto* barBox = new QWidget();
    auto* bar = new QHBoxLayout(barBox);
    bar->setContentsMargins(20, 20, 20, 16);
    bar->setSpacing(12);
    _wideSearch = vendorSearchField(QStringLiteral("vendorSearch"));
    PageFocus::setSearchField(this, [this]() -> QWidget* { return searchField(); });
    bar->addWidget(vendorCaptioned(trKey(QStringLiteral("search")), _wideSearch, 220), 0, Qt::AlignBottom);

    auto combo = [](const QString& name, const QString& first) {
        auto* box = new QComboBox();
        box->setObjectName(name);
        box->setPlaceholderText(first);
        box->addItem(first, QVariant());
        return box;
    };
    _tradeBox = combo(QStringLiteral("tradeFilter"), trKey(QStringLiteral("all_trades")));
    for (const QString& t : MaintenanceController::vendorTrades())
        _tradeBox->addItem(trKey(t), t);
    bar->addWidget(vendorCaptioned(trKey(QStringLiteral("trade")), _tradeBox, 160), 0, Qt::AlignBottom);
    _statusBox = combo(QStringLiteral("vendorStatusFilter"), trKey(QStringLiteral("all_statuses")));
    for (const auto& o : MaintenanceController::vendorStatusOptions())
        _statusBox->addItem(trKey(o.label), o.value);
    bar->addWidget(vendorCaptioned(trKey(QStringLiteral("status")), _statusBox, 150), 0, Qt::AlignBottom);
    _emergencyBox = combo(QStringLiteral("emergencyFilter"), trKey(QStringLiteral("all")));
    _emergencyBox->addItem(trKey(QStringLiteral("emergency_only")), true);
    bar->addWidget(vendorCaptioned(trKey(QStringLiteral("emergency")), _emergencyBox, 150), 0, Qt::AlignBottom);
    _ratingBox = combo(QStringLiteral("ratingFilter"), trKey(QStringLiteral("any_rating")));
    _ratingBox->addItem(trKey(QStringLiteral("4_plus_stars")), 4.0);
    _ratingBox->addItem(trKey(QStringLiteral("4_5_plus_stars")), 4.5);
    bar->addWidget(vendorCaptioned(trKey(QStringLiteral("min_rating")), _ratingBox, 140), 0, Qt::AlignBottom);
    bar->addStretch(1);
    _wideRefresh = refreshButton(QStringLiteral("vendorsRefreshButton"));
    bar->addWidget(_wideRefresh, 0, Qt::AlignBottom);
    auto* add = new QPushButton(UiKit::icon(QStringLiteral("plus"), QStringLiteral("plus"), Qt::white, 18),
                                trKey(QStringLiteral("add_vendor")));
    add->setObjectName(QStringLiteral("addVendorButton"));
    add->setFixedHeight(40);
    UiKit::styleFilledButton(add, ThemeController::current().primary, 10, 14);
    bar->addWidget(add, 0, Qt::AlignBottom);
    _reset = new QPushButton(QStringLiteral("Reset"));
    _reset->setObjectName(QStringLiteral("vendorResetButton"));
    _reset->setFlat(true);
    _reset->setFixedHeight(40);
    _reset->setStyleSheet(QStringLiteral("color: %1;").arg(UiKit::css(Material::red600)));
    bar->addWidget(_reset, 0, Qt::AlignBottom);
    cardCol->addWidget(barBox);
    cardCol->addWidget(UiKit::divider());

    _table = new ListTableView();
    _table->setObjectName(QStringLiteral("vendorsTable"));
    _table->setModel(_model);
    _table->horizontalHeader()->setStretchLastSection(false);
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _table->setIconSize(QSize(70, 36));
    _table->setMinimumHeight(52 * 6);
    cardCol->addWidget(_table);
    _stateRow = new QWidget();
    _stateRow->setObjectName(QStringLiteral("vendorsStateRow"));
    _stateRow->setFixedHeight(52);
    auto* stateLine = new QHBoxLayout(_stateRow);
    stateLine->setContentsMargins(20, 0, 0, 0);
    _stateSpinner = new DotSpinner(Material::blue, 16);
    stateLine->addWidget(_stateSpinner);
    _stateText = PlainLabel::make(trKey(QStringLiteral("no_vendors_found")), 13, 400, Material::grey600,
                                  QStringLiteral("noVendorsText"));
    stateLine->addWidget(_stateText);
    stateLine->addStretch();
    cardCol->addWidget(_stateRow);
    col->addWidget(card);
    _pager = new UnifiedTablePagination();
    _pager->setObjectName(QStringLiteral("vendorsPager"));
    col->addWidget(_pager);
    col->addStretch(1);
    scroll->setWidget(page);

    connect(add, &QPushButton::clicked, this, [this] { fireAndForget(openForm(std::nullopt), kVendorsTag); });
    connect(_reset, &QPushButton::clicked, this, [this] { _c->vendorsClearFilters(); });
    connect(_tradeBox, &QComboBox::activated, this, [this](int i) {
        const QVariant v = _tradeBox->itemData(i);
        _c->vendorsChangeTrade(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
    });
    connect(_statusBox, &QComboBox::activated, this, [this](int i) {
        const QVariant v = _statusBox->itemData(i);
        _c->vendorsChangeStatus(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
    });
    connect(_emergencyBox, &QComboBox::activated, this, [this](int i) {
        const QVariant v = _emergencyBox->itemData(i);
        _c->vendorsChangeEmergency(v.isValid() ? std::optional<bool>(v.toBool()) : std::nullopt);
    });
    connect(_ratingBox, &QComboBox::activated, this, [this](int i) {
        const QVariant v = _ratingBox->itemData(i);
        _c->vendorsChangeMinRating(v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt);
    });
    return scroll;
}

QWidget* MaintenanceVendorsScreen::buildNarrow()
{
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("vendorsNarrow"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(12, 12, 12, 0);
    col->setSpacing(10);
    _narrowSearch = vendorSearchField(QStringLiteral("vendorSearchNarrow"));
    MaintenanceListControls::buildInputDecoration(_narrowSearch, trKey(QStringLiteral("search_vendors")),
                                                  ThemeController::currentIsDark());
    auto* searchRow = new QHBoxLayout();
    searchRow->addWidget(_narrowSearch, 1);
    _narrowRefresh = refreshButton(QStringLiteral("vendorsRefreshButtonNarrow"));
    searchRow->addWidget(_narrowRefresh);
    col->addLayout(searchRow);
    const bool dark = ThemeController::currentIsDark();
    auto* chipsBox = new QWidget();
    auto* chips = new QHBoxLayout(chipsBox);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    auto* resetChip = FilterWidgets::filterChip(dark, trKey(QStringLiteral("reset")), false, QStringLiteral("refresh"));
    resetChip->setObjectName(QStringLiteral("resetChip"));
    chips->addWidget(resetChip);
    auto makeChip = [&](const QString& name, const QString& label) {
        QPushButton* b = FilterWidgets::filterChip(dark, label, true);
        b->setObjectName(name);
        chips->addWidget(b);
        return b;
    };
    _tradeChip = makeChip(QStringLiteral("tradeChip"), trKey(QStringLiteral("trade")));
    _statusChip = makeChip(QStringLiteral("statusChip"), trKey(QStringLiteral("status")));
    _emergencyChip = makeChip(QStringLiteral("emergencyChip"), trKey(QStringLiteral("emergency")));
    _ratingChip = makeChip(QStringLiteral("ratingChip"), trKey(QStringLiteral("rating")));
    chips->addStretch(1);
    auto* chipScroll = UiKit::transparentScroll(chipsBox);
    chipScroll->setFixedHeight(44);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidgetResizable(true);
    col->addWidget(chipScroll);

    auto* body = new QWidget();
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    _list = new ListCardView();
    _list->setObjectName(QStringLiteral("vendorDirectory"));
    _list->setModel(_directory);
    _list->setItemDelegate(new VendorDirectoryDelegate(_list));
    row->addWidget(_list, 1);
    // A visual guide only: it takes no focus and does not scroll the list.
    auto* index = PlainLabel::make(lettersIndexText(), 10, 600, Material::grey500, QStringLiteral("letterIndex"));
    index->setFocusPolicy(Qt::NoFocus);
    index->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    index->setFixedWidth(18);
    row->addWidget(index);
    col->addWidget(body, 1);
    _narrowSpinner = new QWidget();
    _narrowSpinner->setObjectName(QStringLiteral("vendorsSpinner"));
    auto* spin = new QHBoxLayout(_narrowSpinner);
    spin->addStretch();
    spin->addWidget(new DotSpinner(Material::blue, 20));
    spin->addStretch();
    col->addWidget(_narrowSpinner);
    _narrowEmpty = new QWidget();
    _narrowEmpty->setObjectName(QStringLiteral("vendorsEmpty"));
    auto* emptyCol = new QVBoxLayout(_narrowEmpty);
    emptyCol->addStretch();
    emptyCol->addWidget(UiKit::iconLabel(QStringLiteral("truck"), QStringLiteral("truck"), Material::grey500, 56), 0, Qt::AlignHCenter);
    emptyCol->addWidget(PlainLabel::make(trKey(QStringLiteral("no_vendors_found")), 16, 700, ThemeController::current().textPrimary),
                        0, Qt::AlignHCenter);
    emptyCol->addStretch();
    col->addWidget(_narrowEmpty, 1);

    connect(_list, &ListCardView::nearEnd, this, [this] {
        // After the current frame, once per end reached (the controller refuses while loading or on the last page).
        QTimer::singleShot(0, this, [this] { fireAndForget(_c->vendorsLoadNextPage(), kVendorsTag); });
    });
    connect(resetChip, &QPushButton::clicked, this, &MaintenanceVendorsScreen::resetNarrow);
    connect(_tradeChip, &QPushButton::clicked, this, [this] { fireAndForget(openChipSheet(QStringLiteral("trade")), kVendorsTag); });
    connect(_statusChip, &QPushButton::clicked, this, [this] { fireAndForget(openChipSheet(QStringLiteral("status")), kVendorsTag); });
    connect(_emergencyChip, &QPushButton::clicked, this, [this] { fireAndForget(openChipSheet(QStringLiteral("emergency")), kVendorsTag); });
    connect(_ratingChip, &QPushButton::clicked, this, [this] { fireAndForget(openChipSheet(QStringLiteral("rating")), kVendorsTag); });
    return page;
}

QPushButton* MaintenanceVendorsScreen::chip(const QString& name) const { return findChild<QPushButton*>(name); }

void MaintenanceVendorsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

void MaintenanceVendorsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateLayout();
}

void MaintenanceVendorsScreen::updateLayout()
{
    _wide = Responsive::isDesktop(this) || Responsive::isLargeDesktop(this);
    _stack->setCurrentIndex(_wide ? 0 : 1);
    _fab->move(width() - _fab->width() - 20, height() - _fab->height() - 20);
    _fab->show();
    _fab->raise();
}

void MaintenanceVendorsScreen::sync()
{
    const QList<MaintenanceVendor>& vendors = _c->vendors();
    const bool loading = _c->isLoadingVendors();
    _model->setRows(vendors);
    _directory->setRows(VendorDirectory::lettered(vendors));
    _stateRow->setVisible(vendors.isEmpty());
    _stateSpinner->setVisible(loading);
    _stateText->setVisible(!loading);
    PagerState s;
    s.currentPage = _c->vendorsCurrentPage();
    s.totalPages = _c->vendorsTotalPages();
    s.totalItems = _c->vendorsTotal();
    s.pageSize = _c->vendorsLimit();
    s.isLoading = loading;
    MaintenanceController* c = _c;
    s.onPrevious = [c] { fireAndForget(c->vendorsGoToPage(c->vendorsCurrentPage() - 1), kVendorsTag); };
    s.onNext = [c] { fireAndForget(c->vendorsGoToPage(c->vendorsCurrentPage() + 1), kVendorsTag); };
    s.onPageChanged = [c](int page) { fireAndForget(c->vendorsGoToPage(page), kVendorsTag); };
    s.onPageSizeChanged = [c](int size) { c->vendorsChangePageSize(size); };
    _pager->setState(s);
    _list->setVisible(!vendors.isEmpty());
    _narrowSpinner->setVisible(loading);
    _narrowEmpty->setVisible(vendors.isEmpty() && !loading);
    syncFilters();
}

void MaintenanceVendorsScreen::syncFilters()
{
    auto select = [](QComboBox* box, const QVariant& value) { box->setCurrentIndex(value.isValid() ? box->findData(value) : 0); };
    select(_tradeBox, _c->vendorsTrade() ? QVariant(*_c->vendorsTrade()) : QVariant());
    select(_statusBox, _c->vendorsStatus() ? QVariant(*_c->vendorsStatus()) : QVariant());
    select(_emergencyBox, _c->vendorsEmergency() == true ? QVariant(true) : QVariant());
    select(_ratingBox, _c->vendorsMinRating() ? QVariant(*_c->vendorsMinRating()) : QVariant());
    _reset->setVisible(_c->vendorsTrade() || _c->vendorsStatus() || _c->vendorsEmergency() || _c->vendorsMinRating());
    FilterWidgets::setChipLabel(_tradeChip, tradeChipText());
    FilterWidgets::setChipLabel(_statusChip, statusChipText());
    FilterWidgets::setChipLabel(_emergencyChip, emergencyChipText());
    FilterWidgets::setChipLabel(_ratingChip, ratingChipText());
}

QString MaintenanceVendorsScreen::tradeChipText() const { return _c->vendorsTrade().value_or(trKey(QStringLiteral("trade"))); }

QString MaintenanceVendorsScreen::statusChipText() const
{
    const auto status = _c->vendorsStatus();
    if (!status)
        return trKey(QStringLiteral("status"));
    for (const auto& o : MaintenanceController::vendorStatusOptions())
        if (o.value == *status)
            return trKey(o.label);
    return *status;
}

QString MaintenanceVendorsScreen::emergencyChipText() const
{
    return _c->vendorsEmergency() == true ? trKey(QStringLiteral("emergency_only")) : trKey(QStringLiteral("emergency"));
}

QString MaintenanceVendorsScreen::ratingChipText() const { return ratingLabel(_c->vendorsMinRating()); }

void MaintenanceVendorsScreen::clearSearchFields()
{
    for (DelayedSearchField* field : {_wideSearch, _narrowSearch}) {
        field->cancelPending();
        field->setTextQuietly(QString());
    }
}

void MaintenanceVendorsScreen::resetNarrow()
{
    clearSearchFields();
    _c->setVendorsStatus(std::nullopt);
    _c->setVendorsTrade(std::nullopt);
    _c->setVendorsEmergency(std::nullopt);
    _c->setVendorsMinRating(std::nullopt);
    _c->vendorsSearch(QString());
}

void MaintenanceVendorsScreen::openVendor(const MaintenanceVendor& v)
{
    if (!v.id)
        return;
    if (auto* router = RouterDelegate::root())
        router->toNamed(Routes::agentMaintenanceVendorDetailPath(QString::number(*v.id)));
}

void MaintenanceVendorsScreen::openCardMenu(int row)
{
    const MaintenanceVendor v = *_directory->row(row).vendor;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("vendorCardMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(UiKit::icon(QStringLiteral("edit"), QStringLiteral("edit"), Material::blue, 16), trKey(QStringLiteral("edit")),
                    this, [this, v] { fireAndForget(openForm(v), kVendorsTag); });
    menu->addAction(UiKit::icon(QStringLiteral("trash"), QStringLiteral("trash"), Material::red600, 16),
                    trKey(QStringLiteral("archive")), this, [this, v] { fireAndForget(archiveFromCard(v), kVendorsTag); });
    const QRect at = _list->visualRect(_directory->index(row, 0));
    menu->popup(_list->viewport()->mapToGlobal(QPoint(at.right() - 60, at.center().y())));
}

QCoro::Task<void> MaintenanceVendorsScreen::openForm(std::optional<MaintenanceVendor> vendor)
{
    QPointer<MaintenanceVendorsScreen> self(this);
    MaintenanceController* c = _c;
    VendorFormDialog::OnSubmit submit;
    QString title;
    if (vendor) {
        const qint64 id = vendor->id.value_or(0);
        submit = [c, id](QJsonObject body) { return c->updateVendor(id, body); };
        title = trKey(QStringLiteral("edit_vendor"));
    } else {
        submit = [c](QJsonObject body) { return c->createVendor(body); };
        title = trKey(QStringLiteral("add_vendor"));
    }
    const bool saved = co_await VendorFormDialog::open(title, vendor, submit, this);
    if (!self || !saved)
        co_return;
    co_await SuccessUtils::showSuccess(c->lastVendorMessage().value_or(QString()));
}

QCoro::Task<void> MaintenanceVendorsScreen::archiveFromCard(MaintenanceVendor vendor)
{
    QPointer<MaintenanceVendorsScreen> self(this);
    const QString name = vendor.name && !vendor.name->isEmpty() ? *vendor.name : QStringLiteral("this vendor");
    const QString message = trKey(QStringLiteral("archive_vendor_confirmation")).replace(QStringLiteral("@name"), name);
    const std::optional<bool> confirmed = co_await DialogUtils::showConfirmDialog(
        trKey(QStringLiteral("archive")), message, trKey(QStringLiteral("archive_vendor")), trKey(QStringLiteral("cancel")));
    if (!self || confirmed != true || !vendor.id)
        co_return;
    co_await _c->archiveVendor(*vendor.id);
}

QCoro::Task<void> MaintenanceVendorsScreen::openChipSheet(QString which)
{
    QList<SingleChoiceSheet::Option> options;
    QVariant current;
    QString title;
    MaintenanceController* c = _c;
    std::function<void(QVariant)> select;
    if (which == QLatin1String("trade")) {
        for (const QString& t : MaintenanceController::vendorTrades())
            options.append({t, trKey(t)});
        current = c->vendorsTrade() ? QVariant(*c->vendorsTrade()) : QVariant();
        title = trKey(QStringLiteral("trade"));
        select = [c](QVariant v) { c->vendorsChangeTrade(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt); };
    } else if (which == QLatin1String("status")) {
        for (const auto& o : MaintenanceController::vendorStatusOptions())
            options.append({o.value, trKey(o.label)});
        current = c->vendorsStatus() ? QVariant(*c->vendorsStatus()) : QVariant();
        title = trKey(QStringLiteral("status"));
        select = [c](QVariant v) { c->vendorsChangeStatus(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt); };
    } else if (which == QLatin1String("emergency")) {
        options.append({true, trKey(QStringLiteral("emergency_only"))});
        current = c->vendorsEmergency() ? QVariant(*c->vendorsEmergency()) : QVariant();
        title = trKey(QStringLiteral("emergency"));
        select = [c](QVariant v) { c->vendorsChangeEmergency(v.isValid() ? std::optional<bool>(v.toBool()) : std::nullopt); };
    } else {
        options.append({4.0, trKey(QStringLiteral("4_plus_stars"))});
        options.append({4.5, trKey(QStringLiteral("4_5_plus_stars"))});
        current = c->vendorsMinRating() ? QVariant(*c->vendorsMinRating()) : QVariant();
        title = trKey(QStringLiteral("rating"));
        select = [c](QVariant v) { c->vendorsChangeMinRating(v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt); };
    }
    MaintenanceListControls::showSingleVendorFilterSheet(this, current, ThemeController::currentIsDark(), options, select, title);
    co_return;
}
