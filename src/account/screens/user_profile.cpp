#include "account/screens/user_profile.h"

#include "auth/controllers/auth_controller.h"
#include "foundation/async.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "staff/controllers/agent_staff_profile_picture_controller.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/image_loader.h"
#include "ui/widgets/plain_label.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
struct Row {
    QString label, value;
    QString color; // "green", "grey", "orange" or empty
};

PlainLabel* named(const QString& text, const QString& name)
{
    auto* l = new PlainLabel(text);
    l->setObjectName(name);
    return l;
}

QWidget* section(const QString& title, const QList<Row>& rows)
{
    auto* card = new QWidget();
    card->setObjectName(QStringLiteral("section:") + title);
    auto* col = new QVBoxLayout(card);
    col->addWidget(named(title, QStringLiteral("sectionTitle")));
    for (const Row& r : rows) {
        auto* line = new QHBoxLayout();
        line->addWidget(named(r.label, QStringLiteral("rowLabel")));
        auto* value = named(r.value, QStringLiteral("row:") + r.label);
        value->setProperty("colorName", r.color);
        line->addWidget(value, 1);
        col->addLayout(line);
    }
    return card;
}

void installPicker()
{
    AgentStaffProfilePictureController::setImagePicker(
        []() -> QCoro::Task<std::optional<AgentStaffProfilePictureController::PickedFile>> {
            const QString path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Choose a picture"), QString(),
                                                              QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
            if (path.isEmpty())
                co_return std::nullopt;
            co_return AgentStaffProfilePictureController::PickedFile{QFileInfo(path).fileName(), path};
        });
}
} // namespace

UserProfile::UserProfile(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UserProfile"));
    static bool pickerInstalled = false;
    if (!pickerInstalled) {
        pickerInstalled = true;
        installPicker();
    }
    auto* col = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout();
    auto* back = new QPushButton(QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("backButton"));
    back->setToolTip(QStringLiteral("Back"));
    connect(back, &QPushButton::clicked, this, [] {
        auto* router = RouterDelegate::root();
        if (router && !router->back()) {
            auto* auth = Registry::instance().tryFind<AuthController>();
            router->offAllNamed(auth ? auth->homeRoute() : QStringLiteral("/"));
        }
    });
    bar->addWidget(back);
    bar->addWidget(new PlainLabel(QStringLiteral("My Profile")), 1);
    col->addLayout(bar);
    _body = new QVBoxLayout();
    col->addLayout(_body, 1);
    if (auto* auth = Registry::instance().tryFind<AuthController>())
        connect(auth, &AuthController::currentUserChanged, this, &UserProfile::rebuild);
    rebuild();
}

QString UserProfile::shortEmail(const QString& email)
{
    return email.size() > 30 ? email.left(27) + QStringLiteral("...") : email;
}

void UserProfile::rebuild()
{
    if (_content)
        _content->deleteLater();
    auto* auth = Registry::instance().tryFind<AuthController>();
    const std::optional<User> user = auth ? auth->currentUser() : std::nullopt;
    if (!user) {
        _content = named(QStringLiteral("No user data available"), QStringLiteral("noUserData"));
        _body->addWidget(_content);
        return;
    }
    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    auto* content = new QWidget();
    content->setMaximumWidth(1000);
    auto* col = new QVBoxLayout(content);
    scroll->setWidget(content);
    _content = scroll;
    _body->addWidget(_content);

    const QString name = user->displayName();
    // Header card.
    auto* header = new QWidget();
    header->setObjectName(QStringLiteral("profileHeader"));
    auto* h = new QVBoxLayout(header);
    const bool usable = AvatarUtils::hasUsableNetworkAvatar(user->profilePicture);
    QWidget* avatar = AvatarUtils::buildAvatar(name, 40, 50, user->profilePicture, AvatarUtils::getColorFromName(name));
    h->addWidget(avatar, 0, Qt::AlignHCenter);
    if (usable) {
        auto* view = new QPushButton(QStringLiteral("View picture"));
        view->setObjectName(QStringLiteral("viewPictureButton"));
        const QString url = *user->profilePicture;
        connect(view, &QPushButton::clicked, this, [this, url] { openPictureViewer(url); });
        h->addWidget(view, 0, Qt::AlignHCenter);
    }
    if (user->isAgentStaff()) {
        auto* camera = new QPushButton(QStringLiteral("Picture"));
        camera->setObjectName(QStringLiteral("pictureMenuButton"));
        camera->setToolTip(QStringLiteral("Change or remove your picture"));
        auto* menu = new QMenu(camera);
        menu->setObjectName(QStringLiteral("pictureMenu"));
        connect(menu->addAction(QStringLiteral("Change Picture")), &QAction::triggered, this, [] {
            auto& c = Registry::instance().find<AgentStaffProfilePictureController>();
            fireAndForget(c.pickAndUploadProfilePicture(), QStringLiteral("UserProfile"));
        });
        if (usable)
            connect(menu->addAction(QStringLiteral("Remove Picture")), &QAction::triggered, this, [] {
                auto& c = Registry::instance().find<AgentStaffProfilePictureController>();
                fireAndForget(c.deleteProfilePicture(), QStringLiteral("UserProfile"));
            });
        camera->setMenu(menu);
        h->addWidget(camera, 0, Qt::AlignHCenter);
    }
    h->addWidget(named(name, QStringLiteral("profileName")), 0, Qt::AlignHCenter);
    if (user->email)
        h->addWidget(named(shortEmail(*user->email), QStringLiteral("profileEmail")), 0, Qt::AlignHCenter);
    col->addWidget(header);

    QList<Row> personal{{QStringLiteral("Full Name"), name.isEmpty() ? QStringLiteral("N/A") : name, {}}};
    if (user->identificationNumber)
        personal.append({QStringLiteral("ID Number"), *user->identificationNumber, {}});
    if (user->email)
        personal.append({QStringLiteral("Email"), shortEmail(*user->email), {}});
    if (user->phone)
        personal.append({QStringLiteral("Phone"), *user->phone, {}});
    if (user->status)
        personal.append({QStringLiteral("Status"), user->status->toUpper(),
                         *user->status == QLatin1String("active") ? QStringLiteral("green") : QStringLiteral("grey")});
    col->addWidget(section(QStringLiteral("Personal Information"), personal));

    if (user->jobTitle || user->department) {
        QList<Row> role;
        if (user->jobTitle)
            role.append({QStringLiteral("Job Title"), *user->jobTitle, {}});
        if (user->department)
            role.append({QStringLiteral("Department"), *user->department, {}});
        if (user->agentName)
            role.append({QStringLiteral("Agent"), *user->agentName, {}});
        col->addWidget(section(QStringLiteral("Role Information"), role));
    }

    QList<Row> account{{QStringLiteral("User Type"),
                        user->userType ? QString(*user->userType).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper()
                                       : QStringLiteral("N/A"),
                        {}}};
    if (user->isPrimaryContact == true)
        account.append({QStringLiteral("Primary Contact"), QStringLiteral("Yes"), QStringLiteral("orange")});
    col->addWidget(section(QStringLiteral("Account Information"), account));

    if (user->agentInfo) {
        const AgentInfo& a = *user->agentInfo;
        QList<Row> agent;
        if (a.name)
            agent.append({QStringLiteral("Agent Name"), *a.name, {}});
        if (a.tradingName && !a.tradingName->isEmpty())
            agent.append({QStringLiteral("Trading Name"), *a.tradingName, {}});
        if (a.email && !a.email->isEmpty())
            agent.append({QStringLiteral("Agent Email"), *a.email, {}});
        if (a.phone && !a.phone->isEmpty())
            agent.append({QStringLiteral("Agent Phone"), *a.phone, {}});
        agent.append({QStringLiteral("Agent Address"), a.physicalAddress.value_or(QStringLiteral("N/A")), {}});
        col->addWidget(section(QStringLiteral("Agent Information"), agent));
    }
    col->addStretch();
}

void UserProfile::openPictureViewer(const QString& url)
{
    auto* viewer = new PictureViewer(window());
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    const QUrl address(url);
    auto& loader = ImageLoader::instance();
    connect(&loader, &ImageLoader::loaded, viewer, [viewer, address](const QUrl& u, const QImage& image) {
        if (u == address)
            viewer->setPixmap(QPixmap::fromImage(image));
    });
    if (ImageLoader::isLoadableUrl(address))
        loader.load(address);
    viewer->showFullScreen();
}

// ---- viewer -------------------------------------------------------------------

PictureViewer::PictureViewer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PictureViewer"));
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName(QStringLiteral("closeViewerButton"));
    close->setToolTip(QStringLiteral("Close"));
    close->setFlat(true);
    close->setStyleSheet(QStringLiteral("color: white; font-size: 20px;"));
    close->resize(40, 40);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    if (parent)
        setGeometry(parent->geometry());
    close->move(width() - 60, 40);
}

void PictureViewer::setPixmap(const QPixmap& pixmap)
{
    _pixmap = pixmap;
    update();
}

void PictureViewer::setZoom(qreal zoom)
{
    _zoom = std::clamp(zoom, 0.5, 4.0);
    update();
}

QRectF PictureViewer::pictureRect() const
{
    if (_pixmap.isNull())
        return {};
    QSizeF size = _pixmap.size();
    size.scale(QSizeF(rect().size()), Qt::KeepAspectRatio);
    size *= _zoom;
    QRectF r(QPointF(), size);
    r.moveCenter(QRectF(rect()).center() + _pan);
    return r;
}

void PictureViewer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 217));
    if (!_pixmap.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(pictureRect(), _pixmap, QRectF(_pixmap.rect()));
    }
}

void PictureViewer::wheelEvent(QWheelEvent* event)
{
    const qreal steps = event->angleDelta().y() / 120.0;
    setZoom(_zoom * std::pow(1.15, steps));
    event->accept();
}

void PictureViewer::mousePressEvent(QMouseEvent* event)
{
    _dragging = true;
    _moved = false;
    _dragFrom = event->position();
}

void PictureViewer::mouseMoveEvent(QMouseEvent* event)
{
    if (!_dragging)
        return;
    _pan += event->position() - _dragFrom;
    _dragFrom = event->position();
    _moved = true;
    update();
}

void PictureViewer::mouseReleaseEvent(QMouseEvent* event)
{
    _dragging = false;
    // A click on the backdrop (not a drag, not on the picture) closes.
    if (!_moved && !pictureRect().contains(event->position()))
        reject();
}
