#pragma once

#include "records/property_files/property_file.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class PropertyFilesController;

// What the galleries do with a file: view it, download it, change its flags
// and delete it, each telling the user how it went. Changing entries and the
// download wait while another change of the controller runs.
class PropertyFileActions : public QObject {
    Q_OBJECT

public:
    // Opens an address in the system's default application; tests record it.
    using UrlOpener = std::function<bool(const QUrl&)>;
    static void setUrlOpener(UrlOpener opener);

    struct MenuEntry {
        QString action{}; // "delete", "toggle_profile", "toggle_public"
        QString text{};
        QString icon{};
        bool enabled = true;
    };
    // The card menu: "Delete", "Set"/"Unset" for images, "Public"/"Private";
    // off for a file without an id.
    static QList<MenuEntry> menuEntries(const PropertyFile& file);

    PropertyFileActions(PropertyFilesController* controller, QWidget* page);

    // "view", "download", "toggle_profile", "toggle_public" or "delete"; anything else does nothing.
    QCoro::Task<void> handle(QString action, PropertyFile file);
    QCoro::Task<void> downloadFile(PropertyFile file);
    QCoro::Task<void> viewImage(PropertyFile file);

private:
    QCoro::Task<void> viewFile(PropertyFile file);
    QCoro::Task<void> deleteFile(PropertyFile file);
    QCoro::Task<void> toggleProfile(PropertyFile file);
    QCoro::Task<void> togglePublic(PropertyFile file);

    QPointer<PropertyFilesController> _controller;
    QPointer<QWidget> _page;
};
