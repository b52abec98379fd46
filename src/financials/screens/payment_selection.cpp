/*
 * Builds the tenant picker and the bill step used when a payment is assigned to a tenant. The
 * loader turns a search text into pick rows, and the tenant control shows the chosen name until
 * the next showTenant call replaces it. The bill step keeps no state of its own about the load: it
 * reads the shared UnpaidBills object each time sync() runs and picks one of four pages. Neither
 * its constructor nor its retry button calls sync(), so whoever follows the bills has to call it
 * after each change.
 */
#include "financials/screens/payment_selection.h"

#include "financials/controllers/unpaid_bills.h"
#include "foundation/async.h"
#include "lookups/api/lookups_api_service.h"
#include "ui/dialogs/loading_card.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/tinted_box.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

SearchablePickList::Loader PaymentSelection::tenantLoader(LookupsApiService* api, bool withEmail)
{
    // The coroutine still reads withEmail from this closure after the request returns, so the
    // loader object has to outlive a running search.
    return [api, withEmail](QString search) -> QCoro::Task<QList<SearchablePickList::Item>> {
        // An empty search box is passed on as no search text at all, not as an empty one.
        const std::optional<QString> text = search.isEmpty() ? std::nullopt : std::optional<QString>(search);
        const QList<QJsonObject> rows = co_await api->tenants(text);
        QList<SearchablePickList::Item> items;
        for (const PaymentTenant& t : PaymentTenant::fromLightRows(rows))
            items.append({t.name, QVariant::fromValue(t.id), withEmail ? t.email : QString()});
        co_return items;
    };
}

SearchablePickList::Options PaymentSelection::tenantPickOptions()
{
    SearchablePickList::Options o;
    o.title = QStringLiteral("Select Tenant");
    o.searchHint = QStringLiteral("Search tenants...");
    o.width = 420;
    o.listHeight = 300;
    o.debounce = std::chrono::milliseconds(350);
    o.noResultsText = QStringLiteral("No tenants found.");
    o.objectName = QStringLiteral("tenantSearchDialog");
    return o;
}

QPushButton* PaymentSelection::tenantControl(const QString& placeholder)
{
    auto* b = new QPushButton();
    b->setObjectName(QStringLiteral("tenantField"));
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(UiKit::icon(QStringLiteral("chevron-down"), QStringLiteral("chevron-down"), Material::grey600, 18));
    b->setLayoutDirection(Qt::RightToLeft); // the arrow at the end
    showTenant(b, placeholder, std::nullopt);
    return b;
}

// Three cases: no name shows the placeholder in grey, an empty name shows "Tenant" in the normal
// text colour so that the box still looks chosen, and any other name is shown as it is.
void PaymentSelection::showTenant(QPushButton* control, const QString& placeholder, const std::optional<QString>& name)
{
    const AppTheme theme = ThemeController::current();
    const QString shown = name ? (name->isEmpty() ? QStringLiteral("Tenant") : *name) : placeholder;
    // Only the visible text is cut, at 360 pixels; the tooltip and the accessible name below keep
    // the full one.
    control->setText(control->fontMetrics().elidedText(shown, Qt::ElideRight, 360));
    PlainLabel::setPlainToolTip(control, shown);
    control->setAccessibleName(QStringLiteral("Tenant: ") + shown);
    // The colours are those of the theme at this moment, so a later theme change reaches the box
    // with the next call.
    control->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px; border: 1px solid %1;"
                                          " border-radius: 10px; background: %2; color: %3; }")
                               .arg(UiKit::css(theme.divider), UiKit::css(theme.cardColor),
                                    UiKit::css(name ? theme.textPrimary : Material::grey600)));
}

CreditInfoCard::CreditInfoCard(QWidget* parent) : QFrame(parent)
{
    TintedBox::style(this, QStringLiteral("creditInfoCard"), Material::withOpacity(Material::amber, 0.12), Material::amber700, 12);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    auto* badge = UiKit::iconLabel(QStringLiteral("wallet"), QStringLiteral("info-circle"), Qt::white, 20);
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setAttribute(Qt::WA_StyledBackground);
    // Half of the fixed 36 pixel side as the radius makes the badge a circle.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px;").arg(UiKit::css(Material::amber700)));
    row->addWidget(badge, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout();
    col->setSpacing(4);
    col->addWidget(PlainLabel::make(QStringLiteral("Payment Will Be Saved As Credit"), 14, 700, Material::amber900,
                                    QStringLiteral("creditInfoTitle"))->wrapped());
    _text = PlainLabel::make(QString(), 13, 400, Material::grey800, QStringLiteral("creditInfoText"))->wrapped();
    col->addWidget(_text);
    row->addLayout(col, 1);
}

void CreditInfoCard::setText(const QString& text) { _text->setText(text); }
QString CreditInfoCard::text() const { return _text->text(); }

// The stack takes ownership of all four pages, the passed billPage included, while the bills
// object is only pointed to and must outlive this widget. The spinner is added first, so it is the
// current page until the first sync().
UnpaidBillsStep::UnpaidBillsStep(UnpaidBills* bills, QWidget* billPage, QWidget* parent)
    : QStackedWidget(parent), _bills(bills), _billPage(billPage)
{
    _spinner = new DotSpinner(Material::blue, 28);
    _spinner->setObjectName(QStringLiteral("billsSpinner"));
    _spinner->setAccessibleName(QStringLiteral("Loading bills"));
    _error = new QWidget();
    _error->setObjectName(QStringLiteral("billsError"));
    auto* col = new QVBoxLayout(_error);
    col->setContentsMargins(0, 0, 0, 0);
    _errorText = PlainLabel::make(QString(), 13, 400, Material::red, QStringLiteral("billsErrorText"))->wrapped();
    col->addWidget(_errorText);
    auto* retry = new QPushButton(QStringLiteral("Try Again"));
    retry->setObjectName(QStringLiteral("billsRetryButton"));
    connect(retry, &QPushButton::clicked, this,
            [this] { fireAndForget(_bills->retry(), QStringLiteral("UnpaidBillsStep")); });
    col->addWidget(retry, 0, Qt::AlignLeft);
    _credit = new CreditInfoCard();
    for (QWidget* w : {_spinner, _error, _billPage, static_cast<QWidget*>(_credit)})
        addWidget(w);
}

// The order of the tests matters. Loading wins, so a reload hides an earlier error or list. The
// error comes before the bills, because a failed load with an empty list would otherwise fall
// through to the credit card and look like a tenant who owes nothing.
void UnpaidBillsStep::sync()
{
    if (_bills->isLoading()) {
        setCurrentWidget(_spinner);
    } else if (!_bills->error().isEmpty()) {
        _errorText->setText(_bills->error());
        setCurrentWidget(_error);
    } else if (!_bills->bills().isEmpty()) {
        setCurrentWidget(_billPage);
    } else {
        setCurrentWidget(_credit);
    }
}
