/*
 * Shows one staff member and rebuilds the whole content when the controller's details change or
 * the width crosses the wide limit. The page frame asks for the load, the controller fetches and
 * holds the record, and sync() reads it back, so the widget itself keeps only the id. Going back,
 * deleting and editing are coroutines started from clicks. Those that leave the page after a wait
 * first check that it still exists.
 */
#include "staff/screens/staff_details_screen.h"

#include "foundation/async.h"
#include "foundation/router/router_delegate.h"
#include "staff/controllers/staff_controller.h"
#include "staff/models/staff_display.h"
#include "staff/screens/update_staff_dialog.h"
#include "ui/list/column_table_model.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/card.h"
#include "ui/widgets/page_focus.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kStaffDetailsTag = QStringLiteral("StaffDetailsScreen");

void staffDetailsLeave()
{
    RouterDelegate::goBackTo(QStringLiteral("/agent/staff"));
}

QWidget* staffChip(const QString& text, const QColor& fill, const QColor& ink, const QString& name = {})
{
    auto* chip = PlainLabel::make(text, 13, 600, ink, name);
    chip->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;padding:4px 10px;").arg(UiKit::css(fill)));
    return chip;
}

QWidget* staffInfoRow(const QString& icon, const QString& label, const QString& value)
{
    auto* row = new QWidget();
    // The label becomes part of the name, as in infoRow_Phone and infoValue_Phone. "Email" appears
    // in both info cards, so a search by that name can find two rows.
    row->setObjectName(QStringLiteral("infoRow_") + label);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(12);
    h->addWidget(UiKit::iconLabel(icon, icon, Material::grey600, 20), 0, Qt::AlignTop);
    auto* col = new QVBoxLayout();
    col->setSpacing(2);
    col->addWidget(PlainLabel::make(label, 14, 400, Material::grey600));
    auto* v = PlainLabel::make(value, 16, 400, ThemeController::current().textPrimary, QStringLiteral("infoValue_") + label);
    v->wrapped();
    col->addWidget(v);
    // The stretch gives the text column all the width beside the icon, which a wrapped value
    // needs.
    h->addLayout(col, 1);
    return row;
}

} // namespace

StaffDetailsScreen::StaffDetailsScreen(QString staffId, QWidget* parent)
    : QWidget(parent), _c(&StaffController::registered()), _staffId(std::move(staffId))
{
    setObjectName(QStringLiteral("StaffDetailsScreen"));
    followTheme(this);
    DetailPageScaffold::Options options;
    options.notFoundText = QStringLiteral("Staff member not found");
    options.notFoundIcon = QStringLiteral("user");
    options.hideSingleTab = true;
    options.errorsReportedElsewhere = true; // the controller's error dialog reports them
    _page = new DetailPageScaffold(options, _c->detailState(), this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_page);
    // A lasting shell for the tab: sync() swaps the content inside it, so the tab is added only
    // once.
    auto* holder = new QWidget();
    _contentLayout = new QVBoxLayout(holder);
    _contentLayout->setContentsMargins(0, 0, 0, 0);
    _page->addTab(QStringLiteral("Details"), holder);
    // The page opens on its back arrow, as the way back to the list.
    PageFocus::setFirst(this, _page->backButton());

    connect(_page, &DetailPageScaffold::backRequested, this, [this] { fireAndForget(back(), kStaffDetailsTag); });
    connect(_page, &DetailPageScaffold::loadRequested, this,
            [this] { fireAndForget(_c->fetchStaffDetails(_staffId), kStaffDetailsTag); });
    connect(_c, &StaffController::detailsChanged, this, &StaffDetailsScreen::sync);
    // The page's own width is not settled during construction, so the first layout goes by the
    // parent or, without one, the active window. The width handler below corrects it later.
    const QWidget* window = parent ? parent : QApplication::activeWindow();
    _wide = Responsive::isWide(window);
    followWidth(this, [this] {
        const bool wide = Responsive::isWide(this);
        // Rebuilds only when the limit is crossed; without this test every small step of a resize
        // would rebuild all the content.
        if (wide != _wide) {
            _wide = wide;
            sync();
        }
    });
    // Comes after the connections, so a load requested while starting finds its handler. The
    // sync() that follows shows a record the controller already holds without waiting for a
    // signal.
    _page->start();
    sync();
}

void StaffDetailsScreen::sync()
{
    const std::optional<Staff> staff = _c->selectedStaff();
    // Content built earlier stays in place on this path, as nothing below runs.
    if (!staff)
        return; // the frame shows the loading or not-found state
    // Deletion is put off to the event loop because the old content may still be handling an
    // event, such as a click on one of its buttons; deleting it at once could destroy that button
    // midway.
    if (_content)
        _content->deleteLater();
    _content = buildContent(*staff);
    _contentLayout->addWidget(_content);
}

// The record is only borrowed for this call. The click handlers connected here capture no part of
// it; the actions they start ask the controller for the selected record again, so they work on the
// current one.
QWidget* StaffDetailsScreen::buildContent(const Staff& s)
{
    const AppTheme theme = ThemeController::current();
    const int pad = _wide ? 24 : 16;
    auto* page = new QWidget();
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(pad, pad, pad, pad);
    col->setSpacing(20);

    // Profile card.
    QVBoxLayout* profile = nullptr;
    Card* card = UiKit::card(&profile, 0);
    // The banner's style sheet repeats this radius for its two upper corners, so the two values
    // have to change together.
    card->setRadius(20);
    card->setObjectName(QStringLiteral("staffProfileCard"));
    auto* banner = new QWidget();
    banner->setObjectName(QStringLiteral("staffBanner"));
    banner->setFixedHeight(120);
    // The #staffBanner selector keeps the gradient on the banner itself; a sheet without a
    // selector would also reach the button placed inside it.
    banner->setStyleSheet(QStringLiteral("#staffBanner{border-top-left-radius:20px;border-top-right-radius:20px;"
                                         "background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #FFA726,stop:0.5 #EC407A,stop:1 #81D4FA);}"));
    profile->addWidget(banner);
    // The banner's round menu button: one entry, the red "Delete".
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(0, 12, 12, 0);
    bannerRow->addStretch();
    QToolButton* menuButton = UiKit::iconButton(QStringLiteral("dots-vertical"), QStringLiteral("menu-2"),
                                                QStringLiteral("Actions"), Material::grey800, 20);
    menuButton->setObjectName(QStringLiteral("staffBannerMenuButton"));
    menuButton->setStyleSheet(QStringLiteral("QToolButton { background: white; border: none; border-radius: 18px; padding: 6px; }"));
    bannerRow->addWidget(menuButton, 0, Qt::AlignTop);
    connect(menuButton, &QToolButton::clicked, this, [this, menuButton] {
        RowAction remove{.key = QStringLiteral("delete"), .text = QStringLiteral("Delete"), .color = Material::red600,
                         .icon = QStringLiteral("trash"), .colorText = true};
        QMenu* menu = rowActionsMenu(menuButton, {remove}, [this](const QString& key) {
            if (key == QLatin1String("delete"))
                fireAndForget(archive(), kStaffDetailsTag);
        });
        // The point (0, height) is the button's lower left corner, so the menu opens right below
        // it. popup() returns at once, and the choice arrives later through the callback.
        menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
    });

    auto* body = new QWidget();
    auto* bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(24, 0, 24, 16);
    QWidget* avatar = AvatarUtils::buildAvatar(s.displayName(), 28, 40, s.profilePicture);
    avatar->setObjectName(QStringLiteral("staffAvatar"));
    bodyCol->addWidget(avatar, 0, Qt::AlignLeft);

    auto* identity = new QWidget();
    auto* idCol = new QVBoxLayout(identity);
    idCol->setContentsMargins(0, 0, 0, 0);
    idCol->addWidget(PlainLabel::make(s.displayName(), 24, 700, theme.textPrimary, QStringLiteral("staffName")));
    if (s.jobTitle)
        idCol->addWidget(PlainLabel::make(*s.jobTitle, 15, 400, Material::grey600, QStringLiteral("staffJobTitle")));
    if (s.department)
        idCol->addWidget(PlainLabel::make(*s.department, 14, 400, Material::grey400, QStringLiteral("staffDepartment")));
    auto* edit = new QPushButton(QStringLiteral("Edit Profile"));
    edit->setObjectName(QStringLiteral("editProfileButton"));
    UiKit::styleFilledButton(edit, theme.primary);
    connect(edit, &QPushButton::clicked, this, [this] { fireAndForget(editProfile(), kStaffDetailsTag); });
    idCol->addWidget(edit, 0, Qt::AlignLeft);
    idCol->addStretch();

    auto* roles = new QWidget();
    auto* rolesCol = new QVBoxLayout(roles);
    rolesCol->setContentsMargins(0, 0, 0, 0);
    rolesCol->addWidget(PlainLabel::make(QStringLiteral("Current role"), 14, 700, theme.textPrimary));
    // This chip comes from the job title or the department, not from the role names listed under
    // it, and it has a text even when both are absent.
    rolesCol->addWidget(staffChip(StaffDisplay::currentRole(s), Material::grey200, theme.textPrimary, QStringLiteral("currentRoleChip")),
                        0, Qt::AlignLeft);
    rolesCol->addWidget(PlainLabel::make(QStringLiteral("Roles"), 14, 700, theme.textPrimary));
    const QStringList names = s.rolesList();
    if (names.isEmpty()) {
        rolesCol->addWidget(PlainLabel::make(QStringLiteral("No roles assigned"), 13, 400, Material::grey600,
                                             QStringLiteral("noRolesText")));
    } else {
        auto* chips = new QHBoxLayout();
        chips->setSpacing(8);
        for (const QString& name : names)
            chips->addWidget(staffChip(name, QColor(0xFFF3E0), QColor(0xE65100), QStringLiteral("roleChip")));
        // Takes up the spare width, so the chips keep their natural size at the left.
        chips->addStretch();
        rolesCol->addLayout(chips);
    }
    rolesCol->addStretch();
    // The cast gives both branches one pointer type; the two layout classes are siblings, and the
    // conditional would not compile without it.
    QBoxLayout* columns = _wide ? static_cast<QBoxLayout*>(new QHBoxLayout()) : new QVBoxLayout();
    columns->setSpacing(_wide ? 32 : 12);
    // Stretch 3 against 4 for the roles: with 700 pixels to share, identity gets 300 and roles
    // 400, as far as their minimum sizes allow. In the narrow layout the same factors apply to
    // height.
    columns->addWidget(identity, 3);
    if (!_wide)
        columns->addWidget(UiKit::divider());
    columns->addWidget(roles, 4);
    bodyCol->addLayout(columns);
    profile->addWidget(body);
    profile->addWidget(UiKit::divider());

    auto* band = new QWidget();
    band->setObjectName(QStringLiteral("staffHighlights"));
    QBoxLayout* bandRow = _wide ? static_cast<QBoxLayout*>(new QHBoxLayout(band)) : new QVBoxLayout(band);
    bandRow->setContentsMargins(24, 24, 24, 24);
    bandRow->setSpacing(_wide ? 16 : 12);
    // The display functions supply a text for absent values, so all three cards appear for any
    // record: one without status, login or creation date shows "N/A", "Never" and "N/A".
    const struct {
        QString title, value, description, icon;
    } highlights[] = {
        {QStringLiteral("Account Status"), StaffDisplay::accountStatus(s.status), QStringLiteral("Current activity status."),
         QStringLiteral("activity")},
        {QStringLiteral("Last Login"), StaffDisplay::lastLogin(s), QStringLiteral("Most recent access."), QStringLiteral("clock")},
        {QStringLiteral("Joined Date"), StaffDisplay::joinedDate(s), QStringLiteral("Date added to workspace."),
         QStringLiteral("calendar")},
    };
    for (const auto& h : highlights) {
        QVBoxLayout* hc = nullptr;
        Card* hcard = UiKit::card(&hc, 16);
        hcard->setObjectName(QStringLiteral("highlight_") + h.title);
        auto* top = new QHBoxLayout();
        auto* texts = new QVBoxLayout();
        texts->addWidget(PlainLabel::make(h.title, 14, 700, theme.textPrimary));
        texts->addWidget(PlainLabel::make(h.description, 12, 400, Material::grey600)->wrapped());
        texts->addWidget(PlainLabel::make(h.value, 15, 600, Material::blue, QStringLiteral("highlightValue_") + h.title));
        top->addLayout(texts, 1);
        top->addWidget(UiKit::iconLabel(h.icon, h.icon, Material::blue, 22), 0, Qt::AlignTop);
        hc->addLayout(top);
        // Equal stretch gives the three cards equal shares of the band.
        bandRow->addWidget(hcard, 1);
    }
    profile->addWidget(band);
    col->addWidget(card);

    // The rows are made without a parent and get an owner only when they are added to the card's
    // layout, so every row that is built has to be passed in here. The title doubles as the card's
    // object name.
    auto infoCard = [&](const QString& title, const QList<QWidget*>& rows) {
        QVBoxLayout* c = nullptr;
        Card* info = UiKit::card(&c, pad);
        info->setRadius(12);
        info->setObjectName(title);
        c->addWidget(PlainLabel::make(title, _wide ? 20 : 18, 700, theme.textPrimary));
        for (QWidget* r : rows)
            c->addWidget(r);
        return info;
    };
    QList<QWidget*> contact;
    if (s.phone)
        contact << staffInfoRow(QStringLiteral("phone"), QStringLiteral("Phone"), *s.phone);
    if (s.email)
        contact << staffInfoRow(QStringLiteral("mail"), QStringLiteral("Email"), *s.email);
    // Added without a condition, so the contact card has a row even when phone and e-mail are both
    // absent.
    contact << staffInfoRow(QStringLiteral("rosette-discount-check"), QStringLiteral("Email Verified"),
                            s.emailVerified ? QStringLiteral("Yes") : QStringLiteral("No"));
    col->addWidget(infoCard(QStringLiteral("Contact Information"), contact));
    // The full name is the row that is always there. The others are tested for presence only, so a
    // text that is present but empty still gets its row.
    QList<QWidget*> basic{staffInfoRow(QStringLiteral("user"), QStringLiteral("Full Name"), s.displayName())};
    if (s.email)
        basic << staffInfoRow(QStringLiteral("mail"), QStringLiteral("Email"), *s.email);
    if (s.identificationNumber)
        basic << staffInfoRow(QStringLiteral("id"), QStringLiteral("ID Number"), *s.identificationNumber);
    if (s.jobTitle)
        basic << staffInfoRow(QStringLiteral("briefcase"), QStringLiteral("Job Title"), *s.jobTitle);
    if (s.department)
        basic << staffInfoRow(QStringLiteral("building"), QStringLiteral("Department"), *s.department);
    // Unlike the chips above, which say so when there are no roles, this row is left out; two
    // roles read as "Admin, Manager".
    if (!names.isEmpty())
        basic << staffInfoRow(QStringLiteral("shield"), QStringLiteral("Roles"), names.join(QStringLiteral(", ")));
    col->addWidget(infoCard(QStringLiteral("Basic Information"), basic));
    // Keeps the cards at the top when the window is taller than they are.
    col->addStretch();
    // The caller gets the scrolling wrapper and not the inner page, so the wrapper is what sync()
    // stores and later deletes.
    return UiKit::transparentScroll(page);
}

QCoro::Task<void> StaffDetailsScreen::back()
{
    // The page can be destroyed while the coroutine waits, and the pointer then turns null. After
    // the wait no member may be touched before it has been tested.
    QPointer<StaffDetailsScreen> self(this);
    // The route changes only after the refresh has ended, so the page stays open for that time.
    co_await _c->refreshStaff();
    if (self)
        staffDetailsLeave();
}

QCoro::Task<void> StaffDetailsScreen::archive()
{
    // The record is read at the moment of the click, and its own id is used instead of _staffId.
    // Without a record or an id nothing is sent. The menu entry reads "Delete", while the call
    // made is archiveStaff.
    const std::optional<Staff> staff = _c->selectedStaff();
    if (!staff || !staff->id)
        co_return;
    QPointer<StaffDetailsScreen> self(this);
    const bool archived = co_await _c->archiveStaff(QString::number(*staff->id), staff->displayName());
    // Both tests are needed: a false result keeps the page open, and a page already gone must not
    // change the route under whatever replaced it.
    if (archived && self)
        staffDetailsLeave();
}

QCoro::Task<void> StaffDetailsScreen::editProfile()
{
    const std::optional<Staff> staff = _c->selectedStaff();
    if (!staff)
        co_return;
    // The full record is first reduced to the form's own shape, which a list row can be turned
    // into as well. No QPointer is needed, as nothing of the page is used after the wait; changed
    // details reach it through detailsChanged and sync().
    co_await UpdateStaffDialog::open(StaffFormSource::of(*staff), this);
}
