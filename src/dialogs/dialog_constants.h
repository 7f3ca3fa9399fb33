/*
 * Holds the fixed strings, numbers and fallbacks for the connection dialog, its config.ini
 * section, the tag selection dialog and the two small stand-alone programs. Every value is inline
 * or constexpr, so each file that includes the header shares one definition without a separate
 * source file.
 */
#pragma once

#include <QString>

// Fixed names, texts and sizes of the connection dialog and the tag selection dialog.
namespace dialogs {

// ---- Configuration file ---------------------------------------------------------------------
inline const QString kConfigFileName = QStringLiteral("config.ini");
// connSettingsFromIni reads these names and storeConnectionKeys writes them, so they must match
// the names already in existing config.ini files.
inline const QString kConnSection = QStringLiteral("TSDBConnection");
inline const QString kKeyHost = QStringLiteral("host");
inline const QString kKeyPort = QStringLiteral("port");
inline const QString kKeyUser = QStringLiteral("user");
inline const QString kKeyPassword = QStringLiteral("password");
inline const QString kKeyDbname = QStringLiteral("dbname");
inline const QString kKeyAutocommit = QStringLiteral("autocommit");

// Fallbacks for a missing section or key.
inline const QString kLoopbackHost = QStringLiteral("localhost");
// This port is used when config.ini has no port key.
constexpr int kDefaultPort = 5432;
inline const QString kDefaultUser = QStringLiteral("postgres");
inline const QString kDefaultDbname = QStringLiteral("tsdb_default");
constexpr bool kDefaultAutocommit = false;

// These are the bounds of the port check in applyConnectionFields. kPortRangeText spells them out,
// so the bounds and that text must change together.
constexpr int kMinPort = 1;
constexpr int kMaxPort = 65535;

// ---- Window icon ----------------------------------------------------------------------------
inline const QString kWindowIconPath = QStringLiteral("./pics/kavrel_red_icon.ico");

// ---- Connection dialog ----------------------------------------------------------------------
inline const QString kConnectTitle = QStringLiteral("Connect to TSDB");
inline const QString kHostLabel = QStringLiteral("TSDB Host:");
inline const QString kPortLabel = QStringLiteral("TSDB Port:");
inline const QString kDbnameLabel = QStringLiteral("Database Name:");
inline const QString kOkText = QStringLiteral("OK");
inline const QString kCancelText = QStringLiteral("Cancel");

// Each prefix is followed by the config file's path.
inline const QString kConfigMissingPrefix = QStringLiteral("Configuration file not found: ");
inline const QString kConfigSavedPrefix = QStringLiteral("Configuration saved to ");

// kHostEmptyText, kPortRangeText and kDbnameEmptyText are the refusal texts that
// applyConnectionFields returns.
inline const QString kErrorTitle = QStringLiteral("Error");
inline const QString kPortNotIntegerText = QStringLiteral("Port must be an integer");
inline const QString kHostEmptyText = QStringLiteral("Host cannot be empty");
inline const QString kPortRangeText =
    QStringLiteral("Port must be a valid integer between 1 and 65535");
inline const QString kDbnameEmptyText = QStringLiteral("Please select or enter a database name");

inline const QString kInfoTitle = QStringLiteral("Info");
// The test for the 'tsdb' prefix is made where the database list is fetched; this is only the
// message shown when it finds nothing.
inline const QString kNoDatabaseText = QStringLiteral("No database found starting with 'tsdb'");
inline const QString kListErrorTitle = QStringLiteral("Database List Error");
inline const QString kListErrorPrefix = QStringLiteral("Failed to fetch database list:\n");

inline const QString kConnectFailedTitle = QStringLiteral("Connection Failed");
// The colon is the full-width U+FF1A.
inline const QString kConnectFailedPrefix = QStringLiteral("Cannot connect to TSDB\uFF1A\n");
inline const char* const kNoConnectionText = "Failed to connect to TSDB";

inline const QString kSaveWarningTitle = QStringLiteral("Config Save Warning");
// Shown when the connection worked but config.ini could not be written.
inline const QString kSaveWarningPrefix =
    QStringLiteral("Connection successful but failed to save config:\n");

// ---- Connection dialog's stand-alone program -------------------------------------------------
inline const QString kTestWindowTitle = QStringLiteral("TSDB Dialog Test");
inline const QString kOpenDialogButton = QStringLiteral("Open Connection Dialog");
inline const QString kTestSuccessTitle = QStringLiteral("Test Connection Successful");
// The link-dialog test program writes this to std::cout when the dialog is not accepted.
inline const char* const kTestCancelledText = "User cancelled or connection failed";

// ---- Tag selection dialog -------------------------------------------------------------------
constexpr int kSelectedRows = 16;  // same value as MAXLINE, but this dialog's own number
// This is the dialog's size when it opens, applied through resize, so the user can still change
// it.
constexpr int kPickWidth = 900;
constexpr int kPickHeight = 600;
constexpr int kButtonMinWidth = 70;
// Height of each row in the selected-signal table.
constexpr int kRowHeight = 28;

inline const QString kPickTitlePrefix = QStringLiteral("Choose Signal from TSDB(");
inline const QString kSelectedHeader = QStringLiteral("Selected Signal");
inline const QString kSearchPlaceholder = QStringLiteral("Search");
inline const QString kRefreshText = QStringLiteral("Refresh");

inline const QString kAddToSelected = QStringLiteral("Add to Selected");
inline const QString kMoveUp = QStringLiteral("Move Up");
inline const QString kMoveDown = QStringLiteral("Move Down");
inline const QString kClearRow = QStringLiteral("Clear Row");

// Rows holding the same label: dark red on dark themes, light pink on light ones, chosen by the
// HSL lightness (0..255) of the table's Base colour.
inline const QString kDuplicateOnDark = QStringLiteral("#6B2C2C");
inline const QString kDuplicateOnLight = QStringLiteral("#FFD6D6");
constexpr int kLightBaseFrom = 128;

// In refresh_tag_list this prefix is put before e.what() in the spdlog error, so it stays a char
// string.
inline const char* const kRefreshFailedPrefix = "刷新 tag 表失败: ";

}  // namespace dialogs
