/*
 * Decides which picked files a maintenance form may keep, and remembers the payloads of a finished
 * upload. pick() opens the installed picker, or the native one when none is installed, and sorts
 * the result with refusal(). MaintenanceUploadKeeper then wraps a form's upload: payloadsFor()
 * compares its inputs with the last successful ones through holds() and runs the upload only when
 * they differ. The pickers are process-wide, while the kept payloads belong to one keeper.
 */
#include "maintenance/api/maintenance_attachments.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"

namespace MaintenanceAttachments {

namespace {
Picker& installedPicker()
{
    // Built on first use, so a picker can be set from any start-up code without depending on the
    // order of static initialisation.
    static Picker picker;
    return picker;
}
Picker& nativePicker()
{
    static Picker picker;
    return picker;
}
} // namespace

void setPicker(Picker picker) { installedPicker() = std::move(picker); }

void setNativePicker(Picker picker) { nativePicker() = std::move(picker); }

QCoro::Task<QList<MaintenancePickedFile>> pick(QWidget* context)
{
    // A copy: a test may install another picker while this one runs.
    const Picker picker = installedPicker() ? installedPicker() : nativePicker();
    if (!picker)
        co_return QList<MaintenancePickedFile>();
    const QList<MaintenancePickedFile> picked = co_await picker(context);
    // Refused at the picker, each by name and rule, so none waits in the form for the back end to refuse it.
    QList<MaintenancePickedFile> kept;
    QStringList refused;
    for (const MaintenancePickedFile& file : picked) {
        if (const QString why = refusal(file); !why.isEmpty())
            refused << why;
        else
            kept << file;
    }
    // The box is not awaited: the accepted files are returned while it may still be open.
    if (!refused.isEmpty())
        fireAndForget(DialogBridge::showErrorDialog(refused.join(QStringLiteral("\n\n")),
                                                    refused.size() == 1 ? QStringLiteral("File Not Attached")
                                                                        : QStringLiteral("Files Not Attached")),
                      QStringLiteral("maintenance"));
    co_return kept;
}

QString refusal(const MaintenancePickedFile& file)
{
    // Only the text after the last dot counts, in lower case: "photo.JPG" gives "jpg" and passes,
    // "data.tar.gz" gives "gz" and is refused. A name without a dot gives an empty extension,
    // which is not in the list.
    const qsizetype dot = file.name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : file.name.mid(dot + 1).toLower();
    if (!extensions().contains(extension))
        return QStringLiteral("\"%1\" cannot be attached: only %2 files are accepted.")
            .arg(file.name, extensions().join(QStringLiteral(", ")).toUpper());
    // Compares the size the picker reported, not the length of the bytes. Exactly 20971520 bytes
    // still passes.
    if (file.size > maxBytes())
        return QStringLiteral("\"%1\" cannot be attached: it is %2 MB, and a file may be at most %3 MB.")
            .arg(file.name, QString::number(file.size / 1048576.0, 'f', 1))
            .arg(maxBytes() / 1048576);
    return {};
}

const QStringList& extensions()
{
    static const QStringList ext{"jpg", "jpeg", "png", "gif", "webp", "pdf", "doc",
                                 "docx", "xls", "xlsx", "ppt", "pptx", "txt", "csv"};
    return ext;
}

// The unit stays KB at every size: 1536 bytes give "1.5 KB", 1048576 give "1024.0 KB".
QString sizeText(qint64 bytes) { return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB"); }

const QList<QPair<QString, QString>>& visibilities()
{
    static const QList<QPair<QString, QString>> v{{"agent", "Agent Only"},       {"landlord", "Landlord Only"},
                                                  {"tenant", "Tenant Only"},     {"vendor", "Vendor Only"},
                                                  {"our_team", "Our Team Only"}, {"public", "Everyone"}};
    return v;
}

} // namespace MaintenanceAttachments

MaintenanceUploadKeeper::MaintenanceUploadKeeper() : _kept(std::make_shared<Kept>()) {}

bool MaintenanceUploadKeeper::holds(const QList<MaintenancePickedFile>& files, const QString& visibility,
                                    const QJsonValue& propertyId, const QJsonValue& unitId) const
{
    // valid comes first so that a fresh keeper does not match empty inputs. The comparison is
    // strict: the same files in another order, or a property id 5 against the text "5", count as a
    // change.
    return _kept->valid && _kept->files == files && _kept->visibility == visibility && _kept->propertyId == propertyId &&
           _kept->unitId == unitId;
}

void MaintenanceUploadKeeper::drop() { *_kept = Kept(); }

QCoro::Task<QList<QJsonObject>> MaintenanceUploadKeeper::payloadsFor(QList<MaintenancePickedFile> files, QString visibility,
                                                                     QJsonValue propertyId, QJsonValue unitId, Upload upload)
{
    if (holds(files, visibility, propertyId, unitId))
        co_return _kept->payloads;
    // The state outlives this keeper's form while the upload runs.
    const std::shared_ptr<Kept> kept = _kept;
    QStringList perFile;
    for (qsizetype i = 0; i < files.size(); ++i)
        perFile << visibility;
    // A failed upload raises here, before any field is written, so payloads kept earlier still
    // match their own inputs.
    const QList<QJsonObject> payloads = co_await upload(files, perFile, propertyId, unitId);
    // No await stands between these assignments, so holds() cannot see a half-written state.
    kept->files = files;
    kept->visibility = visibility;
    kept->propertyId = propertyId;
    kept->unitId = unitId;
    kept->payloads = payloads;
    kept->valid = true;
    co_return payloads;
}
