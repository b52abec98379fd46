/*
 * Exercises the small shared widgets and the rules behind them: width classes, avatars, counters,
 * charts, card columns, pictures, pinned controls, the filters button, the section bar and
 * tooltips. Pure rules are checked with tables of inputs, mostly at the edges where an answer
 * changes. Widgets that animate, load or follow a resize are driven through the event loop, with a
 * wait for the state itself rather than for a fixed time. Where a test shows that something does
 * not happen, it spins the loop a little longer before it looks.
 */
#include "support/fixture_http_server.h"
#include "support/test_app.h"
#include "ui/responsive.h"
#include "ui/charts/grouped_bar_chart.h"
#include "ui/icons/icons.h"
#include "ui/widgets/animated_counter.h"
#include "ui/widgets/avatar_utils.h"
#include "ui/widgets/cached_image_widget.h"
#include "ui/widgets/columns_layout.h"
#include "ui/widgets/corner_pin.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/widgets/image_loader.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/rating_stars.h"
#include "ui/widgets/section_app_bar.h"
#include "ui/widgets/ui_kit.h"
#include "ui_test_helpers.h"

#include <QPushButton>
#include <QTest>

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QApplication>
#include <QHelpEvent>
#include <QToolButton>
#include <QToolTip>
#include <cmath>
#include <memory>
#include <gtest/gtest.h>

TEST(Responsive, WidthClassesPartitionTheAxis)
{
    // In each row just one of the four main classes is true; very small is a part of mobile that
    // ends at 375. The classes change at 600, 1025 and 1920, and a width of 1024.9 is still a
    // tablet, so fractions leave no gap between two classes.
    struct Case {
        double width;
        bool mobile, tablet, desktop, large, verySmall;
    };
    const QList<Case> cases = {
        {374.9, true, false, false, false, true}, {375, true, false, false, false, false},
        {599.9, true, false, false, false, false}, {600, false, true, false, false, false},
        {1024.9, false, true, false, false, false}, {1025, false, false, true, false, false},
        {1919.9, false, false, true, false, false}, {1920, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Responsive::isMobileWidth(c.width), c.mobile) << c.width;
        EXPECT_EQ(Responsive::isTabletWidth(c.width), c.tablet) << c.width;
        EXPECT_EQ(Responsive::isDesktopWidth(c.width), c.desktop) << c.width;
        EXPECT_EQ(Responsive::isLargeDesktopWidth(c.width), c.large) << c.width;
        EXPECT_EQ(Responsive::isVerySmallWidth(c.width), c.verySmall) << c.width;
    }
    // Every ordered comparison with NaN is false. A desktop test written as "neither mobile nor
    // tablet" would say yes here, so the class has to rest on a comparison that holds.
    EXPECT_FALSE(Responsive::isDesktopWidth(std::nan("")));
}

TEST(Responsive, WithoutWindowMetricsItIsADesktop)
{
    QWidget neverShown;
    // The casts give both entries one type, without which the list in the loop could not be
    // deduced.
    for (const QWidget* context : {static_cast<const QWidget*>(nullptr), static_cast<const QWidget*>(&neverShown)}) {
        EXPECT_FALSE(Responsive::isMobile(context));
        EXPECT_FALSE(Responsive::isTablet(context));
        // The fallback width of 1920 would be a large desktop by isLargeDesktopWidth, yet a
        // context without metrics counts as a plain desktop. The class is thus not simply worked
        // out from the fallback width.
        EXPECT_FALSE(Responsive::isLargeDesktop(context));
        EXPECT_FALSE(Responsive::isVerySmall(context));
        EXPECT_TRUE(Responsive::isDesktop(context));
        EXPECT_EQ(Responsive::screenWidth(context), 1920);
        EXPECT_EQ(Responsive::screenHeight(context), 1080);
    }
    QWidget window;
    window.resize(700, 500);
    QWidget child(&window);
    window.show();
    // The child is asked, but its window is measured: 700 lies between 600 and 1025 and so is a
    // tablet, although the child itself was never given a size.
    EXPECT_TRUE(Responsive::isTablet(&child));
    EXPECT_EQ(Responsive::screenHeight(&child), 500);
}

TEST(AvatarUtils, Initials)
{
    // Blanks at the ends and runs of blanks between words do not count. The first letters of the
    // first two words are used, so "mary jane watson" gives MJ, and a name without any word gives
    // a question mark.
    const QList<QPair<QString, QString>> cases = {
        {"", "?"}, {"   ", "?"}, {"ada", "A"}, {"  ada   lovelace  ", "AL"}, {"mary jane watson", "MJ"}, {"\tzed\n", "Z"},
    };
    for (const auto& [name, initials] : cases)
        EXPECT_EQ(AvatarUtils::getInitials(name), initials) << name.toStdString();
}

TEST(AvatarUtils, ColourFromNameIsStableAndFromThePalette)
{
    // An empty name has a fixed grey of its own.
    EXPECT_EQ(AvatarUtils::getColorFromName(QString()), QColor::fromRgba(0xFF9E9E9E));
    // hash("a") = 97 -> 7 (indigo); hash("ab") = 97*31+98 = 3105 -> 5 (teal).
    EXPECT_EQ(AvatarUtils::getColorFromName(QStringLiteral("a")), QColor::fromRgba(0xFF3F51B5));
    EXPECT_EQ(AvatarUtils::getColorFromName(QStringLiteral("ab")), QColor::fromRgba(0xFF009688));
    EXPECT_EQ(AvatarUtils::paletteIndex(QStringLiteral("Ann")), AvatarUtils::paletteIndex(QStringLiteral("Ann")));
    // A long name wraps the 64-bit hash and still lands in the palette.
    const QString longName(200, QLatin1Char('z'));
    // In C++ the remainder of a negative number is negative, for example -3 % 10 is -3. A hash
    // that wraps below zero could therefore give an index below zero, which is why both ends are
    // checked.
    const int i = AvatarUtils::paletteIndex(longName);
    EXPECT_GE(i, 0);
    EXPECT_LT(i, 10);
    EXPECT_TRUE(AvatarUtils::palette().contains(AvatarUtils::getColorFromName(QStringLiteral("Wanjiku Kamau"))));
}

TEST(AvatarUtils, BadgeWithAGlyphAndNoTextSizeDrawsWithoutAWarning)
{
    // The registers draw a badge per row on every paint: a warning there fills the console.
    QPixmap glyphPixmap(20, 20);
    // The glyph is white all over, so a white pixel in the middle of the badge shows that it was
    // drawn.
    glyphPixmap.fill(Qt::white);
    const QIcon glyph(glyphPixmap);
    for (const bool withGlyph : {true, false}) {
        LogCapture log;
        // The text size is 0. Qt logs a warning when a font is given a pixel size of 0, so the
        // badge must not pass this size on to a font, with a glyph or without one.
        const QIcon badge = AvatarUtils::badgeIcon(QStringLiteral("Grace Achieng"), 36, 0, withGlyph ? glyph : QIcon());
        EXPECT_FALSE(badge.isNull());
        EXPECT_EQ(log.count(QStringLiteral("setPixelSize")), 0) << withGlyph;
        const QImage drawn = badge.pixmap(36, 36).toImage();
        EXPECT_EQ(drawn.pixelColor(18, 18), withGlyph ? QColor(Qt::white) : drawn.pixelColor(18, 18));
        EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0) << "outside the circle";
    }
}

TEST(AvatarUtils, ARowsPicturesAreDrawnOnceAndAgainTheSamePixmap)
{
    // A view asks for a row's badge or stars on every paint; a fresh pixmap each
    // time is a new entry of the application's pixmap cache, paint after paint.
    const QIcon glyph = Icons::icon(QStringLiteral("user"), Qt::white, 20);
    // Copies of a pixmap share one cache key, while a pixmap drawn afresh gets a new key even if
    // it looks the same. Null pixmaps all have the key 0, so without the null check two failed
    // drawings would pass as equal.
    const auto same = [](const QPixmap& a, const QPixmap& b) { return !a.isNull() && a.cacheKey() == b.cacheKey(); };
    EXPECT_TRUE(same(AvatarUtils::badgeIcon(QStringLiteral("Grace Achieng"), 36, 12).pixmap(36, 36),
                     AvatarUtils::badgeIcon(QStringLiteral("Grace Achieng"), 36, 12).pixmap(36, 36)));
    // The second call asks for its glyph anew, as a view does on each paint, and must still get
    // the badge already drawn.
    EXPECT_TRUE(same(AvatarUtils::badgeIcon(QStringLiteral("Grace"), 36, 0, glyph).pixmap(36, 36),
                     AvatarUtils::badgeIcon(QStringLiteral("Grace"), 36, 0, Icons::icon(QStringLiteral("user"), Qt::white, 20))
                         .pixmap(36, 36)));
    EXPECT_TRUE(same(AvatarUtils::letterIcon(QStringLiteral("G"), 36, Qt::blue).pixmap(36, 36),
                     AvatarUtils::letterIcon(QStringLiteral("G"), 36, Qt::blue).pixmap(36, 36)));
    EXPECT_TRUE(same(RatingStars::pixmap(3.5, 14), RatingStars::pixmap(3.5, 14)));
    // Other inputs, another picture.
    EXPECT_FALSE(same(AvatarUtils::badgeIcon(QStringLiteral("Grace Achieng"), 36, 12).pixmap(36, 36),
                      AvatarUtils::badgeIcon(QStringLiteral("Brian Otieno"), 36, 12).pixmap(36, 36)));
    EXPECT_FALSE(same(AvatarUtils::letterIcon(QStringLiteral("G"), 36, Qt::blue).pixmap(36, 36),
                      AvatarUtils::letterIcon(QStringLiteral("G"), 36, Qt::red).pixmap(36, 36)));
    EXPECT_FALSE(same(RatingStars::pixmap(3.5, 14), RatingStars::pixmap(4, 14)));
}

TEST(AvatarUtils, UsableNetworkAvatar)
{
    // Blanks around an address are ignored, and only http and https count. A missing address, a
    // bare file name or another scheme leaves the avatar with its initials.
    const QList<QPair<std::optional<QString>, bool>> cases = {
        {std::nullopt, false}, {"", false}, {"   ", false}, {"ftp://x/y.png", false}, {"x.png", false},
        {"  https://cdn.example.com/a.png  ", true}, {"http://127.0.0.1/a.png", true},
    };
    for (const auto& [address, usable] : cases)
        EXPECT_EQ(AvatarUtils::hasUsableNetworkAvatar(address), usable) << address.value_or("none").toStdString();

    // The widget has no parent to delete it, so the test owns it through the pointer.
    std::unique_ptr<QWidget> text(AvatarUtils::getTextAvatar(QStringLiteral("Ada Lovelace")));
    auto* a = qobject_cast<AvatarWidget*>(text.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->initials(), "AL");
    EXPECT_EQ(a->size(), QSize(48, 48));
    EXPECT_FALSE(a->showsPicture());
    // The address given here cannot be used, so the avatar falls back to text and must keep the
    // background the caller chose.
    std::unique_ptr<QWidget> pic(AvatarUtils::buildAvatar(QStringLiteral("Ada"), 28, 40, QStringLiteral("ftp://x"),
                                                          QColor(Qt::red)));
    EXPECT_FALSE(qobject_cast<AvatarWidget*>(pic.get())->showsPicture());
    EXPECT_EQ(qobject_cast<AvatarWidget*>(pic.get())->background(), QColor(Qt::red));
}

TEST(AnimatedCounter, ParsesRoundsAndCountsToTheTarget)
{
    // Letters and grouping commas are dropped, and the rest is rounded with halves going away from
    // zero: 12.5 becomes 13 and -3.5 becomes -4. Without a digit the target is 0.
    const QList<QPair<QString, qint64>> cases = {
        {"KSh 12,500.75", 12501}, {"12.5", 13}, {"-3.5", -4}, {"no digits", 0}, {"1,250", 1250}, {"", 0},
    };
    for (const auto& [value, target] : cases)
        EXPECT_EQ(AnimatedCounter::parseTarget(value), target) << value.toStdString();
    EXPECT_EQ(AnimatedCounter::formatGrouped(1234567), "1,234,567");
    EXPECT_EQ(AnimatedCounter::formatGrouped(-4), "-4");
    EXPECT_EQ(AnimatedCounter::formatGrouped(999), "999");

    AnimatedCounter counter(QStringLiteral("KSh 12,500.75"), std::chrono::milliseconds(60));
    EXPECT_EQ(counter.text(), "0");
    EXPECT_TRUE(spinUntil([&] { return !counter.isRunning(); }));
    // The "KSh" inside the value is not shown. Only a prefix handed over separately, as for the
    // next counter, appears before the figure.
    EXPECT_EQ(counter.text(), "12,501");

    AnimatedCounter money(QStringLiteral("10"), std::chrono::milliseconds(60), QStringLiteral("KES "));
    EXPECT_TRUE(spinUntil([&] { return !money.isRunning(); }));
    EXPECT_EQ(money.text(), "KES 10");
    money.setValue(QStringLiteral("10")); // same figure: no restart
    EXPECT_FALSE(money.isRunning());
    money.setValue(QStringLiteral("20"));
    EXPECT_TRUE(money.isRunning());
    // A new figure counts up from 0 again and not from the 10 shown before.
    EXPECT_EQ(money.text(), "KES 0");
    EXPECT_TRUE(spinUntil([&] { return !money.isRunning(); }));
    EXPECT_EQ(money.text(), "KES 20");

    AnimatedCounter down(QStringLiteral("-3.5"), std::chrono::milliseconds(40));
    EXPECT_TRUE(spinUntil([&] { return !down.isRunning(); }));
    EXPECT_EQ(down.text(), "-4");
}

// A card sized while its figure counts up must still hold the figure it ends on.
TEST(AnimatedCounter, IsAsWideWhileCountingAsTheFigureItEndsOn)
{
    AnimatedCounter counter(QStringLiteral("-40293"), std::chrono::milliseconds(80), QStringLiteral("KES "));
    // The sizes below mean something only if they are taken during the count, when the text is
    // still shorter than the final one.
    ASSERT_TRUE(counter.isRunning());
    const QSize counting = counter.sizeHint();
    const QSize least = counter.minimumSizeHint();
    EXPECT_TRUE(spinUntil([&] { return !counter.isRunning(); }));
    EXPECT_EQ(counter.text(), "KES -40,293");
    EXPECT_GE(counting.width(), counter.fontMetrics().horizontalAdvance(counter.text()));
    EXPECT_GE(least.width(), counter.fontMetrics().horizontalAdvance(counter.text()));
    EXPECT_EQ(counter.sizeHint(), counting) << "the hint moved once the count ended";
}

// A bar's tooltip words the amount its caller gives, not the double it is drawn with.
TEST(GroupedBarChart, TooltipsTakeTheCallersWordsOfEachValue)
{
    GroupedBarChart chart({{QStringLiteral("Income"), Qt::blue}, {QStringLiteral("Expense"), Qt::red}});
    chart.setValueFormat([](double v) { return QString::number(v, 'f', 1); });
    // Words are given for the first value only. By the value format 0.3 would read "0.3", so "KES
    // 0.30" can come only from the caller's words, while 12.0 has none and goes through the
    // format.
    chart.setData({{QStringLiteral("Mar"), QStringLiteral("2025-03"), {0.3, 12.0}, {}, {QStringLiteral("KES 0.30")}}}, 20);
    EXPECT_EQ(chart.tooltipFor(0, 0), "2025-03\nIncome: KES 0.30");
    EXPECT_EQ(chart.tooltipFor(0, 1), "2025-03\nExpense: 12.0") << "no words given: the value format";
}

// Summary cards in full rows of equal columns: as many as their contents fit.
TEST(ColumnsLayout, TakesTheColumnsTheCardsFitInFullRows)
{
    struct Case {
        int maxColumns, cards, cardMinimum, width, columns;
    };
    // Columns must fit with gaps of 16 and must divide the cards into full rows. Four cards of 200
    // need 4 * 200 + 3 * 16 = 848, so 900 takes four. At 820 three would fit, but would leave one
    // card alone in the second row, so two are used. Two need 416, which is why 415 falls back to
    // one.
    const QList<Case> cases = {
        {4, 4, 200, 900, 4}, {4, 4, 200, 820, 2}, {4, 4, 221, 424, 1}, {2, 4, 200, 416, 2},
        {2, 4, 200, 415, 1}, {4, 3, 100, 900, 3}, {4, 3, 100, 250, 1}, {1, 4, 10, 2000, 1},
    };
    for (const Case& c : cases) {
        QWidget box;
        auto* layout = new ColumnsLayout(c.maxColumns, &box, 16);
        for (int i = 0; i < c.cards; ++i) {
            auto* card = new QWidget();
            // Each card is a little higher than the one before, so a height worked out from the
            // first card alone would be too small.
            card->setMinimumSize(c.cardMinimum, 60 + i);
            layout->addWidget(card);
        }
        const std::string name = std::to_string(c.cards) + " of " + std::to_string(c.cardMinimum) + " px at " +
                                 std::to_string(c.width);
        EXPECT_EQ(layout->columnsFor(c.width), c.columns) << name;
        // The box gets just the height the layout asks for, so a wrong answer pushes a card past
        // its edge. The box is never shown, hence activate() places the cards at once.
        const int height = layout->heightForWidth(c.width);
        box.resize(c.width, height);
        layout->activate();
        for (QWidget* card : box.findChildren<QWidget*>()) {
            EXPECT_TRUE(box.rect().contains(card->geometry())) << name << ": a card beyond the box";
            EXPECT_GE(card->width(), c.columns == 1 ? std::min(c.width, c.cardMinimum) : c.cardMinimum) << name;
        }
        // The layout can always fall back to one column, so its least width is that of one card,
        // not of a whole row.
        EXPECT_EQ(layout->minimumSize().width(), c.cardMinimum) << name;
    }
}

TEST(CachedImage, EmptyBoxIconSizes)
{
    // An empty address is settled in the constructor, with no loading phase. The icon is smaller
    // in a small box: 20 in one of 40 by 40, against 32 in the larger box and in the one without a
    // set size.
    CachedImageWidget small(QString(), 40, 40);
    EXPECT_EQ(small.phase(), CachedImageWidget::Phase::Empty);
    EXPECT_EQ(small.placeholderIconSize(), 20);
    CachedImageWidget wide(QString(), 120, 80);
    EXPECT_EQ(wide.placeholderIconSize(), 32);
    // The braces matter: with round brackets this line would declare a function instead of making
    // a widget.
    CachedImageWidget free{QString()};
    EXPECT_EQ(free.placeholderIconSize(), 32);
    EXPECT_EQ(free.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST(CachedImage, LoadsFromTheNetworkWithoutTokensOrCookies)
{
    FixtureHttpServer server;
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    FixtureResponse ok = FixtureResponse::text(200, png, "image/png");
    // The first answer tries to set a cookie, so a loader that kept cookies would send it back
    // with the second request. That is why two pictures are fetched from one server.
    ok.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("tracker=1")));
    server.on("GET", "/pic.png", ok);
    server.on("GET", "/broken.png", FixtureResponse::text(200, "not a picture", "image/png"));

    CachedImageWidget widget(server.baseUrl() + "/pic.png", 60, 40);
    EXPECT_EQ(widget.phase(), CachedImageWidget::Phase::Loading);
    EXPECT_TRUE(spinUntil([&] { return widget.phase() == CachedImageWidget::Phase::Loaded; }));
    // The added query makes this a different address, so the picture is not simply taken from what
    // was loaded for the first.
    CachedImageWidget again(server.baseUrl() + "/pic.png?second", 60, 40);
    EXPECT_TRUE(spinUntil([&] { return again.phase() == CachedImageWidget::Phase::Loaded; }));
    for (const RecordedRequest& r : server.requests()) {
        EXPECT_TRUE(r.header("authorization").isEmpty());
        EXPECT_TRUE(r.header("cookie").isEmpty());
    }

    // The server answers 200, but the body cannot be decoded. The widget must then end in the
    // empty phase and not stay at loading.
    CachedImageWidget broken(server.baseUrl() + "/broken.png", 60, 40);
    EXPECT_TRUE(spinUntil([&] { return broken.phase() == CachedImageWidget::Phase::Empty; }));
}

TEST(CachedImage, OnlySafeAddressesAreLoaded)
{
    // Plain http is accepted only for this machine, by number or by name and with any port; other
    // hosts need https. A local file is refused as well.
    const QList<QPair<QString, bool>> cases = {
        {"https://cdn.example.com/a.png", true}, {"http://127.0.0.1:9/a.png", true}, {"http://localhost/a.png", true},
        {"http://example.com/a.png", false},     {"file:///etc/passwd", false},      {"ftp://x/a.png", false},
        {"not a url", false},
    };
    for (const auto& [url, ok] : cases)
        EXPECT_EQ(ImageLoader::isLoadableUrl(QUrl(url)), ok) << url.toStdString();
    // The same rule seen from the widget: a refused address ends in the empty phase.
    CachedImageWidget local(QStringLiteral("file:///etc/hostname"), 50, 50);
    EXPECT_TRUE(spinUntil([&] { return local.phase() == CachedImageWidget::Phase::Empty; }));
}

TEST(CornerPin, KeepsTheButtonAtTheBottomRightAsThePageAndItsOffsetChange)
{
    QWidget page;
    page.resize(400, 300);
    page.show(); // a hidden widget gets its resize events only once shown
    auto* button = new QWidget(&page);
    button->setFixedSize(56, 40);
    int bottom = 16;
    // The distance from the bottom is passed as a function, so it can change after pinning. The
    // one from the right is a fixed 24.
    CornerPin::pin(button, &page, 24, [&bottom] { return bottom; });
    // In numbers the button stands at x 320 and y 244: the page's size less the button's own and
    // the margins.
    EXPECT_EQ(button->geometry(), QRect(400 - 56 - 24, 300 - 40 - 16, 56, 40));
    page.resize(800, 500);
    EXPECT_EQ(button->pos(), QPoint(800 - 56 - 24, 500 - 40 - 16));
    bottom = 92;
    // Changing the variable moves nothing by itself. place() asks the function again, and the
    // button goes up from y 444 to y 368.
    CornerPin::place(button);
    EXPECT_EQ(button->pos(), QPoint(800 - 56 - 24, 500 - 40 - 92));
}

TEST(CornerPin, KeepsAControlAtTheTopRightAndALayerOverTheWholePage)
{
    QWidget page;
    page.resize(400, 300);
    page.show();
    auto* control = new QWidget(&page);
    control->setFixedSize(90, 32);
    auto* layer = new QWidget(&page);
    // Here 16 is the distance from the right and 12 the one from the top, so a resize changes x
    // alone: from 294 to 594.
    CornerPin::pinTopRight(control, &page, 16, 12);
    CornerPin::cover(layer, &page);
    EXPECT_EQ(control->geometry(), QRect(400 - 90 - 16, 12, 90, 32));
    EXPECT_EQ(layer->geometry(), QRect(0, 0, 400, 300));
    page.resize(700, 500);
    EXPECT_EQ(control->pos(), QPoint(700 - 90 - 16, 12));
    EXPECT_EQ(layer->geometry(), QRect(0, 0, 700, 500));
}

// A filters button of the kit's size or of a page's own: its dot, and the mark it carries while filters are set.
TEST(FilterWidgets, AFiltersButtonOfAnySizeMarksItselfAndShowsItsDot)
{
    // The second case sets every size itself. Its dot of 10 px lies 3 px from the top and the
    // right of a 48 px button, and 48 - 10 - 3 gives the 35.
    const struct {
        FilterWidgets::FiltersButtonLook look;
        const char* dotName;
        QRect dot;
    } cases[] = {{{}, "filtersDot", QRect(29, 3, 8, 8)},
                 {{.size = 48, .icon = 22, .radius = 10, .dotName = QStringLiteral("accountDot")}, "accountDot", QRect(35, 3, 10, 10)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dotName);
        QWidget* dot = nullptr;
        // The dot comes back through the second argument but is a child of the button, so it is
        // deleted with the button and must not be used after it.
        std::unique_ptr<QToolButton> button(FilterWidgets::filtersButton(QStringLiteral("filters"), &dot, c.look));
        EXPECT_EQ(button->size(), QSize(c.look.size, c.look.size));
        EXPECT_EQ(button->iconSize(), QSize(c.look.icon, c.look.icon));
        ASSERT_EQ(button->findChild<QWidget*>(c.dotName), dot);
        EXPECT_EQ(dot->geometry(), c.dot);
        for (const bool active : {true, false}) {
            FilterWidgets::setFiltersActive(button.get(), dot, active);
            EXPECT_EQ(button->property("marked").toBool(), active);
            // The button is never shown, so isVisible() would be false in both rounds;
            // isVisibleTo() asks whether the dot would show if the button did.
            EXPECT_EQ(dot->isVisibleTo(button.get()), active);
            // Checked in both states, because marking the button must not cost it the corner
            // radius of its look.
            EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("border-radius: %1px").arg(c.look.radius)));
        }
    }
}

TEST(SectionAppBar, ShowsBelowDesktopWidthsAndTheDrawerAnswersTheEntryPressed)
{
    // The page fills the window without margins, so the widths set below are the bar's own widths
    // too.
    PageWindow w("/here", 800, 900, true);
    auto* made = new SectionAppBar(QStringLiteral("Banks"), QStringLiteral("Sections"),
                                   {QStringLiteral("bar"), QStringLiteral("barMenu"), QStringLiteral("barTitle")});
    // Not yet in a page: it must not show as a window of its own.
    EXPECT_FALSE(made->isVisible());
    auto* bar = w.put(made);
    ASSERT_TRUE(spinUntil([&] { return bar->isVisible(); }));
    EXPECT_EQ(bar->title()->text(), "Banks");
    EXPECT_EQ(bar->menuButton()->accessibleName(), "Sections");
    w.window->resize(1280, 900);
    ASSERT_TRUE(spinUntil([&] { return !bar->isVisible(); }));
    // 1024 is the last whole width below desktop, so the bar has to come back here.
    w.window->resize(1024, 900);
    ASSERT_TRUE(spinUntil([&] { return bar->isVisible(); }));

    QList<int> chosen;
    // A press opens the drawer with entry 0 as the current one and notes each index it answers
    // with. The list thus shows both what was chosen and how often.
    QObject::connect(bar, &SectionAppBar::menuPressed, bar, [&] {
        SectionDrawer::Options o;
        o.objectName = QStringLiteral("barDrawer");
        o.entryPrefix = QStringLiteral("barEntry");
        SectionAppBar::openSectionDrawer(bar, {{QStringLiteral("One"), {}}, {QStringLiteral("Two"), {}}}, 0, o,
                                         [&](int index) { chosen.append(index); }, QStringLiteral("test"));
    });
    auto open = [&]() -> QWidget* {
        bar->menuButton()->click();
        QWidget* drawer = nullptr;
        // The drawer may come up only after some turns of the loop. The search stores what it
        // finds, so the pointer stays null if the wait runs out.
        spinUntil([&] { return (drawer = w.window->findChild<QWidget*>("barDrawer")) != nullptr; });
        return drawer;
    };
    // A closing drawer can still be found by its name, so each round waits until it has gone;
    // otherwise the next open() might pick up the old one.
    auto gone = [&] { return spinUntil([&] { return w.window->findChild<QWidget*>("barDrawer") == nullptr; }); };
    QWidget* drawer = open();
    ASSERT_NE(drawer, nullptr);
    EXPECT_TRUE(drawer->findChild<QPushButton*>("barEntry0")->isChecked());
    drawer->findChild<QPushButton*>("barEntry1")->click();
    ASSERT_TRUE(spinUntil([&] { return chosen.size() == 1; }));
    EXPECT_EQ(chosen, QList<int>({1}));
    ASSERT_TRUE(gone());
    // The current entry is answered too: the host decides what it means.
    drawer = open();
    ASSERT_NE(drawer, nullptr);
    drawer->findChild<QPushButton*>("barEntry0")->click();
    ASSERT_TRUE(spinUntil([&] { return chosen.size() == 2; }));
    EXPECT_EQ(chosen, QList<int>({1, 0}));
    ASSERT_TRUE(gone());
    // A dismissal answers nothing.
    drawer = open();
    ASSERT_NE(drawer, nullptr);
    QTest::keyClick(drawer, Qt::Key_Escape);
    ASSERT_TRUE(gone());
    // An answer that came late would still arrive in this time and lengthen the list.
    spinFor(50);
    EXPECT_EQ(chosen, QList<int>({1, 0}));

    // Added to a wide window it stays out of sight until the window narrows.
    auto* wide = w.put(new SectionAppBar(QStringLiteral("Wide"), QStringLiteral("Sections"), {}));
    w.window->resize(1280, 900);
    ASSERT_TRUE(spinUntil([&] { return !bar->isVisible(); }));
    spinFor(20);
    EXPECT_FALSE(wide->isVisible());
    w.window->resize(900, 900);
    ASSERT_TRUE(spinUntil([&] { return wide->isVisible() && bar->isVisible(); }));
}

// Server text as a tooltip is shown as written: a name that looks like markup
// reaches the tip escaped, and the tip that shows carries it literally.
TEST(PlainLabel, APlainToolTipShowsMarkupAsWritten)
{
    QWidget w;
    w.resize(200, 40);
    PlainLabel::setPlainToolTip(&w, "<b>Unit A1</b> & co");
    EXPECT_TRUE(w.toolTip().contains("&lt;b&gt;Unit A1&lt;/b&gt; &amp; co")) << w.toolTip().toStdString();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The event is sent straight to the widget, so the test needs neither a real pointer nor the
    // delay before a tip appears.
    QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), w.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&w, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), w.toolTip());
    QToolTip::hideText();
    // No text must give a truly empty tip and not an empty piece of markup, since Qt shows no tip
    // only when the string is empty.
    PlainLabel::setPlainToolTip(&w, QString());
    EXPECT_TRUE(w.toolTip().isEmpty());
}

TEST(KeepShape, ATileKeepsTheHeightOfItsWidthAndFollowsWhatItHoldsAtOnce)
{
    // Half as high as wide, or what it holds when that needs more.
    class Tile : public QWidget {
    public:
        int held = 0;
        bool hasHeightForWidth() const override { return true; }
        int heightForWidth(int width) const override { return std::max(width / 2, held); }
    };
    Tile tile;
    UiKit::keepShape(&tile);
    UiKit::keepShape(&tile); // once is enough; a second call adds nothing
    tile.resize(300, 10);
    tile.show();
    QCoreApplication::processEvents();
    // Half of the width of 300; the 10 asked for as height does not count.
    EXPECT_EQ(tile.minimumHeight(), 150);

    // Its contents ask for more room without a resize.
    tile.held = 220;
    tile.updateGeometry();
    // The tile has no layout to report the change, so the test posts the request itself; the queue
    // takes over the event and deletes it. At a width of 300 the shape alone needs 150, so the 220
    // it holds decides.
    QCoreApplication::postEvent(&tile, new QEvent(QEvent::LayoutRequest));
    QCoreApplication::processEvents();
    EXPECT_EQ(tile.minimumHeight(), 220);
}
