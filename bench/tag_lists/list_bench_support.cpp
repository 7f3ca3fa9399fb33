/*
 * Reads the process's memory figures from Linux's /proc/self/status and glibc's mallinfo2, and
 * builds an in-memory catalogue of synthetic plant tags.
 */
#include "list_bench_support.h"

#include <QLatin1String>
#include <QString>

#include <malloc.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace bench {

// Takes the first line starting with `key`, and stod reads the kB figure after it: "VmRSS:
// 204800 kB" gives 200.0. No matching line throws.
double statusMb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::char_traits<char>::length(key))) / 1024.0;
    throw std::runtime_error(std::string("no ") + key + " in /proc/self/status");
}

double heapInUseMb()
{
    // uordblks counts bytes in chunks handed out from the heap, and hblkhd counts bytes in blocks
    // that were mmapped on their own.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

std::vector<vontrel::TagInfo> syntheticCatalogue(int tags)
{
    static const char* const types[] = {"TI", "PI", "FI", "LI", "AI", "TIC",
                                        "PIC", "FIC", "LIC", "XV", "HS", "ZT"};
    static const char* const quantities[] = {"Temperature", "Pressure", "Flow", "Level",
                                             "Analyser", "Valve position", "Vibration", "Density"};
    std::vector<vontrel::TagInfo> catalogue;
    catalogue.reserve(static_cast<std::size_t>(tags));
    for (int i = 1; i <= tags; ++i) {
        // For i = 1000 this gives "AREA40-LI-0001" (1000 % 64 = 40, types[15 % 12], 1000 / 768 =
        // 1). The description is cut to 40 + (37 000 % 41) = 58 characters.
        const QString name = QStringLiteral("AREA%1-%2-%3")
                                 .arg(i % 64, 2, 10, QLatin1Char('0'))
                                 .arg(QLatin1String(types[(i / 64) % 12]))
                                 .arg((i / 768) % 10000, 4, 10, QLatin1Char('0'));
        const QString desc =
            QStringLiteral("%1 of unit %2, train %3, measured and archived by the control system")
                .arg(QLatin1String(quantities[i % 8]))
                .arg(i % 64)
                .arg(i % 7)
                .left(40 + (i * 37) % 41);
        catalogue.push_back({i, name, {{QStringLiteral("desc"), desc}}});
    }
    return catalogue;
}

}  // namespace bench
