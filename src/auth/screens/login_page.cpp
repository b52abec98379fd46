#include "auth/screens/login_page.h"

LoginPage::LoginPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoginPage"));
}
