#pragma once

#include "table/table_constants.h"

#include <QColor>
#include <QComboBox>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

// The line-style editor of a tag row: the five pen styles of LINE_STYLES as pictures of a line
// in the row's colour. Closed, it shows only the picture of the selected style, centred.
class LineStyleComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit LineStyleComboBox(
        QWidget* parent = nullptr,
        const QColor& pen_color = QColor(QLatin1String(table_const::DEFAULT_STYLE_PEN_COLOR)));

    QColor pen_color;

    // Appends one item per entry of LINE_STYLES (empty text, the style's picture).
    void populate_items();
    QPixmap create_line_style_pixmap(Qt::PenStyle line_style) const;
    // Redraws the pictures in `color`; keeps the selected entry without signalling a change.
    void set_pen_color(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Top-left corner that centres a picture of `picture` size in `area`, rounding towards minus
// infinity (a picture larger than the area sticks out on both sides).
QPoint centredPictureOrigin(const QRect& area, const QSize& picture);
