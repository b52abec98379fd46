#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QString>

class UnreadBadge;
#include <QMenu>
#include <QVariantAnimation>
class QHBoxLayout;

// The notification bell with its unread badge, the "+N" chip of the latest
// rise and a 650 ms shake whenever that rise changes to a positive size.
// Pressing it opens "/notifications".
class NotificationBellAction : public QAbstractButton {
    Q_OBJECT
public:
    NotificationBellAction(UnreadBadge* badge, bool dark, bool narrow, QWidget* parent = nullptr);

    // "" when no badge is shown, else the count or "99+".
    QString badgeText() const;
    // "" when no chip is shown, else "+N".
    QString chipText() const;
    bool isShaking() const;
    qreal shakeAngle() const { return _angle; }
    // The angle (radians) at a point 0..1 of the shake.
    static qreal shakeAngleAt(qreal t);

    QSize sizeHint() const override;
    ~NotificationBellAction() override;

    // The "+N" chip: a sibling laid over the bell's top-right corner so it may
    // reach past the button without being cut. Null before the bell has a parent.
    QWidget* riseChip() const { return _riseChip; }
    // Where the chip's body (without its shadow) sits, in the bell's coordinates.
    QRectF chipRect() const;
    // Where the unread badge sits, in the bell's coordinates; empty without one.
    QRectF badgeRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    void startShake();
    QRectF iconRect() const;
    void placeRiseChip();

    QPointer<UnreadBadge> _controller;
    bool _dark;
    bool _narrow;
    int _unread = 0;
    int _increase = 0;
    qreal _angle = 0;
    QPointer<QVariantAnimation> _shakeController;
    QPointer<QWidget> _riseChip;
};

// The user chip: avatar in a ring and, on wider windows, name and e-mail.
class UserChipButton : public QAbstractButton {
    Q_OBJECT
public:
    UserChipButton(bool dark, bool narrow, QWidget* parent = nullptr);
    void setUser(const QString& name, const QString& email, const std::optional<QString>& picture);
    QString shownName() const { return _shownName; }
    QString shownEmail() const { return _shownEmail; }

    // The chip's cut-down forms: 12 characters of a name, 20 of an e-mail.
    static QString shortName(const QString& name);
    static QString shortEmail(const QString& email);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool _dark, _narrow;
    QString _shownName, _shownEmail;
    QPointer<QWidget> _avatar;
    QHBoxLayout* _row;
};

// The bar across the top of the shell: the drawer button (narrow windows),
// the brand chip, the bell and the user chip with the profile menu, or
// "Sign In" when nobody is signed in. It finds AuthController and the
// notification inbox's UnreadBadge in the registry and follows them.
class AppBarCustom : public QFrame {
    Q_OBJECT
public:
    explicit AppBarCustom(bool showMenuButton = false, QWidget* parent = nullptr);

    bool showMenuButton() const { return _showMenuButton; }
    void setShowMenuButton(bool show);

    NotificationBellAction* bell() const { return _bell; }
    UserChipButton* userChip() const { return _chip; }
    // Built when the chip is pressed; kept until the next press.
    QMenu* profileMenu() const { return _menu; }
    QMenu* buildProfileMenu();

Q_SIGNALS:
    // The drawer button: the shell opens the side-bar drawer.
    void menuRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent*) override;

private:
    void rebuild();
    void refreshUser();
    void openProfileMenu();
    QWidget* _buildQuorvelChip(bool dark, bool compact);
    QWidget* _buildNotificationsAction(bool dark, bool narrow);
    QWidget* _buildUserProfileMenu(bool dark, bool narrow);

    bool _showMenuButton;
    bool _builtNarrow = false, _builtTablet = false;
    QPointer<QWidget> _body;
    QPointer<NotificationBellAction> _bell;
    QPointer<UserChipButton> _chip;
    QPointer<QMenu> _menu;
    QPointer<QObject> _watchedWindow;
};
