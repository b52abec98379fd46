#pragma once

#include <QDate>
#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class IconSpin;
class PlainLabel;
class PropertyController;
class PropertyFileActions;
class PropertyFilesController;
class QComboBox;
class QPushButton;
class QTabBar;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class ScrollHintTabStrip;
class WidthFollower;

// The files of one property and its units for agency staff: the level and
// unit filters, the type tabs (a bottom bar under 600 px), six counts of the
// loaded list, the galleries and the upload dialog. It owns its controller;
// nothing of it outlives the page. The property's name and units are taken
// only from the selected property whose id is the page's.
class PropertyFilesScreen : public QWidget {
    Q_OBJECT

public:
    static const QStringList& tabValues();

    PropertyFilesScreen(qint64 propertyId, std::optional<QString> propertyName, std::optional<qint64> initialUnitId,
                        QWidget* parent = nullptr);

    PropertyFilesController* controller() const { return _controller; }
    QString selectedFileType() const { return _fileType; }
    QString selectedLevel() const { return _level; }
    std::optional<qint64> selectedUnitId() const { return _unitId; }
    // The selected property's units when it is the page's property, else none.
    QJsonArray units() const;
    QString title() const;

    void setLevel(const QString& level);
    void setUnit(std::optional<qint64> unitId);
    void setFileType(const QString& value);
    // Every list request states both filters.
    QCoro::Task<void> loadWithFilters();
    QCoro::Task<void> refresh();
    QCoro::Task<bool> showUploadDialog();

    // Tests: the day the date headers are worded against (none: today).
    static void setTodayForTesting(std::optional<QDate> today);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> ensurePropertyDetailsLoaded();
    void syncFilters();
    void rebuildBody();
    void placeUploadButton();
    QWidget* buildSummary(bool mobile);
    QWidget* buildGalleryArea(bool mobile);

    qint64 _propertyId;
    std::optional<QString> _propertyName;
    PropertyFilesController* _controller;
    PropertyFileActions* _actions;
    QPointer<PropertyController> _properties;
    QString _fileType = QStringLiteral("all");
    QString _level = QStringLiteral("property");
    std::optional<qint64> _unitId;
    bool _detailsScheduled = false;

    WidthFollower* _width;
    PlainLabel* _title;
    QToolButton* _refresh;
    IconSpin* _spin;
    QComboBox* _levelPicker;
    QComboBox* _unitPicker;
    QWidget* _unitBox;
    QTabWidget* _tabs;
    ScrollHintTabStrip* _tabStrip;
    QTabBar* _mobileTabs;
    QVBoxLayout* _content;
    QWidget* _summary = nullptr;
    QWidget* _gallery = nullptr;
    QPushButton* _upload;
};
