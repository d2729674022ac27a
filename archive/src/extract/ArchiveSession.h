#pragma once

// One opening of the archive named by SZFileName in the engine's reader
// object. The engine's archive is closed when the session starts and again
// when it ends, whatever happens, so no archive stays open between runs.

#include "SevenZipImpl.h"
#include "abi/Archive.h"
#include "extract/ArchiveItems.h"

namespace quor::archive {

class ArchiveSession
{
public:
    explicit ArchiveSession(TSevenZip::Impl& owner);
    ~ArchiveSession();
    ArchiveSession(const ArchiveSession&) = delete;
    ArchiveSession& operator=(const ArchiveSession&) = delete;
    ArchiveSession(ArchiveSession&&) = delete;
    ArchiveSession& operator=(ArchiveSession&&) = delete;

    // Opens the archive through a TMyStreamReader; the engine's result.
    abi::HRESULT open(abi::IArchiveOpenCallback* callback);

    extract::ArchiveItems items() const { return {*m_owner.engine, *m_owner.inA.get()}; }

    // Closes now; the destructor then has nothing left to do.
    void close();

private:
    TSevenZip::Impl& m_owner;
    bool m_open = true;
};

} // namespace quor::archive
