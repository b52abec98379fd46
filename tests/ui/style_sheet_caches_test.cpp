/*
 * Measures how much heap stays in use after controls are styled, laid out and destroyed many
 * times, and fails when a kind of control leaves too much behind. The light theme's sheet goes on
 * the application first, so that the controls are styled; then each kind runs through the same
 * cycle of build, show and delete, and the sheet found at the start is put back.
 */
#include "ui/theme/style_sheet_caches.h"
#include "ui/theme/theme_controller.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>

namespace {

qint64 heapInUse() { return qint64(mallinfo2().uordblks); }

// Pages of `perPage` controls, each put into a shown scroll area (as the
// outlet does) and deleted; the heap's growth over `pages` of them, per control.
double growthPerControl(const std::function<QWidget*()>& make, int pages, int perPage)
{
    QScrollArea area;
    area.resize(400, 300);
    area.show();
    auto visit = [&] {
        auto* page = new QWidget();
        auto* layout = new QVBoxLayout(page);
        for (int i = 0; i < perPage; ++i)
            layout->addWidget(make());
        area.setWidget(page);
        QCoreApplication::processEvents();
        // takeWidget hands the page back to the caller, so it is deleted here and its controls
        // with it.
        delete area.takeWidget();
        QCoreApplication::processEvents();
    };
    // Three visits go uncounted, so that what is allocated once and then kept does not show up as
    // growth per page.
    for (int i = 0; i < 3; ++i)
        visit();
    const qint64 before = heapInUse();
    for (int i = 0; i < pages; ++i)
        visit();
    // With 20 pages of 25 controls the divisor is 500, so the limit of 250 bytes allows about 125
    // KB in all.
    return double(heapInUse() - before) / (pages * perPage);
}

} // namespace

TEST(StyleSheetCaches, PickListsAndSpinBoxesMadeAgainAndAgainLeaveNothingBehind)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps no counts of the heap in use";
#endif
    const QString sheetBefore = qApp->styleSheet();
    qApp->setStyleSheet(ThemeController::buildLightTheme().styleSheet());
    StyleSheetCaches::install();

    struct Case {
        const char* name;
        std::function<QWidget*()> make;
    };
    const Case cases[] = {
        {"pick-list", [] {
             auto* box = new QComboBox();
             box->addItems({QStringLiteral("Paid"), QStringLiteral("Unpaid")});
             return box;
         }},
        {"editable pick-list", [] {
             auto* box = new QComboBox();
             box->setEditable(true);
             return box;
         }},
        {"spin box", [] { return new QSpinBox(); }},
        {"date field", [] { return new QDateEdit(); }},
    };
    for (const Case& c : cases) {
        // Without the mend each of them left 0.7 to 1.9 KB in Qt's caches.
        EXPECT_LT(growthPerControl(c.make, 20, 25), 250.0) << c.name;
    }
    qApp->setStyleSheet(sheetBefore);
}
