/*
 * Shows one maintenance request to the tenant as a column of read-only cards, below a bar with a
 * back button and the title. The constructor builds three stacked pages (loading, not found,
 * content), connects the signals and starts the fetch; from then on changes of the detail state,
 * the controller's selected request or the width lead to rebuild. That method asks shown() for the
 * request, picks the page and, when there is a request, has buildBody create the whole content
 * anew. Missing values are turned into "N/A" by the small static formatters. Leaving goes through
 * goBack, which refreshes the controller's requests before it changes the route.
 */
#include "portal_maintenance/screens/tenant_maintenance_details_screen.h"

#include "foundation/async.h"
#include "foundation/formatting/date_utils.h"
#include "foundation/formatting/string_format.h"
#include "foundation/list/detail_state.h"
#include "foundation/list/followed_detail.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "portal_maintenance/controllers/tenant_maintenance_controller.h"
#include "portal_maintenance/screens/maintenance_documents_card.h"
#include "portal_maintenance/screens/portal_chips.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/scroll_content.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kTenantDetailsTag = QStringLiteral("TenantMaintenanceDetailsScreen");
const QString kNA = QStringLiteral("N/A");

using TDS = TenantMaintenanceDetailsScreen;

// One card: its heading, then one row per value (the label in a 140 px column).
QWidget* tdCard(const QString& heading, const QList<QPair<QString, QString>>& rows, const QString& objectName)
{
    QVBoxLayout* column = nullptr;
    // UiKit::card hands back the card's inner layout through the pointer, and the heading and rows
    // are then added to that layout.
    Card* card = UiKit::card(&column, 16);
    card->setObjectName(objectName);
    card->setAccessibleName(heading);
    column->addWidget(PlainLabel::make(heading, 16, QFont::Bold, ThemeController::current().textPrimary, QStringLiteral("cardHeading")));
    for (const auto& [label, value] : rows) {
        auto* line = new QHBoxLayout();
        line->setSpacing(12);
        auto* l = PlainLabel::make(label, 13, QFont::Normal, Material::grey600, QStringLiteral("rowLabel"));
        l->setFixedWidth(140);
        // Top alignment keeps the label beside the first line of a value that wraps over several
        // lines.
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* v = PlainLabel::make(value, 13, QFont::DemiBold, ThemeController::current().textPrimary, QStringLiteral("rowValue"));
        v->setWordWrap(true);
        // The value carries its row's label as accessible name, which ties the two separate labels
        // together for assistive tools.
        v->setAccessibleName(label);
        line->addWidget(l);
        // The stretch gives the value the width left over beside the fixed 140 px label, so the
        // values of a card line up.
        line->addWidget(v, 1);
        column->addLayout(line);
    }
    return card;
}

// For long free text: a heading and one wrapped paragraph instead of label and value rows.
QWidget* tdTextCard(const QString& heading, const QString& text, const QString& objectName)
{
    QVBoxLayout* column = nullptr;
    Card* card = UiKit::card(&column, 16);
    card->setObjectName(objectName);
    card->setAccessibleName(heading);
    column->addWidget(PlainLabel::make(heading, 16, QFont::Bold, ThemeController::current().textPrimary, QStringLiteral("cardHeading")));
    auto* body = PlainLabel::make(text, 13, QFont::Normal, ThemeController::current().textPrimary, QStringLiteral("cardText"));
    body->setWordWrap(true);
    // Lets the reader select the text with the mouse and copy it.
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(body);
    return card;
}

// "Attachments": the shared documents card (150 px thumbnails of the pictures, then a row per document).
QWidget* tdAttachmentsCard(const QList<QJsonObject>& documents)
{
    QVBoxLayout* column = nullptr;
    Card* card = UiKit::card(&column, 16);
    card->setObjectName(QStringLiteral("attachmentsCard"));
    card->setAccessibleName(QStringLiteral("Attachments"));
    column->addWidget(PlainLabel::make(QStringLiteral("Attachments"), 16, QFont::Bold, ThemeController::current().textPrimary,
                                       QStringLiteral("cardHeading")));
    MaintenanceDocumentsCard::Options o;
    o.thumbnail = 150;
    // Sets the body text to 13 px, the size of the rows in the other cards; metaPixels keeps its
    // default of 12.
    o.bodyPixels = 13;
    column->addWidget(new MaintenanceDocumentsCard(documents, o));
    return card;
}

} // namespace

// Text of spaces only counts as missing, and other text is returned trimmed: " Leak " gives
// "Leak", "  " gives "N/A".
QString TDS::textOrNA(const std::optional<QString>& text)
{
    const QString t = text.value_or(QString()).trimmed();
    return t.isEmpty() ? kNA : t;
}

// Only an absent number gives "N/A"; zero is a value and shows as "0".
QString TDS::numOrNA(const std::optional<qint64>& number) { return number ? QString::number(*number) : kNA; }

QString TDS::dateOrNA(const std::optional<QDateTime>& at)
{
    if (!at)
        return kNA;
    const QString text = DateUtils::shownDay(at);
    // A date that is present can still have no text to show, and then reads as "N/A" like an
    // absent one.
    return text.isEmpty() ? kNA : text;
}

QString TDS::currencyOrNA(const std::optional<Money>& amount)
{
    return Money::shown(amount, kNA);
}

// Tells an empty list from an absent one: no entries gives "0", no list gives "N/A".
QString TDS::listCountOrNA(const std::optional<QList<QJsonObject>>& list) { return list ? QString::number(list->size()) : kNA; }

// Three outcomes, so that an unanswered flag is not shown as "No".
QString TDS::yesNo(const std::optional<bool>& flag)
{
    if (!flag)
        return kNA;
    return *flag ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Presence decides, not content: requestedBy is used only when requestSource is absent. A blank
// requestSource is returned as it is and ends as "N/A" in textOrNA.
std::optional<QString> TDS::requestType(const Maintenance& m) { return m.requestSource ? m.requestSource : m.requestedBy; }

TenantMaintenanceDetailsScreen::TenantMaintenanceDetailsScreen(QString maintenanceId, QWidget* parent)
    : QWidget(parent), _id(std::move(maintenanceId))
{
    setObjectName(QStringLiteral("TenantMaintenanceDetailsScreen"));
    Registry::instance().lazyPut<TenantMaintenanceController>();
    _c = &Registry::instance().find<TenantMaintenanceController>();
    _state = new DetailState(_id, DetailState::integerIds(), this);
    // The controller's loads run on this page's own state: nothing to track, only what shows.
    _follow = new FollowedDetail(_state, [this] { return _c->selectedMaintenanceFor(_id).has_value(); }, this);
    const AppTheme theme = ThemeController::current();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout();
    // The column has no margins of its own, so the bar brings its padding along and the scroll
    // area can reach the window's edges.
    bar->setContentsMargins(12, 8, 12, 8);
    _back = UiKit::backButton(theme.textPrimary);
    _back->setAccessibleName(QStringLiteral("Back"));
    _back->setToolTip(QStringLiteral("Back"));
    bar->addWidget(_back);
    _title = PlainLabel::make(QStringLiteral("Maintenance Details"), 18, QFont::Bold, theme.textPrimary, QStringLiteral("detailsTitle"));
    bar->addWidget(_title, 1);
    column->addLayout(bar);

    _stack = new QStackedWidget();
    _loading = new QWidget();
    _loading->setObjectName(QStringLiteral("detailsLoading"));
    auto* ringColumn = new QVBoxLayout(_loading);
    ringColumn->addWidget(PlainLabel::make(QStringLiteral("Loading..."), 14, QFont::Normal, Material::grey600), 0, Qt::AlignCenter);
    _notFound = new QWidget();
    _notFound->setObjectName(QStringLiteral("detailsNotFound"));
    auto* missing = new QVBoxLayout(_notFound);
    missing->addStretch(1);
    missing->addWidget(UiKit::iconLabel(QStringLiteral("file-off"), QStringLiteral("file"), Material::grey500, 56), 0, Qt::AlignCenter);
    missing->addWidget(PlainLabel::make(QStringLiteral("Maintenance request not found"), 16, QFont::DemiBold, Material::grey700,
                                        QStringLiteral("notFoundText")),
                       0, Qt::AlignCenter);
    missing->addStretch(1);
    // Starts with an empty widget; rebuild puts the real content in once a request is there.
    _scroll = UiKit::transparentScroll(new QWidget());
    _scroll->setObjectName(QStringLiteral("detailsScroll"));
    // The first page added to a QStackedWidget becomes its current one, so the page starts on the
    // loading view until rebuild decides.
    _stack->addWidget(_loading);
    _stack->addWidget(_notFound);
    _stack->addWidget(_scroll);
    column->addWidget(_stack, 1);

    // The button and the keys in keyPressEvent lead to the same goBack, so both share its guard
    // against a second run.
    connect(_back, &QToolButton::clicked, this, [this] { fireAndForget(goBack(), kTenantDetailsTag); });
    connect(_state, &DetailState::changed, this, &TenantMaintenanceDetailsScreen::rebuild);
    connect(_c, &TenantMaintenanceController::selectedMaintenanceChanged, this, &TenantMaintenanceDetailsScreen::rebuild);
    // Margins and title size depend on the width, and they are set while the body is built, so a
    // width change has to rebuild it.
    _width = followWidth(this, [this] { rebuild(); });
    // The order matters: the pages must exist before rebuild switches between them, and the
    // signals are connected before the fetch starts so that none of its changes is missed. This
    // first call sets the view for the state before the fetch.
    rebuild();
    fireAndForget(_c->fetchMaintenanceDetails(_id, _state), kTenantDetailsTag);
}

TenantMaintenanceDetailsScreen::~TenantMaintenanceDetailsScreen() = default;

// Needs both: the follower must allow showing, and the controller must hold the request with this
// id. Otherwise the result is empty and rebuild turns to the loading or not-found page.
std::optional<Maintenance> TenantMaintenanceDetailsScreen::shown() const
{
    return _follow->shows() ? _c->selectedMaintenanceFor(_id) : std::nullopt;
}

void TenantMaintenanceDetailsScreen::keyPressEvent(QKeyEvent* event)
{
    // Escape or Alt+Left goes back. The bit test accepts further modifiers next to Alt, while Left
    // without Alt is passed on to QWidget. A handled key returns early and does not reach the base
    // class.
    if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Left && event->modifiers() & Qt::AltModifier)) {
        fireAndForget(goBack(), kTenantDetailsTag);
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> TenantMaintenanceDetailsScreen::goBack()
{
    // The flag is set before the wait and not cleared again, so more clicks or key presses during
    // the refresh start neither a second refresh nor a second navigation.
    if (_goingBack)
        co_return;
    _goingBack = true;
    QPointer<TenantMaintenanceDetailsScreen> self(this);
    // Waiting here means the refresh has ended before the list route is opened. The page may be
    // destroyed meanwhile, hence the guarded pointer; in that case no navigation follows.
    co_await _c->refreshMaintenance(true);
    if (!self)
        co_return;
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(QStringLiteral("/tenant/maintenance"));
}

void TenantMaintenanceDetailsScreen::rebuild()
{
    const std::optional<Maintenance> m = shown();
    // A missing or blank title falls back to the general heading, so the bar is not left empty.
    _title->setText(m && m->title && !m->title->trimmed().isEmpty() ? *m->title : QStringLiteral("Maintenance Details"));
    if (!m) {
        // Without a request, the loading page shows while this page's state is loading, or while
        // the controller is loading details and the state reports neither not-found nor an error.
        // In other cases, a failed load included, the not-found page appears.
        _stack->setCurrentWidget(_state->isLoading() || (!_state->isNotFound() && _state->error().isEmpty() && _c->isLoadingDetails())
                                     ? _loading
                                     : _notFound);
        return;
    }
    _scroll->setWidgetResizable(true);
    // The body is replaced as a whole on each call, so nothing outside should keep pointers to its
    // labels or cards.
    ScrollContent::replace(_scroll, buildBody(*m), false);
    // Switched only after the new body is in place, so the content page does not come up with the
    // old or empty one.
    _stack->setCurrentWidget(_scroll);
}

QWidget* TenantMaintenanceDetailsScreen::buildBody(const Maintenance& m)
{
    const AppTheme theme = ThemeController::current();
    // Read once for the whole body: a wide page gets margins of 24 and a 24 px title, a narrow one
    // 16 and 20.
    const bool wide = Responsive::isWide(this);
    const int margin = wide ? 24 : 16;
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("detailsContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(16);

    // Header: the title, the property, the status chip; under them the priority and request-type chips.
    QVBoxLayout* headerColumn = nullptr;
    Card* header = UiKit::card(&headerColumn, 16);
    header->setObjectName(QStringLiteral("detailsHeader"));
    auto* top = new QHBoxLayout();
    auto* titleColumn = new QVBoxLayout();
    titleColumn->addWidget(PlainLabel::make(textOrNA(m.title), wide ? 24 : 20, QFont::Bold, theme.textPrimary, QStringLiteral("headerTitle")));
    titleColumn->addWidget(PlainLabel::make(QStringLiteral("\U0001F4CD ") + textOrNA(m.propertyName), 13, QFont::Normal,
                                            Material::grey600, QStringLiteral("headerProperty")));
    // The stretch gives the spare width to the title column and pushes the status chip to the far
    // edge.
    top->addLayout(titleColumn, 1);
    top->addWidget(PortalChips::chip(PortalChips::statusText(m.status), PortalChips::statusShades(m.status), QStringLiteral("statusChip")),
                   0, Qt::AlignTop);
    headerColumn->addLayout(top);
    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    // An absent priority becomes "N/A" here, which matches no priority name, so the chip shows
    // that text in grey.
    const QString priority = textOrNA(m.priority);
    chips->addWidget(PortalChips::chip(valueInWords(priority), PortalChips::priorityShades(priority), QStringLiteral("priorityChip")));
    // The request type has no colours of its own, so this chip is grey whatever its value.
    chips->addWidget(PortalChips::chip(QStringLiteral("\U0001F464 ") + valueInWords(textOrNA(requestType(m))), PortalChips::greyShades(),
                                       QStringLiteral("requestTypeChip")));
    // The trailing stretch takes up the rest of the row and keeps both chips together at the
    // start.
    chips->addStretch(1);
    headerColumn->addLayout(chips);
    column->addWidget(header);
    column->addSpacing(8);

    // A tenant reads the request's own number; the other records' ids are the agency's.
    column->addWidget(tdCard(QStringLiteral("Basic Information"),
                             {{"Request ID", numOrNA(m.id)},
                              {"Property", textOrNA(m.propertyName)},
                              {"Unit", textOrNA(m.unitLabel)},
                              {"Tenant", textOrNA(m.tenantName)},
                              {"Landlord", textOrNA(m.landlordName)},
                              {"Request Type", valueInWords(textOrNA(requestType(m)))},
                              {"Requested By", textOrNA(m.requestedBy)},
                              {"Request Source", valueInWords(textOrNA(m.requestSource))},
                              {"Requested At", dateOrNA(m.requestedAt)},
                              {"Scheduled At", dateOrNA(m.scheduledAt)},
                              {"Completed At", dateOrNA(m.completedAt)}},
                             QStringLiteral("basicInfoCard")));
    // Status and priority go through valueInWords as in the chips above, so both places word them
    // alike; the escalation level is shown as received, only trimmed.
    column->addWidget(tdCard(QStringLiteral("Status Information"),
                             {{"Status", valueInWords(textOrNA(m.status))},
                              {"Priority", valueInWords(textOrNA(m.priority))},
                              {"Escalation Level", textOrNA(m.escalationLevel)},
                              {"Last Escalated At", dateOrNA(m.lastEscalatedAt)},
                              {"Follow Up At", dateOrNA(m.followUpAt)},
                              {"Closed At", dateOrNA(m.closedAt)},
                              {"Created At", dateOrNA(m.createdAt)},
                              {"Updated At", dateOrNA(m.updatedAt)}},
                             QStringLiteral("statusInfoCard")));
    column->addWidget(tdCard(QStringLiteral("Vendor Information"),
                             {{"Vendor Name", textOrNA(m.vendorName)},
                              {"Assignment Status", textOrNA(m.vendorAssignmentStatus)},
                              {"Assignment Notes", textOrNA(m.vendorAssignmentNotes)},
                              {"Acknowledged At", dateOrNA(m.vendorAcknowledgedAt)},
                              {"Vendor Completed At", dateOrNA(m.vendorCompletedAt)}},
                             QStringLiteral("vendorInfoCard")));
    // Approval is a flag with three outcomes here: "Yes", "No", or "N/A" when the request does not
    // say.
    column->addWidget(tdCard(QStringLiteral("SLA & Approval"),
                             {{"SLA Hours", numOrNA(m.slaHours)},
                              {"SLA Status", textOrNA(m.slaStatus)},
                              {"SLA Due At", dateOrNA(m.slaDueAt)},
                              {"SLA Breached At", dateOrNA(m.slaBreachedAt)},
                              {"Requires Approval", yesNo(m.requiresApproval)},
                              {"Approved At", dateOrNA(m.approvedAt)},
                              {"Approval Notes", textOrNA(m.approvalNotes)}},
                             QStringLiteral("slaApprovalCard")));
    // An amount that is absent shows as "N/A" and not as a zero cost.
    column->addWidget(tdCard(QStringLiteral("Cost Information"),
                             {{"Estimated Cost", currencyOrNA(m.costEstimate)},
                              {"Actual Cost", currencyOrNA(m.actualCost)},
                              {"Materials Cost", currencyOrNA(m.materialsCost)},
                              {"Labour Cost", currencyOrNA(m.labourCost)},
                              {"Vendor Quote Amount", currencyOrNA(m.vendorQuoteAmount)},
                              {"Vendor Final Amount", currencyOrNA(m.vendorFinalAmount)},
                              {"Cost Catered By", textOrNA(m.costCateredBy)}},
                             QStringLiteral("costInfoCard")));
    column->addWidget(tdCard(QStringLiteral("Billing & References"),
                             {{"Follow Up Notes", textOrNA(m.followUpNotes)}},
                             QStringLiteral("referenceInfoCard")));
    column->addWidget(tdTextCard(QStringLiteral("Description"), textOrNA(m.description), QStringLiteral("descriptionCard")));
    column->addWidget(tdTextCard(QStringLiteral("Notes"), textOrNA(m.notes), QStringLiteral("notesCard")));
    // An absent document list is passed on as an empty one, so the card shows its own text for no
    // attachments. The "Documents Count" below still tells the cases apart: "N/A" for an absent
    // list, "0" for an empty one.
    column->addWidget(tdAttachmentsCard(m.documents.value_or(QList<QJsonObject>())));
    column->addWidget(tdCard(QStringLiteral("Related Data"),
                             {{"Updates Count", listCountOrNA(m.updates)},
                              {"Vendor Assignments Count", listCountOrNA(m.vendorAssignments)},
                              {"Documents Count", listCountOrNA(m.documents)},
                              {"Watchers Count", listCountOrNA(m.watchers)},
                              {"SLA Events Count", listCountOrNA(m.slaEvents)}},
                             QStringLiteral("relatedDataCard")));
    // Keeps the cards at their natural height at the top when the window is taller than the
    // content.
    column->addStretch(1);
    return content;
}
