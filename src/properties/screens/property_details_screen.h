#pragma once

#include "foundation/list/detail_state.h"
#include "foundation/list/followed_detail.h"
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
class QVBoxLayout;
class SlideUpPanel;

// The agent's page of one property: header figures, gallery, information
// cards, units and the actions drawer. It draws the controller's held
// property only while that property's id is the route's.
class PropertyDetailsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PropertyDetailsScreen(QString propertyId, QWidget* parent = nullptr);
    ~PropertyDetailsScreen() override;

    const QString& propertyId() const { return _propertyId; }
    DetailState* detailState() const { return _detail; }
    DetailPageScaffold* scaffold() const { return _scaffold; }
    const QList<PropertyFile>& propertyImages() const { return _propertyImages; }
    bool isLoadingImages() const { return _isLoadingImages; }
    bool isWide() const { return _wide; }
    // The record's content (null while not shown).
    QWidget* content() const { return _content; }
    QToolButton* addUnitButton() const { return _fab; }

    QCoro::Task<void> reloadPropertyData();
    // The slide-in actions panel (320 wide, right edge).
    void openActionsDrawer();
    SlideUpPanel* actionsDrawer() const;

Q_SIGNALS:
    void imagesChanged();
    void contentRebuilt();

private:
    void widthCrossed();
    QCoro::Task<void> loadPropertyImages();
    QCoro::Task<void> runDrawer(QPointer<SlideUpPanel> panel);
    void act(int entry);
    void openPropertyFiles();
    void rebuild();
    void placeFab();
    // The wide layout's units table beside the cards when it fits there whole,
    // else across the page under both columns.
    void placeUnits();
    QWidget* buildGallery(bool compact);
    QWidget* buildHeader(bool wide);

    QString _propertyId;
    PropertyController* _c;
    PropertyFilesApiService* _files;
    DetailState* _detail;
    DetailPageScaffold* _scaffold;
    QScrollArea* _scroll = nullptr;
    QPointer<QWidget> _content;
    QToolButton* _fab = nullptr;
    QPointer<SlideUpPanel> _drawer;
    QList<PropertyFile> _propertyImages;
    bool _isLoadingImages = false;
    bool _wide = true;
    FollowedDetail* _follow;
    QPointer<QWidget> _units;
    QVBoxLayout* _unitsBeside = nullptr;
    QVBoxLayout* _unitsUnder = nullptr;
};
