#include "deposits/screens/deposit_refund_requests_screen.h"

#include "deposits/controllers/deposit_refund_requests_controller.h"
#include "deposits/screens/deposits_register_parts.h"
#include "deposits/screens/deposits_section_nav.h"
#include "deposits/screens/deposits_text.h"
#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/status_chip_delegate.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/slide_up_panel.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kRefundPageTag = QStringLiteral("refund-requests");
using RequestModel = ColumnTableModel<QJsonObject>;

QString rowStatusOf(const QJsonObject& row)
{
    const QJsonValue v = row.value(QStringLiteral("status"));
    return v.isString() ? v.toString() : QString();
}

QList<RowAction> requestActions(const QJsonObject& row)
{
    RowAction view{.key = QStringLiteral("view"), .text = QStringLiteral("View details")};
    view.accessibleName = QStringLiteral("View details for ") + DepositsText::requestTenant(row).trimmed();
    view.icon = QStringLiteral("eye");
    return {view};
}

DelayedSearchField* searchFieldNamed(const QString& name)
{
    DelayedSearchField::Options so;
    so.placeholder = QStringLiteral("Search...");
    so.objectName = name;
    auto* field = new DelayedSearchField(so);
    field->setAccessibleName(QStringLiteral("Search"));
    return field;
}
} // namespace

QList<RequestModel::Column> DepositRefundRequestsScreen::columns()
{
    using Col = RequestModel::Column;
    Col tenant{.headerKey = "tenant", .weight = QFont::DemiBold};
    tenant.text = DepositsText::requestTenant;
    // No translation: the key shows as written, in capitals.
    Col place{.headerKey = "property / unit"};
    place.text = DepositsText::requestPlace;
    Col requested{.headerKey = "requested"};
    requested.text = [](const QJsonObject& r) { return DepositsText::requestAmount(r.value(QStringLiteral("requested_amount"))); };
    Col approved{.headerKey = "approved"};
    approved.text = [](const QJsonObject& r) { return DepositsText::requestAmount(r.value(QStringLiteral("approved_amount"))); };
    Col status{.headerKey = "status", .width = 130};
    status.text = DepositsText::statusText;
    status.color = [](const QJsonObject& r) { return DepositsText::statusColours(rowStatusOf(r)).text; };
    status.value = [](const QJsonObject& r) {
        const DepositsText::StatusColours c = DepositsText::statusColours(rowStatusOf(r));
        return StatusChipDelegate::colours(c.fill, c.text);
    };
    status.cardColor = status.color;
    Col date{.headerKey = "date"};
    date.text = [](const QJsonObject& r) { return DepositsText::requestDay(r.value(QStringLiteral("created_at"))); };
    Col actions{.headerKey = "actions", .onCard = false, .actions = true};
    actions.text = [](const QJsonObject&) { return QString(); };
    return {tenant, place, requested, approved, status, date, actions};
}

void DepositRefundRequestsScreen::fillStatusBox(QComboBox* box)
{
    box->addItem(QStringLiteral("Select"), QVariant());
    for (const ChoiceOption& o : DepositRefundRequestsController::statusOptions())
        box->addItem(o.label, o.value);
}

QString DepositRefundRequestsScreen::detailsRoute(const QJsonObject& row)
{
    return QStringLiteral("/agent/financials/deposit-refund-requests/") + DepositsText::textOf(row.value(QStringLiteral("id")));
}

DepositRefundRequestsScreen::DepositRefundRequestsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DepositRefundRequestsScreen"));
    followTheme(this);
    // The page registers its controller and keeps it between visits; the
    // first lookup loads page 1, a kept one shows its page again.
    Registry& registry = Registry::instance();
    const bool kept = registry.isMade<DepositRefundRequestsController>();
    registry.lazyPut<DepositRefundRequestsController>();
    registry.find<DepositRefundRequestsController>();
    _c = registry.hold<DepositRefundRequestsController>();
    DepositRefundRequestsController* c = _c.get();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _bar = new DepositsSectionBar(DepositsSectionBar::RefundRequests);
    col->addWidget(_bar);

    _model = new RequestModel(columns(), requestActions, this);
    const ListPageScaffold::Options o =
        DepositsRegister::scaffoldOptions(DepositsSectionBar::RefundRequests, QStringLiteral("No refund requests found"));
    _page = new ListPageScaffold(o, _model, c->list(), this);
    col->addWidget(_page, 1);
    _page->table()->setItemDelegateForColumn(4, new StatusChipDelegate(_page->table()));

    _total = DepositsRegister::addHeading(_page, QStringLiteral("Refund Requests"), QStringLiteral("refundTitle"),
                                          QStringLiteral("refundTotal"));

    auto* cards = new AccentCardDelegate(
        [this](int row) {
            AccentCard card;
            if (row < 0 || row >= _model->rowCount())
                return card;
            const QJsonObject& r = _model->row(row);
            const DepositsText::StatusColours colours = DepositsText::statusColours(rowStatusOf(r));
            card.accent = colours.stripe;
            card.title = DepositsText::requestTenant(r).trimmed();
            card.badge = DepositsText::statusText(r);
            card.badgeColour = colours.text;
            card.subtitle = DepositsText::requestPlace(r);
            card.panel = {{QStringLiteral("Requested"), DepositsText::requestAmount(r.value(QStringLiteral("requested_amount")))},
                          {QStringLiteral("Approved"), DepositsText::requestAmount(r.value(QStringLiteral("approved_amount")))}};
            card.rows = {{QStringLiteral("Date"), DepositsText::requestDay(r.value(QStringLiteral("created_at")))}};
            card.trailingIcon = QStringLiteral("eye");
            return card;
        },
        _page->cards());
    _page->cards()->setItemDelegate(cards);

    // The 620 px strip of the wide header: search, status, reset.
    auto* strip = new QWidget();
    strip->setObjectName(QStringLiteral("refundFilterStrip"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    _search = searchFieldNamed(QStringLiteral("refundSearch"));
    FilterWidgets::fitBarField(_search); // the strip's height, its text whole
    _status = new QComboBox();
    _status->setObjectName(QStringLiteral("refundStatus"));
    _status->setAccessibleName(QStringLiteral("Status"));
    fillStatusBox(_status);
    _reset = DepositsRegister::resetButton(QStringLiteral("refundReset"));
    row->addWidget(FilterWidgets::labelledField(QStringLiteral("Search"), _search), 1, Qt::AlignBottom);
    row->addWidget(FilterWidgets::labelledField(QStringLiteral("Status"), _status), 1, Qt::AlignBottom);
    row->addWidget(_reset, 0, Qt::AlignBottom);
    DepositsRegister::setStrip(_page, strip);
    _page->setSearchField(_search);

    // Typing is kept for the next request; it sends nothing itself.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (_c)
            _c->setSearchQuery(text);
    });
    connect(_status, &QComboBox::activated, this, [this](int index) { chooseStatus(_status, index); });
    connect(_reset, &QPushButton::clicked, this, [this] {
        if (!_c)
            return;
        fireAndForget(_c->clearFilters(), kRefundPageTag);
        _search->clear();
    });
    connect(_page, &ListPageScaffold::filtersRequested, this, [this] { fireAndForget(openFilterSheet(), kRefundPageTag); });
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) { openRow(row); });
    connect(c, &DepositRefundRequestsController::refundRequestsChanged, this, &DepositRefundRequestsScreen::sync);
    connect(c, &DepositRefundRequestsController::pagingChanged, this, &DepositRefundRequestsScreen::sync);
    connect(c, &DepositRefundRequestsController::filtersChanged, this, &DepositRefundRequestsScreen::sync);
    _search->setTextQuietly(c->searchQuery());
    sync();
    if (kept)
        fireAndForget(c->reenter(), kRefundPageTag);
}

void DepositRefundRequestsScreen::sync()
{
    DepositRefundRequestsController* c = _c.get();
    if (!c)
        return;
    _model->showRows(c->refundRequests()); // a next page keeps the cards' scroll
    _total->setText(QStringLiteral("%1 total requests").arg(c->totalRecords()));
    _page->setFiltersActive(c->hasActiveFilters());
    const int index = c->selectedStatus() ? _status->findData(*c->selectedStatus()) : 0;
    _status->setCurrentIndex(index < 0 ? 0 : index);
    if (_sheetStatus)
        _sheetStatus->setCurrentIndex(index < 0 ? 0 : index);
}

void DepositRefundRequestsScreen::chooseStatus(QComboBox* box, int index)
{
    if (!_c)
        return;
    const QVariant value = box->itemData(index);
    fireAndForget(_c->selectStatus(value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt), kRefundPageTag);
}

void DepositRefundRequestsScreen::openRow(int row)
{
    if (row < 0 || row >= _model->rowCount())
        return;
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(detailsRoute(_model->row(row)));
}

QCoro::Task<void> DepositRefundRequestsScreen::openFilterSheet()
{
    if (_sheet || !_c)
        co_return;
    auto* search = searchFieldNamed(QStringLiteral("refundSheetSearch"));
    search->setTextQuietly(_search->text());
    _sheetSearch = search;
    auto* status = new QComboBox();
    status->setObjectName(QStringLiteral("refundSheetStatus"));
    status->setAccessibleName(QStringLiteral("Status"));
    fillStatusBox(status);
    _sheetStatus = status;
    SlideUpPanel* panel = DepositsRegister::filterSheet(QStringLiteral("refund"), search, QStringLiteral("Status"), status, [this] {
        if (_c)
            fireAndForget(_c->clearFilters(), kRefundPageTag);
        _search->clear();
    });
    _sheet = panel;
    sync();
    // One text for both fields: what is typed in the sheet is the list's search.
    connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (_search->text() != text)
            _search->setTextQuietly(text);
        if (_c)
            _c->setSearchQuery(text);
    });
    connect(status, &QComboBox::activated, this, [this, status](int index) { chooseStatus(status, index); });
    co_await SlideUpPanel::open(panel, this);
}
