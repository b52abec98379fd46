/*
 * Shows one landlord with its payout records and properties, and starts the edit, payment and
 * delete flows. The controller holds the data: a load request from the page frame makes it fetch,
 * its change signals call rebuild(), and rebuild() replaces the whole content with widgets made
 * from the selected landlord. User actions are coroutines started with fireAndForget(); those that
 * need the screen after a wait check a QPointer first. Payout records and properties share one
 * model type over plain maps, shown as a table when wide and as cards when narrow.
 */
#include "landlords/screens/landlord_details_screen.h"
#include "ui/theme/appearance_notifier.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "landlords/controllers/landlord_controller.h"
#include "landlords/models/landlord_form.h"
#include "landlords/screens/edit_landlord_dialog.h"
#include "landlords/screens/landlord_payout_dialogs.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/column_table_model.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/card.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using LandlordMapModel = ColumnTableModel<QVariantMap>;

namespace {

// QColor ignores the alpha bits of a plain QRgb number, so these six-digit values are opaque.
const QColor kDetOrange(0xFB8C00);
const QColor kDetGreen(0x43A047);
const QColor kDetRed(0xE53935);

// The fallback is used only when textOf() returns none; text that is present is shown as it
// stands, even if blank.
QString detText(const QVariantMap& m, const char* key, const QString& fallback = QStringLiteral("N/A"))
{
    return LandlordPayout::textOf(m, QLatin1String(key)).value_or(fallback);
}

// Does nothing when there is no root router.
void detNavigate(const QString& path)
{
    if (RouterDelegate* router = RouterDelegate::root())
        router->toNamed(path);
}

// A missing list gives an empty result, and entries that are not objects are dropped: [{"id":1},
// null, 5] yields one map.
QList<QVariantMap> detMaps(const std::optional<QJsonArray>& list)
{
    QList<QVariantMap> out;
    if (list)
        for (const QJsonValue& v : *list)
            if (v.isObject())
                out.append(v.toObject().toVariantMap());
    return out;
}

// Sets only the header and the text; the other column settings keep their defaults, and a caller
// may change them on the returned value, as the property name column does with its colour.
LandlordMapModel::Column detColumn(const QString& header, std::function<QString(const QVariantMap&)> text)
{
    LandlordMapModel::Column c{.headerText = header};
    c.text = std::move(text);
    return c;
}

// Text and colour both come from the "status" key. A record without one reads "N/A" in grey,
// because statusColor() treats a missing status as unknown.
LandlordMapModel::Column detStatusColumn()
{
    LandlordMapModel::Column c{.headerText = QStringLiteral("Status"), .badge = true};
    c.text = [](const QVariantMap& m) {
        const auto s = LandlordPayout::textOf(m, QStringLiteral("status"));
        return s ? LandlordForm::capitalised(*s) : QStringLiteral("N/A");
    };
    c.color = [](const QVariantMap& m) { return LandlordDetailsScreen::statusColor(LandlordPayout::textOf(m, QStringLiteral("status"))); };
    return c;
}

ListTableView* detTable(ColumnModelBase* model, int rows)
{
    auto* table = new ListTableView();
    table->setModel(model);
    // One row height is added for the header, so three rows give 52 * 4 + 6 = 214. The table shows
    // its full length and leaves scrolling to the page, which is why its own vertical bar is off.
    table->setFixedHeight(52 * (rows + 1) + 6);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return table;
}

} // namespace

// The controller is the registered shared one; the screen only points to it and does not own it.
LandlordDetailsScreen::LandlordDetailsScreen(QString landlordId, QWidget* parent)
    : QWidget(parent), _landlordId(std::move(landlordId)), _c(&LandlordController::registered())
{
    // Parts made with the theme of the moment follow a switch.
    followTheme(this);
    setObjectName(QStringLiteral("LandlordDetailsScreen"));
    DetailPageScaffold::Options options;
    options.notFoundText = QStringLiteral("Landlord not found");
    options.notFoundIcon = QStringLiteral("user-off");
    options.hideSingleTab = true;
    options.errorsReportedElsewhere = true; // the controller's error dialog reports them
    _page = new DetailPageScaffold(options, _c->detailState(), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    _page->addAction(QStringLiteral("edit"), QStringLiteral("Edit Landlord"));
    _page->addAction(QStringLiteral("payment"), QStringLiteral("Payment Details"));
    _page->addAction(QStringLiteral("delete"), QStringLiteral("Delete"), kDetRed);
    // The holder and its layout stay for the life of the screen; rebuild() swaps only the widget
    // inside them.
    auto* holder = new QWidget();
    _contentLayout = new QVBoxLayout(holder);
    _contentLayout->setContentsMargins(0, 0, 0, 0);
    _page->addTab(QStringLiteral("Details"), holder);
    // The page opens on its back arrow, as the way back to the register.
    PageFocus::setFirst(this, _page->backButton());

    connect(_page, &DetailPageScaffold::backRequested, this, [this] { fireAndForget(back(), "LandlordDetailsScreen"); });
    connect(_page, &DetailPageScaffold::loadRequested, this,
            [this] { fireAndForget(_c->fetchLandlordDetails(_landlordId), "LandlordDetailsScreen"); });
    // The final branch stands for "delete", the last of the three actions added above. A new
    // action needs its own branch before it, or choosing it would start the delete flow.
    connect(_page, &DetailPageScaffold::actionRequested, this, [this](const QString& key) {
        if (key == QLatin1String("edit"))
            fireAndForget(edit(), "LandlordDetailsScreen");
        else if (key == QLatin1String("payment"))
            fireAndForget(paymentDetails(), "LandlordDetailsScreen");
        else
            fireAndForget(deleteLandlord(), "LandlordDetailsScreen");
    });
    connect(_c, &LandlordController::detailsChanged, this, &LandlordDetailsScreen::rebuild);
    // Busy changes also rebuild, because the payout rows offer Delete only while no payout
    // deletion is running.
    connect(_c, &LandlordController::busyChanged, this, &LandlordDetailsScreen::rebuild);
    // The screen has not been laid out yet and has no useful width of its own, so the parent is
    // measured; widthCrossed() later measures the screen itself.
    _wide = Responsive::isWide(parent);
    // Started only after the connections above, so that a load request sent from here finds its
    // handler.
    _page->start();
    // Shows a landlord the controller already holds; with none selected it does nothing.
    rebuild();
    followWidth(this, [this] { widthCrossed(); });
}

// Reduces the frame's state to the three this screen tells apart; whatever is neither a record nor
// loading counts as not found.
LandlordDetailsScreen::Body LandlordDetailsScreen::body() const
{
    switch (_page->body()) {
    case DetailPageScaffold::Body::Record: return Body::Content;
    case DetailPageScaffold::Body::Loading: return Body::Loading;
    default: return Body::NotFound;
    }
}

QString LandlordDetailsScreen::deleteRefusal(qint64 count)
{
    const QString ending = count == 1 ? QStringLiteral("y") : QStringLiteral("ies");
    // The second arg() fills both %2 markers: a count of 1 gives "1 active property ... the
    // property", and 3 gives "3 active properties ... the properties".
    return QStringLiteral("This landlord has %1 active propert%2. Please archive the propert%2 first.").arg(count).arg(ending);
}

QString LandlordDetailsScreen::infoValue(const QString& label, const QString& value)
{
    // Only the Email row is shortened. An address of 30 characters stays whole; one of 31 becomes
    // its first 27 plus three dots, 30 in all.
    if (label.compare(QLatin1String("Email"), Qt::CaseInsensitive) == 0 && value.size() > 30)
        return value.left(27) + QStringLiteral("...");
    return value;
}

// The comparison ignores case. A missing status becomes empty text and, like an unknown one, ends
// in grey.
QColor LandlordDetailsScreen::statusColor(const std::optional<QString>& status)
{
    const QString s = status.value_or(QString()).toLower();
    if (s == QLatin1String("active"))
        return kDetGreen;
    if (s == QLatin1String("inactive"))
        return kDetOrange;
    if (s == QLatin1String("archived"))
        return kDetRed;
    return Material::grey600;
}

void LandlordDetailsScreen::widthCrossed()
{
    const bool wide = Responsive::isWide(this);
    // Rebuilds only when the width class changes, so ordinary resizing keeps the present widgets
    // and their scroll position.
    if (wide != _wide) {
        _wide = wide;
        rebuild();
    }
}

void LandlordDetailsScreen::rebuild()
{
    const std::optional<Landlord> landlord = _c->selectedLandlord();
    if (!landlord)
        return; // the frame shows the loading or not-found state
    // Deletion waits for the event loop, since the signal that led here may come from a button or
    // row inside the old content, which must survive until its handler returns.
    if (_content)
        _content->deleteLater();
    _content = buildContent(*landlord);
    _contentLayout->addWidget(_content);
}

// Builds the cards from top to bottom. Some rows always appear, with "N/A" or a default when the
// value is missing; the others are left out when the record has no value for them.
QWidget* LandlordDetailsScreen::buildContent(const Landlord& l)
{
    auto* column = new QWidget();
    auto* col = new QVBoxLayout(column);
    const int margin = _wide ? 24 : 16;
    col->setContentsMargins(margin, margin, margin, margin);
    col->setSpacing(16);
    col->addWidget(profileCard(l));
    // Tests for a value, not for text: a stored empty string still gets its row.
    const auto present = [](const std::optional<QString>& v) { return v.has_value(); };
    QList<QPair<QString, QString>> basic{{QStringLiteral("Contact Name"), l.contactName.value_or(QStringLiteral("N/A"))}};
    if (present(l.companyName))
        basic.append({QStringLiteral("Company Name"), *l.companyName});
    basic.append({QStringLiteral("Email"), l.email.value_or(QStringLiteral("N/A"))});
    if (present(l.identificationNumber))
        basic.append({QStringLiteral("ID Number"), *l.identificationNumber});
    col->addWidget(infoCard(QStringLiteral("Basic Information"), basic, QStringLiteral("basicInformationCard")));
    QList<QPair<QString, QString>> contact{{QStringLiteral("Phone"), l.phone.value_or(QStringLiteral("N/A"))}};
    if (present(l.alternatePhone))
        contact.append({QStringLiteral("Alternate Phone"), *l.alternatePhone});
    // A missing mode reads "Phone", the same default the edit form selects.
    contact.append({QStringLiteral("Preferred Contact Mode"),
                    l.preferredContactMode ? LandlordForm::capitalised(*l.preferredContactMode) : QStringLiteral("Phone")});
    if (present(l.physicalAddress))
        contact.append({QStringLiteral("Physical Address"), *l.physicalAddress});
    col->addWidget(infoCard(QStringLiteral("Contact Information"), contact, QStringLiteral("contactInformationCard")));
    // A missing property count is shown as 0, whereas missing unit counts below leave their rows
    // out.
    QList<QPair<QString, QString>> extra{{QStringLiteral("Properties Count"), QString::number(l.propertiesCount.value_or(0))}};
    if (l.totalUnits)
        extra.append({QStringLiteral("Total Units"), QString::number(*l.totalUnits)});
    if (l.occupiedUnits)
        extra.append({QStringLiteral("Occupied Units"), QString::number(*l.occupiedUnits)});
    // Notes must also be non-empty, unlike the optional rows above.
    if (l.notes && !l.notes->isEmpty())
        extra.append({QStringLiteral("Notes"), *l.notes});
    col->addWidget(infoCard(QStringLiteral("Additional Information"), extra, QStringLiteral("additionalInformationCard")));
    col->addWidget(paymentDetailsCard(l));
    // propertiesCard() dereferences the list without a check, so this condition is its
    // precondition. The payment card needs none, as it has its own text for an empty list.
    if (l.properties && !l.properties->isEmpty())
        col->addWidget(propertiesCard(l));
    // Takes up the spare height, so the cards stay together at the top when the content is short.
    col->addStretch();
    auto* scroll = UiKit::transparentScroll(column);
    scroll->setObjectName(QStringLiteral("landlordDetailsScroll"));
    return scroll;
}

QWidget* LandlordDetailsScreen::profileCard(const Landlord& l)
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    // No padding here, so the banner can reach the card's edges; the parts below it set their own
    // margins. card() hands back the inner layout through its first argument.
    Card* card = UiKit::card(&col, 0);
    card->setObjectName(QStringLiteral("landlordProfileCard"));
    card->setRadius(12);
    auto* banner = new QWidget();
    banner->setObjectName(QStringLiteral("landlordBanner"));
    banner->setFixedHeight(96);
    // The upper corners repeat the card's radius of 12; without them the square banner would cover
    // the rounded card corners.
    banner->setStyleSheet(QStringLiteral("#landlordBanner{background:%1;border-top-left-radius:12px;border-top-right-radius:12px;}")
                              .arg(UiKit::css(theme.primary)));
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(16, 12, 12, 12);
    bannerRow->addWidget(AvatarUtils::buildAvatar(l.displayName(), 28, 40), 0, Qt::AlignBottom);
    bannerRow->addStretch();
    col->addWidget(banner);

    auto* info = new QWidget();
    // The cast gives both branches a common type: QHBoxLayout and QVBoxLayout pointers do not
    // convert to each other, but both convert to QBoxLayout.
    QBoxLayout* infoRow = _wide ? static_cast<QBoxLayout*>(new QHBoxLayout(info)) : new QVBoxLayout(info);
    infoRow->setContentsMargins(20, 12, 20, 12);
    auto* identity = new QVBoxLayout();
    auto* name = PlainLabel::make(l.displayName(), 22, 700, theme.textPrimary, QStringLiteral("landlordName"));
    identity->addWidget(name);
    if (l.companyName && !l.companyName->isEmpty())
        identity->addWidget(PlainLabel::make(*l.companyName, 14, 400, Material::grey600, QStringLiteral("landlordCompany")));
    if (l.landlordCode)
        identity->addWidget(PlainLabel::make(QStringLiteral("Code: ") + *l.landlordCode, 13, 500, Material::grey600,
                                             QStringLiteral("landlordCode")));
    auto* editButton = new QPushButton(QStringLiteral("Edit Landlord"));
    editButton->setObjectName(QStringLiteral("editLandlordButton"));
    connect(editButton, &QPushButton::clicked, this, [this] { fireAndForget(edit(), "LandlordDetailsScreen"); });
    identity->addWidget(editButton, 0, Qt::AlignLeft);
    // When wide, identity and quick contact share the row 3 to 4.
    infoRow->addLayout(identity, 3);
    // Only the stacked form needs a line between the two parts.
    if (!_wide)
        infoRow->addWidget(UiKit::divider());
    auto* quick = new QVBoxLayout();
    quick->addWidget(PlainLabel::make(QStringLiteral("Quick Contact"), 14, 700, theme.textPrimary));
    // The address is shown in full here; the shortening in infoValue() applies to the info cards
    // only.
    quick->addWidget(PlainLabel::make(l.email.value_or(QStringLiteral("No email")), 13, 400, theme.textPrimary,
                                      QStringLiteral("quickEmail")));
    quick->addWidget(PlainLabel::make(l.phone.value_or(QStringLiteral("No phone")), 13, 400, theme.textPrimary,
                                      QStringLiteral("quickPhone")));
    if (l.physicalAddress && !l.physicalAddress->isEmpty())
        quick->addWidget(PlainLabel::make(*l.physicalAddress, 13, 400, theme.textPrimary, QStringLiteral("quickAddress")));
    infoRow->addLayout(quick, 4);
    col->addWidget(info);
    col->addWidget(UiKit::divider());

    // Makes one label-and-value box. The object names derive from the box's own, so
    // "highlightStatus" contains "highlightStatusLabel" and "highlightStatusValue".
    auto highlight = [&](const QString& label, const QString& value, const QColor& colour, const QString& objectName) {
        auto* box = new QWidget();
        box->setObjectName(objectName);
        auto* b = new QVBoxLayout(box);
        b->addWidget(PlainLabel::make(label, 12, 500, Material::grey600, objectName + QStringLiteral("Label")));
        b->addWidget(PlainLabel::make(value, 22, 700, colour, objectName + QStringLiteral("Value")));
        return box;
    };
    const QString status = l.status ? LandlordForm::capitalised(*l.status) : QStringLiteral("Active");
    auto* statusCard = highlight(QStringLiteral("Status"), status, statusColor(l.status), QStringLiteral("highlightStatus"));
    auto* propsCard = highlight(_wide ? QStringLiteral("Properties Count") : QStringLiteral("Properties"),
                                QString::number(l.propertiesCount.value_or(0)), theme.textPrimary,
                                QStringLiteral("highlightProperties"));
    auto* unitsCard = highlight(QStringLiteral("Total Units"), QString::number(l.totalUnits.value_or(0)), theme.textPrimary,
                                QStringLiteral("highlightUnits"));
    auto* highlights = new QVBoxLayout();
    highlights->setContentsMargins(20, 8, 20, 16);
    // The three boxes already exist and only their arrangement differs: one row of equal thirds
    // when wide, otherwise the status above the two counts.
    if (_wide) {
        auto* row = new QHBoxLayout();
        row->addWidget(statusCard, 1);
        row->addWidget(propsCard, 1);
        row->addWidget(unitsCard, 1);
        highlights->addLayout(row);
    } else {
        highlights->addWidget(statusCard);
        auto* row = new QHBoxLayout();
        row->addWidget(propsCard, 1);
        row->addWidget(unitsCard, 1);
        highlights->addLayout(row);
    }
    col->addLayout(highlights);
    return card;
}

// Lays out one titled card with a label and a value per row, in the order given. Values pass
// through infoValue() first, which depends on the exact label text to find the e-mail row.
QWidget* LandlordDetailsScreen::infoCard(const QString& title, const QList<QPair<QString, QString>>& rows,
                                         const QString& objectName)
{
    const AppTheme theme = ThemeController::current();
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 16);
    card->setObjectName(objectName);
    card->setRadius(12);
    col->addWidget(PlainLabel::make(title, _wide ? 20 : 18, 700, theme.textPrimary));
    for (const auto& [label, value] : rows) {
        auto* row = new QHBoxLayout();
        row->addWidget(PlainLabel::make(label, 12, 500, Material::grey600), 2);
        // The value's object name joins the card's name and the label without spaces: "Contact
        // Name" in basicInformationCard becomes "basicInformationCard_ContactName". The label is
        // copied first because remove() changes the string in place.
        auto* v = PlainLabel::make(infoValue(label, value), 14, 500, theme.textPrimary,
                                   objectName + QStringLiteral("_") + QString(label).remove(QLatin1Char(' ')));
        row->addWidget(v, 3);
        col->addLayout(row);
    }
    return card;
}

// Builds the payout card: a title with the count, then either a short notice or the records with
// their row actions.
QWidget* LandlordDetailsScreen::paymentDetailsCard(const Landlord& l)
{
    const AppTheme theme = ThemeController::current();
    const QList<QVariantMap> details = detMaps(l.paymentDetails);
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 16);
    card->setObjectName(QStringLiteral("paymentDetailsCard"));
    card->setRadius(12);
    col->addWidget(PlainLabel::make(QStringLiteral("Landlord Payment Details (%1)").arg(l.paymentDetails ? l.paymentDetails->size() : 0),
                                    _wide ? 20 : 18, 700, theme.textPrimary, QStringLiteral("paymentDetailsTitle")));
    // With nothing to list the card ends here, before a model or view is made.
    if (details.isEmpty()) {
        auto* none = PlainLabel::make(QStringLiteral("No payment details added yet."), 13, 400, Material::grey600,
                                      QStringLiteral("noPaymentDetails"));
        none->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;padding:16px;").arg(UiKit::css(Material::grey100)));
        col->addWidget(none);
        return card;
    }
    // Read once and captured by value. The rows do not watch the controller; the rebuild on
    // busyChanged makes a new card with the new state.
    const bool deleting = _c->isDeletingPaymentDetails();
    auto actions = [deleting](const QVariantMap&) {
        QList<RowAction> a{{QStringLiteral("edit"), QStringLiteral("Edit")}};
        if (!deleting)
            a.append({QStringLiteral("delete"), QStringLiteral("Delete"), kDetRed});
        return a;
    };
    // Shared by both layouts; a code such as "bank_transfer" reads "Bank transfer", and a missing
    // one "N/A".
    auto method = [](const QVariantMap& m) {
        const auto v = LandlordPayout::textOf(m, QStringLiteral("payment_method"));
        return v ? LandlordPayout::methodText(*v) : QStringLiteral("N/A");
    };
    QList<LandlordMapModel::Column> columns;
    // The wide table saves columns by joining related values; the narrow cards have room to list
    // each value under its own label, including the paybill account, which the table leaves out.
    if (_wide) {
        columns = {detColumn(QStringLiteral("Method"), method),
                   detColumn(QStringLiteral("Account Name"), [](const QVariantMap& m) { return detText(m, "account_name"); }),
                   detColumn(QStringLiteral("Account Number"), [](const QVariantMap& m) { return detText(m, "account_number"); }),
                   detColumn(QStringLiteral("Bank"), [](const QVariantMap& m) {
                       // Name and branch are joined with a dash when both are present; one alone
                       // appears without the separator, and neither gives "N/A".
                       return LandlordPayout::joined(m, QStringLiteral("bank_name"), QStringLiteral("bank_branch"), QStringLiteral(" - "));
                   }),
                   detColumn(QStringLiteral("Mobile/Paybill"), [](const QVariantMap& m) {
                       return LandlordPayout::joined(m, QStringLiteral("mobile_money_number"), QStringLiteral("paybill_number"),
                                                     QStringLiteral(" / "));
                   }),
                   detColumn(QStringLiteral("Primary"), [](const QVariantMap& m) {
                       return LandlordPayout::isPrimary(m.value(QStringLiteral("is_primary"))) ? QStringLiteral("Yes") : QStringLiteral("No");
                   }),
                   detStatusColumn(), LandlordMapModel::actionsCell(QStringLiteral("Actions"))};
    } else {
        // The narrow form has no Primary column, so the mark is added to the method text instead.
        auto title = detColumn(QStringLiteral("Method"), [method](const QVariantMap& m) {
            return method(m) + (LandlordPayout::isPrimary(m.value(QStringLiteral("is_primary"))) ? QStringLiteral("  ·  Primary") : QString());
        });
        columns = {title,
                   detColumn(QStringLiteral("Account Name"), [](const QVariantMap& m) { return detText(m, "account_name"); }),
                   detColumn(QStringLiteral("Account Number"), [](const QVariantMap& m) { return detText(m, "account_number"); }),
                   detColumn(QStringLiteral("Bank Name"), [](const QVariantMap& m) { return detText(m, "bank_name"); }),
                   detColumn(QStringLiteral("Branch"), [](const QVariantMap& m) { return detText(m, "bank_branch"); }),
                   detColumn(QStringLiteral("Mobile Money"), [](const QVariantMap& m) { return detText(m, "mobile_money_number"); }),
                   detColumn(QStringLiteral("Paybill"), [](const QVariantMap& m) { return detText(m, "paybill_number"); }),
                   detColumn(QStringLiteral("Paybill Account"), [](const QVariantMap& m) { return detText(m, "paybill_account_number"); }),
                   detStatusColumn(), LandlordMapModel::actionsCell(QStringLiteral("Actions"))};
    }
    // The model is a child of the card, so it goes away with the content when rebuild() replaces
    // it.
    auto* model = new LandlordMapModel(columns, actions, card);
    model->setRows(details);
    connect(model, &ColumnModelBase::rowActionRequested, this, [this, model](int row, const QString& key) {
        // Ignores a row number that no longer fits the model, and a request that arrives when no
        // landlord is selected.
        if (row < 0 || row >= model->rows().size() || !_c->selectedLandlord())
            return;
        // Copied out of the model, because a rebuild during the dialog can delete the model and
        // its rows.
        const QVariantMap record = model->row(row);
        // The rows offer only Edit and Delete, so anything but "delete" opens the form on this
        // record.
        if (key == QLatin1String("delete"))
            fireAndForget(LandlordPayoutDialogs::confirmDelete(_landlordId, record), "LandlordDetailsScreen");
        else
            fireAndForget(LandlordPayoutFormDialog::open(_landlordId, record, this), "LandlordDetailsScreen");
    });
    if (_wide) {
        auto* table = detTable(model, int(details.size()));
        table->setObjectName(QStringLiteral("paymentDetailsTable"));
        table->setAccessibleName(QStringLiteral("Payment Details"));
        col->addWidget(table);
    } else {
        auto* cards = new ListCardView();
        cards->setObjectName(QStringLiteral("paymentDetailsList"));
        cards->setAccessibleName(QStringLiteral("Payment Details"));
        cards->setModel(model);
        // The height grows by 280 per record up to 900: two records give 560, while four would
        // need 1120 and get 900.
        cards->setMinimumHeight(std::min(900, int(details.size()) * 280));
        col->addWidget(cards);
    }
    return card;
}

// Needs l.properties to hold a list, which buildContent() checks before calling.
QWidget* LandlordDetailsScreen::propertiesCard(const Landlord& l)
{
    const AppTheme theme = ThemeController::current();
    const QList<QVariantMap> properties = detMaps(l.properties);
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, 16);
    card->setObjectName(QStringLiteral("propertiesCard"));
    card->setRadius(12);
    col->addWidget(PlainLabel::make(QStringLiteral("Properties (%1)").arg(l.properties->size()), _wide ? 20 : 18, 700,
                                    theme.textPrimary, QStringLiteral("propertiesTitle")));
    auto type = [](const QVariantMap& m) {
        const auto t = LandlordPayout::textOf(m, QStringLiteral("property_type"));
        return t ? LandlordForm::capitalised(*t) : QStringLiteral("N/A");
    };
    auto name = detColumn(QStringLiteral("Name"), [](const QVariantMap& m) { return detText(m, "property_name"); });
    // Looks up the theme on each call instead of capturing a colour, so the name follows the theme
    // in force when it is drawn.
    name.color = [](const QVariantMap&) { return ThemeController::current().primary; };
    QList<LandlordMapModel::Column> columns;
    // The same model serves both layouts. The wide one starts with the code; the narrow one starts
    // with the name and adds the county.
    if (_wide) {
        columns = {detColumn(QStringLiteral("Code"), [](const QVariantMap& m) { return detText(m, "property_code"); }), name,
                   detColumn(QStringLiteral("Type"), type), detStatusColumn(),
                   detColumn(QStringLiteral("City"), [](const QVariantMap& m) { return detText(m, "city"); }),
                   detColumn(QStringLiteral("Units"), [](const QVariantMap& m) { return detText(m, "total_units", QStringLiteral("0")); }),
                   LandlordMapModel::actionsCell(QStringLiteral("Open"))};
    } else {
        columns = {name, detColumn(QStringLiteral("Code"), [](const QVariantMap& m) { return detText(m, "property_code"); }),
                   detColumn(QStringLiteral("Type"), type),
                   detColumn(QStringLiteral("City"), [](const QVariantMap& m) { return detText(m, "city"); }),
                   detColumn(QStringLiteral("County"), [](const QVariantMap& m) { return detText(m, "county"); }),
                   detColumn(QStringLiteral("Units"), [](const QVariantMap& m) { return detText(m, "total_units", QStringLiteral("0")); }),
                   detStatusColumn(), LandlordMapModel::actionsCell(QStringLiteral("Open"))};
    }
    // Each row has a single action, which is why the handler below ignores the key.
    auto* model = new LandlordMapModel(columns, [](const QVariantMap&) {
        return QList<RowAction>{{QStringLiteral("open"), QStringLiteral("View More")}};
    }, card);
    model->setRows(properties);
    connect(model, &ColumnModelBase::rowActionRequested, this, [model](int row, const QString&) {
        if (row < 0 || row >= model->rows().size())
            return;
        // A property without an id has no page to open, so the request is dropped.
        if (const auto id = LandlordPayout::textOf(model->row(row), QStringLiteral("id")))
            detNavigate(Routes::agentPropertyDetailPath(*id));
    });
    if (_wide) {
        auto* table = detTable(model, int(properties.size()));
        table->setObjectName(QStringLiteral("propertiesTable"));
        table->setAccessibleName(QStringLiteral("Properties"));
        col->addWidget(table);
    } else {
        auto* cards = new ListCardView();
        cards->setObjectName(QStringLiteral("propertiesList"));
        cards->setAccessibleName(QStringLiteral("Properties"));
        cards->setModel(model);
        // Three properties give 660; five would need 1100 and are held at 900.
        cards->setMinimumHeight(std::min(900, int(properties.size()) * 220));
        col->addWidget(cards);
    }
    return card;
}

QCoro::Task<void> LandlordDetailsScreen::edit()
{
    // A copy of the selection, so the record stays the same across the wait even if the controller
    // changes its own.
    const std::optional<Landlord> landlord = _c->selectedLandlord();
    if (!landlord)
        co_return;
    // The screen can be destroyed while the dialog is open; the QPointer then turns null, and the
    // check after the wait keeps the members from being touched.
    QPointer<LandlordDetailsScreen> self(this);
    const int result = co_await EditLandlordDialog::open(*landlord, this);
    // Fetches again only after a save; closing the dialog in another way leaves the page as it is.
    if (self && result == ModalHost::Accepted)
        co_await _c->fetchLandlordDetails(_landlordId);
}

QCoro::Task<void> LandlordDetailsScreen::paymentDetails()
{
    if (!_c->selectedLandlord())
        co_return;
    QPointer<LandlordDetailsScreen> self(this);
    // The payment details are fetched before the dialog opens, so it does not start from the list
    // loaded with the page.
    co_await _c->fetchLandlordPaymentDetails(_landlordId);
    // The user may have left the page during the fetch. A hidden screen must not raise a dialog,
    // and a destroyed one must not be used.
    if (self && self->isVisible())
        co_await LandlordPayoutDialogs::_showPaymentDetailsActionDialog(_landlordId, this);
}

QCoro::Task<void> LandlordDetailsScreen::deleteLandlord()
{
    const std::optional<Landlord> landlord = _c->selectedLandlord();
    if (!landlord)
        co_return;
    QPointer<LandlordDetailsScreen> self(this);
    const qint64 count = landlord->propertiesCount.value_or(0);
    // A landlord with properties is refused before any question is asked. A missing count is taken
    // as 0 and goes on to the confirmation.
    if (count >= 1) {
        co_await DialogBridge::showErrorDialog(deleteRefusal(count), QStringLiteral("Cannot Delete Landlord"));
        co_return;
    }
    const std::optional<bool> confirmed = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Delete"),
        QStringLiteral("Are you sure you want to delete %1? This action cannot be undone.").arg(landlord->displayName()),
        QStringLiteral("Delete Landlord"), QStringLiteral("Cancel"));
    // The answer is optional: both a plain no and a dialog closed without an answer differ from
    // true and stop here.
    if (confirmed != true || !self)
        co_return;
    // Local copies carry the rest of the flow, so nothing below reads the screen's members if it
    // is destroyed during a wait.
    LandlordController* c = _c;
    const QString id = _landlordId;
    co_await c->archiveLandlord(id);
    // The register is refreshed before the return to it, so it is reloaded after the archive call
    // and not before.
    co_await c->refreshLandlords();
    RouterDelegate::goBackTo(QStringLiteral("/agent/landlords"));
}

// Refreshes the register first and navigates afterwards. After the wait it uses no member of the
// screen, so it needs no guard pointer.
QCoro::Task<void> LandlordDetailsScreen::back()
{
    LandlordController* c = _c;
    co_await c->refreshLandlords();
    detNavigate(QStringLiteral("/agent/landlords"));
}
