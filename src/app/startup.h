#pragma once

class QApplication;

// The start-up after the unhandled-error hook is installed: ignores SIGXFSZ, scales the
// application font, runs the connection dialog (not accepted: returns 0 at once), then builds
// and shows the main window and runs the event loop, returning its exit code. Catches nothing:
// an error here leaves main.
int run_startup(QApplication& app);
