#include "support/test_app.h"
#include "ui/charts/ring_chart.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

// The ring's slices run clockwise from the top; the pointer over one names it,
// the hole and the outside name nothing.
TEST(RingChart, SlicesRunClockwiseFromTheTopAndThePointerNamesThem)
{
    RingChart ring;
    ring.resize(208, 208); // a ring of 200 around (104, 104)
    ring.setSlices({{"Occupied", 30, Qt::blue, "Occupied: 30"}, {"Unoccupied", 10, Qt::gray, {}}});
    ring.setCentre("75.0%", "occupied");
    const QList<double> sweeps = ring.sweeps();
    ASSERT_EQ(sweeps.size(), 2);
    EXPECT_DOUBLE_EQ(sweeps[0], 270);
    EXPECT_DOUBLE_EQ(sweeps[1], 90);
    struct Case {
        QPoint at;
        std::optional<int> slice;
    };
    const Case cases[] = {{{190, 104}, 0}, // three o'clock
                          {{104, 190}, 0}, // six o'clock
                          {{30, 60}, 1},   // towards eleven o'clock
                          {{104, 104}, std::nullopt},
                          {{2, 2}, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(ring.sliceAt(c.at), c.slice) << c.at.x() << "," << c.at.y();
    ring.show();
    const auto hover = [&ring](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), ring.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&ring, &move);
    };
    hover({190, 104});
    EXPECT_EQ(ring.tooltipText(), "Occupied: 30");
    hover({30, 60});
    EXPECT_EQ(ring.tooltipText(), "Unoccupied");
    hover({104, 104});
    EXPECT_EQ(ring.tooltipText(), "");
    // Nothing to share out: no slices drawn.
    ring.setSlices({{"A", 0, Qt::blue, {}}, {"B", -3, Qt::gray, {}}});
    EXPECT_TRUE(ring.sweeps().isEmpty() || (ring.sweeps()[0] == 0 && ring.sweeps()[1] == 0));
}
