#pragma once

#include "foundation/list/latest_request.h"
#include "records/property_files/property_file.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class IconSpin;
class PlainLabel;
class PropertyFilesApiService;
class QComboBox;
class QToolButton;
class QVBoxLayout;
class TenantApiService;

// The tenant's read-only files of the properties and units the tenant
// leases: a property among those with files, its own files or one unit's,
// as image cards and file rows. Each visit starts at the first property's
// own files with its first unit ready for "Unit Level".
class TenantPropertyFilesScreen : public QWidget {
    Q_OBJECT

public:
    explicit TenantPropertyFilesScreen(QWidget* parent = nullptr);

    bool isLoadingProperties() const { return _isLoadingProperties; }
    bool isLoadingFiles() const { return _isLoadingFiles; }
    std::optional<QString> error() const { return _error; }
    const QList<QJsonObject>& properties() const { return _properties; }
    const QList<PropertyFile>& files() const { return _files; }
    std::optional<qint64> selectedPropertyId() const { return _selectedPropertyId; }
    std::optional<qint64> selectedUnitId() const { return _selectedUnitId; }
    QString level() const { return _level; }

    // The choices, as the drop-downs make them.
    void setProperty(std::optional<qint64> propertyId);
    void setLevel(const QString& level);
    void setUnit(std::optional<qint64> unitId);

    QCoro::Task<void> loadProperties();
    // The files of the current choice; also what Refresh and F5 run.
    QCoro::Task<void> loadFiles();

    // The labels the drop-downs offer.
    static QString propertyLabel(const QJsonObject& property);
    static QString unitLabel(const QJsonObject& unit);

Q_SIGNALS:
    // A load of the properties or of the files has landed.
    void loadSettled();

private:
    std::optional<QJsonObject> selectedProperty() const;
    QList<QJsonObject> unitsOf(std::optional<qint64> propertyId, const QList<QJsonObject>& properties) const;
    std::optional<qint64> firstUnitOf(std::optional<qint64> propertyId, const QList<QJsonObject>& properties) const;
    // Redraws the body; what it shows is shown at once, not a turn of the
    // event loop later, so the page's state and its widgets agree.
    void rebuild();
    void fillBody();
    QWidget* buildFiltersCard();
    QWidget* buildFilesArea();

    TenantApiService* _tenantApi = nullptr;
    PropertyFilesApiService* _filesApi = nullptr;
    bool _isLoadingProperties = true;
    bool _isLoadingFiles = false;
    std::optional<QString> _error;
    // The properties load failed: its error is shown with "Retry".
    bool _propertiesFailed = false;
    QList<QJsonObject> _properties;
    QList<PropertyFile> _files;
    std::optional<qint64> _selectedPropertyId;
    std::optional<qint64> _selectedUnitId;
    QString _level = QStringLiteral("property");
    LatestRequest _propertiesLatest;
    LatestRequest _filesLatest;

    QToolButton* _refresh;
    IconSpin* _spin;
    QVBoxLayout* _body;
};
