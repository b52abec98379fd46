/*
 * Checks where a wrapping layout puts its items and how much height it asks for, alone and inside
 * a column. Items of fixed size give exact positions to compare; the labels depend on the font, so
 * for them only relations are checked.
 */
#include "support/test_app.h"
#include "ui/widgets/flow_layout.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

TEST(FlowLayout, ItemsWrapToNewRowsAtTheirOwnSizes)
{
    struct Case {
        int width;
        QList<QPoint> positions; // of the three 100 x 30 items
        int height;
    };
    // With gaps of 10 the third item ends at 220 + 100 = 320. At width 319 it no longer fits and
    // moves to y = 30 + 10 = 40, which makes the height 70.
    const QList<Case> cases{
        {400, {{0, 0}, {110, 0}, {220, 0}}, 30},  // one row
        {320, {{0, 0}, {110, 0}, {220, 0}}, 30},  // exactly fits
        {319, {{0, 0}, {110, 0}, {0, 40}}, 70},   // the third moves down
        {150, {{0, 0}, {0, 40}, {0, 80}}, 110},   // one a row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        QWidget host;
        auto* flow = new FlowLayout(&host, 10, 10);
        QList<QWidget*> items;
        for (int i = 0; i < 3; ++i) {
            auto* w = new QWidget();
            w->setFixedSize(100, 30);
            flow->addWidget(w);
            items << w;
        }
        // The height is asked for before any geometry is set, so it must follow from the width
        // alone.
        EXPECT_EQ(flow->heightForWidth(c.width), c.height);
        flow->setGeometry(QRect(0, 0, c.width, c.height));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(items[i]->pos(), c.positions[i]) << i;
            EXPECT_EQ(items[i]->size(), QSize(100, 30)) << i; // never squeezed
        }
    }
}

TEST(FlowLayout, AnItemWiderThanTheRowTakesARowOfItsOwnAndMarginsAreKept)
{
    QWidget host;
    auto* flow = new FlowLayout(&host, 8, 6);
    flow->setContentsMargins(5, 4, 5, 4);
    auto* wide = new QWidget();
    wide->setFixedSize(200, 20);
    auto* small = new QWidget();
    small->setFixedSize(40, 20);
    flow->addWidget(wide);
    flow->addWidget(small);
    EXPECT_EQ(flow->heightForWidth(120), 4 + 20 + 6 + 20 + 4);
    // The minimum is the widest item plus margins, 200 + 10 by 20 + 8, while sizeHint puts all
    // items on one row.
    EXPECT_EQ(flow->minimumSize(), QSize(210, 28));
    EXPECT_EQ(flow->sizeHint(), QSize(5 + 200 + 8 + 40 + 5, 28));
    flow->setGeometry(QRect(0, 0, 120, 54));
    EXPECT_EQ(wide->geometry(), QRect(5, 4, 200, 20)); // a fixed size is kept
    EXPECT_EQ(small->geometry(), QRect(5, 30, 40, 20));
}

TEST(FlowLayout, AColumnGivesItTheHeightItsRowsNeed)
{
    auto page = std::make_unique<QWidget>();
    auto* col = new QVBoxLayout(page.get());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Made without a parent: addLayout below ties the layout and its labels to the page.
    auto* flow = new FlowLayout(nullptr, 10, 10);
    QList<QLabel*> chips;
    for (const char* text : {"Rent KSh 12K", "Deposits KSh 950", "Total KSh 2M"}) {
        auto* chip = new QLabel(QString::fromLatin1(text));
        flow->addWidget(chip);
        chips << chip;
    }
    col->addLayout(flow);
    auto* below = new QLabel("below");
    col->addWidget(below);
    col->addStretch(1);
    for (const int width : {600, 200, 90}) {
        SCOPED_TRACE(width);
        page->resize(width, 400);
        page->show();
        // Runs the layout now, so the positions are current without waiting for events.
        col->activate();
        int bottom = 0;
        for (QLabel* chip : chips) {
            // A label keeps its preferred width unless the page itself is narrower.
            EXPECT_GE(chip->width(), std::min(chip->sizeHint().width(), width));
            bottom = std::max(bottom, chip->geometry().bottom());
        }
        EXPECT_GT(below->y(), bottom); // nothing under the chips
    }
}
