/*
 * Builds the profile page as a scrolling column of read-only cards. rebuild() does most of the
 * work: it reads the current user, the width class and the theme, then replaces the whole content
 * widget, so no card is updated in place. It runs from the constructor, on a user change, on a
 * theme switch and when the width moves into another class. The file-local helpers turn lists of
 * rows into cards. Picture changes go to AgentStaffProfilePictureController as detached tasks, and
 * the full-size picture is opened in a viewer fed by the shared image loader.
 */
#include "account/screens/user_profile.h"

#include "auth/controllers/auth_controller.h"
#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "staff/controllers/agent_staff_profile_picture_controller.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/responsive.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/card.h"
#include "ui/widgets/image_loader.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/ui_kit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QToolButton>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// One line of a card. The colour is kept as a name and turned into a real colour only when the row
// is drawn, because the default depends on the theme.
struct Row {
    QString icon, label, value;
    QString color; // "green", "grey", "orange" or empty
};

// An empty or unknown name falls through to the theme's ordinary text colour: white at 70% opacity
// in dark mode, grey700 in light mode.
QColor rowColor(const QString& name, const AppTheme& theme)
{
    if (name == QLatin1String("green"))
        return Material::green600;
    if (name == QLatin1String("orange"))
        return Material::orange;
    if (name == QLatin1String("grey"))
        return Material::grey600;
    return theme.dark ? Material::withOpacity(Qt::white, 0.7) : Material::grey700;
}

// Carries the two size decisions of one rebuild. The scale applies to font sizes only, for example
// f(15) at scale 1.2 gives 18; paddings and icon tiles depend on the mobile flag alone.
struct Sizing {
    bool mobile = false;
    qreal scale = 1.0;
    qreal f(qreal size) const { return size * scale; }
};

// The system's text scale, kept within 0.8 to 1.2.
qreal textScale()
{
    // A font of 14 pixels counts as scale 1.0.
    const qreal base = 14.0;
    const QFont font = QGuiApplication::font();
    // Qt reports a pixel size of -1 for a font set in points, so points are converted at 96 dots
    // per inch: 10.5 pt becomes 14 px, which is scale 1.0.
    const qreal px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    // A font of 20 px would give about 1.43 and is cut to 1.2. If neither size is usable the scale
    // stays at 1.0.
    return std::clamp(px > 0 ? px / base : 1.0, 0.8, 1.2);
}

QWidget* infoRow(const Row& r, const Sizing& s, const AppTheme& theme)
{
    auto* row = new QWidget();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, s.mobile ? 6 : 8, 0, s.mobile ? 6 : 8);
    h->setSpacing(12);
    const int tile = s.mobile ? 32 : 36;
    auto* icon = UiKit::iconTile(r.icon, QStringLiteral("info-circle"), Material::grey600, s.mobile ? 16 : 18, tile,
                                 UiKit::css(theme.dark ? QColor(0x33, 0x33, 0x33) : Material::grey100), 8);
    h->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* label = PlainLabel::make(r.label, QStringLiteral("rowLabel"));
    label->styled(s.f(12), 600, Material::grey600);
    texts->addWidget(label);
    // The object name is derived from the label, such as "row:Phone", so changing a label's text
    // also changes the name by which the widget is found.
    auto* value = PlainLabel::make(r.value, QStringLiteral("row:") + r.label);
    value->styled(s.f(15), 500, rowColor(r.color, theme));
    // Keeps the colour's name readable on the widget, since the style receives only the resolved
    // colour.
    value->setProperty("colorName", r.color);
    PlainLabel::setPlainToolTip(value, r.value);
    // One line; the layout may squeeze it, the tool tip keeps the whole text.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(value);
    h->addLayout(texts, 1);
    return row;
}

// Builds one titled card with its rows in list order. UiKit::card hands back the card's inner
// layout through the pointer, and everything below is added to that layout. The card is returned
// for the caller to place in its own layout.
QWidget* section(const QString& title, const QString& icon, const QColor& colour, const QList<Row>& rows, const Sizing& s,
                 const AppTheme& theme)
{
    QVBoxLayout* col = nullptr;
    Card* card = UiKit::card(&col, s.mobile ? 14 : 20);
    card->setObjectName(QStringLiteral("section:") + title);
    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    const int tile = s.mobile ? 32 : 40;
    // The tile behind the icon is the section colour at 10% opacity, so one colour argument serves
    // both icon and background.
    auto* badge = UiKit::iconTile(icon, QStringLiteral("info-circle"), colour, s.mobile ? 18 : 22, tile,
                                  UiKit::css(Material::withOpacity(colour, 0.1)), 10);
    header->addWidget(badge);
    auto* heading = PlainLabel::make(title, QStringLiteral("sectionTitle"));
    heading->styled(s.f(s.mobile ? 15 : 17), 700, theme.dark ? Qt::white : QColor(0x21, 0x21, 0x21));
    header->addWidget(heading, 1);
    col->addLayout(header);
    col->addSpacing(12);
    col->addWidget(UiKit::divider());
    col->addSpacing(6);
    for (const Row& r : rows)
        col->addWidget(infoRow(r, s, theme));
    return card;
}

// The avatar as a button: it opens the viewer when there is a picture.
class AvatarButton : public QAbstractButton {
public:
    // Fixes the button at the larger of the avatar's size hint and its minimum size. The avatar
    // must therefore have its final size before it is passed in; rebuild() sets 80 or 100 pixels
    // first.
    explicit AvatarButton(QWidget* avatar)
    {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(avatar);
        setFixedSize(avatar->sizeHint().expandedTo(avatar->minimumSize()));
    }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so an override is required. It draws nothing
    // because the avatar inside paints itself.
    void paintEvent(QPaintEvent*) override {}
};

// Gives the controller a way to ask for a file without knowing about dialogs. The lambda captures
// nothing, so it stays valid after the page that installed it is gone.
void installPicker()
{
    AgentStaffProfilePictureController::setImagePicker(
        []() -> QCoro::Task<std::optional<AgentStaffProfilePictureController::PickedFile>> {
            const QString path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Choose a picture"), QString(),
                                                              QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
            // A cancelled dialog returns an empty path, which is reported as no picture picked.
            if (path.isEmpty())
                co_return std::nullopt;
            co_return AgentStaffProfilePictureController::PickedFile{QFileInfo(path).fileName(), path};
        });
}
} // namespace

UserProfile::UserProfile(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UserProfile"));
    // The picker is set on the class, not on a page, so the first page built in the process
    // installs it and later pages leave it alone.
    static bool pickerInstalled = false;
    if (!pickerInstalled) {
        pickerInstalled = true;
        installPicker();
    }
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addLayout(UiKit::pageBar(this, QStringLiteral("My Profile"), QStringLiteral("profileTitle"), [] {
        // Looked up at the moment of the click, so the home route is the one valid then. Without
        // an AuthController the fallback is "/".
        auto* auth = Registry::instance().tryFind<AuthController>();
        UiKit::goBackOr(auth ? auth->homeRoute() : QStringLiteral("/"));
    }));
    // Must exist before the first rebuild(), which adds its content here. The page bar above it is
    // built once and survives every rebuild.
    _body = new QVBoxLayout();
    col->addLayout(_body, 1);
    if (auto* auth = Registry::instance().tryFind<AuthController>())
        connect(auth, &AuthController::currentUserChanged, this, &UserProfile::rebuild);
    rebuild();
    // A switch keeps the page: the bar is recoloured and the read-only cards
    // are redrawn at the same scroll.
    onThemeChange(this, [this] {
        // rebuild() only schedules the old scroll area for deletion, so its position can still be
        // read afterwards; the QPointer covers the case where it is already gone. The cast gives
        // null when the content is the "no user" view, which is a plain widget.
        QPointer<QScrollArea> before = qobject_cast<QScrollArea*>(_content);
        rebuild();
        carryScroll(before, qobject_cast<QScrollArea*>(_content));
    });
    followWidth(this, [this] { widthCrossed(); });
}

QString UserProfile::shortEmail(const QString& email)
{
    // The limit includes the dots: 30 characters pass unchanged, while 31 become 27 plus three
    // dots, again 30.
    return email.size() > 30 ? email.left(27) + QStringLiteral("...") : email;
}

void UserProfile::widthCrossed()
{
    // Class 0 is mobile, 1 is tablet and 2 is anything wider. This must be worked out the same way
    // as in rebuild(), which stores the class compared here. Resizing within one class rebuilds
    // nothing.
    const int cls = Responsive::isMobile(this) ? 0 : (Responsive::isTablet(this) ? 1 : 2);
    if (cls != _widthClass)
        rebuild();
}

void UserProfile::rebuild()
{
    // Hiding takes the old content out of the layout's space at once. Deletion waits for the event
    // loop, so a rebuild set off by a signal from one of these widgets does not destroy the sender
    // during its own call.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    // Stored before the early return below, so the "no user" view also counts as built for this
    // width and is not rebuilt on each width check.
    _widthClass = Responsive::isMobile(this) ? 0 : (Responsive::isTablet(this) ? 1 : 2);
    const AppTheme theme = ThemeController::current();
    auto* auth = Registry::instance().tryFind<AuthController>();
    // A missing controller and a missing user lead to the same placeholder view. The local
    // optional lives only until this method returns, so handlers connected below must copy what
    // they need from it.
    const std::optional<User> user = auth ? auth->currentUser() : std::nullopt;
    if (!user) {
        auto* empty = new QWidget();
        empty->setObjectName(QStringLiteral("noUserView"));
        auto* e = new QVBoxLayout(empty);
        e->addStretch();
        e->addWidget(UiKit::iconLabel(QStringLiteral("user-circle"), QStringLiteral("user"), Material::grey400, 80), 0,
                     Qt::AlignCenter);
        auto* text = PlainLabel::make(QStringLiteral("No user data available"), QStringLiteral("noUserData"));
        text->styled(16, 500, Material::grey600);
        e->addWidget(text, 0, Qt::AlignCenter);
        e->addStretch();
        _content = empty;
        _body->addWidget(_content);
        return;
    }
    Sizing s;
    s.mobile = _widthClass == 0;
    s.scale = textScale();
    const bool desktopLike = _widthClass == 2;

    auto* holder = new QWidget();
    auto* outer = new QVBoxLayout(holder);
    const int margin = s.mobile ? 12 : 24;
    outer->setContentsMargins(margin, s.mobile ? 4 : 8, margin, margin);
    auto* content = new QWidget();
    if (desktopLike)
        content->setMaximumWidth(1000);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(s.mobile ? 12 : 20);
    if (desktopLike) {
        // Centred, yet as wide as the room up to its limit, not only as its widest line.
        auto* centre = new QHBoxLayout();
        // The stretches share the width 1:100:1. With 1020 pixels free the content gets about 1000
        // and each side about 10; beyond that the maximum width holds and the sides take the rest.
        centre->addStretch(1);
        centre->addWidget(content, 100);
        centre->addStretch(1);
        outer->addLayout(centre);
    } else {
        outer->addWidget(content);
    }
    // Takes up the spare height, so a short set of cards stays at the top instead of being spread
    // out.
    outer->addStretch();
    // The holder already has its layout when it goes into the scroll area. The cards are added to
    // the inner column afterwards and still land inside it.
    _content = UiKit::transparentScroll(holder);
    _body->addWidget(_content);

    const QString name = user->displayName();
    // Header card.
    QVBoxLayout* h = nullptr;
    Card* header = UiKit::card(&h, s.mobile ? 16 : 24);
    header->setObjectName(QStringLiteral("profileHeader"));
    h->setSpacing(8);
    // Decides whether the avatar opens the viewer and whether the menu offers removal. Reading the
    // picture address further down without a check also relies on this being true only when an
    // address is set.
    const bool usable = AvatarUtils::hasUsableNetworkAvatar(user->profilePicture);
    const qreal radius = s.mobile ? 40 : 50;
    QWidget* avatar = AvatarUtils::buildAvatar(name, (s.mobile ? 32 : 40) * s.scale, radius, user->profilePicture,
                                               AvatarUtils::getColorFromName(name));
    // Sets the minimum size that AvatarButton reads in its constructor, so this has to come before
    // the button is created.
    avatar->setFixedSize(int(radius * 2), int(radius * 2));
    auto* avatarBox = new QWidget();
    // Leaves 4 pixels around the avatar: the box is 88 pixels for an 80 pixel avatar on mobile and
    // 108 for 100 otherwise. The camera button is placed by hand in its corner, so neither child
    // is in a layout.
    avatarBox->setFixedSize(int(radius * 2 + 8), int(radius * 2 + 8));
    auto* avatarButton = new AvatarButton(avatar);
    avatarButton->setParent(avatarBox);
    avatarButton->move(4, 4);
    if (usable) {
        avatarButton->setObjectName(QStringLiteral("viewPictureButton"));
        avatarButton->setToolTip(QStringLiteral("View picture"));
        avatarButton->setAccessibleName(QStringLiteral("View picture"));
        avatarButton->setCursor(Qt::PointingHandCursor);
        // Copied into the handler because the user record is gone by the time of a click.
        const QString url = *user->profilePicture;
        connect(avatarButton, &QAbstractButton::clicked, this, [this, url] { openPictureViewer(url); });
    } else {
        // With no picture to open, no click handler is connected, so the button is also kept out
        // of the keyboard focus order. It still carries the name for screen readers.
        avatarButton->setAccessibleName(name);
        avatarButton->setFocusPolicy(Qt::NoFocus);
    }
    if (user->isAgentStaff()) {
        auto* camera = new QToolButton(avatarBox);
        camera->setObjectName(QStringLiteral("pictureMenuButton"));
        camera->setToolTip(QStringLiteral("Change or remove your picture"));
        camera->setAccessibleName(QStringLiteral("Change or remove your picture"));
        camera->setIcon(UiKit::icon(QStringLiteral("camera"), QStringLiteral("photo"), Qt::white, 16));
        camera->setIconSize(QSize(16, 16));
        camera->setFixedSize(32, 32);
        camera->setCursor(Qt::PointingHandCursor);
        // The button has no action of its own; a press opens the menu directly.
        camera->setPopupMode(QToolButton::InstantPopup);
        camera->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 2px solid %2; border-radius: 16px; }"
                                             "QToolButton::menu-indicator { image: none; width: 0; }")
                                  .arg(UiKit::css(theme.primary), theme.dark ? QStringLiteral("black") : QStringLiteral("white")));
        // On mobile this is 88 - 34 = 54, so the 32 pixel button ends at 86, two pixels inside the
        // box.
        camera->move(avatarBox->width() - 34, avatarBox->height() - 34);
        // setMenu() does not take ownership, so the menu is made a child of the button and is
        // deleted with it.
        auto* menu = new QMenu(camera);
        menu->setObjectName(QStringLiteral("pictureMenu"));
        QAction* change = menu->addAction(UiKit::icon(QStringLiteral("camera"), QStringLiteral("photo"), theme.textPrimary, 18),
                                          QStringLiteral("Change Picture"));
        change->setData(QStringLiteral("change"));
        // The controller is fetched when the entry is chosen and must be registered by then. The
        // task runs detached and uses nothing from the page, so a rebuild in the meantime does not
        // disturb it.
        connect(change, &QAction::triggered, this, [] {
            auto& c = Registry::instance().find<AgentStaffProfilePictureController>();
            fireAndForget(c.pickAndUploadProfilePicture(), QStringLiteral("UserProfile"));
        });
        // Removal is offered only when there is a usable picture; the menu is built anew on each
        // rebuild, so the entry follows the user record.
        if (usable) {
            QAction* remove = menu->addAction(UiKit::icon(QStringLiteral("trash"), QStringLiteral("x"), Material::red, 18),
                                              QStringLiteral("Remove Picture"));
            remove->setData(QStringLiteral("remove"));
            connect(remove, &QAction::triggered, this, [] {
                auto& c = Registry::instance().find<AgentStaffProfilePictureController>();
                fireAndForget(c.deleteProfilePicture(), QStringLiteral("UserProfile"));
            });
        }
        camera->setMenu(menu);
    }
    h->addWidget(avatarBox, 0, Qt::AlignHCenter);
    auto* nameLabel = PlainLabel::make(name, QStringLiteral("profileName"));
    nameLabel->styled(s.f(s.mobile ? 20 : 24), 700, theme.dark ? Qt::white : QColor(0x21, 0x21, 0x21));
    nameLabel->setAlignment(Qt::AlignCenter);
    h->addWidget(nameLabel, 0, Qt::AlignHCenter);
    if (user->email) {
        auto* email = PlainLabel::make(shortEmail(*user->email), QStringLiteral("profileEmail"));
        email->styled(s.f(14), 400, Material::grey600);
        h->addWidget(email, 0, Qt::AlignHCenter);
    }
    col->addWidget(header);

    // The name row is present in every case, with "N/A" for an empty name. The other rows of this
    // card are left out when their value is unset, though a value that is set but empty still gets
    // a row.
    QList<Row> personal{{QStringLiteral("user"), QStringLiteral("Full Name"), name.isEmpty() ? QStringLiteral("N/A") : name, {}}};
    if (user->identificationNumber)
        personal.append({QStringLiteral("id"), QStringLiteral("ID Number"), *user->identificationNumber, {}});
    if (user->email)
        personal.append({QStringLiteral("mail"), QStringLiteral("Email"), shortEmail(*user->email), {}});
    if (user->phone)
        personal.append({QStringLiteral("phone"), QStringLiteral("Phone"), *user->phone, {}});
    // The raw value decides the colour, and only exactly "active" is green; the worded form is for
    // display.
    if (user->status)
        personal.append({QStringLiteral("circle-check"), QStringLiteral("Status"), valueInWords(*user->status),
                         *user->status == QLatin1String("active") ? QStringLiteral("green") : QStringLiteral("grey")});
    col->addWidget(section(QStringLiteral("Personal Information"), QStringLiteral("user-circle"), Material::blue, personal, s, theme));

    // An agent name alone does not bring up this card; it is added only alongside a job title or
    // department.
    if (user->jobTitle || user->department) {
        QList<Row> role;
        if (user->jobTitle)
            role.append({QStringLiteral("briefcase"), QStringLiteral("Job Title"), *user->jobTitle, {}});
        if (user->department)
            role.append({QStringLiteral("building"), QStringLiteral("Department"), *user->department, {}});
        if (user->agentName)
            role.append({QStringLiteral("users"), QStringLiteral("Agent"), *user->agentName, {}});
        col->addWidget(section(QStringLiteral("Role Information"), QStringLiteral("id-badge"), Material::purple, role, s, theme));
    }

    QList<Row> account{{QStringLiteral("user"), QStringLiteral("User Type"),
                        user->userType ? valueInWords(*user->userType) : QStringLiteral("N/A"),
                        {}}};
    // The row appears for true only, so there is no row saying "No".
    if (user->isPrimaryContact == true)
        account.append({QStringLiteral("star"), QStringLiteral("Primary Contact"), QStringLiteral("Yes"), QStringLiteral("orange")});
    col->addWidget(section(QStringLiteral("Account Information"), QStringLiteral("settings"), Material::green, account, s, theme));

    if (user->agentInfo) {
        const AgentInfo& a = *user->agentInfo;
        QList<Row> agent;
        if (a.name)
            agent.append({QStringLiteral("building"), QStringLiteral("Agent Name"), *a.name, {}});
        // Unlike the name above, these three values are also skipped when empty.
        if (a.tradingName && !a.tradingName->isEmpty())
            agent.append({QStringLiteral("tag"), QStringLiteral("Trading Name"), *a.tradingName, {}});
        if (a.email && !a.email->isEmpty())
            agent.append({QStringLiteral("mail"), QStringLiteral("Agent Email"), *a.email, {}});
        if (a.phone && !a.phone->isEmpty())
            agent.append({QStringLiteral("phone"), QStringLiteral("Agent Phone"), *a.phone, {}});
        // Shown in every case, so this card has at least one row. "N/A" replaces an unset address,
        // not an empty one.
        agent.append({QStringLiteral("map-pin"), QStringLiteral("Agent Address"), a.physicalAddress.value_or(QStringLiteral("N/A")), {}});
        col->addWidget(section(QStringLiteral("Agent Information"), QStringLiteral("building-store"), Material::orange, agent, s, theme));
    }
}

void UserProfile::openPictureViewer(const QString& url)
{
    auto* viewer = new PictureViewer();
    const QUrl address(url);
    auto& loader = ImageLoader::instance();
    // The loader is shared and announces every picture it finishes, so the handler keeps only the
    // address asked for. Using the viewer as context ends the connection when the viewer is
    // destroyed. Connecting before load() means that a picture delivered during that call is not
    // missed.
    connect(&loader, &ImageLoader::loaded, viewer, [viewer, address](const QUrl& u, const QImage& image) {
        if (u == address)
            viewer->setPixmap(QPixmap::fromImage(image));
    });
    // An address that cannot be loaded is never requested, but the viewer still opens, without a
    // picture.
    if (ImageLoader::isLoadableUrl(address))
        loader.load(address);
    ModalHost::Options options;
    options.fillWindow = true;
    options.barrierColor = Qt::transparent; // the viewer paints its own backdrop
    options.barrierDismissible = false;
    // Wraps the dialog's Task<int> in a Task<void> and drops the result. The task is passed as a
    // parameter, not captured, because parameters are kept in the coroutine's frame while the
    // temporary lambda is gone after this statement.
    fireAndForget([](QCoro::Task<int> shown) -> QCoro::Task<void> { co_await std::move(shown); }(
                      DialogUtils::showDialog(viewer, options, this)),
                  QStringLiteral("UserProfile"));
}
