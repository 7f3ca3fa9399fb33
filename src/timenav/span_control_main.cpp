// Shows the time bar by itself.
#include "shims/loop_bridge.h"
#include "timenav/span_control.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Both attributes must be set before the QApplication object is constructed, so they come
    // first.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    SpanControl bar;
    bar.show();
    return exec_app(app);
}
