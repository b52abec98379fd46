#pragma once

#include "records/property_files/property_file.h"

#include <QAbstractButton>
#include <QDate>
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

// A file's card: preview, name, size and the view, download and menu
// buttons; pressing the card itself views the file.
class PropertyFileCard : public QAbstractButton {
    Q_OBJECT

public:
    PropertyFileCard(const PropertyFile& file, qreal aspect, PropertyFileActions* actions, QWidget* parent = nullptr);
    const PropertyFile& file() const { return _file; }
    bool hasHeightForWidth() const override { return true; }
    // Its shape's height, or what it holds when that needs more.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PropertyFile _file;
    qreal _aspect;
};

// An image's tile: the picture, a dark band with the name and the unit; pressing it opens the viewer.
class PropertyFileThumbnail : public QAbstractButton {
    Q_OBJECT

public:
    PropertyFileThumbnail(const PropertyFile& file, qreal aspect, QWidget* parent = nullptr);
    const PropertyFile& file() const { return _file; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(width / _aspect); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PropertyFile _file;
    qreal _aspect;
};

// The file gallery (cards) or the image gallery (thumbnails), grouped by
// date under "Today", "Yesterday" or the date, the undated last.
class PropertyFileGallery : public QWidget {
    Q_OBJECT

public:
    enum class Kind { Files, Images };
    PropertyFileGallery(Kind kind, const QList<PropertyFile>& files, bool mobile, const QDate& today,
                        PropertyFileActions* actions, QWidget* parent = nullptr);
};

// The viewer of one image: its name and size, the picture whole (wheel
// zoom, drag to pan), "Cancel" and "Download", which leaves it open.
class PropertyFileImageViewer : public QWidget {
    Q_OBJECT

public:
    PropertyFileImageViewer(const PropertyFile& file, PropertyFileActions* actions, QWidget* parent = nullptr);
    // Opens it as a layer of 90 % x 85 % of the window; a click outside closes it.
    static QCoro::Task<void> open(PropertyFileImageViewer* viewer, QWidget* context);
};

// Display names and presentation of a category.
namespace PropertyFileLook {
QString iconOf(const std::optional<QString>& category);
QColor accentOf(const std::optional<QString>& category);
}
