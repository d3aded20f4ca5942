// The call journal: one line per export call in "rnstat.journal" beside the library, so
// tests can see exactly what each caller passed.
#pragma once

#include <string>

namespace rnstat {

// Builds "<export>{TAB<argument>}" and appends it with a line feed when written.
class JournalLine {
public:
    explicit JournalLine(const char* exportName) : text_(exportName) {}
    JournalLine& Int(long long value);
    JournalLine& Text(const char* value);                 // "(null)" for a null pointer
    JournalLine& Bytes(const char* value, int length);    // "(null)" for a null pointer
    JournalLine& IntList(const int* values, int count);   // joined with ","
    // Appends the line to the journal file; false when the file cannot be written.
    bool Write() const;

private:
    std::string text_;
};

}  // namespace rnstat
