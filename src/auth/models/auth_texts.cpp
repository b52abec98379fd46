/*
 * Turns a text key into the English wording that the sign-in screens and messages show. The
 * wording sits in one constant table inside the lookup function, built on the first call and
 * shared by later ones. A key that the table lacks comes back unchanged, so a lookup has no
 * failure for the caller to handle.
 */
#include "auth/models/auth_texts.h"

#include <QHash>

// English texts of the sign-in keys, used until the shared lookup is wired in.
QString authText(const QString& key)
{
    // Being a function-local static, the table is filled once, on the first call, and C++ makes
    // that initialisation safe when several threads arrive together. Since it is const, later
    // lookups only read it. Matching is exact and case-sensitive: "login" finds its text, "Login"
    // does not. Some entries are fragments to be joined with other text: "hello_" ends in a space
    // so that a name can follow directly, while "resend_code_in" has no trailing space, so whoever
    // appends to it must add one. Limits named in the wording, such as 6 characters or 2 minutes,
    // are plain text; changing them here changes no check or timer.
    static const QHash<QString, QString> english = {
        {QStringLiteral("user_login"), QStringLiteral("User Login")},
        {QStringLiteral("enter_your_credentials_to_access_your_account"), QStringLiteral("Enter your credentials to access your account")},
        {QStringLiteral("please_enter_your_email"), QStringLiteral("Please enter your email")},
        {QStringLiteral("please_enter_a_valid_email"), QStringLiteral("Please enter a valid email")},
        {QStringLiteral("email"), QStringLiteral("Email")},
        {QStringLiteral("password"), QStringLiteral("Password")},
        {QStringLiteral("please_enter_your_password"), QStringLiteral("Please enter your password")},
        {QStringLiteral("password_must_be_at_least_6_characters"), QStringLiteral("Password must be at least 6 characters")},
        {QStringLiteral("remember_me"), QStringLiteral("Remember Me")},
        {QStringLiteral("forgot_password"), QStringLiteral("Forgot Password?")},
        {QStringLiteral("login"), QStringLiteral("Login")},
        {QStringLiteral("login_failed"), QStringLiteral("Login failed")},
        {QStringLiteral("invalid_credentials"), QStringLiteral("Invalid email or password")},
        {QStringLiteral("verification_required"), QStringLiteral("Verification Required")},
        {QStringLiteral("we_have_sent_a_6_digit_verification_code_to"), QStringLiteral("We have sent a 6-digit verification code to")},
        {QStringLiteral("mfa_code_expires_in_two_minutes"), QStringLiteral("This code expires in 2 minutes.")},
        {QStringLiteral("verify_code"), QStringLiteral("Verify Code")},
        {QStringLiteral("resend_code"), QStringLiteral("Resend Code")},
        {QStringLiteral("resend_code_in"), QStringLiteral("Resend code in")},
        {QStringLiteral("verification_failed"), QStringLiteral("Verification Failed")},
        {QStringLiteral("code_resent"), QStringLiteral("Code Resent")},
        {QStringLiteral("resend_failed"), QStringLiteral("Resend Failed")},
        {QStringLiteral("enter_your_details_to_reset_password"), QStringLiteral("Enter your details to verify your identity and receive a reset code")},
        {QStringLiteral("send_reset_code"), QStringLiteral("Send Reset Code")},
        {QStringLiteral("reset_password"), QStringLiteral("Reset Password")},
        {QStringLiteral("enter_the_code_and_new_password"), QStringLiteral("Enter the verification code and your new password")},
        {QStringLiteral("verification_code"), QStringLiteral("Verification Code")},
        {QStringLiteral("new_password"), QStringLiteral("New Password")},
        {QStringLiteral("confirm_password"), QStringLiteral("Confirm Password")},
        {QStringLiteral("reset_password_button"), QStringLiteral("RESET PASSWORD")},
        {QStringLiteral("failed"), QStringLiteral("Failed")},
        {QStringLiteral("success"), QStringLiteral("Success")},
        {QStringLiteral("error"), QStringLiteral("Error")},
        {QStringLiteral("cancel"), QStringLiteral("Cancel")},
        {QStringLiteral("continue_as_guest"), QStringLiteral("Continue as Guest")},
        {QStringLiteral("welcome_to_workspace"), QStringLiteral("Welcome to Quorvel!")},
        {QStringLiteral("experience_the_future"), QStringLiteral("Experience the future of property management with seamless automation and insights.")},
        {QStringLiteral("getting_ready"), QStringLiteral("Getting ready...")},
        {QStringLiteral("hello_"), QStringLiteral("Hello ")},
        {QStringLiteral("welcome"), QStringLiteral("Welcome!")},
    };
    // The key doubles as the default value: authText("login_failed") gives "Login failed", while
    // an unlisted "log_out" gives "log_out" back. A missing entry therefore shows up on screen as
    // its raw key instead of as a blank label.
    return english.value(key, key);
}
