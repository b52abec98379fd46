/*
 * Drives the read-only property files dialog through a scripted loader instead of a server,
 * checking which unit a load asks for and what the dialog then shows. A test passes
 * ScriptedLoader::loader() to the dialog, spins the event loop until isLoading() turns false, then
 * reads the labels back by object name. Calls are kept in order, so the last entry is what the
 * newest choice asked for, an empty optional meaning the property's own files. Tests of
 * overlapping loads and of closing set gated before they build the dialog, then release calls by
 * index.
 */
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/json_readers.h"
#include "foundation/signal_wait.h"
#include "property_files/screens/read_only_property_files.h"
#include "property_files/screens/read_only_property_files_dialog.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/cached_image_widget.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// A default QJsonValue is null, not undefined, so leaving out unitLabel still writes "unit_label":
// null. The key is absent only when a caller passes an explicitly undefined value.
QJsonObject fileJson(qint64 id, const QJsonValue& category, const QString& name, const QJsonValue& unitLabel = {},
                     const QString& type = {})
{
    QJsonObject f{{"id", id}, {"file_category", category}, {"file_name", name}, {"file_type", type}};
    if (!unitLabel.isUndefined())
        f.insert("unit_label", unitLabel);
    return f;
}

// Goes through the real fromJson with the success envelope around the list, so the dialog gets
// parsed responses rather than hand-filled ones.
PropertyFileListResponse filesOf(const QJsonArray& files)
{
    return PropertyFileListResponse::fromJson(QJsonObject{{"success", true}, {"data", files}});
}

// A loader whose every call records its unit and, while gated, waits until
// the test releases it (renaming its gate emits the signal it waits on).
struct ScriptedLoader {
    struct Call {
        std::optional<qint64> unit;
        QPointer<QObject> gate;
    };
    std::vector<Call> calls;
    QObject owner;
    bool gated = false;
    // The name tells which request was answered: unit 4 gives id 104 and "unit4", no unit gives id
    // 100 and "own". A test may replace this function before or between loads.
    std::function<PropertyFileListResponse(std::optional<qint64>)> answer = [](std::optional<qint64> unit) {
        return filesOf({fileJson(unit.value_or(0) + 100, "document", unit ? "unit" + QString::number(*unit) : "own")});
    };

    // The returned function keeps a pointer to this struct, so the struct must stay in place and
    // outlive any dialog that may still start a load.
    ReadOnlyPropertyFilesDialog::Loader loader()
    {
        return [this](std::optional<qint64> unit) { return call(unit); };
    }
    // The call is recorded before any waiting, so a test can count loads that are still in flight.
    // The answer is worked out after the gate opens, so a held call uses whatever answer is set at
    // its release.
    QCoro::Task<PropertyFileListResponse> call(std::optional<qint64> unit)
    {
        auto* gate = new QObject(&owner);
        calls.push_back({unit, gate});
        if (gated)
            co_await nextSignal(gate, &QObject::objectNameChanged);
        co_return answer(unit);
    }
    // A gate starts with an empty name, so the first rename emits the signal; a second release of
    // the same call would change nothing and emit nothing. at() throws if call i was never made.
    void release(size_t i) { calls.at(i).gate->setObjectName("go"); }
};

QStringList shownNames(QWidget* root)
{
    QStringList out;
    for (auto* l : root->findChildren<PlainLabel*>("fileTitle"))
        out << l->text();
    return out;
}

// A missing label gives "(none)" instead of a null dereference, so a failed comparison says that
// the widget was absent.
QString shownText(QWidget* root, const QString& name)
{
    auto* l = root->findChild<PlainLabel*>(name);
    return l ? l->text() : QStringLiteral("(none)");
}

// The two units spell the label key differently, so both unit_label and unitLabel have to be
// understood for "A4" and "B9" to appear.
const QJsonArray kUnits{QJsonObject{{"id", 4}, {"unit_label", "A4"}}, QJsonObject{{"id", 9}, {"unitLabel", "B9"}}};

} // namespace

TEST(ReadOnlyFiles, IdsReadAsWholeNumbersWithoutHexadecimal)
{
    // Fractions are cut off for JSON numbers (12.9 gives 12) but refused in text ("12.5" gives
    // nothing). Spaces around digits are accepted, while booleans and null are not ids.
    const QList<QPair<QJsonValue, std::optional<qint64>>> cases{
        {QJsonValue(12), 12}, {QJsonValue(12.9), 12}, {QJsonValue("12"), 12}, {QJsonValue(" 7 "), 7},
        {QJsonValue("0x1A"), std::nullopt}, {QJsonValue("12.5"), std::nullopt}, {QJsonValue("abc"), std::nullopt},
        {QJsonValue(true), std::nullopt}, {QJsonValue(), std::nullopt}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(ReadOnlyFiles::toInt(value), expected) << QJsonDocument(QJsonArray{value}).toJson().constData();
    // The shared reader keeps its own rule.
    EXPECT_EQ(JsonReaders::_toInt(QJsonValue("0x1A")), 26);
}

TEST(ReadOnlyPropertyFilesDialog, WalksFromThePropertyToUnitsAndBack)
{
    PageWindow w("/landlord/properties/3", 1280);
    ScriptedLoader files;
    auto* dialog = w.put(new ReadOnlyPropertyFilesDialog("Kilimani Heights", kUnits, files.loader()));
    ASSERT_TRUE(spinUntil([&] { return !dialog->isLoading(); }));
    EXPECT_EQ(files.calls.size(), 1u);
    EXPECT_EQ(files.calls[0].unit, std::nullopt);
    EXPECT_EQ(dialog->level(), "property");
    // The first unit is chosen from the start although the property level ignores it, which is why
    // switching to unit level below can ask for unit 4 at once.
    EXPECT_EQ(dialog->selectedUnitId(), 4);
    EXPECT_EQ(shownNames(dialog), QStringList{"own"});
    EXPECT_EQ(shownText(dialog, "dialogTitle"), "Kilimani Heights");
    auto* unitBox = dialog->findChild<QComboBox*>("unitPicker");
    EXPECT_FALSE(unitBox->isVisibleTo(dialog));

    dialog->setLevel("unit");
    ASSERT_TRUE(spinUntil([&] { return !dialog->isLoading(); }));
    EXPECT_EQ(files.calls.back().unit, 4);
    EXPECT_TRUE(unitBox->isVisibleTo(dialog));
    EXPECT_EQ(unitBox->currentText(), "A4");
    EXPECT_EQ(shownNames(dialog), QStringList{"unit4"});

    // Changing the index in code does not emit activated, which Qt keeps for choices by the user,
    // so the test emits it by hand to act as a pick from the list.
    unitBox->setCurrentIndex(1);
    Q_EMIT unitBox->activated(1);
    ASSERT_TRUE(spinUntil([&] { return !dialog->isLoading(); }));
    EXPECT_EQ(files.calls.back().unit, 9);
    EXPECT_EQ(unitBox->itemText(1), "B9");
    EXPECT_EQ(shownNames(dialog), QStringList{"unit9"});

    dialog->setLevel("property");
    ASSERT_TRUE(spinUntil([&] { return !dialog->isLoading(); }));
    EXPECT_EQ(files.calls.back().unit, std::nullopt);
    EXPECT_FALSE(unitBox->isVisibleTo(dialog));
    dialog->setLevel("unit");
    ASSERT_TRUE(spinUntil([&] { return !dialog->isLoading(); }));
    EXPECT_EQ(files.calls.back().unit, 9);
    // One load per choice: own, 4, 9, own, 9. The last one shows that unit 9 was remembered while
    // the property level was showing.
    EXPECT_EQ(files.calls.size(), 5u);
}

TEST(ReadOnlyPropertyFilesDialog, UnitsWithoutIdsOrLabels)
{
    PageWindow w("/landlord/properties/3", 1280);
    {
        ScriptedLoader files;
        auto* dialog = w.put(new ReadOnlyPropertyFilesDialog("No units", {}, files.loader()));
        dialog->setLevel("unit");
        ASSERT_TRUE(spinUntil([&] { return !dialog->isLoading(); }));
        auto* unitBox = dialog->findChild<QComboBox*>("unitPicker");
        EXPECT_TRUE(unitBox->isVisibleTo(dialog));
        EXPECT_EQ(unitBox->count(), 0);
        // Unit level without a unit lists the property's own files.
        EXPECT_EQ(files.calls.back().unit, std::nullopt);
        EXPECT_EQ(shownNames(dialog), QStringList{"own"});
        // The window outlives this block but the loader does not, so the dialog that points at it
        // has to go first.
        delete dialog;
    }
    ScriptedLoader files;
    // The id "x" cannot be read, so that unit stays in the picker without item data and is passed
    // over for the starting choice. The text id "12" reads as 12, and its missing label becomes
    // "Unit".
    const QJsonArray units{QJsonObject{{"id", "x"}, {"unit_label", "Bad"}}, QJsonObject{{"id", "12"}}};
    auto* dialog = w.put(new ReadOnlyPropertyFilesDialog("Text ids", units, files.loader()));
    EXPECT_EQ(dialog->selectedUnitId(), 12);
    auto* unitBox = dialog->findChild<QComboBox*>("unitPicker");
    EXPECT_FALSE(unitBox->itemData(0).isValid());
    EXPECT_EQ(unitBox->itemData(1).toLongLong(), 12);
    EXPECT_EQ(unitBox->itemText(1), "Unit");
    dialog->setLevel("unit");
    ASSERT_TRUE(spinUntil([&] { return !dialog->isLoading(); }));
    EXPECT_EQ(files.calls.back().unit, 12);
}

TEST(ReadOnlyPropertyFilesDialog, GroupsImagesAndOtherFiles)
{
    PageWindow w("/landlord/properties/3", 1280);
    ScriptedLoader files;
    // Files 1 and 4 are images and become cards; 2, 3 and 5, including the one with a null
    // category, go to the list. Files 3 and 4 have empty names, to bring out the fallbacks "File"
    // and "Image".
    files.answer = [](std::optional<qint64>) {
        return filesOf({fileJson(1, "image", "front.jpg", "A4"), fileJson(2, "document", "lease.pdf", "A4", "application/pdf"),
                        fileJson(3, QJsonValue(), "", QJsonValue(), ""), fileJson(4, "image", ""),
                        fileJson(5, "video", "tour.mp4", QJsonValue(), "video/mp4")});
    };
    auto* dialog = w.put(new ReadOnlyPropertyFilesDialog("Five files", kUnits, files.loader()));
    ASSERT_TRUE(spinUntil([&] { return !dialog->isLoading(); }));
    EXPECT_EQ(shownText(dialog, "filesCount"), "Files (5)");
    const auto cards = dialog->findChildren<QWidget*>("imageCard");
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->width(), 170);
    EXPECT_EQ(cards[0]->findChild<CachedImageWidget*>()->height(), 120);
    EXPECT_EQ(cards[1]->accessibleName(), "Image");
    // No address: the placeholder, nothing fetched.
    EXPECT_EQ(cards[1]->findChild<CachedImageWidget*>()->phase(), CachedImageWidget::Phase::Empty);
    EXPECT_EQ(shownNames(dialog), (QStringList{"lease.pdf", "File", "tour.mp4"}));
    QStringList subtitles;
    for (auto* l : dialog->findChildren<PlainLabel*>("fileSubtitle"))
        subtitles << l->text();
    // A file without a unit label counts as "Property Level", and the type with its bullet is
    // dropped when the type is empty.
    EXPECT_EQ(subtitles, (QStringList{"A4 • application/pdf", "Property Level", "Property Level • video/mp4"}));
}

TEST(ReadOnlyPropertyFilesDialog, AFailureShowsItsTextAndTheNextChoiceLoadsAgain)
{
    PageWindow w("/landlord/properties/3", 1280);
    ScriptedLoader files;
    bool fail = true;
    // Reads fail by reference, so the same loader can throw for the first load and succeed for the
    // second.
    files.answer = [&](std::optional<qint64>) -> PropertyFileListResponse {
        if (fail)
            throw AppException("Server error at https://files.example.com/x");
        return filesOf({fileJson(1, "document", "ok.pdf")});
    };
    auto* dialog = w.put(new ReadOnlyPropertyFilesDialog("Failing", kUnits, files.loader()));
    ASSERT_TRUE(spinUntil([&] { return !dialog->isLoading(); }));
    // The message must reach the user without the address inside it and without the name of the
    // exception class.
    const QString shown = shownText(dialog, "filesError");
    EXPECT_TRUE(shown.startsWith("Server error")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("https://")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("Exception")) << shown.toStdString();
    fail = false;
    dialog->setLevel("unit");
    ASSERT_TRUE(spinUntil([&] { return !dialog->isLoading(); }));
    EXPECT_EQ(dialog->error(), std::nullopt);
    EXPECT_EQ(shownNames(dialog), QStringList{"ok.pdf"});
}

TEST(ReadOnlyPropertyFilesDialog, OnlyTheNewestChoiceFillsTheList)
{
    PageWindow w("/landlord/properties/3", 1280);
    ScriptedLoader files;
    files.gated = true;
    auto* dialog = w.put(new ReadOnlyPropertyFilesDialog("Slow", kUnits, files.loader()));
    dialog->setLevel("unit");
    // No spinning comes before this check, so both loads must have started straight from the
    // constructor and setLevel, with call 0 for the property and call 1 for unit 4.
    ASSERT_EQ(files.calls.size(), 2u);
    // The newer call is answered first. Loading must end here even though call 0 is still waiting.
    files.release(1);
    ASSERT_TRUE(spinUntil([&] { return !dialog->isLoading(); }));
    EXPECT_EQ(shownNames(dialog), QStringList{"unit4"});
    // The property-level answer lands late: it is dropped.
    files.release(0);
    // Gives the late answer time to arrive; without it the checks below could pass before the
    // dialog had a chance to react.
    spinFor(20);
    EXPECT_FALSE(dialog->isLoading());
    EXPECT_EQ(shownNames(dialog), QStringList{"unit4"});
}

TEST(ReadOnlyPropertyFilesDialog, ClosingDuringALoadChangesNothing)
{
    PageWindow w("/landlord/properties/3", 1280);
    ScriptedLoader files;
    files.gated = true;
    auto* dialog = new ReadOnlyPropertyFilesDialog("Closing", kUnits, files.loader());
    QPointer<ReadOnlyPropertyFilesDialog> watched(dialog);
    bool closed = false;
    // The pointers come in as parameters because a coroutine copies those into its frame, whereas
    // captures would stay in the lambda object and depend on its lifetime.
    auto opened = [](ReadOnlyPropertyFilesDialog* d, QWidget* context, bool* done) -> QCoro::Task<void> {
        co_await ReadOnlyPropertyFilesDialog::open(d, context);
        *done = true;
    };
    fireAndForget(opened(dialog, w.window.get(), &closed), "test");
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(w.window.get()) != nullptr; }));
    EXPECT_EQ(dialog->width(), 860);
    EXPECT_LE(dialog->height(), 680);
    auto* closeButton = dialog->findChild<QWidget*>("closeButton");
    ASSERT_NE(closeButton, nullptr);
    QTest::mouseClick(closeButton, Qt::LeftButton);
    // Waits for two things: open() has returned to its awaiter, and the dialog object itself is
    // destroyed.
    ASSERT_TRUE(spinUntil([&] { return closed && watched.isNull(); }));
    // Finishes the load after its dialog is gone, so the resumed code must not touch the dialog or
    // bring one back.
    files.release(0);
    spinFor(20);
    EXPECT_EQ(ModalHost::topDialog(w.window.get()), nullptr);
}
