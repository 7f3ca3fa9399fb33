#pragma once

namespace vontrel {

// Sample quality codes, laid out like OPC quality bytes: bits 7..6 are the quality class
// (11 good, 01 uncertain, 00 bad), the lower bits carry substatus and limit flags.
// A sample is good when (code & HIGH_MASK) == HIGH_GOOD.
enum class Quality : int {
    HIGH_MASK = 0xC0,
    HIGH_GOOD = 0xC0,
    HIGH_UNCERTAIN = 0x40,
    HIGH_BAD = 0x00,
};

}  // namespace vontrel
