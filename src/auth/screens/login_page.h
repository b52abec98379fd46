#pragma once

#include <QWidget>

// The sign-in page shown by the main layout's gate while nobody is signed in.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(QWidget* parent = nullptr);
};
