#pragma once

#include "foundation/list/detail_state.h"
#include "records/property_files/property_file.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class DetailPageScaffold;
class PropertyController;
class PropertyFilesApiService;
class QScrollArea;
class QToolButton;
struct PropertyUnit;

// The agent's page of one unit: key figures, occupant, files and details,
// the tenancy history and the maintenance history. It shows the held unit
// only while its id is the route's.
class UnitDetailsScreen : public QWidget {
    Q_OBJECT
public:
    UnitDetailsScreen(QString propertyId, QString unitId, QWidget* parent = nullptr);

    DetailState* detailState() const { return _detail; }
    DetailPageScaffold* scaffold() const { return _scaffold; }
    const QList<PropertyFile>& unitFiles() const { return _unitFiles; }
    bool isLoadingFiles() const { return _isLoadingFiles; }
    bool isWide() const { return _wide; }
    QToolButton* filesButton() const { return _filesButton; }

    // "Retry": the unit first, then its files.
    QCoro::Task<void> retry();

Q_SIGNALS:
    void filesChanged();
    void contentRebuilt();

private:
    void widthCrossed();
    QCoro::Task<void> loadUnit();
    QCoro::Task<void> loadUnitFiles();
    void syncShown();
    void rebuild();
    void openFiles();
    QWidget* buildOverview(const PropertyUnit& unit);
    QWidget* buildFilesCard();
    QWidget* buildTenancy(const PropertyUnit& unit);
    QWidget* buildMaintenance(const PropertyUnit& unit);

    QString _propertyId;
    QString _unitId;
    PropertyController* _c;
    PropertyFilesApiService* _files;
    DetailState* _detail;
    DetailPageScaffold* _scaffold;
    QToolButton* _filesButton;
    QScrollArea* _overview;
    QScrollArea* _tenancy;
    QScrollArea* _maintenance;
    QList<PropertyFile> _unitFiles;
    bool _isLoadingFiles = false;
    bool _wide = true;
    std::optional<DetailState::Load> _load;
};
