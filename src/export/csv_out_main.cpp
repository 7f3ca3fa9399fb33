// Shows the export tab by itself, with whatever catalogue TSDBConn holds (none).

#include "export/csv_out_widget.h"
#include "shims/loop_bridge.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CsvOutWidget widget;
    widget.show();
    return exec_app(app);
}
