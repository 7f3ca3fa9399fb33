#pragma once

// Texts of the six y-scale labels that show the selected row's limits along the fixed view.

#include <QStringList>

// Digits after the point for a scale spanning |upper - lower|: 4 below 0.01, 3 below 0.1,
// 2 below 1, 1 below 10, else 0.
int y_scale_decimals(double span);

// Six texts, bottom to top: lower + k * (upper - lower) / 5 for k = 0..4, then upper exactly.
QStringList y_scale_texts(double lower, double upper);
