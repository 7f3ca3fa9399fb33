/*
 * Tests the line-style combo box: five entries with no text, each showing a 100 x 20 picture of a
 * line in the pen colour on a transparent background. A colour change redraws every picture
 * without moving the selection or emitting currentIndexChanged, and the closed combo paints only
 * the selected picture, centred in its rect. Pictures are read back from each entry's decoration
 * data, and the line is found by scanning for pixels of exactly the pen colour.
 */
#include "table/line_style_combo.h"

#include "shared/shared_state.h"

#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <set>

namespace {

QImage pictureOf(const QComboBox& combo, int index)
{
    // The picture is stored as a QPixmap under Qt::DecorationRole; an entry without one yields a
    // null image.
    return combo.itemData(index, Qt::DecorationRole).value<QPixmap>().toImage();
}

// Rows of the image holding a pixel of exactly this colour.
std::set<int> rowsWithColour(const QImage& image, QColor colour)
{
    // Every pixel is compared for exact equality, so edge pixels blended to other shades are not
    // counted.
    std::set<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                rows.insert(y);
    return rows;
}

TEST(LineStyleCombo, FiveEmptyTextItemsStartingSolid)
{
    LineStyleComboBox combo;
    ASSERT_EQ(combo.count(), 5);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.pen_color, QColor(Qt::black));
    for (int i = 0; i < combo.count(); ++i) {
        EXPECT_TRUE(combo.itemText(i).isEmpty());
        const QImage picture = pictureOf(combo, i);
        EXPECT_EQ(picture.size(), QSize(100, 20));
    }
}

TEST(LineStyleCombo, PicturesAreTransparentAroundTheLine)
{
    LineStyleComboBox combo(nullptr, QColor(QStringLiteral("#2ca02c")));
    for (int i = 0; i < combo.count(); ++i) {
        const QImage picture = pictureOf(combo, i);
        const std::set<int> lineRows = rowsWithColour(picture, QColor(QStringLiteral("#2ca02c")));
        ASSERT_FALSE(lineRows.empty()) << "style " << i;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                // Everything outside the rows holding the pen colour, or outside columns 9 to 91
                // on those rows, must be fully transparent.
                const bool onLine = lineRows.count(y) && x >= 9 && x <= 91;
                if (!onLine) {
                    ASSERT_EQ(picture.pixelColor(x, y).alpha(), 0) << i << " at " << x << "," << y;
                }
            }
    }
    // The solid line runs from x 10 to 90 without a gap.
    const QImage solid = pictureOf(combo, 0);
    // The first row holding the colour is taken as the line's row.
    const int y = *rowsWithColour(solid, QColor(QStringLiteral("#2ca02c"))).begin();
    for (int x = 10; x < 90; ++x)
        EXPECT_EQ(solid.pixelColor(x, y), QColor(QStringLiteral("#2ca02c"))) << x;
}

TEST(LineStyleCombo, NewColourKeepsTheEntryWithoutSignalling)
{
    LineStyleComboBox combo;
    combo.setCurrentIndex(3);
    QSignalSpy changed(&combo, qOverload<int>(&QComboBox::currentIndexChanged));
    // Red replaces black in every picture, while index 3 and the entry count stay untouched.
    combo.set_pen_color(QColor(Qt::red));
    EXPECT_EQ(combo.currentIndex(), 3);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(combo.count(), 5);
    for (int i = 0; i < combo.count(); ++i) {
        const QImage picture = pictureOf(combo, i);
        EXPECT_FALSE(rowsWithColour(picture, QColor(Qt::red)).empty()) << i;
        EXPECT_TRUE(rowsWithColour(picture, QColor(Qt::black)).empty()) << i;
    }
}

TEST(LineStyleCombo, InvalidColourDoesNotBreakThePictures)
{
    // An unparsable name and a default QColor both give invalid colours; the pictures must still
    // be built at full size.
    LineStyleComboBox combo(nullptr, QColor(QStringLiteral("no-such-colour")));
    combo.set_pen_color(QColor());
    EXPECT_EQ(combo.count(), 5);
    EXPECT_EQ(pictureOf(combo, 0).size(), QSize(100, 20));
}

// The closed combo shows only the selected picture, centred with floored offsets.
TEST(LineStyleCombo, PaintsTheSelectedPictureCentred)
{
    const QColor red(Qt::red);
    struct Case {
        QSize size;
        QPoint origin;
    };
    // 130 x 30 centres a 100 x 20 picture at (15, 5); 95 x 19 gives (-2.5, -0.5), floored to (-3,
    // -1), so the picture overhangs the widget at the top left.
    for (const Case& c : {Case{{130, 30}, {15, 5}}, Case{{95, 19}, {-3, -1}}}) {
        LineStyleComboBox combo(nullptr, red);
        combo.resize(c.size);
        const std::set<int> pictureRows = rowsWithColour(pictureOf(combo, 0), red);
        const QImage shown = combo.grab().toImage();
        std::set<int> expected;
        for (int y : pictureRows)
            if (y + c.origin.y() >= 0 && y + c.origin.y() < c.size.height())
                expected.insert(y + c.origin.y());
        EXPECT_EQ(rowsWithColour(shown, red), expected) << c.size.width();
        const int y = *expected.begin();
        EXPECT_EQ(shown.pixelColor(10 + c.origin.x(), y), red);
        EXPECT_EQ(shown.pixelColor(89 + c.origin.x(), y), red);
        // Column 8, just left of the line, must not be red; the bound only skips it where the
        // offset would push it off the widget.
        if (8 + c.origin.x() >= 0) {
            EXPECT_NE(shown.pixelColor(8 + c.origin.x(), y), red);
        }
    }
}

TEST(LineStyleCombo, NoCurrentItemPaintsNoPicture)
{
    LineStyleComboBox combo(nullptr, QColor(Qt::red));
    combo.clear();
    // clear() removes every entry, leaving no current index.
    ASSERT_EQ(combo.currentIndex(), -1);
    combo.resize(130, 30);
    EXPECT_TRUE(rowsWithColour(combo.grab().toImage(), QColor(Qt::red)).empty());
}

}  // namespace
