#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class AnimatedMeshBackground;
class AppVersionController;
class AuthController;
class BusyButton;
class LanguageController;
class ModernWelcomeAnimation;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSequentialAnimationGroup;
class QVariantAnimation;
class ThemeController;

namespace loginpage {
class AnimatedLogo;
}

// The sign-in page shown by the main layout's gate while nobody is signed in.
// A desktop layout (purple curved header over a plain card) from 1025 pixels
// of window width, a narrow one (a glass card over the animated background,
// shown after the welcome card) below. Signing in never navigates here: the
// gate swaps the page out once AuthController holds a user, and the code
// dialog opens when the controller asks for it.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(QWidget* parent = nullptr);
    ~LoginPage() override;

    // Validation messages (translated), empty when the text passes.
    static QString validateEmail(const QString& email);
    static QString validatePassword(const QString& password);
    static bool isValidEmail(const QString& email);

    bool isWide() const { return _wide; }
    bool logoShown() const { return _logoShown; }
    bool welcomeShown() const { return _welcomeShown; }
    bool welcomeFinished() const { return _welcomeFinished; }
    bool formShown() const { return _formShown; }
    bool passwordVisible() const { return _passwordVisible; }
    QString greetingText() const;

    // The Google "G" picture on the Google button. By default it is fetched
    // only on a real display (offscreen runs show the fallback icon).
    static void setGoogleLogoUrl(const QUrl& url);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void widthCrossed();
    void _build();
    QWidget* _buildDesktopLayout();
    QWidget* _buildMobileLayout();
    QWidget* _buildDesktopLoginForm();
    QWidget* _buildLoginForm();
    QWidget* _buildAnimatedLogo(bool isWhiteText);
    QWidget* _buildAnimatedWelcome();
    QWidget* _buildLanguageToggle(bool large);
    QWidget* _buildVersionBanner();
    // Why the last session ended, while the controller holds a reason.
    QWidget* _buildSignOutNotice();
    QPushButton* _buildGoogleButton(bool desktop);
    QPushButton* _buildGuestButton(bool desktop);
    void _addPasswordToggle(QLineEdit* field, const QColor& color);
    void _wireFields();
    void _startAnimationSequence();
    void _applyAnimationValues();
    void _syncButtons();
    void _syncBanner();
    void _syncGoogleIcon();
    void _submit();
    void _openForgotPassword();
    void _openVerification();
    void _continueAsGuest();
    bool _dark() const;

    QPointer<AuthController> _auth;
    QPointer<AppVersionController> _version;
    QPointer<ThemeController> _theme;
    QPointer<LanguageController> _language;

    // Field state shared by both layouts.
    QString _emailText, _passwordText, _emailError, _passwordError;
    bool _passwordVisible = false;
    bool _logoShown = false, _welcomeShown = false, _welcomeFinished = false, _formShown = false;
    bool _wide = true;
    bool _built = false;
    bool _sequenceStarted = false;
    bool _mfaDialogOpen = false;

    QVariantAnimation* _logoAnimationController = nullptr;
    QVariantAnimation* _welcomeAnimationController = nullptr;
    QVariantAnimation* _formAnimationController = nullptr;
    QSequentialAnimationGroup* _sequence = nullptr;

    AnimatedMeshBackground* _mesh = nullptr;
    QPointer<QWidget> _content;
    QPointer<QWidget> _cornerToggle;
    QPointer<loginpage::AnimatedLogo> _logo;
    QPointer<ModernWelcomeAnimation> _welcome;
    QPointer<QWidget> _form;
    QPointer<QLineEdit> _emailField, _passwordField;
    QPointer<QLabel> _emailErrorLabel, _passwordErrorLabel;
    QPointer<BusyButton> _signInButton;
    QPointer<QPushButton> _googleButton;
    QPointer<QWidget> _banner;
    QPointer<QLabel> _bannerText;
    QPointer<QLabel> _bannerIcon;
    QImage _googleLogo;
    bool _googleLogoFailed = false;
};
