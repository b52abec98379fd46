#pragma once

#include "ui/widgets/picture_viewer.h"

#include <QPixmap>
#include <QWidget>

class QVBoxLayout;

// The signed-in user's own account record as read-only cards, with the
// picture menu for agent staff and the full-window picture viewer.
class UserProfile : public QWidget {
    Q_OBJECT
public:
    explicit UserProfile(QWidget* parent = nullptr);

    // "first 27 characters..." for an address longer than 30.
    static QString shortEmail(const QString& email);
    // Opens the viewer over the whole window; it loads the picture itself.
    void openPictureViewer(const QString& url);

private:
    void widthCrossed();
    void rebuild();

    QVBoxLayout* _body;
    QWidget* _content = nullptr;
    int _widthClass = -1;
};
