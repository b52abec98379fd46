#pragma once

#include "property_files/screens/property_file_actions.h"
#include "records/property_files/property_file.h"

#include <QAbstractButton>
#include <QDate>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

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
