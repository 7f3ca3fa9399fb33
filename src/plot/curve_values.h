#pragma once

// Sample values mapped into the plot's fixed 0..100 view.

#include "support/float_matrix.h"

#include <QVector>
#include <QtGlobal>
#include <qcustomplot.h>

#include <vector>

// 0 at `lower`, 100 at `upper`, linear between; 101 above `upper`, -1 below `lower`; NaN stays
// NaN. Tested in that order, so equal or reversed limits still give -1, 0, 100 or 101.
double normalised_value(double v, double lower, double upper);

// The curve's points: key = time stamp, value = the normalised sample. `times` and `column`
// have one entry per time stamp; a shorter column ends the points there.
QVector<QCPGraphData> normalised_points(const std::vector<qint64>& times, ColumnView column,
                                        double lower, double upper);
