#include "financials/screens/unreconciled_payments_tab.h"

#include "financials/controllers/unreconciled_payments_controller.h"
#include "financials/screens/map_unmapped_payment_dialog.h"
#include "foundation/async.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/registry.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/painted_card_delegate.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/ui_kit.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
const QString kUnreconciledTabTag = QStringLiteral("UnreconciledPaymentsTab");

QString unmappedOrNa(const std::optional<QString>& v) { return v.value_or(QStringLiteral("N/A")); }

QWidget* unmappedPill(const QString& icon, const QString& text, const QColor& color, const QString& name)
{
    auto* pill = new QFrame();
    pill->setObjectName(name);
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 18px; }")
                            .arg(name, UiKit::css(Material::withOpacity(color, 0.1)),
                                 UiKit::css(Material::withOpacity(color, 0.3))));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    row->addWidget(UiKit::iconLabel(icon, QStringLiteral("info-circle"), color, 18));
    auto* label = PlainLabel::make(text, 13, 600, color, name + QStringLiteral("Text"))->wrapped();
    row->addWidget(label, 1);
    return pill;
}

QWidget* unmappedStepCard(const QString& icon, const QString& title, const QString& text)
{
    const AppTheme theme = ThemeController::current();
    auto* card = new QFrame();
    card->setObjectName(QStringLiteral("howItWorksStep"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#howItWorksStep { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(UiKit::css(theme.cardColor), UiKit::css(theme.divider)));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(8);
    col->addWidget(UiKit::iconLabel(icon, QStringLiteral("info-circle"), Material::blue, 28), 0, Qt::AlignHCenter);
    auto* heading = PlainLabel::make(title, 14, 700, theme.textPrimary, QStringLiteral("stepTitle"));
    heading->setAlignment(Qt::AlignCenter);
    col->addWidget(heading);
    auto* body = PlainLabel::make(text, 12, 400, Material::grey600, QStringLiteral("stepText"))->wrapped();
    body->setAlignment(Qt::AlignCenter);
    col->addWidget(body);
    col->addStretch();
    return card;
}
} // namespace

QString UnreconciledPaymentsTab::dateText(const std::optional<QString>& timestamp)
{
    if (!timestamp)
        return QStringLiteral("N/A");
    const qsizetype t = timestamp->indexOf(QLatin1Char('T'));
    return t < 0 ? *timestamp : timestamp->left(t);
}

QString UnreconciledPaymentsTab::amountText(const std::optional<double>& amount)
{
    return QString::number(amount.value_or(0), 'f', 2);
}

QList<UnmappedPaymentsModel::Column> UnreconciledPaymentsTab::columns()
{
    using Column = UnmappedPaymentsModel::Column;
    Column date{.headerText = QStringLiteral("Date"), .weight = QFont::DemiBold};
    date.text = [](const UnmappedPayment& p) { return dateText(p.transactionTimestamp); };
    Column provider{.headerText = QStringLiteral("Provider")};
    provider.text = [](const UnmappedPayment& p) { return unmappedOrNa(p.providerName); };
    Column amount{.headerText = QStringLiteral("Amount (KSh)"), .alignment = Qt::AlignRight | Qt::AlignVCenter};
    amount.text = [](const UnmappedPayment& p) { return amountText(p.transactionAmount); };
    amount.cardLabel = QStringLiteral("Amount");
    amount.cardText = [](const UnmappedPayment& p) { return QStringLiteral("KSh ") + amountText(p.transactionAmount); };
    amount.cardColor = [](const UnmappedPayment&) { return Material::green600; };
    Column reference{.headerText = QStringLiteral("Reference")};
    reference.text = [](const UnmappedPayment& p) { return unmappedOrNa(p.providerTransactionCode); };
    reference.cardLabel = QStringLiteral("Ref");
    Column customer{.headerText = QStringLiteral("Customer Info"), .weight = QFont::Bold, .onCard = false};
    // The name in bold over the phone in small grey, both plain text.
    customer.text = [](const UnmappedPayment& p) { return unmappedOrNa(p.customerName); };
    customer.subText = [](const UnmappedPayment& p) { return p.customerMobileNumber.value_or(QString()); };
    Column status{.headerText = QStringLiteral("Status"), .badge = true};
    status.text = [](const UnmappedPayment&) { return QStringLiteral("Unmapped"); };
    status.color = [](const UnmappedPayment&) { return Material::red; };
    status.cardColor = [](const UnmappedPayment&) { return Material::orange; };
    return {date, provider, amount, reference, customer, status, UnmappedPaymentsModel::actionsCell(QStringLiteral("Actions"))};
}

PaintedCardSpec UnreconciledPaymentsTab::cardSpec(const UnmappedPayment& p)
{
    PaintedCardSpec s;
    s.title = dateText(p.transactionTimestamp);
    s.chipText = QStringLiteral("Unmapped");
    s.chipColor = Material::orange;
    s.edgeColor = Material::orange;
    s.titleDivider = true;
    s.metrics = {{.label = QStringLiteral("Provider"), .value = unmappedOrNa(p.providerName), .halfWidth = true},
                 {.label = QStringLiteral("Ref"), .value = unmappedOrNa(p.providerTransactionCode), .halfWidth = true},
                 {.label = QStringLiteral("Amount"), .value = QStringLiteral("KSh ") + amountText(p.transactionAmount),
                  .accent = Material::green600}};
    s.actions = {{QStringLiteral("map"), QStringLiteral("Resolve"), QString()}};
    s.stackedActions = true;
    return s;
}

QList<RowAction> UnreconciledPaymentsTab::rowActions(const UnmappedPayment& p)
{
    RowAction map{QStringLiteral("map"), QStringLiteral("View & Map"), Material::blue};
    map.tooltip = QStringLiteral("View & Map");
    map.accessibleName = QStringLiteral("View & Map ") + unmappedOrNa(p.providerTransactionCode);
    return {map};
}

UnreconciledPaymentsTab::UnreconciledPaymentsTab(QWidget* parent) : QWidget(parent)
{
    followTheme(this);
    setObjectName(QStringLiteral("UnreconciledPaymentsTab"));
    // Registering runs the controller's start-up: page 1 at size 5. One kept from before stays.
    Registry::instance().put(new UnreconciledPaymentsController());
    _controller = Registry::instance().hold<UnreconciledPaymentsController>();
    UnreconciledPaymentsController* c = _controller.get();
    _model = new UnmappedPaymentsModel(columns(), &UnreconciledPaymentsTab::rowActions, this);
    ListPageScaffold::Options o{.title = QStringLiteral("Unreconciled Payments"), .refresh = false, .download = true,
                                .titleOnWideOnly = true, .keepRowsOnError = true, .pagerOnCards = true,
                                .pagerOnlyWithRows = true};
    UnmappedPaymentList* list = c->payments();
    _page = new ListPageScaffold(o, _model, list, this);
    // Cards with their own "Resolve" button; a click elsewhere on a card opens the same dialog.
    PaintedCardDelegate::install(_page->cards(), [this](int row, std::optional<double>) {
        return row >= 0 && row < _model->rowCount() ? cardSpec(_model->row(row)) : PaintedCardSpec{};
    });
    _empty = _buildEmptyState();
    _page->setEmptyPanel(_empty);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_page);

    auto rise = [this] {
        if (_page->body() == ListPageScaffold::Body::Empty && _pillAnimation->state() != QAbstractAnimation::Running &&
            _pillAnimation->currentTime() == 0)
            _pillAnimation->start();
    };
    connect(list, &PagedListBase::rowsChanged, this, [this, list, rise] {
        _model->setRows(list->rows());
        rise();
    });
    connect(list->state(), &PagedListState::changed, this, rise);
    // A failed page change keeps the rows; say why nothing moved.
    connect(list->state(), &PagedListState::errorChanged, this, [this, list] {
        if (list->state()->hasError() && _model->rowCount() > 0)
            SnackBar::show(this, list->state()->error(), SnackBar::Kind::Error);
    });
    connect(_page, &ListPageScaffold::downloadRequested, this, &UnreconciledPaymentsTab::_showExportUnreconciledPaymentsDialog);
    connect(_model, &ColumnModelBase::rowActionRequested, this, [this](int row, const QString&) { openMapDialog(row); });
    _model->setRows(list->rows());
    rise();
    followWidth(this, [this] { widthCrossed(); });
}

void UnreconciledPaymentsTab::openMapDialog(int row)
{
    if (row < 0 || row >= _model->rowCount())
        return;
    MapUnmappedPaymentDialog::show(_model->row(row), this);
}

void UnreconciledPaymentsTab::_showExportUnreconciledPaymentsDialog()
{
    fireAndForget([](QPointer<UnreconciledPaymentsTab> self) -> QCoro::Task<void> {
        ExportFormatChooser::Options options;
        options.title = QStringLiteral("Export Unreconciled");
        options.showFilters = false;
        const auto format = co_await ExportFormatChooser::choose(self, options);
        if (format && self && self->_controller)
            co_await self->_controller->exportUnmappedPayments(format->value);
    }(this), kUnreconciledTabTag);
}

QWidget* UnreconciledPaymentsTab::_buildEmptyState()
{
    const AppTheme theme = ThemeController::current();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("unmappedEmptyContent"));
    content->setMaximumWidth(800);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 24, 16, 24);
    col->setSpacing(16);
    auto* badge = UiKit::iconLabel(QStringLiteral("building-bank"), QStringLiteral("receipt"), Material::blue, 44);
    badge->setFixedSize(88, 88);
    badge->setAlignment(Qt::AlignCenter);
    badge->setAttribute(Qt::WA_StyledBackground);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 44px;").arg(UiKit::css(Material::withOpacity(Material::blue, 0.1))));
    col->addWidget(badge, 0, Qt::AlignHCenter);
    auto* heading = PlainLabel::make(QStringLiteral("Automated Bank Reconciliation"), 22, 700, theme.textPrimary,
                                     QStringLiteral("emptyStateTitle"));
    heading->setAlignment(Qt::AlignCenter);
    col->addWidget(heading);
    col->addWidget(unmappedPill(QStringLiteral("circle-check"), QStringLiteral("You currently have no unmapped payments"),
                                Material::green600, QStringLiteral("noUnmappedPill")),
                   0, Qt::AlignHCenter);
    col->addWidget(unmappedPill(QStringLiteral("info-circle"),
                                QStringLiteral("This feature works for agents who have integrated their payment channel in "
                                               "Settings > Payments Channels and have their integrations completed by Zandrell."),
                                Material::amber900, QStringLiteral("integrationNote")));
    auto* how = PlainLabel::make(QStringLiteral("How It Works"), 18, 700, theme.textPrimary, QStringLiteral("howItWorksTitle"));
    how->setAlignment(Qt::AlignCenter);
    col->addWidget(how);
    auto* stepsBox = new QWidget();
    _steps = new QBoxLayout(QBoxLayout::LeftToRight, stepsBox);
    _steps->setContentsMargins(0, 0, 0, 0);
    _steps->setSpacing(16);
    _steps->addWidget(unmappedStepCard(QStringLiteral("user"), QStringLiteral("1. Tenant Pays"),
                                       QStringLiteral("Tenant makes a payment directly to the agent's bank account.")), 1);
    _steps->addWidget(unmappedStepCard(QStringLiteral("bell"), QStringLiteral("2. Quorvel Notified"),
                                       QStringLiteral("Bank sends an electronic notification to the Quorvel system.")), 1);
    _steps->addWidget(unmappedStepCard(QStringLiteral("arrows-shuffle"), QStringLiteral("3. Auto-Mapping"),
                                       QStringLiteral("Quorvel automatically maps the payment to the tenant and bill.")), 1);
    col->addWidget(stepsBox);

    // The pill rises 20 px into place and fades in; the curve overshoots, the opacity does not.
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("risingPillHolder"));
    auto* holderCol = new QVBoxLayout(holder);
    holderCol->setContentsMargins(0, 20, 0, 0);
    _pill = unmappedPill(QStringLiteral("arrow-down"), QStringLiteral("When payments fail to map automatically, they will appear here."),
                         Material::blue, QStringLiteral("risingPill"));
    auto* fade = new QGraphicsOpacityEffect(_pill);
    fade->setOpacity(0);
    _pill->setGraphicsEffect(fade);
    holderCol->addWidget(_pill, 0, Qt::AlignHCenter);
    holder->setFixedHeight(holder->sizeHint().height() + 24);
    col->addWidget(holder);
    col->addStretch();
    _pillAnimation = new QVariantAnimation(this);
    _pillAnimation->setStartValue(0.0);
    _pillAnimation->setEndValue(1.0);
    _pillAnimation->setDuration(1000);
    _pillAnimation->setEasingCurve(QEasingCurve::OutBack);
    connect(_pillAnimation, &QVariantAnimation::valueChanged, this, [holderCol, fade](const QVariant& v) {
        const double t = v.toDouble();
        fade->setOpacity(std::clamp(t, 0.0, 1.0));
        holderCol->setContentsMargins(0, std::max(0, int(std::lround(20 * (1 - t)))) + 4, 0, 0);
    });

    auto* page = new QWidget();
    auto* pageCol = new QVBoxLayout(page);
    pageCol->setContentsMargins(0, 0, 0, 0);
    pageCol->addWidget(content, 0, Qt::AlignHCenter);
    auto* scroll = UiKit::transparentScroll(page);
    scroll->setObjectName(QStringLiteral("emptyState"));
    scroll->setWidgetResizable(true);
    return scroll;
}

void UnreconciledPaymentsTab::widthCrossed()
{
    if (_steps)
        _steps->setDirection(Responsive::isMobile(this) ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}
