#pragma once

#include "foundation/list/latest_request.h"
#include "records/property_files/property_file.h"

#include <QJsonArray>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QVBoxLayout;

// The files of one property shown read-only: the property's own files or
// those of one unit, as image cards and file rows. It does not know whose
// portal opened it: the caller hands it a title, the units and a loader.
class ReadOnlyPropertyFilesDialog : public QWidget {
    Q_OBJECT

public:
    // Answers the files of the property (no unit) or of one unit.
    using Loader = std::function<QCoro::Task<PropertyFileListResponse>(std::optional<qint64> unitId)>;

    ReadOnlyPropertyFilesDialog(QString title, QJsonArray units, Loader fetchFiles, QWidget* parent = nullptr);

    // Shows it modally in the window of `context`; completes once it closed.
    static QCoro::Task<void> open(ReadOnlyPropertyFilesDialog* dialog, QWidget* context);

    // The first unit whose id reads as a whole number.
    static std::optional<qint64> firstUnitId(const QJsonArray& units);

    QString level() const { return _level; }
    std::optional<qint64> selectedUnitId() const { return _selectedUnitId; }
    bool isLoading() const { return _isLoading; }
    std::optional<QString> error() const { return _error; }
    const QList<PropertyFile>& files() const { return _files; }

    // The two choices, as the drop-downs make them.
    void setLevel(const QString& level);
    void setUnit(std::optional<qint64> unitId);
    void close();

Q_SIGNALS:
    // The panel shows the latest load's outcome.
    void loadSettled();

private:
    QCoro::Task<void> loadFiles();
    void syncChoices();
    void rebuildPanel();

    QJsonArray _units;
    Loader _fetchFiles;
    QString _level = QStringLiteral("property");
    std::optional<qint64> _selectedUnitId;
    bool _isLoading = false;
    std::optional<QString> _error;
    QList<PropertyFile> _files;
    LatestRequest _latest;

    QComboBox* _levelPicker;
    QComboBox* _unitPicker;
    QWidget* _unitBox;
    QVBoxLayout* _panel;
};
