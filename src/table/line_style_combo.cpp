/*
 * Draws the line-style choices of a tag row. Each item has no text and carries a transparent
 * pixmap with a horizontal line in one LINE_STYLES pen style and the current pen colour.
 * set_pen_color redraws those pixmaps in place. paintEvent replaces the combo's usual look with
 * just the current item's picture, centred in the widget.
 */
#include "table/line_style_combo.h"

#include "shared/shared_state.h"
#include "shims/slot_guard.h"
#include "support/text_format.h"
#include "table/table_constants.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

LineStyleComboBox::LineStyleComboBox(QWidget* parent, const QColor& pen_color)
    : QComboBox(parent), pen_color(pen_color)
{
    // Filled in LINE_STYLES order, which on_line_style_change relies on to map an index back to a
    // style.
    populate_items();
}

void LineStyleComboBox::populate_items()
{
    for (const Qt::PenStyle style : LINE_STYLES) {
        const QPixmap picture = create_line_style_pixmap(style);
        addItem(QString());
        setItemData(count() - 1, picture, Qt::DecorationRole);
    }
}

QPixmap LineStyleComboBox::create_line_style_pixmap(Qt::PenStyle line_style) const
{
    using namespace table_const;
    QPixmap picture(STYLE_PIXMAP_WIDTH, STYLE_PIXMAP_HEIGHT);
    // The transparent fill lets only the line show over the widget's background.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QPen pen;
    pen.setColor(pen_color);
    pen.setWidth(STYLE_PEN_WIDTH);
    pen.setStyle(line_style);
    painter.setPen(pen);
    painter.drawLine(STYLE_LINE_X1, STYLE_LINE_Y, STYLE_LINE_X2, STYLE_LINE_Y);
    painter.end();
    return picture;
}

void LineStyleComboBox::set_pen_color(const QColor& color)
{
    pen_color = color;
    // Replacing the decorations in place leaves the current index, so nothing is signalled.
    const int n = std::min(count(), static_cast<int>(LINE_STYLES.size()));
    for (int i = 0; i < n; ++i)
        setItemData(i, create_line_style_pixmap(LINE_STYLES[static_cast<std::size_t>(i)]),
                    Qt::DecorationRole);
    update();
}

void LineStyleComboBox::paintEvent(QPaintEvent*)
{
    slot_guard::run_guarded([&] {
        // The base paintEvent is not called, so no frame, arrow or text is drawn.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect area = rect();
        // Opens the per-row menu of the tag table, either from a right-click on any item or from a
        // double-click on a read-only column, and runs the tag selection dialog behind its edit
        // entry. show_context_menu builds its actions anew each time and binds each one to a table
        // slot with the clicked row (and column) captured. The actions are destroyed when the
        // function returns, after exec_menu. The edit entry lists every row's tag name in
        // SelectionDialog. On acceptance it writes the chosen tags into the rows from the top,
        // clears rows whose entry is empty, and then announces the new tag set.
        const QVariant data = itemData(currentIndex(), Qt::DecorationRole);
        // A current index of -1 yields no pixmap, so an empty combo paints nothing.
        if (data.userType() == QMetaType::QPixmap) {
            const QPixmap picture = data.value<QPixmap>();
            painter.drawPixmap(centredPictureOrigin(area, picture.size()), picture);
        }
        painter.end();
    });
}

QPoint centredPictureOrigin(const QRect& area, const QSize& picture)
{
    // floorDiv rounds down for negative slack as well: an area width of 100 and a picture width of
    // 103 give -3, so the x offset is -2.
    const qint64 x = area.x() + textfmt::floorDiv(area.width() - picture.width(), 2);
    const qint64 y = area.y() + textfmt::floorDiv(area.height() - picture.height(), 2);
    return {static_cast<int>(x), static_cast<int>(y)};
}
