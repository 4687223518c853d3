#pragma once

// Reading the stand-in's journal in tests.

#include "standin_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace wgc::standin {

// It sits in the namespace of Step so that argument-dependent lookup finds it when GoogleTest
// prints a failed comparison.
inline std::ostream& operator<<(std::ostream& out, Step step) { return out << StepName(step); }

inline std::ostream& operator<<(std::ostream& out, const JournalEntry& entry) {
    // The stream is set back to decimal after the result, or the serial numbers that follow would
    // come out in hex.
    return out << StepName(entry.step) << "(" << entry.args << ") thread=" << entry.thread << " result=0x" << std::hex
               << static_cast<unsigned long>(entry.result) << std::dec << " object=#" << entry.object << " created=#"
               << entry.created;
}

}  // namespace wgc::standin

namespace wgc::test {

using standin::JournalEntry;
using standin::Step;

inline std::string Describe(const std::vector<JournalEntry>& journal) {
    std::string text;
    for (const JournalEntry& entry : journal) {
        std::ostringstream line;
        line << entry;
        text += line.str() + "\n";
    }
    return text;
}

// Numbers as the journal writes them.
inline std::string HexText(std::uintptr_t value) {
    char text[2 + 2 * sizeof value + 1];
    snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(value));
    return text;
}

inline std::vector<JournalEntry> EntriesOn(const std::vector<JournalEntry>& journal, DWORD thread) {
    std::vector<JournalEntry> entries;
    std::copy_if(journal.begin(), journal.end(), std::back_inserter(entries),
                 [&](const JournalEntry& entry) { return entry.thread == thread; });
    return entries;
}

// Keeps the order of the entries, so a test can compare a whole call sequence at once.
inline std::vector<Step> StepsOf(const std::vector<JournalEntry>& entries) {
    std::vector<Step> steps;
    for (const JournalEntry& entry : entries) steps.push_back(entry.step);
    return steps;
}

inline int CountOf(const std::vector<JournalEntry>& journal, Step step) {
    return static_cast<int>(std::count_if(journal.begin(), journal.end(),
                                          [&](const JournalEntry& entry) { return entry.step == step; }));
}

// The first entry of the step; a test that reads it has asserted that there is one.
inline const JournalEntry& FirstOf(const std::vector<JournalEntry>& journal, Step step) {
    static const JournalEntry none{};
    auto found = std::find_if(journal.begin(), journal.end(), [&](const JournalEntry& entry) { return entry.step == step; });
    return found != journal.end() ? *found : none;
}

}  // namespace wgc::test
