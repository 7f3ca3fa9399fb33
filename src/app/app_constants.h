#pragma once

// Fixed values of the application start-up, the main window, the viewer tab and the screenshot
// file.

#include <cstddef>

namespace app_const {

// Logical screen resolution at which the application font is used unchanged.
constexpr double BASE_DPI = 96.0;
// Read from the working directory by the logging set-up and the connection dialog.
constexpr const char* CONFIG_FILE = "config.ini";

// ---- Unhandled errors ----------------------------------------------------------------------
// "Unexpected Error" boxes that wait at most while one is open; errors beyond them are counted
// into one last box.
constexpr std::size_t MOST_WAITING_ERROR_BOXES = 3;
// Different errors whose repeats are told apart in the log.
constexpr std::size_t REMEMBERED_ERRORS = 64;
// How often the repeats of errors counted meanwhile are logged, in milliseconds.
constexpr int REPEATED_ERRORS_SUMMARY_MS = 60'000;
// A widget whose paint failed is painted again at once, then after waits that double from the
// first to the longest while its paints go on failing, in milliseconds.
constexpr int FIRST_PAINT_RETRY_WAIT_MS = 250;
constexpr int LONGEST_PAINT_RETRY_WAIT_MS = 8'000;

// ---- Main window ----------------------------------------------------------------------------
constexpr int WINDOW_WIDTH_PX = 1320;
constexpr int WINDOW_HEIGHT_PX = 850;
constexpr int EXPORT_TAB_INDEX = 1;
// Relative to the program's own directory; the "./" stays in the joined path.
constexpr const char* WINDOW_ICON_PATH = "./pics/kavrel_red_icon.ico";
constexpr const char* STATUS_TIME_FORMAT = "%Y-%m-%d %H:%M:%S";

// ---- Viewer tab -----------------------------------------------------------------------------
constexpr int VIEWER_MARGIN_PX = 2;
constexpr const char* SCREENSHOT_NAME_TIME_FORMAT = "%Y_%m_%d_%H_%M_%S";
constexpr const char* PNG_FILE_FILTER = "PNG files (*.png);;All files (*.*)";

// ---- Screenshot file ------------------------------------------------------------------------
constexpr const char* SAVE_TIME_FORMAT = "%Y-%m-%d %H:%M:%S";
constexpr const char* ROW_SEPARATOR = "|";
// PNG keywords are 1 to 79 bytes long.
constexpr std::size_t MAX_PNG_KEYWORD_BYTES = 79;
// The bytes every PNG file begins with.
constexpr std::size_t PNG_SIGNATURE_BYTES = 8;
// More text chunks than this make a file unreasonable, not a screenshot.
constexpr std::size_t MAX_TEXT_CHUNKS = 1000;
// Bounds on what a file's compressed texts may inflate to, one text and all of them: far above
// the program's own texts (16 rows of 2000-character descriptions are about 100 kB, written
// uncompressed), and below libpng's own bound on a chunk (8 MB).
constexpr std::size_t MAX_INFLATED_TEXT_BYTES = 4u << 20;
constexpr std::size_t MAX_INFLATED_FILE_TEXT_BYTES = 16u << 20;
// What the reading of a file holds at once: its chunks before the image data, where the texts
// stand (a text chunk after the image data is held alone while it is checked). The same as the
// bound on all inflated texts, so that texts stored uncompressed cost no more than compressed
// ones; a file needing more is refused as too large before it is read further.
constexpr std::size_t MAX_HELD_PNG_BYTES = 16u << 20;

}  // namespace app_const
