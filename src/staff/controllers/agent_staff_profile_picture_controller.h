#pragma once

#include "foundation/registry.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AgentStaffProfilePictureApiService;
class AuthController;

// Changes or removes the signed-in staff member's own picture, with its
// dialogs, and keeps AuthController's current user in step.
class AgentStaffProfilePictureController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressTextChanged)
public:
    static constexpr qint64 maxPictureBytes = 10 * 1024 * 1024;

    // One file the user chose: its name without folders and where it lies.
    struct PickedFile {
        QString name;
        QString path;
    };
    // Opens the platform's image picker; none when cancelled. The UI installs it.
    using ImagePicker = std::function<QCoro::Task<std::optional<PickedFile>>()>;
    static void setImagePicker(ImagePicker picker);

    AgentStaffProfilePictureController();

    QString progressText() const { return _progressText; }

    // Neither raises; each reports every outcome in its own dialogs.
    QCoro::Task<void> pickAndUploadProfilePicture();
    QCoro::Task<void> deleteProfilePicture();

    QCoro::Task<void> _closeLoadingDialog(std::chrono::milliseconds delay = std::chrono::milliseconds(0));

    // The MIME type judged by name and leading bytes; "image/jpeg" when none is known.
    static QString mimeTypeFor(const QString& fileName, const QByteArray& content);

Q_SIGNALS:
    void progressTextChanged(const QString&);

private:
    void setProgress(const QString& text);

    AgentStaffProfilePictureApiService* _api;
    AuthController* _auth;
    QString _progressText;
    bool _overlayOpen = false;
};
