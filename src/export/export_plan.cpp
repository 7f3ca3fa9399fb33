/*
 * Holds the pure planning steps of an export: cutting the range into blocks, removing repeated tag
 * ids and splitting them into chunks, filling gaps with carried values, thinning rows by the
 * sampling step, and putting gathered columns back in file order. None of these functions touch a
 * database or a file. They work only on what they are given, and fill_gaps_and_carry also updates
 * the caller's map of carried values.
 */
#include "export/export_plan.h"

#include "support/text_format.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace csv_export {

std::vector<TimeBlock> time_blocks(const vontrel::AwareDateTime& start,
                                   const vontrel::AwareDateTime& end, qint64 block_sec)
{
    constexpr qint64 kUsPerSec = 1000000;
    if (block_sec <= 0)
        throw std::invalid_argument("time_blocks: block length must be positive");
    std::vector<TimeBlock> blocks;
    vontrel::AwareDateTime current = start;
    while (current < end) {
        vontrel::AwareDateTime next = current;
        // Bounds are stepped in microseconds because AwareDateTime counts epoch_us. Example: start
        // 0, end 7300, b 7200. First next is 7200 < 7300, which gives [0, 7199]. Then next is
        // 14400 >= 7300, which gives [7200, 7300].
        next.epoch_us += block_sec * kUsPerSec;
        if (next < end) {
            vontrel::AwareDateTime last = next;
            last.epoch_us -= kUsPerSec;
            blocks.push_back({current, last});
        } else {
            // Setting next to end stops the loop after this final block.
            next = end;
            blocks.push_back({current, end});
        }
        current = next;
    }
    return blocks;
}

std::vector<qint64> distinct_ids(const std::vector<qint64>& ids)
{
    std::vector<qint64> out;
    std::set<qint64> seen;
    for (const qint64 id : ids) {
        // insert reports true only on an id's first occurrence, which keeps first-seen order.
        if (seen.insert(id).second)
            out.push_back(id);
    }
    return out;
}

std::vector<std::vector<qint64>> id_chunks(const std::vector<qint64>& ids, std::size_t chunk_size)
{
    if (chunk_size == 0)
        throw std::invalid_argument("id_chunks: chunk size must be positive");
    std::vector<std::vector<qint64>> chunks;
    for (std::size_t i = 0; i < ids.size(); i += chunk_size) {
        // For example, 100 ids in chunks of 16 give six chunks of 16 and a last chunk of 4.
        const std::size_t stop = std::min(ids.size(), i + chunk_size);
        chunks.emplace_back(ids.begin() + static_cast<std::ptrdiff_t>(i),
                            ids.begin() + static_cast<std::ptrdiff_t>(stop));
    }
    return chunks;
}

int progress_percent(qint64 current, qint64 total)
{
    // The result is floored; for example, 3 of 7 gives 300 / 7 = 42.
    return static_cast<int>(textfmt::floorDiv(current * 100, total));
}

void fill_gaps_and_carry(FloatMatrix& data, const std::vector<qint64>& chunk,
                         std::map<qint64, double>& carried)
{
    if (data.cols() != chunk.size())
        throw std::invalid_argument("fill_gaps_and_carry: one column per chunk id expected");
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        // at() throws for a chunk id that has no carried entry.
        double& carry = carried.at(chunk[i]);
        MutableColumnView column = mutableColumnOf(data, i);
        nan_forward_fill_1d_inplace(column, carry);
        // An empty block leaves the carried value as it was.
        if (data.rows() > 0)
            carry = data.at(data.rows() - 1, i);
    }
}

void keep_sampled_rows(SeriesResult& rows, qint64 sampling_step)
{
    if (sampling_step <= 1)
        return;
    const std::size_t cols = rows.values.cols();
    std::vector<qint64> keptTimes;
    std::vector<std::size_t> keptRows;
    for (std::size_t r = 0; r < rows.times.size(); ++r) {
        // floorMod keeps the test right for negative times. With step 5, times 10, 11 and 15 keep
        // 10 and 15.
        if (textfmt::floorMod(rows.times[r], sampling_step) == 0) {
            keptTimes.push_back(rows.times[r]);
            keptRows.push_back(r);
        }
    }
    FloatMatrix kept(keptRows.size(), cols);
    for (std::size_t k = 0; k < keptRows.size(); ++k)
        std::copy_n(rows.values.rowPtr(keptRows[k]), cols, kept.rowPtr(k));
    rows.times = std::move(keptTimes);
    rows.values = std::move(kept);
}

FloatMatrix assemble_block(const std::vector<qint64>& dbid_list, std::size_t rows,
                           const std::map<qint64, std::vector<float>>& columns)
{
    FloatMatrix block(rows, dbid_list.size());
    for (std::size_t col = 0; col < dbid_list.size(); ++col) {
        const auto found = columns.find(dbid_list[col]);
        // A column whose id has no gathered values is left as constructed.
        if (found == columns.end())
            continue;
        const std::vector<float>& values = found->second;
        // A short column fills only its first entries; a long one is cut at `rows`.
        const std::size_t n = std::min(rows, values.size());
        for (std::size_t r = 0; r < n; ++r)
            block.at(r, col) = values[r];
    }
    return block;
}

}  // namespace csv_export
