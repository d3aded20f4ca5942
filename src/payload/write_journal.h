// What an extraction tells a journal before it changes the target folder, so that a failed
// install can be put back.
#pragma once

namespace payload {

class WriteJournal {
public:
    // A folder is about to be created (it may exist already).
    virtual void BeforeFolder(const wchar_t* path) = 0;
    // A file is about to be written at path; exists says whether one is in the way, which
    // the journal moves aside. False when it could not: the entry is not written.
    virtual bool BeforeFile(const wchar_t* path, bool exists) = 0;

protected:
    ~WriteJournal() = default;
};

}  // namespace payload
